// The fleet and multiplier checks of the region's partial traffic states.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/eventplan/TrafficStateChecks.h"
#include "core/StringUtils.h"
#include "region/Region.h"
#include "tests/e2e/eventplan/EventPlanTestSupport.h"

namespace {

// Every record that reaches the handler, as its line.
std::vector<std::string> g_lines;

// Handler that records each record in the half-open range [first, last) as its formatted message,
// so a test can compare the whole report line by line.
void Capture(const ErrorRecord* first, const ErrorRecord* last) {
  for (const ErrorRecord* record = first; record != last; ++record)
    g_lines.push_back(record->FormatMessage());
}

// Two fleet rows, HGV and Car. Every region in these tests starts with them, so profiles and
// traffic states can name either fleet.
constexpr char Fleets[] =
    "Fleet,NA,NA,NA,HGV,NA,NA,NA,NA,NA,NA,NA\n"
    "Fleet,NA,NA,NA,Car,NA,NA,NA,NA,NA,NA,NA\n";

// A site with one process and one phase over March 2020 (Sunday the 1st to
// Tuesday the 31st).
std::string SiteWithPhase(int site, const std::string& name) {
  const std::string id = std::to_string(site);
  // The site, process 1 and phase 1 share the site number, so Profile and Traffic rows with that
  // number and ",1,1," land in this one phase.
  return "Site," + id + ",NA,NA," + name +
         ",2020-03-01 00:00:00,2020-03-31 23:59:59,NA,11,100,0,NA\n" + "Process," + id +
         ",1,NA,Dig,2020-03-01 00:00:00,2020-03-31 23:59:59,NA,NA,NA,NA,NA\n" + "Phase," + id +
         ",1,1,Haul,2020-03-01 00:00:00,2020-03-31 23:59:59,NA,NA,NA,NA,NA\n";
}

std::string Profile(int site, const std::string& fleet, const std::string& days,
                    const std::string& hours, const std::string& direction) {
  // A profile row for process 1, phase 1 of the site. Days, hours and direction go in unchanged,
  // e.g. "WDay", "7h+8h", "In".
  return "Profile," + std::to_string(site) + ",1,1," + fleet + "," + days + "," + hours + "," +
         direction + ",0,NA,NA,NA\n";
}

std::string Traffic(int site, const std::string& fleet, const std::string& direction) {
  // A traffic state row over the same whole-March period as SiteWithPhase, so its period matches
  // the phase's.
  return "Traffic," + std::to_string(site) + ",1,1," + fleet +
         ",2020-03-01 00:00:00,2020-03-31 23:59:59," + direction + ",NA,NA,NA,NA\n";
}

class TrafficStateChecksTest : public eventplan_test::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    // g_lines is shared by every test, so it is emptied before each one.
    g_lines.clear();
  }
  bool Check() {
    // The handler is lent only for this call and taken back afterwards. Later calls in a test
    // report nothing unless a handler is set again, as FleetListsCompareExactly does.
    m_region.SetHandler(&Capture);
    const bool passed = CheckPartialTrafficStates(m_region);
    m_region.SetHandler(nullptr);
    return passed;
  }
  // Follows the site at position siteIndex in map order, then its first process and its first
  // phase. That site must have at least one process and one phase, or end() would be dereferenced.
  ProcessPhase& PhaseOf(std::size_t siteIndex) {
    auto site = m_region.Objects.begin();
    std::advance(site, static_cast<std::ptrdiff_t>(siteIndex));
    return *site->second->Objects.begin()->second->Objects.begin()->second;
  }

  Region m_region;
};

TEST_F(TrafficStateChecksTest, RegionWithoutSites) {
  // An empty region fails at the region level and reports just this one warning.
  EXPECT_FALSE(Check());
  EXPECT_EQ(g_lines, std::vector<std::string>{
                         "[WARNING!] : Region::CheckPartialTrafficStates() - Site map is empty!"});
}

