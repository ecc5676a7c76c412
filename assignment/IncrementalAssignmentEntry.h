#pragma once

// The incremental action ("INC"): an incremental assignment of an
// origin-destination matrix read from the table's input folder. Post_Mode is
// not read from the weekly traffic table, only from the JSON form.

#include <cstdint>
#include <ostream>
#include <string>

#include "assignment/AssignmentEntry.h"

class IncrementalAssignmentEntry : public AssignmentEntry {
 public:
  IncrementalAssignmentEntry() : AssignmentEntry(ActionIncremental) {}
  IncrementalAssignmentEntry(const IncrementalAssignmentEntry&) = default;
  IncrementalAssignmentEntry& operator=(const IncrementalAssignmentEntry&) = default;
  ~IncrementalAssignmentEntry() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "IncrementalAssignmentEntry"; }
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // "Type", "ID1", "ID2", "Key", "In_Data_Type", "Out_Data_Type",
  // "Post_Mode", "Filename", "Scale_Factor".
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  void Copy(const BaseTrafficEntry* other) override;
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
  [[nodiscard]] bool NeedsForwardGraph() const override { return true; }
  [[nodiscard]] bool NeedsReversedGraph() const override { return false; }

  std::uint32_t Post_Mode = 1;

 protected:
  [[nodiscard]] std::uint32_t GetCSVFieldCount() const override { return 8; }
};

template <class T>
class IncrementalAssignmentEntryJSONHandler : public AssignmentEntryJSONHandler<T> {
 public:
  explicit IncrementalAssignmentEntryJSONHandler(T* target = nullptr)
      : AssignmentEntryJSONHandler<T>(target) {}

 protected:
  void ReadKindUnsigned(T& entry, std::uint32_t value) override {
    if (this->MemberIs("Post_Mode")) entry.Post_Mode = value;
  }
};
