#include "demand/MonthlyFlowScaling.h"

#include "core/FileParser.h"

namespace {
// A fleet name and the factors of January to December.
constexpr std::uint32_t MonthlyFields = 13;
}  // namespace

bool MonthlyFlowScaling::SetFleetList(const std::vector<std::string>& names) {
  std::vector<std::string> sorted;
  if (!BuildFleetIndex(names, sorted)) return false;
  return BuildTables(FirstMonth, LastMonth);
}

bool MonthlyFlowScaling::ReadFromCSV(const std::string& fileName) {
  const char* method = "ReadFromCSV";
  Clear();
  m_fleetIndex.clear();
  ClearMessages(AllLevels);

  FileParser parser;
  parser.UseStandardConfiguration();
  if (!parser.Open(fileName)) {
    Report(LevelError, method, FormatString("Failed to open '%s' file!", fileName.c_str()));
    return false;
  }
  if (parser.ReadLine() <= 0) return FailRead(LevelError, "Failed to read header line!");
  if (parser.ParseLine() <= 0) return FailRead(LevelError, "Failed to parse header line!");
  if (parser.GetFieldCount() != MonthlyFields)
    return FailRead(LevelError, FormatString("Parsed %u fields from header line, but expected %u fields!",
                                             parser.GetFieldCount(), MonthlyFields));

  std::vector<std::string> names;
  for (std::uint32_t lineNumber = 2; parser.ReadLine() > 0; ++lineNumber) {
    if (parser.ParseLine() <= 0)
      return FailRead(LevelError, FormatString("Failed to parse line %u!", lineNumber));
    if (parser.GetFieldCount() != MonthlyFields)
      return FailRead(LevelError, FormatString("Parsed %u fields from line %u, but expected %u fields!",
                                               parser.GetFieldCount(), lineNumber, MonthlyFields));
    names.push_back(parser.GetField(0));
  }
  if (!SetFleetList(names)) return FailRead(LevelFatal, "Failed to allocate data block!");

  parser.Rewind();
  static_cast<void>(parser.ReadLine());
  for (std::uint32_t lineNumber = 2; parser.ReadLine() > 0; ++lineNumber) {
    if (parser.ParseLine() <= 0) continue;
    const StrongPtr<AnnualDataTable> table = FindObject(parser.GetField(0)).Lock();
    for (std::uint32_t month = FirstMonth; month <= LastMonth; ++month) {
      if (!table || !table->SetValueAt(month, parser.GetFieldAsDouble(month, 0.0)))
        return FailRead(LevelError, FormatString("Line %u, Failed to assign value for month %u!",
                                                 lineNumber, month - 1));
    }
  }
  return true;
}

bool MonthlyFlowScaling::ReadFromFile(const std::string& fileName) {
  BeginJSONRead();
  MonthlyFlowScalingJSONHandler<MonthlyFlowScaling> handler(this);
  return ParseJSONFile(fileName, handler) == JSONParseStatus::Success && !m_tableRefused && IsValid();
}

bool MonthlyFlowScaling::ReadFromJSON(const std::string& text) {
  BeginJSONRead();
  MonthlyFlowScalingJSONHandler<MonthlyFlowScaling> handler(this);
  return ParseJSONText(text, handler) && !m_tableRefused && IsValid();
}

bool MonthlyFlowScaling::WriteToJSON(std::ostream& stream, std::uint32_t level, bool /*braces*/) const {
  if (!stream) return false;
  std::vector<std::string> fleetLines;
  GetFleetLines(fleetLines);
  JSONMemberWriter writer(level);
  WriteIdentity(writer);
  writer.Uint64("Fleet_Count", m_fleetIndex.size());
  writer.StringArray("Fleets", fleetLines);
  return WriteWithTables(stream, writer);
}

void MonthlyFlowScaling::Copy(const MonthlyFlowScaling* other) {
  if (other == nullptr || other == this) return;
  CopyScaling(*other);
}

void MonthlyFlowScaling::CopyFrom(const ModelObject& source) {
  if (const auto* scaling = dynamic_cast<const MonthlyFlowScaling*>(&source)) {
    Copy(scaling);
  } else {
    ModelObject::CopyFrom(source);
  }
}

void MonthlyFlowScaling::Print(std::uint32_t flags) const {
  std::vector<std::string> lines;
  GetFleetLines(lines);
  if (flags > 1) PrintObjects();
}
