#include "network/ODMatrix.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <system_error>
#include <unordered_map>

#include "core/AtomicFileWriter.h"
#include "core/FileParser.h"
#include "core/StringUtils.h"
#include "network/NetworkNumbers.h"
#include "network/NetworkTableRead.h"
#include "network/RecordHeaderRead.h"

namespace {

constexpr char ReadMethod[] = "ReadFromCSV";
constexpr std::uint32_t CSVFieldCount = 3;

bool IsSpaceChar(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Descending order of values with NaN last: a strict weak order even when
// cells hold NaN (a plain ">" is not, and std::sort needs one).
bool ValueBefore(double a, double b) {
  if (std::isnan(b)) return !std::isnan(a);
  return a > b;
}
bool ValueEqual(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool TotalBefore(const ZoneTotal& a, const ZoneTotal& b) {
  if (!ValueEqual(a.Total, b.Total)) return ValueBefore(a.Total, b.Total);
  return a.Zone > b.Zone;
}

bool CellBefore(const MatrixCell& a, const MatrixCell& b) {
  if (!ValueEqual(a.Value, b.Value)) return ValueBefore(a.Value, b.Value);
  if (a.Origin != b.Origin) return a.Origin > b.Origin;
  return a.Destination > b.Destination;
}

// The totals of GetOriginTotals and GetDestinationTotals: one per zone,
// totalOf(zone index, zone count) when the cells are filled (else 0), sorted.
template <class TotalOf>
std::uint32_t SortedZoneTotals(const std::map<std::uint64_t, std::uint32_t>& zones,
                               const std::vector<double>& cells, std::vector<ZoneTotal>& totals,
                               TotalOf&& totalOf) {
  totals.clear();
  const std::size_t n = zones.size();
  totals.reserve(n);
  const bool filled = n > 0 && cells.size() == n * n;
  for (const auto& [zone, index] : zones) totals.push_back({filled ? totalOf(index, n) : 0.0, zone});
  std::sort(totals.begin(), totals.end(), TotalBefore);
  return static_cast<std::uint32_t>(totals.size());
}

template <class Item, class AppendItem>
std::uint32_t BuildNineItemLines(std::vector<std::string>& lines, std::size_t count,
                                 AppendItem&& appendItem) {
  lines.clear();
  std::string line;
  std::size_t inLine = 0;
  for (std::size_t i = 0; i < count; ++i) {
    appendItem(line, i);
    if (i + 1 < count) line += ',';
    if (++inLine == 9) {
      lines.push_back(std::move(line));
      line.clear();
      inLine = 0;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return static_cast<std::uint32_t>(lines.size());
}

// Natural order, and byte order among texts that compare equal, so that two
// equal lists sort into the same sequence.
bool ZoneTextBefore(const std::string& a, const std::string& b) {
  const int natural = StringNaturalCompare(a.c_str(), b.c_str());
  return natural != 0 ? natural < 0 : a < b;
}

template <class T>
T FromLittleEndian(T value) {
  if constexpr (std::endian::native == std::endian::big) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
  }
  return value;
}

}  // namespace

bool IsNumber(const std::string& text) {
  // Equivalent to extracting one double from an input string stream and
  // finding nothing but white space after it, without building a stream
  // for every field of a large table.
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin != end && IsSpaceChar(*begin)) ++begin;
  if (begin != end && *begin == '+') {
    ++begin;
    if (begin != end && (*begin == '-' || *begin == '+')) return false;
  }
  if (begin == end) return false;
  // The stream extraction reads neither "inf" nor "nan", nor hexadecimal.
  const char first = (*begin == '-' && begin + 1 != end) ? begin[1] : *begin;
  if (first != '.' && (first < '0' || first > '9')) return false;
  double value = 0.0;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    // The stream fails on a number too large for a double but reads one too
    // small as zero or a tiny value, so "1e-400" is a number.
    const std::string number(begin, stop);
    if (!std::isfinite(std::strtod(number.c_str(), nullptr))) return false;
  } else if (error != std::errc()) {
    return false;
  }
  const char* rest = stop;
  while (rest != end && IsSpaceChar(*rest)) ++rest;
  return rest == end;
}

// ---- Construction and state ---------------------------------------------------------

ODMatrix::ODMatrix(const std::string& key, const std::string& start, const std::string& end,
                   double pcuValue)
    : ModelObject(0, 0, key), PCU_Value(pcuValue) {
  Period.Window.SetStartString(start);
  Period.Window.SetEndString(end);
  Period.Mask.SetFromTimeWindow(Period.Window);
  SetBaseYear(2000);
}

bool ODMatrix::IsValid() const {
  const std::uint64_t n = Zones.size();
  return !Cells.empty() && n != 0 && Cells.size() == n * n;
}

void ODMatrix::Copy(const ODMatrix* source) {
  if (source == nullptr || source == this) return;
  CopyFrom(*source);
  UseSci = source->UseSci;
  Base_Year = source->Base_Year;
  Precision = source->Precision;
  Units = source->Units;
  PCU_Value = source->PCU_Value;
  Zones = source->Zones;
  Cells = source->Cells;
}

void ODMatrix::Clear() {
  Cells.clear();
  Zones.clear();
}

void ODMatrix::SetBaseYear(std::uint32_t year) {
  Base_Year = record_header::KeepYearInWindow(Period.Window, year);
}

bool ODMatrix::SetZones(const std::vector<std::uint64_t>& zones) {
  Zones.clear();
  if (zones.empty()) return false;
  bool ok = true;
  std::uint32_t index = 0;
  for (std::size_t i = 0; i < zones.size() && ok; ++i) {
    if (i > 0 && zones[i] == zones[i - 1]) continue;
    // Zone 0 is never a zone; an ID listed twice would give two indexes to
    // one zone and leave the cell table short.
    ok = zones[i] != 0 && Zones.emplace(zones[i], index).second;
    ++index;
  }
  const std::uint64_t n = Zones.size();
  if (ok && n * n > MaxCellCount) ok = false;
  if (ok) {
    try {
      Cells.assign(static_cast<std::size_t>(n * n), 0.0);
    } catch (const std::bad_alloc&) {
      ok = false;
    } catch (const std::length_error&) {
      ok = false;
    }
  }
  if (!ok) {
    Zones.clear();
    Cells.clear();
    Cells.shrink_to_fit();
  }
  return ok;
}

bool ODMatrix::SetZones(const std::vector<std::string>& zones) {
  std::vector<std::uint64_t> ids;
  ids.reserve(zones.size());
  const std::string* previous = nullptr;
  for (const std::string& text : zones) {
    if (text.empty()) continue;
    if (previous != nullptr && *previous == text) continue;
    previous = &text;
    std::uint64_t id = 0;
    if (!network_numbers::ParseUInt64(text, id)) id = 0;
    ids.push_back(id);
  }
  if (ids.empty()) {
    Zones.clear();
    return false;
  }
  return SetZones(ids);
}

bool ODMatrix::SetValue(std::uint64_t origin, std::uint64_t destination, double value) {
  const auto from = Zones.find(origin);
  const auto to = Zones.find(destination);
  if (from == Zones.end() || to == Zones.end()) return false;
  const std::uint64_t position =
      static_cast<std::uint64_t>(from->second) * Zones.size() + to->second;
  if (position >= Cells.size()) return false;
  Cells[static_cast<std::size_t>(position)] = value;
  return true;
}

double ODMatrix::GetValue(std::uint64_t origin, std::uint64_t destination) const {
  const auto from = Zones.find(origin);
  const auto to = Zones.find(destination);
  if (from == Zones.end() || to == Zones.end()) return 0.0;
  const std::uint64_t position =
      static_cast<std::uint64_t>(from->second) * Zones.size() + to->second;
  return position < Cells.size() ? Cells[static_cast<std::size_t>(position)] : 0.0;
}

// ---- Sorted views ---------------------------------------------------------------------

std::uint32_t ODMatrix::GetOriginTotals(std::vector<ZoneTotal>& totals) const {
  return SortedZoneTotals(Zones, Cells, totals, [this](std::uint32_t index, std::size_t n) {
    double total = 0.0;
    const double* row = Cells.data() + static_cast<std::size_t>(index) * n;
    for (std::size_t k = 0; k < n; ++k) total += row[k];
    return total;
  });
}

std::uint32_t ODMatrix::GetDestinationTotals(std::vector<ZoneTotal>& totals) const {
  return SortedZoneTotals(Zones, Cells, totals, [this](std::uint32_t index, std::size_t n) {
    double total = 0.0;
    for (std::size_t k = 0; k < n; ++k) total += Cells[k * n + index];
    return total;
  });
}

std::uint32_t ODMatrix::GetSortedCells(std::vector<MatrixCell>& cells) const {
  cells.clear();
  const std::size_t n = Zones.size();
  if (n == 0 || Cells.size() != n * n) return 0;
  cells.reserve(n * n);
  for (const auto& [origin, originIndex] : Zones) {
    const double* row = Cells.data() + static_cast<std::size_t>(originIndex) * n;
    for (const auto& [destination, destinationIndex] : Zones)
      cells.push_back({row[destinationIndex], origin, destination});
  }
  std::sort(cells.begin(), cells.end(), CellBefore);
  return static_cast<std::uint32_t>(cells.size());
}

// ---- JSON form --------------------------------------------------------------------------

bool ODMatrix::SetDataFromString(const std::string& text, std::uint32_t expectedCount) {
  Cells.clear();
  if (text.empty()) return expectedCount == 0;
  // Reserve no more than the text can hold, whatever the count claims.
  const std::size_t pieces = static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1;
  Cells.reserve(std::min<std::size_t>(pieces, expectedCount));
  const std::string_view all(text);
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t comma = all.find(',', start);
    if (comma == std::string_view::npos) comma = all.size();
    const std::string_view piece = all.substr(start, comma - start);
    if (!piece.empty()) Cells.push_back(network_numbers::ParseLeadingDouble(piece));
    start = comma + 1;
  }
  return Cells.size() == expectedCount;
}

