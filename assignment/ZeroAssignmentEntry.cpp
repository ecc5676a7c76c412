/*
 * Implements the zero action: validation, JSON and CSV field handling, and DoAction, which writes
 * a state carrying only network header data.
 */
#include "assignment/ZeroAssignmentEntry.h"

#include "network/TrafficState.h"

bool ZeroAssignmentEntry::IsValid() const {
  // The output type must lie between DataTypeNA and DataTypeCSV, and the entry must have a local
  // key.
  return Out_Data_Type >= DataTypeNA && Out_Data_Type <= DataTypeCSV && HasLocalKey();
}

bool ZeroAssignmentEntry::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteEntryIdentity(writer);
  writer.Uint64("Out_Data_Type", Out_Data_Type);
  return writer.WriteObject(stream);
}

bool ZeroAssignmentEntry::ReadCSVFields(const FileParser& parser) {
  Out_Data_Type = ParseDataType(parser.GetField(8));
  return true;
}

bool ZeroAssignmentEntry::DoAction(Network* network, const std::string& /*inDirectory*/,
                                   const std::string& outDirectory, WeakPtr<NetworkBGL> /*graph*/) {
  ReportProcessing();
  TrafficState output;
  // Without header data nothing is written.
  if (!SetSingleHeaderData(network, &output)) return false;
  return WriteOutputData(&output, outDirectory);
}
