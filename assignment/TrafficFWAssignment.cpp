/*
 * Runs a Frank-Wolfe equilibrium for one fleet over ten working states held in States, one value
 * per link each. The constructor locks the graph, builds the states (the pre-load taken from the
 * network's flow state) and binds each link's curve and length. Assign calls PreAssign, which
 * routes all demand on the network's current costs into Init_Flows. It then repeats
 * FrankWolfeIteration until ConvergenceTest sets Converged, copies Init_Flows into Final_Flows,
 * has the network derive final speeds and costs with the pre-load, and ends with PostAssign. Every
 * all-or-nothing pass is run by one reused TrafficBasicAssignment, which is freed when the
 * iterations end.
 */
#include "assignment/TrafficFWAssignment.h"

#include <cmath>
#include <memory>
#include <new>

#include "assignment/TrafficBasicAssignment.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "network/Network.h"
#include "network/NetworkLink.h"
#include "network/SpeedFlowCurve.h"

namespace {

constexpr char ClassName[] = "TrafficFWAssignment";

using StateKey = Network::StateKey;

// States are added with both IDs equal to their key, so every lookup here uses the same value
// twice.
StateKey Key(std::uint64_t key) { return {key, key}; }

}  // namespace

TrafficFWAssignment::TrafficFWAssignment(Network* network, ODMatrix* matrix,
                                         WeakPtr<NetworkBGL> graph, std::uint32_t postMode,
                                         std::uint32_t maxIterations, double convergenceCriterion,
                                         std::uint32_t lambdaIterations, double lambdaCriterion)
    : StateTableAssignment(ClassName, network, matrix, postMode),
      MaxIterations(maxIterations),
      LambdaIterations(lambdaIterations),
      ConvergenceCriterion(convergenceCriterion),
      LambdaCriterion(lambdaCriterion) {
  Graph = graph.Lock();
  if (!Graph) {
    Report("Expired graph pointer in assignment constructor!", LevelFatal, ClassName, true);
    return;
  }
  if (NetworkPtr == nullptr || Matrix == nullptr) {
    Report("Invalid network or matrix pointer in assignment constructor!", LevelFatal, ClassName,
           true);
    return;
  }
  InitialiseBaseTrafficStates();
  Initialise();
}

TrafficFWAssignment::~TrafficFWAssignment() = default;

// Gives a pointer into the state's own data, so writes through it change the state; null when the
// key is absent or maps to a null state.
std::vector<double>* TrafficFWAssignment::Values(std::uint64_t key) {
  const auto found = States.Objects.find(Key(key));
  if (found == States.Objects.end() || !found->second) return nullptr;
  return &found->second->Data;
}

// ---- Construction ------------------------------------------------------------------------

void TrafficFWAssignment::SetStateNames() {
  // The order must follow the key constants: the state at PreloadFlowsKey + k takes name and unit
  // k.
  StateNames = {"Pre-load_Flows", "Init_Flows",   "Aux_Flows",   "Aux_Costs",    "Llo_Flows",
                "Lhi_Flows",      "Lambda_Flows", "Final_Flows", "Final_Speeds", "Final_Costs"};
  StateUnits = {PCUUnits,     VehicleUnits, VehicleUnits, SecondsUnits, VehicleUnits,
                VehicleUnits, VehicleUnits, VehicleUnits, SpeedUnits,   SecondsUnits};
  // Clearing both lists makes InitialiseBaseTrafficStates stop at its empty-names check instead of
  // indexing past a short list.
  if (StateNames.size() != StateCount || StateUnits.size() != StateCount) {
    StateNames.clear();
    StateUnits.clear();
    Report("Mismatch in number of defined states compared to number of state strings!", LevelError,
           "SetStateNames", true);
  }
}

