/*
 * Holds one double per index from m_start to m_end inclusive, at m_data[index - m_start], and
 * reads it from and writes it to JSON. Shrinking the range drops values at that edge, while
 * growing it repeats the edge value. An empty m_data covers no index. The data can also be filled
 * from text, and the read succeeds only when the count of values matches the range.
 */
#include "demand/AnnualDataTable.h"

#include <utility>

#include "core/ListText.h"
#include "core/NumberListText.h"
#include "core/NumberText.h"
#include "core/StringUtils.h"

AnnualDataTable::AnnualDataTable(std::uint64_t id1, std::string key, std::uint32_t start,
                                 std::uint32_t end, std::uint32_t precision)
    : ModelObject(id1, 0, std::move(key)) {
  // A reversed range leaves an empty table, which IsValid rejects.
  if (end < start) {
    m_start = 0;
    m_end = 0;
    m_precision = 2;
    return;
  }
  m_start = start;
  m_end = end;
  m_precision = precision;
  m_data.assign(static_cast<std::size_t>(end - start) + 1, 0.0);
}

bool AnnualDataTable::ReadFromJSON(const std::string& text) {
  AnnualDataTableJSONHandler<AnnualDataTable> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool AnnualDataTable::IsValid() const {
  // A successful JSON parse still fails here when the value count does not match the range.
  return m_start <= m_end && !m_data.empty() &&
         m_data.size() == static_cast<std::size_t>(m_end - m_start) + 1 && ModelObject::IsValid();
}

bool AnnualDataTable::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  std::vector<std::string> lines;
  GetDataLines(lines);
  JSONMemberWriter writer(level);
  WriteNamedIdentity(writer, m_name);
  writer.Uint64("Start", m_start);
  writer.Uint64("End", m_end);
  writer.Uint64("Precision", m_precision);
  writer.Bool("UseSci", m_useSci);
  // This is the count of values, not of the text lines written as Data.
  writer.Uint64("Data_Count", m_data.size());
  writer.StringArray("Data", lines);
  return writer.WriteObject(stream);
}

bool AnnualDataTable::Covers(std::uint32_t index) const {
  return !m_data.empty() && m_start <= index && index <= m_end;
}

double AnnualDataTable::ValueAt(std::uint32_t index) const {
  return Covers(index) ? m_data[index - m_start] : AnnualDataNotSet;
}

bool AnnualDataTable::SetValueAt(std::uint32_t index, double value) {
  if (!Covers(index)) return false;
  m_data[index - m_start] = value;
  return true;
}

bool AnnualDataTable::Normalise() {
  double sum = 0.0;
  for (const double value : m_data) sum += value;
  // The negated test also refuses a NaN sum. After division the values sum to 1, so {1, 3} becomes
  // {0.25, 0.75}.
  if (!(sum > 0.0)) return false;
  DivideRange(m_data.begin(), m_data.end(), m_data.begin(), sum);
  return true;
}

bool AnnualDataTable::Fill(double value) {
  if (m_data.empty()) return false;
  m_data.assign(m_data.size(), value);
  return true;
}

void AnnualDataTable::Multiply(double factor) {
  MultiplyRange(m_data.begin(), m_data.end(), m_data.begin(), factor);
}

void AnnualDataTable::SetStart(std::uint32_t start) {
  if (m_data.empty() || start > m_end) {
    m_start = start;
    m_end = start;
    m_data.assign(1, 0.0);
  } else if (start < m_start) {
    // Values prepended when the start moves earlier copy the first value, so 2020..2022 {a, b, c}
    // with SetStart(2018) becomes {a, a, a, b, c}.
    m_data.insert(m_data.begin(), static_cast<std::size_t>(m_start - start), m_data.front());
    m_start = start;
  } else if (start > m_start) {
    m_data.erase(m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(start - m_start));
    m_start = start;
  }
}

void AnnualDataTable::SetEnd(std::uint32_t end) {
  if (m_data.empty() || end < m_start) {
    m_start = end;
    m_end = end;
    m_data.assign(1, 0.0);
  } else if (end > m_end) {
    m_data.insert(m_data.end(), static_cast<std::size_t>(end - m_end), m_data.back());
    m_end = end;
  } else {
    // An end equal to or before the old one (but not before m_start) drops the trailing values.
    m_data.resize(static_cast<std::size_t>(end - m_start) + 1);
    m_end = end;
  }
}

void AnnualDataTable::SetName(const std::string& name) {
  m_name = name.empty() ? std::string(UndefinedString) : name;
}

void AnnualDataTable::CopyTable(const AnnualDataTable& other) {
  if (&other == this) return;
  m_start = other.m_start;
  m_end = other.m_end;
  m_precision = other.m_precision;
  m_useSci = other.m_useSci;
  m_name = other.m_name;
  m_data = other.m_data;
}

std::uint32_t AnnualDataTable::GetDataLines(std::vector<std::string>& lines) const {
  lines.clear();
  if (m_data.empty()) return 0;
  const int precision = static_cast<int>(m_precision);
  std::vector<std::string> values;
  values.reserve(m_data.size());
  for (const double value : m_data) values.push_back(DoubleToString(value, precision, m_useSci));
  lines = JoinInLinesOfNine(values);
  return static_cast<std::uint32_t>(lines.size());
}

bool AnnualDataTable::ParseDataString(const std::string& text, std::uint32_t expected) {
  m_data.clear();
  // m_data is cleared first, so a failed read leaves whatever AppendNumberList appended.
  if (text.empty()) return expected == 0;
  AppendNumberList(text, m_data);
  return m_data.size() == expected;
}

void AnnualDataTable::SetDataFromString(const std::string& text) {
  m_data.clear();
  if (m_start > m_end) return;
  std::size_t pieces = 0;
  // Pieces are counted first, so on a count mismatch m_data stays empty instead of holding part of
  // the text.
  ForEachCommaPiece(text, [&pieces](std::string_view) { ++pieces; });
  if (pieces != static_cast<std::size_t>(m_end - m_start) + 1) return;
  m_data.reserve(pieces);
  ForEachCommaPiece(text,
                    [this](std::string_view piece) { m_data.push_back(ReadLeadingDouble(piece)); });
}
