#pragma once

// The incremental action ("INC"): an incremental assignment of an
// origin-destination matrix read from the table's input folder. Post_Mode is
// not read from the weekly traffic table, only from the JSON form.

#include <string>

#include "assignment/AssignmentEntry.h"

// The members of the INC entry: those of every matrix kind.
template <class T>
using IncrementalAssignmentEntryJSONHandler = MatrixAssignmentEntryJSONHandler<T>;

class IncrementalAssignmentEntry
    : public TrafficEntryKind<IncrementalAssignmentEntry, MatrixAssignmentEntry,
                              IncrementalAssignmentEntryJSONHandler> {
 public:
  IncrementalAssignmentEntry() : TrafficEntryKind(ActionIncremental) {}

  [[nodiscard]] std::string GetTypeName() const override { return "IncrementalAssignmentEntry"; }
  // The assignment builds its own forward graph: the one handed in is not used.
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
};
