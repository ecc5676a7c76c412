/*
 * Holds an origin-destination matrix. Zones maps each zone ID to a dense index, and Cells is an
 * n×n row-major table where the value from origin index i to destination index j sits at i*n+j.
 * SetZones and SetZoneList build the index and size the table, while SetValue, GetValue, the
 * sorted views and every file form address Cells by those indexes. The binary form carries only a
 * count and the cells, so the zones must already be set. The CSV reader makes two passes over one
 * file: first it collects zones, then it rewinds to fill values and apply keyword lines.
 */
#include "network/ODMatrix.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <unordered_map>

#include "core/AtomicFileWriter.h"
#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/InputFile.h"
#include "core/ListText.h"
#include "core/NumberListText.h"
#include "core/NumberText.h"
#include "core/RecordHeader.h"
#include "core/StringUtils.h"

namespace {

constexpr const char* ReadMethod = CSVTableFrame::ReadMethod;
// Every line, including the header and keyword lines, must have exactly three fields.
constexpr std::uint32_t CSVFieldCount = 3;

// Descending order of values with NaN last: a strict weak order even when
// cells hold NaN (a plain ">" is not, and std::sort needs one).
bool ValueBefore(double a, double b) {
  // Sorting 2, NaN and 5 gives 5, 2, NaN, and of two NaNs neither comes before the other.
  if (std::isnan(b)) return !std::isnan(a);
  return a > b;
}
// NaN counts as equal to NaN, so the zone tie-breaks decide between NaN entries.
bool ValueEqual(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool TotalBefore(const ZoneTotal& a, const ZoneTotal& b) {
  if (!ValueEqual(a.Total, b.Total)) return ValueBefore(a.Total, b.Total);
  // Equal totals put the larger zone ID first, which makes the sort order fully determined.
  return a.Zone > b.Zone;
}

bool CellBefore(const MatrixCell& a, const MatrixCell& b) {
  if (!ValueEqual(a.Value, b.Value)) return ValueBefore(a.Value, b.Value);
  // Equal values are ordered by descending origin, then by descending destination.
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
  // When the cells do not match the zone count, every zone gets a total of 0 instead of reading
  // outside the table.
  const bool filled = n > 0 && cells.size() == n * n;
  for (const auto& [zone, index] : zones)
    totals.push_back({filled ? totalOf(index, n) : 0.0, zone});
  std::sort(totals.begin(), totals.end(), TotalBefore);
  return static_cast<std::uint32_t>(totals.size());
}

// Natural order, and byte order among texts that compare equal, so that two
// equal lists sort into the same sequence.
bool ZoneTextBefore(const std::string& a, const std::string& b) {
  const int natural = StringNaturalCompare(a.c_str(), b.c_str());
  // Texts that compare equal under natural comparison are ordered by their bytes.
  return natural != 0 ? natural < 0 : a < b;
}

template <class T>
T FromLittleEndian(T value) {
  // The file order is little-endian. On big-endian hosts the bytes are reversed, and since
  // reversing twice restores them, the same function converts in both directions.
  if constexpr (std::endian::native == std::endian::big) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    std::reverse(bytes, bytes + sizeof(T));
    std::memcpy(&value, bytes, sizeof(T));
  }
  return value;
}

}  // namespace

// ---- Construction and state ---------------------------------------------------------

ODMatrix::ODMatrix(const std::string& key, const std::string& start, const std::string& end,
                   double pcuValue)
    : ModelObject(0, 0, key), PCU_Value(pcuValue) {
  // Period.Mask is derived from the window, so it is set only after both ends are.
  Period.Window.SetStartString(start);
  Period.Window.SetEndString(end);
  Period.Mask.SetFromTimeWindow(Period.Window);
  // SetBaseYear passes the year through KeepYearInWindow together with the window set above.
  SetBaseYear(2000);
}

