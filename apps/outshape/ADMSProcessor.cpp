/*
 * Writes the hourly ADMS emission tables of one scenario and pollutant on top of
 * PeriodTableProcessor, which calls back here for folder and file paths, the window check, each
 * period's preparation and each hour's values. DoProcessing first fills one inverse length per
 * road link, then RunTables walks the periods. PreparePeriod picks the pollutant's value format,
 * GetStateValues turns each hour's state into emissions per metre, and DoFinaliseOutputFiles
 * appends the end section. The inverse lengths, the value slots and the end section all follow the
 * same walk of the network's links with connectors skipped, so they line up by position.
 */
#include "apps/outshape/ADMSProcessor.h"

#include <cinttypes>
#include <cmath>
#include <utility>

#include "apps/outshape/LinkValueLookups.h"
#include "core/Platform.h"
#include "core/StringUtils.h"

namespace {

constexpr PeriodTableProcessor::Texts ADMSTexts{
    "ADMSProcessor",
    "ADMSProcessor",
    "Pollutant",
    "ADMS period map is empty!",
    "ADMS period map has been created.",
    "ADMS period map is invalid!",
};

// Two moments of possibly different windows at the same minute.
bool SameMinute(const TimeWindow& a, std::int32_t secondsA, const TimeWindow& b,
                std::int32_t secondsB) {
  const DateTimeParts x = a.GetDateTimeParts(secondsA);
  const DateTimeParts y = b.GetDateTimeParts(secondsB);
  // Seconds are left out, so 23:59:59 and 23:59:00 of the same day match; a negative year on the
  // first side never matches, whatever the second side holds.
  return x.Year >= 0 && x.Year == y.Year && x.Month == y.Month && x.Day == y.Day &&
         x.Hour == y.Hour && x.Minute == y.Minute;
}

}  // namespace

// The unit lookup may be empty; PreparePeriod then falls back to the default format, whose scale
// factor is 0.0.
ADMSProcessor::ADMSProcessor(const Network& network, const ADMSSettings& settings,
                             ADMSUnitLookup units, AtomicFileSet& tableFiles)
    : PeriodTableProcessor(network, ADMSTexts, tableFiles),
      m_settings(settings),
      m_units(std::move(units)) {}

std::string ADMSProcessor::GetListingFolder() const {
  return InputDirectory + PathSeparator + Pollutant;
}

// Example: fleet "Cars", year 2030 and pollutant "NOx" give <output>/NOx/Cars/2030/Cars_NOx_2030
// followed by the .hfc extension.
std::string ADMSProcessor::GetTableFilePath(const std::string& fleet, std::int32_t year) const {
  const std::string yearText = std::to_string(year);
  return OutputDirectory + PathSeparator + Pollutant + PathSeparator + fleet + PathSeparator +
         yearText + PathSeparator + fleet + "_" + Pollutant + "_" + yearText + HfcExtension;
}

std::string ADMSProcessor::GetStateFilePath(const PeriodFolder& period, std::int32_t dayOfWeek,
                                            std::int32_t hour) const {
  // Example: pollutant "NOx", day 3 and hour 14 give <input>/NOx/<period name>/NOx_3_14.json.
  return InputDirectory + PathSeparator + Pollutant + PathSeparator + period.Name + PathSeparator +
         FormatString("%s_%d_%d.json", Pollutant.c_str(), dayOfWeek, hour);
}

std::string ADMSProcessor::GetMapWindowFault() const {
  // An empty answer means the map fits. The map is ordered, so begin is the earliest period and
  // rbegin the latest; only the first one's start and the last one's end are checked against the
  // ADMS window.
  const PeriodMap& periods = GetPeriodMap();
  if (periods.empty()) return "it holds no period";
  const TimeWindow& output = m_settings.Period.Window;
  const PeriodFolder& first = periods.begin()->second;
  const PeriodFolder& last = periods.rbegin()->second;
  // Minutes only: a year-clamped simulation ends at 23:59:59, the ADMS window at 23:59:00.
  const TimeWindow& firstWindow = first.Period.Window;
  if (!SameMinute(firstWindow, firstWindow.Start, output, output.Start)) {
    return QuotedPeriodPath(first) + " starts at " + firstWindow.GetStartString() +
           ", the ADMS window at " + output.GetStartString();
  }
  const TimeWindow& lastWindow = last.Period.Window;
  if (!SameMinute(lastWindow, lastWindow.End, output, output.End)) {
    return QuotedPeriodPath(last) + " ends at " + lastWindow.GetEndString() +
           ", the ADMS window at " + output.GetEndString();
  }
  return {};
}

bool ADMSProcessor::PrepareLinkLengths() {
  // Cleared first so that a second run does not append after the lengths of the first.
  m_inverseLengths.clear();
  for (const auto& entry : m_network.Links.Objects) {
    const NetworkLink& link = *entry.second;
    // Connectors are skipped here and in DoFinaliseOutputFiles, so entry i of m_inverseLengths
    // belongs to the i-th road link of both walks.
    if (link.Link_Type == LinkTypeConnector) continue;
    const double length = link.GetLength();
    // The negated test also catches NaN, which fails every comparison; a zero, negative or
    // infinite length stops the whole run before any table is written.
    if (!(length > 0.0) || !std::isfinite(length)) {
      Report(LevelError, "DoProcessing",
             FormatString("Link '%s' has no length, so its emission per metre cannot be written!",
                          link.Key.c_str()));
      return false;
    }
    m_inverseLengths.push_back(1.0 / length);
  }
  return true;
}