bool TrafficFWAssignment::InitialiseBaseTrafficStates() {
  static constexpr char Method[] = "InitialiseBaseTrafficStates";
  ClearMessages(AllLevels);
  SetStateNames();
  if (StateNames.empty()) {
    Report("No assignment state names defined!", LevelError, Method, true);
    return false;
  }
  States.Clear();

  // The fleet's PCU value and the PCU flow of every other fleet, from the
  // network's flow state (none when the fleet is not in it).
  StrongPtr<TrafficState> base(NetworkPtr->BaseStates.GetState(Key(Network::FlowStateKey)));
  std::vector<double> preload;
  m_fleetPCU = 0.0;
  if (base) {
    // A column below the fleet count means the fleet is in the flow state. Otherwise m_fleetPCU
    // stays 0, so the fleet's own flows add nothing to link costs and the pre-load stays empty.
    const std::uint32_t column = base->GetFleetIndex(m_fleet);
    if (column < base->GetFleetCount()) {
      if (column < base->PCU_Values.size()) m_fleetPCU = ClampPCUValue(base->PCU_Values[column]);
      preload.reserve(base->LinkMap.size());
      for (auto link = base->LinkMap.cbegin(); link != base->LinkMap.cend(); ++link) {
        preload.push_back(base->GetLinkPCUFlow(link, column));
      }
    }
  }

  for (std::uint32_t k = 0; k < StateCount && !Failed; ++k) {
    const std::uint64_t key = PreloadFlowsKey + k;
    std::unique_ptr<TrafficState> state;
    try {
      state = std::make_unique<TrafficState>();
    } catch (const std::bad_alloc&) {
      Report(FormatString("Failed to allocate memory for traffic state '%u'!",
                          static_cast<unsigned>(key)),
             LevelFatal, Method, true);
      break;
    }
    state->ID1 = key;
    state->ID2 = key;
    state->Key = StateNames[k];
    state->SetUnits(StateUnits[k]);
    state->SetFleetList({m_fleet});
    state->SetLinks(NetworkPtr->Links);
    // The pre-load, costs and speeds are not vehicle counts of this fleet, so they get a PCU value
    // of 1; the flow states take the fleet's PCU value.
    const bool perPCU = key == PreloadFlowsKey || key == AuxCostsKey || key == FinalSpeedsKey ||
                        key == FinalCostsKey;
    state->SetPCUValue(0, perPCU ? 1.0 : m_fleetPCU);
    // The pre-load is copied only when it has exactly one value per link of the new state;
    // otherwise the state keeps its default data.
    if (key == PreloadFlowsKey && !preload.empty() && preload.size() == state->Data.size()) {
      state->Data = preload;
    }
    if (!States.AddObject(state.release())) {
      Report("Failed to add traffic state to state table!", LevelError, Method, true);
    }
  }
  return !Failed;
}

bool TrafficFWAssignment::Initialise() {
  // The graph came with the constructor; the step search needs the curves.
  if (!Failed) BindLinkCurves();
  return !Failed;
}

void TrafficFWAssignment::BindLinkCurves() {
  m_linkCurves.clear();
  m_linkLengths.clear();
  m_linkCurves.reserve(NetworkPtr->Links.Objects.size());
  m_linkLengths.reserve(NetworkPtr->Links.Objects.size());
  for (const auto& entry : NetworkPtr->Links.Objects) {
    m_linkCurves.emplace_back(entry.second->CostCurvePtr);
    m_linkLengths.push_back(entry.second->GetLength());
  }
}

// ---- The run -----------------------------------------------------------------------------

bool TrafficFWAssignment::Assign() {
  static constexpr char Method[] = "Assign";
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  PreAssign();
  if (Failed) return false;
  Report("Completed pre-assignment step - OK!", LevelInfo, Method, false);

  // Iteration starts at 1 and rises after each pass. With MaxIterations 3, iterations 1, 2 and 3
  // run and the third ends the loop at the limit; with 0 or 1, exactly one runs.
  while (!Converged) {
    FrankWolfeIteration();
    ++Iteration;
    if (Failed) break;
  }
  // The next Assign builds a new pass from the network's states as they are at that point.
  m_pass.reset();
  if (Failed) return false;
  Report("Completed assignment step - OK!", LevelInfo, Method, false);

  // Init_Flows holds the last Lambda_Flows here, because each iteration ends with
  // UpdateInitialFlows.
  if (!TransferFleetData(m_fleet, false, States.GetState(Key(InitFlowsKey)),
                         States.GetState(Key(FinalFlowsKey)), 1.0)) {
    Report("Final update step failed - couldn't transfer states!", LevelError, Method, true);
  } else if (NetworkPtr->UpdateSpeedsAndCosts(States, Key(FinalFlowsKey), Key(FinalSpeedsKey),
                                              Key(FinalCostsKey), Key(PreloadFlowsKey))) {
    Report("Completed final update step - OK!", LevelInfo, Method, false);
  } else {
    Report("Final update step failed - couldn't update network speeds and costs!", LevelError,
           Method, true);
  }
  if (Failed) return false;
  PostAssign();
  if (Failed) return false;
  Report("Completed post-assignment step - OK!", LevelInfo, Method, false);
  return StepResult(before);
}

