#pragma once

// Frank-Wolfe user-equilibrium assignment of one fleet's origin-destination
// demand. From an all-or-nothing start it repeats: route the whole demand
// all-or-nothing on the costs of the current flows (the auxiliary flows),
// find the step lambda along the line towards them that minimises the sum
// over links of the integral of the link cost (the Beckmann objective),
// move the flows, and test the size of the move. It ends with the final
// flows, speeds and costs, the flows of all other fleets as pre-load, and
// copies them into the network's base states as its post mode asks.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "assignment/NetworkBGL.h"
#include "assignment/StateTableAssignment.h"
#include "core/Pointers.h"
#include "network/ODMatrix.h"

class Network;
class SpeedFlowCurve;
class TrafficBasicAssignment;

class TrafficFWAssignment : public StateTableAssignment {
 public:
  // The working states, each under (k, k).
  static constexpr std::uint64_t PreloadFlowsKey = 6000000;
  static constexpr std::uint64_t InitFlowsKey = 6000001;
  static constexpr std::uint64_t AuxFlowsKey = 6000002;
  static constexpr std::uint64_t AuxCostsKey = 6000003;
  static constexpr std::uint64_t LowFlowsKey = 6000004;
  static constexpr std::uint64_t HighFlowsKey = 6000005;
  static constexpr std::uint64_t LambdaFlowsKey = 6000006;
  static constexpr std::uint64_t FinalFlowsKey = 6000007;
  static constexpr std::uint64_t FinalSpeedsKey = 6000008;
  static constexpr std::uint64_t FinalCostsKey = 6000009;
  static constexpr std::uint32_t StateCount = 10;
  // The value of Lambda before any search.
  static constexpr double LambdaNotSet = 99999999.99;

  // The network and the matrix (whose Key is the fleet) stay the caller's;
  // the graph (forward) is shared for the assignment's life.
  TrafficFWAssignment(Network* network, ODMatrix* matrix, WeakPtr<NetworkBGL> graph,
                      std::uint32_t postMode, std::uint32_t maxIterations,
                      double convergenceCriterion, std::uint32_t lambdaIterations,
                      double lambdaCriterion);
  ~TrafficFWAssignment() override;

  // The whole assignment; afterwards "Final_Flows" holds the fleet's flows.
  bool Assign();

  // The stages of Assign, public so that a run can be driven (and measured)
  // one iteration at a time.
  bool PreAssign();
  bool FrankWolfeIteration();
  bool CalculateDirection();
  bool CalculateLambda();
  bool CalculateLambdaFlows();
  bool ConvergenceTest();
  bool UpdateInitialFlows();
  bool PostAssign();

  bool Converged = false;
  std::uint32_t Iteration = 0;
  std::uint32_t MaxIterations;
  std::uint32_t LambdaIterations;
  double ConvergenceCriterion;
  double LambdaCriterion;
  double Lambda = LambdaNotSet;

 private:
  void SetStateNames();
  bool InitialiseBaseTrafficStates();
  bool Initialise();

  // What became of one all-or-nothing pass.
  enum class PassResult { Done, PassFailed, TransferFailed };
  // One all-or-nothing pass of the whole demand, on `costs` when given (else
  // on the costs of the network's flows); its flows go into `target`. Its
  // messages reach this object's handler as they are written, or this
  // object's log when it has none.
  PassResult RunPass(const WeakPtr<TrafficState>& costs, std::uint64_t target);
  // The derivative of the Beckmann objective at `lambda` along the
  // direction: the sum over links of cost(x + lambda d) times the link's PCU
  // change. `trialKey` is the state that receives the trial flows; their
  // costs go into "Aux_Costs".
  bool ObjectiveSlope(double lambda, std::uint64_t trialKey, double& slope);
  // "Aux_Costs" := the cost of every link with a curve for the flows of the
  // state `flowKey` with the pre-load. False when the states do not fit.
  bool CalculateLinkCosts(std::uint64_t flowKey);
  // Each link's curve and length in link order, for CalculateLinkCosts.
  void BindLinkCurves();
  // The data of a working state (one column, one value per link).
  std::vector<double>* Values(std::uint64_t key);

  double m_fleetPCU = 0.0;
  // Link costs are computed a dozen times per iteration (routing costs and
  // the step search): each link's curve (none: the link keeps its cost) and
  // length come from flat lists built once, in the row order of the states.
  std::vector<StrongPtr<SpeedFlowCurve>> m_linkCurves;
  std::vector<double> m_linkLengths;
  // The all-or-nothing pass, built by the first pass and restarted by the
  // later ones: the network's states and the demand do not change while the
  // assignment runs, so every pass would be built alike. What building it
  // reported is reported again by every pass.
  std::unique_ptr<TrafficBasicAssignment> m_pass;
  std::vector<ErrorRecord> m_passSetupRecords;
};
