/*
 * Runs the fixed-route action through a subclass of InPlaceAssignmentSteps. LoadDemand reads a
 * PartialTrafficState according to the entry's In_Data_Type. PrepareDemand stamps that state with
 * the fleet and PCU value and scales its link values. BuildAssignment then runs a
 * TrafficFixedRouteAssignment over the state at once. DoAction ignores the graph it is handed and
 * passes the steps to RunAssignmentFrame.
 */
#include "assignment/FixedRouteAssignmentEntry.h"

#include "assignment/TrafficFixedRouteAssignment.h"
#include "network/Network.h"
#include "network/PartialTrafficState.h"
#include "network/TrafficState.h"

namespace {

// The demand is a partial traffic state (JSON or CSV), applied to the
// fleet's column of the network's flow state.
class FixedRouteSteps : public InPlaceAssignmentSteps<PartialTrafficState> {
 public:
  using InPlaceAssignmentSteps::InPlaceAssignmentSteps;

  bool LoadDemand(const std::string& inputPath) override {
    switch (m_entry.In_Data_Type) {
      case DataTypeJSON: return m_demand.ReadFromFile(inputPath);
      // Binary input always fails, and an info-level message is recorded on the entry under the
      // name DoAction.
      case DataTypeBIN:
        m_entry.AddMessage("Cannot load binary data into partial traffic state!", LevelInfo,
                           m_entry.GetTypeName(), "DoAction");
        return false;
      case DataTypeCSV: return m_demand.ReadFromCSV(inputPath);
      // Any other data type fails without a message.
      default: return false;
    }
  }

  void PrepareDemand(const std::string& fleet, double pcuValue, double scaleFactor) override {
    m_demand.Key = fleet;
    m_demand.PCU_Value = pcuValue;
    // For example, a link value of 40 with a scaleFactor of 0.5 becomes 20. The PCU value is only
    // stored and is not multiplied into the values.
    for (LinkValue& link : m_demand.LinkValues) link.Value *= scaleFactor;
  }

  bool BuildAssignment(ErrorManager& entryLog) override {
    TrafficFixedRouteAssignment assignment(m_network, &m_demand);
    // Links are checked against the network, but speeds are left unchanged.
    assignment.CheckLinksFlag = true;
    assignment.UpdateSpeedsFlag = false;
    return RunAtOnce(assignment, entryLog);
  }
};

}  // namespace

bool FixedRouteAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                         const std::string& outDirectory,
                                         WeakPtr<NetworkBGL> /*graph*/) {
  FixedRouteSteps steps(*this, network);
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
