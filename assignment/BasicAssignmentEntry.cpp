/*
 * Serialises and copies the basic action's modes and runs the action. DoAction builds a
 * MatrixAssignmentRun whose build lambda makes a TrafficBasicAssignment over the graph it was
 * handed. It passes those steps to RunAssignmentFrame. The run then reads the final flows from the
 * assignment's CurrentFlowsKey state.
 */
#include "assignment/BasicAssignmentEntry.h"

#include <memory>
#include <vector>

#include "assignment/MatrixAssignmentSteps.h"
#include "assignment/TrafficBasicAssignment.h"

// These names match the ones that BasicAssignmentEntryJSONHandler reads back for the three modes
// and counts.
void BasicAssignmentEntry::WriteKindMembers(JSONMemberWriter& writer) const {
  writer.Uint64("Assign_Mode", Assign_Mode);
  writer.Uint64("Post_Mode", Post_Mode);
  writer.Uint64("Update_Mode", Update_Mode);
  writer.Uint64("Split_Count", Split_Count);
  writer.String("Filename", Filename);
}

void BasicAssignmentEntry::CopyMembers(const BasicAssignmentEntry& other) {
  MatrixAssignmentEntry::CopyMembers(other);
  Split_Count = other.Split_Count;
  Assign_Mode = other.Assign_Mode;
  Update_Mode = other.Update_Mode;
}

bool BasicAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                    const std::string& outDirectory, WeakPtr<NetworkBGL> graph) {
  // One all-or-nothing assignment over the graph it is handed: the reversed
  // graph for assign modes 2 and 4, whose trees grow from the destinations,
  // the forward graph for the others.
  MatrixAssignmentRun steps(*this, network, TrafficBasicAssignment::CurrentFlowsKey,
                            [this, &graph](Network* target, ODMatrix* matrix) {
                              // The entry's Assign_Mode and Post_Mode are passed through. The
                              // update mode passed is always TrafficBasicAssignment::UpdateNever,
                              // with the one-element weight vector {1.0}.
                              return std::make_unique<TrafficBasicAssignment>(
                                  target, matrix, graph, std::vector<double>{1.0}, true,
                                  Assign_Mode, TrafficBasicAssignment::UpdateNever, Post_Mode,
                                  true);
                            });
  // Both steps and graph live in this frame, so the lambda's reference to graph stays valid for
  // the whole run.
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
