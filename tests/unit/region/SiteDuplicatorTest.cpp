/*
 * Exercises SiteDuplicator::DoProcessing against a small region loaded from the duplication test
 * data: settings, network nodes, and a region holding sites 3 and 5. Instructions are read from a
 * ten-column CSV and run in this order: process copies, then site copies, then PTS link changes.
 * Each success or failure leaves an exact message, and a final summary gives attempted and
 * successful counts for each kind. The tests check three things. Copies get new IDs and keys at
 * every level of the site, process, phase and state tree, and their periods move while keeping
 * their length. A failure stops the run but keeps what earlier instructions changed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "network/Network.h"
#include "region/Region.h"
#include "region/RegionObjectID.h"
#include "region/Simulation.h"
#include "region/SiteDuplicator.h"
#include "tests/common/CaseNames.h"

namespace {

using region_test::DataPath;
using region_test::HasMessage;
using region_test::MessageLines;

constexpr char Header[] =
    "Instruction,Site,New_Site,Name,Start,Node,Process_or_A,B,Target_or_A,B\n";

// SiteKey(3) = (0x110000 + 3) << 32 = 0x0011000300000000: 0x11 from bit 48 up and the site ID in
// bits 32-47.
std::uint64_t SiteKey(std::uint16_t site) { return (0x110000ULL + site) << 32; }
// ProcessKey(3, 2) = 0x0012000300020000: 18 (0x12) from bit 48, the site in bits 32-47, the
// process in bits 16-31.
std::uint64_t ProcessKey(std::uint16_t site, std::uint16_t process) {
  return 18ULL << 48 | std::uint64_t{site} << 32 | std::uint64_t{process} << 16;
}
// Setting bit 48 turns 0x12 into 0x13, and the phase goes in the low 16 bits: PhaseKey(3, 2, 1) =
// 0x0013000300020001.
std::uint64_t PhaseKey(std::uint16_t site, std::uint16_t process, std::uint16_t phase) {
  return ProcessKey(site, process) | 1ULL << 48 | phase;
}

// The region, nodes and settings of tests/data/region/duplication, and a
// duplicator over them.
class SiteDuplicationTest : public region_test::ScratchFolderTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so the scratch folder exists. A failed ASSERT here ends SetUp, and
    // gtest then skips the test body, so broken data stops the test before the duplicator runs.
    region_test::ScratchFolderTest::SetUp();
    ASSERT_TRUE(settings.ReadFromCSV(DataPath("duplication/Simulation_settings.csv")));
    ASSERT_TRUE(network.Nodes.ReadFromCSV(DataPath("duplication/Nodes.csv")));
    ASSERT_TRUE(region.ReadFromCSV(DataPath("duplication/Region.csv")))
        << ::testing::PrintToString(MessageLines(region));
    // The duplicator holds pointers to the settings, region and network members, which must stay
    // alive and in place while it is used; each test sets its own path.
    duplicator = SiteDuplicator(&settings, &region, &network, "");
  }

  // Reads the instructions of `lines` (after the header) and applies them.
  bool Apply(const std::string& lines) {
    duplicator.FilePath = Write("Site_duplications.csv", std::string(Header) + lines);
    // A failed read is recorded but does not stop Apply, which still returns the processing
    // result.
    EXPECT_TRUE(duplicator.ReadFromCSV());
    return duplicator.DoProcessing();
  }

  [[nodiscard]] StrongPtr<Site> FindSite(std::uint16_t id) const {
    // Empty when no site is filed under the key, which is how a refused copy is detected.
    return region.FindObject(SiteKey(id)).Lock();
  }

  // The last message of the processing, without its elapsed time.
  [[nodiscard]] std::string Summary() const {
    // Blanks the timing so that the summary compares exactly; the pattern expects milliseconds
    // with five decimals.
    if (duplicator.Records.empty()) return "";
    return std::regex_replace(duplicator.Records.back().FormatMessage(),
                              std::regex(R"(Elapsed time \d+\.\d{5}ms\.)"), "Elapsed time T.");
  }

  Simulation settings;
  Network network;
  Region region;
  SiteDuplicator duplicator;
};

// Every process, phase and state of the site is filed under its own key,
// names the site in its identifiers, and is found again from its key.
void ExpectKeyedAllTheWayDown(const Region& region, const Site& site) {
  EXPECT_EQ(site.ID1, SiteKey(site.SiteID));
  // ID2 is the period key of the window, so a moved copy must carry a key for its new dates.
  EXPECT_EQ(site.ID2, PeriodKey(site.Period.Window.Start, site.Period.Window.End));
  ASSERT_FALSE(site.Objects.empty());
  for (const auto& [processKey, process] : site.Objects) {
    SCOPED_TRACE(process->Key);
    // Each map key must equal the child's own ID1, showing that the copies were re-filed under new
    // keys.
    EXPECT_EQ(processKey, process->ID1);
    EXPECT_EQ(process->SiteID, site.SiteID);
    EXPECT_EQ(process->ID1, ProcessKey(site.SiteID, process->ProcessID));
    ASSERT_FALSE(process->Objects.empty());
    for (const auto& [phaseKey, phase] : process->Objects) {
      EXPECT_EQ(phaseKey, phase->ID1);
      EXPECT_EQ(phase->ID1, PhaseKey(site.SiteID, process->ProcessID, phase->PhaseID));
      EXPECT_EQ(phase->SiteID, site.SiteID);
      EXPECT_EQ(phase->ProcessID, process->ProcessID);
      // The lookup through the region index must return this phase object itself, not the matching
      // phase of the source site.
      const RegionObjectPointers phaseFound =
          region.FindObjects(UnpackObjectKey(phase->ID1, phase->ID2));
      EXPECT_EQ(phaseFound.PhaseObject.Get(), phase.Get());
      ASSERT_FALSE(phase->Objects.empty());
      for (const auto& [stateKey, state] : phase->Objects) {
        SCOPED_TRACE(state->Key);
        // States are keyed by the (ID1, ID2) pair. Unpacking it must give this site, process and
        // phase, and the region lookup must return these same objects at every level.
        EXPECT_EQ(stateKey, std::make_pair(state->ID1, state->ID2));
        const RegionObjectID id = UnpackObjectKey(state->ID1, state->ID2);
        EXPECT_EQ(id.SiteID, site.SiteID);
        EXPECT_EQ(id.ProcessID, process->ProcessID);
        EXPECT_EQ(id.PhaseID, phase->PhaseID);
        const RegionObjectPointers found = region.FindObjects(id);
        EXPECT_EQ(found.SiteObject.Get(), &site);
        EXPECT_EQ(found.ProcessObject.Get(), process.Get());
        EXPECT_EQ(found.StateObject.Get(), state.Get());
      }
    }
  }
}

TEST_F(SiteDuplicationTest, CopiesASiteAndAProcessAndMovesTheNewSitesLinks) {
  duplicator.FilePath = DataPath("duplication/Site_duplications.csv");
  ASSERT_TRUE(duplicator.ReadFromCSV());
  ASSERT_TRUE(duplicator.DoProcessing()) << ::testing::PrintToString(MessageLines(duplicator));
  std::vector<std::string> lines = MessageLines(duplicator);
  // Three instruction messages plus the summary. The summary shows attempted (succeeded) counts
  // for site copies, process copies and link changes, in that order.
  ASSERT_EQ(lines.size(), 4U);
  lines.back() = Summary();
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "[INFO] : SiteDuplicator::ProcessInstructionToDuplicateProcess() - Added new "
                "process 2 to site 3!",
                "[INFO] : SiteDuplicator::ProcessInstructionToDuplicate() - Added new site 12 to "
                "region!",
                // Site 12 holds copies of both processes of site 3.
                "[INFO] : SiteDuplicator::ProcessInstructionForPTSChange() - Site 12, "
                "successfully changed 2 PTS states! (10_20)->(40_20)",
                "[INFO] : SiteDuplicator::DoProcessing() - Processing success. Elapsed time T. "
                "[1 (1), 1 (1), 1 (1)]"}));

  // The process copy: a new id, moved to its start, phases and states re-keyed.
  const StrongPtr<Site> quarry = FindSite(3);
  ASSERT_TRUE(quarry);
  ASSERT_EQ(quarry->Objects.size(), 2U);
  // Site 3 now holds process 2 beside process 1. The copy keeps the source key Extraction and
  // moves to the instruction start with its length kept.
  const StrongPtr<Process> copy = quarry->FindObject(ProcessKey(3, 2)).Lock();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->Key, "Extraction");
  EXPECT_EQ(copy->Period.Window.GetStartString(), "2021-04-01 00:00:00");
  EXPECT_EQ(copy->Period.Window.GetEndString(), "2021-06-29 23:00:00");
  const StrongPtr<ProcessPhase> copiedPhase = copy->FindObject(PhaseKey(3, 2, 1)).Lock();
  ASSERT_TRUE(copiedPhase);
  EXPECT_EQ(copiedPhase->Period.Window.GetStartString(), "2021-04-01 00:00:00");
  ExpectKeyedAllTheWayDown(region, *quarry);

  // The site copy: name, node and location from the instruction, moved a year on.
  const StrongPtr<Site> copied = FindSite(12);
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->SiteID, 12U);
  EXPECT_EQ(copied->Key, "Quarry_12");
  EXPECT_EQ(copied->Description, "Quarry_12");
  EXPECT_EQ(copied->NodeID, 40U);
  const SPoint3DStruct point = copied->GetPoint();
  EXPECT_DOUBLE_EQ(point.X, 5000.0);
  EXPECT_DOUBLE_EQ(point.Y, 6000.0);
  // Site 3's window 2021-01-01 to 2021-06-30 23:00 (180 days 23 hours) moved to 2022-01-01 ends
  // 2022-06-30 23:00.
  EXPECT_EQ(copied->Period.Window.GetStartString(), "2022-01-01 00:00:00");
  EXPECT_EQ(copied->Period.Window.GetEndString(), "2022-06-30 23:00:00");
  ASSERT_EQ(copied->Objects.size(), 2U);
  ExpectKeyedAllTheWayDown(region, *copied);

  // The link change reached the new site's inbound states only.
  for (const auto& [key, process] : copied->Objects) {
    for (const auto& [phaseKey, phase] : process->Objects) {
      for (const auto& [stateKey, state] : phase->Objects) {
        // Only inbound states are checked, so this test says nothing about outbound ones.
        if (state->Flow_Mode != PartialTrafficState::FlowModeInbound) continue;
        EXPECT_EQ(state->FindLinkValue(10, 20), nullptr);
        ASSERT_NE(state->FindLinkValue(40, 20), nullptr);
        EXPECT_DOUBLE_EQ(state->FindLinkValue(40, 20)->Value, 5.0);
      }
    }
  }
  // The source site's phase still holds the old (10,20) link, so the copy's states are separate
  // objects and the change reached site 12 only.
  const StrongPtr<ProcessPhase> original =
      quarry->FindObject(ProcessKey(3, 1)).Lock()->FindObject(PhaseKey(3, 1, 1)).Lock();
  for (const auto& [stateKey, state] : original->Objects) {
    if (state->Flow_Mode == PartialTrafficState::FlowModeInbound) {
      EXPECT_NE(state->FindLinkValue(10, 20), nullptr);
    }
  }
}

// One instruction table that stops (or not) with the given messages.
struct ProcessingCase {
  const char* name;
  const char* lines;
  bool result;
  std::vector<std::string> messages;  // the last is the summary
};

class SiteDuplicationCaseTest : public SiteDuplicationTest,
                                public ::testing::WithParamInterface<ProcessingCase> {};

TEST_P(SiteDuplicationCaseTest, ReportsAndStops) {
  const ProcessingCase& c = GetParam();
  // Apply also expects the read to succeed, so every case line must pass the reader's checks.
  EXPECT_EQ(Apply(c.lines), c.result);
  std::vector<std::string> lines = MessageLines(duplicator);
  // Only the last message, the summary, has its time blanked.
  if (!lines.empty()) lines.back() = Summary();
  EXPECT_EQ(lines, c.messages);
}

const std::string Dup = "[ERROR!] : SiteDuplicator::ProcessInstructionToDuplicate() - ";
const std::string DupProcess =
    "[ERROR!] : SiteDuplicator::ProcessInstructionToDuplicateProcess() - ";
// The level is left off because link changes report both [ERROR!] and [INFO].
const std::string Change = "SiteDuplicator::ProcessInstructionForPTSChange() - ";
const std::string Failed =
    "[ERROR!] : SiteDuplicator::DoProcessing() - Processing failed! Elapsed time T. ";
const std::string Success =
    "[INFO] : SiteDuplicator::DoProcessing() - Processing success. Elapsed time T. ";

// A site copy keeps site 3's 180-day-23-hour length. From 2022-09-01 it would end 2023-02-28
// 23:00, after the simulation end, and from 2019-06-01 it would end before 2020 begins. The
// 2050-10-01 case fails at the move itself rather than at the period check. A process copied to
// 2021-05-01 keeps its 89-day-23-hour length and ends 2021-07-29 23:00, past site 3's end.
// ProcessOfASiteMadeLater fails because process copies run before site copies, so site 12 does not
// yet exist.
INSTANTIATE_TEST_SUITE_P(
    Instructions, SiteDuplicationCaseTest,
    ::testing::Values(
        ProcessingCase{"IntoAnExistingSite",
                       "Duplicate,3,5,Quarry,2021-02-01 00:00:00,40,NA,NA,NA,NA\n"
                       "PTS_Change,NA,5,NA,NA,NA,10,20,40,20\n",
                       false,
                       {Dup + "New site 5, Failed to add new site to region!",
                        Failed + "[1 (0), 0 (0), 0 (0)]"}},
        ProcessingCase{"EndAfterTheSimulation",
                       "Duplicate,3,12,Quarry,2022-09-01 00:00:00,40,NA,NA,NA,NA\n",
                       false,
                       {Dup + "Cannot add new site 12 - end '2023-02-28 23:00:00' exceeds "
                              "simulation end '2022-12-31 23:59:59'!",
                        Failed + "[1 (0), 0 (0), 0 (0)]"}},
        ProcessingCase{"StartBeforeTheSimulation",
                       "Duplicate,3,12,Quarry,2019-06-01 00:00:00,40,NA,NA,NA,NA\n",
                       false,
                       {Dup + "Cannot add new site 12 - period ['2019-06-01 00:00:00'-"
                              "'2019-11-28 23:00:00'] lies outside simulation period "
                              "['2020-01-01 00:00:00'-'2022-12-31 23:59:59']!",
                        Failed + "[1 (0), 0 (0), 0 (0)]"}},
        ProcessingCase{"StartNotADate",
                       "Duplicate,3,12,Quarry,next spring,40,NA,NA,NA,NA\n",
                       false,
                       {Dup + "New site 12, Failed to move site 3 to start 'next spring'!",
                        Failed + "[1 (0), 0 (0), 0 (0)]"}},
        ProcessingCase{"MoveBeyondTheTimeRange",
                       "Duplicate,3,12,Quarry,2050-10-01 00:00:00,40,NA,NA,NA,NA\n",
                       false,
                       {Dup + "New site 12, Failed to move site 3 to start '2050-10-01 00:00:00'!",
                        Failed + "[1 (0), 0 (0), 0 (0)]"}},
        ProcessingCase{"NodeMissing",
                       "Duplicate,3,12,Quarry,2022-01-01 00:00:00,99,NA,NA,NA,NA\n",
                       false,
                       {Dup + "New site 12, Could not find network node '99'!",
                        Failed + "[1 (0), 0 (0), 0 (0)]"}},
        ProcessingCase{"SourceSiteMissing",
                       "Duplicate,7,12,Quarry,2022-01-01 00:00:00,40,NA,NA,NA,NA\n",
                       false,
                       {Dup + "New site 12, Pointer to site 7 has expired!",
                        Failed + "[1 (0), 0 (0), 0 (0)]"}},
        ProcessingCase{"ProcessOfAMissingSite",
                       "Dup_Process,9,NA,NA,2021-04-01 00:00:00,NA,1,NA,2,NA\n",
                       false,
                       {DupProcess + "Cannot duplicate process 1 for site 9, as site 9 does not "
                                     "exist!",
                        Failed + "[0 (0), 1 (0), 0 (0)]"}},
        ProcessingCase{"MissingProcess",
                       "Dup_Process,3,NA,NA,2021-04-01 00:00:00,NA,4,NA,2,NA\n",
                       false,
                       {DupProcess + "Cannot duplicate process 4 for site 3, as process 4 does "
                                     "not exist!",
                        Failed + "[0 (0), 1 (0), 0 (0)]"}},
        ProcessingCase{"TargetProcessExists",
                       "Dup_Process,3,NA,NA,2021-04-01 00:00:00,NA,1,NA,1,NA\n",
                       false,
                       {DupProcess + "Cannot duplicate process 1 for site 3 as target process 1, "
                                     "as a process with that ID already exists!",
                        Failed + "[0 (0), 1 (0), 0 (0)]"}},
        ProcessingCase{"ProcessOutsideItsSite",
                       "Dup_Process,3,NA,NA,2021-05-01 00:00:00,NA,1,NA,2,NA\n",
                       false,
                       {DupProcess + "Cannot add new process 2 to site 3 - period "
                                     "['2021-05-01 00:00:00'-'2021-07-29 23:00:00'] lies outside "
                                     "site period ['2021-01-01 00:00:00'-'2021-06-30 23:00:00']!",
                        Failed + "[0 (0), 1 (0), 0 (0)]"}},
        ProcessingCase{"ProcessStartNotADate",
                       "Dup_Process,3,NA,NA,NA,NA,1,NA,2,NA\n",
                       false,
                       {DupProcess + "Site 3, Failed to move process 1 to start 'NA'!",
                        Failed + "[0 (0), 1 (0), 0 (0)]"}},
        ProcessingCase{"ProcessOfASiteMadeLater",
                       "Duplicate,3,12,Quarry,2022-01-01 00:00:00,40,NA,NA,NA,NA\n"
                       "Dup_Process,12,NA,NA,2022-02-01 00:00:00,NA,1,NA,2,NA\n",
                       false,
                       {DupProcess + "Cannot duplicate process 1 for site 12, as site 12 does "
                                     "not exist!",
                        Failed + "[0 (0), 1 (0), 0 (0)]"}},
        ProcessingCase{"LinkNodeMissing",
                       "PTS_Change,NA,3,NA,NA,NA,10,20,10,4000000001\n",
                       false,
                       {"[ERROR!] : " + Change +
                            "Site 3, Failed to find new link B node "
                            "4000000001!",
                        Failed + "[0 (0), 0 (0), 1 (0)]"}},
        ProcessingCase{"LinkOfAMissingSite",
                       "PTS_Change,NA,8,NA,NA,NA,10,20,40,4000000000\n",
                       false,
                       {"[ERROR!] : " + Change +
                            "Failed to find site 8 when changing PTS state "
                            "(10_20)->(40_4000000000)!",
                        Failed + "[0 (0), 0 (0), 1 (0)]"}},
        ProcessingCase{"UnusedLinkIsReportedButDone",
                       "PTS_Change,NA,3,NA,NA,NA,30,10,40,20\n"
                       "PTS_Change,NA,5,NA,NA,NA,10,20,40,4000000000\n",
                       true,
                       {"[ERROR!] : " + Change +
                            "Site 3, Failed to change any PTS states "
                            "(30_10)->(40_20)!",
                        "[INFO] : " + Change +
                            "Site 5, successfully changed 1 PTS states! "
                            "(10_20)->(40_4000000000)",
                        Success + "[0 (0), 0 (0), 2 (2)]"}}),
    rtc_test::NameByMember<&ProcessingCase::name>());

TEST_F(SiteDuplicationTest, ARefusedSiteLeavesTheRegionAsItWas) {
  const std::size_t before = region.Objects.size();
  // The refused copy adds no object and leaves site 3's start and key unchanged, so moving and
  // renaming act on the copy only.
  EXPECT_FALSE(Apply("Duplicate,3,12,Quarry,2022-09-01 00:00:00,40,NA,NA,NA,NA\n"));
  EXPECT_EQ(region.Objects.size(), before);
  EXPECT_FALSE(FindSite(12));
  // The source is untouched by the copy that was refused.
  EXPECT_EQ(FindSite(3)->Period.Window.GetStartString(), "2021-01-01 00:00:00");
  EXPECT_EQ(FindSite(3)->Key, "Quarry");
}

TEST_F(SiteDuplicationTest, ChangesMadeBeforeAFailureStay) {
  // The process copy runs first and stays, giving 1 (1) for processes. The site copy into existing
  // site 5 then fails, so the link change for site 5 is never attempted.
  EXPECT_FALSE(
      Apply("Dup_Process,3,NA,NA,2021-04-01 00:00:00,NA,1,NA,2,NA\n"
            "Duplicate,3,5,Quarry,2021-02-01 00:00:00,40,NA,NA,NA,NA\n"
            "PTS_Change,NA,5,NA,NA,NA,10,20,40,20\n"));
  EXPECT_EQ(Summary(), Failed + "[1 (0), 1 (1), 0 (0)]");
  EXPECT_EQ(FindSite(3)->Objects.size(), 2U);
  // The link change after the failed copy never ran.
  const RegionObjectPointers pit =
      region.FindObjects(RegionObjectID(0, PhaseObjectKind, 5, 1, 1, 0, 0));
  ASSERT_FALSE(pit.PhaseObject.Expired());
  for (const auto& [stateKey, state] : pit.PhaseObject.Get()->Objects) {
    EXPECT_NE(state->FindLinkValue(10, 20), nullptr);
  }
}

TEST(SiteDuplicatorTest, NothingToProcessSucceeds) {
  // A default duplicator with no instructions succeeds and records a single info line.
  SiteDuplicator duplicator;
  EXPECT_TRUE(duplicator.DoProcessing());
  ASSERT_EQ(duplicator.Records.size(), 1U);
  EXPECT_TRUE(std::regex_match(duplicator.Records[0].FormatMessage(),
                               std::regex(R"(\[INFO\] : SiteDuplicator::DoProcessing\(\) - )"
                                          R"(Nothing to process\. Elapsed time \d+\.\d{5}ms\.)")));
}

TEST(SiteDuplicatorTest, AMissingFileLeavesNothingToProcess) {
  Simulation settings;
  Region region;
  Network network;
  SiteDuplicator duplicator(&settings, &region, &network, DataPath("no_such_file.csv"));
  // The failed read leaves no instructions, so processing afterwards succeeds with nothing to do.
  EXPECT_FALSE(duplicator.ReadFromCSV());
  EXPECT_TRUE(duplicator.DoProcessing());
}

}  // namespace
