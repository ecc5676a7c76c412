#pragma once

// The fixed-route action ("FIX"): applies a partial traffic state read from
// the table's input folder (link values of one fleet whose routes are known)
// to the fleet's column of the network's flow state, by the partial state's
// own Default_Op, and writes the column afterwards.

#include <string>

#include "assignment/AssignmentEntry.h"

// The members of the FIX entry: those of every assignment kind and "Math_Op".
template <class T>
using FixedRouteAssignmentEntryJSONHandler = MathOpAssignmentEntryJSONHandler<T>;

class FixedRouteAssignmentEntry
    : public TrafficEntryKind<FixedRouteAssignmentEntry, MathOpAssignmentEntry,
                              FixedRouteAssignmentEntryJSONHandler> {
 public:
  FixedRouteAssignmentEntry() : TrafficEntryKind(ActionFixedRoute) {}

  [[nodiscard]] std::string GetTypeName() const override { return "FixedRouteAssignmentEntry"; }
  // Loads a partial traffic state (JSON or CSV) from the input folder and applies it; the graph is
  // not used.
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
};
