// The fixed-route action: a partial traffic state from the input folder
// applied to its fleet's column of the network's flow state, and that column
// written as the period's output.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AssignmentTestSupport.h"
#include "assignment/FixedRouteAssignmentEntry.h"
#include "assignment/TrafficFixedRouteAssignment.h"
#include "network/PartialTrafficState.h"
#include "network/TrafficState.h"

using namespace assignment_test;

namespace {

// These are the class names as they appear in the captured messages.
constexpr char Entry[] = "FixedRouteAssignmentEntry";
constexpr char Assignment[] = "TrafficFixedRouteAssignment";

// Rows of the fixture network in key order: 1_2, 2_1, 2_3, 3_4.
// The fixture routes (Routes.json, Routes.csv) put 5 on 1_2, 7.5 on 2_3 and
// 2 on 3_4; Routes.json subtracts them (Default_Op 2).
class FixedRoute : public ActionTest {
 protected:
  // Sets column 0, which the tests read back as the Cars column, on every link row.
  void SetCarsFlows(double value) {
    TrafficState& flows = Flows();
    for (std::uint32_t row = 0; row < flows.GetLinkCount(); ++row) flows.Cell(row, 0) = value;
  }
};

}  // namespace

TEST_F(FixedRoute, CSVRoutesAreAddedTimesTheScaleFactorWhateverTheEntrysMathOp) {
  WriteFixture("Routes.csv");
  // Only CSV routes are checked here. Although the line ends in SUB, the route values are added
  // after being multiplied by the scale factor of 2.
  const auto entry = MakeEntry("Entry,0,7,Cars,FIX,2,Routes,CSV,JSON,SUB");
  ASSERT_TRUE(entry->DoAction(&network, In(), Out(), {}));
  EXPECT_EQ(CapturedLines(),
            (std::vector<std::string>{
                MessageLine("INFO", Entry, "DoAction",
                            "Processing action: Day code: '0' Time code: '7' Fleet: 'Cars'..."),
                MessageLine("INFO", Entry, "DoAction",
                            "Loaded partial traffic state :'" + In() + "/Routes.csv'."),
                MessageLine("INFO", Entry, "DoAction", "Scale factor set : 2.0000."),
                MessageLine("INFO", Entry, "WriteOutputData",
                            "Written output to '" + Out() + "/0_7_Cars.json'!")}));
  // 5, 7.5 and 2 times 2 give 10, 15 and 4, while link 2_1 has no route value and stays 0.
  const std::vector<double> expected = {10.0, 0.0, 15.0, 4.0};
  EXPECT_EQ(FlowColumn("Cars"), expected);
  EXPECT_EQ(FlowColumn("Vans"), std::vector<double>(4, 0.0));
  EXPECT_EQ(ReadOutput("0_7_Cars.json").Data, expected);

  // A second fixed-route action of the fleet in the same run adds to the
  // column, and its output holds both.
  const auto again = MakeEntry("Entry,0,8,Cars,FIX,1,Routes,CSV,BIN");
  ASSERT_TRUE(again->DoAction(&network, In(), Out(), {}));
  EXPECT_EQ(FlowColumn("Cars"), (std::vector<double>{15.0, 0.0, 22.5, 6.0}));
  TrafficState oneFleet;
  ASSERT_TRUE(oneFleet.SetFleetList({"Cars"}));
  ASSERT_TRUE(oneFleet.SetLinks(network.Links));
  // The binary output is read into a state built with the Cars fleet and the network's links.
  ASSERT_TRUE(oneFleet.ReadFromBinaryFile(Out() + "/0_8_Cars.bin"));
  EXPECT_EQ(oneFleet.Data, (std::vector<double>{15.0, 0.0, 22.5, 6.0}));
}

