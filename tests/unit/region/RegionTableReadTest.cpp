#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "core/PeriodMask.h"
#include "core/TimeWindow.h"
#include "region/Region.h"

using region_test::MessageLines;
using region_test::RegionTable;

namespace {

// Lines of a small valid hierarchy: one fleet, site 1, process 1, phase 1
// and its inbound HGV state with one link.
const std::string FleetLine = "Fleet,0,0,0,HGV,NA,NA,NA,NA,NA,NA,NA";
const std::string SiteLine =
    "Site,1,0,0,North,2018-01-01 00:00:00,2018-12-31 23:59:59,NA,101,1,2,Pit";
const std::string ProcessLine =
    "Process,1,1,0,Dig,2018-01-01 00:00:00,2018-12-31 23:59:59,NA,NA,NA,NA,Digging";
const std::string PhaseLine =
    "Phase,1,1,1,Open,2018-03-04 00:00:00,2018-03-17 23:59:59,NA,NA,NA,NA,First";
const std::string TrafficLine =
    "Traffic,1,1,1,HGV,2018-03-04 00:00:00,2018-03-17 23:59:59,In,NA,NA,NA,NA";
// Carries the pair 1, 2 and the value 5 in the Node, X and Y columns. Its direction and its period
// match TrafficLine to the second, which a Link or OD line needs to find its state.
const std::string LinkLine = "Link,1,1,1,HGV,2018-03-04 00:00:00,2018-03-17 23:59:59,In,1,2,5,NA";

// Lets a braced list of lines stand where the case tables expect a vector.
std::vector<std::string> Lines(std::initializer_list<std::string> lines) { return lines; }

// The simulation year of the fixture.
TimeWindow Year2018() {
  TimeWindow window;
  // A failed parse is reported, but the window is still returned, so the period check that uses it
  // fails visibly.
  EXPECT_TRUE(window.SetStartString("2018-01-01 00:00:00"));
  EXPECT_TRUE(window.SetEndString("2018-12-31 23:59:59"));
  return window;
}

class RegionTableRead : public region_test::ScratchFolderTest {
 protected:
  // Writes the header and the lines as Region.csv in the scratch folder, then reads that file. The
  // answer is the success flag of ReadFromCSV.
  bool ReadLines(const std::vector<std::string>& lines) {
    return region.ReadFromCSV(Write("Region.csv", RegionTable(lines)));
  }
  // Uses fleet 0, kind 0 and zero period values, so only the site, process and phase ids select
  // the phase.
  StrongPtr<ProcessPhase> Phase(std::uint16_t site, std::uint16_t process, std::uint16_t phase) {
    return region.FindObjects(RegionObjectID(0, 0, site, process, phase, 0, 0)).PhaseObject.Lock();
  }

  Region region;
};

}  // namespace

