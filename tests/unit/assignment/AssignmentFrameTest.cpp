// What every action shares when it runs: the header of a one-fleet output
// state, the writing of the output, and the frame of the assignment actions,
// driven here by a stand-in kind whose steps can be made to fail.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AssignmentTestSupport.h"
#include "assignment/AssignmentEntry.h"
#include "assignment/ZeroAssignmentEntry.h"
#include "network/Network.h"
#include "network/TrafficState.h"

using assignment_test::CapturedLines;
using assignment_test::CaptureMessages;
using assignment_test::RecordLines;

namespace {

// Steps whose results the test chooses. The "final flows" are a one-fleet
// state of its own with a value per link.
struct StandInSteps : AssignmentSteps {
  bool matrix = true;
  bool loads = true;
  bool builds = true;
  bool runs = true;
  bool hasFinalFlows = true;
  std::string loadedPath;
  // Both prepared values start at -99, which no test expects, so a passing check shows that the
  // frame really called PrepareDemand.
  double preparedPCU = -99.0;
  double preparedScale = -99.0;
  // Given its header in SetUp and copied into each failure case; GetFinalFlows hands out its
  // address, so the frame reads this state directly.
  TrafficState finalFlows;

  // Read by the frame to tell a full matrix from a partial-state demand; the "partial-state load"
  // case turns it off together with `loads` and expects the same load error.
  [[nodiscard]] bool IsMatrixDemand() const override { return matrix; }
  bool LoadDemand(const std::string& inputPath) override {
    loadedPath = inputPath;
    return loads;
  }
  void PrepareDemand(const std::string& /*fleet*/, double pcuValue, double scaleFactor) override {
    preparedPCU = pcuValue;
    preparedScale = scaleFactor;
  }
  bool BuildAssignment(ErrorManager& entryLog) override {
    // An assignment's own messages reach the entry's log.
    entryLog.AddMessage("stand-in built", LevelWarning, "StandInAssignment", "Build");
    return builds;
  }
  bool RunAssignment(MessageHandler /*handler*/) override { return runs; }
  // The null return drives the "no final flows" case, where the frame must fail before it writes
  // anything.
  [[nodiscard]] const TrafficState* GetFinalFlows() const override {
    return hasFinalFlows ? &finalFlows : nullptr;
  }
};

class StandInEntry : public AssignmentEntry {
 public:
  StandInEntry() : AssignmentEntry(ActionBasic) {}
  [[nodiscard]] std::string GetTypeName() const override { return "StandInEntry"; }
  void Copy(const BaseTrafficEntry* /*other*/) override {}
  bool DoAction(Network* network, const std::string& inDirectory, const std::string& outDirectory,
                WeakPtr<NetworkBGL> /*graph*/) override {
    // The whole action is the shared frame run over these steps. The tests show the order: load,
    // prepare, build, run, output header, copy of final flows, then the write.
    return RunAssignmentFrame(network, inDirectory, outDirectory, Steps);
  }
  [[nodiscard]] bool NeedsForwardGraph() const override { return true; }
  [[nodiscard]] bool NeedsReversedGraph() const override { return false; }

  StandInSteps Steps;

 protected:
  [[nodiscard]] std::uint32_t GetCSVFieldCount() const override { return 8; }
};

class ActionFrame : public assignment_test::ScratchFolderTest {
 protected:
  // Every test starts from the loaded four-link network and an entry for day 3, time 17 and fleet
  // Vans, read as CSV and written as JSON.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    assignment_test::LoadNetwork(network);
    entry.ID1 = 3;
    entry.ID2 = 17;
    entry.Key = "Vans";
    entry.In_Data_Type = DataTypeCSV;
    entry.Out_Data_Type = DataTypeJSON;
    entry.Filename = "OD";
    entry.Scale_Factor = 1.25;
    entry.SetHandler(&CaptureMessages);
    // Final flows of the fleet: 1, 2, 3, 4 on the four links.
    ASSERT_TRUE(entry.SetSingleHeaderData(&network, &entry.Steps.finalFlows));
    // Set after the header call, because SetSingleHeaderData leaves a zero per link in `Data` and
    // would overwrite earlier values.
    entry.Steps.finalFlows.Data = {1.0, 2.0, 3.0, 4.0};
    // The handler is already set, so any lines from the header call are dropped here and each test
    // sees only its own action's messages.
    CapturedLines().clear();
  }

