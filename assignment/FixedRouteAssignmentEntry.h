#pragma once

// The fixed-route action ("FIX"): applies a partial traffic state read from
// the table's input folder (link values of one fleet whose routes are known)
// to the fleet's column of the network's flow state, by the partial state's
// own Default_Op, and writes the column afterwards.

#include <string>

#include "assignment/AssignmentEntry.h"

class FixedRouteAssignmentEntry : public MathOpAssignmentEntry {
 public:
  FixedRouteAssignmentEntry() : MathOpAssignmentEntry(ActionFixedRoute) {}
  FixedRouteAssignmentEntry(const FixedRouteAssignmentEntry&) = default;
  FixedRouteAssignmentEntry& operator=(const FixedRouteAssignmentEntry&) = default;
  ~FixedRouteAssignmentEntry() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "FixedRouteAssignmentEntry"; }
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  void Copy(const BaseTrafficEntry* other) override;
  // Loads a partial traffic state (JSON or CSV) from the input folder and applies it; the graph is
  // not used.
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
};

template <class T>
class FixedRouteAssignmentEntryJSONHandler : public MathOpAssignmentEntryJSONHandler<T> {
 public:
  explicit FixedRouteAssignmentEntryJSONHandler(T* target = nullptr)
      : MathOpAssignmentEntryJSONHandler<T>(target) {}
};
