#pragma once

// The pre-load action ("PRE"): merges a traffic state read from the table's
// input folder into the network's flow state, cell by cell by the state's own
// Default_Op, and writes the fleet's flows afterwards.

#include <string>

#include "assignment/AssignmentEntry.h"

class PreloadAssignmentEntry : public MathOpAssignmentEntry {
 public:
  PreloadAssignmentEntry() : MathOpAssignmentEntry(ActionPreload) {}
  PreloadAssignmentEntry(const PreloadAssignmentEntry&) = default;
  PreloadAssignmentEntry& operator=(const PreloadAssignmentEntry&) = default;
  ~PreloadAssignmentEntry() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "PreloadAssignmentEntry"; }
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  void Copy(const BaseTrafficEntry* other) override;
  // Loads a traffic state (JSON, binary or CSV) from the input folder and applies it; the graph is
  // not used.
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
};

template <class T>
class PreloadAssignmentEntryJSONHandler : public MathOpAssignmentEntryJSONHandler<T> {
 public:
  explicit PreloadAssignmentEntryJSONHandler(T* target = nullptr)
      : MathOpAssignmentEntryJSONHandler<T>(target) {}
};
