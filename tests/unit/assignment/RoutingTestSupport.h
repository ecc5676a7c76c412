#pragma once

// Networks, matrices and checks shared by the tests of the routing graph and
// the assignments.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assignment/NetworkBGL.h"
#include "core/ErrorManager.h"
#include "core/Pointers.h"
#include "network/Network.h"
#include "network/NetworkLink.h"
#include "network/NetworkNode.h"
#include "network/ODMatrix.h"
#include "network/SpeedFlowCurve.h"
#include "network/TrafficState.h"
#include "tests/common/MessageLines.h"

namespace routing_test {

using LinkKey = std::pair<std::uint64_t, std::uint64_t>;
using StateKey = Network::StateKey;

inline const StateKey FlowKey(Network::FlowStateKey, Network::FlowStateKey);
inline const StateKey SpeedKey(Network::SpeedStateKey, Network::SpeedStateKey);
inline const StateKey CostKey(Network::CostStateKey, Network::CostStateKey);

inline std::string DataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/assignment/" + name;
}

inline std::vector<std::string> MessageTexts(const ErrorManager& log) {
  std::vector<std::string> texts;
  for (const ErrorRecord& record : log.Records) texts.push_back(record.Message);
  return texts;
}

using rtc_test::MessageLines;

inline bool HasMessage(const ErrorManager& log, const std::string& text) {
  for (const ErrorRecord& record : log.Records) {
    if (record.Message == text) return true;
  }
  return false;
}

// Reads a fixture folder's tables the way the loading steps do, binds them,
// and creates the base traffic states for 2019.
inline void LoadNetwork(Network& network, const std::string& folder,
                        const std::string& links = "Links.csv") {
  const std::string base = DataPath(folder) + "/";
  ASSERT_TRUE(network.Cost_Curves.ReadFromCSV(base + "Speed_flow_curves.csv"));
  ASSERT_TRUE(network.Vehicles.ReadFromCSV(base + "Vehicles.csv"));
  ASSERT_TRUE(network.Fleets.ReadFromCSV(base + "Fleets.csv"));
  ASSERT_TRUE(network.Nodes.ReadFromCSV(base + "Nodes.csv"));
  ASSERT_TRUE(network.Links.ReadFromCSV(base + links));
  ASSERT_TRUE(network.BindLinksToCostCurves(false));
  ASSERT_TRUE(network.BindLinksToNodes(false));
  ASSERT_TRUE(network.BindLinksToNodes(Network::DefaultCoordinateTolerance));
  network.SetBaseYear(2019);
  ASSERT_TRUE(network.InitialiseBaseTrafficStates(false));
}

inline void LoadMatrix(ODMatrix& matrix, const std::string& folder,
                       const std::string& name = "OD.csv") {
  ASSERT_TRUE(matrix.ReadFromCSV(DataPath(folder) + "/" + name));
}

inline StrongPtr<NetworkBGL> MakeGraph(const Network& network, bool reversed) {
  auto graph = StrongPtr<NetworkBGL>(std::make_shared<NetworkBGL>());
  EXPECT_TRUE(graph->Create(network, reversed));
  return graph;
}

inline StrongPtr<TrafficState> BaseState(const Network& network, const StateKey& key) {
  return StrongPtr<TrafficState>(network.BaseStates.GetState(key));
}

// One column of a state by link key.
inline std::map<LinkKey, double> ColumnByLink(const TrafficState& state, const std::string& fleet) {
  std::map<LinkKey, double> values;
  const std::uint32_t column = state.GetFleetIndex(fleet);
  for (const auto& [key, row] : state.LinkMap) values[key] = state.Cell(row, column);
  return values;
}

// Checks that the flows of one fleet keep every vehicle: at every node the
// flow in minus the flow out equals the demand that ends there minus the
// demand that starts there (zones), and 0 elsewhere. Intrazonal demand and
// demand of zero or less is not loaded.
inline void ExpectFlowConservation(const std::map<LinkKey, double>& flows, const ODMatrix& matrix,
                                   double factor, double tolerance) {
  std::map<std::uint64_t, double> balance;  // in - out - (ends - starts)
  for (const auto& [key, flow] : flows) {
    balance[key.first] -= flow;
    balance[key.second] += flow;
  }
  for (const auto& [origin, oIndex] : matrix.Zones) {
    for (const auto& [destination, dIndex] : matrix.Zones) {
      if (origin == destination) continue;
      const double value = matrix.Cells[oIndex * matrix.Zones.size() + dIndex] * factor;
      if (!(value > 0.0)) continue;
      balance[origin] += value;
      balance[destination] -= value;
    }
  }
  for (const auto& [node, rest] : balance) {
    EXPECT_NEAR(rest, 0.0, tolerance) << "node " << node;
  }
}

}  // namespace routing_test
