/*
 * Orders and runs the actions of each period of the weekly table. SplitPeriods sorts the table's
 * periods into model and scale lists. DoModelProcessing and DoScaleProcessing both go through
 * RunActions, which rebuilds the period's ProcessingOrder with SetProcessingOrder. RunActions then
 * calls each action's DoAction in that order and stops at the first failure.
 */
#include "apps/flowbuild/PeriodProcessing.h"

#include <algorithm>

namespace {

constexpr char PeriodClass[] = "PeriodTrafficEntry";

// Runs the period's actions in processing order; `withGraphs` chooses each
// action's graph, scale periods give every action an empty one.
bool RunActions(PeriodTrafficEntry& period, Network* network, const std::string& inFolder,
                const std::string& outFolder, bool withGraphs,
                const WeakPtr<NetworkBGL>& forwardGraph, const WeakPtr<NetworkBGL>& reversedGraph) {
  if (network == nullptr) return false;
  // A null network or an empty order ends the period as failed before any action runs.
  if (SetProcessingOrder(period, network) == 0) return false;
  bool result = true;
  for (const ProcessingOrderRecord& record : period.ProcessingOrder) {
    const StrongPtr<BaseTrafficEntry> action = period.FindObject(record.Key).Lock();
    // A key whose action has expired is skipped and does not count as a failure.
    if (!action) continue;
    WeakPtr<NetworkBGL> graph;
    // An action that needs the forward graph gets the reversed one when it also needs the
    // reversed, otherwise the forward one. Every other action, and every action of a scale period,
    // gets an empty graph.
    if (withGraphs && action->NeedsForwardGraph()) {
      graph = action->NeedsReversedGraph() ? reversedGraph : forwardGraph;
    }
    if (period.GetHandler() != nullptr) action->SetHandler(period.GetHandler());
    // The last action's result is the period's result, and the loop breaks on the first false.
    result = action->DoAction(network, inFolder, outFolder, graph);
    if (!result) break;
  }
  return result;
}

}  // namespace

std::uint32_t SetProcessingOrder(PeriodTrafficEntry& period, Network* network) {
  static constexpr char Method[] = "SetProcessingOrder";
  std::vector<ProcessingOrderRecord>& order = period.ProcessingOrder;
  order.clear();
  if (network == nullptr) {
    period.AddMessage("Network pointer is NULL!", LevelFatal, PeriodClass, Method);
    return 0;
  }
  const WeakPtr<TrafficState> flowState =
      network->BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey);
  if (flowState.Expired()) {
    period.AddMessage("Invalid pointer to network traffic state!", LevelFatal, PeriodClass, Method);
    return 0;
  }
  const StrongPtr<TrafficState> flows = flowState.Lock();
  if (!flows) {
    period.AddMessage("Traffic state pointer is NULL!", LevelFatal, PeriodClass, Method);
    return 0;
  }
  order.reserve(period.Objects.size());
  for (const auto& [key, action] : period.Objects) {
    // A fleet whose index lies past the flow state's PCU values gets PCU 0 and so runs last within
    // its action type.
    const std::uint32_t column = flows->GetFleetIndex(key);
    const double pcu = column < flows->PCU_Values.size() ? flows->PCU_Values[column] : 0.0;
    order.push_back(ProcessingOrderRecord{static_cast<std::int32_t>(action->ActionType), pcu, key});
  }
  if (order.empty()) {
    period.AddMessage("Processing order container is empty!", LevelFatal, PeriodClass, Method);
    return 0;
  }
  // Stable: actions equal in rank and PCU value keep the fleets' natural order,
  // so that identical inputs always run in the same order.
  std::stable_sort(order.begin(), order.end(),
                   [](const ProcessingOrderRecord& a, const ProcessingOrderRecord& b) {
                     // Sorts ascending by action type, then descending by PCU. Types 1, 0, 0 with
                     // PCU 1.0, 1.0, 2.5 run as type 0 PCU 2.5, type 0 PCU 1.0, then type 1.
                     return a.ActionType < b.ActionType ||
                            (a.ActionType == b.ActionType && a.PCUValue > b.PCUValue);
                   });
  return static_cast<std::uint32_t>(order.size());
}

bool DoModelProcessing(PeriodTrafficEntry& period, Network* network, const std::string& inFolder,
                       const std::string& outFolder, const WeakPtr<NetworkBGL>& forwardGraph,
                       const WeakPtr<NetworkBGL>& reversedGraph) {
  return RunActions(period, network, inFolder, outFolder, true, forwardGraph, reversedGraph);
}

bool DoScaleProcessing(PeriodTrafficEntry& period, Network* network, const std::string& inFolder,
                       const std::string& outFolder) {
  return RunActions(period, network, inFolder, outFolder, false, WeakPtr<NetworkBGL>(),
                    WeakPtr<NetworkBGL>());
}

void SplitPeriods(const BaseTrafficTable& table,
                  std::vector<WeakPtr<PeriodTrafficEntry>>& modelPeriods,
                  std::vector<WeakPtr<PeriodTrafficEntry>>& scalePeriods,
                  std::vector<WeakPtr<BaseTrafficEntry>>& modelEntries,
                  std::vector<WeakPtr<BaseTrafficEntry>>& scaleEntries) {
  modelPeriods.clear();
  scalePeriods.clear();
  modelEntries.clear();
  scaleEntries.clear();
  for (const auto& [periodKey, period] : table.Objects) {
    // A period with at least one model action is a model period. For example, one model action
    // among two others makes a model period whose model entries hold only that action.
    const bool isModel =
        std::any_of(period->Objects.begin(), period->Objects.end(),
                    [](const auto& entry) { return entry.second->IsModelAction(); });
    if (isModel) {
      modelPeriods.emplace_back(period);
      for (const auto& [key, action] : period->Objects) {
        if (action->IsModelAction()) modelEntries.emplace_back(action);
      }
    } else {
      scalePeriods.emplace_back(period);
      // In a scale period every action goes to the scale entries, whatever its kind.
      for (const auto& [key, action] : period->Objects) scaleEntries.emplace_back(action);
    }
  }
}
