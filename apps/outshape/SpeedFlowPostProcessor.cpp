/*
 * Builds the Flow or Speed tables of one scenario on top of PeriodTableProcessor: the overrides
 * give RunTables the listing folder, each table's CSV path, each hour's state file and the
 * per-link values read from that state. Mode must be set before DoProcessing, which derives
 * m_speed from it; m_speed then picks both the state file suffix and whether the all-fleet value
 * is a mean or a sum.
 */
#include "apps/outshape/SpeedFlowPostProcessor.h"

#include "apps/outshape/LinkValueLookups.h"
#include "core/Platform.h"
#include "core/StringUtils.h"

namespace {

constexpr PeriodTableProcessor::Texts SpeedFlowTexts{
    "SpeedAndFlowPostProcessor",
    "SpeedFlowPeriodPostProcessor",
    "Mode",
    "Speed and flow period map is empty!",
    "Speed and flow period map has been created.",
    "Speed and flow period map is invalid!",
};

}  // namespace

SpeedFlowPostProcessor::SpeedFlowPostProcessor(const Network& network, AtomicFileSet& tableFiles)
    : PeriodTableProcessor(network, SpeedFlowTexts, tableFiles) {
  // Values are written in fixed form with two decimals, never in scientific form.
  m_precision = 2;
  m_scientific = false;
}

std::string SpeedFlowPostProcessor::GetListingFolder() const {
  return InputDirectory + PathSeparator;
}

std::string SpeedFlowPostProcessor::GetTableFilePath(const std::string& fleet,
                                                     std::int32_t year) const {
  // For example fleet "Car", Mode "Speed" and year 2030 give OutputDirectory/Car_Speed_2030
  // followed by CsvExtension.
  return OutputDirectory + PathSeparator +
         FormatString("%s_%s_%d%s", fleet.c_str(), Mode.c_str(), year, CsvExtension);
}

std::string SpeedFlowPostProcessor::GetStateFilePath(const PeriodFolder& period,
                                                     std::int32_t dayOfWeek,
                                                     std::int32_t hour) const {
  // Depends on m_speed, so it is only right after DoProcessing has set it; day 3, hour 14 in speed
  // mode gives <period>/3_14_S.json.
  return InputDirectory + PathSeparator + period.Name + PathSeparator +
         FormatString(m_speed ? "%d_%d_S.json" : "%d_%d_F.json", dayOfWeek, hour);
}

std::uint64_t SpeedFlowPostProcessor::GetStateValues(const TrafficState& state,
                                                     const std::vector<std::uint32_t>& rows,
                                                     const Table& table,
                                                     std::vector<double>& values) {
  const std::uint32_t fleets = state.GetFleetCount();
  if (table.AllFleets) {
    for (std::size_t link = 0; link < rows.size(); ++link) {
      const std::uint32_t row = rows[link];
      // In the all-fleet table a link without a row, or a state without fleets, gets 0.0 rather
      // than the not-set mark.
      if (row == NoRow || fleets == 0) {
        values[link] = 0.0;
        continue;
      }
      double total = 0.0;
      for (std::uint32_t column = 0; column < fleets; ++column) total += state.Cell(row, column);
      // Speeds are averaged and flows summed over the fleets: 40 and 60 give 50 in speed mode and
      // 100 in flow mode.
      values[link] = m_speed ? total / fleets : total;
    }
    return 0;
  }
  for (std::size_t link = 0; link < rows.size(); ++link) {
    const std::uint32_t row = rows[link];
    // In a single-fleet table a missing link, or a column beyond the state's fleets, is marked not
    // set.
    values[link] =
        row == NoRow || table.Column >= fleets ? NotSetValue : state.Cell(row, table.Column);
  }
  return 0;
}

bool SpeedFlowPostProcessor::DoProcessing() { return DoProcessing({FleetName}); }

bool SpeedFlowPostProcessor::DoProcessing(const std::vector<std::string>& fleets) {
  HighResolutionTimer timer;
  // Only a Mode that compares equal to "Speed" selects speed; any other Mode is treated as flow.
  m_speed = StringNaturalCompare(Mode, SpeedMode) == 0;
  if (!RunTables(fleets)) return false;
  // The fleets' tables were written together, so one line tells the time of them all.
  Report(LevelInfo, "DoProcessing",
         FormatString("Processing for Phase '%s', Mode '%s' complete: Elapsed time: %.5fms.",
                      Scenario.c_str(), Mode.c_str(), timer.GetElapsedMilliseconds()));
  return true;
}
