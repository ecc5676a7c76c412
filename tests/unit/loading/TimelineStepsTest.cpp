// The region, site-duplication and fleet-separation steps on copies of the
// bundled example, one input changed per case.

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "loading/InputTableSteps.h"
#include "loading/ProgramModel.h"
#include "loading/TimelineSteps.h"
#include "tests/common/CaseNames.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/unit/loading/LoadingTestSupport.h"

namespace {

namespace fs = std::filesystem;
using loading_test::CapturedLines;
using loading_test::ProjectTest;
using loading_test::RunSteps;

// Builds one expected log line of a FlowBuild step: Step("INFO", "LoadAndCheckRegion", "Added 2
// site(s) to region.") gives "[INFO] : FlowBuild::LoadAndCheckRegion() - Added 2 site(s) to
// region.". Lines from other classes, such as SiteDuplicator, are written out in full instead.
std::string Step(const std::string& level, const std::string& step, const std::string& text) {
  return "[" + level + "] : FlowBuild::" + step + "() - " + text;
}

// What the region steps need before them: the settings, the fleets and the nodes.
const std::vector<std::function<bool()>> Before = {
    LoadAndCheckSimulationSettings, LoadAndCheckVehicles, LoadAndCheckFleets,
    LoadAndCheckSpeedFlowCurves,    LoadAndCheckNodes,
};

// Each test starts from a fresh copy of the example project, so a case may rewrite or delete one
// input table and the next case still sees the original. The loading steps work on program-wide
// objects such as GlobalRegion and GlobalSimulation, which is why SetUp also resets the region.
class TimelineSteps : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    UseProjectFrom(ExampleProject());
    // A fresh program's region: no sites and no fleets.
    GlobalRegion.Clear();
    // GlobalRegion is shared by every test in the process; without this reset, sites and fleets
    // loaded by an earlier case would be counted again, and the fleet checks would see a region
    // that already has fleets.
    ASSERT_TRUE(GlobalRegion.SetFleets("", 0));
  }

  // Replaces a line of an input table by another (the whole line).
  void ReplaceLine(const std::string& file, const std::string& from, const std::string& to) {
    std::string text = loading_test::ReadText(Inputs() / file);
    // Only the first occurrence of the text is replaced; when it is absent, the assertion stops
    // this helper with the searched text in its message and leaves the table as it was.
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    loading_test::WriteText(Inputs() / file, text);
  }

  // Runs the prerequisite steps, then empties the captured log so that expectations see only lines
  // from the three region steps. A failed prerequisite returns false before any region step runs.
  // The tests rely on the chain stopping at the first step that fails: after a refused region, no
  // ApplySiteDuplications line appears.
  bool RunRegionSteps() {
    if (!RunSteps(Before)) return false;
    CapturedLines().clear();
    return RunSteps({LoadAndCheckRegion, ApplySiteDuplications, DetermineFleetSeparation});
  }
};

// The example has two sites and one duplication instruction, which adds site 3. Here counts[1] is
// 3, and it stays 2 when the duplication table is absent, so that entry follows the number of
// sites. The region's fleet Site_HGV becomes the one site fleet, and the fleet table's other two
// fleets stay baseline.
TEST_F(TimelineSteps, ExampleRegionLoadsIsDuplicatedAndSeparatesTheFleets) {
  ASSERT_TRUE(RunRegionSteps()) << Dump();
  ExpectLinesInOrder({
      Step("INFO", "LoadAndCheckRegion", "Attempting to read '{P}/BaseInputs/Region.csv'..."),
      Step("INFO", "LoadAndCheckRegion", "Added 1 fleet(s) to region."),
      Step("INFO", "LoadAndCheckRegion", "Added 2 site(s) to region."),
      Step("INFO", "LoadAndCheckRegion", "Added 2 processe(s) to site(s) in region."),
      Step("INFO", "LoadAndCheckRegion", "Added 2 phase(s) to process(es) at sites."),
      Step("INFO", "LoadAndCheckRegion",
           "Added 4 partial traffic state(s) to phase(s) in process(es)."),
      "[INFO] : SiteDuplicator::ReadFromCSV() - Read 1 instructions from '{P}/BaseInputs/Site_duplications.csv'.",
      "[INFO] : SiteDuplicator::ProcessInstructionToDuplicate() - Added new site 3 to region!",
      Step("INFO", "DetermineFleetSeparation", "Baseline fleet vector created with 2 element(s)."),
      Step("INFO", "DetermineFleetSeparation",
           "Site-related fleet vector created with 1 element(s)."),
  });
  ExpectNoLineWith("ERROR!");
  std::vector<std::uint32_t> counts;
  GlobalRegion.CountObjects(counts);
  EXPECT_EQ(counts[1], 3U);
  EXPECT_EQ(GlobalSimulation.BaselineFleets, (std::vector<std::string>{"Baseline", "HGV"}));
  EXPECT_EQ(GlobalSimulation.SiteFleets, (std::vector<std::string>{"Site_HGV"}));
  EXPECT_EQ(GlobalRegion.GetHandler(), nullptr);
}

