/*
 * Carries out the run shared by the period table processors. RunTables makes one Table per fleet,
 * then builds and checks the period map. It opens every table's yearly files in the shared
 * AtomicFileSet with their header, writes each period's clock hours in map order, and finally
 * finishes or discards the files. Within a period, each week hour's state file is read once by
 * ReadWeekHour, matched to the road links and turned into one value line per table, cached in
 * HourTexts. Later hours with the same weekday and hour reuse that text behind a new year, day and
 * hour prefix.
 */
#include "apps/outshape/PeriodTableProcessor.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "core/AtomicFileWriter.h"
#include "core/DoubleText.h"
#include "core/FileUtils.h"
#include "core/InputFile.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"

namespace {

constexpr std::int32_t SecondsPerMinute = 60;
constexpr char HeaderStart[] = "Year, day, hour, ";
constexpr char HeaderSeparator[] = ", ";

// 1 for 1 January.
std::int32_t DayOfYear(const DateTimeParts& date) {
  // A difference of day numbers: 1 January gives 0 + 1 = 1, and 3 February, 33 days later, gives
  // 34.
  return DayNumber(date.Day, date.Month, date.Year) - DayNumber(1, 1, date.Year) + 1;
}

bool FolderExists(const std::string& path) {
  std::error_code error;
  // The error-code overload answers false for a missing or unreadable path instead of throwing.
  return std::filesystem::is_directory(path, error);
}

// "Failed to open output file '<path>'!", with the system's reason before the "!" when known.
std::string FailedOpenMessage(const std::string& path, const std::string& reason) {
  return FailedFileMessage("Failed to open output file", path, reason);
}

}  // namespace

std::int32_t YearOf(const TimeWindow& window, std::int32_t seconds) {
  return window.GetDateTimeParts(seconds).Year;
}

PeriodTableProcessor::PeriodTableProcessor(const Network& network, const Texts& texts,
                                           AtomicFileSet& tableFiles)
    : m_network(network), m_texts(texts), m_tableFiles(tableFiles) {
  // Both go through the checking setters, so a directory is stored only when it exists.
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
  // An unreadable listing folder also lands here, because ListSubFolders then answers an empty
  // list.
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
    // emplace keeps the first folder of an ID. A later folder with the same ID, including a second
    // name of another form (ID 0), is dropped without a message.
    m_periods.emplace(period.ID, period);
  }
  if (m_periods.empty()) {
    report(LevelError, m_texts.EmptyMapMessage);
    return false;
  }
  if (const std::string fault = GetPeriodMapFault(); !fault.empty()) {
    report(LevelError, WithReason(m_texts.InvalidMapMessage, fault));
    return false;
  }
  report(LevelInfo, m_texts.CreatedMapMessage);
  return true;
}

std::string PeriodTableProcessor::QuotedPeriodPath(const PeriodFolder& period) const {
  return "'" + JoinFolderAndName(GetListingFolder(), period.Name) + "'";
}

