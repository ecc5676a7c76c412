#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "RoutingTestSupport.h"
#include "assignment/TrafficBasicAssignment.h"

namespace {

using namespace routing_test;

using Basic = TrafficBasicAssignment;

double Bpr(double ta, double ca, double q) { return ta * (1.0 + 0.15 * std::pow(q / ca, 4.0)); }

// The flows of the "small" fixture's demand (1->2 10, 1->3 20, 2->1 30,
// 2->3 40, 3->1 50, 3->2 60) on its unique free-flow shortest paths:
// 1->2 via 10-11, 1->3 via 10-11-12, 2->1 via 11-10, 2->3 via 11-12,
// 3->1 via 12-10 (100 beats 12-11-10 at 110), 3->2 via 12-11.
const std::map<LinkKey, double> SmallLoads = {
    {{1, 10}, 30},  {{10, 1}, 80},  {{2, 11}, 70},  {{11, 2}, 70},  {{3, 12}, 110}, {{12, 3}, 60},
    {{10, 11}, 30}, {{11, 10}, 30}, {{11, 12}, 60}, {{12, 11}, 60}, {{10, 12}, 0},  {{12, 10}, 50}};

bool Reversed(std::uint32_t mode) {
  return mode == Basic::ModeDestinationsByTotal || mode == Basic::ModeDestinationsInZoneOrder;
}

class SmallNetwork : public ::testing::Test {
 protected:
  void SetUp() override { LoadNetwork(network, "small"); }
  Network network;
};

class AllAssignModes : public SmallNetwork, public ::testing::WithParamInterface<std::uint32_t> {};

// Every assign mode, on the graph direction it needs, loads each pair onto
// its own path: the same link flows, which keep every vehicle.
TEST_P(AllAssignModes, LoadTheSamePairsOnTheRightLinks) {
  const std::uint32_t mode = GetParam();
  ODMatrix matrix;
  LoadMatrix(matrix, "small");
  auto graph = MakeGraph(network, Reversed(mode));
  Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, true, mode,
                   Basic::UpdateNever, 0, true);
  ASSERT_FALSE(assignment.IsFailed()) << ::testing::PrintToString(MessageLines(assignment));
  ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));
  StrongPtr<TrafficState> flows(assignment.GetState(Basic::CurrentFlowsKey));
  ASSERT_TRUE(flows);
  EXPECT_EQ(ColumnByLink(*flows, "Cars"), SmallLoads);
  ExpectFlowConservation(ColumnByLink(*flows, "Cars"), matrix, 1.0, 1e-9);
  EXPECT_TRUE(assignment.Records.empty()) << ::testing::PrintToString(MessageLines(assignment));
}

// Each case is named after its mode's constant.
std::string ModeName(const ::testing::TestParamInfo<std::uint32_t>& info) {
  switch (info.param) {
    case Basic::ModeOriginsInZoneOrder: return "OriginsInZoneOrder";
    case Basic::ModeOriginsByTotal: return "OriginsByTotal";
    case Basic::ModeDestinationsByTotal: return "DestinationsByTotal";
    case Basic::ModeCellsByValue: return "CellsByValue";
    case Basic::ModeDestinationsInZoneOrder: return "DestinationsInZoneOrder";
  }
  return "Mode" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Modes, AllAssignModes,
                         ::testing::Values(Basic::ModeOriginsInZoneOrder, Basic::ModeOriginsByTotal,
                                           Basic::ModeDestinationsByTotal, Basic::ModeCellsByValue,
                                           Basic::ModeDestinationsInZoneOrder),
                         ModeName);

// Zones set in another order than ascending: each cell is still read by its
// zones' indexes, so every pair gets its own demand.
TEST_F(SmallNetwork, ZonesNotInAscendingOrderLoadTheRightPairs) {
  ODMatrix matrix;
  matrix.Key = "Cars";
  matrix.SetBaseYear(2019);
  ASSERT_TRUE(matrix.SetZones(std::vector<std::uint64_t>{3, 1, 2}));
  const double values[3][3] = {{0, 10, 20}, {30, 0, 40}, {50, 60, 0}};  // by zone ID 1..3
  for (std::uint64_t o = 1; o <= 3; ++o) {
    for (std::uint64_t d = 1; d <= 3; ++d) ASSERT_TRUE(matrix.SetValue(o, d, values[o - 1][d - 1]));
  }
  for (const std::uint32_t mode : {0u, 4u}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    auto graph = MakeGraph(network, Reversed(mode));
    Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, true, mode,
                     Basic::UpdateNever, 0, true);
    ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));
    EXPECT_EQ(
        ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(Basic::CurrentFlowsKey)), "Cars"),
        SmallLoads);
  }
}

