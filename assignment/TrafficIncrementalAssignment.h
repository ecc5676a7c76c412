#pragma once

// Incremental assignment of one fleet's origin-destination demand: four
// increments of a quarter of the demand each, every one routed
// all-or-nothing on link costs smoothed from one increment to the next
// (0.25 of the costs it was routed on, 0.75 of the costs of everything
// loaded so far with the other fleets). It builds its own forward routing
// graph and ends with the fleet's final flows, speeds and costs, copied into
// the network's base states as its post mode asks.

#include <cstdint>
#include <string>
#include <vector>

#include "assignment/StateTableAssignment.h"
#include "network/ODMatrix.h"

class Network;

class TrafficIncrementalAssignment : public StateTableAssignment {
 public:
  // The working states, each under (k, k).
  static constexpr std::uint64_t PreloadFlowsKey = 5000000;
  static constexpr std::uint64_t PreviousFlowsKey = 5000001;
  static constexpr std::uint64_t InitialCostsKey = 5000002;
  static constexpr std::uint64_t PreviousCostsKey = 5000003;
  static constexpr std::uint64_t CurrentFlowsKey = 5000004;
  static constexpr std::uint64_t CurrentCostsKey = 5000005;
  static constexpr std::uint64_t WeightedCostsKey = 5000006;
  static constexpr std::uint64_t FinalFlowsKey = 5000007;
  static constexpr std::uint64_t FinalSpeedsKey = 5000008;
  static constexpr std::uint64_t FinalCostsKey = 5000009;
  static constexpr std::uint32_t StateCount = 10;

  // The fixed numbers of the method.
  static constexpr std::uint32_t IncrementCount = 4;
  static constexpr double IncrementMultiplier = 0.25;
  static constexpr double InitialMultiplier = 1.0;
  static constexpr double PreviousCostWeight = 0.25;
  static constexpr double NewCostWeight = 0.75;

  // The network and the matrix (whose Key is the fleet) stay the caller's.
  TrafficIncrementalAssignment(Network* network, ODMatrix* matrix, std::uint32_t postMode);

  // Calling order: InitialiseBaseTrafficStates, Initialise, then Assign
  // while IsFailed is false.
  bool InitialiseBaseTrafficStates();
  // Builds the forward routing graph.
  bool Initialise();
  bool Assign();

  // The stages of Assign.
  bool CalculateInitialCostState();
  bool CalculateStep(std::uint32_t step);
  bool CalculateFinalStates();
  bool PostAssign();

 private:
  void SetStateNames();
  bool InitialiseOneState(std::uint32_t index);
};