TEST_F(FixedRoute, JSONRoutesApplyTheirOwnOperation) {
  // Op 6 is a decibel sum. Starting from 20 with a route value of 5, it gives 10·log10(10^(20/10)
  // + 10^(5/10)).
  const double lad12 = 10.0 * std::log10(std::pow(10.0, 2.0) + std::pow(10.0, 0.5));
  const double lad23 = 10.0 * std::log10(std::pow(10.0, 2.0) + std::pow(10.0, 0.75));
  const double lad34 = 10.0 * std::log10(std::pow(10.0, 2.0) + std::pow(10.0, 0.2));
  struct Case {
    std::uint32_t op;
    std::vector<double> expected;  // from a Cars column of 20 on every link
  };
  const Case cases[] = {
      {1, {25.0, 20.0, 27.5, 22.0}},   {2, {15.0, 20.0, 12.5, 18.0}},
      {3, {100.0, 20.0, 150.0, 40.0}}, {4, {4.0, 20.0, 20.0 / 7.5, 10.0}},
      {5, {20.0, 20.0, 20.0, 20.0}},   {6, {lad12, 20.0, lad23, lad34}},
      {7, {20.0, 20.0, 20.0, 20.0}},   {0, {20.0, 20.0, 20.0, 20.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    // The column is reset in each case so that results do not pile up across operations.
    SetCarsFlows(20.0);
    WriteFixture("Routes.json", {{"\"Default_Op\": 2", "\"Default_Op\": " + std::to_string(c.op)}});
    CapturedLines().clear();
    // The JSON file's Default_Op decides the operation, so the ADD on this line has no effect.
    const auto entry = MakeEntry("Entry,1,7,Cars,FIX,1,Routes,JSON,JSON,ADD");
    ASSERT_TRUE(entry->DoAction(&network, In(), Out(), {}));
    // Four lines means no operation, including those that change nothing, adds a warning or an
    // error.
    EXPECT_EQ(CapturedLines().size(), 4u) << ::testing::PrintToString(CapturedLines());
    const std::vector<double> column = FlowColumn("Cars");
    ASSERT_EQ(column.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(column[i], c.expected[i], 1e-12) << i;
    EXPECT_EQ(ReadOutput("1_7_Cars.json").Data.size(), 4u);
    EXPECT_EQ(FlowColumn("HGV"), std::vector<double>(4, 0.0));
  }
}

TEST_F(FixedRoute, ZeroDivisorLeavesTheFlowAndIsReportedOnce) {
  SetCarsFlows(20.0);
  WriteFixture("Routes.json", {{"\"Default_Op\": 2", "\"Default_Op\": 4"}});
  std::string text = ReadWholeFile(In() + "/Routes.json");
  // The length of 12 covers the quoted text, quotes included, and the 3_4 value becomes "0".
  text.replace(text.find("\"1,2,5.0000\""), 12, "\"1,2,0.0000\"");
  text.replace(text.find("\"3,4,2.0000\""), 12, "\"3,4,0\"");
  Write("in/Routes.json", text);
  const auto entry = MakeEntry("Entry,1,7,Cars,FIX,1,Routes,JSON,JSON");
  ASSERT_TRUE(entry->DoAction(&network, In(), Out(), {}));
  // Index 3 follows the processing, load and scale lines. Both zero divisors are reported in one
  // message, and DoAction still succeeds.
  EXPECT_EQ(
      CapturedLines()[3],
      MessageLine("ERROR!", Assignment, "Assign",
                  "Division by zero on 2 link(s) of user class 'Cars' - their flows were left "
                  "unchanged!"));
  // Only link 2_3 is divided (20 / 7.5). Links 1_2 and 3_4 keep 20, and 2_1 has no route value.
  EXPECT_EQ(FlowColumn("Cars"), (std::vector<double>{20.0, 20.0, 20.0 / 7.5, 20.0}));
}

TEST_F(FixedRoute, MissingLinksAndOtherYearsAreReportedAndTheRestApplied) {
  // An extra value on link 7_8, which the network lacks, is put in before the 3_4 value.
  WriteFixture("Routes.json", {{"\"3,4,2.0000\"", "\"7,8,1.0000\", \"3,4,2.0000\""}});
  std::string text = ReadWholeFile(In() + "/Routes.json");
  // Op 1 adds, and the date and the base year are moved to 2015 while the network's year stays
  // 2019.
  text.replace(text.find("\"Default_Op\": 2"), 15, "\"Default_Op\": 1");
  text.replace(text.find("2019-01-01"), 10, "2015-01-01");
  text.replace(text.find("\"Base_Year\": 2019"), 17, "\"Base_Year\": 2015");
  Write("in/Routes.json", text);
  const auto entry = MakeEntry("Entry,1,9,Vans,FIX,1,Routes,JSON,JSON");
  ASSERT_TRUE(entry->DoAction(&network, In(), Out(), {}));
  // Skips the first three action lines and the final write line, keeping the assignment's own
  // messages.
  const std::vector<std::string> assignmentLines(CapturedLines().begin() + 3,
                                                 CapturedLines().end() - 1);
  EXPECT_EQ(assignmentLines,
            (std::vector<std::string>{
                MessageLine("WARNING!", Assignment, "CheckYears",
                            "Network year [2019] does not match fixed-route year [2015]!"),
                MessageLine("WARNING!", Assignment, "CheckYears",
                            "Traffic state year [2019] does not match fixed-route year [2015]!"),
                MessageLine("ERROR!", Assignment, "CheckLinks",
                            "Could not find link '7_8' in current traffic state!")}));
  // The missing link is skipped and the other values are added to the Vans column, which started
  // at 0.
  EXPECT_EQ(FlowColumn("Vans"), (std::vector<double>{5.0, 0.0, 7.5, 2.0}));
  EXPECT_EQ(ReadOutput("1_9_Vans.json").Data, (std::vector<double>{5.0, 0.0, 7.5, 2.0}));
}

TEST_F(FixedRoute, FailedLoadsAndAssignmentsHalt) {
  WriteFixture("Routes.csv");
  struct Case {
    const char* line;
    void (*prepare)(Network&);
    std::vector<std::string> lastLines;
  };
  const Case cases[] = {
      {"Entry,0,7,Cars,FIX,1,Routes,BIN,JSON",
       [](Network&) {},
       {MessageLine("INFO", Entry, "DoAction",
                    "Cannot load binary data into partial traffic state!"),
        MessageLine("ERROR!", Entry, "DoAction", "Unable to load matrix '<in>/Routes.bin'!")}},
      {"Entry,0,7,Cars,FIX,1,Missing,CSV,JSON",
       [](Network&) {},
       {MessageLine("ERROR!", "PartialTrafficState", "ReadFromCSV",
                    "Failed to open '<in>/Missing.csv' file - No such file or directory!"),
        MessageLine("ERROR!", Entry, "DoAction",
                    "Unable to load matrix '<in>/Missing.csv' - No such file or directory!")}},
      {"Entry,0,7,Cars,FIX,1,Routes,MEM,JSON",
       [](Network&) {},
       {MessageLine("ERROR!", Entry, "DoAction", "Unable to load matrix '<in>/UNDEFINED!'!")}},
      {"Entry,0,7,Bus,FIX,1,Routes,CSV,JSON",
       [](Network&) {},
       {MessageLine("ERROR!", Assignment, "Assign",
                    "User class 'Bus' not found in current traffic state!"),
        MessageLine("ERROR!", Entry, "DoAction",
                    "Assignment has unrecoverable errors - halting!")}},
      {"Entry,0,7,Cars,FIX,1,Routes,CSV,JSON",
       [](Network& n) {
         // Removing the flow state makes both CheckYears and Assign report a fatal error.
         n.BaseStates.RemoveObject({Network::FlowStateKey, Network::FlowStateKey});
       },
       {MessageLine("FATAL!", Assignment, "CheckYears", "Invalid pointer to flow state!"),
        MessageLine("FATAL!", Assignment, "Assign", "Invalid pointer to flow state!"),
        MessageLine("ERROR!", Entry, "DoAction",
                    "Assignment has unrecoverable errors - halting!")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Network local;
    // Each case gets its own network, so removing a state does not touch the fixture's network.
    assignment_test::LoadNetwork(local);
    c.prepare(local);
    const auto entry = MakeEntry(c.line);
    CapturedLines().clear();
    EXPECT_FALSE(entry->DoAction(&local, In(), Out(), {}));
    std::vector<std::string> expected;
    for (std::string line : c.lastLines) {
      const std::size_t at = line.find("<in>");
      // "<in>" stands for the input folder, whose path is known only at run time.
      if (at != std::string::npos) line.replace(at, 4, In());
      expected.push_back(line);
    }
    ASSERT_GE(CapturedLines().size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(
                  CapturedLines().end() - static_cast<std::ptrdiff_t>(expected.size()),
                  CapturedLines().end()),
              expected);
    // A failed action leaves the output folder empty.
    EXPECT_TRUE(std::filesystem::is_empty(Out()));
  }
}

TEST_F(FixedRoute, AssignmentChecksItsFleetAndCanUpdateSpeeds) {
  PartialTrafficState routes;
  ASSERT_TRUE(routes.AddLinkValue(2, 3, 2520.0));
  TrafficFixedRouteAssignment undefined(&network, &routes);
  // The routes have no Key yet, so Assign refuses them for lacking a user class.
  EXPECT_FALSE(undefined.Assign());
  EXPECT_EQ(RecordLines(undefined),
            std::vector<std::string>{MessageLine("ERROR!", Assignment, "Assign",
                                                 "Empty or undefined user class string!")});

  // With the speed update the link's curve sees the new flow.
  routes.Key = "Cars";
  // A base year of 2019 matches the network, so no year warning is raised and the records stay
  // empty.
  routes.SetBaseYear(2019);
  TrafficFixedRouteAssignment assignment(&network, &routes);
  assignment.UpdateSpeedsFlag = true;
  ASSERT_TRUE(assignment.Assign()) << ::testing::PrintToString(RecordLines(assignment));
  EXPECT_TRUE(assignment.Records.empty());
  const StrongPtr<TrafficState> speeds(
      network.BaseStates.GetState(Network::SpeedStateKey, Network::SpeedStateKey));
  const StrongPtr<TrafficState> flows(
      network.BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey));
  // Column 0 of the flow state for link 2_3 now holds the route value.
  EXPECT_EQ(flows->Cell(flows->GetLinkIndex(2, 3), 0), 2520.0);
  EXPECT_GT(speeds->Cell(speeds->GetLinkIndex(2, 3), 0), 0.0);

  // Without a cost state the update of speeds and costs that follows the assignment fails, and so
  // Assign returns false.
  network.BaseStates.RemoveObject({Network::CostStateKey, Network::CostStateKey});
  network.ClearMessages(AllLevels);
  EXPECT_FALSE(assignment.Assign());
  EXPECT_EQ(RecordLines(assignment).back(),
            MessageLine("ERROR!", Assignment, "Assign",
                        "Post-assignment update of network speeds and costs failed!"));
}
