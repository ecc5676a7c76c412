/*
 * Runs one fleet's incremental assignment over ten working states held in the inherited States
 * table, each under the key PreloadFlowsKey plus its position. InitialiseBaseTrafficStates builds
 * those states from the network's base flow and cost states, and Initialise builds Graph; Assign
 * uses both. Assign runs one whole-demand all-or-nothing pass for the starting costs, then one
 * quarter-demand pass per increment. Each pass's flows are accumulated and its costs smoothed. The
 * final flows, speeds and costs are copied back by the post mode. Each pass is a fresh
 * TrafficBasicAssignment wrapped by AllOrNothingRun, and every stage stops early once Failed is
 * set.
 */
#include "assignment/TrafficIncrementalAssignment.h"

#include <memory>
#include <new>

#include "assignment/TrafficBasicAssignment.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "network/Network.h"

namespace {

constexpr char ClassName[] = "TrafficIncrementalAssignment";

using StateKey = Network::StateKey;

// Working states carry the same number as ID1 and ID2, as InitialiseOneState sets them, so a
// lookup pairs the number with itself.
StateKey Key(std::uint64_t key) { return {key, key}; }

// The network state whose header (and, for some, values) each working
// state takes, by position 0..9.
constexpr std::uint64_t SourceOf[TrafficIncrementalAssignment::StateCount] = {
    Network::FlowStateKey, Network::FlowStateKey, Network::CostStateKey, Network::CostStateKey,
    Network::FlowStateKey, Network::CostStateKey, Network::CostStateKey, Network::FlowStateKey,
    Network::CostStateKey, Network::CostStateKey};

// One all-or-nothing run of the demand times `multiplier`, routed on
// `costs` when given; its messages reach the owner's handler as they are
// written, or the owner's log when it has none.
class AllOrNothingRun {
 public:
  AllOrNothingRun(ErrorManager& owner, Network* network, ODMatrix* matrix,
                  const StrongPtr<NetworkBGL>& graph, double multiplier)
      : m_owner(owner),
        m_pass(network, matrix, WeakPtr<NetworkBGL>(graph), {multiplier}, false,
               TrafficBasicAssignment::ModeOriginsInZoneOrder, TrafficBasicAssignment::UpdateNever,
               0, true) {
    // Messages written while the pass was being built reach the owner before any run starts.
    m_pass.MoveMessagesTo(m_owner);
  }

  // True when the run did not fail.
  bool Run(const WeakPtr<TrafficState>& costs, const std::string& fleet) {
    // The owner's handler is lent only for the run and cleared afterwards, and whatever the pass
    // still holds is moved to the owner.
    m_pass.SetHandler(m_owner.GetHandler());
    // An expired pointer, as CalculateInitialCostState passes, leaves the pass on the state it
    // built for itself when constructed.
    if (!costs.Expired()) m_pass.ReInitialiseState(costs, fleet);
    m_pass.Assign();
    m_pass.SetHandler(nullptr);
    m_pass.MoveMessagesTo(m_owner);
    return !m_pass.IsFailed();
  }

  // Callers read these states while the run object is still in scope.
  [[nodiscard]] WeakPtr<TrafficState> State(std::uint64_t key) const {
    return m_pass.GetState(key);
  }

 private:
  // Each run is a local inside one of the owner's methods, so the owner outlives it.
  ErrorManager& m_owner;
  TrafficBasicAssignment m_pass;
};

}  // namespace

TrafficIncrementalAssignment::TrafficIncrementalAssignment(Network* network, ODMatrix* matrix,
                                                           std::uint32_t postMode)
    : StateTableAssignment(ClassName, network, matrix, postMode) {}

// Names and units follow key order: position k names the state PreloadFlowsKey + k. The pre-load
// is in PCUs, and the other flows are in vehicles.
void TrafficIncrementalAssignment::SetStateNames() {
  StateNames = {"Pre-Load_Flows", "Previous_Flows", "Initial_Costs",  "Previous_Costs",
                "Current_Flows",  "Current_Costs",  "Weighted_Costs", "Final_Flows",
                "Final_Speeds",   "Final_Costs"};
  StateUnits = {PCUUnits,     VehicleUnits, SecondsUnits, SecondsUnits, VehicleUnits,
                SecondsUnits, SecondsUnits, VehicleUnits, SpeedUnits,   SecondsUnits};
}

bool TrafficIncrementalAssignment::InitialiseBaseTrafficStates() {
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  ClearMessages(AllLevels);
  SetStateNames();
  States.Clear();
  if (NetworkPtr == nullptr || Matrix == nullptr) {
    Report("Invalid network or matrix pointer in assignment!", LevelFatal,
           "InitialiseBaseTrafficStates", true);
    return false;
  }
  // The loop stops only once Failed is set; a state that merely returns false does not stop the
  // remaining ones.
  for (std::uint32_t k = 0; k < StateCount && !Failed; ++k) InitialiseOneState(k);
  return !Failed && ErrorCount() <= before;
}

