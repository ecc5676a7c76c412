#pragma once

// The zero action ("ZER"): writes a state in which the entry's fleet has no
// traffic on any link. It reads no input (In_Data_Type is "NA").

#include <cstdint>
#include <ostream>
#include <string>

#include "assignment/BaseTrafficEntry.h"

template <class T>
class ZeroAssignmentEntryJSONHandler;

class ZeroAssignmentEntry : public TrafficEntryKind<ZeroAssignmentEntry, BaseTrafficEntry,
                                                    ZeroAssignmentEntryJSONHandler> {
 public:
  ZeroAssignmentEntry() : TrafficEntryKind(ActionZero, DataTypeNA) {}

  [[nodiscard]] std::string GetTypeName() const override { return "ZeroAssignmentEntry"; }
  // Out_Data_Type lies in 1 to 5.
  [[nodiscard]] bool IsValid() const override;
  // "Type", "ID1", "ID2", "Key", "Out_Data_Type".
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;
  // Writes a one-fleet state of zeros over every network link; the input
  // folder and the graph are not used.
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> graph) override;
  [[nodiscard]] std::string GetInputFileName() const override { return UndefinedString; }
  [[nodiscard]] bool IsModelAction() const override { return false; }
  [[nodiscard]] bool NeedsForwardGraph() const override { return false; }
  [[nodiscard]] bool IsScaleAction() const override { return false; }
  [[nodiscard]] bool NeedsReversedGraph() const override { return false; }

 protected:
  [[nodiscard]] std::uint32_t GetCSVFieldCount() const override { return 8; }
  // Field 8: Out_Data_Type.
  bool ReadCSVFields(const FileParser& parser) override;
};

template <class T>
class ZeroAssignmentEntryJSONHandler : public TrafficEntryJSONHandler<T> {
 public:
  explicit ZeroAssignmentEntryJSONHandler(T* target = nullptr)
      : TrafficEntryJSONHandler<T>(target) {}

 protected:
  void ReadUnsigned(T& entry, std::uint32_t value) override {
    if (this->MemberIs("Out_Data_Type")) entry.Out_Data_Type = value;
  }
};