// The order in which a mode visits the pairs, observed from outside: on a
// network where no zone reaches another, the run stops at the first pair
// with demand and names it. Moving that pair's demand onto the diagonal
// (never loaded, but counted in the row or column total that orders modes 1
// and 2) and running again gives the next pair.
std::vector<std::string> VisitingOrder(Network& network, std::uint32_t mode,
                                       const std::vector<std::uint64_t>& zoneOrder) {
  ODMatrix matrix;
  matrix.Key = "Cars";
  matrix.SetBaseYear(2019);
  EXPECT_TRUE(matrix.SetZones(zoneOrder));
  // Row totals 30, 45, 66; column totals 11, 70, 60; all cells distinct.
  const double values[3][3] = {{0, 10, 20}, {5, 0, 40}, {6, 60, 0}};
  for (std::uint64_t o = 1; o <= 3; ++o) {
    for (std::uint64_t d = 1; d <= 3; ++d) matrix.SetValue(o, d, values[o - 1][d - 1]);
  }
  auto graph = MakeGraph(network, Reversed(mode));
  std::vector<std::string> order;
  for (int run = 0; run < 10; ++run) {
    Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, false, mode,
                     Basic::UpdateNever, 0, true);
    if (assignment.Assign()) break;
    const std::string message = assignment.Records.back().Message;
    unsigned long long o = 0;
    unsigned long long d = 0;
    if (std::sscanf(message.c_str(), "Failed to obtain shortest path! [Iteration '%llu_%llu']", &o,
                    &d) != 2) {
      ADD_FAILURE() << message;
      break;
    }
    order.push_back(std::to_string(o) + ">" + std::to_string(d));
    const std::uint64_t keep = mode == Basic::ModeDestinationsByTotal ? d : o;
    matrix.SetValue(keep, keep, matrix.GetValue(keep, keep) + matrix.GetValue(o, d));
    matrix.SetValue(o, d, 0.0);
  }
  return order;
}

TEST(BasicAssignmentOrder, EachModeVisitsThePairsInItsOrder) {
  Network network;
  LoadNetwork(network, "small", "Links_islands.csv");
  struct Case {
    std::uint32_t mode;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      // origins, then destinations, in zone order
      {0, {"1>2", "1>3", "2>1", "2>3", "3>1", "3>2"}},
      // origins by row total (66, 45, 30), destinations in zone order
      {1, {"3>1", "3>2", "2>1", "2>3", "1>2", "1>3"}},
      // destinations by column total (70, 60, 11), origins in zone order
      {2, {"1>2", "3>2", "1>3", "2>3", "2>1", "3>1"}},
      // cells by value, largest first
      {3, {"3>2", "2>3", "1>3", "1>2", "3>1", "2>1"}},
      // destinations, then origins, in zone order
      {4, {"2>1", "3>1", "1>2", "3>2", "1>3", "2>3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    EXPECT_EQ(VisitingOrder(network, c.mode, {1, 2, 3}), c.order);
    // The order does not depend on the order the zones were given in.
    EXPECT_EQ(VisitingOrder(network, c.mode, {3, 1, 2}), c.order);
  }
}

class TwoRoutes : public ::testing::Test {
 protected:
  void SetUp() override { LoadNetwork(network, "two_route"); }

  // Flows of the fast (3->4) and slow (3->5) route after one run.
  std::pair<double, double> Run(const std::string& od, const std::vector<double>& multipliers,
                                bool normalise, std::uint32_t updateMode) {
    ODMatrix matrix;
    LoadMatrix(matrix, "two_route", od);
    auto graph = MakeGraph(network, false);
    Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), multipliers, normalise, 0,
                     updateMode, 0, true);
    EXPECT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));
    const auto flows =
        ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(Basic::CurrentFlowsKey)), "Cars");
    ExpectFlowConservation(flows, matrix, 1.0, 1e-9);
    return {flows.at({3, 4}), flows.at({3, 5})};
  }
  Network network;
};

