#include "assignment/PreloadAssignmentEntry.h"

bool PreloadAssignmentEntry::ReadFromJSON(const std::string& text) {
  PreloadAssignmentEntryJSONHandler<PreloadAssignmentEntry> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

void PreloadAssignmentEntry::Copy(const BaseTrafficEntry* other) {
  const auto* source = dynamic_cast<const PreloadAssignmentEntry*>(other);
  if (source == nullptr || source == this) return;
  CopyMathOpMembers(*source);
}

bool PreloadAssignmentEntry::DoAction(Network* /*network*/, const std::string& /*inDirectory*/,
                                      const std::string& /*outDirectory*/,
                                      WeakPtr<NetworkBGL> /*graph*/) {
  // The assignment of this kind runs here.
  ReportAction(LevelError, "Action is not available in this build!");
  return false;
}