TEST_F(TrafficStateChecksTest, EveryFaultyObjectIsReported) {
  // Sites 1 to 4 each stop at a different level: no process, a process without a phase, a phase
  // without a traffic state, and a complete phase.
  ReadRegion(m_region,
             std::string(Fleets) +
                 "Site,1,NA,NA,Empty,2020-03-01 00:00:00,2020-03-31 23:59:59,NA,11,100,0,NA\n"
                 "Site,2,NA,NA,Idle,2020-03-01 00:00:00,2020-03-31 23:59:59,NA,11,100,0,NA\n"
                 "Process,2,1,NA,Nothing,2020-03-01 00:00:00,2020-03-31 23:59:59,NA,NA,NA,NA,NA\n" +
                 SiteWithPhase(3, "Quiet") + SiteWithPhase(4, "Busy") +
                 Profile(4, "HGV", "WDay", "7h+8h", "In") +
                 Profile(4, "HGV", "WDay", "7h+8h", "Out") + Traffic(4, "HGV", "In") +
                 Traffic(4, "HGV", "Out"));
  // One faulty site is enough for the region check to fail, yet every site is still checked and
  // reported.
  EXPECT_FALSE(Check());
  const std::string site = "Site::CheckPartialTrafficStates() - ";
  // At least eight lines, so the indexed lines below exist and Busy's final pass line is not the
  // same line as its opening INFO.
  ASSERT_GE(g_lines.size(), 8U);
  // Sites are reported in the order of their numbers, each opened by an INFO line.
  EXPECT_EQ(g_lines[0],
            "[INFO] : " + site + "Checking partial traffic states associated with Site 'Empty'");
  EXPECT_EQ(g_lines[1], "[WARNING!] : " + site + "Site 'Empty', Process map is empty!");
  EXPECT_EQ(g_lines[2],
            "[INFO] : " + site + "Checking partial traffic states associated with Site 'Idle'");
  // A process without phases is reported by the process itself, not by its site.
  EXPECT_EQ(
      g_lines[3],
      "[WARNING!] : Process::CheckPartialTrafficStates() - Process 'Nothing' phase map is empty!");
  EXPECT_EQ(g_lines[4],
            "[INFO] : " + site + "Checking partial traffic states associated with Site 'Quiet'");
  EXPECT_EQ(
      g_lines[5],
      "[WARNING!] : ProcessPhase::CheckPartialTrafficStates() - Phase 'Haul' partial traffic state map is empty!");
  EXPECT_EQ(g_lines[6],
            "[INFO] : " + site + "Checking partial traffic states associated with Site 'Busy'");
  // Busy passes on its own even though the whole check fails.
  EXPECT_EQ(g_lines.back(), "[INFO] : " + site + "Site 'Busy' traffic state checks passed - OK!");
  // Handlers are lent only for the check.
  for (const auto& entry : m_region.Objects) EXPECT_EQ(entry.second->GetHandler(), nullptr);
}

TEST_F(TrafficStateChecksTest, PassingPhaseGetsMultipliersInThenOutByFleet) {
  // States are listed Out before In and HGV before Car, so the order of the multiplier lines below
  // cannot come from the input order.
  ReadRegion(
      m_region,
      std::string(Fleets) + SiteWithPhase(1, "Pit") + Profile(1, "HGV", "WDay", "7h+8h", "In") +
          Profile(1, "Car", "WDay", "7h+8h", "In") + Profile(1, "HGV", "WDay", "7h+8h", "Out") +
          Profile(1, "Car", "WDay", "7h+8h", "Out") + Traffic(1, "HGV", "Out") +
          Traffic(1, "Car", "Out") + Traffic(1, "HGV", "In") + Traffic(1, "Car", "In"));
  // On failure the captured report is printed to show why.
  ASSERT_TRUE(Check()) << ::testing::PrintToString(g_lines);
  ProcessPhase& phase = PhaseOf(0);
  std::vector<std::string> multiplierLines;
  for (const std::string& line : g_lines) {
    if (line.find("Hourly multiplier") != std::string::npos) multiplierLines.push_back(line);
  }
  // Builds the expected INFO line from the value the phase stores. The test thus pins the text and
  // the order, but not how the multiplier is computed. Each value must be above zero.
  const auto expected = [&phase](const std::string& fleet, bool outbound) {
    const auto& map = outbound ? phase.GetOutboundMultipliers() : phase.GetInboundMultipliers();
    const double value = map.at(fleet).HourlyMultiplier;
    EXPECT_GT(value, 0.0);
    return FormatString(
        "[INFO] : ProcessPhase::CheckPartialTrafficStates() - Traffic state 'Haul_1_1_1_%s_%s', Period "
        "[2020-03-01 00:00:00 - 2020-03-31 23:59:59]: Hourly multiplier set to %.5f.",
        fleet.c_str(), outbound ? "Out" : "In", value);
  };
  // Inbound states are reported first, then outbound, each in ascending fleet name order: Car
  // before HGV.
  EXPECT_EQ(multiplierLines,
            (std::vector<std::string>{expected("Car", false), expected("HGV", false),
                                      expected("Car", true), expected("HGV", true)}));
}

