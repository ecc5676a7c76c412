// The three matrix actions (BAS, FWO, INC) through their files: an entry
// line or JSON object, the matrix in the input folder, the output state in
// the output folder and the messages of the run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AssignmentTestSupport.h"
#include "RoutingTestSupport.h"
#include "assignment/BaseTrafficEntryManagerAllocationFunction.h"
#include "assignment/BasicAssignmentEntry.h"
#include "assignment/FrankWolfeAssignmentEntry.h"
#include "assignment/IncrementalAssignmentEntry.h"
#include "core/StringUtils.h"
#include "network/TrafficState.h"

namespace {

using assignment_test::CapturedLines;
using assignment_test::CaptureMessages;
using assignment_test::ReadWholeFile;
using routing_test::LinkKey;

std::string Line(const char* level, const std::string& className, const char* method,
                 const std::string& text) {
  return std::string("[") + level + "] : " + className + "::" + method + "() - " + text;
}

double Bpr(double ta, double ca, double q) { return ta * (1.0 + 0.15 * std::pow(q / ca, 4.0)); }

// A scratch project over one of the routing fixtures, with "in" and "out".
class MatrixAction : public assignment_test::ScratchFolderTest {
 protected:
  void Load(const std::string& folder, const std::string& links = "Links.csv") {
    routing_test::LoadNetwork(network, folder, links);
    network.ClearMessages(AllLevels);
    std::filesystem::create_directories(In());
    std::filesystem::create_directories(Out());
  }
  [[nodiscard]] std::string In() const { return PathOf("in"); }
  [[nodiscard]] std::string Out() const { return PathOf("out"); }
  void CopyToInput(const std::string& fixture, const std::string& name) {
    Write("in/" + name, ReadWholeFile(routing_test::DataPath(fixture)));
  }
  std::unique_ptr<BaseTrafficEntry> FromLine(const std::string& line) {
    const std::vector<std::string> fields = SplitString(line, ",");
    std::unique_ptr<BaseTrafficEntry> entry = CreateEntryFromCode(fields.at(4));
    EXPECT_TRUE(entry && entry->InitialiseFromCSV(line)) << line;
    entry->SetHandler(&CaptureMessages);
    return entry;
  }
  std::unique_ptr<BasicAssignmentEntry> BasicFromJSON(const std::string& members) {
    auto entry = std::make_unique<BasicAssignmentEntry>();
    EXPECT_TRUE(entry->ReadFromJSON(
        R"({"Type": "BasicAssignmentEntry", "ID1": 0, "ID2": 9, "Key": "Cars", "In_Data_Type": 5, )"
        R"("Out_Data_Type": 3, "Filename": "OD", )" +
        members + "}"));
    entry->SetHandler(&CaptureMessages);
    return entry;
  }
  // Runs the entry with the graph its flags ask for, as the period does.
  bool Run(BaseTrafficEntry& entry) {
    StrongPtr<NetworkBGL> graph;
    if (entry.NeedsForwardGraph())
      graph = routing_test::MakeGraph(network, entry.NeedsReversedGraph());
    CapturedLines().clear();
    return entry.DoAction(&network, In(), Out(), WeakPtr<NetworkBGL>(graph));
  }
  // The output state's column by link key.
  std::map<LinkKey, double> Output(const std::string& name, const std::string& fleet) {
    TrafficState state;
    EXPECT_TRUE(state.ReadFromFile(Out() + "/" + name)) << name;
    return routing_test::ColumnByLink(state, fleet);
  }
  std::map<LinkKey, double> NetworkFlows(const std::string& fleet) {
    return routing_test::ColumnByLink(*routing_test::BaseState(network, routing_test::FlowKey),
                                      fleet);
  }
  bool OutputExists(const std::string& name) const {
    return std::filesystem::exists(Out() + "/" + name);
  }
  Network network;
};

// The "small" fixture's demand on its free-flow shortest paths (as in the
// assignment's own tests).
const std::map<LinkKey, double> SmallLoads = {
    {{1, 10}, 30},  {{10, 1}, 80},  {{2, 11}, 70},  {{11, 2}, 70},  {{3, 12}, 110}, {{12, 3}, 60},
    {{10, 11}, 30}, {{11, 10}, 30}, {{11, 12}, 60}, {{12, 11}, 60}, {{10, 12}, 0},  {{12, 10}, 50}};

// Every assign mode of a basic entry, on the graph the entry asks for (the
// reversed one for modes 2 and 4), loads every pair on its own path.
TEST_F(MatrixAction, BasicActionInEveryAssignMode) {
  Load("small");
  CopyToInput("small/OD.csv", "OD.csv");
  for (std::uint32_t mode = 0; mode <= 4; ++mode) {
    SCOPED_TRACE("assign mode " + std::to_string(mode));
    ASSERT_TRUE(network.ResetTrafficStates());
    auto entry =
        BasicFromJSON(R"("Assign_Mode": )" + std::to_string(mode) + R"(, "Scale_Factor": 1.0)");
    EXPECT_EQ(entry->NeedsReversedGraph(), mode == 2 || mode == 4);
    ASSERT_TRUE(Run(*entry)) << ::testing::PrintToString(CapturedLines());
    EXPECT_EQ(CapturedLines(),
              (std::vector<std::string>{
                  Line("INFO", "BasicAssignmentEntry", "DoAction",
                       "Processing action: Day code: '0' Time code: '9' Fleet: 'Cars'..."),
                  Line("INFO", "BasicAssignmentEntry", "DoAction",
                       "Loaded matrix    :'" + In() + "/OD.csv'."),
                  Line("INFO", "BasicAssignmentEntry", "DoAction", "Scale factor set : 1.0000."),
                  Line("INFO", "BasicAssignmentEntry", "WriteOutputData",
                       "Written output to '" + Out() + "/0_9_Cars.json'!")}));
    EXPECT_EQ(Output("0_9_Cars.json", "Cars"), SmallLoads);
    EXPECT_EQ(NetworkFlows("Cars"), SmallLoads);  // Post_Mode 1
  }
}

TEST_F(MatrixAction, BasicActionScalesAndKeepsTheNetworkWithPostModeZero) {
  Load("small");
  CopyToInput("small/OD.csv", "OD.csv");
  auto entry = BasicFromJSON(R"("Post_Mode": 0, "Scale_Factor": 0.5)");
  ASSERT_TRUE(Run(*entry));
  auto half = SmallLoads;
  for (auto& [key, flow] : half) flow *= 0.5;
  EXPECT_EQ(Output("0_9_Cars.json", "Cars"), half);
  for (const auto& [key, flow] : NetworkFlows("Cars")) EXPECT_EQ(flow, 0.0);
}

// A binary matrix holds the cells over the network's centroids in ascending
// ID; without centroids there is no matrix to read.
TEST_F(MatrixAction, BasicActionReadsBinaryMatrices) {
  Load("small");
  const std::vector<double> cells = {0, 10, 20, 30, 0, 40, 50, 60, 0};
  std::ofstream binary(In() + "/OD.bin", std::ios::binary);
  const std::uint32_t count = 9;
  binary.write(reinterpret_cast<const char*>(&count), sizeof(count));
  binary.write(reinterpret_cast<const char*>(cells.data()),
               static_cast<std::streamsize>(sizeof(double) * 9));
  binary.close();
  auto entry = FromLine("Entry,0,9,Cars,BAS,1,OD,BIN,JSON");
  ASSERT_TRUE(Run(*entry)) << ::testing::PrintToString(CapturedLines());
  EXPECT_EQ(Output("0_9_Cars.json", "Cars"), SmallLoads);

  for (auto& [id, node] : network.Nodes.Objects) node->Node_Type = NodeTypeJunction;
  EXPECT_FALSE(Run(*entry));
  EXPECT_EQ(CapturedLines().back(), Line("ERROR!", "BasicAssignmentEntry", "DoAction",
                                         "Unable to load matrix '" + In() + "/OD.bin'!"));
}

TEST_F(MatrixAction, BasicActionFailures) {
  Load("small");
  // A zone that is a junction: the assignment cannot be built.
  Write("in/Junction.csv",
        "Origin,Destination,Value\nKey,Cars,x\nStart,2019-01-01 07:00:00,x\n"
        "End,2019-01-01 07:59:59,x\n1,1,0\n1,10,5\n10,1,0\n10,10,0\n");
  auto junction = FromLine("Entry,0,9,Cars,BAS,1,Junction,CSV,JSON");
  EXPECT_FALSE(Run(*junction));
  const std::vector<std::string> tail(CapturedLines().end() - 2, CapturedLines().end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{Line("ERROR!", "TrafficBasicAssignment", "CheckConnectors",
                                           "Node '10' is not defined as centroid!"),
                                      Line("ERROR!", "BasicAssignmentEntry", "DoAction",
                                           "Assignment has unrecoverable errors - halting!")}));
  EXPECT_FALSE(OutputExists("0_9_Cars.json"));
}

