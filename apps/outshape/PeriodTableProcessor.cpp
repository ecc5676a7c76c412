#include "apps/outshape/PeriodTableProcessor.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/AtomicFileWriter.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"

namespace {

constexpr std::int32_t SecondsPerHour = 3600;
constexpr std::int32_t SecondsPerMinute = 60;
constexpr char HeaderStart[] = "Year, day, hour, ";
constexpr char HeaderSeparator[] = ", ";

// 1 for 1 January.
std::int32_t DayOfYear(const DateTimeParts& date) {
  return DayNumber(date.Day, date.Month, date.Year) - DayNumber(1, 1, date.Year) + 1;
}

bool FolderExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

std::int32_t YearOf(const TimeWindow& window, std::int32_t seconds) {
  return window.GetDateTimeParts(seconds).Year;
}

PeriodTableProcessor::PeriodTableProcessor(const Network& network, const Texts& texts)
    : m_network(network), m_texts(texts) {
  SetInputDirectory(UndefinedString);
  SetOutputDirectory(UndefinedString);
}

void PeriodTableProcessor::Report(MessageLevel level, const char* method,
                                  const std::string& message) {
  AddMessage(message, level, m_texts.ClassName, method);
}

bool PeriodTableProcessor::SetInputDirectory(const std::string& path) {
  if (!FolderExists(path)) return false;
  InputDirectory = path;
  return true;
}

bool PeriodTableProcessor::SetOutputDirectory(const std::string& path) {
  if (!FolderExists(path)) return false;
  OutputDirectory = path;
  return true;
}

bool PeriodTableProcessor::BuildPeriodMap() {
  const auto report = [this](MessageLevel level, const std::string& message) {
    AddMessage(message, level, m_texts.MapClassName, "BuildPeriodMap");
  };
  const std::string folder = GetListingFolder();
  std::vector<std::string> subFolders;
  ListSubFolders(subFolders, folder);
  m_periods.clear();
  if (subFolders.empty()) {
    report(LevelError, FormatString("Could not find any %s period sub-directories in '%s'!",
                                    Scenario.c_str(), folder.c_str()));
    return false;
  }
  report(LevelInfo, FormatString("Found %d period sub-directories in '%s' directory.",
                                 static_cast<int>(subFolders.size()), folder.c_str()));
  for (const std::string& subFolder : subFolders) {
    PeriodFolder period;
    period.Name = LastPathComponent(subFolder);
    period.SetFromName();
    m_periods.emplace(period.ID, period);
  }
  if (m_periods.empty()) {
    report(LevelError, m_texts.EmptyMapMessage);
    return false;
  }
  if (!IsPeriodMapValid()) {
    report(LevelError, m_texts.InvalidMapMessage);
    return false;
  }
  report(LevelInfo, m_texts.CreatedMapMessage);
  return true;
}

bool PeriodTableProcessor::IsPeriodMapValid() const {
  if (m_periods.empty()) return false;
  // A folder name without a window would give files for year -1.
  for (const auto& entry : m_periods) {
    if (!entry.second.Period.Window.IsValid()) return false;
  }
  if (!IsMapWindowValid()) return false;
  const PeriodFolder* previous = nullptr;
  for (const auto& entry : m_periods) {
    const TimeWindow& window = entry.second.Period.Window;
    if (previous != nullptr && window.Start != previous->Period.Window.End + SecondsPerMinute)
      return false;
    const DateTimeParts start = window.GetDateTimeParts(window.Start);
    const DateTimeParts end = window.GetDateTimeParts(window.End);
    if (start.Year != end.Year || start.Month != end.Month) return false;
    previous = &entry.second;
  }
  return true;
}

std::vector<std::int32_t> PeriodTableProcessor::GetTableYears() const {
  std::vector<std::int32_t> years;
  if (m_periods.empty()) return years;
  const TimeWindow& first = m_periods.begin()->second.Period.Window;
  const TimeWindow& last = m_periods.rbegin()->second.Period.Window;
  const std::int32_t lastYear = YearOf(last, last.End);
  for (std::int32_t year = YearOf(first, first.Start); year <= lastYear && year >= 0; ++year) {
    years.push_back(year);
  }
  return years;
}

void PeriodTableProcessor::CollectRoadLinks() {
  m_roadLinks.clear();
  bool first = true;
  for (const auto& entry : m_network.Links.Objects) {
    const NetworkLink& link = *entry.second;
    if (link.Link_Type != LinkTypeConnector) {
      m_roadLinks.push_back(RoadLink{entry.first.first, entry.first.second,
                                     FormatLinkKey(entry.first.first, entry.first.second), !first,
                                     &link});
    }
    first = false;
  }
}

std::string PeriodTableProcessor::BuildHeaderLine() const {
  std::string header = HeaderStart;
  for (const RoadLink& link : m_roadLinks) {
    if (link.HasPredecessor) header += HeaderSeparator;
    header += link.Key;
  }
  return header;
}

bool PeriodTableProcessor::DoInitialiseOutputFiles() {
  if (m_periods.empty()) {
    Report(LevelError, "DoInitialiseOutputFiles", m_texts.EmptyMapMessage);
    return false;
  }
  CollectRoadLinks();
  const std::string header = BuildHeaderLine() + "\n";
  for (const std::int32_t year : GetTableYears()) {
    const std::string path = GetTableFilePath(year);
    AtomicFileWriter file(path);
    file.Stream() << header;
    if (!file.Commit()) {
      Report(LevelError, "DoInitialiseOutputFiles",
             FormatString("Failed to open output file '%s'!", path.c_str()));
      return false;
    }
  }
  return true;
}

void PeriodTableProcessor::MatchRows(const TrafficState& state) {
  m_rows.assign(m_roadLinks.size(), NoRow);
  // A state without its full table of cells has no value for any link.
  if (state.Data.size() != static_cast<std::size_t>(state.GetLinkCount()) * state.GetFleetCount() ||
      state.Data.empty()) {
    return;
  }
  auto stateLink = state.LinkMap.begin();
  const auto stateEnd = state.LinkMap.end();
  for (std::size_t i = 0; i < m_roadLinks.size(); ++i) {
    const TrafficState::LinkKeyType key{m_roadLinks[i].ANode, m_roadLinks[i].BNode};
    while (stateLink != stateEnd && stateLink->first < key) ++stateLink;
    if (stateLink != stateEnd && stateLink->first == key) m_rows[i] = stateLink->second;
  }
}

void PeriodTableProcessor::AppendHourLine(std::string& line, std::int32_t year, std::int32_t day,
                                          std::int32_t hour, const TrafficState& state) {
  line += std::to_string(year);
  line += ',';
  line += std::to_string(day);
  line += ',';
  line += std::to_string(hour + GetHourOffset());
  line += ',';
  for (std::size_t i = 0; i < m_roadLinks.size(); ++i) {
    if (m_roadLinks[i].HasPredecessor) line += ',';
    AppendDoubleText(line, GetHourValue(state, i, m_rows[i]), static_cast<int>(m_precision),
                     m_scientific);
  }
  line += '\n';
}

bool PeriodTableProcessor::DoPeriodProcessing(const PeriodFolder& period) {
  constexpr char Method[] = "DoPeriodProcessing";
  const TimeWindow& window = period.Period.Window;
  Report(LevelInfo, Method,
         FormatString(
             "PROCESSING PERIOD: ID: %d [%s-%s] Days: [%d-%d], Phase: '%s', %s: '%s', Fleet: '%s'.",
             period.ID, window.GetStartString().c_str(), window.GetEndString().c_str(),
             window.GetStartDayOfYear(), window.GetEndDayOfYear(), Scenario.c_str(),
             m_texts.TableLabel, GetTableName().c_str(), FleetName.c_str()));
  if (!PreparePeriod()) return false;

  // A window based on the period's own year, so that hours after 2050 count too.
  const std::int32_t startYear = YearOf(window, window.Start);
  if (startYear < 0) return false;
  TimeWindow hours(-1, -1, static_cast<std::uint32_t>(startYear));
  hours.SetStartString(window.GetStartString());
  hours.SetEndString(window.GetEndString());

  const std::string path = GetTableFilePath(startYear);
  std::ofstream file(path, std::ios::out | std::ios::app | std::ios::binary);
  if (!file.is_open()) {
    Report(LevelError, Method, FormatString("Failed to open output file '%s'!", path.c_str()));
    return false;
  }
  if (!hours.IsValid()) return false;

  CollectRoadLinks();
  // A clock hour belongs to the period that holds its first minute.
  const std::int32_t firstHour =
      (hours.Start + SecondsPerHour - 1) / SecondsPerHour * SecondsPerHour;
  std::string line;
  for (std::int32_t t = firstHour; t <= hours.End && t >= 0; t += SecondsPerHour) {
    const DateTimeParts when = hours.GetDateTimeParts(t);
    const std::int32_t dayOfWeek = DayOfWeek(when.Day, when.Month, when.Year);
    const std::string statePath = GetStateFilePath(period, dayOfWeek, when.Hour);
    if (!m_state.ReadFromFile(statePath)) {
      Report(LevelError, Method,
             FormatString("Failed to read input from '%s'!", statePath.c_str()));
      return false;
    }
    m_allFleets = StringNaturalCompare(FleetName, AllString) == 0;
    m_fleetColumn = m_allFleets ? 0 : m_state.GetFleetIndex(FleetName);
    MatchRows(m_state);
    line.clear();
    AppendHourLine(line, startYear, DayOfYear(when), when.Hour, m_state);
    file << line;
    if (!file.good()) {
      Report(LevelError, Method, FormatString("Failed to write output file '%s'!", path.c_str()));
      return false;
    }
  }
  file.flush();
  return file.good();
}

bool PeriodTableProcessor::RunTable() {
  if (!BuildPeriodMap() || !DoInitialiseOutputFiles()) return false;
  for (const auto& entry : m_periods) {
    if (!DoPeriodProcessing(entry.second)) return false;
  }
  return true;
}