  // The output name is ID1_ID2_Key with the extension of Out_Data_Type, here 3_17 + Vans + JSON.
  [[nodiscard]] std::string OutputPath() const { return PathOf("out/3_17_Vans.json"); }

  Network network;
  StandInEntry entry;
};

}  // namespace

TEST_F(ActionFrame, WritesTheFleetsFinalFlows) {
  // Needed because a write into a missing folder fails with "No such file or directory".
  std::filesystem::create_directories(PathOf("out"));
  ASSERT_TRUE(entry.DoAction(&network, PathOf("in"), PathOf("out"), {}));
  // The input path is the in folder, then Filename, then the extension of In_Data_Type: "in" +
  // "OD" + ".csv".
  EXPECT_EQ(entry.Steps.loadedPath, PathOf("in/OD.csv"));
  // 1.5 is the Vans value stored in the network's flow state; the clamping test changes that
  // stored value and sees it here.
  EXPECT_EQ(entry.Steps.preparedPCU, 1.5);
  EXPECT_EQ(entry.Steps.preparedScale, 1.25);
  const std::vector<std::string> expected = {
      "[INFO] : StandInEntry::DoAction() - Processing action: Day code: '3' Time code: '17' "
      "Fleet: 'Vans'...",
      "[INFO] : StandInEntry::DoAction() - Loaded matrix    :'" + PathOf("in/OD.csv") + "'.",
      "[INFO] : StandInEntry::DoAction() - Scale factor set : 1.2500.",
      "[WARNING!] : StandInAssignment::Build() - stand-in built",
      "[INFO] : StandInEntry::WriteOutputData() - Written output to '" + OutputPath() + "'!",
  };
  // The build warning is logged through the entry's own log, so it appears in order between the
  // frame's scale-factor line and the write line.
  EXPECT_EQ(CapturedLines(), expected);

  TrafficState written;
  ASSERT_TRUE(written.ReadFromFile(OutputPath()));
  EXPECT_EQ(written.Data, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
  EXPECT_EQ(written.GetFleetNames(), std::vector<std::string>{"Vans"});
  EXPECT_EQ(written.Units, "veh");
  EXPECT_EQ(written.PCU_Values, std::vector<double>{1.5});
  EXPECT_EQ(written.Base_Year, 2019u);
  EXPECT_EQ(written.Period.Window.GetStartString(), "2019-01-01 00:00:00");
  EXPECT_EQ(written.Period.Window.GetEndString(), "2019-12-31 23:59:59");
}

TEST_F(ActionFrame, StopsAtTheFirstFailedStepWithItsMessage) {
  struct Case {
    const char* name;
    void (*breakStep)(StandInEntry&, Network&);
    std::vector<std::string> lastLines;
  };
  // Each case breaks one step and lists only the closing lines it expects. `<in>` and `<out>`
  // stand for the scratch folders and are replaced below.
  const Case cases[] = {
      {"load",
       [](StandInEntry& e, Network&) { e.Steps.loads = false; },
       {"[ERROR!] : StandInEntry::DoAction() - Unable to load matrix '<in>/OD.csv'!"}},
      {"partial-state load",
       [](StandInEntry& e, Network&) {
         e.Steps.loads = false;
         // A partial-state demand that fails to load must give the same message as a matrix that
         // fails to load.
         e.Steps.matrix = false;
       },
       {"[ERROR!] : StandInEntry::DoAction() - Unable to load matrix '<in>/OD.csv'!"}},
      {"build",
       [](StandInEntry& e, Network&) { e.Steps.builds = false; },
       {"[WARNING!] : StandInAssignment::Build() - stand-in built",
        "[ERROR!] : StandInEntry::DoAction() - Assignment has unrecoverable errors - halting!"}},
      {"run",
       [](StandInEntry& e, Network&) { e.Steps.runs = false; },
       {"[WARNING!] : StandInAssignment::Build() - stand-in built"}},
      {"output header",
       [](StandInEntry&, Network& n) {
         // Removing the network's flow state makes the output-header step fail after a successful
         // run. The header's own error comes before the frame's.
         n.BaseStates.RemoveObject({Network::FlowStateKey, Network::FlowStateKey});
       },
       {"[ERROR!] : StandInEntry::SetSingleHeaderData() - Failed to set temporary traffic state "
        "header data!",
        "[ERROR!] : StandInEntry::DoAction() - Failed to set output header data from network!"}},
      {"no final flows",
       [](StandInEntry& e, Network&) { e.Steps.hasFinalFlows = false; },
       {"[ERROR!] : StandInEntry::DoAction() - Failed to copy data from final assignment to "
        "output!"}},
      {"final flows of other links",
       [](StandInEntry& e, Network&) { ASSERT_TRUE(e.Steps.finalFlows.SetLinkKeys({"1_2"})); },
       {"[ERROR!] : StandInEntry::DoAction() - Failed to copy data from final assignment to "
        "output!"}},
      {"unwritable output",
       [](StandInEntry& e, Network&) { e.Out_Data_Type = DataTypeCSV; },
       {"[ERROR!] : StandInEntry::WriteOutputData() - Failed to write output to "
        "'<out>/3_17_Vans.csv'!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh network and entry per case keep one case's damage, such as the removed flow state,
    // out of the others.
    Network local;
    assignment_test::LoadNetwork(local);
    StandInEntry stand;
    stand.Key = entry.Key;
    stand.ID1 = entry.ID1;
    stand.ID2 = entry.ID2;
    stand.In_Data_Type = entry.In_Data_Type;
    stand.Out_Data_Type = entry.Out_Data_Type;
    stand.Filename = entry.Filename;
    // Copies the fixture's header and the values 1 to 4, so only the broken step differs from the
    // passing test.
    stand.Steps.finalFlows.Copy(entry.Steps.finalFlows);
    c.breakStep(stand, local);
    // Cleared after breakStep and before the handler is set, so the lines compared come only from
    // DoAction.
    CapturedLines().clear();
    stand.SetHandler(&CaptureMessages);
    EXPECT_FALSE(stand.DoAction(&local, PathOf("in"), PathOf("out"), {}));

    std::vector<std::string> expected;
    // Taken by value so the markers can be replaced in a copy while the case table stays as
    // written.
    for (std::string line : c.lastLines) {
      const std::pair<std::string, std::string> folders[] = {{"<in>", PathOf("in")},
                                                             {"<out>", PathOf("out")}};
      for (const auto& [marker, folder] : folders) {
        const std::size_t at = line.find(marker);
        // Only the first occurrence of each marker is replaced; each expected line holds at most
        // one of each.
        if (at != std::string::npos) line.replace(at, marker.size(), folder);
      }
      expected.push_back(line);
    }
    const std::vector<std::string>& lines = CapturedLines();
    // Checked first so that subtracting the expected count from `end()` cannot step before the
    // start of the captured lines.
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(expected.size()),
                                       lines.end()),
              expected);
    // No failed case may leave the JSON output behind. In the "unwritable output" case the name
    // would end in .csv anyway.
    EXPECT_FALSE(std::filesystem::exists(PathOf("out/3_17_Vans.json")));
  }
}

TEST_F(ActionFrame, DemandTakesTheFleetsPCUValueClamped) {
  std::filesystem::create_directories(PathOf("out"));
  StrongPtr<TrafficState> flows(
      network.BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey));
  const std::uint32_t vans = flows->GetFleetIndex("Vans");
  // Pairs of stored and expected value: 12.5 gives 10, -1 gives 0, and 2 passes through unchanged.
  const std::pair<double, double> values[] = {{12.5, 10.0}, {-1.0, 0.0}, {2.0, 2.0}};
  for (const auto& [stored, expected] : values) {
    SCOPED_TRACE(stored);
    // The change reaches the next DoAction, so the entry reads the fleet's PCU value from this
    // network state on every run.
    flows->PCU_Values[vans] = stored;
    ASSERT_TRUE(entry.DoAction(&network, PathOf("in"), PathOf("out"), {}));
    EXPECT_EQ(entry.Steps.preparedPCU, expected);
    TrafficState written;
    ASSERT_TRUE(written.ReadFromFile(OutputPath()));
    // The clamped value also goes into the written header, not only into PrepareDemand.
    EXPECT_EQ(written.PCU_Values, std::vector<double>{expected});
  }
}

