#pragma once

// The five assignment actions (PRE, FIX, FWO, INC, BAS): entries that load a
// demand file from the table's input folder, scale it, assign it to the
// network and write their fleet's final flows. AssignmentEntry holds what
// they share: the input file (Filename, Scale_Factor), the validity rule,
// the fields 5 to 8 of their "Entry" lines, the frame of their JSON objects
// and the common frame of DoAction in which each kind fills its own steps
// (AssignmentSteps). MathOpAssignmentEntry adds what PRE and FIX share,
// MatrixAssignmentEntry what FWO, INC and BAS share.

#include <cstdint>
#include <ostream>
#include <string>

#include "assignment/BaseTrafficEntry.h"

// The steps of one kind of assignment action inside RunAssignmentFrame. An
// implementation holds the demand object (built with "UNDEFINED!" texts and
// PCU value 1.0, and given the entry's message handler when one is set) and
// the assignment object, both locals of one DoAction.
class AssignmentSteps {
 public:
  AssignmentSteps() = default;
  AssignmentSteps(const AssignmentSteps&) = delete;
  AssignmentSteps& operator=(const AssignmentSteps&) = delete;
  virtual ~AssignmentSteps() = default;

  // True for origin-destination matrices ("Loaded matrix    :'%s'."), false
  // for traffic states and partial traffic states ("Loaded partial traffic
  // state :'%s'.").
  [[nodiscard]] virtual bool IsMatrixDemand() const = 0;
  // Loads the demand object from the input path by the entry's
  // In_Data_Type; false when the load failed (a data type the kind does not
  // read included).
  virtual bool LoadDemand(const std::string& inputPath) = 0;
  // The demand object's Key := fleet, its PCU value := pcuValue (already
  // clamped into 0 to 10), its values x scaleFactor.
  virtual void PrepareDemand(const std::string& fleet, double pcuValue, double scaleFactor) = 0;
  // Builds the assignment over the network and the demand, moves the
  // messages the assignment kept into `entryLog` and removes them from it.
  // FIX and PRE also run their assignment here. False when the assignment
  // has failed (the frame then halts with its ERROR).
  virtual bool BuildAssignment(ErrorManager& entryLog) = 0;
  // Runs an assignment that BuildAssignment only built (FWO, INC, BAS),
  // with the entry's handler lent to it when one is set; false when the
  // assignment ends marked failed (it has reported why). Kinds that ran in
  // BuildAssignment keep the default.
  virtual bool RunAssignment(MessageHandler /*handler*/) { return true; }
  // The flow state whose column of the entry's fleet is the action's
  // output; null when there is none.
  [[nodiscard]] virtual const TrafficState* GetFinalFlows() const = 0;

  // Moves the records that `assignment` kept into `entryLog` (which hands
  // them to its handler when it has one) and removes them from `assignment`.
  static void MoveMessages(ErrorManager& assignment, ErrorManager& entryLog);
  // The network's base flow state (3000000, 3000000); null without a network
  // or when it has none. The network's state manager keeps it alive.
  [[nodiscard]] static TrafficState* GetNetworkFlows(const Network* network);
};

// The steps of the two actions whose assignment changes the network's flow
// state in place (PRE, FIX): the demand is a state of link values, the
// assignment runs as soon as it is built, and the final flows are the
// network's own.
template <class Demand>
class InPlaceAssignmentSteps : public AssignmentSteps {
 public:
  // The demand reports through the entry's handler when it has one.
  InPlaceAssignmentSteps(BaseTrafficEntry& entry, Network* network)
      : m_entry(entry), m_network(network) {
    if (entry.Handler != nullptr) m_demand.SetHandler(entry.Handler);
  }

  [[nodiscard]] bool IsMatrixDemand() const override { return false; }
  [[nodiscard]] const TrafficState* GetFinalFlows() const override {
    return GetNetworkFlows(m_network);
  }

 protected:
  // Runs the assignment built over the demand and moves its messages into
  // the entry's log; false when it failed.
  template <class Assignment>
  static bool RunAtOnce(Assignment& assignment, ErrorManager& entryLog) {
    assignment.Failed = !assignment.Assign();
    MoveMessages(assignment, entryLog);
    return !assignment.Failed;
  }

  BaseTrafficEntry& m_entry;
  Network* m_network;
  Demand m_demand;
};

class AssignmentEntry : public BaseTrafficEntry {
 public:
  AssignmentEntry(const AssignmentEntry&) = default;
  AssignmentEntry& operator=(const AssignmentEntry&) = default;
  ~AssignmentEntry() override = default;

  // In_Data_Type and Out_Data_Type lie in 1 to 5 and Filename names a local
  // file (not empty, not "UNDEFINED!").
  [[nodiscard]] bool IsValid() const override;
  // MakeDataFileName of Filename and In_Data_Type: the file that must exist
  // in the table's input folder.
  [[nodiscard]] std::string GetInputFileName() const override;
  [[nodiscard]] bool IsModelAction() const override { return true; }
  [[nodiscard]] bool IsScaleAction() const override { return false; }
  // "Type", "ID1", "ID2", "Key", "In_Data_Type", "Out_Data_Type", the
  // kind's members (WriteKindMembers), "Scale_Factor".
  bool WriteToJSON(std::ostream& stream, std::uint32_t level) const override;

  double Scale_Factor = 1.0;
  std::string Filename = UndefinedString;

 protected:
  explicit AssignmentEntry(std::uint32_t actionType)
      : BaseTrafficEntry(actionType, DataTypeUnknown) {}

