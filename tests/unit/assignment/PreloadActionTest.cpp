// The pre-load action: a traffic state from the input folder merged into the
// network's flow state cell by cell (paired by link and fleet), by the
// pre-load's own operation, and the entry's fleet written as the output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AssignmentTestSupport.h"
#include "assignment/PreloadAssignmentEntry.h"
#include "assignment/TrafficPreloadAssignment.h"
#include "network/TrafficState.h"

using namespace assignment_test;

namespace {

// Class names as they appear in the captured message lines.
constexpr char Entry[] = "PreloadAssignmentEntry";
constexpr char Assignment[] = "TrafficPreloadAssignment";

// The fixture pre-load (Preload.json) holds 10 x A + B + fleet / 10 for the
// link A_B and the fleets Cars (.1), HGV (.2) and Vans (.3), its links listed
// in reverse key order. Network rows in key order: 1_2, 2_1, 2_3, 3_4.
const std::vector<double> FixtureByNetworkOrder = {12.1, 12.2, 12.3, 21.1, 21.2, 21.3,
                                                   23.1, 23.2, 23.3, 34.1, 34.2, 34.3};

class Preload : public ActionTest {
 protected:
  // Sets every cell of the network's flow state, for all fleets on all links.
  void SetAllFlows(double value) { Flows().Data.assign(Flows().Data.size(), value); }
  // Runs a PRE entry of the line; answers its result.
  bool Run(const std::string& line, Network& target) {
    const auto entry = MakeEntry(line);
    // Cleared after the entry is made and before the action runs, so each check sees only the
    // action's own messages.
    CapturedLines().clear();
    return entry->DoAction(&target, In(), Out(), {});
  }
};

}  // namespace

TEST_F(Preload, JSONPreloadIsMergedByLinkAndFleetNotByPosition) {
  WriteFixture("Preload.json");
  // Scale 1, fleet Vans, JSON in and out. The output file is named by day, time and fleet, here
  // 0_9_Vans.json.
  ASSERT_TRUE(Run("Entry,0,9,Vans,PRE,1,Preload,JSON,JSON", network));
  EXPECT_EQ(CapturedLines(),
            (std::vector<std::string>{
                MessageLine("INFO", Entry, "DoAction",
                            "Processing action: Day code: '0' Time code: '9' Fleet: 'Vans'..."),
                MessageLine("INFO", Entry, "DoAction",
                            "Loaded partial traffic state :'" + In() + "/Preload.json'."),
                MessageLine("INFO", Entry, "DoAction", "Scale factor set : 1.0000."),
                MessageLine("INFO", Entry, "WriteOutputData",
                            "Written output to '" + Out() + "/0_9_Vans.json'!")}));
  // Every fleet of the pre-load stays merged; the output is the entry's fleet.
  EXPECT_EQ(Flows().Data, FixtureByNetworkOrder);
  // Only the Vans cells go to the output, one per link in network order.
  EXPECT_EQ(ReadOutput("0_9_Vans.json").Data, (std::vector<double>{12.3, 21.3, 23.3, 34.3}));
}

