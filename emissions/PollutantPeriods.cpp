// The period layer of the pollutant processor: the period folders, the walk
// over the 168 hours of a week, the hour-occurrence table and the year of
// the pollutant-table look-ups.

#include <exception>

#include "core/AtomicFileWriter.h"
#include "core/ClockHours.h"
#include "core/FileUtils.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "demand/AnnualDataTable.h"
#include "emissions/PeriodFolderName.h"
#include "emissions/PollutantProcessor.h"
#include "region/Simulation.h"
#include "region/SimulationEventManager.h"

bool PollutantProcessor::CreatePeriodDirectories(const std::string& pollutant, bool siteActive) {
  static constexpr char Method[] = "CreatePeriodDirectories";
  if (!CheckWiring(Method)) return false;
  const std::string scenario = GetScenarioName(siteActive);
  std::string folder;  // the folder that could not be made, when one was tried
  std::string reason;  // and what the system said of it
  if (!m_wiring.SimulationSettings->Hourly_Outputs) {
    Report(LevelInfo, Method,
           "Skipping '%s_%s' directory creation as hourly outputs are not required!",
           pollutant.c_str(), scenario.c_str());
    return !Failed;
  }
  if (!IsUsableFolder(ProjectDirectory)) {
    // No folder is ever composed from an unset project folder.
    Report(LevelError, Method, "Project directory not set, cannot create the period directories!");
    Failed = true;
  } else {
    const std::string base =
        ProjectDirectory + PathSeparator +
        (siteActive ? SiteActivePollutionDirectory : BaselinePollutionDirectory) + PathSeparator +
        pollutant + PathSeparator;
    for (auto& [key, period] : m_wiring.Timetable->Periods) {
      if (Failed) break;
      if (!HasPeriodFolderName(period)) {
        Report(LevelError, Method, "Period %u has an invalid time window or ID - refused!",
               period.ID);
        Failed = true;
        break;
      }
      folder = base + MakePeriodFolderName(period);
      try {
        Failed = !CreateDirectoryPath(folder, &reason);
      } catch (const std::exception& failure) {
        Failed = true;
        reason = failure.what();
      }
      if (Failed) break;
      (siteActive ? period.SiteActivePollutionFolder : period.BaselinePollutionFolder) = folder;
      folder.clear();
    }
  }
  if (Failed) {
    const std::string lead =
        FormatString("Failed to create directories for '%s_%s' pollutant outputs",
                     pollutant.c_str(), scenario.c_str());
    // A refused period made no folder: there is none to name.
    const std::string message =
        folder.empty() ? lead + "!" : FailedFileMessage(lead.c_str(), folder, reason);
    Report(LevelError, Method, "%s", message.c_str());
  }
  return !Failed;
}

bool PollutantProcessor::DoProcessPeriod(SimulationPeriod& period) {
  static constexpr char Method[] = "DoProcessPeriod";
  CurrentPeriod = 0;
  if (period.Events.empty()) {
    Report(LevelError, Method, "Period %u contains no sub-events!", period.ID);
    Failed = true;
    return false;
  }
  CurrentPeriod = period.ID;
  const TimeWindow& window = period.Period.Window;
  Report(LevelInfo, Method, "PROCESSING PERIOD %u [%s - %s]", period.ID,
         window.GetStartString().c_str(), window.GetEndString().c_str());
  // Checked before the hour table: the period's traffic is found by its folder name.
  if (!HasPeriodFolderName(period)) {
    Report(LevelError, Method, "Period %u has an invalid time window or ID - refused!", period.ID);
    Failed = true;
    return false;
  }
  if (!Failed) InitialiseWeeklyScalings(period);
  if (!Failed) DoGlobalStartEvents(period);
  CurrentDay = 0;
  if (Failed) return false;
  for (CurrentDay = 0; CurrentDay < WeeklyFlowScaling::DaysPerWeek && !Failed; ++CurrentDay) {
    for (CurrentHour = 0; CurrentHour < WeeklyFlowScaling::HoursPerDay; ++CurrentHour) {
      Failed = !DoProcessHourOfDay(period, false);
      if (Failed) {
        Report(LevelInfo, Method, "Failure when processing baseline traffic for day %u, hour %u!",
               CurrentDay, CurrentHour);
        break;
      }
      Failed = !DoProcessHourOfDay(period, true);
      if (Failed) {
        Report(LevelInfo, Method, "Failure when processing site traffic for day %u, hour %u!",
               CurrentDay, CurrentHour);
        break;
      }
    }
    if (Failed) break;
  }
  return !Failed;
}