// The fixture: two sites, their processes and phases, profiles in both
// directions, and inbound and outbound states with link and OD lines.
TEST_F(RegionTableRead, FixtureLoadsWhole) {
  ASSERT_TRUE(region.ReadFromCSV(region_test::DataPath("Region.csv")));
  // A clean load leaves no message of any level. When it is not clean, the printed lines show why.
  EXPECT_TRUE(region.Records.empty()) << testing::PrintToString(MessageLines(region));
  EXPECT_EQ(region.Key, "Quarry district");
  EXPECT_EQ(region.Description, "Two quarries and their lorries");

  std::vector<std::string> fleets;
  // Fleet names come back sorted by name, and the lookup by name ignores case, so "hgv" finds
  // index 1.
  EXPECT_EQ(region.GetFleetNames(fleets), 2u);
  EXPECT_EQ(fleets, (std::vector<std::string>{"Car", "HGV"}));
  EXPECT_EQ(region.GetFleetIndex("hgv"), 1u);
  std::vector<std::uint32_t> counts;
  region.CountObjects(counts);
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{2, 2, 2, 3, 5}));

  // Site 1 with its key, location and node.
  const StrongPtr<Site> site = region.FindObject(0x0011000100000000ULL).Lock();
  // The key 0x0011000100000000 is kind 17 with site 1 and every other field zero, that is, the ID1
  // of site 1.
  ASSERT_TRUE(site);
  EXPECT_EQ(site->Key, "North quarry");
  EXPECT_EQ(site->Description, "Gravel pit");
  EXPECT_EQ(site->SiteID, 1u);
  EXPECT_EQ(site->NodeID, 101u);
  EXPECT_EQ(site->SpatialType, SiteSpatialType);
  EXPECT_EQ(site->GetPoint().ToString(","), "452000.5000,207000.2500,0.0000");
  EXPECT_EQ(site->Period.Window.GetStartString(), "2018-01-01 00:00:00");
  EXPECT_EQ(site->Period.Window.GetEndString(), "2018-12-31 23:59:59");
  // A site's ID2 is the PeriodKey of its own window, so both halves of its key follow from its
  // table line.
  EXPECT_EQ(site->ID2, PeriodKey(site->Period.Window.Start, site->Period.Window.End));

  // Phase 1 of process 1 and its two states, found by the keys of their lines.
  const StrongPtr<ProcessPhase> phase = Phase(1, 1, 1);
  // ID1 0x0013000100010001 is kind 19 with site, process and phase all 1. The phase holds two
  // states, one per direction.
  ASSERT_TRUE(phase);
  EXPECT_EQ(phase->Key, "Opening");
  EXPECT_EQ(phase->ID1, 0x0013000100010001ULL);
  ASSERT_EQ(phase->Objects.size(), 2u);
  const TimeWindow& window = phase->Period.Window;
  const RegionObjectID inboundID(1, 21, 1, 1, 1, PeriodValue(window.Start),
                                 PeriodValue(window.End));
  // The state is found by fleet 1 (HGV), kind 21 (inbound), and its phase's window start and end
  // as the two period values.
  const StrongPtr<PartialTrafficState> inbound = region.FindObjects(inboundID).StateObject.Lock();
  ASSERT_TRUE(inbound);
  EXPECT_EQ(inbound->ID1, 0x0115000100010001ULL);
  EXPECT_EQ(inbound->Key, "HGV");
  EXPECT_EQ(inbound->Flow_Mode, PartialTrafficState::FlowModeInbound);
  EXPECT_EQ(inbound->Base_Year, 2018u);
  EXPECT_EQ(inbound->Period.Window.Start, window.Start);
  EXPECT_EQ(inbound->Period.Window.End, window.End);
  // The state carries the same period mask as its phase.
  EXPECT_EQ(inbound->Period.Mask, phase->Period.Mask);
  ASSERT_EQ(inbound->LinkValues.size(), 2u);
  // A link line formats as the node pair followed by the value to four decimals.
  EXPECT_EQ(inbound->FormatLinkLine(0), "1,2,12.5000");
  EXPECT_EQ(inbound->FormatLinkLine(1), "2,3,12.5000");
  // FindState takes a fleet index, an outbound flag and a window. Passing true selects the HGV
  // state of the other direction.
  const StrongPtr<PartialTrafficState> outbound = phase->FindState(1, true, phase->Period.Window);
  ASSERT_TRUE(outbound);
  EXPECT_EQ(outbound->Flow_Mode, PartialTrafficState::FlowModeOutbound);
  EXPECT_EQ(outbound->FormatLinkLine(0), "3,2,10.0000");

  // The inbound profile: HGV spread over the weekday hours 7 and 8, with its
  // policy and loading; Car, without a Profile line, has no traffic.
  const WeeklyFlowScaling& profile = phase->InboundProfile;
  PeriodMask expected;
  // The expected policy is the mask of weekday hours 7 and 8, parsed from period codes.
  ASSERT_TRUE(PeriodMask::ParsePeriodCodes("WDay+7h+8h", expected));
  EXPECT_EQ(profile.GetPolicies().at("HGV"), expected.Value);
  // A fleet without a Profile line still has a policy entry, with an empty mask.
  EXPECT_EQ(profile.GetPolicies().at("Car"), PeriodMaskValue(0));
  EXPECT_EQ(profile.GetVehicleLoadings().at("HGV"), "HGV");
  for (std::uint32_t day = 0; day < 7; ++day) {
    for (std::uint32_t hour = 0; hour < 24; ++hour) {
      // Days 1 to 5 are the weekdays. With 5 × 2 = 10 active hours, each of them takes 0.1 of the
      // week's traffic and every other hour takes 0.
      const bool active = day >= 1 && day <= 5 && (hour == 7 || hour == 8);
      EXPECT_DOUBLE_EQ(profile.GetValue("HGV", day, hour), active ? 0.1 : 0.0);
      EXPECT_DOUBLE_EQ(profile.GetValue("Car", day, hour), 0.0);
    }
  }
  // Every state has its (zero) multiplier entry until the scaling is updated.
  ASSERT_NE(phase->FindMultiplier(*inbound), nullptr);
  EXPECT_EQ(phase->FindMultiplier(*inbound)->HourlyMultiplier, 0.0);
  // Each direction list holds one entry, the phase's single state of that direction.
  EXPECT_EQ(phase->GetInboundMultipliers().size(), 1u);
  EXPECT_EQ(phase->GetOutboundMultipliers().size(), 1u);

  // Site 2 keys its OD states by fleet: Car is fleet 0.
  const StrongPtr<ProcessPhase> startUp = Phase(2, 1, 1);
  ASSERT_TRUE(startUp);
  // Fleet 0 with outbound false picks the inbound Car state of site 2.
  const StrongPtr<PartialTrafficState> car = startUp->FindState(0, false, startUp->Period.Window);
  ASSERT_TRUE(car);
  EXPECT_EQ(car->FormatLinkLine(0), "7,205,5.0000");

  // Every period lies within the year and within its parent.
  region.SetHandler(&region_test::CaptureMessages);
  // Captured() is one static list shared by every test, so it is cleared just before the check
  // whose messages are compared.
  region_test::Captured().clear();
  EXPECT_TRUE(region.CheckPeriods(Year2018()));
  EXPECT_EQ(region_test::Captured(),
            (std::vector<std::string>{
                "[INFO] : Site::CheckPeriods() - Checking object periods associated with Site "
                "'North quarry'",
                "[INFO] : Site::CheckPeriods() - Site 'North quarry' period checks passed - OK!",
                "[INFO] : Site::CheckPeriods() - Checking object periods associated with Site "
                "'South yard'",
                "[INFO] : Site::CheckPeriods() - Site 'South yard' period checks passed - OK!"}));
  // Setting the region's handler leaves the site without one, yet the site messages above still
  // reach the capture.
  EXPECT_EQ(site->GetHandler(), nullptr);
}

