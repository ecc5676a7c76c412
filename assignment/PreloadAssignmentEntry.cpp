#include "assignment/PreloadAssignmentEntry.h"

#include <vector>

#include "assignment/TrafficPreloadAssignment.h"
#include "network/Network.h"
#include "network/TrafficState.h"

namespace {

// The demand is a traffic state (JSON, binary or CSV) merged into the
// network's flow state in place, so the final flows are the network's own.
class PreloadSteps : public AssignmentSteps {
 public:
  PreloadSteps(const BaseTrafficEntry& entry, Network* network)
      : m_entry(entry), m_network(network) {
    if (entry.Handler != nullptr) m_preload.SetHandler(entry.Handler);
  }

  [[nodiscard]] bool IsMatrixDemand() const override { return false; }

  bool LoadDemand(const std::string& inputPath) override {
    switch (m_entry.In_Data_Type) {
      case DataTypeJSON: return m_preload.ReadFromFile(inputPath);
      case DataTypeBIN: {
        // The binary form holds only the cells: every fleet and link of the
        // network, in the network's order.
        std::vector<std::string> names;
        m_network->Fleets.GetKeys(names);
        static_cast<void>(m_preload.SetFleetList(names));
        m_network->Links.GetLinkKeyStrings(names);
        static_cast<void>(m_preload.SetLinkKeys(names));
        return m_preload.ReadFromBinaryFile(inputPath);
      }
      case DataTypeCSV: return m_preload.ReadFromCSV(inputPath);
      default: return false;
    }
  }

  void PrepareDemand(const std::string& fleet, double pcuValue, double scaleFactor) override {
    m_preload.Key = fleet;
    const std::uint32_t column = m_preload.GetFleetIndex(fleet);
    if (column < m_preload.PCU_Values.size()) m_preload.PCU_Values[column] = pcuValue;
    m_preload *= scaleFactor;
  }

  bool BuildAssignment(ErrorManager& entryLog) override {
    TrafficPreloadAssignment assignment(m_network, &m_preload, true, true);
    assignment.Failed = !assignment.Assign();
    MoveMessages(assignment, entryLog);
    return !assignment.Failed;
  }

  [[nodiscard]] const TrafficState* GetFinalFlows() const override {
    return GetNetworkFlows(m_network);
  }

 private:
  const BaseTrafficEntry& m_entry;
  Network* m_network;
  TrafficState m_preload;
};

}  // namespace

bool PreloadAssignmentEntry::ReadFromJSON(const std::string& text) {
  PreloadAssignmentEntryJSONHandler<PreloadAssignmentEntry> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

void PreloadAssignmentEntry::Copy(const BaseTrafficEntry* other) {
  const auto* source = dynamic_cast<const PreloadAssignmentEntry*>(other);
  if (source == nullptr || source == this) return;
  CopyMathOpMembers(*source);
}

bool PreloadAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                      const std::string& outDirectory,
                                      WeakPtr<NetworkBGL> /*graph*/) {
  PreloadSteps steps(*this, network);
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
