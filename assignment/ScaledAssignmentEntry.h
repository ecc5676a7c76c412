#pragma once

// The scaled action ("SCA"): takes the output that another period's action
// wrote for the fleet (day Day_ID, time Time_ID, fleet UC_ID) from the
// table's output folder, multiplies it by Scale_Factor and writes it as this
// period's output.

#include <cstdint>
#include <ostream>
#include <string>

#include "assignment/BaseTrafficEntry.h"

template <class T>
class ScaledAssignmentEntryJSONHandler;

class ScaledAssignmentEntry : public TrafficEntryKind<ScaledAssignmentEntry, BaseTrafficEntry,
                                                      ScaledAssignmentEntryJSONHandler> {
 public:
  ScaledAssignmentEntry() : TrafficEntryKind(ActionScaled, DataTypeUnknown) {}

  [[nodiscard]] std::string GetTypeName() const override { return "ScaledAssignmentEntry"; }
  // Both data types lie in 1 to 5 and UC_ID is the entry's own fleet: the
  // output file of another fleet is never read.
  [[nodiscard]] bool IsValid() const override;
  // "Type", "ID1", "ID2", "Key", "In_Data_Type", "Out_Data_Type", "Day_ID",
  // "Time_ID", "UC_ID", "Scale_Factor".
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  // Reads the source output from `outDirectory`, scales it and writes it as
  // this period's output; the input folder and the graph are not used.
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
  // "<Day_ID>|<Time_ID>|<Key>": the key of the source action in the table.
  [[nodiscard]] std::string GetInputFileName() const override;
  [[nodiscard]] bool IsModelAction() const override { return false; }
  [[nodiscard]] bool NeedsForwardGraph() const override { return false; }
  [[nodiscard]] bool IsScaleAction() const override { return true; }
  [[nodiscard]] bool NeedsReversedGraph() const override { return false; }

  void SetUCID(const std::string& fleet) { UC_ID = fleet; }
  [[nodiscard]] const std::string& GetUCID() const { return UC_ID; }

  double Scale_Factor = 1.0;
  std::uint32_t Day_ID = 0;
  std::uint32_t Time_ID = 0;

 protected:
  // Field 11 may be left out: the fleet is then the entry's own.
  [[nodiscard]] std::uint32_t GetCSVFieldCount() const override { return 11; }
  // Fields 5 Scale_Factor, 7 In_Data_Type, 8 Out_Data_Type, 9 Day_ID,
  // 10 Time_ID, 11 UC_ID ("NA" or missing: the entry's own fleet).
  bool ReadCSVFields(const FileParser& parser) override;

 private:
  friend TrafficEntryKind;
  // The identity, data types, Day_ID, Time_ID, UC_ID and Scale_Factor of `other`.
  void CopyMembers(const ScaledAssignmentEntry& other);

  std::string UC_ID = UndefinedString;
};

template <class T>
class ScaledAssignmentEntryJSONHandler : public TrafficEntryJSONHandler<T> {
 public:
  explicit ScaledAssignmentEntryJSONHandler(T* target = nullptr)
      : TrafficEntryJSONHandler<T>(target) {}

 protected:
  void ReadUnsigned(T& entry, std::uint32_t value) override {
    if (this->ReadDataType(entry, value)) return;
    if (this->MemberIs("Day_ID")) {
      entry.Day_ID = value;
    } else if (this->MemberIs("Time_ID")) {
      entry.Time_ID = value;
    }
  }
  void ReadReal(T& entry, double value) override {
    if (this->MemberIs("Scale_Factor")) entry.Scale_Factor = value;
  }
  bool ReadText(T& entry, const std::string& text) override {
    if (!this->MemberIs("UC_ID")) return false;
    entry.SetUCID(text);
    return true;
  }
};
