/*
 * Holds the code tables and file-name helpers shared by all traffic entries, and the parts of
 * BaseTrafficEntry that every kind uses: the common fields of an "Entry" line, reporting, the
 * header of a one-fleet output state, and writing it. InitialiseFromCSV parses the line and stores
 * the identity from fields 1 to 3. It then hands the rest to the kind's ReadCSVFields and ends
 * with IsValid. An action's output passes through SetSingleHeaderData, which fills a state from
 * the network, and then WriteOutputData, which names the file from the identity and Out_Data_Type.
 * Both look up the network's base flow state under Network::FlowStateKey.
 */
#include "assignment/BaseTrafficEntry.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"
#include "network/Network.h"
#include "network/TrafficState.h"

namespace {

// Code texts by code, from 1.
constexpr std::array<const char*, 5> DataTypeTexts = {"NA", "MEM", "JSON", "BIN", "CSV"};
constexpr std::array<const char*, 7> MathOpTexts = {"ADD", "SUB", "MUL", "DIV",
                                                    "POW", "LAD", "LSC"};

// A linear search with StringNaturalCompare where the code is the 1-based position: "MUL", third
// in MathOpTexts, gives 3, and an empty text or no match gives 0, the Unknown code of both tables.
template <std::size_t N>
std::uint32_t CodeOfText(const std::string& text, const std::array<const char*, N>& texts) {
  if (text.empty()) return 0;
  for (std::size_t i = 0; i < N; ++i) {
    if (StringNaturalCompare(text.c_str(), texts[i]) == 0) return static_cast<std::uint32_t>(i + 1);
  }
  return 0;
}

bool IsUndefinedText(const std::string& text) {
  // An empty name counts as undefined too, so MakeDataFileName refuses both.
  return text.empty() || StringNaturalCompare(text.c_str(), UndefinedString) == 0;
}

}  // namespace

// ---- Codes and file names -------------------------------------------------------

std::uint32_t ParseDataType(const std::string& text) { return CodeOfText(text, DataTypeTexts); }

std::uint32_t ParseMathOp(const std::string& text) { return CodeOfText(text, MathOpTexts); }

const char* DataTypeText(std::uint32_t dataType) {
  // Codes run from 1, so 0 and anything above DataTypeTexts.size() give UndefinedString, while 4
  // gives "BIN".
  if (dataType == 0 || dataType > DataTypeTexts.size()) return UndefinedString;
  return DataTypeTexts[dataType - 1];
}

// Refuses any separator and any ".." anywhere, not only as a whole path part, so "a..b" is refused
// too; an empty text passes.
bool IsLocalFileName(std::string_view text) {
  return text.find_first_of("/\\") == std::string_view::npos &&
         text.find("..") == std::string_view::npos;
}

std::string MakeDataFileName(const std::string& name, std::uint32_t dataType) {
  // ("day", 4) gives "day" plus BinExtension, while ("day", 2) gives UndefinedString, because MEM
  // has no file.
  if (IsUndefinedText(name) || !IsLocalFileName(name)) return UndefinedString;
  switch (dataType) {
    case DataTypeJSON: return name + JsonExtension;
    case DataTypeBIN: return name + BinExtension;
    case DataTypeCSV: return name + CsvExtension;
    default: return UndefinedString;
  }
}

TrafficState* LockNetworkFlows(const Network* network, ErrorManager& log, const char* className,
                               const char* method, const char* missingText, const char* nullText) {
  // Stays empty without a network, so a null network takes the Expired branch with missingText.
  WeakPtr<TrafficState> found;
  if (network != nullptr) {
    found = network->BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey);
  }
  if (found.Expired()) {
    log.AddMessage(missingText, LevelFatal, className, method);
    return nullptr;
  }
  // The lock is tested again after the expiry check; a null result takes nullText, also at
  // LevelFatal.
  TrafficState* flows = found.Lock().Get();
  if (flows == nullptr) log.AddMessage(nullText, LevelFatal, className, method);
  return flows;
}

// ---- BaseTrafficEntry ---------------------------------------------------------------

