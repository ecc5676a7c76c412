#pragma once

// The part of the action steps that the three matrix assignments (BAS, FWO,
// INC) share: the fleet's origin-destination matrix, read from the input
// folder by the entry's In_Data_Type and scaled. Each kind adds how it
// builds and runs its assignment and where its final flows are.

#include <string>

#include "assignment/AssignmentEntry.h"
#include "network/ODMatrix.h"

class Network;

class MatrixAssignmentSteps : public AssignmentSteps {
 public:
  // The matrix reports through the entry's handler when it has one.
  MatrixAssignmentSteps(BaseTrafficEntry& entry, Network* network);

  [[nodiscard]] bool IsMatrixDemand() const override { return true; }
  // JSON and CSV read the matrix file; a binary file holds only the cells,
  // over the network's centroids as zones (none is a failed load).
  bool LoadDemand(const std::string& inputPath) override;
  // Key := fleet, PCU value := pcuValue, every cell x scaleFactor.
  void PrepareDemand(const std::string& fleet, double pcuValue, double scaleFactor) override;

 protected:
  // Runs `assign` on an assignment built by BuildAssignment: the entry's
  // handler is lent to it while it runs, and what it kept without one goes
  // to the entry's log. False when the assignment ends marked failed.
  template <class Assignment, class Run>
  bool RunWithEntryHandler(Assignment& assignment, MessageHandler handler, Run&& assign) {
    if (handler != nullptr) assignment.SetHandler(handler);
    assign();
    assignment.SetHandler(nullptr);
    MoveMessages(assignment, m_entry);
    return !assignment.IsFailed();
  }

  BaseTrafficEntry& m_entry;
  Network* m_network;
  ODMatrix m_matrix;
};