bool ODMatrix::SetZonesFromString(const std::string& text, std::uint32_t expectedCount) {
  Zones.clear();
  if (text.empty()) return expectedCount == 0;
  std::vector<std::string> pieces;
  SplitString(pieces, text, CommaSeparator);
  std::erase_if(pieces, [](const std::string& piece) { return piece.empty(); });
  static_cast<void>(SetZones(pieces));
  return Zones.size() == expectedCount;
}

std::uint32_t ODMatrix::FormatHeaderLines(std::vector<std::string>& lines) const {
  // The zones in index order, the order of the rows and columns of the
  // written cells: a reader numbers the zones in the order of the headers.
  // (When the zones were set in ascending ID order, as the readers and the
  // assignments set them, this is the ascending order.)
  std::vector<std::pair<std::uint32_t, std::uint64_t>> byIndex;
  byIndex.reserve(Zones.size());
  for (const auto& [id, index] : Zones) byIndex.emplace_back(index, id);
  std::sort(byIndex.begin(), byIndex.end());
  std::vector<std::uint64_t> ids;
  ids.reserve(byIndex.size());
  for (const auto& entry : byIndex) ids.push_back(entry.second);
  return BuildNineItemLines<std::uint64_t>(lines, ids.size(), [&ids](std::string& out, std::size_t i) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), ids[i]).ptr;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
  });
}

