#include "assignment/IncrementalAssignmentEntry.h"

#include <memory>

#include "assignment/MatrixAssignmentSteps.h"
#include "assignment/TrafficIncrementalAssignment.h"

namespace {

// The incremental assignment of the matrix; it builds its own forward graph.
class IncrementalSteps : public MatrixAssignmentSteps {
 public:
  IncrementalSteps(IncrementalAssignmentEntry& entry, Network* network)
      : MatrixAssignmentSteps(entry, network), m_inc(entry) {}

  bool BuildAssignment(ErrorManager& entryLog) override {
    m_assignment =
        std::make_unique<TrafficIncrementalAssignment>(m_network, &m_matrix, m_inc.Post_Mode);
    m_assignment->InitialiseBaseTrafficStates();
    m_assignment->Initialise();
    MoveMessages(*m_assignment, entryLog);
    return !m_assignment->IsFailed();
  }
  bool RunAssignment(MessageHandler handler) override {
    return RunWithEntryHandler(*m_assignment, handler, [this] { m_assignment->Assign(); });
  }
  [[nodiscard]] const TrafficState* GetFinalFlows() const override {
    return m_assignment
               ? m_assignment->GetState(TrafficIncrementalAssignment::FinalFlowsKey).Lock().Get()
               : nullptr;
  }

 private:
  const IncrementalAssignmentEntry& m_inc;
  std::unique_ptr<TrafficIncrementalAssignment> m_assignment;
};

}  // namespace

bool IncrementalAssignmentEntry::ReadFromJSON(const std::string& text) {
  IncrementalAssignmentEntryJSONHandler<IncrementalAssignmentEntry> handler(this);
  return ParseJSONText(text, handler) && IsValid();
}

bool IncrementalAssignmentEntry::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteEntryIdentity(writer);
  writer.Uint64("In_Data_Type", In_Data_Type);
  writer.Uint64("Out_Data_Type", Out_Data_Type);
  writer.Uint64("Post_Mode", Post_Mode);
  writer.String("Filename", Filename);
  writer.Double("Scale_Factor", Scale_Factor);
  return writer.WriteObject(stream);
}

void IncrementalAssignmentEntry::Copy(const BaseTrafficEntry* other) {
  const auto* source = dynamic_cast<const IncrementalAssignmentEntry*>(other);
  if (source == nullptr || source == this) return;
  CopyAssignmentMembers(*source);
  Post_Mode = source->Post_Mode;
}

bool IncrementalAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                          const std::string& outDirectory,
                                          WeakPtr<NetworkBGL> /*graph*/) {
  IncrementalSteps steps(*this, network);
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
