#pragma once

// The Frank-Wolfe action ("FWO"): an equilibrium assignment of an
// origin-destination matrix read from the table's input folder, with its
// iteration limits and convergence criteria.

#include <cstdint>
#include <ostream>
#include <string>

#include "assignment/AssignmentEntry.h"

template <class T>
class FrankWolfeAssignmentEntryJSONHandler;

class FrankWolfeAssignmentEntry
    : public TrafficEntryKind<FrankWolfeAssignmentEntry, MatrixAssignmentEntry,
                              FrankWolfeAssignmentEntryJSONHandler> {
 public:
  FrankWolfeAssignmentEntry() : TrafficEntryKind(ActionFrankWolfe) {}

  [[nodiscard]] std::string GetTypeName() const override { return "FrankWolfeAssignmentEntry"; }
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;

  std::uint32_t Max_Iter = 20;
  std::uint32_t Lambda_Iter = 20;
  double Conv_Crit = 0.001;
  double Lambda_Crit = 0.001;

 protected:
  [[nodiscard]] std::uint32_t GetCSVFieldCount() const override { return 13; }
  // Fields 5 to 8, then 9 Max_Iter, 10 Lambda_Iter, 11 Conv_Crit, 12 Lambda_Crit.
  bool ReadCSVFields(const FileParser& parser) override;
  // "Post_Mode", "Filename", "Max_Iter", "Lambda_Iter", "Conv_Crit", "Lambda_Crit".
  void WriteKindMembers(JSONMemberWriter& writer) const override;

 private:
  friend TrafficEntryKind;
  // Those of every matrix kind and the iteration limits and criteria.
  void CopyMembers(const FrankWolfeAssignmentEntry& other);
};

template <class T>
class FrankWolfeAssignmentEntryJSONHandler : public MatrixAssignmentEntryJSONHandler<T> {
 public:
  explicit FrankWolfeAssignmentEntryJSONHandler(T* target = nullptr)
      : MatrixAssignmentEntryJSONHandler<T>(target) {}

 protected:
  void ReadMatrixKindUnsigned(T& entry, std::uint32_t value) override {
    if (this->MemberIs("Max_Iter")) {
      entry.Max_Iter = value;
    } else if (this->MemberIs("Lambda_Iter")) {
      entry.Lambda_Iter = value;
    }
  }
  void ReadKindReal(T& entry, double value) override {
    if (this->MemberIs("Conv_Crit")) {
      entry.Conv_Crit = value;
    } else if (this->MemberIs("Lambda_Crit")) {
      entry.Lambda_Crit = value;
    }
  }
};