bool ODMatrix::IsValid() const {
  const std::uint64_t n = Zones.size();
  // The matrix needs at least one zone and exactly n×n cells; 3 zones need 9 cells.
  return !Cells.empty() && n != 0 && Cells.size() == n * n;
}

void ODMatrix::Copy(const ODMatrix* source) {
  // Null and self-copy do nothing; the base part is copied by CopyFrom before the matrix members.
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
  Base_Year = KeepYearInWindow(Period.Window, year);
}

bool ODMatrix::SetZones(const std::vector<std::uint64_t>& zones) {
  // SetZoneList empties both members and fills Zones; on success the table is sized to n×n and
  // filled with zeros.
  bool ok = SetZoneList(zones);
  if (ok) {
    const std::uint64_t n = Zones.size();
    try {
      // SetZoneList has already refused any n*n above MaxCellCount, and allocation exceptions are
      // turned into false.
      Cells.assign(static_cast<std::size_t>(n * n), 0.0);
    } catch (const std::bad_alloc&) {
      ok = false;
    } catch (const std::length_error&) {
      ok = false;
    }
  }
  // On any failure both Zones and Cells end up empty and the cell memory is released, so IsValid
  // is false.
  if (!ok) {
    Zones.clear();
    Cells.clear();
    Cells.shrink_to_fit();
  }
  return ok;
}

bool ODMatrix::SetZoneList(const std::vector<std::uint64_t>& zones) {
  Zones.clear();
  Cells.clear();
  if (zones.empty()) return false;
  bool ok = true;
  std::uint32_t index = 0;
  for (std::size_t i = 0; i < zones.size() && ok; ++i) {
    // Only a repeat of the ID just before is skipped, and it takes no index. A repeat that is not
    // adjacent fails the emplace below, so the whole list is refused.
    if (i > 0 && zones[i] == zones[i - 1]) continue;
    // Zone 0 is never a zone; an ID listed twice would give two indexes to
    // one zone and leave the cell table short.
    ok = zones[i] != 0 && Zones.emplace(zones[i], index).second;
    // Indexes follow input order: [5, 3, 9] gives 5→0, 3→1 and 9→2.
    ++index;
  }
  const std::uint64_t n = Zones.size();
  // A list whose n*n exceeds MaxCellCount is refused before any table is allocated.
  if (ok && n * n > MaxCellCount) ok = false;
  // On failure no zones remain, so a partial list is never kept.
  if (!ok) Zones.clear();
  return ok;
}

namespace {
// Zone IDs from texts: empty texts and a text repeating the one before it dropped; a text that
// is not a whole unsigned number counts as 0.
std::vector<std::uint64_t> ZoneIDsFromTexts(const std::vector<std::string>& zones) {
  std::vector<std::uint64_t> ids;
  ids.reserve(zones.size());
  const std::string* previous = nullptr;
  for (const std::string& text : zones) {
    if (text.empty()) continue;
    // Only a repeat of the previous non-empty text is dropped, matching the adjacent check in
    // SetZoneList.
    if (previous != nullptr && *previous == text) continue;
    previous = &text;
    std::uint64_t id = 0;
    // An unreadable text becomes 0, which SetZoneList refuses, so one bad text fails the whole
    // list.
    if (!ParseUInt64(text, id)) id = 0;
    ids.push_back(id);
  }
  return ids;
}
}  // namespace

bool ODMatrix::SetZones(const std::vector<std::string>& zones) {
  const std::vector<std::uint64_t> ids = ZoneIDsFromTexts(zones);
  // A list with no non-empty text fails with Zones emptied.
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
  // The position is origin index × zone count + destination index; with 3 zones, origin index 1
  // and destination index 2 give 5.
  const std::uint64_t position =
      static_cast<std::uint64_t>(from->second) * Zones.size() + to->second;
  // This bound guards a table not yet sized to n×n, such as after SetZonesFromString, which sets
  // the zones but leaves Cells empty.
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
  // An unknown zone and an unsized table both read as 0, the same as a stored 0.
  return position < Cells.size() ? Cells[static_cast<std::size_t>(position)] : 0.0;
}

