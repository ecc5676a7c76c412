#pragma once

// How FlowBuild runs one period of the weekly table: the order of its actions
// (by kind, then the fleet with the larger passenger-car-unit value first)
// and the run of the actions in that order, each with the routing graph it
// needs. Messages go to the period's own log under "PeriodTrafficEntry".

#include <cstdint>
#include <string>
#include <vector>

#include "assignment/BaseTrafficTable.h"
#include "assignment/NetworkBGL.h"
#include "assignment/PeriodTrafficEntry.h"
#include "core/Pointers.h"
#include "network/Network.h"

// Builds the period's ProcessingOrder from its actions and the network's base
// flow state: by the action's kind (its ActionType, which is its processing
// rank), then by falling PCU value of its fleet (0.0 for a fleet the state
// does not list); actions equal in both keep the fleets' natural order.
// Answers the number of records.
std::uint32_t SetProcessingOrder(PeriodTrafficEntry& period, Network* network);

// Runs every action of a model period in processing order with its graph
// (none, the forward or the reversed graph); stops at the first that fails.
[[nodiscard]] bool DoModelProcessing(PeriodTrafficEntry& period, Network* network,
                                     const std::string& inFolder, const std::string& outFolder,
                                     const WeakPtr<NetworkBGL>& forwardGraph,
                                     const WeakPtr<NetworkBGL>& reversedGraph);

// Runs every action of a scale period in processing order without a graph.
[[nodiscard]] bool DoScaleProcessing(PeriodTrafficEntry& period, Network* network,
                                     const std::string& inFolder, const std::string& outFolder);

// Divides the table's periods, in key order, into model periods (those with
// an assignment action) and scale periods (only zero and scaled actions);
// the model entries are the assignment actions of the model periods, the
// scale entries every action of the scale periods.
void SplitPeriods(const BaseTrafficTable& table,
                  std::vector<WeakPtr<PeriodTrafficEntry>>& modelPeriods,
                  std::vector<WeakPtr<PeriodTrafficEntry>>& scalePeriods,
                  std::vector<WeakPtr<BaseTrafficEntry>>& modelEntries,
                  std::vector<WeakPtr<BaseTrafficEntry>>& scaleEntries);
