/*
 * Runs the pollutant processing from set-up to summary. The constructor and InitialisePaths
 * prepare the table and the project's folders; InitialisePaths must run before processing, since
 * LoadPollutantTable refuses a pollutant folder that was never set. DoProcessing then builds the
 * network's traffic states, hands each pollutant to DoProcessPollutant, and writes the summary
 * only once every pollutant has succeeded. DoProcessPollutant makes the period folders, loads the
 * tables, then walks the timetable's periods with a single shared hour table. The steps speak
 * through the shared Failed flag: each step sets it, and the caller checks it before going on.
 */
#include "emissions/PollutantProcessor.h"

#include <cstdarg>
#include <cstdio>
#include <exception>

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/InputFile.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "region/SimulationEventManager.h"

namespace {

// Passed to AddMessage as the class of every message that Report sends.
constexpr char ClassName[] = "PollutantProcessor";

// One folder of the processor's set-up: its member, its name and its two messages.
struct FolderSetUp {
  // InitialisePaths writes the created folder into the processor through this pointer, and only
  // once creation has succeeded.
  std::string PollutantProcessor::*Member;
  const char* Name;
  const char* SetMessage;
  const char* MissingMessage;
};

// The folders are created in this order, and the first failure stops the loop, so the members of
// any later folders keep their earlier values.
constexpr FolderSetUp FolderSetUps[] = {
    {&PollutantProcessor::BaseInputDirectory, BaseInputsDirectory,
     "Base input directory set: '%s'.", "Base input directory '%s' does not exist!"},
    {&PollutantProcessor::BaseTrafficDirectory, BaselineTrafficDirectory,
     "Base traffic directory set: '%s'.", "Base traffic directory '%s' does not exist!"},
    {&PollutantProcessor::SiteTrafficDirectory, SiteActiveTrafficDirectory,
     "Site traffic directory set: '%s'.", "Site traffic directory '%s' does not exist!"},
    {&PollutantProcessor::BasePollutantDirectory, FleetPolTablesDirectory,
     "Base pollutant directory set: '%s'.", "Base pollutant directory '%s' does not exist!"},
    {&PollutantProcessor::BasePollutionOutputDirectory, BaselinePollutionDirectory,
     "Base pollution output directory set: '%s'.",
     "Base pollution output directory '%s' does not exist!"},
    {&PollutantProcessor::SitePollutionOutputDirectory, SiteActivePollutionDirectory,
     "Site pollution output directory set: '%s'.",
     "Site pollution output directory '%s' does not exist!"},
    {&PollutantProcessor::SummaryOutputDirectory, SummaryDirectory,
     "Summary output directory set: '%s'.", "Summary output directory '%s' does not exist!"},
};

}  // namespace

// The hour-occurrence table starts under the undefined name with one user class;
// InitialiseWeeklyScalings rebuilds it for each period.
PollutantProcessor::PollutantProcessor() : HourOccurrenceTable(UndefinedString) {
  HourOccurrenceTable.SetUserClasses(1);
}

// Formats in two passes: vsnprintf with no buffer measures the text, and the buffer then takes one
// extra byte for the terminator before being trimmed. For example, "Period %u" with 7 gives 8
// characters, a 9-byte buffer, then 8. A zero or negative length leaves the message empty.
void PollutantProcessor::Report(MessageLevel level, const char* method, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list measure;
  // The measuring pass uses up its va_list, so it works on a copy and the real pass gets a fresh
  // one.
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string message;
  if (length > 0) {
    message.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(message.data(), message.size(), format, arguments);
    message.resize(static_cast<std::size_t>(length));
  }
  va_end(arguments);
  AddMessage(message, level, ClassName, method);
}

// All seven wired objects must be present, and any missing one fails the whole call. The later
// steps dereference these pointers without checking them again.
bool PollutantProcessor::CheckWiring(const char* method) {
  const PollutantProcessorWiring& w = m_wiring;
  if (w.SimulationSettings != nullptr && w.RoadNetwork != nullptr && w.SiteRegion != nullptr &&
      w.TrafficTable != nullptr && w.Timetable != nullptr && w.HourlyUnits != nullptr &&
      w.SummaryUnits != nullptr) {
    return true;
  }
  Report(LevelError, method, "Processor not initialised!");
  Failed = true;
  return false;
}

