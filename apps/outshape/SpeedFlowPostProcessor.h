#pragma once

// The yearly flow and speed tables of one scenario: for each mode ("Flow",
// "Speed") and fleet (or "All"), one CSV file per calendar year beside the
// period sub-folders of the traffic folder, with one line per hour and one
// value per road link.

#include <string>
#include <vector>

#include "apps/outshape/PeriodTableProcessor.h"

inline constexpr char FlowMode[] = "Flow";
inline constexpr char SpeedMode[] = "Speed";

class SpeedFlowPostProcessor : public PeriodTableProcessor {
 public:
  SpeedFlowPostProcessor(const Network& network, AtomicFileSet& tableFiles);

  // One table (Scenario, Mode, FleetName) for every year of its periods.
  [[nodiscard]] bool DoProcessing();
  // The tables of the fleets (Scenario, Mode), from one read of each hour's state,
  // with one completion line for them all.
  [[nodiscard]] bool DoProcessing(const std::vector<std::string>& fleets);

  std::string Mode;

 protected:
  [[nodiscard]] std::string GetListingFolder() const override;
  [[nodiscard]] const std::string& GetTableName() const override { return Mode; }
  [[nodiscard]] std::string GetTableFilePath(const std::string& fleet,
                                             std::int32_t year) const override;
  [[nodiscard]] std::string GetStateFilePath(const PeriodFolder& period, std::int32_t dayOfWeek,
                                             std::int32_t hour) const override;
  [[nodiscard]] std::uint64_t GetStateValues(const TrafficState& state,
                                             const std::vector<std::uint32_t>& rows,
                                             const Table& table,
                                             std::vector<double>& values) override;

 private:
  bool m_speed = false;
};
