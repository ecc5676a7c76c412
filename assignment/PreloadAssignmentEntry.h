#pragma once

// The pre-load action ("PRE"): merges a traffic state read from the table's
// input folder into the network's flow state, cell by cell by the state's own
// Default_Op, and writes the fleet's flows afterwards.

#include <string>

#include "assignment/AssignmentEntry.h"

// The members of the PRE entry: those of every assignment kind and "Math_Op".
template <class T>
using PreloadAssignmentEntryJSONHandler = MathOpAssignmentEntryJSONHandler<T>;

class PreloadAssignmentEntry
    : public TrafficEntryKind<PreloadAssignmentEntry, MathOpAssignmentEntry,
                              PreloadAssignmentEntryJSONHandler> {
 public:
  PreloadAssignmentEntry() : TrafficEntryKind(ActionPreload) {}

  [[nodiscard]] std::string GetTypeName() const override { return "PreloadAssignmentEntry"; }
  // Loads a traffic state (JSON, binary or CSV) from the input folder and applies it; the graph is
  // not used.
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
};
