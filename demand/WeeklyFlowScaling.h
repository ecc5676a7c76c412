#pragma once

// One value per hour of the week (index day x 24 + hour, day 0 Sunday) for
// every fleet or user class: the project's weekly scaling table, the weekly
// profiles of the process phases (user classes "UC1", "UC2", ... with a
// vehicle loading and a policy mask each) and the hour-occurrence table of a
// simulation period (the single user class "UC1").

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/PeriodMask.h"
#include "core/TimeWindow.h"
#include "demand/FlowScaling.h"

class WeeklyFlowScaling : public FlowScaling {
 public:
  static constexpr std::uint32_t FirstWeekHour = 0;
  static constexpr std::uint32_t LastWeekHour = 167;
  static constexpr std::uint32_t HoursPerDay = 24;
  static constexpr std::uint32_t DaysPerWeek = 7;

  using LoadingMap = std::map<std::string, std::string, StringNaturalSortCriterion>;
  using PolicyMap = std::map<std::string, PeriodMaskValue, StringNaturalSortCriterion>;

  explicit WeeklyFlowScaling(std::string key = UndefinedString);
  WeeklyFlowScaling(std::uint64_t id1, std::uint64_t id2, std::string key = UndefinedString);
  ~WeeklyFlowScaling() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "WeeklyFlowScaling"; }

  // SetFleetList with "UC1" ... "UCn"; 0 gives no names and false.
  bool SetUserClasses(std::uint32_t count);
  // Sets the names (sorted in natural order; names equal under natural
  // comparison fail), each with the loading "All", the policy 0 and a zero
  // table over the week-hours 0..167.
  bool SetFleetList(const std::vector<std::string>& names);
  // The value at week-hour day x 24 + hour of the name's table; 99999999.99
  // when there is no such table or the week-hour lies outside 0..167.
  [[nodiscard]] double GetValue(const std::string& name, std::uint32_t day,
                                std::uint32_t hour) const;
  // False when the user class is not one of the names.
  bool SetVehicleLoading(const std::string& userClass, const std::string& loading);
  bool SetPolicy(const std::string& userClass, PeriodMask mask);
  [[nodiscard]] const LoadingMap& GetVehicleLoadings() const { return m_vehicleLoadings; }
  [[nodiscard]] const PolicyMap& GetPolicies() const { return m_policies; }

  // Replaces the tables by those of the weekly scaling table: a header of 26
  // fields and one line per fleet and day with 24 hourly values. Stops at the
  // first bad line and leaves no tables.
  [[nodiscard]] bool ReadFromCSV(const std::string& fileName);

  [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> GetIndexRange() const override {
    return {FirstWeekHour, LastWeekHour};
  }
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  using ModelObject::WriteToJSON;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;
  // The full copy: identity, tables, name, names, loadings and policies.
  void Copy(const WeeklyFlowScaling* other);
  // From another weekly scaling: the full copy; otherwise the identity only.
  void CopyFrom(const ModelObject& source) override;
  void Print(std::uint32_t flags) const override;

  // Reading the JSON "Fleets", "Loadings" and "Policies" arrays. The names
  // come first; the loadings and policies then belong to the names in order.
  // Without names they are skipped (true); a list that does not fit the
  // names fails the read.
  bool SetFleetNamesFromText(const std::string& text, std::uint32_t count) override;
  [[nodiscard]] bool SetLoadingsFromText(const std::string& text, std::uint32_t count);
  [[nodiscard]] bool SetPoliciesFromText(const std::string& text, std::uint32_t count);

  // ---- Profile operations ----

  // The name's table becomes 1.0 at the hours of the mask's hour bits on the
  // days of its day bits, 0.0 elsewhere. False without such a table.
  bool SetProfileMask(const std::string& name, const PeriodMask& mask);
  // Every table becomes an even spread (summing to 1) over the hours of its
  // name's policy; a policy of 0 gives zeros.
  bool ApplyPolicies();
  // The table "UC1" counts how often each hour of the week occurs in the
  // period, its start hour and end hour both counted. False without "UC1" or
  // for a period that is not valid.
  bool BuildHourOccurrenceTable(const TimeWindow& period);
  // Fits the name's profile to the days of the week that the period covers:
  // 0 nothing done (no table, or no weekday profile to move), 1 every profiled
  // day lies in the period (factor 1.0), 2 some do (values scaled by factor =
  // profiled days / profiled days in the period), 3 none does (the reference
  // weekday's hours spread evenly over the period's days).
  std::uint32_t AdaptProfileToPeriod(const std::string& name, const TimeWindow& period,
                                     double& factor);
  // This scaling's only table becomes the other's table of the name over the
  // common range, zero elsewhere.
  bool AccumulateTable(const std::string& name, const WeeklyFlowScaling& other);
  // In every table of the same range as the other's first table, each value
  // above 0 takes the other's value at the same place.
  bool ReplacePositiveValues(const WeeklyFlowScaling& other);

 private:
  LoadingMap m_vehicleLoadings;
  PolicyMap m_policies;
};

template <>
struct ModelObjectFullCopy<WeeklyFlowScaling> {
  static void Apply(WeeklyFlowScaling& target, const WeeklyFlowScaling& source) {
    target.Copy(&source);
  }
};

// Adds the "Loading_Count", "Loadings", "Policy_Count" and "Policies" members
// to the shared scaling members, so that a written scaling reads back whole.
template <class S>
class WeeklyFlowScalingJSONHandler : public FlowScalingJSONHandler<S> {
  using Base = FlowScalingJSONHandler<S>;

 public:
  using typename Base::SizeType;

  explicit WeeklyFlowScalingJSONHandler(S* scaling = nullptr) : Base(scaling) {}

  bool Uint(unsigned value) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && m_array == Array::None) {
      if (this->MemberIs("Loading_Count")) {
        m_loadingCount = value;
        return true;
      }
      if (this->MemberIs("Policy_Count")) {
        m_policyCount = value;
        return true;
      }
    }
    return Base::Uint(value);
  }

  bool String(const char* text, SizeType length, bool copy) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && m_array != Array::None) {
      m_text.append(text, length);
      return true;
    }
    return Base::String(text, length, copy);
  }

  bool StartArray() override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && m_array == Array::None && !this->InFleetArray) {
      if (this->MemberIs("Loadings")) {
        m_array = Array::Loadings;
      } else if (this->MemberIs("Policies")) {
        m_array = Array::Policies;
      }
      if (m_array != Array::None) {
        m_text.clear();
        return true;
      }
    }
    return Base::StartArray();
  }

  bool EndArray(SizeType elementCount) override {
    if (this->Manager == nullptr) return false;
    if (this->Depth == 0 && m_array != Array::None) {
      const Array array = m_array;
      m_array = Array::None;
      return array == Array::Loadings ? this->Manager->SetLoadingsFromText(m_text, m_loadingCount)
                                      : this->Manager->SetPoliciesFromText(m_text, m_policyCount);
    }
    return Base::EndArray(elementCount);
  }

 private:
  enum class Array { None, Loadings, Policies };
  Array m_array = Array::None;
  std::string m_text;
  std::uint32_t m_loadingCount = 0;
  std::uint32_t m_policyCount = 0;
};
