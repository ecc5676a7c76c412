// The three file forms of a traffic state: JSON (written and read), binary
// (written and read) and CSV (read only).

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <new>

#include <rapidjson/reader.h>

#include "core/AtomicFileWriter.h"
#include "core/CSVTableFrame.h"
#include "core/DoubleText.h"
#include "core/FileParser.h"
#include "core/InputFile.h"
#include "core/ListText.h"
#include "core/NumberListText.h"
#include "core/NumberText.h"
#include "network/TrafficState.h"
#include "network/TrafficStateJSONHandler.h"

namespace {

constexpr char ClassName[] = "TrafficState";

std::uint64_t WidenedInt(std::int32_t value) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

// The cells travel little-endian.
void SwapBytesIfBigEndian([[maybe_unused]] void* data, [[maybe_unused]] std::size_t count,
                          [[maybe_unused]] std::size_t width) {
  if constexpr (std::endian::native == std::endian::big) {
    auto* bytes = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < count; ++i)
      std::reverse(bytes + i * width, bytes + (i + 1) * width);
  }
}

// A line whose first two fields are numbers carries a link's value; any other a keyword.
bool IsDataLine(const FileParser& parser) {
  return IsNumberText(parser.GetField(0)) && IsNumberText(parser.GetField(1));
}

}  // namespace

// ---- Lists as strings of nine items ------------------------------------------

std::uint32_t TrafficState::GetFleetLines(std::vector<std::string>& lines) const {
  lines.clear();
  const std::vector<std::string> names = GetFleetNames();
  return BuildNineItemLines(
      names.size(), [&names](std::string& out, std::size_t i) { out += names[i]; },
      [&lines](const std::string& line) { lines.push_back(line); });
}

std::uint32_t TrafficState::GetPCULines(std::vector<std::string>& lines) const {
  const DoubleTextFormat format(static_cast<int>(Precision), UseSci);
  return BuildNineItemLines(
      lines, PCU_Values.size(),
      [this, &format](std::string& out, std::size_t i) { format.Append(out, PCU_Values[i]); });
}

namespace {
// Link keys in row order (the map is in key order).
std::vector<TrafficState::LinkKeyType> KeysInRowOrder(const TrafficState::LinkMapType& links) {
  std::vector<TrafficState::LinkKeyType> keys(links.size());
  for (const auto& [key, row] : links) {
    if (row < keys.size()) keys[row] = key;
  }
  return keys;
}

// "%llu_%llu": two numbers of at most 20 digits and the "_".
constexpr std::size_t LinkKeyRoom = 41;

char* WriteLinkKey(char* at, const TrafficState::LinkKeyType& key) {
  at = WriteWholeNumber(at, key.first);
  *at++ = '_';
  return WriteWholeNumber(at, key.second);
}

void AppendLinkKey(std::string& out, const TrafficState::LinkKeyType& key) {
  char text[LinkKeyRoom];
  const char* const end = WriteLinkKey(text, key);
  out.append(text, static_cast<std::size_t>(end - text));
}
}  // namespace

std::uint32_t TrafficState::GetLinkLines(std::vector<std::string>& lines) const {
  const auto keys = KeysInRowOrder(LinkMap);
  return BuildNineItemLines(lines, keys.size(), [&keys](std::string& out, std::size_t i) {
    AppendLinkKey(out, keys[i]);
  });
}

std::uint32_t TrafficState::GetDataLines(std::vector<std::string>& lines) const {
  const DoubleTextFormat format(static_cast<int>(Precision), UseSci);
  return BuildNineItemLines(lines, Data.size(), [this, &format](std::string& out, std::size_t i) {
    format.Append(out, Data[i]);
  });
}

// ---- JSON form -----------------------------------------------------------------