// UpdateScaling fills each state's multiplier record from the profile of its direction over the
// phase window. ActiveWeekHours counts the profile hours in one week and WeekCount the whole weeks
// of the window. For whole weeks, ActiveHours is their product: the first case gives 10 × 2 = 20
// and a multiplier of 1/20 = 0.05. A window shorter than a week has 0 weeks, and its cut profile
// counts directly, 12 hours × 3 days = 36.
TEST_F(RegionTableRead, HourlyMultipliersOfTheFixture) {
  ASSERT_TRUE(region.ReadFromCSV(region_test::DataPath("Region.csv")));
  struct Case {
    std::uint16_t site, process, phase;
    std::uint8_t fleet;
    bool outbound;
    double activeHours;
    std::uint32_t activeWeekHours;
    std::uint32_t weeks;
  };
  const Case cases[] = {
      // Weekdays at 7 and 8 o'clock, each occurring twice in two whole weeks.
      {1, 1, 1, 1, false, 20.0, 10, 2},
      // Weekdays in both peaks (six hours).
      {1, 1, 1, 1, true, 60.0, 30, 2},
      // 12 daytime hours on weekdays.
      {2, 1, 1, 1, false, 120.0, 60, 2},
      // Car has no profile line: no active hour and a zero multiplier.
      {2, 1, 1, 0, false, 0.0, 0, 2},
      // Monday to Wednesday only: the weekday profile is cut to three days.
      {2, 1, 2, 1, false, 36.0, 36, 0},
  };
  region.SetHandler(&region_test::CaptureMessages);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.site << "/" << c.process << "/" << c.phase << " fleet "
                                    << int{c.fleet} << (c.outbound ? " out" : " in"));
    const StrongPtr<ProcessPhase> phase = Phase(c.site, c.process, c.phase);
    ASSERT_TRUE(phase);
    // UpdateScaling answers true even when it rescales a profile or finds a fleet without one.
    EXPECT_TRUE(phase->UpdateScaling());
    const StrongPtr<PartialTrafficState> state =
        phase->FindState(c.fleet, c.outbound, phase->Period.Window);
    ASSERT_TRUE(state);
    const TrafficStateMultiplier* record = phase->FindMultiplier(*state);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Name, state->Key);
    EXPECT_DOUBLE_EQ(record->ActiveHours, c.activeHours);
    EXPECT_EQ(record->ActiveWeekHours, c.activeWeekHours);
    // A state with no active hour gets a multiplier of 0 instead of a division by zero.
    EXPECT_DOUBLE_EQ(record->HourlyMultiplier, c.activeHours > 0.0 ? 1.0 / c.activeHours : 0.0);
    EXPECT_EQ(record->WeekCount, c.weeks);
    // No per-hour values are stored by UpdateScaling for these states.
    EXPECT_TRUE(record->Values.empty());
  }
  // The cut profile of the short week is reported; the others fit.
  const StrongPtr<ProcessPhase> shortWeek = Phase(2, 1, 2);
  // The factor 1.667 is the five weekdays of the profile over the three days of the period, 5 / 3.
  // The warning sits in the phase's own records.
  EXPECT_EQ(MessageLines(*shortWeek),
            (std::vector<std::string>{
                "[WARNING!] : ProcessPhase::UpdateScalingPhase1() - Traffic state "
                "'Short week_2_1_2_HGV_In'. The defined period [2018-06-04 00:00:00 - 2018-06-06 "
                "23:59:59] has fewer days than the profile. Profile rescaled by 1.667!"}));
  // A phase whose window holds whole weeks records nothing.
  EXPECT_TRUE(Phase(1, 1, 1)->Records.empty());
}