std::uint32_t ODMatrix::FormatDataLines(std::vector<std::string>& lines) const {
  const int precision = static_cast<int>(Precision);
  return BuildNineItemLines<double>(lines, Cells.size(), [&](std::string& out, std::size_t i) {
    out += DoubleToString(Cells[i], precision, UseSci);
  });
}

bool ODMatrix::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  std::vector<std::string> headers;
  std::vector<std::string> data;
  FormatHeaderLines(headers);
  FormatDataLines(data);

  JSONMemberWriter writer(level);
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
  writer.String("Start", Period.Window.GetStartString());
  writer.String("End", Period.Window.GetEndString());
  writer.String("Units", Units);
  writer.String("Mask", Period.Mask.ToString());
  writer.Uint64("Base_Year", Base_Year);
  writer.Uint64("Default_Op", Default_Op);
  writer.Double("PCU_Value", PCU_Value);
  writer.Uint64("Precision", Precision);
  writer.Bool("UseSci", UseSci);
  writer.Uint64("Header_Count", Zones.size());
  writer.StringArray("Headers", headers);
  writer.Uint64("Data_Count", Cells.size());
  writer.StringArray("Data_Values", data);
  return writer.WriteObject(stream);
}

bool ODMatrix::ReadFromJSON(const std::string& text) {
  ODMatrixJSONHandler<ODMatrix> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool ODMatrix::ReadFromFile(const std::string& path) {
  ODMatrixJSONHandler<ODMatrix> handler(this);
  if (ParseJSONFile(path, handler) != JSONParseStatus::Success) return false;
  return IsValid();
}

// ---- Binary form --------------------------------------------------------------------------

bool ODMatrix::ReadFromBinaryFile(const std::string& path) {
  std::ifstream stream(path, std::ios::in | std::ios::binary);
  if (!stream.good()) return false;
  std::uint32_t count = 0;
  stream.read(reinterpret_cast<char*>(&count), sizeof(count));
  if (stream.gcount() != static_cast<std::streamsize>(sizeof(count))) return false;
  count = FromLittleEndian(count);
  if (count != Cells.size()) return false;
  const auto bytes = static_cast<std::streamsize>(Cells.size() * sizeof(double));
  stream.read(reinterpret_cast<char*>(Cells.data()), bytes);
  // A file shorter than its count announces is refused.
  if (stream.bad() || stream.gcount() != bytes) return false;
  if constexpr (std::endian::native == std::endian::big) {
    for (double& cell : Cells) cell = FromLittleEndian(cell);
  }
  return true;
}

bool ODMatrix::WriteToBinaryFile(const std::string& path) const {
  if (Cells.size() > MaxCellCount) return false;
  AtomicFileWriter file(path);
  if (!file.IsOpen()) return false;
  std::ostream& stream = file.Stream();
  const std::uint32_t count = FromLittleEndian(static_cast<std::uint32_t>(Cells.size()));
  stream.write(reinterpret_cast<const char*>(&count), sizeof(count));
  if constexpr (std::endian::native == std::endian::big) {
    for (const double cell : Cells) {
      const double value = FromLittleEndian(cell);
      stream.write(reinterpret_cast<const char*>(&value), sizeof(value));
    }
  } else {
    stream.write(reinterpret_cast<const char*>(Cells.data()),
                 static_cast<std::streamsize>(Cells.size() * sizeof(double)));
  }
  return file.Commit();
}

// ---- CSV form ------------------------------------------------------------------------------

bool ODMatrix::ReadFromCSV(const std::string& path) {
  ClearMessages(AllLevels);
  Clear();

  FileParser parser;
  if (!network_table::OpenCSV(parser, path, *this, GetTypeName(), ReadMethod)) return false;

  const bool ok = ReadCSVZones(parser) && ReadCSVValues(parser);
  if (ok) {
    Period.Mask.SetFromTimeWindow(Period.Window);
    SetBaseYear(static_cast<std::uint32_t>(Period.Window.GetStartYear()));
    return true;
  }
  Clear();
  network_table::ReportClearedAfterFailedLoad(*this, GetTypeName(), ReadMethod);
  return false;
}

bool ODMatrix::ReadCSVZones(FileParser& parser) {
  const std::string className = GetTypeName();
  if (parser.ReadLine() <= 0) {
    AddMessage("Failed to read header line!", LevelError, className, ReadMethod);
    return false;
  }
  parser.ParseLine();
  std::uint32_t fieldCount = parser.GetFieldCount();
  if (fieldCount == 0) {
    AddMessage("Failed to parse header line!", LevelError, className, ReadMethod);
    return false;
  }
  if (fieldCount != CSVFieldCount) {
    AddMessage(FormatString("Header line contained %u fields, but %u fields were expected!",
                            fieldCount, CSVFieldCount),
               LevelError, className, ReadMethod);
    return false;
  }

  // The origin texts of the data lines, sorted, must equal the destination
  // texts, sorted: the same as every distinct text being named as often as
  // an origin as as a destination. Counting keeps no copy per line.
  std::unordered_map<std::string, std::int64_t> balance;
  std::size_t dataLines = 0;
  const auto count = [&balance](const std::string& text, std::int64_t step) {
    const auto found = balance.find(text);
    if (found != balance.end()) {
      found->second += step;
    } else {
      balance.emplace(text, step);
    }
  };
  std::uint32_t lineNumber = 1;
  while (parser.ReadLine() > 0) {
    ++lineNumber;
    parser.ParseLine();
    fieldCount = parser.GetFieldCount();
    if (fieldCount == 0) {
      AddMessage(FormatString("Failed to parse line %u!", lineNumber), LevelError, className,
                 ReadMethod);
      return false;
    }
    if (fieldCount != CSVFieldCount) {
      AddMessage(FormatString("Line %u contained %u fields, but %u fields were expected!", lineNumber,
                              fieldCount, CSVFieldCount),
                 LevelError, className, ReadMethod);
      return false;
    }
    if (IsNumber(parser.GetField(0)) && IsNumber(parser.GetField(1))) {
      count(parser.GetField(0), 1);
      count(parser.GetField(1), -1);
      ++dataLines;
    }
  }

  if (dataLines == 0) {
    AddMessage("Either origin list or destination list is empty!", LevelError, className, ReadMethod);
    return false;
  }
  std::vector<std::string> origins;
  origins.reserve(balance.size());
  for (const auto& [text, difference] : balance) {
    if (difference != 0) {
      AddMessage("Origin and destination lists are not the same!", LevelError, className, ReadMethod);
      return false;
    }
    origins.push_back(text);
  }
  std::sort(origins.begin(), origins.end(), ZoneTextBefore);

  // Texts such as "7" and "07" differ but name the same zone: refuse them
  // rather than give one zone two indexes.
  std::vector<std::uint64_t> ids;
  ids.reserve(origins.size());
  for (const std::string& text : origins) {
    std::uint64_t id = 0;
    if (!network_numbers::ParseUInt64(text, id)) id = 0;
    ids.push_back(id);
  }
  std::vector<std::uint64_t> sorted(ids);
  std::sort(sorted.begin(), sorted.end());
  const auto repeat = std::adjacent_find(sorted.begin(), sorted.end());
  if (repeat != sorted.end() && *repeat != 0) {
    AddMessage(FormatString("Zone %llu is listed under more than one text!",
                            static_cast<unsigned long long>(*repeat)),
               LevelError, className, ReadMethod);
    return false;
  }
  if (!SetZones(ids)) {
    AddMessage("Failed to allocate memory for data block!", LevelFatal, className, ReadMethod);
    return false;
  }
  return true;
}

bool ODMatrix::ReadCSVValues(FileParser& parser) {
  const std::string className = GetTypeName();
  parser.Rewind();
  parser.ReadLine();
  std::uint32_t lineNumber = 1;
  // Data lines usually list one origin's row together: keep its index.
  std::uint64_t lastOrigin = 0;
  std::size_t lastOriginRow = 0;
  const std::size_t n = Zones.size();
  while (parser.ReadLine() > 0) {
    ++lineNumber;
    parser.ParseLine();
    const std::string& first = parser.GetField(0);
    const std::string& second = parser.GetField(1);
    if (IsNumber(first) && IsNumber(second)) {
      std::uint64_t origin = 0;
      std::uint64_t destination = 0;
      bool set = network_numbers::ParseUInt64(first, origin) &&
                 network_numbers::ParseUInt64(second, destination);
      if (set) {
        if (origin != lastOrigin || lastOrigin == 0) {
          const auto found = Zones.find(origin);
          set = found != Zones.end();
          if (set) {
            lastOrigin = origin;
            lastOriginRow = static_cast<std::size_t>(found->second) * n;
          }
        }
        const auto to = set ? Zones.find(destination) : Zones.end();
        set = set && to != Zones.end();
        if (set) Cells[lastOriginRow + to->second] = parser.GetFieldAsDouble(2, 0.0);
      }
      if (!set) {
        AddMessage(FormatString("Line %d, Failed to set data!", static_cast<int>(lineNumber)),
                   LevelFatal, className, ReadMethod);
        return false;
      }
      continue;
    }

    const char* keyword = first.c_str();
    if (StringNaturalCompare(keyword, "ID1") == 0 || StringNaturalCompare(keyword, "ID2") == 0) {
      std::uint64_t id = 0;
      if (!network_numbers::ParseUInt64(second, id)) {
        AddMessage(FormatString("Line %u, Failed to set %s '%s'!", lineNumber, keyword, second.c_str()),
                   LevelError, className, ReadMethod);
        return false;
      }
      (StringNaturalCompare(keyword, "ID1") == 0 ? ID1 : ID2) = id;
    } else {
      std::string error;
      if (!record_header::ApplyKeywordLine(*this, parser, lineNumber, error)) {
        AddMessage(error, LevelError, className, ReadMethod);
        return false;
      }
    }
  }
  return true;
}