namespace {

// Numbers and link keys need no escaping: the long lists are written straight into the text, in
// the writer's layout, without a string per line or a pass of the writer over every character.

void AppendNumberList(const JSONMemberWriter& writer, std::string& out, std::string_view name,
                      const std::vector<double>& values, const DoubleTextFormat& format) {
  writer.AppendNineItemArray(
      out, name, values.size(), DoubleTextFormat::FastTextRoom,
      [&format, &values](char* at, std::size_t first, std::size_t count, std::size_t& written) {
        return format.WriteFastRun(at, values.data() + first, count, ',', written);
      },
      [&format, &values](std::string& text, std::size_t i) { format.Append(text, values[i]); });
}

// The keys that keyAt(i) gives for i = 0 to count - 1, as the "Links" array.
template <class KeyAt>
void AppendKeyList(const JSONMemberWriter& writer, std::string& out, std::size_t count,
                   KeyAt&& keyAt) {
  writer.AppendNineItemArray(
      out, "Links", count, LinkKeyRoom,
      [&keyAt](char* at, std::size_t first, std::size_t items, std::size_t& written) {
        for (std::size_t i = first; i < first + items; ++i) {
          at = WriteLinkKey(at, keyAt(i));
          *at++ = ',';
        }
        written = items;
        return at;
      },
      [](std::string& /*text*/, std::size_t /*i*/) {});  // every key fits its room
}

// The rows of a state built from a network, or read from a file written from one, follow the
// key order: the map is walked once, in step with the rows. Otherwise the keys are put in row
// order first.
void AppendLinkList(const JSONMemberWriter& writer, std::string& out,
                    const TrafficState::LinkMapType& links) {
  const std::size_t start = out.size();
  bool rowsInKeyOrder = true;
  auto link = links.begin();
  AppendKeyList(writer, out, links.size(), [&link, &rowsInKeyOrder](std::size_t row) {
    rowsInKeyOrder = rowsInKeyOrder && link->second == row;
    return (link++)->first;
  });
  if (rowsInKeyOrder) return;
  out.resize(start);
  const auto keys = KeysInRowOrder(links);
  AppendKeyList(writer, out, keys.size(), [&keys](std::size_t row) { return keys[row]; });
}

}  // namespace

void TrafficState::AppendJSON(std::string& out, std::uint32_t level) const {
  const std::vector<std::string> fleetNames = GetFleetNames();
  JSONMemberWriter writer(level);
  WriteRecordHeader(writer, *this, Units, UnitsPlace::BeforePeriod, Period, Base_Year, Default_Op);
  writer.Uint64("Precision", Precision);
  writer.Bool("UseSci", UseSci);
  writer.Uint64("Fleet_Count", fleetNames.size());
  writer.StringArray("Fleets", JoinInLinesOfNine(fleetNames));  // names may need escaping
  writer.Uint64("PCU_Count", fleetNames.size());

  const std::size_t numberLength = std::min<std::size_t>(Precision, 17) + 8;
  out.reserve(out.size() + 1024 + 24 * LinkMap.size() +
              numberLength * (PCU_Values.size() + Data.size()));
  // Nothing of the form can fail: no member is a double.
  static_cast<void>(writer.AppendOpening(out));
  const DoubleTextFormat format(static_cast<int>(Precision), UseSci);
  AppendNumberList(writer, out, "PCU_Values", PCU_Values, format);
  writer.AppendUint64Member(out, "Link_Count", LinkMap.size());
  AppendLinkList(writer, out, LinkMap);
  writer.AppendUint64Member(out, "Data_Count", Data.size());
  AppendNumberList(writer, out, "Data", Data, format);
  writer.AppendClosing(out);
}

bool TrafficState::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  if (!stream.good()) return false;
  // One text for every write of the thread, kept with its room: the programs write thousands of
  // states of one size, and fresh memory for each would cost a page fault for every page. An
  // unusually large one is not kept.
  thread_local std::string text;
  text.clear();
  AppendJSON(text, level);
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (text.capacity() > (std::size_t{256} << 20)) std::string().swap(text);
  return !stream.fail();
}