// Free flow the slow route costs 40 s and the fast one 60 s. 1000 cars on
// the slow route cost 40 x (1 + 0.15 x 2^4) = 136 s there, 500 cost 46 s.
TEST_F(TwoRoutes, IncrementsAndCostUpdates) {
  struct Case {
    const char* name;
    const char* od;
    std::vector<double> multipliers;
    bool normalise;
    std::uint32_t updateMode;
    double fast, slow;
  };
  const Case cases[] = {
      {"one increment", "OD.csv", {1.0}, false, 0, 0, 2000},
      {"halves, never updated", "OD.csv", {0.5, 0.5}, false, 4, 0, 2000},
      {"halves, updated between", "OD.csv", {0.5, 0.5}, false, 0, 1000, 1000},
      // 500 slow (46 s), 500 slow (136 s), then 500 and 500 fast (60.6 s, 69 s).
      {"quarters", "OD.csv", {1, 1, 1, 1}, true, 3, 1000, 1000},
      {"normalised halves", "OD.csv", {2.0, 2.0}, true, 0, 1000, 1000},
      // Two origins in one increment: update mode 1 recomputes before the
      // second pair, update mode 2 before the second origin's row.
      {"two pairs, no update", "OD_two_origins.csv", {1.0}, false, 0, 0, 2000},
      {"two pairs, each pair", "OD_two_origins.csv", {1.0}, false, 1, 1000, 1000},
      {"two pairs, each row", "OD_two_origins.csv", {1.0}, false, 2, 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [fast, slow] = Run(c.od, c.multipliers, c.normalise, c.updateMode);
    EXPECT_DOUBLE_EQ(fast, c.fast);
    EXPECT_DOUBLE_EQ(slow, c.slow);
  }
}

TEST_F(TwoRoutes, NormalisedMultipliersSumToOne) {
  ODMatrix matrix;
  LoadMatrix(matrix, "two_route");
  auto graph = MakeGraph(network, false);
  Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), {2.0, 2.0}, true, 0, 4, 0, true);
  EXPECT_EQ(assignment.GetMultipliers(), (std::vector<double>{0.5, 0.5}));
}

// The routing costs are those of the flows on the network, not its cost
// state (which is zero at the start of a period): 900 lorries (2.5 PCU
// each) make the fast route 60 x (1 + 0.15 x 2.25^4) = 290.4 s, dearer than
// 10 -> 12 -> 11 at 250 s. The pre-load counts once, whatever the PCU
// value of the assigned fleet (vans, 1.5).
TEST_F(SmallNetwork, RoutesOnCostsOfTheFlowsWithPreloadInPCU) {
  StrongPtr<TrafficState> flows = BaseState(network, FlowKey);
  const std::uint32_t lorries = flows->GetFleetIndex("Lorries");
  flows->Cell(flows->GetLinkIndex(10, 11), lorries) = 900.0;
  ODMatrix matrix;
  matrix.Key = "Vans";
  matrix.SetBaseYear(2019);
  ASSERT_TRUE(matrix.SetZones(std::vector<std::uint64_t>{1, 2}));
  ASSERT_TRUE(matrix.SetValue(1, 2, 100.0));
  auto graph = MakeGraph(network, false);
  Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, true, 0, 4, 0, true);
  ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(MessageLines(assignment));

  const auto vans =
      ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(Basic::CurrentFlowsKey)), "Vans");
  EXPECT_EQ(vans.at({10, 11}), 0.0);
  EXPECT_EQ(vans.at({10, 12}), 100.0);
  EXPECT_EQ(vans.at({12, 11}), 100.0);

  StrongPtr<TrafficState> preload(assignment.GetState(Basic::PreloadFlowsKey));
  EXPECT_EQ(preload->PCU_Values, std::vector<double>{1.0});
  EXPECT_DOUBLE_EQ(preload->Cell(preload->GetLinkIndex(10, 11), 0), 2250.0);
  StrongPtr<TrafficState> costs(assignment.GetState(Basic::CurrentCostsKey));
  EXPECT_NEAR(costs->Cell(costs->GetLinkIndex(10, 11), 0), Bpr(60, 1000, 2250), 1e-9);
  EXPECT_NEAR(costs->Cell(costs->GetLinkIndex(10, 12), 0), Bpr(200, 1000, 150), 1e-9);
  StrongPtr<TrafficState> speeds(assignment.GetState(Basic::CurrentSpeedsKey));
  EXPECT_NEAR(speeds->Cell(speeds->GetLinkIndex(12, 11), 0), 3600.0 / Bpr(50, 1000, 150), 1e-9);
}

