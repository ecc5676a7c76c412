// The route check of partial traffic states against a small network: three
// centroids (1, 2, 3) and four junctions (11 to 14).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "apps/eventplan/PartialTrafficStateRoutes.h"
#include "network/Network.h"
#include "region/RegionObjectID.h"
#include "tests/common/CaseNames.h"
#include "tests/e2e/eventplan/EventPlanTestSupport.h"

namespace {

using eventplan_test::MessageLines;

// Joins the RTC_TEST_DATA directory with the eventplan subfolder.
std::string DataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/eventplan/" + name;
}

using Entries = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Every state made here has the same key, built from the IDs 3, 1 and 2, and so the same name stem
// "3_1_2". Only the fleet and the flow mode change the name, and a mode of 0 is printed as
// "UNDEFINED!". Each (a, b) entry is added with the value 10.0 and must be accepted.
StrongPtr<PartialTrafficState> MakeState(
    const Entries& entries, const std::string& fleet = "HGV",
    std::uint32_t flowMode = PartialTrafficState::FlowModeInbound) {
  const auto key = MakeObjectKey(RegionObjectID(0, InboundStateObjectKind, 3, 1, 2, 0, 0));
  StrongPtr<PartialTrafficState> state(
      new PartialTrafficState(key.first, key.second, fleet, "2020-01-01 00:00:00",
                              "2020-12-31 23:59:59", 2020, 1.0, 1, flowMode));
  for (const auto& [a, b] : entries) EXPECT_TRUE(state->AddLinkValue(a, b, 10.0));
  return state;
}

class RouteCheckTest : public ::testing::Test {
 protected:
  // The node and link tables are read once and shared by every test in the suite. Tests therefore
  // change only the network's messages, and they clear those themselves.
  static void SetUpTestSuite() {
    s_network = std::make_unique<Network>();
    ASSERT_TRUE(s_network->Nodes.ReadFromCSV(DataPath("Nodes.csv")));
    ASSERT_TRUE(s_network->Links.ReadFromCSV(DataPath("Links.csv")));
  }
  static void TearDownTestSuite() { s_network.reset(); }

  static std::unique_ptr<Network> s_network;
};

std::unique_ptr<Network> RouteCheckTest::s_network;

struct RouteCase {
  const char* Name;
  Entries List;
  std::uint32_t Mode;
  std::uint32_t Routes;
};

class RouteCaseTest : public RouteCheckTest, public ::testing::WithParamInterface<RouteCase> {};

TEST_P(RouteCaseTest, ClassifiesTheState) {
  const RouteCase& c = GetParam();
  const StrongPtr<PartialTrafficState> state = MakeState(c.List);
  // 77 is a value no case expects, so each expectation shows that SetProcessMode sets RouteCount
  // itself, down to 0 for invalid states.
  state->RouteCount = 77;
  SetProcessMode(*state, s_network->Nodes, s_network->Links);
  EXPECT_EQ(state->ProcessMode, c.Mode);
  EXPECT_EQ(state->RouteCount, c.Routes);
}

// As the cases show, a chain must start at a centroid, pass only junctions and end at a centroid,
// and each closed chain counts as one route. A list made only of centroid pairs is a partial OD
// matrix, counted one per pair even without a link (1, 2). After a route, a direct centroid entry
// counts as a route for (3, 2) but makes the state invalid for (2, 1). An unknown node gives
// MissingNodes even when it is in the first entry.
INSTANTIATE_TEST_SUITE_P(
    Routes, RouteCaseTest,
    ::testing::Values(
        RouteCase{"SingleRoute", {{1, 11}, {11, 12}, {12, 2}}, SingleFixedRoute, 1},
        RouteCase{"TwoRoutes", {{1, 11}, {11, 12}, {12, 2}, {3, 11}, {11, 1}}, FixedRoutes, 2},
        RouteCase{
            "RouteAndOneLinkRoute", {{1, 11}, {11, 12}, {12, 13}, {13, 2}, {3, 2}}, FixedRoutes, 2},
        RouteCase{"OneLinkRouteWithoutItsLink",
                  {{1, 11}, {11, 12}, {12, 2}, {2, 1}},
                  InvalidStateData,
                  0},
        RouteCase{"BrokenChain", {{1, 11}, {11, 12}, {13, 2}}, InvalidStateData, 0},
        RouteCase{"MissingMiddleLink", {{1, 11}, {11, 13}, {13, 2}}, InvalidStateData, 0},
        RouteCase{"MissingLastLink", {{1, 11}, {11, 12}, {12, 3}}, InvalidStateData, 0},
        RouteCase{"UnknownNode", {{1, 11}, {11, 99}, {99, 2}}, MissingNodes, 0},
        RouteCase{"UnknownNodeBeforeCentroidTest", {{11, 99}}, MissingNodes, 0},
        RouteCase{"FirstEntryNotFromCentroid", {{11, 12}, {12, 2}}, InvalidStateData, 0},
        RouteCase{"CentroidInsideRoute", {{1, 11}, {2, 12}, {12, 2}}, InvalidStateData, 0},
        RouteCase{"RouteThenOpenRoute", {{1, 11}, {11, 12}, {12, 2}, {3, 11}}, InvalidStateData, 0},
        RouteCase{
            "RouteThenStrayEntry", {{1, 11}, {11, 12}, {12, 2}, {12, 13}}, InvalidStateData, 0},
        RouteCase{"OpenRouteOnly", {{1, 11}, {11, 12}}, InvalidStateData, 0},
        RouteCase{"ODPairWithoutLink", {{1, 2}}, PartialODMatrix, 1},
        RouteCase{"ODPairs", {{1, 2}, {3, 1}, {2, 3}}, PartialODMatrix, 3},
        RouteCase{"ODWithJunction", {{1, 2}, {3, 11}}, InvalidStateData, 0},
        RouteCase{"NoEntries", {}, NoProcessMode, 0}),
    rtc_test::NameByMember<&RouteCase::Name>());