bool TrafficState::WriteToFile(const std::string& path, std::string* reason) const {
  return WriteFileAtomically(
      path, [this](std::ostream& stream) { return WriteToJSON(stream, 1); }, reason);
}

bool TrafficState::ReadFromJSON(const std::string& text) {
  try {
    TrafficStateJSONHandler<TrafficState> handler(this);
    handler.SetTextSize(text.size());
    return ParseJSONText(text, handler) && IsValid();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool TrafficState::ReadFromFile(const std::string& path) {
  InputFile file(path);
  if (!file.IsOpen()) return false;
  try {
    // The text, its terminating NUL and the read-ahead room of the cell converter; only the
    // text is read, the rest is set here.
    const auto capacity = static_cast<std::size_t>(file.Size());
    const auto text = std::make_unique_for_overwrite<char[]>(capacity + 1 + NumberListReadAhead);
    const std::int64_t count = file.Read(text.get(), capacity);
    if (count < 0) return false;
    const auto size = static_cast<std::size_t>(count);
    std::memset(text.get() + size, 0, capacity - size + 1 + NumberListReadAhead);
    // The text is ours: parse it in place, without copying every string.
    TrafficStateJSONHandler<TrafficState> handler(this);
    handler.SetStringsHaveReadAhead(true);
    handler.SetTextSize(size);
    rapidjson::InsituStringStream source(text.get());
    rapidjson::Reader reader;
    constexpr auto flags = rapidjson::kParseIterativeFlag | rapidjson::kParseInsituFlag;
    return !reader.Parse<flags>(source, handler).IsError() && IsValid();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool TrafficState::SetDataFromText(std::string_view text, std::uint32_t expectedCount) {
  Data.clear();
  if (!text.empty()) {
    // A piece takes at least one character and its comma.
    Data.reserve(std::min<std::size_t>(expectedCount, text.size() / 2 + 1));
    AppendNumberList(text, Data);
  }
  return Data.size() == expectedCount;
}

bool TrafficState::SetLinksFromText(std::string_view text, std::uint32_t expectedCount) {
  if (!text.empty() && EnterLinkKeyList(text) && !FleetMap.empty()) {
    Data.assign(LinkMap.size() * FleetMap.size(), 0.0);
  }
  return LinkMap.size() == expectedCount;
}

bool TrafficState::SetPCUValuesFromText(std::string_view text, std::uint32_t expectedCount) {
  // A count that neither the fleets nor the text can account for would only
  // allocate a list that leaves the state invalid.
  if (expectedCount > FleetMap.size() && expectedCount > text.size() + 1) {
    PCU_Values.clear();
    return true;
  }
  PCU_Values.assign(expectedCount, 1.0);
  std::size_t index = 0;
  ForEachCommaPiece(text, [this, &index](std::string_view piece) {
    if (piece.empty()) return;
    if (index < PCU_Values.size()) {
      PCU_Values[index] = ClampPCUValue(ReadLeadingDouble(piece));
    }
    ++index;
  });
  return true;
}

// ---- Binary form -----------------------------------------------------------------

bool TrafficState::WriteToBinaryFile(const std::string& path, std::string* reason) const {
  if (Data.size() > std::numeric_limits<std::uint32_t>::max()) return false;
  AtomicFileWriter file(path);
  const auto failed = [&file, reason]() {
    if (reason != nullptr) *reason = file.FailureReason();
    return false;
  };
  std::ostream& stream = file.Stream();
  if (!file.IsOpen()) return failed();
  std::uint32_t count = static_cast<std::uint32_t>(Data.size());
  SwapBytesIfBigEndian(&count, 1, sizeof(count));
  stream.write(reinterpret_cast<const char*>(&count), sizeof(count));
  if constexpr (std::endian::native == std::endian::little) {
    stream.write(reinterpret_cast<const char*>(Data.data()),
                 static_cast<std::streamsize>(Data.size() * sizeof(double)));
  } else {
    std::vector<double> swapped(Data);
    SwapBytesIfBigEndian(swapped.data(), swapped.size(), sizeof(double));
    stream.write(reinterpret_cast<const char*>(swapped.data()),
                 static_cast<std::streamsize>(swapped.size() * sizeof(double)));
  }
  return file.Commit() || failed();
}

bool TrafficState::ReadFromBinaryFile(const std::string& path) {
  InputFile file(path);
  if (!file.IsOpen()) return false;
  const std::uint64_t fileLength = file.Size();

  std::uint32_t count = 0;
  if (fileLength >= sizeof(count)) {
    if (file.Read(reinterpret_cast<char*>(&count), sizeof(count)) != sizeof(count)) return false;
    SwapBytesIfBigEndian(&count, 1, sizeof(count));
  }
  if (count != LinkMap.size() * FleetMap.size()) return false;
  // A file shorter than it announces would leave old cells under a true
  // result: refuse it before touching them.
  const std::uint64_t bytes = sizeof(double) * std::uint64_t{count};
  if (count > 0 && fileLength < sizeof(count) + bytes) return false;
  if (count == 0) return true;

  if (Data.size() < count) Data.resize(count);
  if (file.Read(reinterpret_cast<char*>(Data.data()), bytes) != static_cast<std::int64_t>(bytes)) {
    return false;
  }
  SwapBytesIfBigEndian(Data.data(), count, sizeof(double));
  return true;
}

// ---- CSV form (read only) ----------------------------------------------------------

bool TrafficState::ReadFromCSV(const std::string& path) {
  ClearMessages(AllLevels);
  Clear();
  const CSVTableFrame frame(*this, ClassName, [this] { Clear(); });
  FileParser parser;
  if (!frame.OpenWithHeader(parser, path)) return false;
  if (const std::uint32_t count = parser.GetFieldCount(); count != 4) {
    return frame.Fail(
        LevelError,
        FormatString("Header line contained %u fields, but %u fields were expected!", count, 4U));
  }
  try {
    if (!ReadCSVLists(parser, frame) || !ReadCSVValues(parser, frame)) return false;
  } catch (const std::bad_alloc&) {
    return frame.Fail(LevelFatal, CSVTableFrame::OutOfMemoryMessage);
  } catch (const std::length_error&) {
    return frame.Fail(LevelFatal, CSVTableFrame::OutOfMemoryMessage);
  }
  Period.Mask.SetFromTimeWindow(Period.Window);
  SetBaseYear(static_cast<std::uint32_t>(Period.Window.GetStartYear()));
  return true;
}

// First pass: the fleets declared and the links in the order they first occur, then the
// table laid out for them.
bool TrafficState::ReadCSVLists(FileParser& parser, const CSVTableFrame& frame) {
  std::vector<std::string> fleetNames;
  std::vector<std::string> linkTexts;
  std::uint32_t line = 1;
  while (parser.ReadLine() > 0) {
    ++line;
    if (parser.ParseLine() <= 0) {
      return frame.Fail(LevelError, FormatString("Failed to parse line %u!", line));
    }
    if (const std::uint32_t count = parser.GetFieldCount(); count != 4) {
      return frame.Fail(LevelError,
                        FormatString("Line %u contained %u fields, but %u fields were expected!",
                                     line, count, 4U));
    }
    if (IsDataLine(parser)) {
      // A node ID beyond 32 bits, as a number or in its leading digits, names no link (as a
      // negative one names none): the line is refused rather than read as node 0.
      const double infinity = std::numeric_limits<double>::infinity();
      std::int32_t aNode = 0;
      std::int32_t bNode = 0;
      if (!FitsInt32(parser.GetFieldAsDouble(0, infinity)) ||
          !FitsInt32(parser.GetFieldAsDouble(1, infinity)) || !parser.GetFieldAsInt(0, aNode) ||
          !parser.GetFieldAsInt(1, bNode)) {
        return frame.Fail(LevelError, FormatString("Line %u, Failed to set data value!", line));
      }
      linkTexts.push_back(FormatString("%d_%d", aNode, bNode));
    } else if (StringNaturalCompare(parser.GetField(0), "Fleet") == 0) {
      fleetNames.push_back(parser.GetField(1));
    }
  }
  if (!frame.ReadToEnd(parser)) return frame.ClearAfterFailure();
  if (fleetNames.empty()) {
    frame.Report(LevelError, "No fleet data found!");
  } else if (linkTexts.empty()) {
    frame.Report(LevelError, "No link data found!");
  }

  // Links of one link must stand together: a repeat after another link makes
  // the link list fail here.
  const bool fleetsSet = SetFleetList(fleetNames);
  const bool linksSet = SetLinkKeys(linkTexts);
  if (!fleetsSet || !linksSet)
    return frame.Fail(LevelFatal, "Failed to allocate memory for data block!");
  return true;
}

// Second pass: the values and the keywords.
bool TrafficState::ReadCSVValues(FileParser& parser, const CSVTableFrame& frame) {
  parser.Rewind();
  parser.ReadLine();
  std::uint32_t line = 1;
  const std::size_t fleets = FleetMap.size();
  while (parser.ReadLine() > 0) {
    ++line;
    parser.ParseLine();
    const std::string& keyword = parser.GetField(0);
    if (IsDataLine(parser)) {
      const std::uint32_t row =
          GetLinkIndex(WidenedInt(parser.GetFieldAsInt(0)), WidenedInt(parser.GetFieldAsInt(1)));
      const std::uint32_t column = GetFleetIndex(parser.GetField(2));
      const std::size_t index = static_cast<std::size_t>(row) * fleets + column;
      if (Data.empty() || row >= LinkMap.size() || column >= fleets || index >= Data.size()) {
        return frame.Fail(LevelError, FormatString("Line %u, Failed to set data value!", line));
      }
      Data[index] = parser.GetFieldAsDouble(3, 0.0);
    } else if (StringNaturalCompare(keyword, "Fleet") == 0) {
      continue;
    } else if (StringNaturalCompare(keyword, "ID1") == 0 ||
               StringNaturalCompare(keyword, "ID2") == 0) {
      std::int32_t id = 0;
      if (!parser.GetFieldAsInt(1, id)) {
        return frame.Fail(LevelError, FormatString("Line %u, Failed to set %s '%s'!", line,
                                                   keyword.c_str(), parser.GetField(1).c_str()));
      }
      (StringNaturalCompare(keyword, "ID1") == 0 ? ID1 : ID2) = WidenedInt(id);
    } else if (StringNaturalCompare(keyword, "Key") == 0) {
      Key = parser.GetField(1);
    } else if (StringNaturalCompare(keyword, "Units") == 0) {
      SetUnits(parser.GetField(1));
    } else if (StringNaturalCompare(keyword, "Start") == 0) {
      if (!Period.Window.SetStartString(parser.GetField(1))) {
        return frame.Fail(LevelError, FormatString("Line %u, Failed to set start date '%s'!", line,
                                                   parser.GetField(1).c_str()));
      }
    } else if (StringNaturalCompare(keyword, "End") == 0) {
      if (!Period.Window.SetEndString(parser.GetField(1))) {
        return frame.Fail(LevelError, FormatString("Line %u, Failed to set end date '%s'!", line,
                                                   parser.GetField(1).c_str()));
      }
    } else if (StringNaturalCompare(keyword, "PCU_Value") == 0) {
      if (!SetFleetPCUValue(parser.GetField(1), parser.GetFieldAsDouble(2, 0.0))) {
        return frame.Fail(LevelError, FormatString("Line %u, Failed to set PCU value!", line));
      }
    } else {
      return frame.Fail(LevelError, FormatString("Line %u contained an unknown keyword '%s'!", line,
                                                 keyword.c_str()));
    }
  }
  return frame.ReadToEnd(parser) || frame.ClearAfterFailure();
}
