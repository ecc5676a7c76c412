/*
 * Keeps one factor table per fleet over the years m_start..m_end and loads the tables from CSV,
 * from JSON or by a fill rule. SetFleetList sizes its tables from the years held when it is
 * called, so the years must be set before it runs. In a CSV read, the header lambda sets those
 * years and the assign lambda writes one line's factors into one table. Copy carries the years
 * along with the shared scaling state, and WriteToJSON writes the years and fleet names ahead of
 * the tables.
 */
#include "demand/AnnualFlowScaling.h"

#include <cmath>

#include "core/FileParser.h"
#include "core/NumberText.h"

bool AnnualFlowScaling::SetFleetList(const std::vector<std::string>& names) {
  std::vector<std::string> sorted;
  // BuildTables gives every fleet a table over the current m_start..m_end.
  if (!BuildFleetIndex(names, sorted)) return false;
  return BuildTables(m_start, m_end);
}

bool AnnualFlowScaling::FillAll(double start, double end, double growth) {
  if (Objects.empty()) return false;
  bool filled = true;
  for (auto& entry : Objects) {
    AnnualDataTable& table = *entry.second;
    const std::size_t count = table.GetValueCount();
    if (!filled || count == 0) {
      // An empty table stays empty; it and every table after it get the
      // not-set value.
      table.Fill(AnnualDataNotSet);
      // Once filled turns false it stays false, so one empty table makes the answer false and
      // sends every later table to the not-set value.
      filled = false;
      continue;
    }
    const std::uint32_t first = table.GetStart();
    if (end != AnnualDataNotSet) {
      // One or two places are set directly, so a table with a single place gets only the start
      // value and the end value is dropped.
      if (count == 1) {
        table.SetValueAt(first, start);
      } else if (count == 2) {
        table.SetValueAt(first, start);
        table.SetValueAt(first + 1, end);
      } else {
        // Example: start 1.0 and end 2.0 over 5 places give a step of 0.25 and the values 1.0,
        // 1.25, 1.5, 1.75 and 2.0.
        const double step = (end - start) / static_cast<double>(count - 1);
        double value = start;
        for (std::size_t i = 0; i < count; ++i, value += step)
          table.SetValueAt(first + static_cast<std::uint32_t>(i), value);
      }
    } else if (growth != AnnualDataNotSet) {
      // Growth is a percentage: 2 gives a factor of 1.02, so a start of 100 yields 100, 102,
      // 104.04 and so on.
      const double factor = 1.0 + growth * 0.01;
      for (std::size_t i = 0; i < count; ++i)
        table.SetValueAt(first + static_cast<std::uint32_t>(i),
                         std::pow(factor, static_cast<double>(i)) * start);
    } else {
      // With neither end nor growth set, every place takes the start value.
      table.Fill(start);
    }
  }
  return filled;
}

bool AnnualFlowScaling::ReadFromCSV(const std::string& fileName) {
  const auto header = [this](const FileParser& parser, std::uint32_t& expected) {
    const std::uint32_t headerFields = parser.GetFieldCount();
    // Keeps lastField from wrapping below zero when the header has no fields.
    const std::uint32_t lastField = headerFields == 0 ? 0 : headerFields - 1;
    std::int32_t firstYear = 0;
    std::int32_t lastYear = 0;
    const bool firstFits = parser.GetFieldAsInt(1, firstYear);
    const bool lastFits = parser.GetFieldAsInt(lastField, lastYear);
    // Years are bounded before any table is sized from them; one whose digits do not fit 32
    // bits is refused as well (it must not read as 0).
    if (!firstFits || !lastFits || firstYear < static_cast<std::int32_t>(DefaultStart) ||
        lastYear > static_cast<std::int32_t>(DefaultEnd) || lastYear < firstYear)
      return FailRead(
          LevelError,
          FormatString("Invalid year range %s-%s in header line, years must lie within "
                       "%u-%u!",
                       WholeNumberText(firstFits, firstYear, parser.GetField(1)).c_str(),
                       WholeNumberText(lastFits, lastYear, parser.GetField(lastField)).c_str(),
                       DefaultStart, DefaultEnd));
    m_start = static_cast<std::uint32_t>(firstYear);
    m_end = static_cast<std::uint32_t>(lastYear);
    // Counts the title field plus one field per year: a 2010-2012 header expects 4 fields.
    expected = m_end - m_start + 2;
    return true;
  };
  const auto assign = [this](const FileParser& parser, const StrongPtr<AnnualDataTable>& table,
                             std::uint32_t lineNumber) {
    // Field i holds year m_start + i - 1, because field 0 is the fleet name: for 2010-2012, fields
    // 1 to 3 give 2010, 2011 and 2012. A missing table, or a year that SetValueAt refuses, fails
    // the read and names the line.
    const std::uint32_t expected = m_end - m_start + 2;
    for (std::uint32_t i = 1; i < expected; ++i) {
      const std::uint32_t year = m_start + i - 1;
      if (!table || !table->SetValueAt(year, parser.GetFieldAsDouble(i, 0.0)))
        return FailRead(LevelError, FormatString("Line %u, Failed to assign value for year %u!",
                                                 lineNumber, year));
    }
    return true;
  };
  // The fleet-name callback builds the tables through SetFleetList.
  return ReadTablesFromCSV(
      fileName, header,
      [this](const std::vector<std::string>& names) { return SetFleetList(names); }, assign);
}

bool AnnualFlowScaling::ReadFromFile(const std::string& fileName) {
  return ReadJSONFileWith<AnnualFlowScalingJSONHandler>(this, fileName);
}

bool AnnualFlowScaling::ReadFromJSON(const std::string& text) {
  return ReadJSONTextWith<AnnualFlowScalingJSONHandler>(this, text);
}

bool AnnualFlowScaling::WriteToJSON(std::ostream& stream, std::uint32_t level,
                                    bool /*braces*/) const {
  if (!stream) return false;
  std::vector<std::string> fleetLines;
  GetFleetLines(fleetLines);
  JSONMemberWriter writer(level);
  // The name, years, fleet count and fleet names come before the tables. WriteWithTables then adds
  // the tables and closes the object, so the braces argument plays no part.
  WriteNamedIdentity(writer, m_name);
  writer.Uint64("Start", m_start);
  writer.Uint64("End", m_end);
  writer.Uint64("Fleet_Count", m_fleetIndex.size());
  writer.StringArray("Fleets", fleetLines);
  return WriteWithTables(stream, writer);
}

void AnnualFlowScaling::Copy(const AnnualFlowScaling* other) {
  // A null source or a copy onto itself does nothing. CopyScaling carries the shared state, and
  // the years are copied after it.
  if (other == nullptr || other == this) return;
  CopyScaling(*other);
  m_start = other->m_start;
  m_end = other->m_end;
}

void AnnualFlowScaling::CopyFrom(const ModelObject& source) {
  if (const auto* scaling = dynamic_cast<const AnnualFlowScaling*>(&source)) {
    Copy(scaling);
  } else {
    // Any other kind of object passes only what the base copy takes.
    ModelObject::CopyFrom(source);
  }
}

void AnnualFlowScaling::Print(std::uint32_t flags) const {
  // Only flags above 1 print the tables; 0 and 1 print nothing.
  if (flags > 1) PrintObjects();
}
