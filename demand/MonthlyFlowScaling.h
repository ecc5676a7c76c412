#pragma once

// One flow factor per month (1 = January to 12) for every fleet, read from
// Monthly_scaling.csv.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "demand/FlowScaling.h"

class MonthlyFlowScaling : public FlowScaling {
 public:
  static constexpr std::uint32_t FirstMonth = 1;
  static constexpr std::uint32_t LastMonth = 12;

  MonthlyFlowScaling() = default;
  ~MonthlyFlowScaling() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "MonthlyFlowScaling"; }

  // Replaces the tables by those of the monthly scaling table: a header of 13
  // fields and one line per fleet with twelve factors. Stops at the first bad
  // line and leaves no tables.
  [[nodiscard]] bool ReadFromCSV(const std::string& fileName);
  // Sets the fleet names and one zero table per name over the months 1..12.
  bool SetFleetList(const std::vector<std::string>& names);

  [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> GetIndexRange() const override {
    return {FirstMonth, LastMonth};
  }
  [[nodiscard]] bool ReadFromFile(const std::string& fileName) override;
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  using ModelObject::WriteToJSON;
  bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const override;
  void Copy(const MonthlyFlowScaling* other);
  // From another monthly scaling: the full copy; otherwise the identity only.
  void CopyFrom(const ModelObject& source) override;
  void Print(std::uint32_t flags) const override;
};

template <>
struct ModelObjectFullCopy<MonthlyFlowScaling> {
  static void Apply(MonthlyFlowScaling& target, const MonthlyFlowScaling& source) {
    target.Copy(&source);
  }
};

template <class S>
class MonthlyFlowScalingJSONHandler : public FlowScalingJSONHandler<S> {
 public:
  using FlowScalingJSONHandler<S>::FlowScalingJSONHandler;
};
