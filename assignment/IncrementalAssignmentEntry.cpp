#include "assignment/IncrementalAssignmentEntry.h"

bool IncrementalAssignmentEntry::ReadFromJSON(const std::string& text) {
  IncrementalAssignmentEntryJSONHandler<IncrementalAssignmentEntry> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

bool IncrementalAssignmentEntry::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteEntryIdentity(writer);
  writer.Uint64("In_Data_Type", In_Data_Type);
  writer.Uint64("Out_Data_Type", Out_Data_Type);
  writer.Uint64("Post_Mode", Post_Mode);
  writer.String("Filename", Filename);
  writer.Double("Scale_Factor", Scale_Factor);
  return writer.WriteObject(stream);
}

void IncrementalAssignmentEntry::Copy(const BaseTrafficEntry* other) {
  const auto* source = dynamic_cast<const IncrementalAssignmentEntry*>(other);
  if (source == nullptr || source == this) return;
  CopyAssignmentMembers(*source);
  Post_Mode = source->Post_Mode;
}

bool IncrementalAssignmentEntry::DoAction(Network* /*network*/, const std::string& /*inDirectory*/,
                                          const std::string& /*outDirectory*/,
                                          WeakPtr<NetworkBGL> /*graph*/) {
  // The incremental assignment of the matrix runs here (RunAssignmentFrame).
  ReportAction(LevelError, "Incremental assignment is not available in this build!");
  return false;
}