// Builds one single-fleet working state over the network's links. For example, index 2 gives key
// 5000002, InitialCostsKey, whose source is the cost state.
bool TrafficIncrementalAssignment::InitialiseOneState(std::uint32_t index) {
  static constexpr char Method[] = "InitialiseBaseTrafficStates";
  const std::uint64_t key = PreloadFlowsKey + index;
  const unsigned keyText = static_cast<unsigned>(key);
  StrongPtr<TrafficState> source(NetworkPtr->BaseStates.GetState(Key(SourceOf[index])));
  StrongPtr<TrafficState> flowState(NetworkPtr->BaseStates.GetState(Key(Network::FlowStateKey)));
  if (!source || !flowState) {
    Report(FormatString("Invalid network pointer for state '%u'!", keyText), LevelFatal, Method,
           true);
    return false;
  }

  // Values: the pre-load, the fleet's network costs as initial costs, and
  // the fleet's network flows as the start of the accumulated flows (added
  // once, not once per increment); zeros elsewhere.
  const std::uint32_t column = source->GetFleetIndex(m_fleet);
  const std::uint32_t fleets = source->GetFleetCount();
  // A source holding a different number of cells than links times fleets counts as lacking the
  // fleet, so its values are never indexed.
  const bool hasFleet = column < fleets && source->Data.size() == source->LinkMap.size() * fleets;
  const bool fromSource =
      key == PreloadFlowsKey || key == InitialCostsKey || key == CurrentFlowsKey;
  std::vector<double> values;
  // When a copied state's source lacks the fleet, values stays empty and the size check below
  // reports that the data could not be set.
  if (!fromSource) {
    values.assign(source->LinkMap.size(), 0.0);
  } else if (hasFleet) {
    values.reserve(source->LinkMap.size());
    for (auto link = source->LinkMap.cbegin(); link != source->LinkMap.cend(); ++link) {
      values.push_back(
          key == PreloadFlowsKey
              ? source->GetLinkPCUFlow(link, column)
              : source->Data[static_cast<std::size_t>(link->second) * fleets + column]);
    }
  }

  std::unique_ptr<TrafficState> state;
  try {
    state = std::make_unique<TrafficState>();
  } catch (const std::bad_alloc&) {
    Report(FormatString("Failed to allocate memory for state '%u'!", keyText), LevelFatal, Method,
           true);
    return false;
  }
  state->ID1 = key;
  state->ID2 = key;
  state->Key = StateNames[index];
  state->SetUnits(StateUnits[index]);
  state->SetFleetList({m_fleet});
  state->SetLinks(NetworkPtr->Links);
  const std::uint32_t flowColumn = flowState->GetFleetIndex(m_fleet);
  // A fleet missing from the flow state gets a PCU value of 0.
  const double fleetPCU = flowColumn < flowState->PCU_Values.size()
                              ? ClampPCUValue(flowState->PCU_Values[flowColumn])
                              : 0.0;
  // The pre-load is already in PCUs, so its factor is 1.
  state->SetPCUValue(0, key == PreloadFlowsKey ? 1.0 : fleetPCU);
  state->SetBaseYear(source->Base_Year);
  state->SetPrecision(source->Precision);
  state->UseSci = source->UseSci;

  // The state has one fleet, so values must hold exactly one cell per network link.
  if (values.empty() ||
      values.size() != static_cast<std::size_t>(state->GetFleetCount()) * state->GetLinkCount()) {
    Report(FormatString("Failed to set data for state '%u'!", keyText), LevelError, Method, true);
    return false;
  }
  state->Data = std::move(values);
  // release hands the pointer to the States table.
  if (!States.AddObject(state.release())) {
    Report(FormatString("Failed to add state '%u'!", keyText), LevelError, Method, true);
    return false;
  }
  return true;
}

bool TrafficIncrementalAssignment::Initialise() {
  static constexpr char Method[] = "Initialise";
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  // Any earlier graph is dropped before a new one is built from the network.
  Graph.Release();
  try {
    Graph = StrongPtr<NetworkBGL>(std::make_shared<NetworkBGL>());
  } catch (const std::bad_alloc&) {
    Report("Failed to allocate memory for graph!", LevelFatal, Method, true);
    return false;
  }
  // A null network or a failed build is an ERROR, not a FATAL, and the new empty graph stays in
  // Graph.
  if (NetworkPtr == nullptr || !Graph->Create(*NetworkPtr, false)) {
    Report("Failed to create graph from network!", LevelError, Method, true);
  }
  return StepResult(before);
}

bool TrafficIncrementalAssignment::Assign() {
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  CalculateInitialCostState();
  // Each stage is guarded by Failed, not by the stage's return value. Success also needs no new
  // errors.
  for (std::uint32_t step = 0; step < IncrementCount && !Failed; ++step) CalculateStep(step);
  CalculateFinalStates();
  if (Failed) return false;
  PostAssign();
  if (Failed) return false;
  return ErrorCount() == before;
}