TEST_F(TrafficStateChecksTest, MissingMultiplierIsAnError) {
  // The profiles give Car no active hour at all.
  ReadRegion(m_region,
             std::string(Fleets) +
                 "Site,1,NA,NA,Pit,2020-03-02 00:00:00,2020-03-04 23:59:59,NA,11,100,0,NA\n"
                 "Process,1,1,NA,Dig,2020-03-02 00:00:00,2020-03-04 23:59:59,NA,NA,NA,NA,NA\n"
                 "Phase,1,1,1,Haul,2020-03-02 00:00:00,2020-03-04 23:59:59,NA,NA,NA,NA,NA\n" +
                 Profile(1, "HGV", "WDay", "7h", "In") + Profile(1, "HGV", "WDay", "7h", "Out") +
                 "Traffic,1,1,1,Car,2020-03-02 00:00:00,2020-03-04 23:59:59,In,NA,NA,NA,NA\n"
                 "Traffic,1,1,1,Car,2020-03-02 00:00:00,2020-03-04 23:59:59,Out,NA,NA,NA,NA\n");
  // Each Car state lacks a multiplier over 2 to 4 March, so the check fails with one error per
  // direction.
  EXPECT_FALSE(Check());
  const std::string phase =
      "[ERROR!] : ProcessPhase::CheckPartialTrafficStates() - Traffic state 'Haul_1_1_1_Car_";
  const std::string period =
      "[2020-03-02 00:00:00 - 2020-03-04 23:59:59]: Failed to obtain hourly multiplier "
      "(check period definitions)!";
  std::vector<std::string> errors;
  for (const std::string& line : g_lines) {
    if (line.rfind("[ERROR!]", 0) == 0) errors.push_back(line);
  }
  // Both errors are pinned word for word, inbound before outbound. The filter keeps only lines
  // that begin with "[ERROR!]", since rfind at position 0 is a prefix test.
  EXPECT_EQ(errors, (std::vector<std::string>{phase + "In', Period: " + period,
                                              phase + "Out', Period " + period}));
}

TEST_F(TrafficStateChecksTest, InboundStatesOnly) {
  // HGV profiles exist for both directions, but only the inbound traffic state is given.
  ReadRegion(m_region, std::string(Fleets) + SiteWithPhase(1, "Pit") +
                           Profile(1, "HGV", "WDay", "7h", "In") +
                           Profile(1, "HGV", "WDay", "7h", "Out") + Traffic(1, "HGV", "In"));
  EXPECT_FALSE(Check());
  const std::string used = "[WARNING!] : ProcessPhase::CheckUsedFleets() - Phase 'Haul', ";
  std::vector<std::string> phaseLines;
  for (const std::string& line : g_lines) {
    // The filter keeps every line naming ProcessPhase::, so the exact list below also shows that
    // no multiplier line or other phase message appears.
    if (line.find("ProcessPhase::") != std::string::npos) phaseLines.push_back(line);
  }
  // One missing direction yields three warnings: no outbound states, unequal counts (1 against 0)
  // and unequal fleet names.
  EXPECT_EQ(
      phaseLines,
      (std::vector<std::string>{
          used + "No outbound partial traffic states defined!",
          used +
              "Mismatch in the number of partial traffic states defined - inbound (1), outbound (0)!",
          used +
              "Mismatch in the fleet names defined in the inbound and outbound partial traffic states!"}));
}

