#include "assignment/PreloadAssignmentEntry.h"

#include <vector>

#include "assignment/TrafficPreloadAssignment.h"
#include "network/Network.h"
#include "network/TrafficState.h"

namespace {

// The demand is a traffic state (JSON, binary or CSV), merged into the
// network's flow state.
class PreloadSteps : public InPlaceAssignmentSteps<TrafficState> {
 public:
  using InPlaceAssignmentSteps::InPlaceAssignmentSteps;

  bool LoadDemand(const std::string& inputPath) override {
    switch (m_entry.In_Data_Type) {
      case DataTypeJSON: return m_demand.ReadFromFile(inputPath);
      case DataTypeBIN: {
        // The binary form holds only the cells: every fleet and link of the
        // network, in the network's order.
        std::vector<std::string> names;
        m_network->Fleets.GetKeys(names);
        static_cast<void>(m_demand.SetFleetList(names));
        m_network->Links.GetLinkKeyStrings(names);
        static_cast<void>(m_demand.SetLinkKeys(names));
        return m_demand.ReadFromBinaryFile(inputPath);
      }
      case DataTypeCSV: return m_demand.ReadFromCSV(inputPath);
      default: return false;
    }
  }

  void PrepareDemand(const std::string& fleet, double pcuValue, double scaleFactor) override {
    m_demand.Key = fleet;
    const std::uint32_t column = m_demand.GetFleetIndex(fleet);
    if (column < m_demand.PCU_Values.size()) m_demand.PCU_Values[column] = pcuValue;
    m_demand *= scaleFactor;
  }

  bool BuildAssignment(ErrorManager& entryLog) override {
    TrafficPreloadAssignment assignment(m_network, &m_demand, true, true);
    return RunAtOnce(assignment, entryLog);
  }
};

}  // namespace

bool PreloadAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                      const std::string& outDirectory,
                                      WeakPtr<NetworkBGL> /*graph*/) {
  PreloadSteps steps(*this, network);
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
