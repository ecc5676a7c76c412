#pragma once

// The Frank-Wolfe action ("FWO"): an equilibrium assignment of an
// origin-destination matrix read from the table's input folder, with its
// iteration limits and convergence criteria.

#include <cstdint>
#include <ostream>
#include <string>

#include "assignment/AssignmentEntry.h"

class FrankWolfeAssignmentEntry : public AssignmentEntry {
 public:
  FrankWolfeAssignmentEntry() : AssignmentEntry(ActionFrankWolfe) {}
  FrankWolfeAssignmentEntry(const FrankWolfeAssignmentEntry&) = default;
  FrankWolfeAssignmentEntry& operator=(const FrankWolfeAssignmentEntry&) = default;
  ~FrankWolfeAssignmentEntry() override = default;

  [[nodiscard]] std::string GetTypeName() const override { return "FrankWolfeAssignmentEntry"; }
  [[nodiscard]] bool ReadFromJSON(const std::string& text) override;
  // "Type", "ID1", "ID2", "Key", "In_Data_Type", "Out_Data_Type",
  // "Post_Mode", "Filename", "Max_Iter", "Lambda_Iter", "Conv_Crit",
  // "Lambda_Crit", "Scale_Factor".
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  void Copy(const BaseTrafficEntry* other) override;
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
  [[nodiscard]] bool NeedsForwardGraph() const override { return true; }
  [[nodiscard]] bool NeedsReversedGraph() const override { return false; }

  std::uint32_t Post_Mode = 1;
  std::uint32_t Max_Iter = 20;
  std::uint32_t Lambda_Iter = 20;
  double Conv_Crit = 0.001;
  double Lambda_Crit = 0.001;

 protected:
  [[nodiscard]] std::uint32_t GetCSVFieldCount() const override { return 13; }
  // Fields 5 to 8, then 9 Max_Iter, 10 Lambda_Iter, 11 Conv_Crit, 12 Lambda_Crit.
  bool ReadCSVFields(const FileParser& parser) override;
};

template <class T>
class FrankWolfeAssignmentEntryJSONHandler : public AssignmentEntryJSONHandler<T> {
 public:
  explicit FrankWolfeAssignmentEntryJSONHandler(T* target = nullptr)
      : AssignmentEntryJSONHandler<T>(target) {}

 protected:
  void ReadKindUnsigned(T& entry, std::uint32_t value) override {
    if (this->MemberIs("Post_Mode")) {
      entry.Post_Mode = value;
    } else if (this->MemberIs("Max_Iter")) {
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