std::string PeriodTableProcessor::GetPeriodMapFault() const {
  if (m_periods.empty()) return "it holds no period";
  for (const auto& entry : m_periods) {
    if (!entry.second.HasPeriodName)
      return QuotedPeriodPath(entry.second) + " is not named Period_<ID>_<start>_<end>";
  }
  // A folder name without a window would give files for year -1.
  for (const auto& entry : m_periods) {
    const TimeWindow& window = entry.second.Period.Window;
    if (window.IsValid()) continue;
    const char* fault =
        !window.IsValidSeconds(window.Start) ? "has no valid start date and time (YYYYMMDDhhmmss)"
        : !window.IsValidSeconds(window.End) ? "has no valid end date and time (YYYYMMDDhhmmss)"
                                             : "ends before it starts";
    return QuotedPeriodPath(entry.second) + " " + fault;
  }
  // The derived check runs only once every window is known to be valid, so it may use Start and
  // End freely.
  if (std::string fault = GetMapWindowFault(); !fault.empty()) return fault;
  const PeriodFolder* previous = nullptr;
  for (const auto& entry : m_periods) {
    const TimeWindow& window = entry.second.Period.Window;
    // Map order is ID order, so IDs must also follow time: a period ending 31 January 23:59:00
    // must be followed by one starting 1 February 00:00:00.
    if (previous != nullptr && window.Start != previous->Period.Window.End + SecondsPerMinute) {
      return QuotedPeriodPath(entry.second) + " does not start one minute after '" +
             previous->Name + "' ends";
    }
    const DateTimeParts start = window.GetDateTimeParts(window.Start);
    const DateTimeParts end = window.GetDateTimeParts(window.End);
    // Because a period lies within one month, it also lies within one year, and SelectYearFiles
    // can pick a single file per table for it.
    if (start.Year != end.Year || start.Month != end.Month)
      return QuotedPeriodPath(entry.second) + " does not lie within one calendar month";
    previous = &entry.second;
  }
  return {};
}

std::vector<std::int32_t> PeriodTableProcessor::GetTableYears() const {
  std::vector<std::int32_t> years;
  if (m_periods.empty()) return years;
  const TimeWindow& first = m_periods.begin()->second.Period.Window;
  const TimeWindow& last = m_periods.rbegin()->second.Period.Window;
  const std::int32_t lastYear = YearOf(last, last.End);
  // The year >= 0 test stops the loop when a window yields no year; a map running from March 2022
  // to February 2024 gives 2022, 2023 and 2024.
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
    // HasPredecessor comes from the position in the whole link map, connectors included, not from
    // the position among road links.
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
  constexpr char Method[] = "DoInitialiseOutputFiles";
  if (m_periods.empty()) {
    Report(LevelError, Method, m_texts.EmptyMapMessage);
    return false;
  }
  CollectRoadLinks();
  const std::string header = BuildHeaderLine() + "\n";
  m_years = GetTableYears();
  // There is one output per table, so indices of m_outputs and m_tables match throughout the run.
  m_outputs.resize(m_tables.size());
  for (std::size_t i = 0; i < m_tables.size(); ++i) {
    TableOutput& output = m_outputs[i];
    output.YearFiles.clear();
    output.Stream = nullptr;
    // Each yearly file is opened once for the whole run and takes every period's lines.
    for (const std::int32_t year : m_years) {
      // The writer stays a member of the set; the pointer kept here is used until
      // ReleaseTableFiles clears the list.
      AtomicFileWriter& file = m_tableFiles.Add(GetTableFilePath(m_tables[i].FleetName, year));
      if (!file.IsOpen()) {
        // Files added before this failure stay in the set; RunTables then discards them.
        Report(LevelError, Method, FailedOpenMessage(file.GetPath(), file.FailureReason()));
        return false;
      }
      file.Stream() << header;
      output.YearFiles.push_back(&file);
    }
  }
  return true;
}

std::vector<ClockHourSpan> PeriodTableProcessor::GetClockHours() const {
  // Each clock hour goes to one period of the map (see core/ClockHours.h): a table then holds
  // every hour that the periods cover once, also the hour begun in the minute between a period
  // that ends at hh:59:59 and the next.
  std::vector<PeriodSeconds> windows;
  for (const auto& entry : m_periods)
    windows.push_back(ToPeriodSeconds(entry.second.Period.Window));
  std::vector<ClockHourSpan> spans = AssignClockHours(windows);
  // Back to the seconds of each period's own window.
  std::size_t index = 0;
  for (const auto& entry : m_periods) {
    ClockHourSpan& span = spans[index];
    // origin is the gap between a window's common-base seconds and its own seconds; subtracting it
    // from the span maps the hours back to the window's own seconds.
    const std::int64_t origin = windows[index++].Start - entry.second.Period.Window.Start;
    // An empty span is left exactly as AssignClockHours gave it.
    if (span.IsEmpty()) continue;
    span.FirstHour -= origin;
    span.LastHour -= origin;
  }
  return spans;
}