bool TrafficIncrementalAssignment::CalculateInitialCostState() {
  static constexpr char Method[] = "CalculateInitialCostState";
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  // The costs the whole demand causes when loaded at once, routed on the
  // costs of the flows already on the network.
  AllOrNothingRun run(*this, NetworkPtr, Matrix, Graph, InitialMultiplier);
  // The run multiplies the demand by 1.0 and gets an expired cost state, so it routes on the costs
  // it built itself.
  if (!run.Run(WeakPtr<TrafficState>(), m_fleet)) {
    Report("Failed to calculate initial cost state data!", LevelError, Method, true);
    return false;
  }
  const WeakPtr<TrafficState> costs = run.State(TrafficBasicAssignment::CurrentCostsKey);
  // The same costs seed both InitialCosts and WeightedCosts, so the first increment is routed on
  // the whole-demand costs.
  if (!TransferFleetData(m_fleet, false, costs, States.GetState(Key(InitialCostsKey)), 1.0) ||
      !TransferFleetData(m_fleet, false, costs, States.GetState(Key(WeightedCostsKey)), 1.0)) {
    Report("Failed to transfer initial cost state data!", LevelError, Method, true);
  }
  return StepResult(before);
}

bool TrafficIncrementalAssignment::CalculateStep(std::uint32_t step) {
  static constexpr char Method[] = "CalculateStep";
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  AllOrNothingRun run(*this, NetworkPtr, Matrix, Graph, IncrementMultiplier);
  // A quarter of the demand, routed on the current weighted costs.
  if (!run.Run(States.GetState(Key(WeightedCostsKey)), m_fleet)) {
    Report(FormatString("Assignment failed on iteration '%u'!\n", step), LevelError, Method, true);
    return false;
  }
  // PreviousCosts keeps the costs this increment was routed on, before they are reweighted below.
  TransferFleetData(m_fleet, false, States.GetState(Key(WeightedCostsKey)),
                    States.GetState(Key(PreviousCostsKey)), 1.0);

  // The run started from the fleet's flows on the network: only what it
  // loaded on top of them is this increment's.
  StrongPtr<TrafficState> current(States.GetState(Key(CurrentFlowsKey)));
  StrongPtr<TrafficState> loaded(run.State(TrafficBasicAssignment::CurrentFlowsKey));
  StrongPtr<TrafficState> started(run.State(TrafficBasicAssignment::InitialFlowsKey));
  // CurrentFlows starts as the fleet's network flows and gains only what each run added. If the
  // run starts from 100, ends at 130 and CurrentFlows holds 100, it becomes 100 + 130 − 100 = 130.
  // Four such increments give 220. If any of the three states is missing, the step adds nothing
  // and reports nothing.
  if (current && loaded && started) {
    *current += *loaded;
    *current -= *started;
  }

  // The costs of everything loaded so far, with the pre-load passed alongside the current flows.
  if (!NetworkPtr->CalculateSpeedsOrCosts(States, false, Key(CurrentFlowsKey), Key(CurrentCostsKey),
                                          Key(PreloadFlowsKey))) {
    Report(FormatString("Failed to update costs on iteration '%u'!\n", step), LevelError, Method,
           true);
    return false;
  }
  StrongPtr<TrafficState> weighted(States.GetState(Key(WeightedCostsKey)));
  // A 100 s weighted cost becomes 25 s before 0.75 of the current cost is transferred into it.
  if (weighted) *weighted *= PreviousCostWeight;
  if (!TransferFleetData(m_fleet, true, States.GetState(Key(CurrentCostsKey)),
                         States.GetState(Key(WeightedCostsKey)), NewCostWeight)) {
    Report(FormatString("Failed to transfer state data on iteration '%u'!\n", step), LevelError,
           Method, true);
  }
  return StepResult(before);
}

bool TrafficIncrementalAssignment::CalculateFinalStates() {
  static constexpr char Method[] = "CalculateFinalStates";
  if (Failed) return false;
  const std::size_t before = ErrorCount();
  // The accumulated flows become the final flows.
  if (!TransferFleetData(m_fleet, false, States.GetState(Key(CurrentFlowsKey)),
                         States.GetState(Key(FinalFlowsKey)), 1.0)) {
    Report("Failed to transfer current flow state to final flow state!", LevelError, Method, true);
    return false;
  }
  // The final speeds and costs are computed from the accumulated flows together with the pre-load.
  if (!NetworkPtr->UpdateSpeedsAndCosts(States, Key(CurrentFlowsKey), Key(FinalSpeedsKey),
                                        Key(FinalCostsKey), Key(PreloadFlowsKey))) {
    Report("Failed to update final assignment states!", LevelError, Method, true);
  }
  return StepResult(before);
}

bool TrafficIncrementalAssignment::PostAssign() {
  // Each key is paired with the message that is reported if its copy back to the network fails.
  return CopyFinalStates(
      {FinalFlowsKey, FinalSpeedsKey, FinalCostsKey, "Failed to transfer flows back to network!",
       "Failed to transfer speeds back to network!", "Failed to transfer costs back to network!"});
}