void PollutantProcessor::AssignPeriodHours() {
  m_periodHours.clear();
  if (m_wiring.Timetable == nullptr) return;
  std::vector<PeriodSeconds> windows;
  std::vector<const SimulationPeriod*> periods;
  for (const auto& [key, period] : m_wiring.Timetable->Periods) {
    windows.push_back(ToPeriodSeconds(period.Period.Window));
    periods.push_back(&period);
  }
  const std::vector<ClockHourSpan> spans = AssignClockHours(windows);
  for (std::size_t i = 0; i < spans.size(); ++i) m_periodHours.emplace(periods[i], spans[i]);
}

ClockHourSpan PollutantProcessor::GetPeriodHours(const SimulationPeriod& period) {
  // Outside a pollutant's walk the timetable may have changed since: the hours are shared out
  // afresh.
  if (m_periodHours.empty()) AssignPeriodHours();
  const auto found = m_periodHours.find(&period);
  ClockHourSpan hours;
  if (found != m_periodHours.end()) {
    hours = found->second;
  } else {
    // A period outside the wired timetable has no neighbours to share its hours with.
    hours = AssignClockHours({ToPeriodSeconds(period.Period.Window)}).front();
  }
  if (!m_walkingPeriods) m_periodHours.clear();
  return hours;
}

bool PollutantProcessor::InitialiseWeeklyScalings(const SimulationPeriod& period) {
  static constexpr char Method[] = "InitialiseWeeklyScalings";
  const TimeWindow& window = period.Period.Window;
  // The table counts the clock hours that the period owns among the timetable's periods (see
  // core/ClockHours.h), so that an hour split at a boundary, or begun in the minute between two
  // periods, is summed exactly once.
  bool ok = window.IsValid();
  const ClockHourSpan hours = ok ? GetPeriodHours(period) : ClockHourSpan{};
  TimeWindow owned(window);
  if (ok && !hours.IsEmpty()) {
    const std::int64_t shift = hours.FirstHour - ToPeriodSeconds(window).Start;
    ok = owned.SetStart(static_cast<std::int32_t>(window.Start + shift));
  }
  if (ok) ok = HourOccurrenceTable.BuildHourOccurrenceTable(owned);
  if (ok) m_summedHours[period.ID] = hours.Count();
  if (ok && hours.IsEmpty()) {
    const StrongPtr<AnnualDataTable> row = HourOccurrenceTable.FindObject(OccurrenceRow).Lock();
    ok = row && row->Fill(0.0);
  }
  Failed = !ok;
  if (ok) {
    Report(LevelInfo, Method, "Initialised hourly occurence table for period '%u'.", period.ID);
  } else {
    Report(LevelError, Method, "Failed to initialise hourly occurence table for period '%u'!",
           period.ID);
  }
  return !Failed;
}

bool PollutantProcessor::DoGlobalStartEvents(const SimulationPeriod& period) {
  static constexpr char Method[] = "DoGlobalStartEvents";
  if (Failed) {
    Report(LevelError, Method, "Failed to complete period global start event processing!");
    return false;
  }
  const TimeWindow markerScale;  // base year 2000, 51 years
  for (const SimulationEvent& event : period.Events) {
    if (Failed) break;
    if (event.Type != EventYearMarker) continue;
    const auto seconds = static_cast<std::int32_t>(static_cast<std::uint32_t>(event.ID2 >> 32));
    if (!markerScale.IsValidSeconds(seconds)) {
      // A year of -1 would miss every table; the year stays as it was.
      Report(LevelWarning, Method,
             "Year marker time %d lies outside 2000-01-01 00:00:00 to %s - ignored!", seconds,
             markerScale.GetDateTimeString(markerScale.Limit).c_str());
      continue;
    }
    CurrentYear = static_cast<std::uint32_t>(markerScale.GetDateTimeParts(seconds).Year);
    m_yearSet = true;
    Report(LevelInfo, Method, "Current year set to %u.", CurrentYear);
  }
  SettleCurrentYear(period);
  Report(LevelInfo, Method, "Period global start events processed - OK!");
  return !Failed;
}

void PollutantProcessor::SettleCurrentYear(const SimulationPeriod& period) {
  if (m_yearSet) return;
  const std::int32_t year = period.Period.Window.GetStartYear();
  if (year < 0) return;
  CurrentYear = static_cast<std::uint32_t>(year);
  m_yearSet = true;
  Report(LevelWarning, "DoGlobalStartEvents",
         "No year marker has set the current year - using the start year of period %u (%u)!",
         period.ID, CurrentYear);
}