TrafficFWAssignment::PassResult TrafficFWAssignment::RunPass(const WeakPtr<TrafficState>& costs,
                                                             std::uint64_t target) {
  // A restart works only on a pass that has not failed. The records from building it are added
  // again, so every pass logs what a newly built one would.
  if (m_pass && m_pass->RestartFromInitialFlows()) {
    if (!m_passSetupRecords.empty()) {
      AddMessages(m_passSetupRecords.cbegin(), m_passSetupRecords.cend());
    }
  } else {
    // One increment with multiplier 1, origins in zone order on the forward graph, costs never
    // updated within the pass, post mode 0, connectors checked.
    m_pass = std::make_unique<TrafficBasicAssignment>(
        NetworkPtr, Matrix, WeakPtr<NetworkBGL>(Graph), std::vector<double>{1.0}, false,
        TrafficBasicAssignment::ModeOriginsInZoneOrder, TrafficBasicAssignment::UpdateNever, 0,
        true);
    // Only the flows of a pass are read.
    m_pass->SetFlowsOnly(true);
    // Copied before MoveMessagesTo empties the pass's log, so later restarts can replay them.
    m_passSetupRecords = m_pass->Records;
    m_pass->MoveMessagesTo(*this);
  }
  TrafficBasicAssignment& pass = *m_pass;
  // Attached only while the pass runs, then detached at once, so the pass keeps no handler between
  // runs.
  pass.SetHandler(GetHandler());
  if (!costs.Expired()) pass.ReInitialiseState(costs, m_fleet);
  pass.Assign();
  pass.SetHandler(nullptr);
  pass.MoveMessagesTo(*this);
  if (pass.IsFailed()) {
    // A failed pass is dropped so that the next RunPass builds a new one.
    m_pass.reset();
    return PassResult::PassFailed;
  }
  if (!TransferFleetData(m_fleet, false, pass.GetState(TrafficBasicAssignment::CurrentFlowsKey),
                         States.GetState(Key(target)), 1.0)) {
    return PassResult::TransferFailed;
  }
  return PassResult::Done;
}

bool TrafficFWAssignment::PreAssign() {
  static constexpr char Method[] = "PreAssign";
  const std::size_t before = ErrorCount();
  // Reset here so that Assign can run more than once on the same object.
  Converged = false;
  Iteration = 1;
  // The first pass routes on the costs of the flows already on the network.
  const PassResult result = RunPass(WeakPtr<TrafficState>(), InitFlowsKey);
  if (result == PassResult::PassFailed) {
    Report("Initial all-or-nothing assignment failed!", LevelError, Method, true);
  } else if (result == PassResult::TransferFailed) {
    // A failed transfer sets Failed without a message of its own.
    Failed = true;
  }
  return StepResult(before);
}

bool TrafficFWAssignment::FrankWolfeIteration() {
  static constexpr char Method[] = "FrankWolfeIteration";
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  Report(FormatString("Frank-Wolfe Iteration: %u", Iteration), LevelInfo, Method, false);

  // The routing costs are those of the current flows with the other fleets
  // on the network, as in the lambda search: an equilibrium of this fleet
  // alone on an empty network is not the one the final costs describe.
  if (!CalculateLinkCosts(InitFlowsKey)) {
    Failed = true;
    return false;
  }
  // The auxiliary flows: all demand routed on the costs just computed into Aux_Costs.
  const PassResult result = RunPass(States.GetState(Key(AuxCostsKey)), AuxFlowsKey);
  if (result == PassResult::PassFailed) {
    Report("Assignment failed!", LevelError, Method, true);
  } else if (result == PassResult::TransferFailed) {
    Report("Failed to transfer current flow state to auxilliary flow state!", LevelError, Method,
           true);
  } else {
    // The order matters: the direction needs Aux_Flows and Init_Flows, the step needs the
    // direction, and ConvergenceTest must compare Lambda_Flows with Init_Flows before
    // UpdateInitialFlows overwrites them.
    CalculateDirection();
    CalculateLambda();
    CalculateLambdaFlows();
    ConvergenceTest();
    UpdateInitialFlows();
  }
  return StepResult(before);
}