bool PollutantProcessor::IsUsableFolder(const std::string& folder) {
  // An empty folder and the undefined marker are both refused, so no path is ever built on either
  // of them.
  return !folder.empty() && StringNaturalCompare(folder, UndefinedString) != 0;
}

bool PollutantProcessor::SetPollutantList(const std::vector<std::string>& pollutants) {
  // Clearing first means an empty input leaves no stale list behind. Success does not reset
  // Failed, so an earlier failure still makes this return false.
  PollutantList.clear();
  if (pollutants.empty()) {
    Report(LevelError, "SetPollutantList", "Pollutant list is empty!");
    Failed = true;
  } else {
    PollutantList = pollutants;
  }
  return !Failed;
}

bool PollutantProcessor::InitialisePaths() {
  static constexpr char Method[] = "InitialisePaths";
  if (!CheckWiring(Method)) return false;
  if (!IsUsableFolder(ProjectPath)) {
    Report(LevelError, Method, "Empty or undefined path!");
    Failed = true;
    return false;
  }
  ProjectDirectory = ProjectPath;
  for (const FolderSetUp& setUp : FolderSetUps) {
    // Each folder is the project path, a separator and the folder's fixed name.
    const std::string folder = ProjectDirectory + PathSeparator + setUp.Name;
    bool created = false;
    std::string reason;
    try {
      created = CreateDirectoryPath(folder, &reason);
    } catch (const std::exception& failure) {
      created = false;
      reason = failure.what();
    }
    Failed = !created;
    if (Failed) {
      // A file in the folder's place says so, rather than the system's "Not a directory";
      // nothing there keeps what the creation was refused with.
      const std::string inTheWay = NotAFolderReason(folder);
      Report(LevelError, Method, "%s",
             WithReason(SubstituteValue(setUp.MissingMessage, folder),
                        inTheWay.empty() ? reason : inTheWay)
                 .c_str());
      return false;
    }
    this->*setUp.Member = folder;
    Report(LevelInfo, Method, "%s", SubstituteValue(setUp.SetMessage, folder).c_str());
  }
  return true;
}

bool PollutantProcessor::InitialiseNetworkTrafficStates() {
  static constexpr char Method[] = "InitialiseNetworkTrafficStates";
  if (!CheckWiring(Method)) return false;
  Network& network = *m_wiring.RoadNetwork;
  bool ok = false;
  try {
    ok = network.InitialiseBaseTrafficStates(false);
  } catch (const std::exception& failure) {
    Report(LevelError, Method, "%s", failure.what());
    ok = false;
  }
  // The network's own reasons come first.
  if (!network.Records.empty()) AddMessages(network.Records.begin(), network.Records.end());
  network.ClearMessages(AllLevels);
  // The plan's links are built only from states that initialised.
  if (ok) ok = m_plan.BuildLinks(network.Links);
  Failed = !ok;
  if (Failed) Report(LevelError, Method, "Failed to initialise network traffic states!");
  return !Failed;
}

bool PollutantProcessor::DoProcessing() {
  static constexpr char Method[] = "DoProcessing";
  if (!CheckWiring(Method)) return false;
  // Emptying both tables lets a second run start without the previous run's totals or hours.
  SummaryList.clear();
  m_summedHours.clear();
  Failed = !InitialiseNetworkTrafficStates();
  const bool statesFailed = Failed;
  if (statesFailed) {
    Report(LevelError, Method, "Failed to initialise network states!");
    Report(LevelError, Method, "Failed to initialise traffic states!");
  }
  // Checked even after the states failed, so that both problems are reported before returning.
  if (PollutantList.empty()) {
    Report(LevelError, Method, "Pollutant list is empty!");
    Failed = true;
    return false;
  }
  if (statesFailed) return false;
  for (const std::string& name : PollutantList) {
    Failed = !DoProcessPollutant(name);
    if (Failed) return false;
  }
  Failed = !WriteSummaryToFile();
  return !Failed;
}