// Inserts a Site_Vans fleet line before the existing Site_HGV line. Site_Vans is not in the fleet
// table loaded by LoadAndCheckFleets, so the region's fleets are no longer a subset and the chain
// stops at LoadAndCheckRegion.
TEST_F(TimelineSteps, RegionFleetOutsideTheFleetTableFailsTheRegionStep) {
  ReplaceLine("Region.csv", "Fleet,NA,NA,NA,Site_HGV,",
              "Fleet,NA,NA,NA,Site_Vans,NA,NA,NA,NA,NA,NA,NA\nFleet,NA,NA,NA,Site_HGV,");
  EXPECT_FALSE(RunRegionSteps());
  ExpectLinesInOrder({Step(
      "FATAL!", "LoadAndCheckRegion",
      "Fleets defined for the region don't match (or aren't a sub-set of) those in the network!")});
  ExpectNoLineWith("ApplySiteDuplications");
}

// The region takes its fleets at its first Site line: a table without sites
// leaves a fresh region without fleets, which the fleet test refuses first.
TEST_F(TimelineSteps, RegionWithoutSitesFails) {
  // The header and the Fleet line both have twelve fields, so the table reads; the failure comes
  // from the fleet comparison rather than from the reader.
  loading_test::WriteText(
      Inputs() / "Region.csv",
      "Keyword,Site,Process,Phase,Name,Start,End,Direction,Node,X,Y,Description\n"
      "Fleet,NA,NA,NA,Site_HGV,NA,NA,NA,NA,NA,NA,NA\n");
  EXPECT_FALSE(RunRegionSteps());
  ExpectLinesInOrder({Step(
      "FATAL!", "LoadAndCheckRegion",
      "Fleets defined for the region don't match (or aren't a sub-set of) those in the network!")});
}

// With fleets but no site, the period check refuses the empty region.
TEST_F(TimelineSteps, RegionWithFleetsButNoSitesFailsItsPeriodCheck) {
  // The prerequisites run while the example Region.csv is still in place. The table is then cut to
  // its header and the region's fleets are set by hand, so LoadAndCheckRegion, called alone,
  // passes the fleet test and reaches the period check with zero sites.
  ASSERT_TRUE(RunSteps(Before)) << Dump();
  loading_test::WriteText(
      Inputs() / "Region.csv",
      "Keyword,Site,Process,Phase,Name,Start,End,Direction,Node,X,Y,Description\n");
  ASSERT_TRUE(GlobalRegion.SetFleets("Site_HGV", 1));
  CapturedLines().clear();
  EXPECT_FALSE(LoadAndCheckRegion());
  ExpectLinesInOrder({
      Step("INFO", "LoadAndCheckRegion", "Added 0 site(s) to region."),
      "[WARNING!] : Region::CheckPeriods() - Site map is empty!",
      Step("FATAL!", "LoadAndCheckRegion",
           "Time period defined for child object isn't a subset of its parent!"),
  });
}

TEST_F(TimelineSteps, SiteOutsideTheSimulationFailsItsPeriodCheck) {
  // With the simulation start moved a month later, the example's site periods no longer lie inside
  // the simulation window, and the period check refuses them.
  ReplaceLine("Simulation_settings.csv", "Start,2021-01-01 00:00:00", "Start,2021-02-01 00:00:00");
  EXPECT_FALSE(RunRegionSteps());
  ExpectLinesInOrder({Step("FATAL!", "LoadAndCheckRegion",
                           "Time period defined for child object isn't a subset of its parent!")});
}

