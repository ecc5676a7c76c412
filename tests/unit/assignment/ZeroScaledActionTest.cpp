// The zero and scaled actions: a state of zeros, and another period's output
// read back from the output folder, scaled and written as this period's.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "AssignmentTestSupport.h"
#include "assignment/ScaledAssignmentEntry.h"
#include "assignment/ZeroAssignmentEntry.h"
#include "network/TrafficState.h"

using assignment_test::CapturedLines;

namespace {

// Expected captured lines in the shared MessageLine form of level, class, method and text; Info
// and Error differ only in the level.
std::string Info(const std::string& className, const std::string& method, const std::string& text) {
  return assignment_test::MessageLine("INFO", className, method, text);
}
std::string Error(const std::string& className, const std::string& method,
                  const std::string& text) {
  return assignment_test::MessageLine("ERROR!", className, method, text);
}

// The count and the cells of a binary state file.
std::vector<double> BinaryCells(const std::string& path, std::uint32_t& count) {
  // The whole file as bytes. A missing file gives an empty string and so no cells.
  const std::string bytes = assignment_test::ReadWholeFile(path);
  count = 0;
  // A file shorter than the 4-byte count leaves count at 0 and gives no cells.
  if (bytes.size() < sizeof(count)) return {};
  // Layout: a uint32 link count, then one double per cell.
  std::memcpy(&count, bytes.data(), sizeof(count));
  // Only whole doubles after the count are taken; 36 bytes give count 4 and four cells, and a
  // partial trailing double is dropped.
  std::vector<double> cells((bytes.size() - sizeof(count)) / sizeof(double));
  std::memcpy(cells.data(), bytes.data() + sizeof(count), cells.size() * sizeof(double));
  return cells;
}

// The using-declarations make network and Out public, so the captureless lambdas in the refusal
// cases can reach them through the fixture reference.
class ZeroAndScaled : public assignment_test::ActionTest {
 public:
  using ActionTest::network;
  using ActionTest::Out;

  // The output that the action of (day, time, fleet) wrote: a one-fleet
  // state with `values`, written the way an action writes it.
  void WriteSourceOutput(std::uint64_t day, std::uint64_t time, const std::string& fleet,
                         std::uint32_t outType, const std::vector<double>& values) {
    // A zero entry serves as the writer, so the source file gets the same name, header and format
    // that a real action would give it.
    ZeroAssignmentEntry source;
    source.ID1 = day;
    source.ID2 = time;
    source.Key = fleet;
    source.Out_Data_Type = outType;
    TrafficState state;
    // Fills the one-fleet header from the network for this entry's key and IDs. Data is
    // overwritten afterwards, so `values` must have one value per link.
    ASSERT_TRUE(source.SetSingleHeaderData(&network, &state));
    state.Data = values;
    // Written into Out() as "day_time_fleet" plus the extension for outType, where a scaled entry
    // looks for its source.
    ASSERT_TRUE(source.WriteOutputData(&state, Out()));
  }
};

}  // namespace

TEST_F(ZeroAndScaled, ZeroActionWritesAZeroForEveryLink) {
  const auto zero = MakeEntry("Entry,2,5,Cars,ZER,NA,NA,NA,BIN");
  ASSERT_TRUE(zero->DoAction(&network, In(), Out(), {}));
  // Output names are "day_time_fleet.ext".
  const std::string path = Out() + "/2_5_Cars.bin";
  EXPECT_EQ(
      CapturedLines(),
      (std::vector<std::string>{
          Info("ZeroAssignmentEntry", "DoAction",
               "Processing action: Day code: '2' Time code: '5' Fleet: 'Cars'..."),
          Info("ZeroAssignmentEntry", "WriteOutputData", "Written output to '" + path + "'!")}));
  // Preset to 99 so the check proves that BinaryCells read the count from the file.
  std::uint32_t count = 99;
  // The test network has four links, so four zero cells.
  EXPECT_EQ(BinaryCells(path, count), std::vector<double>(4, 0.0));
  EXPECT_EQ(count, 4u);

  const auto json = MakeEntry("Entry,6,23,hgv,ZER,NA,NA,NA,JSON");
  ASSERT_TRUE(json->DoAction(&network, In(), Out(), {}));
  const TrafficState state = ReadOutput("6_23_hgv.json");
  EXPECT_EQ(state.ID1, 6u);
  EXPECT_EQ(state.ID2, 23u);
  EXPECT_EQ(state.Units, "veh");
  EXPECT_EQ(state.Base_Year, 2019u);
  EXPECT_EQ(state.PCU_Values, std::vector<double>{2.5});
  EXPECT_EQ(state.Data, std::vector<double>(4, 0.0));
}