// Turns Aux_Flows in place into the direction d = aux - init, so afterwards it no longer holds the
// auxiliary flows. On a size mismatch it is left as it is, without a message.
bool TrafficFWAssignment::CalculateDirection() {
  if (Failed) return false;
  std::vector<double>* aux = Values(AuxFlowsKey);
  const std::vector<double>* init = Values(InitFlowsKey);
  if (aux != nullptr && init != nullptr && !aux->empty() && aux->size() == init->size()) {
    for (std::size_t i = 0; i < aux->size(); ++i) (*aux)[i] -= (*init)[i];
  }
  return !Failed;
}

// Returns false without a message. Example: 100 vehicles of a fleet with PCU 2 plus a pre-load of
// 300 puts 500 PCU through the link's curve.
bool TrafficFWAssignment::CalculateLinkCosts(std::uint64_t flowKey) {
  const std::vector<double>* flows = Values(flowKey);
  const std::vector<double>* preload = Values(PreloadFlowsKey);
  std::vector<double>* costs = Values(AuxCostsKey);
  const std::size_t links = m_linkCurves.size();
  if (flows == nullptr || preload == nullptr || costs == nullptr || flows->size() != links ||
      preload->size() != links || costs->size() != links) {
    return false;
  }
  // As the network computes them: each link's PCU flow with the pre-load
  // through its curve; a link without a curve keeps its cost.
  for (std::size_t l = 0; l < links; ++l) {
    const SpeedFlowCurve* curve = m_linkCurves[l].Get();
    if (curve != nullptr) {
      (*costs)[l] = curve->GetCost((*flows)[l] * m_fleetPCU + (*preload)[l], m_linkLengths[l]);
    }
  }
  return true;
}

// Example: a trial flow of 85 on a link at lambda 0.25 comes from init 100 and direction -60.
// "Aux_Costs" is overwritten, which is why each iteration recomputes it before routing.
bool TrafficFWAssignment::ObjectiveSlope(double lambda, std::uint64_t trialKey, double& slope) {
  slope = 0.0;
  std::vector<double>* trial = Values(trialKey);
  const std::vector<double>* init = Values(InitFlowsKey);
  const std::vector<double>* direction = Values(AuxFlowsKey);
  if (trial == nullptr || init == nullptr || direction == nullptr ||
      init->size() != trial->size() || direction->size() != trial->size()) {
    Report("Failed to set trial flows in lambda search!", LevelError, "CalculateLambda", true);
    return false;
  }
  for (std::size_t l = 0; l < trial->size(); ++l)
    (*trial)[l] = (*init)[l] + lambda * (*direction)[l];
  if (!CalculateLinkCosts(trialKey)) {
    Report("Failed to calculate trial costs in lambda search!", LevelError, "CalculateLambda",
           true);
    return false;
  }
  // Not null here, because CalculateLinkCosts has just checked that the state exists.
  const std::vector<double>& costs = *Values(AuxCostsKey);
  for (std::size_t l = 0; l < trial->size(); ++l) slope += costs[l] * (*direction)[l];
  // The PCU factor is positive, so it scales the slope without changing its sign, and the
  // bisection depends only on that sign.
  slope *= m_fleetPCU;
  return true;
}

bool TrafficFWAssignment::CalculateLambda() {
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  // The Beckmann objective is convex along the line, so its minimum in
  // [0, 1] is where its slope changes sign: at 1 when the slope there is
  // not positive, otherwise found by bisection.
  double lo = 0.0;
  double hi = 1.0;
  // k counts slope evaluations against LambdaIterations. With LambdaIterations 0, or a criterion
  // of 1 or more, no search runs and Lambda stays 0.5.
  std::uint32_t k = 1;
  Lambda = 0.5;
  if (k > LambdaIterations || !(hi - lo > LambdaCriterion)) return StepResult(before);

  double slope = 0.0;
  // The slope at 1 is evaluated first: if the objective is still falling at the full step, no
  // bisection is needed.
  if (!ObjectiveSlope(1.0, HighFlowsKey, slope)) return false;
  ++k;
  if (!(slope > 0.0)) {
    Lambda = 1.0;
    return StepResult(before);
  }
  // Each pass halves [lo, hi], keeping the slope at lo not positive and at hi positive. Example:
  // with LambdaIterations 5, four midpoints follow the first evaluation; if the slope turns
  // positive near 0.3, the interval goes to [0.25, 0.3125] and Lambda is 0.28125.
  while (k <= LambdaIterations && hi - lo > LambdaCriterion) {
    const double middle = 0.5 * (lo + hi);
    // On failure the step is still taken as the middle of the interval reached so far;
    // ObjectiveSlope has already reported the error.
    if (!ObjectiveSlope(middle, LowFlowsKey, slope)) break;
    if (slope > 0.0) {
      hi = middle;
    } else {
      lo = middle;
    }
    ++k;
    if (Failed) break;
  }
  Lambda = 0.5 * (lo + hi);
  return StepResult(before);
}

