// The outputs of the pollutant processor: the summary values and their
// table "summary.csv", and the hourly pollutant state files.

#include <exception>
#include <ostream>

#include "core/AtomicFileWriter.h"
#include "core/StringConstants.h"
#include "emissions/PollutantProcessor.h"
#include "emissions/PollutantUnitManager.h"
#include "network/TrafficState.h"
#include "region/Simulation.h"
#include "region/SimulationEventManager.h"

namespace {

constexpr char SummaryHeader[] = "Pollutant,Scenario,Period,Fleet,Start,End,Hours,Value,Units";

const char* ScenarioKeyText(bool siteActive) { return siteActive ? "SitesActive" : "Baseline"; }

// Start, End, Hours and Value of a row, each followed by ",".
void AppendWindowAndValue(std::string& row, const TimeWindow& window, std::int64_t hours,
                          double value) {
  row += window.GetStartString();
  row += ',';
  row += window.GetEndString();
  row += ',';
  row += FormatString("%.1f", static_cast<double>(hours));
  row += ',';
  row += FormatString("%.4f", value);
  row += ',';
}

// Writes a whole text under a temporary name and renames it into place, so
// that a failed write leaves the earlier file as it was; `reason` then takes
// what the system said.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& reason) {
  try {
    return WriteFileAtomically(
        path,
        [&text](std::ostream& stream) {
          stream.write(text.data(), static_cast<std::streamsize>(text.size()));
          return stream.good();
        },
        &reason);
  } catch (const std::exception& failure) {
    reason = failure.what();
    return false;
  }
}

}  // namespace

std::string PollutantProcessor::GetScenarioName(bool siteActive) {
  return siteActive ? "site active" : "baseline";
}

std::string PollutantProcessor::GetSummaryKey(const std::string& name, bool siteActive) const {
  if (name.empty()) return UndefinedString;
  if (name.front() == '*') {
    return FormatString("%s_%s_TOTAL", CurrentPollutant.c_str(), ScenarioKeyText(siteActive));
  }
  return FormatString("%s_%s_%u_%s", CurrentPollutant.c_str(), ScenarioKeyText(siteActive),
                      CurrentPeriod, name.c_str());
}

bool PollutantProcessor::AddSummaryValue(std::uint32_t addMode, const std::string& name,
                                         bool siteActive, double value) {
  static constexpr char Method[] = "CalculateNetworkEmissions";
  const std::string key = GetSummaryKey(name, siteActive);
  if (name.empty()) {
    Report(LevelError, Method, "Failed to look up key '%s' to save summary data!", key.c_str());
    Failed = true;
    return false;
  }
  auto entry = SummaryList.find(key);
  if (entry == SummaryList.end()) {
    SummaryEntry parts;
    parts.Pollutant = CurrentPollutant;
    parts.SiteActive = siteActive;
    parts.PerPeriod = name.front() != '*';
    parts.PeriodID = CurrentPeriod;
    parts.Name = parts.PerPeriod ? name : std::string(TotalName);
    entry = SummaryList.emplace(key, std::move(parts)).first;
  }
  if (addMode == 1 || addMode == 2) entry->second.Value += value;
  return !Failed;
}

bool PollutantProcessor::WriteHourlyPollutantState(const StrongPtr<TrafficState>& state,
                                                   bool siteActive,
                                                   const SimulationPeriod& period) {
  static constexpr char Method[] = "WriteHourlyPollutantState";
  const std::string& folder =
      siteActive ? period.SiteActivePollutionFolder : period.BaselinePollutionFolder;
  if (!state || !IsUsableFolder(folder)) {
    // No path is composed from a folder that was never set up.
    Report(LevelError, Method, "No hourly output directory set for period %u!", period.ID);
    Failed = true;
    return false;
  }
  const std::string path =
      folder + PathSeparator +
      FormatString("%s_%u_%u.json", state->Key.c_str(), CurrentDay, CurrentHour);
  bool ok = false;
  std::string reason;
  try {
    ok = state->WriteToFile(path, &reason);
  } catch (const std::exception& failure) {
    ok = false;
    reason = failure.what();
  }
  Failed = !ok;
  if (!ok) {
    Report(LevelError, Method, "%s",
           FailedFileMessage("Failed to write hourly pollutant state file", path, reason).c_str());
  }
  return !Failed;
}

bool PollutantProcessor::WriteSummaryToFile() {
  static constexpr char Method[] = "WriteSummaryToFile";
  // Written even when empty (header only), so that an older summary never looks current.
  if (SummaryList.empty()) Report(LevelWarning, Method, "Summary list is empty!");
  if (!IsUsableFolder(SummaryOutputDirectory)) {
    Report(LevelError, Method, "Empty output filename!");
    Failed = true;
    return false;
  }
  const std::string path = SummaryOutputDirectory + PathSeparator + SummaryFileName;
  const SimulationEventManager* timetable = m_wiring.Timetable;
  const Simulation* settings = m_wiring.SimulationSettings;

  // The Hours column counts the hours that were summed: each period's own clock hours, and
  // for the whole run those of every period walked.
  std::int64_t runHours = 0;
  for (const auto& [id, hours] : m_summedHours) runHours += hours;

  std::string text = SummaryHeader;
  text += '\n';
  for (const auto& [key, entry] : SummaryList) {
    std::string row = entry.Pollutant + ',' + ScenarioKeyText(entry.SiteActive) + ',';
    if (entry.PerPeriod) {
      const SimulationPeriod* found = nullptr;
      if (timetable != nullptr) {
        for (const auto& [periodKey, period] : timetable->Periods) {
          if (period.ID == entry.PeriodID) {
            found = &period;
            break;
          }
        }
      }
      if (found == nullptr) {
        Report(LevelError, Method, "Invalid period ID [%d] encountered in summary key!",
               static_cast<int>(entry.PeriodID));
        Failed = true;
        break;
      }
      row += std::to_string(entry.PeriodID) + ',' + entry.Name + ',';
      const auto hours = m_summedHours.find(entry.PeriodID);
      AppendWindowAndValue(row, found->Period.Window,
                           hours == m_summedHours.end() ? 0 : hours->second, entry.Value);
    } else {
      row += std::string(NotAvailableString) + ',' + entry.Name + ',';
      const TimeWindow simulationWindow =
          settings != nullptr ? settings->Period.Window : TimeWindow();
      AppendWindowAndValue(row, simulationWindow, runHours, entry.Value);
    }
    std::string units = NotAvailableString;
    if (m_wiring.SummaryUnits != nullptr) {
      if (const StrongPtr<PollutantUnit> unit =
              m_wiring.SummaryUnits->FindObject(entry.Pollutant).Lock()) {
        units = unit->Units;
      }
    }
    row += units;
    row += '\n';
    text += row;
  }
  // The rows before a failure are kept, so that the file shows how far the summary came.
  std::string reason;
  if (!WriteTextFile(path, text, reason)) {
    Report(LevelError, Method, "%s",
           FailedFileMessage("Failed to write summary output file", path, reason).c_str());
    Failed = true;
  }
  return !Failed;
}
