/*
 * Reads, writes, checks and runs a scaled action. Its settings come from JSON through
 * ScaledAssignmentEntryJSONHandler or from CSV fields through ReadCSVFields. DoAction loads a
 * single-fleet traffic state that an earlier action wrote to the output folder. It copies that
 * state's fleet into a new state built from the network's header, multiplies it by Scale_Factor
 * and writes it with WriteOutputData.
 */
#include "assignment/ScaledAssignmentEntry.h"

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/InputFile.h"
#include "core/StringUtils.h"
#include "network/TrafficState.h"

bool ScaledAssignmentEntry::IsValid() const {
  // UC_ID must equal the entry's own Key under natural comparison, so a valid entry reads back its
  // own fleet.
  return HasValidDataTypes() && HasLocalKey() &&
         StringNaturalCompare(UC_ID.c_str(), Key.c_str()) == 0;
}

bool ScaledAssignmentEntry::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteEntryIdentity(writer);
  writer.Uint64("In_Data_Type", In_Data_Type);
  writer.Uint64("Out_Data_Type", Out_Data_Type);
  writer.Uint64("Day_ID", Day_ID);
  writer.Uint64("Time_ID", Time_ID);
  writer.String("UC_ID", UC_ID);
  writer.Double("Scale_Factor", Scale_Factor);
  return writer.WriteObject(stream);
}

void ScaledAssignmentEntry::CopyMembers(const ScaledAssignmentEntry& other) {
  BaseTrafficEntry::CopyMembers(other);
  Day_ID = other.Day_ID;
  Time_ID = other.Time_ID;
  UC_ID = other.UC_ID;
  Scale_Factor = other.Scale_Factor;
}

std::string ScaledAssignmentEntry::GetInputFileName() const {
  // This table key joins the parts with '|' and uses Key: day 2, time 7, key "CAR" gives
  // "2|7|CAR". The file that DoAction reads instead joins them with '_' and uses UC_ID.
  return FormatString("%u|%u|%s", Day_ID, Time_ID, Key.c_str());
}

bool ScaledAssignmentEntry::ReadCSVFields(const FileParser& parser) {
  if (!ReadRealField(parser, 5, Scale_Factor)) return false;
  In_Data_Type = ParseDataType(parser.GetField(7));
  Out_Data_Type = ParseDataType(parser.GetField(8));
  if (!ReadUnsignedField(parser, 9, "Day_ID", Day_ID) ||
      !ReadUnsignedField(parser, 10, "Time_ID", Time_ID)) {
    return false;
  }
  const std::string& fleet = parser.GetField(11);
  // GetFieldCount() of 11 or fewer means there is no field at index 11. For example, with exactly
  // 11 fields UC_ID becomes Key.
  const bool ownFleet =
      parser.GetFieldCount() <= 11 || StringNaturalCompare(fleet.c_str(), NotAvailableString) == 0;
  UC_ID = ownFleet ? Key : fleet;
  return true;
}

bool ScaledAssignmentEntry::DoAction(Network* network, const std::string& /*inDirectory*/,
                                     const std::string& outDirectory,
                                     WeakPtr<NetworkBGL> /*graph*/) {
  ReportProcessing();

  TrafficState source;
  if (Handler != nullptr) source.SetHandler(Handler);
  // Day 1, time 3, UC_ID "HGV" gives "1_3_HGV". MakeDataFileName then turns that into the file
  // name for In_Data_Type.
  const std::string sourceName = FormatString("%u_%u_%s", Day_ID, Time_ID, UC_ID.c_str());
  const std::string sourcePath =
      JoinFolderAndName(outDirectory, MakeDataFileName(sourceName, In_Data_Type));
  // Any other In_Data_Type leaves this false and ends in the read error below.
  bool loaded = false;
  if (In_Data_Type == DataTypeJSON) {
    loaded = source.ReadFromFile(sourcePath);
  } else if (In_Data_Type == DataTypeBIN) {
    // The binary form holds only the cells: the fleet and the links come
    // from the network (the result is not needed; a state without them
    // takes no cells).
    static_cast<void>(SetSingleHeaderData(network, &source));
    loaded = source.ReadFromBinaryFile(sourcePath);
  } else if (In_Data_Type == DataTypeCSV) {
    loaded = source.ReadFromCSV(sourcePath);
  }
  if (!loaded) {
    ReportAction(LevelError, FailedFileMessage("Could not read traffic state", sourcePath,
                                               InputReadFailureReason(sourcePath)));
    return false;
  }
  ReportAction(LevelInfo, FormatString("Loaded traffic state '%s'", sourcePath.c_str()));
  ReportAction(LevelInfo, FormatString("Scale factor set : %.4f.", Scale_Factor));

  // The copy below takes just the UC_ID column, so a state holding more fleets is refused.
  if (source.GetFleetCount() != 1) {
    ReportAction(LevelError,
                 "A multi-fleet state was loaded, when a single-fleet state was expected!");
    return false;
  }
  TrafficState output;
  if (!SetSingleHeaderData(network, &output)) {
    ReportAction(LevelError, "Failed to set output header data from network!");
    return false;
  }
  // The copy uses a factor of 1.0. The scaling is done once, by the multiplication after it.
  if (!output.CopyFleetData(source, UC_ID, false, 1.0)) {
    ReportAction(LevelError, "Failed to copy base data to output!");
    return false;
  }
  output *= Scale_Factor;
  return WriteOutputData(&output, outDirectory);
}