// What the post mode copies back into the network's base states: the
// fleet's column only, and nothing with post mode 0.
TEST_F(SmallNetwork, PostModeCopiesTheFleetsColumns) {
  struct Case {
    std::uint32_t postMode;
    bool flows, speeds, costs;
  };
  const Case cases[] = {{0, false, false, false},
                        {1, true, false, false},
                        {5, true, false, true},
                        {7, true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("post mode " + std::to_string(c.postMode));
    ASSERT_TRUE(network.ResetTrafficStates());
    StrongPtr<TrafficState> base = BaseState(network, FlowKey);
    const std::uint32_t lorries = base->GetFleetIndex("Lorries");
    base->Cell(base->GetLinkIndex(11, 12), lorries) = 400.0;
    ODMatrix matrix;
    LoadMatrix(matrix, "small");
    auto graph = MakeGraph(network, false);
    Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, true, 0, 4, c.postMode,
                     true);
    ASSERT_TRUE(assignment.Assign());

    const auto flows = ColumnByLink(*BaseState(network, FlowKey), "Cars");
    EXPECT_EQ(flows.at({10, 11}), c.flows ? 30.0 : 0.0);
    EXPECT_EQ(ColumnByLink(*BaseState(network, FlowKey), "Lorries").at({11, 12}), 400.0);
    const double q = 60.0 + 400.0 * 2.5;
    EXPECT_NEAR(ColumnByLink(*BaseState(network, SpeedKey), "Cars").at({11, 12}),
                c.speeds ? 3600.0 / Bpr(50, 1000, q) : 0.0, 1e-9);
    EXPECT_NEAR(ColumnByLink(*BaseState(network, CostKey), "Cars").at({11, 12}),
                c.costs ? Bpr(50, 1000, q) : 0.0, 1e-9);
    EXPECT_EQ(ColumnByLink(*BaseState(network, CostKey), "Vans").at({11, 12}), 0.0);
  }
}

// The fleet's own flows already on the network stay, and the demand is added to them.
TEST_F(SmallNetwork, DemandIsAddedToTheFleetsFlows) {
  StrongPtr<TrafficState> base = BaseState(network, FlowKey);
  base->Cell(base->GetLinkIndex(10, 12), base->GetFleetIndex("Cars")) = 7.0;
  ODMatrix matrix;
  LoadMatrix(matrix, "small");
  auto graph = MakeGraph(network, false);
  Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, true, 0, 4, 1, true);
  ASSERT_TRUE(assignment.Assign());
  auto expected = SmallLoads;
  expected[{10, 12}] = 7.0;
  EXPECT_EQ(ColumnByLink(*BaseState(network, FlowKey), "Cars"), expected);
}

TEST_F(SmallNetwork, DisconnectedDemandFailsAndLeavesTheNetworkAlone) {
  Network islands;
  LoadNetwork(islands, "small", "Links_islands.csv");
  StrongPtr<TrafficState> base = BaseState(islands, FlowKey);
  base->Cell(0, 0) = 3.0;
  const std::vector<double> before = base->Data;
  ODMatrix matrix;
  matrix.Key = "Cars";
  matrix.SetBaseYear(2019);
  ASSERT_TRUE(matrix.SetZones(std::vector<std::uint64_t>{1, 2, 3}));
  ASSERT_TRUE(matrix.SetValue(1, 1, 9.0));   // intrazonal: never looked up
  ASSERT_TRUE(matrix.SetValue(1, 3, -4.0));  // not positive: skipped though unreachable
  ASSERT_TRUE(matrix.SetValue(2, 3, 5.0));
  auto graph = MakeGraph(islands, false);
  Basic assignment(&islands, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, true, 0, 4, 7, true);
  EXPECT_FALSE(assignment.Assign());
  EXPECT_TRUE(assignment.IsFailed());
  EXPECT_EQ(
      MessageLines(assignment),
      std::vector<std::string>{"[ERROR!] : TrafficBasicAssignment::Assign() - Failed to obtain "
                               "shortest path! [Iteration '2_3']"});
  EXPECT_EQ(base->Data, before);
  // Sticky: nothing runs again.
  EXPECT_FALSE(assignment.Assign());
  EXPECT_FALSE(assignment.ReInitialiseState(assignment.GetState(Basic::CurrentCostsKey), "Cars"));
  EXPECT_EQ(assignment.Records.size(), 1u);
}

