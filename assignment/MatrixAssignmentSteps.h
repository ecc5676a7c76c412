#pragma once

// The action steps of the three matrix assignments (BAS, FWO, INC): the
// fleet's origin-destination matrix, read from the input folder by the
// entry's In_Data_Type and scaled, and the assignment that each kind builds
// over it, runs with the entry's handler and takes its final flows from.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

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
  BaseTrafficEntry& m_entry;
  Network* m_network;
  ODMatrix m_matrix;
};

// The steps of one matrix action: `build` makes the kind's assignment over
// the network and the scaled matrix (a std::unique_ptr to it, ready or
// marked failed), and the assignment's own state `finalFlowsKey` holds the
// final flows once it has assigned.
template <class Build>
class MatrixAssignmentRun : public MatrixAssignmentSteps {
 public:
  using Assignment = typename std::invoke_result_t<Build&, Network*, ODMatrix*>::element_type;

  MatrixAssignmentRun(BaseTrafficEntry& entry, Network* network, std::uint64_t finalFlowsKey,
                      Build build)
      : MatrixAssignmentSteps(entry, network),
        m_finalFlowsKey(finalFlowsKey),
        m_build(std::move(build)) {}

  bool BuildAssignment(ErrorManager& entryLog) override {
    m_assignment = m_build(m_network, &m_matrix);
    MoveMessages(*m_assignment, entryLog);
    return !m_assignment->IsFailed();
  }
  // The entry's handler is lent to the assignment while it runs, and what
  // it kept without one goes to the entry's log.
  bool RunAssignment(MessageHandler handler) override {
    if (handler != nullptr) m_assignment->SetHandler(handler);
    m_assignment->Assign();
    m_assignment->SetHandler(nullptr);
    MoveMessages(*m_assignment, m_entry);
    return !m_assignment->IsFailed();
  }
  [[nodiscard]] const TrafficState* GetFinalFlows() const override {
    return m_assignment ? m_assignment->GetState(m_finalFlowsKey).Lock().Get() : nullptr;
  }

 private:
  std::uint64_t m_finalFlowsKey;
  Build m_build;
  std::unique_ptr<Assignment> m_assignment;
};