// With no nodes known, even a list that forms a single route on the shared network is left
// unclassified, with RouteCount 0.
TEST_F(RouteCheckTest, NetworkWithoutNodesClassifiesNothing) {
  const Network empty;
  const StrongPtr<PartialTrafficState> state = MakeState({{1, 11}, {11, 12}, {12, 2}});
  SetProcessMode(*state, empty.Nodes, empty.Links);
  EXPECT_EQ(state->ProcessMode, NoProcessMode);
  EXPECT_EQ(state->RouteCount, 0U);
}

TEST_F(RouteCheckTest, CentroidNeedsAKnownNodeOfTypeZero) {
  // Node 1 is a centroid, junction 11 is not, and an unknown id such as 99 is not either.
  EXPECT_TRUE(IsCentroid(s_network->Nodes, 1));
  EXPECT_FALSE(IsCentroid(s_network->Nodes, 11));
  EXPECT_FALSE(IsCentroid(s_network->Nodes, 99));
}

TEST_F(RouteCheckTest, ReportsEveryStateAndFailsWhenOneFails) {
  // The network is shared by the suite, so messages left by earlier tests are removed before the
  // log is compared.
  s_network->ClearMessages(AllLevels);
  const StrongPtr<PartialTrafficState> route = MakeState({{1, 11}, {11, 12}, {12, 2}});
  const StrongPtr<PartialTrafficState> empty =
      MakeState({}, "Car", PartialTrafficState::FlowModeOutbound);
  // The chain 1→11→13→2 fails (see the MissingMiddleLink case), and a flow mode of 0 is named
  // "UNDEFINED!" in the log.
  const StrongPtr<PartialTrafficState> broken = MakeState({{1, 11}, {11, 13}, {13, 2}}, "Car", 0);
  const StrongPtr<PartialTrafficState> pairs = MakeState({{1, 2}, {3, 1}});
  PartialTrafficStateList list{route, empty, broken, pairs};
  {
    // The only strong pointer goes out of scope at the closing brace. The expected FATAL line
    // shows that the entry appended from it no longer resolves.
    StrongPtr<PartialTrafficState> gone = MakeState({{1, 2}});
    list.emplace_back(gone);
  }
  // Every entry is checked and logged in list order, even after a failure, and the call still
  // reports failure overall.
  EXPECT_FALSE(CheckRegionPartialTrafficStates(*s_network, list));
  const std::string prefix = "::CheckRegionPartialTrafficStates() - ";
  const std::vector<std::string> expected{
      "[INFO] : Network" + prefix + "Checking partial traffic state '3_1_2_HGV_Inbound'.",
      "[INFO] : Network" + prefix + "Single fixed route defined - OK!",
      "[INFO] : Network" + prefix + "Checking partial traffic state '3_1_2_Car_Outbound'.",
      "[WARNING!] : Network" + prefix +
          "Partial traffic state '3_1_2_Car_Outbound' has no route entries!",
      "[INFO] : Network" + prefix + "Checking partial traffic state '3_1_2_Car_UNDEFINED!'.",
      "[WARNING!] : Network" + prefix + "Processing failed - Invalid state data!",
      "[INFO] : Network" + prefix + "Checking partial traffic state '3_1_2_HGV_Inbound'.",
      "[INFO] : Network" + prefix + "Partial OD matrix of 2 pairs defined - OK!",
      "[FATAL!] : Network" + prefix + "Invalid pointer to partial traffic state!",
  };
  EXPECT_EQ(MessageLines(*s_network), expected);
  s_network->ClearMessages(AllLevels);
}

TEST_F(RouteCheckTest, PassesWhenEveryStateIsRoutesOrPairs) {
  s_network->ClearMessages(AllLevels);
  const StrongPtr<PartialTrafficState> route =
      MakeState({{1, 11}, {11, 12}, {12, 2}, {3, 11}, {11, 1}});
  const StrongPtr<PartialTrafficState> pairs = MakeState({{1, 2}});
  // A two-route state and a one-pair state both pass. The second log line reports the route total
  // from the first state.
  EXPECT_TRUE(CheckRegionPartialTrafficStates(*s_network, {route, pairs}));
  EXPECT_EQ(
      MessageLines(*s_network)[1],
      "[INFO] : Network::CheckRegionPartialTrafficStates() - Total of 2 fixed routes defined - OK!");
  s_network->ClearMessages(AllLevels);
  // An empty list fails at once, with one FATAL line and no per-state lines.
  EXPECT_FALSE(CheckRegionPartialTrafficStates(*s_network, {}));
  EXPECT_EQ(
      MessageLines(*s_network),
      std::vector<std::string>{
          "[FATAL!] : Network::CheckRegionPartialTrafficStates() - Empty partial traffic state list!"});
  s_network->ClearMessages(AllLevels);
}

}  // namespace