// ---- The header of a one-fleet state and the output file ---------------------------------------

TEST_F(ActionFrame, SingleHeaderNeedsTheFleetAndTheFlowState) {
  ZeroAssignmentEntry zero;
  zero.Key = "cars";  // found in any case
  TrafficState state;
  ASSERT_TRUE(zero.SetSingleHeaderData(&network, &state));
  // A successful header has the network's four links, a zero for each of them and the fleet's PCU
  // value, 1.0 for cars.
  EXPECT_EQ(state.GetLinkCount(), 4u);
  EXPECT_EQ(state.Data, std::vector<double>(4, 0.0));
  EXPECT_EQ(state.PCU_Values, std::vector<double>{1.0});

  zero.Key = "Bus";
  // The unknown fleet and both null arguments fail with the same fleet message, so three identical
  // lines are recorded.
  EXPECT_FALSE(zero.SetSingleHeaderData(&network, &state));
  EXPECT_FALSE(zero.SetSingleHeaderData(nullptr, &state));
  EXPECT_FALSE(zero.SetSingleHeaderData(&network, nullptr));
  EXPECT_EQ(RecordLines(zero),
            std::vector<std::string>(
                3,
                "[ERROR!] : ZeroAssignmentEntry::SetSingleHeaderData() - Fleet 'Bus' not found "
                "in network!"));
}