// Construction failures and warnings, each with its message.
TEST_F(SmallNetwork, ConstructionChecks) {
  struct Case {
    const char* name;
    std::string fleet;
    std::vector<std::uint64_t> zones;
    std::vector<double> multipliers;
    bool normalise;
    std::uint32_t assignMode;
    std::uint32_t year;
    bool failed;
    std::vector<std::string> lines;
  };
  const std::string prefix = "TrafficBasicAssignment::";
  const Case cases[] = {
      {"junction and unknown zones",
       "Cars",
       {1, 10, 99},
       {1.0},
       true,
       0,
       2019,
       true,
       {"[ERROR!] : " + prefix + "CheckConnectors() - Node '10' is not defined as centroid!",
        "[FATAL!] : " + prefix +
            "CheckConnectors() - Invalid pointer to node '99' (or O-Node not found)!"}},
      {"fleet not on the network",
       "Buses",
       {1, 2},
       {1.0},
       true,
       0,
       2019,
       true,
       {"[ERROR!] : " + prefix +
        "InitialiseBaseTrafficStates() - Failed to set data for state '4000000' in assignment!"}},
      {"zero multiplier total",
       "Cars",
       {1, 2},
       {0.0},
       true,
       0,
       2019,
       true,
       {"[ERROR!] : " + prefix +
        "NormaliseIncrementalMultipliers() - Incremental multiplier total is zero!"}},
      {"empty multipliers",
       "Cars",
       {1, 2},
       {},
       false,
       0,
       2019,
       true,
       {"[ERROR!] : " + prefix +
        "SetIncrementalMultipliers() - Incremental multiplier vector is empty!"}},
      {"negative multiplier",
       "Cars",
       {1, 2},
       {2.0, -1.0},
       true,
       0,
       2019,
       true,
       {"[ERROR!] : " + prefix +
        "SetIncrementalMultipliers() - Incremental multiplier [1] is negative (-1.0000)!"}},
      {"unknown assign mode",
       "Cars",
       {1, 2},
       {1.0},
       true,
       5,
       2019,
       true,
       {"[ERROR!] : " + prefix + "Initialise() - ERROR! : Unknown assignment mode!"}},
      {"other year",
       "Cars",
       {1, 2},
       {1.0},
       true,
       0,
       2020,
       false,
       {"[WARNING!] : " + prefix +
            "CheckYear() - Network year [2019] does not match matrix year [2020]!",
        "[WARNING!] : " + prefix +
            "CheckYear() - Traffic state year [2019] does not match matrix year [2020]!"}},
  };
  auto graph = MakeGraph(network, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ODMatrix matrix;
    matrix.Key = c.fleet;
    matrix.SetBaseYear(c.year);
    ASSERT_TRUE(matrix.SetZones(c.zones));
    Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), c.multipliers, c.normalise,
                     c.assignMode, 4, 0, true);
    EXPECT_EQ(assignment.IsFailed(), c.failed);
    EXPECT_EQ(MessageLines(assignment), c.lines);
    EXPECT_EQ(assignment.Assign(), !c.failed);
  }

  StrongPtr<NetworkBGL> gone = MakeGraph(network, false);
  WeakPtr<NetworkBGL> expired(gone);
  gone.Release();
  ODMatrix matrix;
  LoadMatrix(matrix, "small");
  Basic assignment(&network, &matrix, expired, {1.0}, true, 0, 4, 0, true);
  EXPECT_TRUE(assignment.IsFailed());
  EXPECT_EQ(
      MessageLines(assignment),
      std::vector<std::string>{"[FATAL!] : TrafficBasicAssignment::TrafficBasicAssignment() - "
                               "Invalid graph pointer in assignment constructor!"});
  EXPECT_TRUE(assignment.States.Objects.empty());
}

