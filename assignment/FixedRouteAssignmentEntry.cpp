#include "assignment/FixedRouteAssignmentEntry.h"

#include "assignment/TrafficFixedRouteAssignment.h"
#include "network/Network.h"
#include "network/PartialTrafficState.h"
#include "network/TrafficState.h"

namespace {

// The demand is a partial traffic state (JSON or CSV); the assignment
// applies it to the network's flow state in place, so the final flows are
// the network's own.
class FixedRouteSteps : public AssignmentSteps {
 public:
  FixedRouteSteps(BaseTrafficEntry& entry, Network* network) : m_entry(entry), m_network(network) {
    if (entry.Handler != nullptr) m_routes.SetHandler(entry.Handler);
  }

  [[nodiscard]] bool IsMatrixDemand() const override { return false; }

  bool LoadDemand(const std::string& inputPath) override {
    switch (m_entry.In_Data_Type) {
      case DataTypeJSON: return m_routes.ReadFromFile(inputPath);
      case DataTypeBIN:
        m_entry.AddMessage("Cannot load binary data into partial traffic state!", LevelInfo,
                           m_entry.GetTypeName(), "DoAction");
        return false;
      case DataTypeCSV: return m_routes.ReadFromCSV(inputPath);
      default: return false;
    }
  }

  void PrepareDemand(const std::string& fleet, double pcuValue, double scaleFactor) override {
    m_routes.Key = fleet;
    m_routes.PCU_Value = pcuValue;
    for (LinkValue& link : m_routes.LinkValues) link.Value *= scaleFactor;
  }

  bool BuildAssignment(ErrorManager& entryLog) override {
    TrafficFixedRouteAssignment assignment(m_network, &m_routes);
    assignment.CheckLinksFlag = true;
    assignment.UpdateSpeedsFlag = false;
    assignment.Failed = !assignment.Assign();
    MoveMessages(assignment, entryLog);
    return !assignment.Failed;
  }

  [[nodiscard]] const TrafficState* GetFinalFlows() const override {
    return GetNetworkFlows(m_network);
  }

 private:
  BaseTrafficEntry& m_entry;
  Network* m_network;
  PartialTrafficState m_routes{UndefinedString, UndefinedString, UndefinedString, 1.0};
};

}  // namespace

bool FixedRouteAssignmentEntry::ReadFromJSON(const std::string& text) {
  FixedRouteAssignmentEntryJSONHandler<FixedRouteAssignmentEntry> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

void FixedRouteAssignmentEntry::Copy(const BaseTrafficEntry* other) {
  const auto* source = dynamic_cast<const FixedRouteAssignmentEntry*>(other);
  if (source == nullptr || source == this) return;
  CopyMathOpMembers(*source);
}

bool FixedRouteAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                         const std::string& outDirectory,
                                         WeakPtr<NetworkBGL> /*graph*/) {
  FixedRouteSteps steps(*this, network);
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