bool TrafficFWAssignment::CalculateLambdaFlows() {
  if (Failed) return false;
  // Lambda_Flows := init + Lambda x direction. Example: init 100, aux 40, so direction -60; Lambda
  // 0.25 gives 85.
  std::vector<double>* moved = Values(LambdaFlowsKey);
  const std::vector<double>* direction = Values(AuxFlowsKey);
  const std::vector<double>* init = Values(InitFlowsKey);
  if (moved == nullptr || direction == nullptr || init == nullptr) return !Failed;
  if (direction->size() == moved->size()) *moved = *direction;
  for (double& value : *moved) value *= Lambda;
  if (moved->size() == init->size()) {
    for (std::size_t i = 0; i < moved->size(); ++i) (*moved)[i] += (*init)[i];
  }
  return !Failed;
}

bool TrafficFWAssignment::ConvergenceTest() {
  static constexpr char Method[] = "ConvergenceTest";
  if (Converged) return true;
  if (Failed) return false;
  // The limit is checked first, so the last iteration reports a warning and skips the gap measure.
  Converged = Iteration >= MaxIterations;
  if (Converged) {
    Report(
        FormatString("Frank-Wolfe assignment terminated because iteration limit [%u] was reached",
                     MaxIterations),
        LevelWarning, Method, false);
    return true;
  }
  const std::vector<double>* moved = Values(LambdaFlowsKey);
  const std::vector<double>* init = Values(InitFlowsKey);
  // s is the sum of squared flow changes and y the total current flow. Example: changes of 3 and 4
  // on a total of 1000 give x = 5 and Z = 0.005, which passes a criterion of 0.01.
  double s = 0.0;
  double y = 0.0;
  if (moved != nullptr && init != nullptr && moved->size() == init->size()) {
    for (std::size_t i = 0; i < init->size(); ++i) {
      const double change = (*moved)[i] - (*init)[i];
      s += change * change;
      y += (*init)[i];
    }
  }
  // A zero total with no change means there is no demand and this counts as converged. A zero
  // total with a change, or no usable flow state, fails.
  if (init == nullptr || init->empty() || !(y > 0.0)) {
    if (init != nullptr && !init->empty() && s == 0.0) {
      // No demand and no flows of the fleet: the zero flows are the equilibrium.
      Converged = true;
      Report("Total current flow assigned to network is zero - no demand to assign!", LevelInfo,
             Method, false);
      return true;
    }
    Report("Total current flow assigned to network is zero!", LevelError, Method, true);
    return false;
  }
  const double x = std::sqrt(s);
  const double z = x / y;
  Converged = z <= ConvergenceCriterion;
  Report(FormatString("Convergence test: x: %.4f, y: %.4f, Z: %.4f, Crit: %.4f, Pass?: '%s'", x, y,
                      z, ConvergenceCriterion, Converged ? "true" : "false"),
         LevelInfo, Method, false);
  return Converged;
}

// Lambda_Flows become the starting flows of the next iteration, and after the last one the flows
// that Assign copies into Final_Flows.
bool TrafficFWAssignment::UpdateInitialFlows() {
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  if (!TransferFleetData(m_fleet, false, States.GetState(Key(LambdaFlowsKey)),
                         States.GetState(Key(InitFlowsKey)), 1.0)) {
    Report("Failed to transfer Lambda flow state during initial flow update!", LevelError,
           "UpdateInitialFlows", true);
  }
  return StepResult(before);
}

bool TrafficFWAssignment::PostAssign() {
  return CopyFinalStates(
      {FinalFlowsKey, FinalSpeedsKey, FinalCostsKey, "Failed to transfer flows to network!",
       "Failed to transfer speeds to network!", "Failed to transfer costs to network!"});
}