bool ADMSProcessor::PreparePeriod() {
  const auto mapped = m_settings.PollutantToADMS.find(Pollutant);
  if (mapped == m_settings.PollutantToADMS.end()) {
    Report(LevelError, "DoPeriodProcessing",
           FormatString("Failed to find pollutant '%s' in map!", Pollutant.c_str()));
    return false;
  }
  ADMSValueFormat format;
  // An empty lookup or an unknown unit gives the default format, whose ScaleFactor of 0.0 turns
  // every value into 0 in GetStateValues. DoProcessing resets m_unitWarned, so the warning appears
  // at most once per run.
  if (!m_units || !m_units(mapped->second, format)) {
    format = ADMSValueFormat{};
    if (!m_unitWarned) {
      Report(LevelWarning, "DoPeriodProcessing",
             FormatString(
                 "No ADMS unit found for ADMS pollutant '%s', its hourly values are written as 0!",
                 mapped->second.c_str()));
      m_unitWarned = true;
    }
  }
  m_precision = format.Precision;
  m_scientific = format.UseSci;
  m_scaleFactor = format.ScaleFactor;
  return true;
}

std::uint64_t ADMSProcessor::GetStateValues(const TrafficState& state,
                                            const std::vector<std::uint32_t>& rows,
                                            const Table& table, std::vector<double>& values) {
  const std::uint32_t fleets = state.GetFleetCount();
  std::uint64_t missed = 0;
  // Each slot starts at 0. A miss is counted for a NoRow link, for each fleet cell that is
  // NotSetValue, and for a single column past the state's fleets. Example over all fleets: cells
  // 2, not set and 4 sum to 6 with one miss; with scale factor 1000 and length 200 (inverse 0.005)
  // the slot holds 6 × 1000 × 0.005 = 30.
  for (std::size_t link = 0; link < rows.size(); ++link) {
    const std::uint32_t row = rows[link];
    values[link] = 0.0;
    if (row == NoRow) {
      ++missed;
      continue;
    }
    double value = 0.0;
    if (table.AllFleets) {
      for (std::uint32_t column = 0; column < fleets; ++column) {
        const double cell = state.Cell(row, column);
        if (cell == NotSetValue) {
          ++missed;
          continue;
        }
        value += cell;
      }
    } else {
      if (table.Column >= fleets || state.Cell(row, table.Column) == NotSetValue) {
        ++missed;
        continue;
      }
      value = state.Cell(row, table.Column);
    }
    values[link] = value * m_scaleFactor * m_inverseLengths[link];
  }
  return missed;
}

std::uint64_t ADMSProcessor::GetMissedValueCount() const {
  std::uint64_t missed = 0;
  for (const Table& table : GetTables()) missed += table.MissedValues;
  return missed;
}

bool ADMSProcessor::DoFinaliseOutputFiles() {
  constexpr char Method[] = "DoFinaliseOutputFiles";
  if (GetPeriodMap().empty()) {
    Report(LevelError, Method, "ADMS period map is empty!");
    return false;
  }
  // The section opens with a newline, and each road link adds "key,-999,key"; link "A12", for
  // example, gives "A12,-999,A12".
  std::string section = "\n";
  for (const auto& entry : m_network.Links.Objects) {
    if (entry.second->Link_Type == LinkTypeConnector) continue;
    const std::string& key = entry.second->Key;
    section += key + ",-999," + key + "\n";
  }
  return WriteToTableFiles(section, Method);
}

// The single-fleet form sends just FleetName through the list form.
bool ADMSProcessor::DoProcessing() { return DoProcessing({FleetName}); }

bool ADMSProcessor::DoProcessing(const std::vector<std::string>& fleets) {
  HighResolutionTimer timer;
  m_unitWarned = false;
  // RunTables ends each table with DoFinaliseOutputFiles.
  if (!PrepareLinkLengths() || !RunTables(fleets)) return false;
  // Read before any warning is reported, so the elapsed time covers the lengths and all tables but
  // not the reporting.
  const double elapsed = timer.GetElapsedMilliseconds();
  for (const Table& table : GetTables()) {
    if (table.MissedValues == 0) continue;
    Report(LevelWarning, "DoProcessing",
           FormatString("%" PRIu64
                        " hourly values of pollutant '%s' for fleet '%s' were not set and are "
                        "written as 0!",
                        table.MissedValues, Pollutant.c_str(), table.FleetName.c_str()));
  }
  // The fleets' tables were written together, so one line tells the time of them all.
  Report(LevelInfo, "DoProcessing",
         FormatString("Processing for Phase '%s', Pollutant '%s' complete: Elapsed time: %.5fms.",
                      Scenario.c_str(), Pollutant.c_str(), elapsed));
  return true;
}
