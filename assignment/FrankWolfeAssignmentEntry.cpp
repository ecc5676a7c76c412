#include "assignment/FrankWolfeAssignmentEntry.h"

#include <memory>
#include <utility>
#include <vector>

#include "assignment/MatrixAssignmentSteps.h"
#include "assignment/TrafficFWAssignment.h"

namespace {

// The Frank-Wolfe equilibrium assignment of the matrix over the forward graph.
class FrankWolfeSteps : public MatrixAssignmentSteps {
 public:
  FrankWolfeSteps(FrankWolfeAssignmentEntry& entry, Network* network, WeakPtr<NetworkBGL> graph)
      : MatrixAssignmentSteps(entry, network), m_fw(entry), m_graph(std::move(graph)) {}

  bool BuildAssignment(ErrorManager& entryLog) override {
    m_assignment = std::make_unique<TrafficFWAssignment>(
        m_network, &m_matrix, m_graph, m_fw.Post_Mode, m_fw.Max_Iter, m_fw.Conv_Crit,
        m_fw.Lambda_Iter, m_fw.Lambda_Crit);
    MoveMessages(*m_assignment, entryLog);
    return !m_assignment->IsFailed();
  }
  bool RunAssignment(MessageHandler handler) override {
    return RunWithEntryHandler(*m_assignment, handler, [this] { m_assignment->Assign(); });
  }
  [[nodiscard]] const TrafficState* GetFinalFlows() const override {
    return m_assignment ? m_assignment->GetState(TrafficFWAssignment::FinalFlowsKey).Lock().Get()
                        : nullptr;
  }

 private:
  const FrankWolfeAssignmentEntry& m_fw;
  WeakPtr<NetworkBGL> m_graph;
  std::unique_ptr<TrafficFWAssignment> m_assignment;
};

}  // namespace

bool FrankWolfeAssignmentEntry::ReadFromJSON(const std::string& text) {
  FrankWolfeAssignmentEntryJSONHandler<FrankWolfeAssignmentEntry> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

bool FrankWolfeAssignmentEntry::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteEntryIdentity(writer);
  writer.Uint64("In_Data_Type", In_Data_Type);
  writer.Uint64("Out_Data_Type", Out_Data_Type);
  writer.Uint64("Post_Mode", Post_Mode);
  writer.String("Filename", Filename);
  writer.Uint64("Max_Iter", Max_Iter);
  writer.Uint64("Lambda_Iter", Lambda_Iter);
  writer.Double("Conv_Crit", Conv_Crit);
  writer.Double("Lambda_Crit", Lambda_Crit);
  writer.Double("Scale_Factor", Scale_Factor);
  return writer.WriteObject(stream);
}

void FrankWolfeAssignmentEntry::Copy(const BaseTrafficEntry* other) {
  const auto* source = dynamic_cast<const FrankWolfeAssignmentEntry*>(other);
  if (source == nullptr || source == this) return;
  CopyAssignmentMembers(*source);
  Post_Mode = source->Post_Mode;
  Max_Iter = source->Max_Iter;
  Lambda_Iter = source->Lambda_Iter;
  Conv_Crit = source->Conv_Crit;
  Lambda_Crit = source->Lambda_Crit;
}

bool FrankWolfeAssignmentEntry::ReadCSVFields(const FileParser& parser) {
  if (!AssignmentEntry::ReadCSVFields(parser)) return false;
  return ReadUnsignedField(parser, 9, Max_Iter) && ReadUnsignedField(parser, 10, Lambda_Iter) &&
         ReadRealField(parser, 11, Conv_Crit) && ReadRealField(parser, 12, Lambda_Crit);
}

bool FrankWolfeAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                         const std::string& outDirectory,
                                         WeakPtr<NetworkBGL> graph) {
  FrankWolfeSteps steps(*this, network, std::move(graph));
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