// Demand between zones the network does not join: the run stops with the
// assignment's own message, and neither the output nor the network is written.
TEST_F(MatrixAction, BasicActionOnDisconnectedZones) {
  Load("small", "Links_islands.csv");
  CopyToInput("small/OD.csv", "OD.csv");
  auto disconnected = FromLine("Entry,0,9,Cars,BAS,1,OD,CSV,JSON");
  EXPECT_FALSE(Run(*disconnected));
  EXPECT_EQ(CapturedLines().back(), Line("ERROR!", "TrafficBasicAssignment", "Assign",
                                         "Failed to obtain shortest path! [Iteration '1_2']"));
  EXPECT_FALSE(OutputExists("0_9_Cars.json"));
  for (const auto& [key, flow] : NetworkFlows("Cars")) EXPECT_EQ(flow, 0.0);
}

// 2000 cars between the fast and the slow route settle where both cost the same.
TEST_F(MatrixAction, FrankWolfeActionWritesTheEquilibrium) {
  Load("two_route");
  CopyToInput("two_route/OD.csv", "OD.csv");
  auto entry = FromLine("Entry,0,9,Cars,FWO,1,OD,CSV,JSON,50,60,1e-9,1e-12");
  ASSERT_TRUE(Run(*entry)) << ::testing::PrintToString(CapturedLines());
  const auto flows = Output("0_9_Cars.json", "Cars");
  double lo = 0.0;
  double hi = 2000.0;
  for (int k = 0; k < 200; ++k) {
    const double a = 0.5 * (lo + hi);
    (Bpr(60, 1000, a) > Bpr(40, 500, 2000 - a) ? hi : lo) = a;
  }
  EXPECT_NEAR(flows.at({3, 4}), lo, 1e-3);
  EXPECT_NEAR(flows.at({3, 5}), 2000 - lo, 1e-3);
  // The network keeps the flows unrounded; the file holds them to its precision.
  const auto kept = NetworkFlows("Cars");
  for (const auto& [key, flow] : flows) EXPECT_NEAR(kept.at(key), flow, 1e-4);
  EXPECT_EQ(CapturedLines().back(), Line("INFO", "FrankWolfeAssignmentEntry", "WriteOutputData",
                                         "Written output to '" + Out() + "/0_9_Cars.json'!"));
}