// ---- Sorted views ---------------------------------------------------------------------

std::uint32_t ODMatrix::GetOriginTotals(std::vector<ZoneTotal>& totals) const {
  return SortedZoneTotals(Zones, Cells, totals, [this](std::uint32_t index, std::size_t n) {
    double total = 0.0;
    // An origin total is the sum along that zone's row, positions index*n through index*n+n-1.
    const double* row = Cells.data() + static_cast<std::size_t>(index) * n;
    for (std::size_t k = 0; k < n; ++k) total += row[k];
    return total;
  });
}

std::uint32_t ODMatrix::GetDestinationTotals(std::vector<ZoneTotal>& totals) const {
  return SortedZoneTotals(Zones, Cells, totals, [this](std::uint32_t index, std::size_t n) {
    double total = 0.0;
    // A destination total is the sum down that zone's column, every n-th cell starting at its
    // index.
    for (std::size_t k = 0; k < n; ++k) total += Cells[k * n + index];
    return total;
  });
}

std::uint32_t ODMatrix::GetSortedCells(std::vector<MatrixCell>& cells) const {
  cells.clear();
  const std::size_t n = Zones.size();
  // A table that does not match the zones gives an empty list and a count of 0.
  if (n == 0 || Cells.size() != n * n) return 0;
  cells.reserve(n * n);
  // Cells are gathered in zone-ID order, and the sort then orders them by value.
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
  // An empty text is accepted only when no cells were expected.
  if (text.empty()) return expectedCount == 0;
  // Reserve no more than the text can hold, whatever the count claims.
  const std::size_t pieces =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1;
  // A text of 3 pieces that claims a million cells reserves only 3, and the read then fails unless
  // exactly expectedCount numbers were appended.
  Cells.reserve(std::min<std::size_t>(pieces, expectedCount));
  AppendNumberList(text, Cells);
  return Cells.size() == expectedCount;
}

bool ODMatrix::SetZonesFromString(const std::string& text, std::uint32_t expectedCount) {
  // Only the zone index is set here; Cells stays empty.
  Zones.clear();
  Cells.clear();
  if (text.empty()) return expectedCount == 0;
  std::vector<std::string> pieces;
  ForEachCommaPiece(text, [&pieces](std::string_view piece) {
    if (!piece.empty()) pieces.emplace_back(piece);
  });
  // The result is ignored because a list that SetZoneList refuses leaves Zones empty, which fails
  // the count check unless zero zones were expected.
  static_cast<void>(SetZoneList(ZoneIDsFromTexts(pieces)));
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
  return BuildNineItemLines(lines, ids.size(), [&ids](std::string& out, std::size_t i) {
    // 24 bytes hold the 20 digits of the largest 64-bit value.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), ids[i]).ptr;
    out.append(buffer, static_cast<std::size_t>(end - buffer));
  });
}

std::uint32_t ODMatrix::FormatDataLines(std::vector<std::string>& lines) const {
  // The matrix's Precision and UseSci apply to every cell text.
  const int precision = static_cast<int>(Precision);
  return BuildNineItemLines(lines, Cells.size(), [&](std::string& out, std::size_t i) {
    AppendDoubleText(out, Cells[i], precision, UseSci);
  });
}