// Costs handed in replace the network's: the run routes on them.
TEST_F(TwoRoutes, ReInitialisedCostsAreUsedForRouting) {
  ODMatrix matrix;
  LoadMatrix(matrix, "two_route");
  auto graph = MakeGraph(network, false);
  Basic assignment(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, false, 0, 4, 0, true);
  TrafficState costs;
  costs.SetFleetList({"Cars"});
  costs.SetLinks(network.Links);
  costs.Cell(costs.GetLinkIndex(3, 5), 0) = 500.0;  // the slow route made dear
  auto shared = StrongPtr<TrafficState>(std::make_shared<TrafficState>(costs));
  ASSERT_TRUE(assignment.ReInitialiseState(WeakPtr<TrafficState>(shared), "Cars"));
  ASSERT_TRUE(assignment.Assign());
  const auto flows =
      ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(Basic::CurrentFlowsKey)), "Cars");
  EXPECT_EQ(flows.at({3, 4}), 2000.0);
  EXPECT_EQ(flows.at({3, 5}), 0.0);

  Basic refused(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, false, 0, 4, 0, true);
  EXPECT_FALSE(refused.ReInitialiseState(WeakPtr<TrafficState>(shared), "Vans"));
  EXPECT_EQ(MessageTexts(refused),
            std::vector<std::string>{"Failed to transfer state data during re-initialisation!"});
  EXPECT_TRUE(refused.IsFailed());
  EXPECT_FALSE(refused.RestartFromInitialFlows());
}

// A restarted run does what a newly built one does: it starts again from the
// fleet's flows on the network, on the costs of those flows unless handed
// others. A run for its flows alone leaves the speeds and costs as built.
TEST_F(TwoRoutes, RestartedRunStartsAgainFromTheNetwork) {
  StrongPtr<TrafficState> base = BaseState(network, FlowKey);
  base->Cell(base->GetLinkIndex(3, 5), base->GetFleetIndex("Cars")) = 7.0;
  ODMatrix matrix;
  LoadMatrix(matrix, "two_route");
  auto graph = MakeGraph(network, false);
  const auto column = [](const Basic& assignment, std::uint64_t key) {
    return ColumnByLink(*StrongPtr<TrafficState>(assignment.GetState(key)), "Cars");
  };
  Basic fresh(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, false, 0, 4, 0, true);
  ASSERT_TRUE(fresh.Assign());
  EXPECT_EQ(column(fresh, Basic::CurrentFlowsKey).at({3, 5}), 2007.0);

  Basic restarted(&network, &matrix, WeakPtr<NetworkBGL>(graph), {1.0}, false, 0, 4, 0, true);
  restarted.SetFlowsOnly(true);
  TrafficState costs;
  costs.SetFleetList({"Cars"});
  costs.SetLinks(network.Links);
  costs.Cell(costs.GetLinkIndex(3, 5), 0) = 500.0;
  auto shared = StrongPtr<TrafficState>(std::make_shared<TrafficState>(costs));
  ASSERT_TRUE(restarted.ReInitialiseState(WeakPtr<TrafficState>(shared), "Cars"));
  ASSERT_TRUE(restarted.Assign());
  EXPECT_EQ(column(restarted, Basic::CurrentFlowsKey).at({3, 4}), 2000.0);
  ASSERT_TRUE(restarted.RestartFromInitialFlows());
  ASSERT_TRUE(restarted.Assign());
  EXPECT_EQ(column(restarted, Basic::CurrentFlowsKey), column(fresh, Basic::CurrentFlowsKey));
  EXPECT_EQ(column(restarted, Basic::CurrentSpeedsKey),
            ColumnByLink(*BaseState(network, SpeedKey), "Cars"));
  EXPECT_GT(column(fresh, Basic::CurrentSpeedsKey).at({3, 5}), 0.0);
  EXPECT_TRUE(restarted.Records.empty()) << ::testing::PrintToString(MessageLines(restarted));
}

}  // namespace
