/*
 * Keeps the traffic values of one period on a set of directed links. Each value is stored once in
 * LinkValues, in the order it was added, and LinkIndex maps its (a, b) node pair to that position.
 * AddLinkValue, ChangeLinkKey and ClearLinkValues change both containers together, so each index
 * entry points at the entry holding the same pair. Values come in from CSV through ReadFromCSV, or
 * from JSON text or files through the JSON handler. They go out through AppendJSON and
 * WriteToJSON. The period window, set by the constructors or the reader, determines the mask and
 * limits the base year.
 */
#include "network/PartialTrafficState.h"

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/InputFile.h"
#include "core/KeyPairText.h"
#include "core/NumberText.h"
#include "core/RecordHeader.h"
#include "core/StringUtils.h"
#include "network/PartialTrafficStateJSONHandler.h"

namespace {

constexpr char ClassName[] = "PartialTrafficState";

// A 32-bit signed field widened to 64 bits, as the CSV readers take IDs.
std::uint64_t WidenedInt(std::int32_t value) {
  // The value goes through a signed 64-bit type, so a negative ID sign-extends: -1 becomes
  // 0xffffffffffffffff, not 4294967295.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}

}  // namespace

std::pair<std::uint64_t, std::uint64_t> ParseLinkKey(const std::string& text) {
  return ParseKeyPair(text);
}

PartialTrafficState::PartialTrafficState(const std::string& key, const std::string& start,
                                         const std::string& end, double pcuValue)
    : ModelObject(0, 0, key), PCU_Value(pcuValue) {
  Period.Window.SetStartString(start);
  Period.Window.SetEndString(end);
  // The mask is derived only after both bounds are set. SetBaseYear then keeps 2000 within that
  // window.
  Period.Mask.SetFromTimeWindow(Period.Window);
  SetBaseYear(2000);
}

PartialTrafficState::PartialTrafficState(std::uint64_t id1, std::uint64_t id2,
                                         const std::string& key, const std::string& start,
                                         const std::string& end, std::uint32_t baseYear,
                                         double pcuValue, std::uint32_t defaultOp,
                                         std::uint32_t flowMode, std::uint32_t precision,
                                         bool useSci)
    : PartialTrafficState(key, start, end, pcuValue) {
  // The delegating constructor has already set the window, so the baseYear passed here is kept
  // within it rather than stored as given.
  ID1 = id1;
  ID2 = id2;
  SetBaseYear(baseYear);
  Default_Op = defaultOp;
  Flow_Mode = flowMode;
  SetPrecision(precision);
  UseSci = useSci;
}

PartialTrafficState::~PartialTrafficState() = default;

// Validity asks only for at least one link value. The period and the IDs are not checked.
bool PartialTrafficState::IsValid() const { return !LinkValues.empty(); }

void PartialTrafficState::Copy(const PartialTrafficState* source) {
  if (source == nullptr || source == this) return;
  CopyFrom(*source);
  UseSci = source->UseSci;
  Precision = source->Precision;
  Base_Year = source->Base_Year;
  PCU_Value = source->PCU_Value;
  LinkValues = source->LinkValues;
  LinkIndex = source->LinkIndex;
  Default_Op = source->Default_Op;
  Flow_Mode = source->Flow_Mode;
  ProcessMode = source->ProcessMode;
  Period = source->Period;
  Units = source->Units;
}

// Link values survive Clear; ClearLinkValues is the call that empties them.
void PartialTrafficState::Clear() {}

void PartialTrafficState::ClearLinkValues() {
  LinkValues.clear();
  LinkIndex.clear();
}

bool PartialTrafficState::AddLinkValue(std::uint64_t aNode, std::uint64_t bNode, double value) {
  // Positions are held in 32 bits, so adding stops one short of the uint32 maximum.
  if (LinkValues.size() >= std::numeric_limits<std::uint32_t>::max()) return false;
  // The new entry's position is its future index in LinkValues. A pair already present is refused
  // and keeps its first value, so adding (5, 7) twice answers false the second time.
  const auto inserted = LinkIndex.try_emplace(LinkKeyType(aNode, bNode),
                                              static_cast<std::uint32_t>(LinkValues.size()));
  if (!inserted.second) return false;
  LinkValues.push_back(LinkValue{aNode, bNode, value});
  return true;
}

bool PartialTrafficState::ChangeLinkKey(std::uint64_t oldA, std::uint64_t oldB, std::uint64_t newA,
                                        std::uint64_t newB) {
  const auto found = LinkIndex.find(LinkKeyType(oldA, oldB));
  if (found == LinkIndex.end()) return false;
  const LinkKeyType newKey(newA, newB);
  if (found->first == newKey) return true;  // nothing to move
  // Another entry already holds the new key: refuse rather than leave two
  // entries under one key.
  if (LinkIndex.find(newKey) != LinkIndex.end()) return false;
  // The position is read before erase, which invalidates found. The entry stays at its slot in
  // LinkValues; only its nodes and its index key change.
  const std::uint32_t position = found->second;
  LinkValues[position].ANode = newA;
  LinkValues[position].BNode = newB;
  LinkIndex.erase(found);
  LinkIndex.emplace(newKey, position);
  return true;
}

bool PartialTrafficState::ShiftPeriod(std::int32_t seconds) {
  const TimeWindow& window = Period.Window;
  // A window with a negative bound cannot be shifted.
  if (window.Start < 0 || window.End < 0) return false;
  const std::int64_t lower = window.LowerBound;
  const std::int64_t limit = window.Limit;
  // The shifted bounds are computed in 64 bits so that an offset near the int32 range cannot wrap.
  // For example, Start 3600 and End 7200 shifted by 1800 give 5400 and 9000. The shift is accepted
  // only if both stay within LowerBound..Limit.
  const std::int64_t newStart = static_cast<std::int64_t>(window.Start) + seconds;
  const std::int64_t newEnd = static_cast<std::int64_t>(window.End) + seconds;
  if (newStart < lower || newStart > limit || newEnd < lower || newEnd > limit) return false;
  if (newEnd < newStart) return false;
  Period.Window.Start = static_cast<std::int32_t>(newStart);
  Period.Window.End = static_cast<std::int32_t>(newEnd);
  return true;
}

void PartialTrafficState::SetBaseYear(std::uint32_t year) {
  Base_Year = KeepYearInWindow(Period.Window, year);
}

const LinkValue* PartialTrafficState::FindLinkValue(std::uint64_t aNode,
                                                    std::uint64_t bNode) const {
  const auto found = LinkIndex.find(LinkKeyType(aNode, bNode));
  // The pointer refers into LinkValues and stays usable only until that vector grows or is
  // cleared.
  return found == LinkIndex.end() ? nullptr : &LinkValues[found->second];
}

// ---- CSV form ----------------------------------------------------------------

bool PartialTrafficState::ReadFromCSV(const std::string& path) {
  // Old messages and links are dropped first. The frame's callback clears the links again on any
  // failure, so a failed read leaves the state empty.
  ClearMessages(AllLevels);
  ClearLinkValues();

  const CSVTableFrame frame(*this, ClassName, [this] { ClearLinkValues(); });
  const auto fail = [&frame](const std::string& message) {
    return frame.Fail(LevelError, message);
  };
  FileParser parser;
  if (!frame.OpenWithHeader(parser, path)) return false;
  // The header line must have exactly three fields, like every data line.
  if (const std::uint32_t count = parser.GetFieldCount(); count != 3) {
    return fail(
        FormatString("Header line contained %u fields, but %u fields were expected!", count, 3U));
  }

  std::uint32_t line = 1;
  while (parser.ReadLine() > 0) {
    ++line;
    if (parser.ParseLine() <= 0) return fail(FormatString("Failed to parse line %u!", line));
    if (const std::uint32_t count = parser.GetFieldCount(); count != 3) {
      return fail(FormatString("Line %u, Read %u fields, but %u were expected!", line, count, 3U));
    }
    const std::string& first = parser.GetField(0);
    const std::string& second = parser.GetField(1);
    // A line whose first two fields are numbers is a link. For example, "12,34,5.5" adds link 12
    // to 34 with value 5.5. Any other line is a keyword line.
    if (IsNumberText(first) && IsNumberText(second)) {
      // A node ID beyond 32 bits, as a number or in its leading digits, must not pass as the 0
      // the field reader gives.
      const double infinity = std::numeric_limits<double>::infinity();
      std::int32_t aNode = 0;
      std::int32_t bNode = 0;
      // A field that does not read as a double becomes infinity and so fails FitsInt32. A
      // duplicate link pair also fails this line.
      if (!FitsInt32(parser.GetFieldAsDouble(0, infinity)) ||
          !FitsInt32(parser.GetFieldAsDouble(1, infinity)) || !parser.GetFieldAsInt(0, aNode) ||
          !parser.GetFieldAsInt(1, bNode) ||
          !AddLinkValue(WidenedInt(aNode), WidenedInt(bNode), parser.GetFieldAsDouble(2, 0.0))) {
        return fail(FormatString("Line %u, Failed to set value!", line));
      }
      continue;
    }
    // An ID1 or ID2 line needs an integer in its second field, which is widened the same way as
    // node IDs.
    if (StringNaturalCompare(first, "ID1") == 0 || StringNaturalCompare(first, "ID2") == 0) {
      std::int32_t id = 0;
      if (!parser.GetFieldAsInt(1, id)) {
        return fail(
            FormatString("Line %u, Failed to set %s '%s'!", line, first.c_str(), second.c_str()));
      }
      (StringNaturalCompare(first, "ID1") == 0 ? ID1 : ID2) = WidenedInt(id);
    } else {
      std::string error;
      if (!ApplyKeywordLine(*this, parser, line, error)) return fail(error);
    }
  }
  if (!frame.ReadToEnd(parser)) return frame.ClearAfterFailure();

  // The mask and the base year are derived only after every keyword line has been read. The base
  // year becomes the start year, kept within the window.
  Period.Mask.SetFromTimeWindow(Period.Window);
  SetBaseYear(static_cast<std::uint32_t>(Period.Window.GetStartYear()));
  return true;
}

// ---- JSON form ---------------------------------------------------------------

std::string PartialTrafficState::FormatLinkLine(std::size_t position) const {
  // A position past the end gives UndefinedString instead of a line.
  if (position >= LinkValues.size()) return UndefinedString;
  const LinkValue& entry = LinkValues[position];
  std::string line = std::to_string(entry.ANode);
  line += ',';
  line += std::to_string(entry.BNode);
  line += ',';
  // The value is written with Precision digits, in scientific form when UseSci is set.
  AppendDoubleText(line, entry.Value, static_cast<int>(Precision), UseSci);
  return line;
}

bool PartialTrafficState::AppendJSON(std::string& out, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteRecordHeader(writer, *this, Units, UnitsPlace::AfterPeriod, Period, Base_Year, Default_Op);
  writer.Uint64("Flow_Mode", Flow_Mode);
  writer.Double("PCU_Value", PCU_Value);
  writer.Uint64("Precision", Precision);
  writer.Bool("UseSci", UseSci);
  // Data_Count matches the number of lines the loop below writes.
  writer.Uint64("Data_Count", LinkValues.size());
  writer.BeginArray("Data_Values");
  for (std::size_t i = 0; i < LinkValues.size(); ++i) writer.StringElement(FormatLinkLine(i));
  writer.EndArray();
  return writer.AppendObject(out);
}

bool PartialTrafficState::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  if (!stream.good()) return false;
  std::string text;
  // The whole object is built in memory first, so a formatting failure writes nothing to the
  // stream.
  if (!AppendJSON(text, level)) return false;
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  return !stream.fail();
}

bool PartialTrafficState::ReadFromJSON(const std::string& text) {
  // Allocation and length failures while parsing turn into false instead of escaping.
  try {
    PartialTrafficStateJSONHandler<PartialTrafficState> handler(this);
    return ParseJSONText(text, handler) && IsValid();
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

bool PartialTrafficState::ReadFromFile(const std::string& path) {
  InputFile file(path);
  if (!file.IsOpen()) return false;
  std::string text;
  try {
    // The buffer is sized from the file size and then cut to the bytes actually read. A size that
    // cannot be allocated answers false.
    text.resize(static_cast<std::size_t>(file.Size()));
  } catch (const std::exception&) {
    return false;
  }
  const std::int64_t count = file.Read(text.data(), text.size());
  if (count < 0) return false;
  text.resize(static_cast<std::size_t>(count));
  return ReadFromJSON(text);
}
