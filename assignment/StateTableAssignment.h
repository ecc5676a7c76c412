#pragma once

// What the Frank-Wolfe and the incremental assignments share: one fleet's
// demand (the matrix, whose Key is the fleet) assigned over the network
// with a private table of one-fleet working states, a failed flag that
// nothing clears, the result convention of their steps, and the copy of
// the final states into the network's base states.

#include <cstdint>
#include <string>
#include <vector>

#include "assignment/NetworkBGL.h"
#include "core/ErrorManager.h"
#include "core/Pointers.h"
#include "network/ODMatrix.h"
#include "network/TrafficStateManager.h"

class Network;

class StateTableAssignment : public ErrorManager {
 public:
  ~StateTableAssignment() override = default;
  StateTableAssignment(const StateTableAssignment&) = delete;
  StateTableAssignment& operator=(const StateTableAssignment&) = delete;

  [[nodiscard]] bool IsFailed() const { return Failed; }
  [[nodiscard]] WeakPtr<TrafficState> GetState(std::uint64_t key) const {
    return States.GetState(key, key);
  }

  bool Failed = false;
  // What PostAssign copies into the network: bit 1 the flows, 2 the speeds,
  // 4 the costs.
  std::uint32_t PostMode;
  Network* NetworkPtr;
  ODMatrix* Matrix;
  StrongPtr<NetworkBGL> Graph;
  TrafficStateManager States;
  std::vector<std::string> StateNames;
  std::vector<std::string> StateUnits;

 protected:
  // `className` names every message. The network and the matrix stay the
  // caller's.
  StateTableAssignment(const char* className, Network* network, ODMatrix* matrix,
                       std::uint32_t postMode);

  // The final states of the table and what PostAssign reports when their
  // copy into the network fails.
  struct FinalStates {
    std::uint64_t FlowsKey;
    std::uint64_t SpeedsKey;
    std::uint64_t CostsKey;
    const char* FlowsFailure;
    const char* SpeedsFailure;
    const char* CostsFailure;
  };
  // PostAssign: for each bit of the post mode, in the order flows, speeds,
  // costs, the fleet's column of the final state replaces the fleet's column
  // of the network's base state of its kind; a failed copy reports its
  // failure (an ERROR, Failed) and the next bit is still handled.
  bool CopyFinalStates(const FinalStates& finals);

  [[nodiscard]] std::size_t ErrorCount() const { return CountMessages(LevelError | LevelFatal); }
  // A step's result: Failed is clear and the log holds no more ERROR or
  // FATAL records than `errorsBefore`.
  [[nodiscard]] bool StepResult(std::size_t errorsBefore) const {
    return !Failed && ErrorCount() == errorsBefore;
  }
  // A message under the class name and `method`; `fail` sets Failed.
  void Report(const std::string& message, MessageLevel level, const char* method, bool fail);

  // The matrix's Key.
  std::string m_fleet;

 private:
  const char* m_className;
};
