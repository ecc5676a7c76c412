/*
 * End-to-end checks of OutShape in scratch folders: period folder names are read into a number and
 * a time window, period folders under a listing folder become a period map ordered by number, and
 * the speed-flow and ADMS processors turn hourly state files into yearly tables. Every processor
 * run follows one order: set the scenario, the input and output folders, and the mode or pollutant
 * and fleet, then call DoProcessing. The processor writes its tables into a shared AtomicFileSet,
 * and PutInPlace then commits them or discards them. The tests rely on this to show that a failed
 * run leaves the old tables and no temporary file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "OutShapeTestSupport.h"
#include "apps/outshape/ADMSProcessor.h"
#include "apps/outshape/LinkValueLookups.h"
#include "apps/outshape/PeriodFolder.h"
#include "apps/outshape/SpeedFlowPostProcessor.h"
#include "core/AtomicFileWriter.h"
#include "tests/common/FileSizeLimit.h"

namespace {

using outshape_test::HasMessage;
using outshape_test::MessageLines;
using outshape_test::ReadWholeFile;
using outshape_test::WriteStateFile;

// Column order of every generated state file: Cars has fleet index 0 and HGVs has index 1, so
// Cell(link, 1) below is the HGVs value.
const std::vector<std::string> Fleets = {"Cars", "HGVs"};

// ---- Period folder names ----

TEST(PeriodFolderName, ReadsNumberAndWindowFromTheName) {
  // Expected outcome of one name. Start and End are the window strings afterwards: "2000-01-01
  // 00:00:00" to "2050-12-31 23:59:58" is the window a PeriodFolder keeps when the name is not of
  // period form, and "UNDEFINED!" marks a bound left unset. Valid is what SetFromName returns.
  struct Case {
    const char* Name;
    std::int32_t ID;
    const char* Start;
    const char* End;
    bool Valid;
    bool Named;  // of the period form
  };
  // The lowercase prefix is accepted, and 2020-02-29 reads because 2020 is a leap year. 2019-02-29
  // and hour 25 do not read. The reversed window reads both bounds but is still invalid.
  const Case cases[] = {
      {"Period_3_20180101000000_20180107235900", 3, "2018-01-01 00:00:00", "2018-01-07 23:59:00",
       true, true},
      {"period_12_20200229100000_20200229103000", 12, "2020-02-29 10:00:00", "2020-02-29 10:30:00",
       true, true},
      // Not a period name: nothing changes.
      {"Outputs", 0, "2000-01-01 00:00:00", "2050-12-31 23:59:58", true, false},
      {"Period_3_20180101000000", 0, "2000-01-01 00:00:00", "2050-12-31 23:59:58", true, false},
      // A number beyond 32 bits is no period's number (it must not read as period 0).
      {"Period_4294967296_20180101000000_20180107235900", 0, "2000-01-01 00:00:00",
       "2050-12-31 23:59:58", true, false},
      // A period name whose dates do not read leaves the bound unset.
      {"Period_4_20180101_20180107235900", 4, "UNDEFINED!", "2018-01-07 23:59:00", false, true},
      {"Period_5_20190229000000_20190301000000", 5, "UNDEFINED!", "2019-03-01 00:00:00", false,
       true},
      {"Period_6_20180101250000_2018010123590x", 6, "UNDEFINED!", "UNDEFINED!", false, true},
      {"Period_7_20180107000000_20180101000000", 7, "2018-01-07 00:00:00", "2018-01-01 00:00:00",
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh folder per case, so the defaults of an unmatched name are what gets compared.
    PeriodFolder folder;
    folder.Name = c.Name;
    EXPECT_EQ(folder.SetFromName(), c.Valid);
    EXPECT_EQ(folder.HasPeriodName, c.Named);
    EXPECT_EQ(folder.ID, c.ID);
    EXPECT_EQ(folder.Period.Window.GetStartString(), c.Start);
    EXPECT_EQ(folder.Period.Window.GetEndString(), c.End);
  }
}

TEST(DayOfYear, CountsFromTheFirstOfJanuary) {
  TimeWindow window;
  ASSERT_TRUE(window.SetStartString("2020-03-01 00:00:00"));
  ASSERT_TRUE(window.SetEndString("2020-12-31 00:00:00"));
  // 2020 is a leap year: 31 January days plus 29 February days make 1 March day 61, and 31
  // December day 366.
  EXPECT_EQ(window.GetStartDayOfYear(), 61);
  EXPECT_EQ(window.GetEndDayOfYear(), 366);
  ASSERT_TRUE(window.SetStartString("2019-03-01 00:00:00"));
  // In 2019, 31 + 28 = 59 days come before 1 March, so it is day 60.
  EXPECT_EQ(window.GetStartDayOfYear(), 60);
}

TEST(LinkLookups, AbsentLinksAndBadKeys) {
  TrafficState state;
  ASSERT_TRUE(state.SetFleetList(Fleets));
  // One link, keyed "<A node>_<B node>", with Cars 50 and HGVs 30.
  ASSERT_TRUE(state.SetLinkKeys({"1_2"}));
  state.Cell(0, 0) = 50.0;
  state.Cell(0, 1) = 30.0;
  EXPECT_EQ(GetLinkValue(state, "1_2", "HGVs"), 30.0);
  EXPECT_EQ(GetLinkTotal(state, "1_2"), 80.0);
  // The mean divides the total over the fleet count: 80 / 2 = 40.
  EXPECT_EQ(GetLinkMean(state, "1_2"), 40.0);
  // A well-formed key of an absent link, or an unknown fleet, gives NotSetValue for a single
  // value, but its total and mean are 0.
  EXPECT_EQ(GetLinkValue(state, "2_1", "Cars"), NotSetValue);
  EXPECT_EQ(GetLinkValue(state, "1_2", "Vans"), NotSetValue);
  EXPECT_EQ(GetLinkTotal(state, "2_1"), 0.0);
  EXPECT_EQ(GetLinkMean(state, "2_1"), 0.0);
  // Keys that are not two numbers joined by '_' give 0, not NotSetValue.
  for (const char* bad : {"", "12", "1-2", "a_b"}) {
    EXPECT_EQ(GetLinkValue(state, bad, "Cars"), 0.0) << bad;
    EXPECT_EQ(GetLinkTotal(state, bad), 0.0) << bad;
  }
}

// ---- Period maps ----

class PeriodMapTest : public outshape_test::ScratchFolderTest {
 protected:
  // Only the empty listing folder is made here; each case adds its period folders under it.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    outshape_test::LoadNetwork(m_network);
    MakeFolder("Traffic");
  }
  // Each call uses a fresh AtomicFileSet and processor and keeps their messages and the map's
  // period numbers in map order. It returns whether BuildPeriodMap accepted the folders.
  bool BuildMap(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) MakeFolder("Traffic/" + folder);
    AtomicFileSet tables;
    SpeedFlowPostProcessor processor(m_network, tables);
    processor.Scenario = "Baseline";
    EXPECT_TRUE(processor.SetInputDirectory(PathOf("Traffic")));
    const bool built = processor.BuildPeriodMap();
    m_messages = MessageLines(processor);
    m_ids.clear();
    for (const auto& entry : processor.GetPeriodMap()) m_ids.push_back(entry.first);
    return built;
  }
  Network m_network;
  std::vector<std::string> m_messages;
  std::vector<std::int32_t> m_ids;
};

// An invalid map is reported with the period folder that makes it so, and why.
TEST_F(PeriodMapTest, NeighboursMustFollowOneMinuteApartWithinOneMonth) {
  struct Case {
    std::vector<std::string> Folders;
    // Neighbouring periods must meet exactly: the first ends 2018-01-07 23:59:00, so only a start
    // of 2018-01-08 00:00:00 follows it.
    std::string Fault;  // empty for a valid map; "<T>/" is the listing folder
  };
  const std::string first = "Period_1_20180101000000_20180107235900";
  const Case cases[] = {
      {{first, "Period_2_20180108000000_20180114235900"}, ""},
      {{first, "Period_2_20180108010000_20180114235900"},
       "'<T>/Period_2_20180108010000_20180114235900' does not start one minute after '" + first +
           "' ends"},
      {{"Period_1_20180129000000_20180204235900"},
       "'<T>/Period_1_20180129000000_20180204235900' does not lie within one calendar month"},
      // A folder of another name takes period 0 with a window of fifty years: it is named as
      // what it is, not as a period that does not fit.
      {{first, "Outputs"}, "'<T>/Outputs' is not named Period_<ID>_<start>_<end>"},
      {{first, "Period_2_2018010800000_20180114235900"},
       "'<T>/Period_2_2018010800000_20180114235900' has no valid start date and time "
       "(YYYYMMDDhhmmss)"},
      {{"Period_1_20180101000000_20180231000000"},
       "'<T>/Period_1_20180101000000_20180231000000' has no valid end date and time "
       "(YYYYMMDDhhmmss)"},
      {{"Period_1_20180107000000_20180101000000"},
       "'<T>/Period_1_20180107000000_20180101000000' ends before it starts"},
      // The year-clamped end of a simulation ends on 23:59:59; the next period starts a minute
      // later.
      {{"Period_1_20181201000000_20181231235959"}, ""},
  };
  const std::string prefix = "SpeedFlowPeriodPostProcessor::BuildPeriodMap() - Speed and flow ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Folders.back());
    // Emptied per case so that no folder of an earlier case enters this map.
    std::filesystem::remove_all(PathOf("Traffic"));
    MakeFolder("Traffic");
    EXPECT_EQ(BuildMap(c.Folders), c.Fault.empty());
    std::string fault = c.Fault;
    // The "<T>" placeholder becomes the real listing path, because the message names the full
    // folder path.
    if (const auto at = fault.find("<T>"); at != std::string::npos)
      fault.replace(at, 3, PathOf("Traffic"));
    // A valid map ends with the creation notice, and an invalid one ends with the error built from
    // the case's fault.
    const std::string last =
        c.Fault.empty() ? "[INFO] : " + prefix + "period map has been created."
                        : "[ERROR!] : " + prefix + "period map is invalid - " + fault + "!";
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages.back(), last);
  }
}

TEST_F(PeriodMapTest, PeriodsAreOrderedByNumberAndFilesAreNotPeriods) {
  // A plain file in the listing folder is not counted as a period.
  outshape_test::WriteWholeFile(PathOf("Traffic/All_Flow_2018.csv"), "x");
  // ".hidden" is ignored as well, so the notice counts 2.
  EXPECT_TRUE(BuildMap({"Period_10_20180108000000_20180114235900",
                        "Period_2_20180101000000_20180107235900", ".hidden"}));
  // Ordered by number: 2 before 10, although "Period_10" sorts before "Period_2" as text.
  EXPECT_EQ(m_ids, (std::vector<std::int32_t>{2, 10}));
  EXPECT_EQ(m_messages.front(),
            "[INFO] : SpeedFlowPeriodPostProcessor::BuildPeriodMap() - Found 2 period "
            "sub-directories in '" +
                PathOf("Traffic") + "/' directory.");
}

TEST_F(PeriodMapTest, NoPeriodFolderIsAnError) {
  EXPECT_FALSE(BuildMap({}));
  // The scenario name set in BuildMap appears in the message, and the error is the only line
  // logged.
  EXPECT_EQ(m_messages, std::vector<std::string>{
                            "[ERROR!] : SpeedFlowPeriodPostProcessor::BuildPeriodMap() - Could not "
                            "find any Baseline period sub-directories in '" +
                            PathOf("Traffic") + "/'!"});
}

// ---- Flow and speed tables ----

class TrafficTablesTest : public outshape_test::ScratchFolderTest {
 protected:
  // No Traffic folder here; WritePeriod creates the nested folders through MakeFolder.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    outshape_test::LoadNetwork(m_network);
  }
  // Flow and speed files of the period's hours (Monday 1 January 2018, hours 0 and 1).
  void WritePeriod(const std::string& period) {
    // Files are named "<day>_<hour>_F.json" for flow and "_S.json" for speed. Hour 0 gives 12_34
    // flows 10 (Cars) and 20 (HGVs), and hour 1 adds one to each. 34_56 keeps 1.5 and 2.25, and
    // its speeds are 80 and 60.5.
    const std::string folder = "Traffic/" + period;
    MakeFolder(folder);
    for (int hour = 0; hour < 2; ++hour) {
      const std::string stem = PathOf(folder + "/1_" + std::to_string(hour));
      WriteStateFile(stem + "_F.json", Fleets,
                     {{"12_34", {10.0 + hour, 20.0 + hour}}, {"34_56", {1.5, 2.25}}});
      WriteStateFile(stem + "_S.json", Fleets, {{"12_34", {50.0, 30.0}}, {"34_56", {80.0, 60.5}}});
    }
  }
  // Input and output share the listing folder. The tables reach disk only through PutInPlace,
  // which commits m_tables on success and discards them otherwise.
  bool Process(SpeedFlowPostProcessor& processor, const char* mode, const char* fleet) {
    processor.Scenario = "Baseline";
    EXPECT_TRUE(processor.SetInputDirectory(PathOf("Traffic")));
    EXPECT_TRUE(processor.SetOutputDirectory(PathOf("Traffic")));
    processor.Mode = mode;
    processor.FleetName = fleet;
    return PutInPlace(processor.DoProcessing());
  }
  bool PutInPlace(bool processed) { return outshape_test::PutInPlace(m_tables, processed); }
  Network m_network;
  AtomicFileSet m_tables;
};

// The header lists every network link, including 56_12, which no state file holds.
TEST_F(TrafficTablesTest, TablesHoldOneLinePerHourWithTheLeadingConnectorsEmptyColumn) {
  WritePeriod("Period_1_20180101000000_20180101015900");
  SpeedFlowPostProcessor processor(m_network, m_tables);
  struct Case {
    const char* Mode;
    const char* Fleet;
    const char* File;
    const char* Lines;
  };
  // With one fleet an absent link reads NA, and with All it reads 0.00. All flow sums the fleets
  // (10 + 20 = 30, 1.5 + 2.25 = 3.75). All speed takes their mean ((50 + 30) / 2 = 40, (80 + 60.5)
  // / 2 = 70.25).
  const Case cases[] = {
      {"Flow", "Cars", "Cars_Flow_2018.csv", "2018,1,0,,10.00,1.50,NA\n2018,1,1,,11.00,1.50,NA\n"},
      {"Flow", "All", "All_Flow_2018.csv",
       "2018,1,0,,30.00,3.75,0.00\n2018,1,1,,32.00,3.75,0.00\n"},
      {"Speed", "HGVs", "HGVs_Speed_2018.csv",
       "2018,1,0,,30.00,60.50,NA\n2018,1,1,,30.00,60.50,NA\n"},
      {"Speed", "All", "All_Speed_2018.csv",
       "2018,1,0,,40.00,70.25,0.00\n2018,1,1,,40.00,70.25,0.00\n"},
  };
  // One processor serves all four cases; each run commits its own table before the next starts.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    ASSERT_TRUE(Process(processor, c.Mode, c.Fleet))
        << ::testing::PrintToString(MessageLines(processor));
    EXPECT_EQ(ReadWholeFile(PathOf(std::string("Traffic/") + c.File)),
              std::string("Year, day, hour, , 12_34, 34_56, 56_12\n") + c.Lines);
  }
  EXPECT_TRUE(
      HasMessage(processor,
                 "[INFO] : SpeedAndFlowPostProcessor::DoPeriodProcessing() - PROCESSING PERIOD: "
                 "ID: 1 [2018-01-01 00:00:00-2018-01-01 01:59:00] Days: [1-1], Phase: 'Baseline', "
                 "Mode: 'Flow', Fleet: 'Cars'."));
}

TEST_F(TrafficTablesTest, AClockHourSplitBetweenPeriodsHasOneLine) {
  // 00:00-00:30 holds hour 0; 00:31-01:59 holds hour 1 only.
  for (const char* period : {"Traffic/Period_1_20180101000000_20180101003000",
                             "Traffic/Period_2_20180101003100_20180101015900"}) {
    // Both periods hold files for hours 0 and 1, with the 12_34 Cars flow at 1 + hour. The table
    // must still have exactly one line per hour.
    MakeFolder(period);
    for (int hour = 0; hour < 2; ++hour) {
      WriteStateFile(PathOf(std::string(period) + "/1_" + std::to_string(hour) + "_F.json"), Fleets,
                     {{"12_34", {1.0 + hour, 0.0}}});
    }
  }
  SpeedFlowPostProcessor processor(m_network, m_tables);
  ASSERT_TRUE(Process(processor, "Flow", "All"))
      << ::testing::PrintToString(MessageLines(processor));
  EXPECT_EQ(
      ReadWholeFile(PathOf("Traffic/All_Flow_2018.csv")),
      "Year, day, hour, , 12_34, 34_56, 56_12\n2018,1,0,,1.00,0.00,0.00\n2018,1,1,,2.00,0.00,0.00\n");
}

// A period that ends at 00:59:59 is followed by one that starts at 01:00:59: 01:00:00 lies in
// no period, and the hour 1 has one line, from the period that starts inside it.
TEST_F(TrafficTablesTest, AnHourBegunBetweenTwoPeriodsHasOneLineFromTheLaterPeriod) {
  const std::string early = "Traffic/Period_1_20180101000000_20180101005959";
  const std::string late = "Traffic/Period_2_20180101010059_20180101015900";
  MakeFolder(early);
  MakeFolder(late);
  // Only hour 0 of the early period is used: 1.0 + 0.0 = 1.00.
  WriteStateFile(PathOf(early + "/1_0_F.json"), Fleets, {{"12_34", {1.0, 0.0}}});
  // Never read: the hour belongs to the later period.
  WriteStateFile(PathOf(early + "/1_1_F.json"), Fleets, {{"12_34", {99.0, 0.0}}});
  // Hour 1 sums the later period's fleets: 7.0 + 0.5 = 7.50.
  WriteStateFile(PathOf(late + "/1_1_F.json"), Fleets, {{"12_34", {7.0, 0.5}}});
  SpeedFlowPostProcessor processor(m_network, m_tables);
  ASSERT_TRUE(Process(processor, "Flow", "All"))
      << ::testing::PrintToString(MessageLines(processor));
  EXPECT_EQ(
      ReadWholeFile(PathOf("Traffic/All_Flow_2018.csv")),
      "Year, day, hour, , 12_34, 34_56, 56_12\n2018,1,0,,1.00,0.00,0.00\n2018,1,1,,7.50,0.00,0.00\n");
}

// What stands at a path: a file's bytes or, for a link, "-> " and what it names; and its inode.
struct Entry {
  std::string Bytes;
  // Stays 0, with empty Bytes, when nothing stands at the path.
  ino_t Inode = 0;
};

Entry EntryAt(const std::string& path) {
  struct stat status {};
  // lstat does not follow a link, so the link's own inode is kept and compared, not its target's.
  if (::lstat(path.c_str(), &status) != 0) return {};
  if (S_ISLNK(status.st_mode))
    return {"-> " + std::filesystem::read_symlink(path).string(), status.st_ino};
  return {ReadWholeFile(path), status.st_ino};
}

// A run of several tables that fails anywhere, even in its last table, leaves every table as it
// was (the same file, never opened for writing, so a reader sees the old table throughout) and
// no temporary file.
TEST_F(TrafficTablesTest, ARunThatFailsLeavesEveryOldTableAndNoTemporaryFile) {
  const std::string period = "Period_1_20180101000000_20180101015900";
  const std::string flow = PathOf("Traffic/All_Flow_2018.csv");
  const std::string speed = PathOf("Traffic/All_Speed_2018.csv");
  const std::string prefix = "[ERROR!] : SpeedAndFlowPostProcessor::";
  struct Case {
    const char* Name;
    // Done once the flow table is written, before the speed table.
    std::function<void()> Break;
    // Applied only while the speed run writes, so the flow table is written without it.
    rlim_t SizeLimit;  // while the speed table is written; 0 for none
    std::string Message;
  };
  const Case cases[] = {
      {"missing hour",
       [&] { std::filesystem::remove(PathOf("Traffic/" + period + "/1_1_S.json")); }, 0,
       prefix + "DoPeriodProcessing() - Failed to read input from '" + PathOf("Traffic/") + period +
           "/1_1_S.json' - No such file or directory!"},
      {"full disk", [] {}, 50,
       prefix + "DoProcessing() - Failed to write '" + speed + "' - File too large!"},
      {"link into a missing folder",
       [&] {
         std::filesystem::remove(speed);
         std::filesystem::create_symlink(PathOf("Missing/All_Speed_2018.csv"), speed);
       },
       0,
       prefix + "DoInitialiseOutputFiles() - Failed to open output file '" + speed +
           "' - No such file or directory!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case rebuilds the folder and both old tables, so an earlier case's break does not carry
    // over.
    std::filesystem::remove_all(PathOf("Traffic"));
    WritePeriod(period);
    outshape_test::WriteWholeFile(flow, "old flow table\n");
    outshape_test::WriteWholeFile(speed, "old speed table\n");
    SpeedFlowPostProcessor processor(m_network, m_tables);
    processor.Scenario = "Baseline";
    ASSERT_TRUE(processor.SetInputDirectory(PathOf("Traffic")));
    ASSERT_TRUE(processor.SetOutputDirectory(PathOf("Traffic")));
    processor.FleetName = "All";
    processor.Mode = "Flow";
    // The flow run must succeed; its table stays pending in m_tables, uncommitted.
    ASSERT_TRUE(processor.DoProcessing()) << ::testing::PrintToString(MessageLines(processor));
    // The break comes after the flow run and before the before-snapshot, so the symlink case
    // compares the link itself.
    c.Break();
    const Entry flowBefore = EntryAt(flow);
    const Entry speedBefore = EntryAt(speed);
    // The finished flow table waits for the run's end.
    EXPECT_EQ(flowBefore.Bytes, "old flow table\n");
    processor.Mode = "Speed";
    bool processed = true;
    {
      // The limit object lives only in this block, so it covers the speed run and nothing after
      // it.
      std::optional<rtc_test::FileSizeLimit> limit;
      if (c.SizeLimit > 0) limit.emplace(c.SizeLimit);
      processed = processor.DoProcessing();
    }
    // The failed run is discarded together with the pending flow table, so PutInPlace reports
    // false.
    EXPECT_FALSE(outshape_test::PutInPlace(m_tables, processed));
    EXPECT_EQ(MessageLines(processor).back(), c.Message);
    for (const auto& [path, before] :
         {std::pair{flow, flowBefore}, std::pair{speed, speedBefore}}) {
      // Same bytes and same inode mean the old table was never replaced or rewritten in place.
      const Entry after = EntryAt(path);
      EXPECT_EQ(after.Bytes, before.Bytes) << path;
      EXPECT_EQ(after.Inode, before.Inode) << path;
    }
    // Only the two old tables and the period folder remain, so no temporary file was left behind.
    EXPECT_EQ(rtc_test::FolderNames(PathOf("Traffic")),
              (std::vector<std::string>{"All_Flow_2018.csv", "All_Speed_2018.csv", period}));
  }
}

// ---- ADMS hourly tables ----

class ADMSTablesTest : public outshape_test::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    outshape_test::LoadNetwork(m_network);
    // NOx maps to the ADMS name NOx. The tables below number state hours 0 and 1 as hours 1 and 2
    // under this Start_Hour of 1.
    m_settings.PollutantToADMS = {{"NOx", "NOx"}};
    m_settings.Start_Hour = 1;
    ASSERT_TRUE(m_settings.Period.Window.SetStartString("2018-01-01 00:00:00"));
    ASSERT_TRUE(m_settings.Period.Window.SetEndString("2018-01-01 01:59:00"));
    // Output goes to "<pollutant>/<fleet>/<year>" folders, made beforehand for the fleets these
    // tests write.
    MakeFolder("BaselineADMS/NOx/All/2018");
    MakeFolder("BaselineADMS/NOx/Cars/2018");
  }
  void WritePeriod(const std::string& period) {
    const std::string folder = "BaselinePollution/NOx/" + period;
    MakeFolder(folder);
    // Files "NOx_<day>_<hour>.json": 12_34 has Cars 1 and HGVs 3, and 34_56 has 0.5 for each
    // fleet.
    for (int hour = 0; hour < 2; ++hour) {
      WriteStateFile(PathOf(folder + "/NOx_1_" + std::to_string(hour) + ".json"), Fleets,
                     {{"12_34", {1.0, 3.0}}, {"34_56", {0.5, 0.5}}});
    }
  }
  bool Process(ADMSProcessor& processor, const char* fleet) {
    processor.Scenario = "Baseline";
    EXPECT_TRUE(processor.SetInputDirectory(PathOf("BaselinePollution")));
    EXPECT_TRUE(processor.SetOutputDirectory(PathOf("BaselineADMS")));
    processor.Pollutant = "NOx";
    processor.FleetName = fleet;
    return PutInPlace(processor.DoProcessing());
  }
  bool PutInPlace(bool processed) { return outshape_test::PutInPlace(m_tables, processed); }
  // Unit lookup given to the processor; only NOx has a format. The tables show its three decimals,
  // and the expected values multiply by its 0.5.
  static bool HalfUnit(const std::string& name, ADMSValueFormat& format) {
    if (name != "NOx") return false;
    format = ADMSValueFormat{3, false, 0.5};
    return true;
  }
  Network m_network;
  ADMSSettings m_settings;
  AtomicFileSet m_tables;
};

TEST_F(ADMSTablesTest, EmissionPerMetreInTheUnitsFormatThenTheEndSection) {
  WritePeriod("Period_1_20180101000000_20180101015900");
  ADMSProcessor processor(m_network, m_settings, HalfUnit, m_tables);
  ASSERT_TRUE(Process(processor, "All")) << ::testing::PrintToString(MessageLines(processor));
  // 4.0 over the fleets x 0.5 / 2000 m; the link absent from the states is written as 0.
  EXPECT_EQ(ReadWholeFile(PathOf("BaselineADMS/NOx/All/2018/All_NOx_2018.hfc")),
            "Year, day, hour, , 12_34, 34_56, 56_12\n"
            "2018,1,1,,0.001,0.001,0.000\n"
            "2018,1,2,,0.001,0.001,0.000\n"
            "\n"
            "12_34,-999,12_34\n34_56,-999,34_56\n56_12,-999,56_12\n");
  // 56_12 is missing from both hours: two unset values.
  EXPECT_EQ(processor.GetMissedValueCount(), 2u);
  EXPECT_TRUE(
      HasMessage(processor,
                 "[WARNING!] : ADMSProcessor::DoProcessing() - 2 hourly values of pollutant 'NOx' "
                 "for fleet 'All' were not set and are written as 0!"));
}

// A pollutant's tables of every fleet are written from one read of each hour: each table tells
// of its own unset values, and one line tells that the pollutant is done.
TEST_F(ADMSTablesTest, TheFleetsTablesOfAPollutantEndWithOneCompletionLine) {
  WritePeriod("Period_1_20180101000000_20180101015900");
  MakeFolder("BaselineADMS/NOx/HGVs/2018");
  ADMSProcessor processor(m_network, m_settings, HalfUnit, m_tables);
  processor.Scenario = "Baseline";
  ASSERT_TRUE(processor.SetInputDirectory(PathOf("BaselinePollution")));
  ASSERT_TRUE(processor.SetOutputDirectory(PathOf("BaselineADMS")));
  processor.Pollutant = "NOx";
  // The fleet-list form of DoProcessing writes one table per listed fleet.
  ASSERT_TRUE(PutInPlace(processor.DoProcessing({"Cars", "HGVs", "All"})))
      << ::testing::PrintToString(MessageLines(processor));
  for (const char* fleet : {"Cars", "HGVs", "All"}) {
    const std::string table = ReadWholeFile(
        PathOf(std::string("BaselineADMS/NOx/") + fleet + "/2018/" + fleet + "_NOx_2018.hfc"));
    // Header, two hours, the blank line and three end lines: seven newlines.
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1 + 2 + 1 + 3) << fleet;
  }
  std::vector<std::string> done;
  for (const std::string& line : MessageLines(processor)) {
    // Keeps only DoProcessing lines: three warnings in the order the fleets were listed, then the
    // completion line.
    if (line.find("::DoProcessing() - ") != std::string::npos) done.push_back(line);
  }
  ASSERT_EQ(done.size(), 4u) << ::testing::PrintToString(done);
  const std::string warning =
      "[WARNING!] : ADMSProcessor::DoProcessing() - 2 hourly values of "
      "pollutant 'NOx' for fleet '";
  EXPECT_EQ(done[0], warning + "Cars' were not set and are written as 0!");
  EXPECT_EQ(done[1], warning + "HGVs' were not set and are written as 0!");
  EXPECT_EQ(done[2], warning + "All' were not set and are written as 0!");
  // The elapsed time varies, so only the line's beginning is compared: rfind at position 0 returns
  // 0 just when the line starts with that text.
  EXPECT_EQ(done[3].rfind("[INFO] : ADMSProcessor::DoProcessing() - Processing for Phase "
                          "'Baseline', Pollutant 'NOx' complete: Elapsed time: ",
                          0),
            0u)
      << done[3];
}

// The hour begun in the minute between two periods is written once, with the emissions of the
// period that starts inside it.
TEST_F(ADMSTablesTest, AnHourBegunBetweenTwoPeriodsIsWrittenOnce) {
  const std::string early = "BaselinePollution/NOx/Period_1_20180101000000_20180101005959";
  const std::string late = "BaselinePollution/NOx/Period_2_20180101010059_20180101015900";
  MakeFolder(early);
  MakeFolder(late);
  WriteStateFile(PathOf(early + "/NOx_1_0.json"), Fleets, {{"12_34", {1.0, 3.0}}});
  // Hour 1 of the early period must be ignored; its values of 100 would show in the table.
  WriteStateFile(PathOf(early + "/NOx_1_1.json"), Fleets, {{"12_34", {100.0, 100.0}}});
  WriteStateFile(PathOf(late + "/NOx_1_1.json"), Fleets,
                 {{"12_34", {10.0, 10.0}}, {"34_56", {1.0, 1.0}}});
  ADMSProcessor processor(m_network, m_settings, HalfUnit, m_tables);
  ASSERT_TRUE(Process(processor, "All")) << ::testing::PrintToString(MessageLines(processor));
  // 4.0 x 0.5 / 2000 m in hour 0; 20.0 x 0.5 / 2000 m and 2.0 x 0.5 / 500 m in hour 1.
  EXPECT_EQ(ReadWholeFile(PathOf("BaselineADMS/NOx/All/2018/All_NOx_2018.hfc")),
            "Year, day, hour, , 12_34, 34_56, 56_12\n"
            "2018,1,1,,0.001,0.000,0.000\n"
            "2018,1,2,,0.005,0.002,0.000\n"
            "\n"
            "12_34,-999,12_34\n34_56,-999,34_56\n56_12,-999,56_12\n");
}

TEST_F(ADMSTablesTest, WithoutAUnitTheValuesAreZeroWithOneWarning) {
  WritePeriod("Period_1_20180101000000_20180101015900");
  // No unit lookup at all.
  ADMSProcessor processor(m_network, m_settings, nullptr, m_tables);
  ASSERT_TRUE(Process(processor, "Cars"));
  // Offset 39 skips the header line; 68 is two hour lines of 34 characters, each value written
  // with five decimals.
  EXPECT_EQ(ReadWholeFile(PathOf("BaselineADMS/NOx/Cars/2018/Cars_NOx_2018.hfc")).substr(39, 68),
            "2018,1,1,,0.00000,0.00000,0.00000\n2018,1,2,,0.00000,0.00000,0.00000\n");
  std::size_t warnings = 0;
  for (const std::string& line : MessageLines(processor)) {
    warnings += line ==
                "[WARNING!] : ADMSProcessor::DoPeriodProcessing() - No ADMS unit found for ADMS "
                "pollutant 'NOx', its hourly values are written as 0!";
  }
  // Both hours are written as 0, yet the warning appears only once.
  EXPECT_EQ(warnings, 1u);
}

TEST_F(ADMSTablesTest, TheMapMustCoverTheADMSWindowToTheMinute) {
  // The window's end 01:59:00 and a period ending 01:59:59 agree.
  WritePeriod("Period_1_20180101000000_20180101015959");
  ADMSProcessor processor(m_network, m_settings, HalfUnit, m_tables);
  // The window ends 01:59:00 and the period ends 01:59:59, so they agree to the minute.
  EXPECT_TRUE(Process(processor, "All")) << ::testing::PrintToString(MessageLines(processor));

  // A window that the periods do not cover names the period at the end that falls short.
  const std::string period =
      "'" + PathOf("BaselinePollution") + "/NOx/Period_1_20180101000000_20180101015959' ";
  const std::string invalid =
      "[ERROR!] : ADMSProcessor::BuildPeriodMap() - ADMS period map is "
      "invalid - ";
  // m_settings is changed after the processor was built; the test expects the processor to see the
  // new window.
  ASSERT_TRUE(m_settings.Period.Window.SetEndString("2018-01-01 02:59:00"));
  EXPECT_FALSE(Process(processor, "All"));
  EXPECT_EQ(
      MessageLines(processor).back(),
      invalid + period + "ends at 2018-01-01 01:59:59, the ADMS window at 2018-01-01 02:59:00!");
  // Both bounds now lie outside the period, and the last message reports the start.
  ASSERT_TRUE(m_settings.Period.Window.SetStartString("2017-12-31 00:00:00"));
  EXPECT_FALSE(Process(processor, "All"));
  EXPECT_EQ(
      MessageLines(processor).back(),
      invalid + period + "starts at 2018-01-01 00:00:00, the ADMS window at 2017-12-31 00:00:00!");
}

TEST_F(ADMSTablesTest, ALinkWithoutLengthRefusesTheTable) {
  // Both nodes stand at (5, 5) and the link's Length is 0, so the link has no length at all.
  outshape_test::WriteWholeFile(PathOf("Nodes.csv"),
                                "ID,Name,Type,X,Y\n1,A,Junction,5,5\n2,B,Junction,5,5\n");
  outshape_test::WriteWholeFile(PathOf("Links.csv"),
                                "A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient\n"
                                "1,2,Link,CENT,Urban,0,Flat\n");
  Network flat;
  outshape_test::LoadNetwork(flat, PathOf("Nodes.csv"), PathOf("Links.csv"));
  WritePeriod("Period_1_20180101000000_20180101015900");
  ADMSProcessor processor(flat, m_settings, HalfUnit, m_tables);
  EXPECT_FALSE(Process(processor, "All"));
  // The error is the only message, and no table file is created.
  EXPECT_EQ(MessageLines(processor),
            std::vector<std::string>{"[ERROR!] : ADMSProcessor::DoProcessing() - Link '1_2' "
                                     "has no length, so its emission per metre cannot be "
                                     "written!"});
  EXPECT_FALSE(std::filesystem::exists(PathOf("BaselineADMS/NOx/All/2018/All_NOx_2018.hfc")));
}

TEST_F(ADMSTablesTest, APollutantWithoutADMSNameFailsItsPeriods) {
  WritePeriod("Period_1_20180101000000_20180101015900");
  // With no ADMS name for NOx, every period fails in DoPeriodProcessing.
  m_settings.PollutantToADMS.clear();
  ADMSProcessor processor(m_network, m_settings, HalfUnit, m_tables);
  EXPECT_FALSE(Process(processor, "All"));
  EXPECT_EQ(
      MessageLines(processor).back(),
      "[ERROR!] : ADMSProcessor::DoPeriodProcessing() - Failed to find pollutant 'NOx' in map!");
}

}  // namespace