// No demand is no failure: the run converges on zero flows and writes them.
TEST_F(MatrixAction, FrankWolfeActionWithoutDemandWritesZeros) {
  Load("two_route");
  Write("in/Zero.csv",
        "Origin,Destination,Value\nKey,Cars,x\nStart,2019-01-01 07:00:00,x\n"
        "End,2019-01-01 07:59:59,x\n1,1,0\n1,2,0\n2,1,0\n2,2,0\n");
  auto entry = FromLine("Entry,0,9,Cars,FWO,1,Zero,CSV,JSON,20,20,0.001,0.001");
  ASSERT_TRUE(Run(*entry)) << ::testing::PrintToString(CapturedLines());
  for (const auto& [key, flow] : Output("0_9_Cars.json", "Cars")) EXPECT_EQ(flow, 0.0);
  EXPECT_NE(
      std::find(CapturedLines().begin(), CapturedLines().end(),
                Line("INFO", "TrafficFWAssignment", "ConvergenceTest",
                     "Total current flow assigned to network is zero - no demand to assign!")),
      CapturedLines().end());
}

TEST_F(MatrixAction, FrankWolfeActionWithoutGraphHalts) {
  Load("two_route");
  CopyToInput("two_route/OD.csv", "OD.csv");
  auto entry = FromLine("Entry,0,9,Cars,FWO,1,OD,CSV,JSON,20,20,0.001,0.001");
  CapturedLines().clear();
  EXPECT_FALSE(entry->DoAction(&network, In(), Out(), WeakPtr<NetworkBGL>()));
  const std::vector<std::string> tail(CapturedLines().end() - 2, CapturedLines().end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{Line("FATAL!", "TrafficFWAssignment", "TrafficFWAssignment",
                                           "Expired graph pointer in assignment constructor!"),
                                      Line("ERROR!", "FrankWolfeAssignmentEntry", "DoAction",
                                           "Assignment has unrecoverable errors - halting!")}));
  EXPECT_FALSE(OutputExists("0_9_Cars.json"));
}

// Four quarters on smoothed costs: 1500 fast, 500 slow (worked out in the
// assignment's own tests).
TEST_F(MatrixAction, IncrementalActionWritesItsFlows) {
  Load("two_route");
  CopyToInput("two_route/OD.csv", "OD.csv");
  auto entry = FromLine("Entry,0,9,Cars,INC,1,OD,CSV,BIN");
  ASSERT_TRUE(Run(*entry)) << ::testing::PrintToString(CapturedLines());
  TrafficState output;
  ASSERT_TRUE(output.SetFleetList({"Cars"}));
  ASSERT_TRUE(output.SetLinks(network.Links));
  ASSERT_TRUE(output.ReadFromBinaryFile(Out() + "/0_9_Cars.bin"));
  const auto flows = routing_test::ColumnByLink(output, "Cars");
  EXPECT_DOUBLE_EQ(flows.at({3, 4}), 1500.0);
  EXPECT_DOUBLE_EQ(flows.at({3, 5}), 500.0);
  EXPECT_EQ(NetworkFlows("Cars"), flows);

  auto unknown = FromLine("Entry,0,9,Buses,INC,1,OD,CSV,JSON");
  EXPECT_FALSE(Run(*unknown));
  const std::vector<std::string> tail(CapturedLines().end() - 2, CapturedLines().end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      Line("ERROR!", "TrafficIncrementalAssignment", "InitialiseBaseTrafficStates",
                           "Failed to set data for state '5000000'!"),
                      Line("ERROR!", "IncrementalAssignmentEntry", "DoAction",
                           "Assignment has unrecoverable errors - halting!")}));
  EXPECT_FALSE(OutputExists("0_9_Buses.json"));
}

}  // namespace