BaseTrafficEntry::BaseTrafficEntry(std::uint32_t actionType, std::uint32_t inDataType)
    : ActionType(actionType), In_Data_Type(inDataType) {}

void BaseTrafficEntry::CopyMembers(const BaseTrafficEntry& other) {
  // CopyFrom takes the identity; ActionType stays, since the kind fixes it.
  CopyFrom(other);
  In_Data_Type = other.In_Data_Type;
  Out_Data_Type = other.Out_Data_Type;
}

bool BaseTrafficEntry::HasValidDataTypes() const {
  // DataTypeNA (1) counts as valid and DataTypeUnknown (0) does not.
  const auto inRange = [](std::uint32_t code) { return code >= DataTypeNA && code <= DataTypeCSV; };
  return inRange(In_Data_Type) && inRange(Out_Data_Type);
}

bool BaseTrafficEntry::HasLocalKey() const { return IsLocalFileName(Key); }

void BaseTrafficEntry::WriteEntryIdentity(JSONMemberWriter& writer) const {
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
}

bool BaseTrafficEntry::InitialiseFromCSV(const std::string& line) {
  if (line.empty()) return false;
  FileParser parser(MaxCSVFields, 0);
  parser.UseStandardConfiguration();
  parser.SetLine(line);
  // A line the parser cannot split, or one with fewer fields than the kind needs, is refused
  // before any member changes.
  if (parser.ParseLine() <= 0) return false;
  if (parser.GetFieldCount() < GetCSVFieldCount()) return false;

  // Day and time codes are signed 32-bit fields widened to 64 bits; one that does not fit 32
  // bits is refused rather than read as 0.
  std::int32_t day = 0;
  std::int32_t time = 0;
  if (!parser.GetFieldAsInt(1, day) || !parser.GetFieldAsInt(2, time)) return false;
  // The value is sign-extended and then reinterpreted: a day of -1 becomes 18446744073709551615 in
  // ID1.
  ID1 = static_cast<std::uint64_t>(static_cast<std::int64_t>(day));
  ID2 = static_cast<std::uint64_t>(static_cast<std::int64_t>(time));
  // The identity is already stored when ReadCSVFields or IsValid refuses the line, so a false
  // result here can leave the entry partly changed.
  Key = parser.GetField(3);
  if (!ReadCSVFields(parser)) return false;
  return IsValid();
}

bool BaseTrafficEntry::ReadRealField(const FileParser& parser, std::uint32_t index, double& value) {
  // A NaN default marks every case where the parser gave no number, and std::isfinite also rejects
  // an "inf" reading.
  const double read = parser.GetFieldAsDouble(index, std::numeric_limits<double>::quiet_NaN());
  if (std::isfinite(read)) {
    value = read;
    return true;
  }
  // The parser gives the default for a missing field and for "NA" (as
  // 0.0), but also for a number too large to represent; "inf" it reads as
  // infinite. Only the first two are values.
  const bool notAvailable = index >= parser.GetFieldCount() ||
                            FindStringNoCase(parser.GetField(index), parser.NotAvailableText) >= 0;
  // This branch is reached by a number too large to represent or by an infinite reading: the line
  // is refused and value keeps its old content.
  if (!notAvailable) return false;
  value = 0.0;
  return true;
}

bool BaseTrafficEntry::ReadUnsignedField(const FileParser& parser, std::uint32_t index,
                                         const char* name, std::uint32_t& value) {
  if (parser.GetFieldAsUnsigned(index, value)) return true;
  // For name "Count" and field "-3" the message is "Invalid Count '-3'!".
  AddMessage(FormatString("Invalid %s '%s'!", name, parser.GetField(index).c_str()), LevelError,
             GetTypeName(), "InitialiseFromCSV");
  return false;
}

void BaseTrafficEntry::ReportAction(MessageLevel level, const std::string& message) {
  AddMessage(message, level, GetTypeName(), "DoAction");
}

void BaseTrafficEntry::ReportProcessing() {
  // The codes print unsigned, so a negative day code read from the line shows in its 64-bit
  // wrapped form.
  ReportAction(LevelInfo,
               FormatString("Processing action: Day code: '%llu' Time code: '%llu' Fleet: '%s'...",
                            static_cast<unsigned long long>(ID1),
                            static_cast<unsigned long long>(ID2), Key.c_str()));
}