  // The identity, data types, Scale_Factor and Filename of `other`.
  void CopyMembers(const AssignmentEntry& other);
  // Fields 5 Scale_Factor, 6 Filename, 7 In_Data_Type, 8 Out_Data_Type.
  bool ReadCSVFields(const FileParser& parser) override;
  // The JSON members between the data types and "Scale_Factor", in the
  // kind's order; "Filename" alone unless the kind has more.
  virtual void WriteKindMembers(JSONMemberWriter& writer) const;

  // The common frame of an assignment action (method "DoAction"): reports
  // the action, loads the demand from the input folder, scales it, builds
  // and runs the assignment, and writes the fleet's final flows as the
  // period's output. False after every failure, which it has reported.
  bool RunAssignmentFrame(Network* network, const std::string& inDirectory,
                          const std::string& outDirectory, AssignmentSteps& steps);
};

// The members that every assignment kind reads: "In_Data_Type",
// "Out_Data_Type", "Filename" and "Scale_Factor". Kinds add theirs in
// ReadKindUnsigned and ReadKindReal.
template <class T>
class AssignmentEntryJSONHandler : public TrafficEntryJSONHandler<T> {
 public:
  explicit AssignmentEntryJSONHandler(T* target = nullptr) : TrafficEntryJSONHandler<T>(target) {}

 protected:
  void ReadUnsigned(T& entry, std::uint32_t value) override {
    if (!this->ReadDataType(entry, value)) ReadKindUnsigned(entry, value);
  }
  void ReadReal(T& entry, double value) override {
    if (this->MemberIs("Scale_Factor")) {
      entry.Scale_Factor = value;
    } else {
      ReadKindReal(entry, value);
    }
  }
  bool ReadText(T& entry, const std::string& text) override {
    if (!this->MemberIs("Filename")) return false;
    entry.Filename = text;
    return true;
  }

  virtual void ReadKindUnsigned(T& /*entry*/, std::uint32_t /*value*/) {}
  virtual void ReadKindReal(T& /*entry*/, double /*value*/) {}
};

// The two actions that apply link values to the network's flow state in
// place (PRE a traffic state, FIX a partial traffic state). Both keep a
// Math_Op, which they read and write but do not apply: the demand's own
// Default_Op chooses the operation.
class MathOpAssignmentEntry : public AssignmentEntry {
 public:
  [[nodiscard]] bool NeedsForwardGraph() const override { return false; }
  [[nodiscard]] bool NeedsReversedGraph() const override { return false; }

  std::uint32_t Math_Op = MathOpADD;

 protected:
  explicit MathOpAssignmentEntry(std::uint32_t actionType) : AssignmentEntry(actionType) {}

  // Field 9 may be left out (Math_Op 0).
  [[nodiscard]] std::uint32_t GetCSVFieldCount() const override { return 8; }
  // Fields 5 to 8, then 9 Math_Op: "NA" gives 1 (ADD), else ParseMathOp.
  bool ReadCSVFields(const FileParser& parser) override;
  // "Filename", "Math_Op".
  void WriteKindMembers(JSONMemberWriter& writer) const override;
  // Those of every assignment kind and Math_Op.
  void CopyMembers(const MathOpAssignmentEntry& other);
};

// The members of the PRE and FIX entries: those of every assignment kind
// and "Math_Op".
template <class T>
class MathOpAssignmentEntryJSONHandler : public AssignmentEntryJSONHandler<T> {
 public:
  explicit MathOpAssignmentEntryJSONHandler(T* target = nullptr)
      : AssignmentEntryJSONHandler<T>(target) {}

 protected:
  void ReadKindUnsigned(T& entry, std::uint32_t value) override {
    if (this->MemberIs("Math_Op")) entry.Math_Op = value;
  }
};

// The three actions that assign an origin-destination matrix (BAS, FWO,
// INC): the forward routing graph, and a Post_Mode read only from the JSON
// form. The steps they share are in MatrixAssignmentSteps.
class MatrixAssignmentEntry : public AssignmentEntry {
 public:
  [[nodiscard]] bool NeedsForwardGraph() const override { return true; }
  [[nodiscard]] bool NeedsReversedGraph() const override { return false; }

  std::uint32_t Post_Mode = 1;

 protected:
  explicit MatrixAssignmentEntry(std::uint32_t actionType) : AssignmentEntry(actionType) {}

  [[nodiscard]] std::uint32_t GetCSVFieldCount() const override { return 8; }
  // "Post_Mode", "Filename".
  void WriteKindMembers(JSONMemberWriter& writer) const override;
  // Those of every assignment kind and Post_Mode.
  void CopyMembers(const MatrixAssignmentEntry& other);
};

// The members of the matrix entries: those of every assignment kind and
// "Post_Mode". Kinds add theirs in ReadMatrixKindUnsigned (and ReadKindReal).
template <class T>
class MatrixAssignmentEntryJSONHandler : public AssignmentEntryJSONHandler<T> {
 public:
  explicit MatrixAssignmentEntryJSONHandler(T* target = nullptr)
      : AssignmentEntryJSONHandler<T>(target) {}

 protected:
  void ReadKindUnsigned(T& entry, std::uint32_t value) override {
    if (this->MemberIs("Post_Mode")) {
      entry.Post_Mode = value;
    } else {
      ReadMatrixKindUnsigned(entry, value);
    }
  }
  virtual void ReadMatrixKindUnsigned(T& /*entry*/, std::uint32_t /*value*/) {}
};