void PeriodTableProcessor::MatchRows(const TrafficState& state) {
  // Every link starts as NoRow, so a state that fails the check below gives no value to any link.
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

void PeriodTableProcessor::ReportPeriodLines(const PeriodFolder& period) {
  const TimeWindow& window = period.Period.Window;
  const std::string start = window.GetStartString();
  const std::string end = window.GetEndString();
  for (const Table& table : m_tables) {
    Report(LevelInfo, "DoPeriodProcessing",
           FormatString("PROCESSING PERIOD: ID: %d [%s-%s] Days: [%d-%d], Phase: '%s', %s: '%s', "
                        "Fleet: '%s'.",
                        period.ID, start.c_str(), end.c_str(), window.GetStartDayOfYear(),
                        window.GetEndDayOfYear(), Scenario.c_str(), m_texts.TableLabel,
                        GetTableName().c_str(), table.FleetName.c_str()));
  }
}

bool PeriodTableProcessor::SelectYearFiles(std::int32_t year) {
  // A year missing from m_years gives index equal to the size, which is caught below as a file
  // that was never opened.
  const auto index =
      static_cast<std::size_t>(std::find(m_years.begin(), m_years.end(), year) - m_years.begin());
  m_outputs.resize(m_tables.size());
  for (std::size_t i = 0; i < m_tables.size(); ++i) {
    TableOutput& output = m_outputs[i];
    if (index >= output.YearFiles.size()) {
      // No file of the year was opened for the run.
      Report(LevelError, "DoPeriodProcessing",
             FailedOpenMessage(GetTableFilePath(m_tables[i].FleetName, year), std::string()));
      return false;
    }
    // This stream pointer is used only until ReleaseTableFiles clears it.
    output.Stream = &output.YearFiles[index]->Stream();
  }
  return true;
}

bool PeriodTableProcessor::CheckTableFiles(const char* method) {
  for (TableOutput& output : m_outputs) {
    for (AtomicFileWriter* file : output.YearFiles) {
      if (file->Stream().good()) continue;
      Report(LevelError, method, FailedWriteMessage(file->GetPath(), file->FailureReason()));
      return false;
    }
  }
  return true;
}

bool PeriodTableProcessor::WriteToTableFiles(std::string_view text, const char* method) {
  for (TableOutput& output : m_outputs) {
    for (AtomicFileWriter* file : output.YearFiles)
      file->Stream().write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  return CheckTableFiles(method);
}

bool PeriodTableProcessor::FinishTableFiles() {
  bool finished = true;
  for (TableOutput& output : m_outputs) {
    for (AtomicFileWriter* file : output.YearFiles) {
      // After the first failure the remaining files are not finished, since all of them are
      // discarded right after.
      if (finished && !file->Finish()) {
        Report(LevelError, "DoProcessing",
               FailedWriteMessage(file->GetPath(), file->FailureReason()));
        finished = false;
      }
    }
  }
  if (!finished) DiscardTableFiles();
  ReleaseTableFiles();
  return finished;
}

void PeriodTableProcessor::DiscardTableFiles() {
  for (TableOutput& output : m_outputs) {
    for (AtomicFileWriter* file : output.YearFiles) file->Discard();
  }
  ReleaseTableFiles();
}

void PeriodTableProcessor::ReleaseTableFiles() {
  for (TableOutput& output : m_outputs) {
    output.YearFiles.clear();
    output.Stream = nullptr;
  }
}

bool PeriodTableProcessor::ReadWeekHour(const PeriodFolder& period, std::int32_t dayOfWeek,
                                        std::int32_t hour) {
  const std::string statePath = GetStateFilePath(period, dayOfWeek, hour);
  // A negative day of week or hour, from a date DayOfWeek could not place, is reported as a
  // failure to read this path.
  if (dayOfWeek < 0 || hour < 0 || !m_state.ReadFromFile(statePath)) {
    Report(LevelError, "DoPeriodProcessing",
           FailedFileMessage("Failed to read input from", statePath,
                             InputReadFailureReason(statePath)));
    return false;
  }
  MatchRows(m_state);
  // Day 2, hour 13 gives slot 61 of the 168 week hours.
  const auto weekHour = static_cast<std::size_t>(dayOfWeek * 24 + hour);
  for (std::size_t i = 0; i < m_tables.size(); ++i) {
    Table& table = m_tables[i];
    // The column is looked up again for every state read, not once per run.
    table.Column = table.AllFleets ? 0 : m_state.GetFleetIndex(table.FleetName);
    TableOutput& output = m_outputs[i];
    m_values.resize(m_roadLinks.size());
    output.HourMissed[weekHour] = GetStateValues(m_state, m_rows, table, m_values);
    // The new line goes after the texts of the period's earlier week hours; TextStart and TextSize
    // record its slice for reuse.
    const std::size_t start = output.HourTextsUsed;
    AppendValueLine(output);
    output.TextStart[weekHour] = start;
    output.TextSize[weekHour] = output.HourTextsUsed - start;
  }
  m_weekHourRead[weekHour] = true;
  return true;
}

namespace {

// Room for `needed` characters in the texts, kept from period to period.
char* TextRoom(std::vector<char>& texts, std::size_t used, std::size_t needed) {
  // Growth at least doubles the buffer, keeping repeated appends cheap. The buffer is never
  // shrunk; HourTextsUsed is reset per period instead.
  if (texts.size() < used + needed) texts.resize(std::max(used + needed, 2 * texts.size()));
  return texts.data() + used;
}

}  // namespace

void PeriodTableProcessor::AppendValueLine(TableOutput& output) {
  const DoubleTextFormat format(static_cast<int>(m_precision), m_scientific);
  const std::size_t links = m_roadLinks.size();
  // Room for every value in its short form, a separator each and the line end.
  constexpr std::size_t ValueRoom = DoubleTextFormat::FastTextRoom + 1;
  // Room for the whole line is taken up front, so the fast writes need no further resize.
  char* out = TextRoom(output.HourTexts, output.HourTextsUsed, links * ValueRoom + 1);
  for (std::size_t link = 0; link < links; ++link) {
    if (m_roadLinks[link].HasPredecessor) *out++ = ',';
    char* end = format.WriteFast(out, m_values[link]);
    if (end == nullptr) {
      // A value of another form: its text, then room again for the rest of the line.
      m_valueText.clear();
      format.Append(m_valueText, m_values[link]);
      const auto used = static_cast<std::size_t>(out - output.HourTexts.data());
      // Resizing may move the buffer, so out is rebuilt from the used count rather than kept.
      out = TextRoom(output.HourTexts, used, m_valueText.size() + (links - link) * ValueRoom + 1);
      end = std::copy(m_valueText.begin(), m_valueText.end(), out);
    }
    out = end;
  }
  *out++ = '\n';
  output.HourTextsUsed = static_cast<std::size_t>(out - output.HourTexts.data());
}

void PeriodTableProcessor::AppendHourLines(std::int32_t year, std::int32_t day, std::int32_t hour,
                                           std::size_t weekHour) {
  // Three int32 values with their commas take at most 36 characters, and the last byte is held
  // back from to_chars.
  char prefix[48];
  char* end = prefix;
  const auto number = [&end, &prefix](std::int32_t value) {
    end = std::to_chars(end, prefix + sizeof prefix - 1, value).ptr;
    *end++ = ',';
  };
  number(year);
  number(day);
  // The derived processor may shift the hour column; an offset of 1 writes hour 13 as 14.
  number(hour + GetHourOffset());
  const auto prefixSize = static_cast<std::streamsize>(end - prefix);
  for (std::size_t i = 0; i < m_tables.size(); ++i) {
    TableOutput& output = m_outputs[i];
    // Each hour line is this prefix followed by the cached value text of its week hour, which
    // already ends with the newline.
    output.Stream->write(prefix, prefixSize);
    output.Stream->write(output.HourTexts.data() + output.TextStart[weekHour],
                         static_cast<std::streamsize>(output.TextSize[weekHour]));
    m_tables[i].MissedValues += output.HourMissed[weekHour];
  }
}

bool PeriodTableProcessor::DoPeriodProcessing(const PeriodFolder& period,
                                              const ClockHourSpan& hours) {
  const TimeWindow& window = period.Period.Window;
  ReportPeriodLines(period);
  if (!PreparePeriod()) return false;

  // A window based on the period's own year, so that hours after 2050 count too.
  const std::int32_t startYear = YearOf(window, window.Start);
  // A start with no year cannot pick a yearly file, so the period fails here.
  if (startYear < 0) return false;
  TimeWindow working(-1, -1, static_cast<std::uint32_t>(startYear));
  working.SetStartString(window.GetStartString());
  working.SetEndString(window.GetEndString());

  if (!SelectYearFiles(startYear) || !working.IsValid()) return false;

  // The week-hour cache belongs to one period, since each period reads its own state files.
  m_weekHourRead.fill(false);
  for (TableOutput& output : m_outputs) output.HourTextsUsed = 0;
  bool read = true;
  for (std::int64_t hour = hours.FirstHour; read && hour <= hours.LastHour;
       hour += SecondsPerClockHour) {
    // hour is in seconds of the period's own window; adding the offset from its Start converts it
    // into the working window.
    const std::int64_t seconds = working.Start + (hour - window.Start);
    const DateTimeParts when = working.GetDateTimeParts(static_cast<std::int32_t>(seconds));
    const std::int32_t dayOfWeek = DayOfWeek(when.Day, when.Month, when.Year);
    const bool known = dayOfWeek >= 0 && when.Hour >= 0;
    const auto weekHour = known ? static_cast<std::size_t>(dayOfWeek * 24 + when.Hour) : 0;
    // Only the first occurrence of each week hour reads a state: a four-week period reads at most
    // 168 states for its 672 lines.
    if (!known || !m_weekHourRead[weekHour]) read = ReadWeekHour(period, dayOfWeek, when.Hour);
    if (!read) break;
    AppendHourLines(when.Year, DayOfYear(when), when.Hour, weekHour);
  }
  // A table of a run that stops here is never put in place, so nothing of it is kept.
  return CheckTableFiles("DoPeriodProcessing") && read;
}

bool PeriodTableProcessor::RunTables(const std::vector<std::string>& fleets) {
  m_tables.clear();
  m_outputs.clear();
  for (const std::string& fleet : fleets) {
    Table table;
    table.FleetName = fleet;
    // A table of all fleets takes column 0 in every state.
    table.AllFleets = StringNaturalCompare(fleet, AllString) == 0;
    m_tables.push_back(table);
  }
  if (!BuildPeriodMap()) return false;
  bool written = DoInitialiseOutputFiles();
  if (written) {
    const std::vector<ClockHourSpan> spans = GetClockHours();
    std::size_t index = 0;
    // spans follows map order, because GetClockHours builds it by walking the same map.
    for (auto entry = m_periods.begin(); written && entry != m_periods.end(); ++entry)
      written = DoPeriodProcessing(entry->second, spans[index++]);
  }
  written = written && DoFinaliseOutputFiles();
  // Closed now, so that the descriptors of a run's many tables do not pile up. The files of a
  // table that failed are given up at once: the set can then never put them in place.
  if (written) return FinishTableFiles();
  DiscardTableFiles();
  return false;
}
