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

SpeedFlowPostProcessor::SpeedFlowPostProcessor(const Network& network)
    : PeriodTableProcessor(network, SpeedFlowTexts) {
  m_precision = 2;
  m_scientific = false;
}

std::string SpeedFlowPostProcessor::GetListingFolder() const {
  return InputDirectory + PathSeparator;
}

std::string SpeedFlowPostProcessor::GetTableFilePath(std::int32_t year) const {
  return OutputDirectory + PathSeparator +
         FormatString("%s_%s_%d%s", FleetName.c_str(), Mode.c_str(), year, CsvExtension);
}

std::string SpeedFlowPostProcessor::GetStateFilePath(const PeriodFolder& period,
                                                     std::int32_t dayOfWeek,
                                                     std::int32_t hour) const {
  return InputDirectory + PathSeparator + period.Name + PathSeparator +
         FormatString(m_speed ? "%d_%d_S.json" : "%d_%d_F.json", dayOfWeek, hour);
}

double SpeedFlowPostProcessor::GetHourValue(const TrafficState& state, std::size_t /*link*/,
                                            std::uint32_t row) {
  const std::uint32_t fleets = state.GetFleetCount();
  if (IsAllFleetTable()) {
    if (row == NoRow || fleets == 0) return 0.0;
    double total = 0.0;
    for (std::uint32_t column = 0; column < fleets; ++column) total += state.Cell(row, column);
    return m_speed ? total / fleets : total;
  }
  if (row == NoRow || GetFleetColumn() >= fleets) return NotSetValue;
  return state.Cell(row, GetFleetColumn());
}

bool SpeedFlowPostProcessor::DoProcessing() {
  HighResolutionTimer timer;
  m_speed = StringNaturalCompare(Mode, SpeedMode) == 0;
  if (!RunTable()) return false;
  Report(LevelInfo, "DoProcessing",
         FormatString("Processing for Phase '%s', Mode '%s' complete: Elapsed time: %.5fms.",
                      Scenario.c_str(), Mode.c_str(), timer.GetElapsedMilliseconds()));
  return true;
}