bool PollutantProcessor::DoProcessPollutant(const std::string& name) {
  static constexpr char Method[] = "DoProcessPollutant";
  // Stays undefined until every preparation step has passed, so summary keys can only name a
  // pollutant that is being walked.
  CurrentPollutant = UndefinedString;
  Report(LevelInfo, Method, "PROCESSING POLLUTANT: '%s'", name.c_str());
  if (Failed) return false;
  // These calls' return values are ignored; the Failed checks between them decide whether to go
  // on.
  CreatePeriodDirectories(name, false);
  if (Failed) return false;
  CreatePeriodDirectories(name, true);
  if (Failed) return false;
  LoadPollutantTable(name);
  if (Failed) return false;
  InitialiseNetworkPollutantState(name);
  if (Failed) return false;

  SimulationEventManager& timetable = *m_wiring.Timetable;
  if (timetable.Periods.empty()) {
    Report(LevelError, Method, "Simulation Event Table is empty!");
    Failed = true;
    return false;
  }
  CurrentPollutant = name;
  // Reset for each pollutant. A period whose ID reaches the breakpoint is still processed, and the
  // walk stops after it.
  MaxPeriodBreakpoint = PeriodBreakpoint;
  MissedLookups = 0;
  // The hours are shared out once for the whole timetable; m_walkingPeriods keeps GetPeriodHours
  // from discarding them between periods.
  AssignPeriodHours();
  m_walkingPeriods = true;
  for (auto& [key, period] : timetable.Periods) {
    DoProcessPeriod(period);
    if (period.ID >= MaxPeriodBreakpoint) {
      Report(LevelWarning, Method, "Max. period breakpoint (%u) reached!", MaxPeriodBreakpoint);
      break;
    }
    if (Failed) break;
  }
  m_walkingPeriods = false;
  // Cleared afterwards, so a later GetPeriodHours call shares the hours out again from the current
  // timetable.
  m_periodHours.clear();
  if (MissedLookups > 0) {
    Report(
        LevelWarning, Method,
        "%llu look-up(s) of pollutant '%s' found no value in its tables (no entry for the year, fleet, "
        "road type, gradient or speed, or a speed that is negative, not a number or too large) and "
        "counted as 0!",
        static_cast<unsigned long long>(MissedLookups), name.c_str());
  }
  return !Failed;
}

bool PollutantProcessor::LoadPollutantTable(const std::string& name) {
  static constexpr char Method[] = "LoadPollutantTable";
  // The tables are emptied and rebound before the checks, so the plan never keeps the previous
  // pollutant's data through a failed load.
  PollutantTables.Clear();
  m_plan.BindTables(PollutantTables);
  if (name.empty() || !IsUsableFolder(BasePollutantDirectory)) {
    Report(LevelError, Method, "No pollutant defined, or invalid path to pollutant table!");
    Failed = true;
    return false;
  }
  // For example, pollutant "NOx" is read from the pollutant folder as "NOx" followed by
  // ProcessedFleetsSuffix.
  const std::string path = BasePollutantDirectory + PathSeparator + name + ProcessedFleetsSuffix;
  bool read = false;
  try {
    read = PollutantTables.ReadFromFile(path);
  } catch (const std::exception& failure) {
    Report(LevelError, Method, "%s", failure.what());
    read = false;
  }
  // The tables' own reasons for a refusal come first.
  if (!PollutantTables.Records.empty()) {
    AddMessages(PollutantTables.Records.begin(), PollutantTables.Records.end());
    PollutantTables.ClearMessages(AllLevels);
  }
  Failed = !read;
  if (Failed) {
    // The reason comes from InputReadFailureReason(path) rather than from any exception, which has
    // already been reported above.
    Report(LevelError, Method, "%s",
           FailedFileMessage("Failed to read pollutant table", path, InputReadFailureReason(path))
               .c_str());
  } else {
    // Bound again after a successful read, so the plan sees the tables as they now stand.
    m_plan.BindTables(PollutantTables);
    Report(LevelInfo, Method, "Read pollutant table '%s'!", path.c_str());
  }
  return !Failed;
}
