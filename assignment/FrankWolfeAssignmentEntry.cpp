/*
 * Gives the Frank-Wolfe action its iteration limits and criteria in JSON writing, in copying and
 * in CSV reading. It runs the action through a MatrixAssignmentRun that builds a
 * TrafficFWAssignment over the handed graph and takes the flows from its FinalFlowsKey state.
 */
#include "assignment/FrankWolfeAssignmentEntry.h"

#include <memory>

#include "assignment/MatrixAssignmentSteps.h"
#include "assignment/TrafficFWAssignment.h"

void FrankWolfeAssignmentEntry::WriteKindMembers(JSONMemberWriter& writer) const {
  // The matrix-kind members are written first, then this kind's four.
  MatrixAssignmentEntry::WriteKindMembers(writer);
  writer.Uint64("Max_Iter", Max_Iter);
  writer.Uint64("Lambda_Iter", Lambda_Iter);
  writer.Double("Conv_Crit", Conv_Crit);
  writer.Double("Lambda_Crit", Lambda_Crit);
}

void FrankWolfeAssignmentEntry::CopyMembers(const FrankWolfeAssignmentEntry& other) {
  MatrixAssignmentEntry::CopyMembers(other);
  Max_Iter = other.Max_Iter;
  Lambda_Iter = other.Lambda_Iter;
  Conv_Crit = other.Conv_Crit;
  Lambda_Crit = other.Lambda_Crit;
}

bool FrankWolfeAssignmentEntry::ReadCSVFields(const FileParser& parser) {
  // The shared fields are read first. The chain below stops at the first field that fails. For
  // example, a bad field 10 leaves Max_Iter set from field 9, while Lambda_Iter, Conv_Crit and
  // Lambda_Crit keep their earlier values.
  if (!AssignmentEntry::ReadCSVFields(parser)) return false;
  // Fields 9 to 12 are the last four of the 13 that GetCSVFieldCount requires.
  return ReadUnsignedField(parser, 9, "Max_Iter", Max_Iter) &&
         ReadUnsignedField(parser, 10, "Lambda_Iter", Lambda_Iter) &&
         ReadRealField(parser, 11, Conv_Crit) && ReadRealField(parser, 12, Lambda_Crit);
}

bool FrankWolfeAssignmentEntry::DoAction(Network* network, const std::string& inDirectory,
                                         const std::string& outDirectory,
                                         WeakPtr<NetworkBGL> graph) {
  // The equilibrium assignment of the matrix over the forward graph.
  MatrixAssignmentRun steps(*this, network, TrafficFWAssignment::FinalFlowsKey,
                            [this, &graph](Network* target, ODMatrix* matrix) {
                              // The argument order pairs each limit with its criterion: Max_Iter
                              // with Conv_Crit, then Lambda_Iter with Lambda_Crit. This differs
                              // from the order of the members.
                              return std::make_unique<TrafficFWAssignment>(
                                  target, matrix, graph, Post_Mode, Max_Iter, Conv_Crit,
                                  Lambda_Iter, Lambda_Crit);
                            });
  return RunAssignmentFrame(network, inDirectory, outDirectory, steps);
}