TEST_F(TrafficStateChecksTest, FleetListsCompareExactly) {
  ReadRegion(m_region, std::string(Fleets) + SiteWithPhase(1, "Pit") +
                           Profile(1, "HGV", "WDay", "7h", "In") +
                           Profile(1, "HGV", "WDay", "7h", "Out") + Traffic(1, "HGV", "In") +
                           Traffic(1, "HGV", "Out"));
  // The fleet lists are set directly on the phase's profiles below, leaving its traffic states
  // (one HGV per direction) as read.
  ProcessPhase& phase = PhaseOf(0);
  const std::string used = "[WARNING!] : ProcessPhase::CheckUsedFleets() - Phase 'Haul', ";

  // Same count, other names: the names differ, the counts do not.
  ASSERT_TRUE(phase.InboundProfile.SetFleetList({"Car", "HGV"}));
  ASSERT_TRUE(phase.OutboundProfile.SetFleetList({"Car", "LGV"}));
  // The checks are called on the phase directly here, so the handler is set on the phase rather
  // than lent by Check.
  phase.SetHandler(&Capture);
  g_lines.clear();
  // Inbound {Car, HGV} against outbound {Car, LGV}: the lists differ. The outbound list also lacks
  // HGV, the fleet of the outbound state, so the Out side is reported. No In warning appears,
  // since that list holds HGV.
  EXPECT_FALSE(CheckUsedFleets(phase));
  EXPECT_EQ(
      g_lines,
      (std::vector<std::string>{
          used +
              "Mismatch in the fleet names defined in the inbound and outbound weekly scaling factors!",
          "[WARNING!] : ProcessPhase::CheckFleetsCompatible() - Out scale and state fleets are not "
          "compatible! Fleet names don't match!"}));

  // Names that differ only in case do not match; a profile fleet without a state is allowed.
  ASSERT_TRUE(phase.InboundProfile.SetFleetList({"car", "HGV"}));
  // "car" and "Car" count as different names, so the two lists still mismatch.
  ASSERT_TRUE(phase.OutboundProfile.SetFleetList({"Car", "HGV"}));
  g_lines.clear();
  EXPECT_FALSE(CheckUsedFleets(phase));
  EXPECT_EQ(
      g_lines,
      std::vector<std::string>{
          used +
          "Mismatch in the fleet names defined in the inbound and outbound weekly scaling factors!"});
  // true selects the outbound side, as the "Out" and "In" warnings show. {Car, HGV} holds the
  // state fleet HGV, and the extra Car without a state does not fail it.
  EXPECT_TRUE(CheckFleetsCompatible(phase, true));

  // Lower-case "hgv" does not match the inbound state's HGV, so the inbound side now fails.
  ASSERT_TRUE(phase.InboundProfile.SetFleetList({"hgv"}));
  g_lines.clear();
  EXPECT_FALSE(CheckFleetsCompatible(phase, false));
  EXPECT_EQ(g_lines, std::vector<std::string>{
                         "[WARNING!] : ProcessPhase::CheckFleetsCompatible() - In scale and "
                         "state fleets are not compatible! Fleet names don't match!"});
  // The phase's handler is taken back, as Check does for the region.
  phase.SetHandler(nullptr);

  std::vector<std::string> names;
  // false gives the inbound states' fleet names. Changing the profile lists left these as read:
  // one HGV.
  GetStateFleetNames(phase, names, false);
  EXPECT_EQ(names, std::vector<std::string>{"HGV"});
}

}  // namespace
