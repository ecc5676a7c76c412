#include "demand/FlowScaling.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {
constexpr std::size_t ItemsPerLine = 9;
}  // namespace

std::vector<std::string> JoinInLinesOfNine(const std::vector<std::string>& items) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t onLine = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    line += items[i];
    if (i + 1 < items.size()) line += CommaSeparator;
    if (++onLine == ItemsPerLine) {
      lines.push_back(std::move(line));
      line.clear();
      onLine = 0;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void FlowScaling::SetName(const std::string& name) {
  m_name = name.empty() ? std::string(UndefinedString) : name;
}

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
    if (!sorted.empty() && sorted.back() == name) continue;
    sorted.push_back(name);
  }
  std::stable_sort(sorted.begin(), sorted.end(), StringNaturalSortCriterion());
  for (std::size_t i = 0; i < sorted.size(); ++i)
    m_fleetIndex.emplace(sorted[i], static_cast<std::uint32_t>(i));
  if (m_fleetIndex.size() < sorted.size()) {
    m_fleetIndex.clear();
    return false;
  }
  return true;
}

bool FlowScaling::BuildTables(std::uint32_t start, std::uint32_t end) {
  Clear();
  if (m_fleetIndex.empty()) return false;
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
  static_cast<void>(CopyObjects(other));
  m_name = other.m_name;
  m_fleetIndex = other.m_fleetIndex;
}

void FlowScaling::WriteIdentity(JSONMemberWriter& writer) const {
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
  writer.String("Name", m_name);
}

bool FlowScaling::WriteWithTables(std::ostream& stream, const JSONMemberWriter& writer) const {
  if (!stream) return false;
  const bool opened = writer.WriteOpening(stream);
  stream << ',';
  const bool tables = AnnualDataTableManager::WriteToJSON(stream, writer.GetLevel(), false);
  const bool closed = writer.WriteClosing(stream, false);
  return opened && tables && closed;
}

void FlowScaling::Report(MessageLevel level, const char* method, const std::string& message) {
  AddMessage(message, level, GetTypeName(), method);
}

bool FlowScaling::FailRead(MessageLevel level, const std::string& message) {
  Report(level, "ReadFromCSV", message);
  Report(LevelWarning, "ReadFromCSV",
         FormatString("Clearing %s contents after failed load!", GetTypeName().c_str()));
  Clear();
  return false;
}

bool FlowScaling::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  const auto [first, last] = GetIndexRange();
  std::string refusal;
  const bool added = AddTableWithin(typeName, text, first, last, refusal);
  if (!refusal.empty()) {
    Report(LevelError, "ReadFromJSON", refusal);
    m_tableRefused = true;
  }
  return added;
}

void FlowScaling::BeginJSONRead() {
  ClearMessages(AllLevels);
  m_fleetIndex.clear();
  Clear();
  ObjectCount = 0;
  m_tableRefused = false;
}