// ---- Output state ------------------------------------------------------------------------

bool BaseTrafficEntry::SetSingleHeaderData(Network* network, TrafficState* state) {
  const auto report = [this](const std::string& message) {
    AddMessage(message, LevelError, GetTypeName(), "SetSingleHeaderData");
  };
  // The fleet must exist in the network's Fleets before the state is touched; a null network or
  // state gets the same fleet message.
  if (network == nullptr || state == nullptr || !network->Fleets.FindObject(Key).Lock()) {
    report(FormatString("Fleet '%s' not found in network!", Key.c_str()));
    return false;
  }
  state->ID1 = ID1;
  state->ID2 = ID2;
  state->Key = Key;
  state->SetUnits(VehicleUnits);
  state->SetBaseYear(network->Base_Year);
  // A single-fleet list, so Key is the state's only fleet; the links come from the network, and a
  // failing SetLinks is ignored.
  state->SetFleetList({Key});
  static_cast<void>(state->SetLinks(network->Links));

  // The whole base year; a bound outside the window's range stays unset.
  TimeWindow& window = state->Period.Window;
  // The start is 00:00:00 on 1 January and the end 23:59:59 on 31 December of the state's base
  // year, both counted from window.BaseYear; the mask then follows the window.
  const auto year = static_cast<std::int32_t>(state->Base_Year);
  static_cast<void>(window.SetStart(DateTimeToSeconds(0, 0, 0, 1, 1, year, window.BaseYear)));
  static_cast<void>(window.SetEnd(DateTimeToSeconds(23, 59, 59, 31, 12, year, window.BaseYear)));
  static_cast<void>(state->Period.Mask.SetFromTimeWindow(window));

  // Held as a strong pointer to the end of the method, so the flow state stays alive while its PCU
  // values are read.
  const StrongPtr<TrafficState> flows(
      network->BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey));
  if (!flows) {
    report("Failed to set temporary traffic state header data!");
    return false;
  }
  // A fleet missing from the flow state gives an index past PCU_Values, and then a PCU value of
  // 0.0.
  const std::uint32_t flowColumn = flows->GetFleetIndex(Key);
  const double pcuValue =
      flowColumn < flows->PCU_Values.size() ? flows->PCU_Values[flowColumn] : 0.0;
  // The index is looked up in the output state itself rather than reusing flowColumn.
  static_cast<void>(state->SetPCUValue(state->GetFleetIndex(Key), pcuValue));
  return true;
}

bool BaseTrafficEntry::WriteOutputData(TrafficState* state, const std::string& outDirectory) {
  // Day 1, time 3 and fleet "car" give "1_3_car", to which MakeDataFileName adds the extension of
  // Out_Data_Type.
  const std::string name = FormatString("%llu_%llu_%s", static_cast<unsigned long long>(ID1),
                                        static_cast<unsigned long long>(ID2), Key.c_str());
  const std::string fileName = MakeDataFileName(name, Out_Data_Type);
  const std::string path = JoinFolderAndName(outDirectory, fileName);
  // A name that MakeDataFileName refused is never written, whatever the type.
  bool written = false;
  std::string reason;
  // CSV passes MakeDataFileName but has no writer here, so written stays false and the failure is
  // reported.
  if (state != nullptr && fileName != UndefinedString) {
    if (Out_Data_Type == DataTypeJSON) {
      written = state->WriteToFile(path, &reason);
    } else if (Out_Data_Type == DataTypeBIN) {
      written = state->WriteToBinaryFile(path, &reason);
    }
  }
  if (!written) {
    // The reason is the one the writer filled in, and it stays empty when no write was tried.
    AddMessage(FailedFileMessage("Failed to write output to", path, reason), LevelError,
               GetTypeName(), "WriteOutputData");
    return false;
  }
  AddMessage(FormatString("Written output to '%s'!", path.c_str()), LevelInfo, GetTypeName(),
             "WriteOutputData");
  return true;
}