TEST_F(Preload, CSVAndBinaryPreloadsAreScaled) {
  WriteFixture("Preload.csv");
  // Scale 2 doubles every pre-load value, so Cars on 1_2 becomes 2 x 12.1 = 24.2.
  ASSERT_TRUE(Run("Entry,0,9,Cars,PRE,2,Preload,CSV,JSON", network));
  std::vector<double> doubled;
  for (double value : FixtureByNetworkOrder) doubled.push_back(2.0 * value);
  EXPECT_EQ(Flows().Data, doubled);
  EXPECT_EQ(ReadOutput("0_9_Cars.json").Data, (std::vector<double>{24.2, 42.2, 46.2, 68.2}));

  // The binary form takes the network's fleets and links; its base year is
  // that of a new state.
  const std::vector<double> cells = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The layout written here is a 32-bit cell count followed by that many doubles, in host byte
  // order.
  std::ofstream binary(In() + "/Preload.bin", std::ios::binary);
  const std::uint32_t count = 12;
  binary.write(reinterpret_cast<const char*>(&count), sizeof(count));
  binary.write(reinterpret_cast<const char*>(cells.data()),
               static_cast<std::streamsize>(sizeof(double) * 12));
  binary.close();
  // Flows start at zero, so afterwards the flow state holds only what the pre-load brings.
  SetAllFlows(0.0);
  ASSERT_TRUE(Run("Entry,0,9,HGV,PRE,0.5,Preload,BIN,BIN", network));
  // Skipping the three leading info lines and the final output line leaves the two year warnings.
  EXPECT_EQ(
      std::vector<std::string>(CapturedLines().begin() + 3, CapturedLines().end() - 1),
      (std::vector<std::string>{
          MessageLine("WARNING!", Assignment, "CheckYears",
                      "Network year [2019] does not match pre-load state year [2000]!"),
          MessageLine("WARNING!", Assignment, "CheckYears",
                      "Traffic state year [2019] does not match pre-load state year [2000]!")}));
  // HGV is the second of three fleets, so its cells sit at 1, 4, 7 and 10. Their values 2, 5, 8
  // and 11, halved, give 1.0, 2.5, 4.0 and 5.5.
  EXPECT_EQ(FlowColumn("HGV"), (std::vector<double>{1.0, 2.5, 4.0, 5.5}));
}

