/*
 * Keeps a scaling's fleet names in a natural-order map from name to position and builds one table
 * per name over a given index range. ReadTablesFromCSV reads a scaling table in two passes. The
 * first pass checks every line and hands the collected names to setFleets, which builds the index
 * and tables. The second pass gives each line, with its table, to the line rule. JSON reads start
 * from BeginJSONRead, and AddObjectFromJSON records any table refused for its range so that the
 * read fails afterwards.
 */
#include "demand/FlowScaling.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"

void FlowScaling::SetName(const std::string& name) {
  m_name = name.empty() ? std::string(UndefinedString) : name;
}

// Names come out in the map's natural order, not in the order of their stored positions; the two
// differ when the "Fleets" text was not sorted.
std::uint32_t FlowScaling::GetFleetNames(std::vector<std::string>& names) const {
  names.clear();
  for (const auto& entry : m_fleetIndex) names.push_back(entry.first);
  return static_cast<std::uint32_t>(names.size());
}

std::uint32_t FlowScaling::GetFleetLines(std::vector<std::string>& lines) const {
  std::vector<std::string> names;
  GetFleetNames(names);
  lines = JoinInLinesOfNine(names);
  return static_cast<std::uint32_t>(lines.size());
}

bool FlowScaling::SetFleetNamesFromText(const std::string& text, std::uint32_t count) {
  m_fleetIndex.clear();
  if (text.empty()) return false;
  std::uint32_t position = 0;
  for (const std::string& part : SplitString(text, CommaSeparator)) {
    // Empty parts and repeats neither enter the map nor advance the position: "A,,B,A,C" gives A
    // 0, B 1, C 2 and needs a count of 3.
    if (!part.empty() && m_fleetIndex.emplace(part, position).second) ++position;
  }
  if (m_fleetIndex.size() != count) {
    m_fleetIndex.clear();
    return false;
  }
  return true;
}

bool FlowScaling::BuildFleetIndex(const std::vector<std::string>& names,
                                  std::vector<std::string>& sorted) {
  m_fleetIndex.clear();
  sorted.clear();
  if (names.empty()) return false;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    // Only a repeat of the name just kept is dropped; repeats further apart survive to the sort
    // and fail below.
    if (!sorted.empty() && sorted.back() == name) continue;
    sorted.push_back(name);
  }
  std::stable_sort(sorted.begin(), sorted.end(), StringNaturalSortCriterion());
  for (std::size_t i = 0; i < sorted.size(); ++i)
    m_fleetIndex.emplace(sorted[i], static_cast<std::uint32_t>(i));
  // Names equal under natural comparison collapse into one key: ["B","A","B"] sorts to A, B, B and
  // gives 2 keys for 3 names; sorted still holds the list afterwards.
  if (m_fleetIndex.size() < sorted.size()) {
    m_fleetIndex.clear();
    return false;
  }
  return true;
}

bool FlowScaling::BuildTables(std::uint32_t start, std::uint32_t end) {
  Clear();
  if (m_fleetIndex.empty()) return false;
  // Table IDs run 1, 2, ... in the index's natural order, whatever positions the index holds.
  std::uint64_t number = 1;
  for (const auto& entry : m_fleetIndex) {
    std::unique_ptr<AnnualDataTable> table;
    try {
      table = std::make_unique<AnnualDataTable>(number++, entry.first, start, end, TablePrecision);
    } catch (const std::bad_alloc&) {
      Clear();
      return false;
    }
    table->SetName(entry.first);
    if (!AddObject(table.release())) {
      Clear();
      return false;
    }
  }
  return true;
}

void FlowScaling::CopyScaling(const FlowScaling& other) {
  Clear();
  ModelObject::CopyFrom(other);
  // The result of the table copy is not checked, and the refused-table flag is not copied.
  static_cast<void>(CopyObjects(other));
  m_name = other.m_name;
  m_fleetIndex = other.m_fleetIndex;
}

void FlowScaling::Report(MessageLevel level, const char* method, const std::string& message) {
  AddMessage(message, level, GetTypeName(), method);
}

bool FlowScaling::FailRead(MessageLevel level, const std::string& message) {
  // The frame is built only for its Fail, which also runs the Clear callback on the tables.
  return CSVTableFrame(
             *this, GetTypeName(), [this] { Clear(); }, LevelWarning)
      .Fail(level, message);
}

bool FlowScaling::ReadTablesFromCSV(
    const std::string& fileName, const CSVHeaderRule& header,
    const std::function<bool(const std::vector<std::string>&)>& setFleets,
    const CSVLineRule& assign) {
  Clear();
  m_fleetIndex.clear();
  ClearMessages(AllLevels);

  const CSVTableFrame frame(
      *this, GetTypeName(), [this] { Clear(); }, LevelWarning);
  FileParser parser;
  if (!frame.OpenWithHeader(parser, fileName)) return false;
  std::uint32_t expected = 0;
  if (!header(parser, expected)) return false;

  std::vector<std::string> names;
  for (std::uint32_t lineNumber = 2; parser.ReadLine() > 0; ++lineNumber) {
    if (parser.ParseLine() <= 0)
      return FailRead(LevelError, FormatString("Failed to parse line %u!", lineNumber));
    if (parser.GetFieldCount() != expected)
      return FailRead(LevelError,
                      FormatString("Parsed %u fields from line %u, but expected %u fields!",
                                   parser.GetFieldCount(), lineNumber, expected));
    names.push_back(parser.GetField(0));
  }
  if (!frame.ReadToEnd(parser)) return frame.ClearAfterFailure();
  if (!setFleets(names)) return FailRead(LevelFatal, "Failed to allocate data block!");

  // The second pass starts over and skips the header; any line that fails to parse is passed over,
  // since the first pass already refused such lines.
  parser.Rewind();
  static_cast<void>(parser.ReadLine());
  for (std::uint32_t lineNumber = 2; parser.ReadLine() > 0; ++lineNumber) {
    if (parser.ParseLine() <= 0) continue;
    // A name that got no table, such as an empty one, reaches assign with a null table.
    const StrongPtr<AnnualDataTable> table = FindObject(parser.GetField(0)).Lock();
    if (!assign(parser, table, lineNumber)) return false;
  }
  return frame.ReadToEnd(parser) || frame.ClearAfterFailure();
}

FlowScaling::CSVHeaderRule FlowScaling::FixedFieldCount(std::uint32_t count) {
  // The rule holds this scaling's pointer, so it must not outlive the scaling.
  return [this, count](const FileParser& parser, std::uint32_t& fieldCount) {
    if (parser.GetFieldCount() != count)
      return FailRead(LevelError,
                      FormatString("Parsed %u fields from header line, but expected %u fields!",
                                   parser.GetFieldCount(), count));
    fieldCount = count;
    return true;
  };
}

bool FlowScaling::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  const auto [first, last] = GetIndexRange();
  std::string refusal;
  const bool added = AddTableWithin(typeName, text, first, last, refusal);
  // The refusal is recorded as well as returned, so ReadJSONFileWith and ReadJSONTextWith fail
  // after the parse even if the parse goes on.
  if (!refusal.empty()) {
    Report(LevelError, "ReadFromJSON", refusal);
    m_tableRefused = true;
  }
  return added;
}

// Runs before each JSON read, so that names, tables, count and the refused flag from an earlier
// read do not carry over.
void FlowScaling::BeginJSONRead() {
  ClearMessages(AllLevels);
  m_fleetIndex.clear();
  Clear();
  ObjectCount = 0;
  m_tableRefused = false;
}
