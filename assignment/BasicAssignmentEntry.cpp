#include "assignment/BasicAssignmentEntry.h"

#include <memory>
#include <utility>
#include <vector>

#include "assignment/MatrixAssignmentSteps.h"
#include "assignment/TrafficBasicAssignment.h"

namespace {

// One all-or-nothing assignment of the matrix over the graph it is handed:
// the reversed graph for assign modes 2 and 4, whose trees grow from the
// destinations, the forward graph for the others.
class BasicSteps : public MatrixAssignmentSteps {
 public:
  BasicSteps(BasicAssignmentEntry& entry, Network* network, WeakPtr<NetworkBGL> graph)
      : MatrixAssignmentSteps(entry, network), m_basic(entry), m_graph(std::move(graph)) {}

  bool BuildAssignment(ErrorManager& entryLog) override {
    m_assignment = std::make_unique<TrafficBasicAssignment>(
        m_network, &m_matrix, m_graph, std::vector<double>{1.0}, true, m_basic.Assign_Mode,
        TrafficBasicAssignment::UpdateNever, m_basic.Post_Mode, true);
    MoveMessages(*m_assignment, entryLog);
    return !m_assignment->IsFailed();
  }
  bool RunAssignment(MessageHandler handler) override {
    return RunWithEntryHandler(*m_assignment, handler, [this] { m_assignment->Assign(); });
  }
  [[nodiscard]] const TrafficState* GetFinalFlows() const override {
    return m_assignment
               ? m_assignment->GetState(TrafficBasicAssignment::CurrentFlowsKey).Lock().Get()
               : nullptr;
  }

 private:
  const BasicAssignmentEntry& m_basic;
  WeakPtr<NetworkBGL> m_graph;
  std::unique_ptr<TrafficBasicAssignment> m_assignment;
};

}  // namespace

bool BasicAssignmentEntry::ReadFromJSON(const std::string& text) {
  BasicAssignmentEntryJSONHandler<BasicAssignmentEntry> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

bool BasicAssignmentEntry::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteEntryIdentity(writer);
  writer.Uint64("In_Data_Type", In_Data_Type);
  writer.Uint64("Out_Data_Type", Out_Data_Type);
  writer.Uint64("Assign_Mode", Assign_Mode);
  writer.Uint64("Post_Mode", Post_Mode);
  writer.Uint64("Update_Mode", Update_Mode);
  writer.Uint64("Split_Count", Split_Count);
  writer.String("Filename", Filename);
  writer.Double("Scale_Factor", Scale_Factor);
  return writer.WriteObject(stream);
}

void BasicAssignmentEntry::Copy(const BaseTrafficEntry* other) {
  const auto* source = dynamic_cast<const BasicAssignmentEntry*>(other);
  if (source == nullptr || source == this) return;
  CopyAssignmentMembers(*source);
  Post_Mode = source->Post_Mode;
  Split_Count = source->Split_Count;
  Assign_Mode = source->Assign_Mode;
  Update_Mode = source->Update_Mode;
}

bool BasicAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                    const std::string& outDirectory, WeakPtr<NetworkBGL> graph) {
  BasicSteps steps(*this, network, std::move(graph));
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