TEST_F(Preload, EveryOperationOfThePreload) {
  // Decibel-style sum of two levels: 10 log10(10^(f/10) + 10^(p/10)).
  const auto lad = [](double f, double p) {
    return 10.0 * std::log10(std::pow(10.0, f / 10.0) + std::pow(10.0, p / 10.0));
  };
  struct Case {
    const char* op;
    double scale;
    std::function<double(double, double)> merged;  // (flow 10, pre-load value)
  };
  // Operations 1 to 4 add, subtract, multiply and divide; 5, 7 and 0 leave the flow as it was, and
  // 6 is the level sum. At scale 0, multiplying gives 0 and adding leaves 10.
  const Case cases[] = {
      {"1", 1.0, [](double f, double p) { return f + p; }},
      {"2", 1.0, [](double f, double p) { return f - p; }},
      {"3", 1.0, [](double f, double p) { return f * p; }},
      {"4", 1.0, [](double f, double p) { return f / p; }},
      {"5", 1.0, [](double f, double) { return f; }},
      {"6", 1.0, lad},
      {"7", 1.0, [](double f, double) { return f; }},
      {"0", 1.0, [](double f, double) { return f; }},
      {"3", 0.0, [](double, double) { return 0.0; }},
      {"1", 0.0, [](double f, double) { return f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " x " + std::to_string(c.scale));
    SetAllFlows(10.0);
    // The fixture text for Default_Op 1 is replaced by the case's operation.
    WriteFixture("Preload.json", {{"\"Default_Op\": 1", std::string("\"Default_Op\": ") + c.op}});
    ASSERT_TRUE(
        Run("Entry,0,9,Cars,PRE," + std::to_string(c.scale) + ",Preload,JSON,JSON", network));
    const std::vector<double>& data = Flows().Data;
    ASSERT_EQ(data.size(), FixtureByNetworkOrder.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
      // Each cell is compared with the operation applied to 10 and the scaled fixture value. For
      // op 2 on Cars of 1_2 this is 10 - 12.1 = -2.1.
      EXPECT_NEAR(data[i], c.merged(10.0, c.scale * FixtureByNetworkOrder[i]), 1e-12) << i;
    }
  }
}

TEST_F(Preload, DecibelSumOfLevels) {
  // Flow levels against pre-load levels, cell by cell.
  const std::vector<double> flows = {0.0, 60.0, 55.0, -3.0, 0.0, 55.0};
  const std::vector<double> levels = {55.0, 60.0, 0.0, 60.0, 0.0, -3.0};
  const std::vector<double> expected = {55.0, 63.01029995663981, 55.0, 0.0, 0.0, 0.0};
  TrafficState preload;
  // Copying the flow state gives the pre-load the same fleets and links, so cell i pairs with cell
  // i.
  preload.Copy(Flows());
  preload.Default_Op = 6;
  for (std::size_t i = 0; i < flows.size(); ++i) {
    Flows().Data[i] = flows[i];
    preload.Data[i] = levels[i];
  }
  TrafficPreloadAssignment assignment(&network, &preload, true, true);
  ASSERT_TRUE(assignment.Assign());
  for (std::size_t i = 0; i < flows.size(); ++i)
    EXPECT_NEAR(Flows().Data[i], expected[i], 1e-9) << i;
}

// Under DIV every divisor is checked before any cell changes: one zero
// among the twelve, wherever the merge would meet it, fails the action and
// leaves the network's flow state as it was, to the byte.
TEST_F(Preload, OneZeroDivisorFailsTheActionBeforeAnyCellChanges) {
  struct Case {
    const char* where;
    const char* divisor;  // replaced by 0
  };
  // The merge walks the pre-load's links as it lists them: 3_4 first, 1_2 last.
  const Case cases[] = {{"first cell merged", "34.1000"},
                        {"a middle cell", "21.2000"},
                        {"last cell merged", "12.3000"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    for (std::size_t i = 0; i < Flows().Data.size(); ++i) {
      // Each cell gets its own value (10.0, 10.1, 10.2 and so on), so a change to any one would
      // show.
      Flows().Data[i] = 10.0 + 0.1 * static_cast<double>(i);
    }
    const std::vector<double> before = Flows().Data;
    std::string beforeText;
    // The JSON text is kept too, so the whole state is compared and not only its data.
    Flows().AppendJSON(beforeText, 0);
    // Default_Op 4 divides, and only the chosen cell's divisor becomes 0.
    WriteFixture("Preload.json", {{"\"Default_Op\": 1", "\"Default_Op\": 4"}, {c.divisor, "0"}});
    EXPECT_FALSE(Run("Entry,0,9,Cars,PRE,1,Preload,JSON,JSON", network));
    EXPECT_EQ(std::vector<std::string>(CapturedLines().end() - 2, CapturedLines().end()),
              (std::vector<std::string>{
                  MessageLine("ERROR!", Assignment, "Assign",
                              "Division by zero in 1 cell(s) of the pre-load state - nothing was "
                              "merged!"),
                  MessageLine("ERROR!", Entry, "DoAction",
                              "Assignment has unrecoverable errors - halting!")}));
    ASSERT_EQ(Flows().Data.size(), before.size());
    // Compared byte for byte, which also tells 0.0 from -0.0 and matches NaN with itself, unlike
    // comparing doubles with ==.
    EXPECT_EQ(std::memcmp(Flows().Data.data(), before.data(), before.size() * sizeof(double)), 0);
    std::string afterText;
    Flows().AppendJSON(afterText, 0);
    EXPECT_EQ(afterText, beforeText);
    // No output file is written either.
    EXPECT_TRUE(std::filesystem::is_empty(Out()));
  }

  // Every divisor zero: the count says so, and still nothing changes.
  SetAllFlows(10.0);
  // Scale 0 multiplies every pre-load value down to 0, so all 12 cells are counted as zero
  // divisors.
  EXPECT_FALSE(Run("Entry,0,9,Cars,PRE,0,Preload,JSON,JSON", network));
  EXPECT_EQ(CapturedLines()[CapturedLines().size() - 2],
            MessageLine("ERROR!", Assignment, "Assign",
                        "Division by zero in 12 cell(s) of the pre-load state - nothing was "
                        "merged!"));
  EXPECT_EQ(Flows().Data, std::vector<double>(12, 10.0));
}

TEST_F(Preload, MissingFleetsLinksOrCellsLeaveTheNetworkUntouched) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> replacements;
    std::vector<std::string> lastLines;
  };
  // Every size or key mismatch ends with these two lines.
  const std::string mismatch =
      MessageLine("ERROR!", Assignment, "Assign", "Mis-match in state data container sizes!");
  const std::string halting =
      MessageLine("ERROR!", Entry, "DoAction", "Assignment has unrecoverable errors - halting!");
  // Unknown fleets and an unknown link each log their own error before the mismatch. The third
  // case keeps valid names but drops the HGV column, leaving 8 cells against the network's 12.
  const Case cases[] = {
      {"unknown fleets",
       {{"\"Cars,HGV,Vans\"", "\"Bus,Cars,Coach\""}},
       {MessageLine("ERROR!", Assignment, "CheckFleets",
                    "Could not find fleet 'Bus' in current traffic state!"),
        MessageLine("ERROR!", Assignment, "CheckFleets",
                    "Could not find fleet 'Coach' in current traffic state!"),
        mismatch, halting}},
      {"unknown link",
       {{"\"3_4,2_3,2_1,1_2\"", "\"3_4,7_8,2_1,1_2\""}},
       {MessageLine("ERROR!", Assignment, "CheckLinks",
                    "Could not find link '7_8' in current traffic state!"),
        mismatch, halting}},
      {"fewer cells",
       {{"\"Fleet_Count\": 3", "\"Fleet_Count\": 2"},
        {"\"Cars,HGV,Vans\"", "\"Cars,Vans\""},
        {"\"PCU_Count\": 3", "\"PCU_Count\": 2"},
        {"\"1.0000,2.5000,1.5000\"", "\"1.0000,1.5000\""},
        {"\"Data_Count\": 12", "\"Data_Count\": 8"},
        {"\"34.1000,34.2000,34.3000,23.1000,23.2000,23.3000,21.1000,21.2000,21.3000,\",\n    "
         "\"12.1000,12.2000,12.3000\"",
         "\"34.1,34.3,23.1,23.3,21.1,21.3,12.1,12.3\""}},
       {mismatch, halting}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetAllFlows(1.0);
    WriteFixture("Preload.json", c.replacements);
    EXPECT_FALSE(Run("Entry,0,9,Cars,PRE,1,Preload,JSON,JSON", network));
    // Only the closing lines are compared, as many as the case lists.
    ASSERT_GE(CapturedLines().size(), c.lastLines.size());
    EXPECT_EQ(std::vector<std::string>(
                  CapturedLines().end() - static_cast<std::ptrdiff_t>(c.lastLines.size()),
                  CapturedLines().end()),
              c.lastLines);
    // Every failure leaves all twelve flows at 1.0.
    EXPECT_EQ(Flows().Data, std::vector<double>(12, 1.0));
  }

  // Without the network's flow state.
  WriteFixture("Preload.json");
  // With the flow state removed, both the year check and the assignment report a fatal error.
  network.BaseStates.RemoveObject({Network::FlowStateKey, Network::FlowStateKey});
  EXPECT_FALSE(Run("Entry,0,9,Cars,PRE,1,Preload,JSON,JSON", network));
  EXPECT_EQ(
      std::vector<std::string>(CapturedLines().end() - 3, CapturedLines().end()),
      (std::vector<std::string>{
          MessageLine("FATAL!", Assignment, "CheckYears",
                      "ERROR! : Invalid pointer to flow state!"),
          MessageLine("FATAL!", Assignment, "Assign", "Invalid pointer to flow state!"), halting}));
}

TEST_F(Preload, LoadFailuresHalt) {
  // No pre-load file exists yet, so loading fails with the system's error text.
  EXPECT_FALSE(Run("Entry,0,9,Cars,PRE,1,Preload,JSON,JSON", network));  // no file
  EXPECT_EQ(CapturedLines().back(), MessageLine("ERROR!", Entry, "DoAction",
                                                "Unable to load matrix '" + In() +
                                                    "/Preload.json' - No such file or directory!"));
  // A cell count followed by 24 zero bytes, that is, three doubles, against the network's twelve
  // cells.
  Write("in/Preload.bin", std::string("\x03\x00\x00\x00", 4) + std::string(24, '\0'));
  EXPECT_FALSE(Run("Entry,0,9,Cars,PRE,1,Preload,BIN,JSON", network));  // 3 cells, not 12
  EXPECT_EQ(CapturedLines().back(),
            MessageLine("ERROR!", Entry, "DoAction",
                        "Unable to load matrix '" + In() + "/Preload.bin'!"));
  // Neither failed load touched the flow state, which is still all zeros.
  EXPECT_EQ(Flows().Data, std::vector<double>(12, 0.0));
}