// A file with only the header reads successfully, builds no object and leaves the region key as
// UndefinedString.
TEST_F(RegionTableRead, OnlyAHeaderGivesAnEmptyRegion) {
  EXPECT_TRUE(ReadLines({}));
  EXPECT_TRUE(region.Objects.empty());
  EXPECT_TRUE(region.Records.empty());
  EXPECT_EQ(region.Key, UndefinedString);
}

TEST_F(RegionTableRead, AFileThatDoesNotOpenSaysOnlyThat) {
  // PathOf only names a file in the scratch folder and does not create it, so the open fails.
  const std::string path = PathOf("missing.csv");
  EXPECT_FALSE(region.ReadFromCSV(path));
  // Only the open failure is reported. Unlike a failed parse, no clearing message follows.
  EXPECT_EQ(MessageLines(region),
            (std::vector<std::string>{"[ERROR!] : Region::ReadFromCSV() - Failed to open '" + path +
                                      "' file - No such file or directory!"}));
}

// Every failure stops the read at its line, empties the region of every site
// read before it and says so.
TEST_F(RegionTableRead, FailuresStopTheReadAndClearTheSites) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::string> messages;  // before the clearing message
  };
  // Faults in a line's own content give ERROR lines, and a child without its parent gives a FATAL
  // line. Both stop the read.
  const std::string ok = "[ERROR!] : Region::ReadFromCSV() - ";
  const std::string fatal = "[FATAL!] : Region::ReadFromCSV() - ";
  // A state is quoted by site, process, phase, fleet and direction. This is the HGV inbound state
  // of TrafficLine.
  const std::string state = "'1, 1, 1, HGV, In'";
  const Case cases[] = {
      {"data line with an empty field",
       Lines({FleetLine, "Site,1,0,0,North,2018-01-01 00:00:00,,NA,101,1,2,Pit"}),
       {ok + "Line 3 contained 11 fields, but 12 fields were expected!"}},
      {"second region line",
       Lines({"Region,0,0,0,A,NA,NA,NA,NA,NA,NA,First", FleetLine, SiteLine,
              "region,0,0,0,B,NA,NA,NA,NA,NA,NA,Second"}),
       {ok + "Line 5, Region already defined!"}},
      {"site before any fleet",
       Lines({SiteLine, FleetLine}),
       {ok + "Line 2, Failed to add fleets to region!"}},
      {"fleets equal but for case",
       Lines({FleetLine, "Fleet,0,0,0,hgv,NA,NA,NA,NA,NA,NA,NA", SiteLine}),
       {ok + "Line 4, Failed to add fleets to region!"}},
      {"process without site",
       Lines({FleetLine, ProcessLine}),
       {fatal + "Line 3, Process '1, 1' has no parent site!"}},
      {"phase without process",
       Lines({FleetLine, SiteLine, PhaseLine}),
       {fatal + "Line 4, Process phase '1, 1, 1' has no parent process!"}},
      {"profile without phase",
       Lines({FleetLine, SiteLine, ProcessLine, "Profile,1,1,1,HGV,WDay,AMPeak,In,All,NA,NA,NA"}),
       {ok + "Line 5, Profile " + state + " has no parent phase!"}},
      {"profile of no direction",
       Lines({FleetLine, SiteLine, ProcessLine, PhaseLine,
              "Profile,1,1,1,HGV,WDay,AMPeak,Both,All,NA,NA,NA"}),
       {ok + "Line 6, Profile '1, 1, 1, HGV, Both'. Direction of flow is undefined!"}},
      {"profile day codes",
       Lines({FleetLine, SiteLine, ProcessLine, PhaseLine,
              "Profile,1,1,1,HGV,Someday,AMPeak,In,All,NA,NA,NA"}),
       {ok + "Line 6, Profile " + state + " Failed to parse day value 'Someday'!"}},
      {"profile hour codes",
       Lines({FleetLine, SiteLine, ProcessLine, PhaseLine,
              "Profile,1,1,1,HGV,WDay,25h,In,All,NA,NA,NA"}),
       {ok + "Line 6, Profile " + state + " Failed to parse hour value '25h'!"}},
      {"profile of a user class that is no fleet",
       Lines({FleetLine, SiteLine, ProcessLine, PhaseLine,
              "Profile,1,1,1,Bus,WDay,AMPeak,In,All,NA,NA,NA"}),
       {ok + "Line 6, Profile '1, 1, 1, Bus, In'. Failed to set policy!"}},
      {"traffic without phase",
       Lines({FleetLine, SiteLine, ProcessLine, TrafficLine}),
       {ok + "Line 5, Traffic state " + state + " has no parent phase!"}},
      {"the same state twice",
       Lines({FleetLine, SiteLine, ProcessLine, PhaseLine, TrafficLine, TrafficLine}),
       {ok + "Line 7, Failed to add traffic state " + state + " to phase!"}},
      {"OD line one second off its state",
       Lines({FleetLine, SiteLine, ProcessLine, PhaseLine, TrafficLine,
              "OD,1,1,1,HGV,2018-03-04 00:00:01,2018-03-17 23:59:59,In,1,2,5,NA"}),
       {ok + "Line 7, Link or OD data " + state + " has no parent traffic state!"}},
      {"link line of the other direction",
       Lines({FleetLine, SiteLine, ProcessLine, PhaseLine, TrafficLine,
              "Link,1,1,1,HGV,2018-03-04 00:00:00,2018-03-17 23:59:59,Out,1,2,5,NA"}),
       {ok + "Line 7, Link or OD data '1, 1, 1, HGV, Out' has no parent traffic state!"}},
      {"a pair repeated in its state",
       Lines({FleetLine, SiteLine, ProcessLine, PhaseLine, TrafficLine, LinkLine,
              "link,1,1,1,HGV,2018-03-04 00:00:00,2018-03-17 23:59:59,In,1,2,7,NA"}),
       {ok + "Line 8, Link or OD data " + state + " already holds a value for '1_2'!"}},
      // Identifiers beyond 16 bits are not cut to their low bits (site 65537
      // must not become site 1).
      {"site id beyond 16 bits",
       Lines({FleetLine, SiteLine,
              "Site,65537,0,0,Far,2018-01-01 00:00:00,2018-12-31 23:59:59,NA,101,1,2,Pit"}),
       {ok + "Line 4, Site id '65537' is outside 0 to 65535!"}},
      {"negative process id",
       Lines({FleetLine, SiteLine,
              "Process,1,-1,0,Dig,2018-01-01 00:00:00,2018-12-31 23:59:59,NA,NA,NA,NA,D"}),
       {ok + "Line 4, Process id '-1' is outside 0 to 65535!"}},
      {"phase id beyond 32 bits",
       Lines({FleetLine, SiteLine, ProcessLine,
              "Phase,1,1,4294967297,Open,2018-03-04 00:00:00,2018-03-17 23:59:59,NA,NA,NA,NA,F"}),
       {ok + "Line 5, Phase id '4294967297' is outside 0 to 65535!"}},
      {"node id beyond 32 bits",
       Lines({FleetLine, SiteLine, ProcessLine, PhaseLine, TrafficLine,
              "Link,1,1,1,HGV,2018-03-04 00:00:00,2018-03-17 23:59:59,In,4294967297,2,5,NA"}),
       {ok + "Line 7, Node id '4294967297' does not fit 32 bits!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same region is reused by every case, so each failed read must leave it with no objects,
    // and the messages are cleared first.
    region.ClearMessages(AllLevels);
    EXPECT_FALSE(ReadLines(c.lines));
    EXPECT_TRUE(region.Objects.empty());
    std::vector<std::string> expected = c.messages;
    // The clearing message always comes last, after the case's own messages.
    expected.push_back(
        "[INFO] : Region::ReadFromCSV() - Clearing Region contents after failed load!");
    EXPECT_EQ(MessageLines(region), expected);
  }
}

// An eleven-field header fails the read at once. The site line after it is never reported.
TEST_F(RegionTableRead, HeaderOfElevenFields) {
  EXPECT_FALSE(
      region.ReadFromCSV(Write("Region.csv", "a,b,c,d,e,f,g,h,i,j,k\n" + SiteLine + "\n")));
  EXPECT_EQ(MessageLines(region),
            (std::vector<std::string>{
                "[ERROR!] : Region::ReadFromCSV() - Header line contained 11 fields, but 12 fields "
                "were expected!",
                "[INFO] : Region::ReadFromCSV() - Clearing Region contents after failed load!"}));
}

TEST_F(RegionTableRead, RepeatedObjectsAndUnknownKeywordsOnlyWarn) {
  // Keywords match in any letter case. A repeated site, process or phase and an unknown keyword
  // each give only a warning, and the read succeeds.
  ASSERT_TRUE(ReadLines(
      {FleetLine, "SITE,1,0,0,North,2018-01-01 00:00:00,2018-12-31 23:59:59,NA,101,1,2,Pit",
       "site,1,0,0,Again,2018-02-01 00:00:00,2018-12-31 23:59:59,NA,7,1,2,Again", ProcessLine,
       "Process,1,1,0,Again,2018-02-01 00:00:00,2018-03-01 00:00:00,NA,NA,NA,NA,A", PhaseLine,
       PhaseLine, "Visit,1,1,1,x,NA,NA,NA,NA,NA,NA,NA"}));
  EXPECT_EQ(
      MessageLines(region),
      (std::vector<std::string>{
          "[WARNING!] : Region::ReadFromCSV() - Line 4, Site '1' already defined!",
          "[WARNING!] : Region::ReadFromCSV() - Line 6, Process '1, 1' already defined!",
          "[WARNING!] : Region::ReadFromCSV() - Line 8, Process phase '1, 1, 1' already defined!",
          "[WARNING!] : Region::ReadFromCSV() - Line 9, Unrecognised keyword 'Visit'!"}));
  // The first definitions stay.
  const StrongPtr<Site> site =
      region.FindObjects(RegionObjectID(0, 0, 1, 0, 0, 0, 0)).SiteObject.Lock();
  ASSERT_TRUE(site);
  // The repeated site's key and node are ignored, so the first line's values remain.
  EXPECT_EQ(site->Key, "North");
  EXPECT_EQ(site->NodeID, 101u);
  EXPECT_EQ(Phase(1, 1, 1)->Key, "Open");
}

TEST_F(RegionTableRead, FleetsComeFromTheLinesBeforeTheFirstSite) {
  // Only Fleet lines before the first Site line count, and they are sorted by name. The Car line
  // after the site is dropped.
  ASSERT_TRUE(ReadLines({"Fleet,0,0,0,LGV,NA,NA,NA,NA,NA,NA,NA", FleetLine, SiteLine,
                         "Fleet,0,0,0,Car,NA,NA,NA,NA,NA,NA,NA"}));
  std::vector<std::string> fleets;
  region.GetFleetNames(fleets);
  EXPECT_EQ(fleets, (std::vector<std::string>{"HGV", "LGV"}));

  Region other;
  ASSERT_TRUE(other.ReadFromCSV(Write("Fleets.csv", RegionTable({FleetLine}))));
  // With no Site line at all, the fleet lines are never added, so the answer is 0.
  EXPECT_EQ(other.GetFleetNames(fleets), 0u);
}

TEST_F(RegionTableRead, StatesByFleetAndDirection) {
  const std::string period = "2018-03-04 00:00:00,2018-03-17 23:59:59";
  // Three states go into one phase: inbound and outbound HGV, plus a Bus state whose direction
  // "sideways" is not "Out".
  ASSERT_TRUE(ReadLines({FleetLine, SiteLine, ProcessLine, PhaseLine, TrafficLine,
                         "Traffic,1,1,1,HGV," + period + ",Out,NA,NA,NA,NA",
                         "Traffic,1,1,1,Bus," + period + ",sideways,NA,NA,NA,NA",
                         "Profile,1,1,1,HGV,WEnd,24h,in,All,NA,NA,NA"}));
  const StrongPtr<ProcessPhase> phase = Phase(1, 1, 1);
  ASSERT_TRUE(phase);
  EXPECT_EQ(phase->Objects.size(), 3u);
  // A fleet that is not the region's takes the fleet count as its index; any
  // direction but "Out" is inbound.
  const StrongPtr<PartialTrafficState> bus = phase->FindState(1, false, phase->Period.Window);
  ASSERT_TRUE(bus);
  EXPECT_EQ(bus->Key, "Bus");
  EXPECT_EQ(bus->Flow_Mode, PartialTrafficState::FlowModeInbound);
  EXPECT_TRUE(phase->FindState(0, true, phase->Period.Window));
  // A direction written in lower case still selects its profile.
  EXPECT_DOUBLE_EQ(phase->InboundProfile.GetValue("HGV", 0, 0), 1.0 / 48.0);
  // No Profile line was outbound, so the outbound profile holds no fleet.
  EXPECT_FALSE(phase->OutboundProfile.HasFleets());
}