TEST_F(TimelineSteps, MissingRegionFailsWithTheReadersMessageFirst) {
  // With the table gone, the reader's own ERROR line comes first, and the step's FATAL line
  // repeats the same system reason.
  fs::remove(Inputs() / "Region.csv");
  EXPECT_FALSE(RunRegionSteps());
  ExpectLinesInOrder({
      "[ERROR!] : Region::ReadFromCSV() - Failed to open '{P}/BaseInputs/Region.csv' file - No such "
      "file or directory!",
      Step("FATAL!", "LoadAndCheckRegion",
           "Failed to read '{P}/BaseInputs/Region.csv' - No such file or directory!"),
  });
}

// A project without duplications goes on after one INFO line; no reader runs
// and nothing is reported as an error.
TEST_F(TimelineSteps, MissingDuplicationTableIsNoFailure) {
  // Removing the table is the only change, so counts[1] stays at the example's 2 sites, against 3
  // when the duplication runs.
  fs::remove(Inputs() / "Site_duplications.csv");
  ASSERT_TRUE(RunRegionSteps()) << Dump();
  ExpectLinesInOrder(
      {Step("INFO", "ApplySiteDuplications",
            "No site duplications defined in '{P}/BaseInputs/Site_duplications.csv' - nothing to "
            "duplicate.")});
  ExpectNoLineWith("ERROR!");
  ExpectNoLineWith("SiteDuplicator::");
  std::vector<std::uint32_t> counts;
  GlobalRegion.CountObjects(counts);
  EXPECT_EQ(counts[1], 2U);
}

// One way for the duplication table to be present but unreadable. Name names the generated test
// through NameByMember, ReaderLine is the SiteDuplicator line expected first, and StepFailure is
// the text that follows the FATAL prefix of ApplySiteDuplications.
struct UnreadableCase {
  const char* Name;
  std::string Content;  // "/" puts a folder in the table's place, "->" a link that names nothing
  std::string ReaderLine;
  std::string StepFailure;
};

class UnreadableDuplications : public TimelineSteps,
                               public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableDuplications, FailTheStep) {
  const fs::path file = Inputs() / "Site_duplications.csv";
  fs::remove(file);
  if (GetParam().Content == "/") {
    fs::create_directories(file);
  } else if (GetParam().Content == "->") {
    // The link points at the table's name plus ".gone", which nothing creates, so the path exists
    // as a link while opening it finds no file.
    fs::create_symlink(file.string() + ".gone", file);
  } else {
    loading_test::WriteText(file, GetParam().Content);
  }
  EXPECT_FALSE(RunRegionSteps());
  ExpectLinesInOrder(
      {GetParam().ReaderLine, Step("FATAL!", "ApplySiteDuplications", GetParam().StepFailure)});
  ExpectNoLineWith("DetermineFleetSeparation");
}

// The ShortHeader case opens fine, so its step failure carries no system reason, unlike the Folder
// and LinkThatNamesNothing cases.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableDuplications,
    ::testing::Values(
        UnreadableCase{"Folder", "/",
                       "[ERROR!] : SiteDuplicator::ReadFromCSV() - Failed to open "
                       "'{P}/BaseInputs/Site_duplications.csv' file - Is a directory!",
                       "Failed to read '{P}/BaseInputs/Site_duplications.csv' - Is a directory!"},
        // Something stands at the path, so the table is there and its read fails.
        UnreadableCase{
            "LinkThatNamesNothing", "->",
            "[ERROR!] : SiteDuplicator::ReadFromCSV() - Failed to open "
            "'{P}/BaseInputs/Site_duplications.csv' file - No such file or directory!",
            "Failed to read '{P}/BaseInputs/Site_duplications.csv' - No such file or directory!"},
        UnreadableCase{
            "ShortHeader", "Instruction,Source,New,Name,Start,Node,A,B,C\n",
            "[ERROR!] : SiteDuplicator::ReadFromCSV() - Header line contained 9 fields, but 10 fields "
            "were expected!",
            "Failed to read '{P}/BaseInputs/Site_duplications.csv'!"}),
    rtc_test::NameByMember<&UnreadableCase::Name>());

