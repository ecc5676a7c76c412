/*
 * Runs the incremental action through a MatrixAssignmentRun whose build makes a
 * TrafficIncrementalAssignment from the network, the scaled matrix and Post_Mode. The final flows
 * come from its FinalFlowsKey state.
 */
#include "assignment/IncrementalAssignmentEntry.h"

#include <memory>

#include "assignment/MatrixAssignmentSteps.h"
#include "assignment/TrafficIncrementalAssignment.h"

bool IncrementalAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                          const std::string& outDirectory,
                                          WeakPtr<NetworkBGL> /*graph*/) {
  MatrixAssignmentRun steps(*this, network, TrafficIncrementalAssignment::FinalFlowsKey,
                            [this](Network* target, ODMatrix* matrix) {
                              // Base traffic states are initialised before Initialise is called,
                              // and both happen before the run takes the assignment over.
                              auto assignment = std::make_unique<TrafficIncrementalAssignment>(
                                  target, matrix, Post_Mode);
                              assignment->InitialiseBaseTrafficStates();
                              assignment->Initialise();
                              return assignment;
                            });
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
