/*
 * Keeps one table of twelve monthly flow factors, indexed 1 to 12, for each fleet, using the
 * shared FlowScaling machinery. In the CSV path, SetFleetList first builds the fleet index and one
 * table per name, and the row lambda of ReadFromCSV then fills each fleet's table. JSON reading
 * goes through the scaling handler, and writing emits the identity, the fleet count, the fleet
 * names and then the tables.
 */
#include "demand/MonthlyFlowScaling.h"

#include "core/FileParser.h"

namespace {
// A fleet name and the factors of January to December.
constexpr std::uint32_t MonthlyFields = 13;
}  // namespace

// The sorted list is needed only by BuildFleetIndex, so a failed index stops before any table is
// built over the month range.
bool MonthlyFlowScaling::SetFleetList(const std::vector<std::string>& names) {
  std::vector<std::string> sorted;
  if (!BuildFleetIndex(names, sorted)) return false;
  return BuildTables(FirstMonth, LastMonth);
}

bool MonthlyFlowScaling::ReadFromCSV(const std::string& fileName) {
  const auto assign = [this](const FileParser& parser, const StrongPtr<AnnualDataTable>& table,
                             std::uint32_t lineNumber) {
    // Field 0 holds the fleet name, so the month number is both the field index and the table
    // index: field 1 goes to January at index 1, and field 12 to December.
    for (std::uint32_t month = FirstMonth; month <= LastMonth; ++month) {
      // A missing table or a value the table refuses ends the row through FailRead, and its false
      // result ends the whole read.
      if (!table || !table->SetValueAt(month, parser.GetFieldAsDouble(month, 0.0)))
        return FailRead(LevelError, FormatString("Line %u, Failed to assign value for month %u!",
                                                 lineNumber, month - 1));
    }
    return true;
  };
  return ReadTablesFromCSV(
      fileName, FixedFieldCount(MonthlyFields),
      [this](const std::vector<std::string>& names) { return SetFleetList(names); }, assign);
}

bool MonthlyFlowScaling::ReadFromFile(const std::string& fileName) {
  return ReadJSONFileWith<MonthlyFlowScalingJSONHandler>(this, fileName);
}

bool MonthlyFlowScaling::ReadFromJSON(const std::string& text) {
  return ReadJSONTextWith<MonthlyFlowScalingJSONHandler>(this, text);
}

bool MonthlyFlowScaling::WriteToJSON(std::ostream& stream, std::uint32_t level,
                                     bool /*braces*/) const {
  if (!stream) return false;
  std::vector<std::string> fleetLines;
  GetFleetLines(fleetLines);
  JSONMemberWriter writer(level);
  WriteNamedIdentity(writer, m_name);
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
  if (flags > 1) PrintObjects();
}