// A table that could not be looked at is not a missing one.
TEST_F(TimelineSteps, DuplicationTableInAFolderWithoutSearchRightFails) {
  ASSERT_TRUE(RunSteps(Before)) << Dump();
  // The region is read first, while the folder can still be searched, so that only
  // ApplySiteDuplications meets the missing search right.
  ASSERT_TRUE(RunSteps({LoadAndCheckRegion})) << Dump();
  CapturedLines().clear();
  // The folder keeps owner read and write but loses execute: its names can be listed, but no entry
  // in it can be reached. Looking at Site_duplications.csv therefore fails with a permission error
  // rather than finding the table missing.
  fs::permissions(Inputs(), fs::perms::owner_read | fs::perms::owner_write);
  bool applied = true;
  {
    // Root may look into any folder: the step runs as an ordinary user.
    const rtc_test::ScopedOrdinaryUser user;
    ASSERT_TRUE(user.IsOrdinary());
    applied = ApplySiteDuplications();
  }
  // Search right is restored before any check, so the folder is usable again whatever the checks
  // find.
  fs::permissions(Inputs(), fs::perms::owner_all);
  EXPECT_FALSE(applied);
  ExpectLinesInOrder(
      {Step("FATAL!", "ApplySiteDuplications",
            "Failed to read '{P}/BaseInputs/Site_duplications.csv' - Permission denied!")});
  // The permission error must not be taken for an absent table, which would let the step pass with
  // an INFO line.
  ExpectNoLineWith("No site duplications defined");
}

TEST_F(TimelineSteps, FleetSeparationFailsWhenEveryFleetIsASiteFleet) {
  ASSERT_TRUE(RunSteps(Before)) << Dump();
  // The region lists all three fleets of the fleet table, which leaves no baseline fleet; the step
  // then fails and both fleet vectors stay empty.
  ASSERT_TRUE(GlobalRegion.SetFleetList({"Baseline", "HGV", "Site_HGV"}));
  EXPECT_FALSE(DetermineFleetSeparation());
  ExpectLinesInOrder({Step("FATAL!", "DetermineFleetSeparation",
                           "Failed to generate baseline and site-related fleet vector!")});
  EXPECT_TRUE(GlobalSimulation.BaselineFleets.empty());
  EXPECT_TRUE(GlobalSimulation.SiteFleets.empty());
}

// A region fleet named in other letters is the fleet table's fleet all the same.
TEST_F(TimelineSteps, FleetSeparationComparesNamesWithoutLetterCase) {
  ASSERT_TRUE(RunSteps(Before)) << Dump();
  // The region names the fleet in lower case. The separation still finds it among the fleet
  // table's fleets, and SiteFleets keeps the region's spelling.
  ASSERT_TRUE(GlobalRegion.SetFleetList({"site_hgv"}));
  ASSERT_TRUE(DetermineFleetSeparation());
  EXPECT_EQ(GlobalSimulation.BaselineFleets, (std::vector<std::string>{"Baseline", "HGV"}));
  EXPECT_EQ(GlobalSimulation.SiteFleets, (std::vector<std::string>{"site_hgv"}));
}

// A timetable that the system cannot read is reported with the system's reason; one that reads
// but is refused by its reader has no reason of the system's to give.
TEST_F(TimelineSteps, UnreadableTimetableFailsTheEventTableStep) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;  // gets the timetable's path
    const char* failure;
  };
  const Case cases[] = {
      {"missing", [](const fs::path& path) { fs::remove(path); },
       "Failed to read '{P}/TimeTable/Timetable.json' - No such file or directory!"},
      {"a folder", [](const fs::path& path) { fs::create_directories(path); },
       "Failed to read '{P}/TimeTable/Timetable.json' - Is a directory!"},
      {"cut short", [](const fs::path& path) { loading_test::WriteText(path, "{\"Periods\": ["); },
       "Failed to read '{P}/TimeTable/Timetable.json'!"},
  };
  // The region steps run once; each case then rebuilds only the timetable and calls the event
  // table step alone.
  ASSERT_TRUE(RunRegionSteps()) << Dump();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Project() / "TimeTable" / "Timetable.json";
    // remove_all clears whatever the previous case left at the path, including the folder made by
    // the second case.
    fs::remove_all(path);
    c.prepare(path);
    CapturedLines().clear();
    EXPECT_FALSE(LoadAndCheckSimulationEventTable());
    ExpectLinesInOrder({
        Step("INFO", "LoadAndCheckSimulationEventTable",
             "Attempting to read '{P}/TimeTable/Timetable.json'..."),
        Step("FATAL!", "LoadAndCheckSimulationEventTable", c.failure),
    });
    // Even when the timetable fails, the event manager's RegionRef is expected to point at
    // GlobalRegion.
    EXPECT_EQ(GlobalSimulationEventManager.RegionRef, &GlobalRegion);
  }
}

}  // namespace
