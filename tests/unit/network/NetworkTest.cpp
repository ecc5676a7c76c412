/*
 * Drives Network through its full life over fixture tables: loading cost curves, vehicles, fleets,
 * nodes and links, binding links to curves and nodes, building base traffic states for a year,
 * computing speeds and costs from flows, and writing states and the whole network as JSON and
 * binary before reading them back. Expected speeds are recomputed from independent copies of the
 * curve formulas, so the curve classes are checked against written-out numbers. Calls must come in
 * order: binding before states, and InitialiseBaseTrafficStates before GetFleetPCUValue or the
 * speed updates return anything useful. Failure tests check exact messages and that output states
 * are left untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StaticNetworkTestSupport.h"
#include "network/Network.h"

namespace {

using StateKey = Network::StateKey;

// Keys the tests use to fetch the base flow, speed and cost states; NoPreload is passed where no
// pre-load state is wanted.
const StateKey FlowKey(3000000, 3000000);
const StateKey SpeedKey(3000001, 3000001);
const StateKey CostKey(3000002, 3000002);
const StateKey NoPreload(2999999, 2999999);

// RTC_TEST_DATA is a macro naming the fixture data root.
std::string StatePath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/network/state/" + name;
}
std::string DemandPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/demand/" + name;
}

// The curves' formulas, written out independently of the curve classes.
double CobaR2SASpeed(double q) {  // not dual: thresholds 880 and 1640
  double speed = 0.0;
  if (q <= 880.0) {
    speed = 87.0 + (71.5 - 87.0) * q / 880.0;
  } else if (q <= 1640.0) {
    speed = 71.5 + (q - 880.0) / (1640.0 - 880.0) * (45.0 - 71.5);
  } else {
    speed = 45.0 / ((q - 1640.0) * 45.0 / (8.0 * 8.0 * 1640.0) + 1.0);
  }
  return speed < 1.0 ? 1.0 : speed;
}
// Trace for link 3_4: q = 2079 gives (2079 / 2520)^4 of about 0.4633, so the factor is about
// 1.0695.
double BprFactor(double q) { return 1.0 + 0.15 * std::pow(q / 2520.0, 4.0); }

// Collects the message texts of any ErrorManager in the order they were logged.
std::vector<std::string> MessagesOf(const ErrorManager& log) {
  std::vector<std::string> texts;
  for (const auto& record : log.Records) texts.push_back(record.Message);
  return texts;
}

class NetworkFixture : public static_network_test::ScratchFolderTest {
 protected:
  // Reads the fixture tables and binds them as the link loader does.
  static void Load(Network& network) {
    ASSERT_TRUE(network.Cost_Curves.ReadFromCSV(StatePath("Speed_flow_curves.csv")));
    ASSERT_TRUE(network.Vehicles.ReadFromCSV(DemandPath("Vehicles_sim_table.csv")));
    ASSERT_TRUE(network.Fleets.ReadFromCSV(DemandPath("Fleets_sim_table.csv")));
    ASSERT_TRUE(network.Nodes.ReadFromCSV(StatePath("Nodes.csv")));
    ASSERT_TRUE(network.Links.ReadFromCSV(StatePath("Links.csv")));
    ASSERT_TRUE(network.BindLinksToCostCurves(false))
        << ::testing::PrintToString(MessagesOf(network));
    ASSERT_TRUE(network.BindLinksToNodes(false)) << ::testing::PrintToString(MessagesOf(network));
    ASSERT_TRUE(network.BindLinksToNodes(Network::DefaultCoordinateTolerance));
  }
};

}  // namespace

TEST_F(NetworkFixture, EndToEndThroughFiles) {
  Network network;
  Load(network);
  EXPECT_EQ(MessagesOf(network),
            std::vector<std::string>{"Successfully bound link coordinates to node positions!"});

  // Links without geometry became straight lines between their nodes.
  StrongPtr<NetworkLink> link23(network.Links.GetObject({2, 3}));
  ASSERT_TRUE(link23);
  EXPECT_EQ(link23->GetPointList().GetPointCount(), 2u);
  // A straight line between nodes 2 and 3 in the fixture is 1000 m long, the length the cost
  // expectations below rely on.
  EXPECT_DOUBLE_EQ(link23->GetLength(), 1000.0);

  network.SetBaseYear(2019);
  ASSERT_TRUE(network.InitialiseBaseTrafficStates(false));
  // Four base states are built; the three needed here are fetched by key.
  ASSERT_EQ(network.BaseStates.Objects.size(), 4u);
  StrongPtr<TrafficState> flows(network.BaseStates.GetState(FlowKey));
  StrongPtr<TrafficState> speeds(network.BaseStates.GetState(SpeedKey));
  StrongPtr<TrafficState> costs(network.BaseStates.GetState(CostKey));
  ASSERT_TRUE(flows && speeds && costs);
  EXPECT_EQ(flows->Key, "Current_Flows");
  EXPECT_EQ(costs->Units, "secs");
  EXPECT_EQ(flows->Period.Window.GetStartString(), "2019-01-01 00:00:00");
  EXPECT_EQ(flows->Period.Window.GetEndString(), "2019-12-31 23:59:59");
  EXPECT_EQ(flows->Base_Year, 2019u);
  EXPECT_EQ(flows->GetFleetNames(), (std::vector<std::string>{"Baseline", "Construction"}));
  ASSERT_EQ(flows->GetLinkCount(), 6u);
  // Rows follow link-key order 1_2, 2_1, 2_3, 3_2, 3_4, 4_5, the same order as the expectations
  // below.
  EXPECT_EQ(flows->GetLinkIndex(1, 2), 0u);  // rows in link-key order
  EXPECT_EQ(flows->GetLinkIndex(4, 5), 5u);
  // 2019 mix: 0.48 x 1 + 0.30 x 1 + 0.16 x 1.5 + 0.06 x 2.5; the site fleet is
  // normalised to 0.25 LGV and 0.75 HGV.
  EXPECT_NEAR(flows->PCU_Values[0], 1.17, 1e-12);
  // The site fleet gives 0.25 x 1.5 + 0.75 x 2.5 = 0.375 + 1.875 = 2.25.
  EXPECT_NEAR(flows->PCU_Values[1], 2.25, 1e-12);
  // The speed state weights every fleet at 1.0.
  EXPECT_EQ(speeds->PCU_Values, (std::vector<double>{1.0, 1.0}));
  // The fleet lookup ignores case, and unknown names, including "UNDEFINED!", give 0.0.
  EXPECT_NEAR(network.GetFleetPCUValue("construction"), 2.25, 1e-12);
  EXPECT_EQ(network.GetFleetPCUValue("Bus"), 0.0);
  EXPECT_EQ(network.GetFleetPCUValue("UNDEFINED!"), 0.0);

  // Flows on every link; the centroid connectors carry traffic too.
  const double baseline[] = {100, 50, 300, 700, 1200, 80};
  const double site[] = {10, 5, 40, 120, 300, 8};
  for (std::uint32_t row = 0; row < 6; ++row) {
    flows->Cell(row, 0) = baseline[row];
    flows->Cell(row, 1) = site[row];
  }
  // Speeds and costs come from the total PCU flow, so both fleet columns of a link get the same
  // value.
  ASSERT_TRUE(network.UpdateBaseSpeedsAndCosts());

  struct Expected {
    std::uint64_t a, b;
    double speed, cost;
  };
  // Traced: q23 = 300 x 1.17 + 40 x 2.25 = 441, q32 = 700 x 1.17 + 120 x 2.25 = 1089 (second
  // branch, about 64.21 km/h), q34 = 1200 x 1.17 + 300 x 2.25 = 2079.
  const auto pcu = [&](std::uint32_t row) { return baseline[row] * 1.17 + site[row] * 2.25; };
  const double q23 = pcu(2), q32 = pcu(3), q34 = pcu(4);
  // Costs are seconds for the 1000 m links: for 2_3, 1000 / (79.23 / 3.6) is about 45.4 s. For 3_4
  // the cost is 31 x 1.0695, about 33.15 s, and the speed is 3600 / 33.15, about 108.6 km/h.
  const Expected expected[] = {
      {1, 2, 0.0, 0.0},
      {2, 1, 0.0, 0.0},
      {2, 3, CobaR2SASpeed(q23), 1000.0 / (CobaR2SASpeed(q23) / 3.6)},
      {3, 2, CobaR2SASpeed(q32), 1000.0 / (CobaR2SASpeed(q32) / 3.6)},
      {3, 4, 3600.0 / (31.0 * BprFactor(q34)), 31.0 * BprFactor(q34) * 1000.0 * 0.001},
      {4, 5, 0.0, 0.0},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(std::to_string(e.a) + "_" + std::to_string(e.b));
    const std::uint32_t row = speeds->GetLinkIndex(e.a, e.b);
    for (std::uint32_t column = 0; column < 2; ++column) {
      EXPECT_NEAR(speeds->Cell(row, column), e.speed, 1e-9);
      EXPECT_NEAR(costs->Cell(row, column), e.cost, 1e-9);
    }
  }

  // The states as JSON and binary, read back equal.
  ASSERT_TRUE(speeds->WriteToFile(PathOf("speeds.json")));
  ASSERT_TRUE(speeds->WriteToBinaryFile(PathOf("speeds.bin")));
  // JSON values are compared within 0.5e-4, while the binary form must match exactly.
  TrafficState fromJSON;
  ASSERT_TRUE(fromJSON.ReadFromFile(PathOf("speeds.json")));
  EXPECT_EQ(fromJSON.LinkMap, speeds->LinkMap);
  EXPECT_EQ(fromJSON.FleetMap, speeds->FleetMap);
  ASSERT_EQ(fromJSON.Data.size(), speeds->Data.size());
  for (std::size_t i = 0; i < fromJSON.Data.size(); ++i) {
    EXPECT_NEAR(fromJSON.Data[i], speeds->Data[i], 0.5e-4);
  }
  // The binary reader fills a state already shaped from the same links and fleets, so it must be
  // constructed with them first.
  TrafficState fromBinary(network.Links, network.Fleets, network.Vehicles, 1, 1, "Speeds", "km/h",
                          "2019-01-01 00:00:00", "2019-12-31 23:59:59");
  ASSERT_TRUE(fromBinary.ReadFromBinaryFile(PathOf("speeds.bin")));
  EXPECT_EQ(fromBinary.Data, speeds->Data);

  // Network.json, and a network read back from it.
  network.SetName("Test \"network\"");
  const std::string networkPath = PathOf("Network.json");
  ASSERT_TRUE(network.WriteToFile(networkPath));
  std::stringstream text;
  text << std::ifstream(networkPath).rdbuf();
  const std::string json = text.str();
  EXPECT_EQ(json.substr(0, 2), "{\n");
  EXPECT_NE(json.find("\n  \"Type\": \"Network\",\n  \"Name\": \"Test \\\"network\\\"\",\n"
                      "  \"Base_Year\": 2019,\n  \"Cost_Curves\": "),
            std::string::npos);
  EXPECT_EQ(json.substr(json.size() - 3), "}}\n");

  Network read;
  ASSERT_TRUE(read.ReadFromFile(networkPath)) << ::testing::PrintToString(MessagesOf(read));
  EXPECT_EQ(read.Name, network.Name);
  EXPECT_EQ(read.Base_Year, 2019u);
  EXPECT_EQ(read.Cost_Curves.Objects.size(), 3u);
  EXPECT_EQ(read.Vehicles.Objects.size(), network.Vehicles.Objects.size());
  EXPECT_EQ(read.Fleets.Objects.size(), 2u);
  EXPECT_EQ(read.Nodes.Objects.size(), 5u);
  EXPECT_EQ(read.Links.Objects.size(), 6u);
  EXPECT_EQ(read.BaseStates.Objects.size(), 4u);
  EXPECT_NEAR(read.GetFleetPCUValue("Baseline"), 1.17, 1e-9);
  StrongPtr<TrafficState> readFlows(read.BaseStates.GetState(FlowKey));
  ASSERT_TRUE(readFlows);
  // Feeding the read network the same flows checks that its curves, links and factors reproduce
  // the speeds within 1e-9.
  readFlows->Data = flows->Data;
  ASSERT_TRUE(read.UpdateBaseSpeedsAndCosts());
  StrongPtr<TrafficState> readSpeeds(read.BaseStates.GetState(SpeedKey));
  for (std::size_t i = 0; i < speeds->Data.size(); ++i) {
    EXPECT_NEAR(readSpeeds->Data[i], speeds->Data[i], 1e-9);
  }
}

TEST_F(NetworkFixture, BaseYearAndStates) {
  Network network;
  Load(network);
  // ResetTrafficStates fails and PCU lookups give 0.0 until base states exist.
  EXPECT_FALSE(network.ResetTrafficStates());
  EXPECT_EQ(network.GetFleetPCUValue("Baseline"), 0.0);  // no base states yet
  // SetBaseYear clamps the year into the range 2000 to 2050, as the two checks show.
  network.SetBaseYear(2070);
  EXPECT_EQ(network.Base_Year, 2050u);
  network.SetBaseYear(1990);
  EXPECT_EQ(network.Base_Year, 2000u);

  network.SetBaseYear(2018);
  ASSERT_TRUE(network.InitialiseBaseTrafficStates(false));
  // The Baseline factor depends on the year: 1.15 for 2018 and 1.19 for 2020, while the state's
  // Base_Year stays 2018.
  EXPECT_NEAR(network.GetFleetPCUValue("Baseline"), 1.15, 1e-12);
  // A later year recomputes the flow state's factors; the states keep their own year.
  network.SetBaseYear(2020);
  EXPECT_NEAR(network.GetFleetPCUValue("Baseline"), 1.19, 1e-12);
  StrongPtr<TrafficState> flows(network.BaseStates.GetState(FlowKey));
  EXPECT_EQ(flows->Base_Year, 2018u);

  flows->Data.assign(flows->Data.size(), 5.0);
  // Resetting zeroes every cell but keeps the two fleet factors.
  EXPECT_TRUE(network.ResetTrafficStates());
  EXPECT_EQ(flows->Data, std::vector<double>(flows->Data.size(), 0.0));
  EXPECT_EQ(flows->PCU_Values.size(), 2u);
}

TEST_F(NetworkFixture, BaseStatesNeedLinksAndFleets) {
  Network network;
  ASSERT_TRUE(network.Fleets.ReadFromCSV(DemandPath("Fleets_sim_table.csv")));
  // Fleets without links, or links without fleets, both leave the first base state invalid, and
  // nothing is kept in BaseStates.
  EXPECT_FALSE(network.InitialiseBaseTrafficStates(false));
  EXPECT_EQ(MessagesOf(network), std::vector<std::string>{"Invalid base state '3000000'!"});
  EXPECT_TRUE(network.BaseStates.Objects.empty());

  // Links without fleets: no columns, so no valid state either.
  Network noFleets;
  ASSERT_TRUE(noFleets.Links.ReadFromCSV(StatePath("Links.csv")));
  EXPECT_FALSE(noFleets.InitialiseBaseTrafficStates(false));
  EXPECT_EQ(MessagesOf(noFleets), std::vector<std::string>{"Invalid base state '3000000'!"});
  EXPECT_TRUE(noFleets.BaseStates.Objects.empty());

  network.StateNames.pop_back();
  // With the last state name removed, initialisation fails with its own message before any state
  // is built.
  EXPECT_FALSE(network.InitialiseBaseTrafficStates(false));
  EXPECT_EQ(MessagesOf(network), std::vector<std::string>{"No state names defined!"});
}

TEST_F(NetworkFixture, BindingFailuresAndTolerance) {
  Network network;
  // Inputs are checked in order: links first, then cost curves, then nodes.
  EXPECT_FALSE(network.BindLinksToCostCurves(false));
  EXPECT_EQ(MessagesOf(network), std::vector<std::string>{"No links defined!"});
  ASSERT_TRUE(network.Links.ReadFromCSV(StatePath("Links.csv")));
  EXPECT_FALSE(network.BindLinksToCostCurves(false));
  EXPECT_EQ(MessagesOf(network), std::vector<std::string>{"No cost curves defined!"});
  EXPECT_FALSE(network.BindLinksToNodes(true));
  EXPECT_EQ(MessagesOf(network).back(), "No nodes defined!");

  ASSERT_TRUE(network.Cost_Curves.ReadFromCSV(StatePath("Speed_flow_curves.csv")));
  ASSERT_TRUE(network.Nodes.ReadFromCSV(StatePath("Nodes.csv")));
  ASSERT_TRUE(network.Cost_Curves.RemoveObject("BPR1"));
  ASSERT_TRUE(network.Nodes.RemoveObject(4));
  // With BPR1 and node 4 gone, only link 3_4 fails to bind its curve; node binding reports each
  // missing end, in link order.
  EXPECT_FALSE(network.BindLinksToCostCurves(false));
  EXPECT_EQ(MessagesOf(network),
            std::vector<std::string>{"Link '3_4' - Failed to bind cost curve 'BPR1'!"});
  EXPECT_FALSE(network.BindLinksToNodes(false));
  EXPECT_EQ(MessagesOf(network),
            (std::vector<std::string>{"Link '3_4' - Failed obtain pointer to B-node!",
                                      "Link '4_5' - Failed obtain pointer to A-node!"}));
  // The other links were bound; the check stops at the first unbound link.
  StrongPtr<NetworkLink> link21(network.Links.GetObject({2, 1}));
  EXPECT_TRUE(StrongPtr<SpeedFlowCurve>(link21->CostCurvePtr));  // "cent" binds to CENT
  EXPECT_TRUE(StrongPtr<NetworkNode>(link21->ANodePtr));
  // The numeric tolerance form reports the first link lacking either node pointer with a single
  // message.
  EXPECT_FALSE(network.BindLinksToNodes(20.0));
  EXPECT_EQ(MessagesOf(network),
            std::vector<std::string>{"Link '3_4' - Failed obtain A-node or B-node pointer!"});

  // A link missing both nodes is reported for each; the others still bind.
  ASSERT_TRUE(network.Nodes.RemoveObject(3));
  // With node 3 also removed, each missing end is reported, A before B within a link, and links
  // whose nodes exist still bind.
  EXPECT_FALSE(network.BindLinksToNodes(false));
  EXPECT_EQ(MessagesOf(network),
            (std::vector<std::string>{"Link '2_3' - Failed obtain pointer to B-node!",
                                      "Link '3_2' - Failed obtain pointer to A-node!",
                                      "Link '3_4' - Failed obtain pointer to A-node!",
                                      "Link '3_4' - Failed obtain pointer to B-node!",
                                      "Link '4_5' - Failed obtain pointer to A-node!"}));
  StrongPtr<NetworkLink> link12(network.Links.GetObject({1, 2}));
  EXPECT_TRUE(StrongPtr<NetworkNode>(link12->ANodePtr));
  EXPECT_TRUE(StrongPtr<NetworkNode>(link12->BNodePtr));
  StrongPtr<NetworkLink> link23(network.Links.GetObject({2, 3}));
  EXPECT_TRUE(StrongPtr<NetworkNode>(link23->ANodePtr));
  EXPECT_FALSE(StrongPtr<NetworkNode>(link23->BNodePtr));
}

TEST_F(NetworkFixture, EndPointTolerance) {
  Network network;
  Load(network);
  StrongPtr<NetworkLink> link(network.Links.GetObject({2, 3}));
  PointList& points = link->GetPointList();
  ASSERT_EQ(points.GetPointCount(), 2u);
  // Moving the start point to (100, 25) puts it 25 m from node 2.
  points.SetPoint(0, SPoint3DStruct{100.0, 25.0, 0.0});  // 25 m from node 2

  // A tolerance of -20 only warns, with the distance to two decimals, and still reports success.
  EXPECT_TRUE(network.BindLinksToNodes(-20.0));
  EXPECT_EQ(
      MessagesOf(network),
      (std::vector<std::string>{
          "Link '2_3' - Start point and A-node coordinate are outside tolerance (25.00 > 20.00)!",
          "Successfully bound link coordinates to node positions!"}));
  EXPECT_EQ(network.Records[0].Level, LevelWarning);
  EXPECT_EQ(points.GetPoint(0).Y, 25.0);  // a warning changes nothing

  // A tolerance of 0.0 moves the start point onto the node and logs only the success message.
  EXPECT_TRUE(network.BindLinksToNodes(0.0));
  EXPECT_EQ(points.GetPoint(0).Y, 0.0);  // moved onto the node
  EXPECT_EQ(MessagesOf(network).size(), 1u);
}

TEST_F(NetworkFixture, SpeedsAndCostsRefuseStatesOfAnotherShape) {
  Network network;
  Load(network);
  network.SetBaseYear(2019);
  ASSERT_TRUE(network.InitialiseBaseTrafficStates(false));

  TrafficStateManager states;
  // The states manager holds copies of the base states plus test states of the wrong shape; every
  // failing case must leave the speed state's Data as it was.
  states.MergeObjects(network.BaseStates);
  auto* preload = new TrafficState(network.Links, network.Fleets, network.Vehicles, 7, 7, "Pre",
                                   "veh", "2019-01-01 00:00:00", "2019-12-31 23:59:59");
  preload->PCU_Values = {1.0, 1.0};
  preload->Data.assign(preload->Data.size(), 100.0);
  // Pre-load state 7_7 holds 100 in every cell, with PCU 1.0 for both fleets.
  ASSERT_TRUE(states.AddObject(preload));
  auto* shortState = new TrafficState("Short", "veh");
  shortState->ID1 = shortState->ID2 = 8;
  ASSERT_TRUE(shortState->SetFleetList({"Baseline", "Construction"}));
  ASSERT_TRUE(shortState->SetLinkKeys({"1_2", "2_1"}));
  ASSERT_TRUE(states.AddObject(shortState));
  auto* invalid = new TrafficState("Invalid", "veh");
  invalid->ID1 = invalid->ID2 = 9;
  ASSERT_TRUE(states.AddObject(invalid));
  // Six links, but a repeat that was not adjacent numbered the last one row 6:
  // as many cells as six rows hold, yet a row beyond them.
  auto* gapped = new TrafficState("Gapped", "km/h");
  gapped->ID1 = gapped->ID2 = 10;
  ASSERT_TRUE(gapped->SetFleetList({"Baseline", "Construction"}));
  // SetLinkKeys returns false for a repeat that is not adjacent, yet still counts six links while
  // giving the last one row 6.
  EXPECT_FALSE(gapped->SetLinkKeys({"1_2", "2_1", "1_2", "2_3", "3_2", "3_4", "4_5"}));
  ASSERT_EQ(gapped->GetLinkCount(), 6u);
  gapped->Data.assign(12, 0.0);
  ASSERT_TRUE(states.AddObject(gapped));

  StrongPtr<TrafficState> speeds(network.BaseStates.GetState(SpeedKey));
  const std::vector<double> before = speeds->Data;
  struct Case {
    StateKey flow, output, preload;
    const char* message;
  };
  const Case cases[] = {
      {{8, 8}, SpeedKey, NoPreload, "Flow state '8_8' has 2 links, but the network has 6 links!"},
      {FlowKey, {8, 8}, NoPreload, "Output state '8_8' has 2 links, but the network has 6 links!"},
      {FlowKey, SpeedKey, {8, 8}, "Pre-load state '8_8' has 2 links, but the network has 6 links!"},
      {FlowKey, SpeedKey, {9, 9}, "Pre-load state '9_9' is not valid!"},
      {FlowKey, {10, 10}, NoPreload, "Output state '10_10' is not valid!"},
      {{5, 5}, SpeedKey, NoPreload, "Flow state '5_5' not found!"},
      {FlowKey, SpeedKey, {3, 3}, "Pre-load state '3_3' not found!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Messages are cleared before each case so each call's single message can be compared alone.
    network.ClearMessages(AllLevels);
    EXPECT_FALSE(network.CalculateSpeedsOrCosts(states, true, c.flow, c.output, c.preload));
    EXPECT_EQ(MessagesOf(network), std::vector<std::string>{c.message});
    EXPECT_EQ(speeds->Data, before);
  }

  // A pre-load key whose first number is 2999999 names no state at all.
  EXPECT_TRUE(network.CalculateSpeedsOrCosts(states, true, FlowKey, SpeedKey, {2999999, 7}));
  const std::uint32_t row = speeds->GetLinkIndex(2, 3);
  EXPECT_NEAR(speeds->Cell(row, 0), 87.0, 1e-12);  // zero flow
  // With the pre-load state its flows count too (PCU 1.0 per fleet: 200).
  EXPECT_TRUE(network.UpdateSpeedsAndCosts(states, FlowKey, SpeedKey, CostKey, {7, 7}));
  EXPECT_NEAR(speeds->Cell(row, 1), CobaR2SASpeed(200.0), 1e-12);
}

TEST_F(NetworkFixture, NetworkFileReaderRules) {
  Network network;
  Load(network);
  network.SetBaseYear(2019);
  const std::string path = PathOf("Network.json");
  ASSERT_TRUE(network.WriteToFile(path));
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  const std::string json = text.str();

  const auto variant = [&](const std::string& from, const std::string& to) {
    std::string changed = json;
    // Only the first occurrence of from is replaced, and from must exist in the written JSON.
    changed.replace(changed.find(from), from.size(), to);
    const std::string variantPath = PathOf("variant.json");
    std::ofstream(variantPath) << changed;
    return variantPath;
  };

  Network later;
  later.Use_Monthly = true;  // not in the file: kept
  // The variant raises Base_Year above the range, adds Use_Weekly and empties Name; fields absent
  // from the file, like Use_Monthly, keep their prior values.
  ASSERT_TRUE(later.ReadFromFile(variant(
      "\"Base_Year\": 2019,", "\"Base_Year\": 2070, \"Use_Weekly\": true, \"Name\": \"\",")));
  EXPECT_EQ(later.Base_Year, 2050u);
  EXPECT_TRUE(later.Use_Weekly);
  EXPECT_FALSE(later.Use_Annual);
  EXPECT_TRUE(later.Use_Monthly);
  // An empty name is read as "UNDEFINED!".
  EXPECT_EQ(later.Name, "UNDEFINED!");
  EXPECT_EQ(MessagesOf(later).front(),
            "Opened '" + PathOf("variant.json") + "' file for network read!");

  // Well-formed, but without links: the base states cannot be made.
  const auto linksAt = json.find("  \"Links\": ");
  // The text is cut just before Links and closed with an empty links object, so the JSON stays
  // well formed.
  std::string noLinks = json.substr(0, linksAt) + "  \"Links\": {\"Object_Count\": 0}}\n";
  const std::string noLinksPath = PathOf("no_links.json");
  std::ofstream(noLinksPath) << noLinks;
  Network empty;
  EXPECT_FALSE(empty.ReadFromFile(noLinksPath));
  EXPECT_EQ(MessagesOf(empty).back(), "Failed to read network '" + noLinksPath + "'!");

  Network broken;
  const std::string brokenPath = PathOf("broken.json");
  std::ofstream(brokenPath) << json.substr(0, json.size() / 2);
  EXPECT_FALSE(broken.ReadFromFile(brokenPath));
  // The second failed read leaves only its own message, so each read drops the messages of the one
  // before.
  EXPECT_FALSE(broken.ReadFromFile(PathOf("missing.json")));
  EXPECT_EQ(MessagesOf(broken),
            std::vector<std::string>{"Failed to read network '" + PathOf("missing.json") +
                                     "' - No such file or directory!"});

  // Writing into a folder that does not exist fails with the path in the message.
  EXPECT_FALSE(network.WriteToFile(PathOf("no/such/folder/Network.json")));
  EXPECT_EQ(MessagesOf(network).back(),
            "Failed to write '" + PathOf("no/such/folder/Network.json") + "'!");
}