// Both failures must leave the output folder empty: the CSV refusal happens at write time and the
// unknown fleet at header time.
TEST_F(ZeroAndScaled, ZeroActionFailsForCSVOutputAndUnknownFleets) {
  const auto csv = MakeEntry("Entry,2,5,Cars,ZER,NA,NA,NA,CSV");
  EXPECT_FALSE(csv->DoAction(&network, In(), Out(), {}));
  EXPECT_EQ(CapturedLines().back(),
            Error("ZeroAssignmentEntry", "WriteOutputData",
                  "Failed to write output to '" + Out() + "/2_5_Cars.csv'!"));
  // Cleared so that back() below is the bus run's last line.
  CapturedLines().clear();
  const auto bus = MakeEntry("Entry,2,5,Bus,ZER,NA,NA,NA,JSON");
  EXPECT_FALSE(bus->DoAction(&network, In(), Out(), {}));
  EXPECT_EQ(CapturedLines().back(), Error("ZeroAssignmentEntry", "SetSingleHeaderData",
                                          "Fleet 'Bus' not found in network!"));
  EXPECT_TRUE(std::filesystem::is_empty(Out()));
}

TEST_F(ZeroAndScaled, ScaledActionCopiesItsSourceTimesTheFactor) {
  struct Case {
    const char* line;
    std::uint32_t sourceType;  // 5: a CSV state written by hand
    const char* output;
    std::vector<double> expected;
  };
  // Source cells; each case expects them times its scale, e.g. 4.5 × 0.5 = 2.25.
  const std::vector<double> source = {1.0, 2.0, 3.0, 4.5};
  // A scale of NA yields all zeros. The CSV case's hand-written file lists its four links with the
  // same values as the other sources.
  const Case cases[] = {
      {"Entry,3,17,Cars,SCA,0.5,NA,JSON,JSON,1,8",
       DataTypeJSON,
       "3_17_Cars.json",
       {0.5, 1.0, 1.5, 2.25}},
      {"Entry,3,17,Cars,SCA,2,NA,BIN,JSON,1,8,Cars",
       DataTypeBIN,
       "3_17_Cars.json",
       {2.0, 4.0, 6.0, 9.0}},
      {"Entry,3,17,Cars,SCA,NA,NA,JSON,BIN,1,8",
       DataTypeJSON,
       "3_17_Cars.bin",
       {0.0, 0.0, 0.0, 0.0}},
      {"Entry,3,17,Cars,SCA,1,NA,CSV,JSON,1,8",
       DataTypeCSV,
       "3_17_Cars.json",
       {1.0, 2.0, 3.0, 4.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The output folder is emptied per case, so a source or output left by the previous case
    // cannot be read.
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    if (c.sourceType == DataTypeCSV) {
      Write("out/1_8_Cars.csv",
            "A,B,Fleet,Value\nFleet,Cars,-,-\n1,2,Cars,1\n2,1,Cars,2\n2,3,Cars,3\n3,4,Cars,4.5\n");
    } else {
      WriteSourceOutput(1, 8, "Cars", c.sourceType, source);
    }
    CapturedLines().clear();
    const auto scaled = MakeEntry(c.line);
    ASSERT_TRUE(scaled->DoAction(&network, In(), Out(), {}));
    // The entry's input type picks the source's extension.
    const std::string sourcePath = Out() + "/1_8_Cars" +
                                   (c.sourceType == DataTypeJSON  ? ".json"
                                    : c.sourceType == DataTypeBIN ? ".bin"
                                                                  : ".csv");
    const auto* typed = dynamic_cast<const ScaledAssignmentEntry*>(scaled.get());
    // Four captured lines per run; the second and third report the loaded source and the scale
    // factor.
    ASSERT_EQ(CapturedLines().size(), 4u);
    EXPECT_EQ(CapturedLines()[1], Info("ScaledAssignmentEntry", "DoAction",
                                       "Loaded traffic state '" + sourcePath + "'"));
    EXPECT_EQ(CapturedLines()[2],
              Info("ScaledAssignmentEntry", "DoAction",
                   FormatString("Scale factor set : %.4f.", typed->Scale_Factor)));
    // A binary output holds only the count and cells, so its header cannot be checked.
    if (std::string(c.output).ends_with(".bin")) {
      std::uint32_t count = 0;
      EXPECT_EQ(BinaryCells(Out() + "/" + c.output, count), c.expected);
    } else {
      const TrafficState written = ReadOutput(c.output);
      EXPECT_EQ(written.Data, c.expected);
      EXPECT_EQ(written.GetFleetNames(), std::vector<std::string>{"Cars"});
      EXPECT_EQ(written.ID1, 3u);
      EXPECT_EQ(written.ID2, 17u);
    }
  }
}

TEST_F(ZeroAndScaled, ScaledActionRefusesMissingWideOrForeignSources) {
  const std::string missing = Out() + "/1_8_Cars.json";
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and take the fixture and entry as
    // arguments.
    void (*prepare)(ZeroAndScaled&, ScaledAssignmentEntry&);
    std::string message;
  };
  const Case cases[] = {
      {"missing source", [](ZeroAndScaled&, ScaledAssignmentEntry&) {},
       Error("ScaledAssignmentEntry", "DoAction",
             "Could not read traffic state '" + missing + "' - No such file or directory!")},
      {"two fleets",
       [](ZeroAndScaled& t, ScaledAssignmentEntry&) {
         // A two-fleet state over the network's links, stored at the path a single-fleet source is
         // expected.
         TrafficState wide;
         ASSERT_TRUE(wide.SetFleetList({"Cars", "Vans"}));
         ASSERT_TRUE(wide.SetLinks(t.network.Links));
         ASSERT_TRUE(wide.WriteToFile(t.Out() + "/1_8_Cars.json"));
       },
       Error("ScaledAssignmentEntry", "DoAction",
             "A multi-fleet state was loaded, when a single-fleet state was expected!")},
      {"another fleet's output",
       [](ZeroAndScaled& t, ScaledAssignmentEntry& e) {
         // A Vans source is written and the entry's key is set to Vans after its line was read;
         // the copy into the output then fails.
         t.WriteSourceOutput(1, 8, "Vans", DataTypeJSON, {1.0, 1.0, 1.0, 1.0});
         e.SetUCID("Vans");
       },
       Error("ScaledAssignmentEntry", "DoAction", "Failed to copy base data to output!")},
      {"binary source of another size",
       [](ZeroAndScaled& t, ScaledAssignmentEntry& e) {
         // Set after the line chose JSON, so the entry reads 1_8_Cars.bin. Its two link keys do
         // not match the network's four, and the read fails.
         e.In_Data_Type = DataTypeBIN;
         TrafficState shorter;
         ASSERT_TRUE(shorter.SetFleetList({"Cars"}));
         ASSERT_TRUE(shorter.SetLinkKeys({"1_2", "2_3"}));
         ASSERT_TRUE(shorter.WriteToBinaryFile(t.Out() + "/1_8_Cars.bin"));
       },
       Error("ScaledAssignmentEntry", "DoAction",
             "Could not read traffic state '" + Out() + "/1_8_Cars.bin'!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    auto entry = MakeEntry("Entry,3,17,Cars,SCA,0.5,NA,JSON,JSON,1,8");
    auto& scaled = dynamic_cast<ScaledAssignmentEntry&>(*entry);
    c.prepare(*this, scaled);
    CapturedLines().clear();
    EXPECT_FALSE(scaled.DoAction(&network, In(), Out(), {}));
    ASSERT_FALSE(CapturedLines().empty());
    EXPECT_EQ(CapturedLines().back(), c.message);
    // No refusal may leave an output file for period 3_17.
    EXPECT_FALSE(std::filesystem::exists(Out() + "/3_17_Cars.json"));
  }
}
