#include "assignment/BasicAssignmentEntry.h"

bool BasicAssignmentEntry::ReadFromJSON(const std::string& text) {
  BasicAssignmentEntryJSONHandler<BasicAssignmentEntry> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

bool BasicAssignmentEntry::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteEntryIdentity(writer);
  writer.Uint64("In_Data_Type", In_Data_Type);
  writer.Uint64("Out_Data_Type", Out_Data_Type);
  writer.Uint64("Assign_Mode", Assign_Mode);
  writer.Uint64("Post_Mode", Post_Mode);
  writer.Uint64("Update_Mode", Update_Mode);
  writer.Uint64("Split_Count", Split_Count);
  writer.String("Filename", Filename);
  writer.Double("Scale_Factor", Scale_Factor);
  return writer.WriteObject(stream);
}

void BasicAssignmentEntry::Copy(const BaseTrafficEntry* other) {
  const auto* source = dynamic_cast<const BasicAssignmentEntry*>(other);
  if (source == nullptr || source == this) return;
  CopyAssignmentMembers(*source);
  Post_Mode = source->Post_Mode;
  Split_Count = source->Split_Count;
  Assign_Mode = source->Assign_Mode;
  Update_Mode = source->Update_Mode;
}

bool BasicAssignmentEntry::DoAction(Network* /*network*/, const std::string& /*inDirectory*/,
                                    const std::string& /*outDirectory*/,
                                    WeakPtr<NetworkBGL> /*graph*/) {
  // The all-or-nothing assignment of the matrix runs here (RunAssignmentFrame).
  ReportAction(LevelError, "Basic assignment is not available in this build!");
  return false;
}