TEST_F(ActionFrame, OutputIsNamedByPeriodAndFleetAndWrittenAsJSONOrBinary) {
  ZeroAssignmentEntry zero;
  zero.ID1 = 3;
  zero.ID2 = 17;
  zero.Key = "Cars";
  TrafficState state;
  ASSERT_TRUE(zero.SetSingleHeaderData(&network, &state));
  zero.SetHandler(&CaptureMessages);

  struct Case {
    std::uint32_t outType;
    const char* fileName;
    bool written;
  };
  // Only JSON and binary are written. CSV still gets a named path but fails, and the types with no
  // file form fall back to the name "UNDEFINED!".
  const Case cases[] = {
      {DataTypeJSON, "3_17_Cars.json", true}, {DataTypeBIN, "3_17_Cars.bin", true},
      {DataTypeCSV, "3_17_Cars.csv", false},  {DataTypeMEM, "UNDEFINED!", false},
      {DataTypeNA, "UNDEFINED!", false},      {DataTypeUnknown, "UNDEFINED!", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    CapturedLines().clear();
    zero.Out_Data_Type = c.outType;
    const std::string path = PathOf(c.fileName);
    // Written straight into the test folder, which exists, so failure here comes only from the
    // output type.
    EXPECT_EQ(zero.WriteOutputData(&state, Folder()), c.written);
    EXPECT_EQ(std::filesystem::exists(path), c.written);
    EXPECT_EQ(
        CapturedLines(),
        std::vector<std::string>{
            c.written ? "[INFO] : ZeroAssignmentEntry::WriteOutputData() - Written output to '" +
                            path + "'!"
                      : "[ERROR!] : ZeroAssignmentEntry::WriteOutputData() - Failed to write "
                        "output to '" +
                            path + "'!"});
  }
  // A write that the system refuses names the file and the system's reason, in either form.
  struct Refused {
    std::uint32_t outType;
    const char* folder;    // under the test folder
    // A folder at the file's path makes the system refuse the open with "Is a directory".
    const char* fileName;  // made a folder first when `inTheWay`
    bool inTheWay;
    const char* reason;
  };
  const Refused refused[] = {
      {DataTypeJSON, "missing", "3_17_Cars.json", false, "No such file or directory"},
      {DataTypeBIN, "missing", "3_17_Cars.bin", false, "No such file or directory"},
      {DataTypeJSON, "taken", "3_17_Cars.json", true, "Is a directory"},
      {DataTypeBIN, "taken", "3_17_Cars.bin", true, "Is a directory"},
  };
  for (const Refused& c : refused) {
    const std::string path = PathOf(c.folder) + "/" + c.fileName;
    SCOPED_TRACE(path);
    // Made before messages are cleared, so creating the folder adds no captured line.
    if (c.inTheWay) std::filesystem::create_directories(path);
    CapturedLines().clear();
    zero.Out_Data_Type = c.outType;
    // Here the error line adds the system's reason after the path, unlike the type failures above.
    EXPECT_FALSE(zero.WriteOutputData(&state, PathOf(c.folder)));
    EXPECT_EQ(
        CapturedLines(),
        std::vector<std::string>{
            "[ERROR!] : ZeroAssignmentEntry::WriteOutputData() - Failed to write output to '" +
            path + "' - " + c.reason + "!"});
    // A refused write neither removes the folder that is in the way nor creates the missing
    // folder.
    EXPECT_EQ(std::filesystem::is_directory(path), c.inTheWay);
  }
}