bool ODMatrix::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  std::vector<std::string> headers;
  std::vector<std::string> data;
  // Header_Count and Data_Count below are item counts, not the numbers of lines built here.
  FormatHeaderLines(headers);
  FormatDataLines(data);

  JSONMemberWriter writer(level);
  WriteRecordHeader(writer, *this, Units, UnitsPlace::AfterPeriod, Period, Base_Year, Default_Op);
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
  // Allocation failures while the zones and cells are built become false instead of escaping.
  try {
    ODMatrixJSONHandler<ODMatrix> handler(this);
    // A successful parse still needs n×n cells before the matrix counts as read.
    return ParseJSONText(text, handler) && IsValid();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool ODMatrix::ReadFromFile(const std::string& path) {
  try {
    ODMatrixJSONHandler<ODMatrix> handler(this);
    return ParseJSONFile(path, handler) == JSONParseStatus::Success && IsValid();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

// ---- Binary form --------------------------------------------------------------------------

bool ODMatrix::ReadFromBinaryFile(const std::string& path) {
  InputFile file(path);
  if (!file.IsOpen()) return false;
  std::uint32_t count = 0;
  // The file starts with a 32-bit little-endian cell count, followed by that many little-endian
  // doubles.
  if (file.Read(reinterpret_cast<char*>(&count), sizeof(count)) != sizeof(count)) return false;
  count = FromLittleEndian(count);
  // The count must equal the current table size, so the zones must be set and Cells sized before
  // reading; the file cannot resize the matrix.
  if (count != Cells.size()) return false;
  // A file shorter than its count announces is refused before any cell changes.
  const std::uint64_t bytes = Cells.size() * sizeof(double);
  // For example, 4 zones give 16 cells, or 128 bytes, so the file must be at least 132 bytes long.
  if (file.Size() < sizeof(count) + bytes) return false;
  if (file.Read(reinterpret_cast<char*>(Cells.data()), bytes) != static_cast<std::int64_t>(bytes))
    return false;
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
  // Because reversing the bytes is its own inverse, the same helper turns the host count into
  // little-endian order.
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
  // Messages and matrix are emptied first, so a failed read leaves neither old data nor old
  // messages.
  ClearMessages(AllLevels);
  Clear();

  // The frame calls this lambda to empty the matrix when ClearAfterFailure runs.
  const CSVTableFrame frame(*this, GetTypeName(), [this] { Clear(); });
  FileParser parser;
  // The header's fields are counted by the zone pass.
  if (!frame.OpenWithHeader(parser, path, false)) return false;

  // Values are read only after the zone pass has sized the table, and the && skips the second pass
  // when the first fails.
  const bool ok = ReadCSVZones(parser) && ReadCSVValues(parser);
  if (!ok) {
    // Both passes stop without a word where a read failed part way: the frame names the file.
    static_cast<void>(frame.ReadToEnd(parser));
    return frame.ClearAfterFailure();
  }
  // The mask and base year are derived only after the value pass, which applies the keyword lines.
  Period.Mask.SetFromTimeWindow(Period.Window);
  SetBaseYear(static_cast<std::uint32_t>(Period.Window.GetStartYear()));
  return true;
}

bool ODMatrix::ReadCSVZones(FileParser& parser) {
  const std::string className = GetTypeName();
  // The frame has already read the header line; parsing it here only checks its field count.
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
      AddMessage(FormatString("Line %u contained %u fields, but %u fields were expected!",
                              lineNumber, fieldCount, CSVFieldCount),
                 LevelError, className, ReadMethod);
      return false;
    }
    // A line whose first two fields are not both numbers is a keyword line; this pass skips it and
    // ReadCSVValues handles it.
    if (IsNumberText(parser.GetField(0)) && IsNumberText(parser.GetField(1))) {
      // A zone is a whole unsigned number: one beyond 64 bits (or negative, or with a fraction) is
      // refused at its line rather than read as some other zone.
      std::uint64_t zone = 0;
      // Both fields are parsed into one variable only to test them; it is the texts that are
      // counted below.
      if (!ParseUInt64(parser.GetField(0), zone) || !ParseUInt64(parser.GetField(1), zone)) {
        AddMessage(FormatString("Line %d, Failed to set data!", static_cast<int>(lineNumber)),
                   LevelFatal, className, ReadMethod);
        return false;
      }
      count(parser.GetField(0), 1);
      count(parser.GetField(1), -1);
      ++dataLines;
    }
  }
  // A read error ends the loop just like the end of the file, so it is checked before the counts
  // are used.
  if (parser.HasReadFailed()) return false;  // ReadFromCSV says so

  if (dataLines == 0) {
    AddMessage("Either origin list or destination list is empty!", LevelError, className,
               ReadMethod);
    return false;
  }
  std::vector<std::string> origins;
  origins.reserve(balance.size());
  for (const auto& [text, difference] : balance) {
    if (difference != 0) {
      AddMessage("Origin and destination lists are not the same!", LevelError, className,
                 ReadMethod);
      return false;
    }
    // Since every text balances, the origin texts alone form the complete zone set.
    origins.push_back(text);
  }
  // The order of an unordered_map is arbitrary, so the texts are sorted to give a repeatable zone
  // order.
  std::sort(origins.begin(), origins.end(), ZoneTextBefore);

  // Texts such as "7" and "07" differ but name the same zone: refuse them
  // rather than give one zone two indexes.
  std::vector<std::uint64_t> ids;
  ids.reserve(origins.size());
  for (const std::string& text : origins) {
    std::uint64_t id = 0;
    if (!ParseUInt64(text, id)) id = 0;
    ids.push_back(id);
  }
  std::vector<std::uint64_t> sorted(ids);
  std::sort(sorted.begin(), sorted.end());
  const auto repeat = std::adjacent_find(sorted.begin(), sorted.end());
  // A zone 0, repeated or not, passes this check, but SetZones below refuses it.
  if (repeat != sorted.end() && *repeat != 0) {
    AddMessage(FormatString("Zone %llu is listed under more than one text!",
                            static_cast<unsigned long long>(*repeat)),
               LevelError, className, ReadMethod);
    return false;
  }
  // SetZones fails on an allocation error, on a table over MaxCellCount or on zone 0, and all of
  // these are reported with this message.
  if (!SetZones(ids)) {
    AddMessage("Failed to allocate memory for data block!", LevelFatal, className, ReadMethod);
    return false;
  }
  return true;
}

bool ODMatrix::ReadCSVValues(FileParser& parser) {
  const std::string className = GetTypeName();
  // The second pass goes back to the start and skips the header, numbering lines as the first pass
  // did.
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
    if (IsNumberText(first) && IsNumberText(second)) {
      std::uint64_t origin = 0;
      std::uint64_t destination = 0;
      bool set = ParseUInt64(first, origin) && ParseUInt64(second, destination);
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
        // A value field that is not a number reads as 0.0, and a repeated origin-destination pair
        // keeps the value of its last line.
        if (set) Cells[lastOriginRow + to->second] = parser.GetFieldAsDouble(2, 0.0);
      }
      if (!set) {
        AddMessage(FormatString("Line %d, Failed to set data!", static_cast<int>(lineNumber)),
                   LevelFatal, className, ReadMethod);
        return false;
      }
      continue;
    }

    // On a line that is not numeric, "ID1" and "ID2" set the matrix's own IDs, and any other
    // keyword goes to ApplyKeywordLine.
    const char* keyword = first.c_str();
    if (StringNaturalCompare(keyword, "ID1") == 0 || StringNaturalCompare(keyword, "ID2") == 0) {
      std::uint64_t id = 0;
      if (!ParseUInt64(second, id)) {
        AddMessage(
            FormatString("Line %u, Failed to set %s '%s'!", lineNumber, keyword, second.c_str()),
            LevelError, className, ReadMethod);
        return false;
      }
      (StringNaturalCompare(keyword, "ID1") == 0 ? ID1 : ID2) = id;
    } else {
      std::string error;
      if (!ApplyKeywordLine(*this, parser, lineNumber, error)) {
        AddMessage(error, LevelError, className, ReadMethod);
        return false;
      }
    }
  }
  return !parser.HasReadFailed();  // ReadFromCSV says so
}
