#pragma once

// One flow factor per calendar year for every fleet, read from
// Annual_scaling.csv; the factors can also be set by a rule (FillAll).

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "demand/FlowScaling.h"

class AnnualFlowScaling : public FlowScaling {
 public:
  static constexpr std::uint32_t DefaultStart = 2000;
  static constexpr std::uint32_t DefaultEnd = 2050;

  AnnualFlowScaling() = default;
  ~AnnualFlowScaling() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "AnnualFlowScaling"; }

  // Replaces the tables by those of the annual scaling table: a header
  // "title, first year, ..., last year" and one line per fleet with one
  // factor per year. Stops at the first bad line and leaves no tables.
  [[nodiscard]] bool ReadFromCSV(const std::string& fileName);
  // Sets the fleet names (sorted in natural order; names equal under natural
  // comparison fail) and one zero table per name over Start..End.
  bool SetFleetList(const std::vector<std::string>& names);
  // Fills every table by a rule: linear from start to end when `end` is set,
  // else compound growth of `growth` percent when that is set, else the start
  // value everywhere. 99999999.99 means not set.
  bool FillAll(double start, double end, double growth);

  [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> GetIndexRange() const override {
    return {DefaultStart, DefaultEnd};
  }
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  using ModelObject::WriteToJSON;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;
  // The full copy: identity, tables, name, fleet names, years.
  void Copy(const AnnualFlowScaling* other);
  // From another annual scaling: the full copy; otherwise the identity only.
  void CopyFrom(const ModelObject& source) override;
  void Print(std::uint32_t flags) const override;

  [[nodiscard]] std::uint32_t GetStart() const { return m_start; }
  [[nodiscard]] std::uint32_t GetEnd() const { return m_end; }
  void SetYears(std::uint32_t start, std::uint32_t end) {
    m_start = start;
    m_end = end;
  }

 private:
  std::uint32_t m_start = DefaultStart;
  std::uint32_t m_end = DefaultEnd;
};

template <>
struct ModelObjectFullCopy<AnnualFlowScaling> {
  static void Apply(AnnualFlowScaling& target, const AnnualFlowScaling& source) {
    target.Copy(&source);
  }
};

// Adds "Start" and "End" (years within the model's range) to the shared
// scaling members.
template <class S>
class AnnualFlowScalingJSONHandler : public FlowScalingJSONHandler<S> {
  using Base = FlowScalingJSONHandler<S>;

 public:
  explicit AnnualFlowScalingJSONHandler(S* scaling = nullptr) : Base(scaling) {}

  bool Uint(unsigned value) override {
    if (this->Manager == nullptr) return false;
    if (IsYearMember()) {
      if (value < S::DefaultStart || value > S::DefaultEnd) return RefuseYear(value);
      if (this->MemberIs("Start")) {
        this->Manager->SetYears(value, this->Manager->GetEnd());
      } else {
        this->Manager->SetYears(this->Manager->GetStart(), value);
      }
      return true;
    }
    return Base::Uint(value);
  }

  // A year beyond 32 bits lies outside the range as well; it is refused, not passed over.
  bool Uint64(std::uint64_t value) override {
    if (this->Manager == nullptr) return false;
    if (IsYearMember()) return RefuseYear(value);
    return Base::Uint64(value);
  }

 private:
  [[nodiscard]] bool IsYearMember() const {
    return this->Depth == 0 && (this->MemberIs("Start") || this->MemberIs("End"));
  }
  bool RefuseYear(std::uint64_t value) {
    this->Manager->AddMessage(
        FormatString("Year %llu of member '%s' lies outside the range %u-%u!",
                     static_cast<unsigned long long>(value), this->MemberName.c_str(),
                     S::DefaultStart, S::DefaultEnd),
        LevelError, this->Manager->GetTypeName(), "ReadFromJSON");
    return false;
  }
};
