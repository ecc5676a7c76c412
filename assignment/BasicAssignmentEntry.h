#pragma once

// The basic action ("BAS"): an all-or-nothing assignment of an
// origin-destination matrix read from the table's input folder. The modes
// are not read from the weekly traffic table, only from the JSON form.

#include <cstdint>
#include <ostream>
#include <string>

#include "assignment/AssignmentEntry.h"

class BasicAssignmentEntry : public AssignmentEntry {
 public:
  BasicAssignmentEntry() : AssignmentEntry(ActionBasic) {}
  BasicAssignmentEntry(const BasicAssignmentEntry&) = default;
  BasicAssignmentEntry& operator=(const BasicAssignmentEntry&) = default;
  ~BasicAssignmentEntry() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "BasicAssignmentEntry"; }
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // "Type", "ID1", "ID2", "Key", "In_Data_Type", "Out_Data_Type",
  // "Assign_Mode", "Post_Mode", "Update_Mode", "Split_Count", "Filename",
  // "Scale_Factor".
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  void Copy(const BaseTrafficEntry* other) override;
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
  [[nodiscard]] bool NeedsForwardGraph() const override { return true; }
  // Assign modes 2 and 4 route over the reversed graph.
  [[nodiscard]] bool NeedsReversedGraph() const override {
    return Assign_Mode == 2 || Assign_Mode == 4;
  }

  std::uint32_t Post_Mode = 1;
  std::uint32_t Split_Count = 1;
  std::uint32_t Assign_Mode = 0;
  std::uint32_t Update_Mode = 4;

 protected:
  [[nodiscard]] std::uint32_t GetCSVFieldCount() const override { return 8; }
};

template <class T>
class BasicAssignmentEntryJSONHandler : public AssignmentEntryJSONHandler<T> {
 public:
  explicit BasicAssignmentEntryJSONHandler(T* target = nullptr)
      : AssignmentEntryJSONHandler<T>(target) {}

 protected:
  void ReadKindUnsigned(T& entry, std::uint32_t value) override {
    if (this->MemberIs("Assign_Mode")) {
      entry.Assign_Mode = value;
    } else if (this->MemberIs("Post_Mode")) {
      entry.Post_Mode = value;
    } else if (this->MemberIs("Split_Count")) {
      entry.Split_Count = value;
    } else if (this->MemberIs("Update_Mode")) {
      entry.Update_Mode = value;
    }
  }
};
