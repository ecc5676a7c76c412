#include "assignment/FixedRouteAssignmentEntry.h"

bool FixedRouteAssignmentEntry::ReadFromJSON(const std::string& text) {
  FixedRouteAssignmentEntryJSONHandler<FixedRouteAssignmentEntry> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

void FixedRouteAssignmentEntry::Copy(const BaseTrafficEntry* other) {
  const auto* source = dynamic_cast<const FixedRouteAssignmentEntry*>(other);
  if (source == nullptr || source == this) return;
  CopyMathOpMembers(*source);
}

bool FixedRouteAssignmentEntry::DoAction(Network* /*network*/, const std::string& /*inDirectory*/,
                                      const std::string& /*outDirectory*/,
                                      WeakPtr<NetworkBGL> /*graph*/) {
  // The assignment of this kind runs here.
  ReportAction(LevelError, "Action is not available in this build!");
  return false;
}
