#pragma once

// The basic action ("BAS"): an all-or-nothing assignment of an
// origin-destination matrix read from the table's input folder. The modes
// are not read from the weekly traffic table, only from the JSON form.

#include <cstdint>
#include <ostream>
#include <string>

#include "assignment/AssignmentEntry.h"

template <class T>
class BasicAssignmentEntryJSONHandler;

class BasicAssignmentEntry : public TrafficEntryKind<BasicAssignmentEntry, MatrixAssignmentEntry,
                                                     BasicAssignmentEntryJSONHandler> {
 public:
  BasicAssignmentEntry() : TrafficEntryKind(ActionBasic) {}

  [[nodiscard]] std::string GetTypeName() const override { return "BasicAssignmentEntry"; }
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
  // Assign modes 2 and 4 route over the reversed graph.
  [[nodiscard]] bool NeedsReversedGraph() const override {
    return Assign_Mode == 2 || Assign_Mode == 4;
  }

  std::uint32_t Split_Count = 1;
  std::uint32_t Assign_Mode = 0;
  std::uint32_t Update_Mode = 4;

 protected:
  // "Assign_Mode", "Post_Mode", "Update_Mode", "Split_Count", "Filename".
  void WriteKindMembers(JSONMemberWriter& writer) const override;

 private:
  friend TrafficEntryKind;
  // Those of every matrix kind and the three modes and counts.
  void CopyMembers(const BasicAssignmentEntry& other);
};

template <class T>
class BasicAssignmentEntryJSONHandler : public MatrixAssignmentEntryJSONHandler<T> {
 public:
  explicit BasicAssignmentEntryJSONHandler(T* target = nullptr)
      : MatrixAssignmentEntryJSONHandler<T>(target) {}

 protected:
  void ReadMatrixKindUnsigned(T& entry, std::uint32_t value) override {
    if (this->MemberIs("Assign_Mode")) {
      entry.Assign_Mode = value;
    } else if (this->MemberIs("Split_Count")) {
      entry.Split_Count = value;
    } else if (this->MemberIs("Update_Mode")) {
      entry.Update_Mode = value;
    }
  }
};
