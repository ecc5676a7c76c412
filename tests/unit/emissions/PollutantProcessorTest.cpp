// The pollutant processor on small projects: link emissions against hand
// computations, noise levels, the summary rows and hours, the hourly files,
// the hour-occurrence table at period boundaries and the failures.

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProcessorTestSupport.h"
#include "emissions/LinkEmissionPlan.h"
#include "network/TrafficState.h"

namespace {

using emissions_test::HandLeq;
using emissions_test::ProcessorProject;
using emissions_test::ReadWholeFile;
using emissions_test::StateRow;
using emissions_test::TableValue;

// Each row is the A node, the B node, then the values for fleet 0 (Baseline) and fleet 1
// (Construction), as the HourlyCell checks below read them.
const std::vector<StateRow> BaselineFlows = {{1, 2, 100, 10}, {2, 3, 50, 0}, {3, 1, 500, 500}};
const std::vector<StateRow> BaselineSpeeds = {{1, 2, 42.5, 42.49}, {2, 3, 60, 60}, {3, 1, 30, 30}};
// Site traffic differs from baseline only in the Construction column: 30 on link 1 to 2, and 20 on
// link 2 to 3 at 75 km/h.
const std::vector<StateRow> SiteFlows = {{1, 2, 100, 30}, {2, 3, 50, 20}, {3, 1, 500, 500}};
const std::vector<StateRow> SiteSpeeds = {{1, 2, 42.5, 42.49}, {2, 3, 60, 75}, {3, 1, 30, 30}};

// Hours 0 and 1 of Sunday, both scenarios, the same states in both hours.
void WriteTwoHours(ProcessorProject& project, const SimulationPeriod& period) {
  // The arguments are period, site flag, day 0 (Sunday), hour, then 'F' for flow or 'S' for speed.
  for (std::uint32_t hour = 0; hour < 2; ++hour) {
    project.WriteState(period, false, 0, hour, 'F', BaselineFlows);
    project.WriteState(period, false, 0, hour, 'S', BaselineSpeeds);
    project.WriteState(period, true, 0, hour, 'F', SiteFlows);
    project.WriteState(period, true, 0, hour, 'S', SiteSpeeds);
  }
}

// Returns the first entry in the timetable's map order; tests that clear Periods pass their own
// period instead.
SimulationPeriod& FirstPeriod(ProcessorProject& project) {
  return project.Timetable.Periods.begin()->second;
}

// Messages are collected before any step so that HasLine sees every line. DoProcessing runs only
// if InitialisePaths succeeds, and either failure makes this return false.
bool RunProcessor(ProcessorProject& project, const std::vector<std::string>& pollutants) {
  project.CollectMessages();
  project.Processor.SetPollutantList(pollutants);
  if (!project.Processor.InitialisePaths()) return false;
  return project.Processor.DoProcessing();
}

// The cells of an hourly pollutant file: (A, B, fleet) -> value.
double HourlyCell(const std::string& path, std::uint64_t a, std::uint64_t b, std::uint32_t fleet) {
  TrafficState state;
  EXPECT_TRUE(state.ReadFromFile(path)) << path;
  const std::uint32_t row = state.GetLinkIndex(a, b);
  if (row >= state.GetLinkCount()) return std::numeric_limits<double>::quiet_NaN();
  return state.Cell(row, fleet);
}

TEST(PollutantProcessor, LinkEmissionsHourlyFilesAndSummaryAgainstHandComputations) {
  ProcessorProject project;
  WriteTwoHours(project, FirstPeriod(project));
  // On failure, every collected message line is printed with the assertion.
  ASSERT_TRUE(RunProcessor(project, {"NOx"}))
      << ::testing::PrintToString(ProcessorProject::Lines());

  // Add_Mode 2 (Baseline): value x flow x length x 0.001; Add_Mode 1 (Construction): value x flow.
  const double urbanBaseline =
      TableValue(false, 42.5, 0.1) * 100 * 2000 * 0.001;  // 0.4 at 43 km/h: 80
  const double ruralBaseline =
      TableValue(true, 60, 0.1) * 50 * 250 * 0.001;                     // polyline length: 21.25
  // Add_Mode 1 leaves out length, so the 42.49 km/h cell times flow 10 gives 40, and the same cell
  // times flow 30 gives 120.
  const double urbanConstruction = TableValue(false, 42.49, 1.0) * 10;  // 42 km/h: 40
  const double siteUrbanConstruction = TableValue(false, 42.49, 1.0) * 30;  // 120
  const double siteRuralConstruction = TableValue(true, 75, 1.0) * 20;      // 360
  // Pinning the hand values checks TableValue itself, so a wrong helper cannot make both sides
  // agree.
  EXPECT_DOUBLE_EQ(urbanBaseline, 80.0);
  EXPECT_DOUBLE_EQ(ruralBaseline, 21.25);

  const std::string folder = MakePeriodFolderName(FirstPeriod(project));
  // The name is Period_<ID>_<start>_<end>, with each time written as yyyymmddhhmmss.
  EXPECT_EQ(folder, "Period_1_20200105000000_20200105015959");
  for (std::uint32_t hour = 0; hour < 2; ++hour) {
    SCOPED_TRACE(hour);
    const std::string base = project.Folder.PathOf("BaselinePollution/NOx/" + folder + "/NOx_0_" +
                                                   std::to_string(hour) + ".json");
    const std::string site = project.Folder.PathOf("SiteActivePollution/NOx/" + folder + "/NOx_0_" +
                                                   std::to_string(hour) + ".json");
    // The last argument is the fleet column: 0 is Baseline and 1 is Construction.
    EXPECT_NEAR(HourlyCell(base, 1, 2, 0), urbanBaseline, 1e-9);
    EXPECT_NEAR(HourlyCell(base, 1, 2, 1), urbanConstruction, 1e-9);
    EXPECT_NEAR(HourlyCell(base, 2, 3, 0), ruralBaseline, 1e-9);
    EXPECT_EQ(HourlyCell(base, 2, 3, 1), 0.0);  // no flow
    EXPECT_EQ(HourlyCell(base, 3, 1, 0), 0.0);  // connector
    EXPECT_NEAR(HourlyCell(site, 1, 2, 1), siteUrbanConstruction, 1e-9);
    EXPECT_NEAR(HourlyCell(site, 2, 3, 1), siteRuralConstruction, 1e-9);
  }
  // Hours without occurrence in the period are neither read nor written.
  EXPECT_FALSE(std::filesystem::exists(
      project.Folder.PathOf("BaselinePollution/NOx/" + folder + "/NOx_0_2.json")));

  // Two hours, each occurring once, summary factor 0.001.
  const double b = (urbanBaseline + ruralBaseline) * 2 * 0.001;
  // Here b = (80 + 21.25) x 2 x 0.001 = 0.2025, c = 40 x 2 x 0.001 = 0.08 and sc = (120 + 360) x 2
  // x 0.001 = 0.96.
  const double c = urbanConstruction * 2 * 0.001;
  const double sc = (siteUrbanConstruction + siteRuralConstruction) * 2 * 0.001;
  const std::string window = "2020-01-05 00:00:00,2020-01-05 01:59:59,2.0,";
  // The whole run sums the period's two hours.
  const std::string year = "NA,TOTAL,2020-01-01 00:00:00,2020-12-31 23:59:59,2.0,";
  // Rows go scenario by scenario: each fleet of the period, the period's TOTAL, then the whole-run
  // TOTAL with period NA. Values carry four decimals.
  const std::string expected =
      "Pollutant,Scenario,Period,Fleet,Start,End,Hours,Value,Units\n"
      "NOx,Baseline,1,Baseline," +
      window + FormatString("%.4f", b) +
      ",kg\n"
      "NOx,Baseline,1,Construction," +
      window + FormatString("%.4f", c) +
      ",kg\n"
      "NOx,Baseline,1,TOTAL," +
      window + FormatString("%.4f", b + c) +
      ",kg\n"
      "NOx,Baseline," +
      year + FormatString("%.4f", b + c) +
      ",kg\n"
      "NOx,SitesActive,1,Baseline," +
      window + FormatString("%.4f", b) +
      ",kg\n"
      "NOx,SitesActive,1,Construction," +
      window + FormatString("%.4f", sc) +
      ",kg\n"
      "NOx,SitesActive,1,TOTAL," +
      window + FormatString("%.4f", b + sc) +
      ",kg\n"
      "NOx,SitesActive," +
      year + FormatString("%.4f", b + sc) + ",kg\n";
  // The whole file is compared, so the header, row order and formatting must all match.
  EXPECT_EQ(ReadWholeFile(project.Folder.PathOf("Summary/summary.csv")), expected);
  // No cell fell outside the tables.
  EXPECT_EQ(project.Processor.GetMissedLookups(), 0u);
  EXPECT_TRUE(ProcessorProject::HasLine(
      "[INFO] : PollutantProcessor::DoGlobalStartEvents() - Current year set to 2020."));
}

TEST(PollutantProcessor, NoiseLevelsFromTheSoundPowerAndNoSummaryValues) {
  ProcessorProject project;
  WriteTwoHours(project, FirstPeriod(project));
  ASSERT_TRUE(RunProcessor(project, {"Noise"}));
  // The hourly unit's two decimals set the tolerance 0.0051, just over half of 0.01. HandLeq takes
  // each cell's table value, speed and flow.
  const std::string path = project.Folder.PathOf(
      "BaselinePollution/Noise/" + MakePeriodFolderName(FirstPeriod(project)) + "/Noise_0_0.json");
  // The hourly unit writes 2 decimals.
  EXPECT_NEAR(HourlyCell(path, 1, 2, 0), HandLeq(TableValue(false, 42.5, 5.0), 42.5, 100), 0.0051);
  EXPECT_NEAR(HourlyCell(path, 1, 2, 1), HandLeq(TableValue(false, 42.49, 6.0), 42.49, 10), 0.0051);
  EXPECT_NEAR(HourlyCell(path, 2, 3, 0), HandLeq(TableValue(true, 60, 5.0), 60, 50), 0.0051);
  // Construction has no flow on link 2 to 3, so its level is written as 0.
  EXPECT_EQ(HourlyCell(path, 2, 3, 1), 0.0);
  // Noise adds nothing to the summary: the file holds its header only, after the warning.
  EXPECT_TRUE(ProcessorProject::HasLine(
      "[WARNING!] : PollutantProcessor::WriteSummaryToFile() - Summary list is empty!"));
  EXPECT_EQ(ReadWholeFile(project.Folder.PathOf("Summary/summary.csv")),
            "Pollutant,Scenario,Period,Fleet,Start,End,Hours,Value,Units\n");
}

TEST(PollutantProcessor, SummaryFindsPeriodsByIdAndOrdersThemNaturally) {
  ProcessorProject project;
  // Only the two periods below exist. The last AddPeriod argument is true only for period 2;
  // period 10 is the one without a year marker.
  project.Timetable.Periods.clear();
  // With hourly outputs off, only the summary is produced and checked.
  project.Settings.Hourly_Outputs = false;
  SimulationPeriod& second =
      project.AddPeriod(2, "2020-01-05 00:00:00", "2020-01-05 00:59:59", true);
  SimulationPeriod& tenth =
      project.AddPeriod(10, "2020-01-12 00:00:00", "2020-01-12 00:59:59", false);
  for (SimulationPeriod* period : {&second, &tenth}) {
    for (bool site : {false, true}) {
      // Fleet 1 has no flow, so each hour only Baseline adds 0.4 x 100 x 2000 x 0.001 x 0.001 =
      // 0.08 kg. The expected text holds no Construction row.
      project.WriteState(*period, site, 0, 0, 'F', {{1, 2, 100, 0}});
      project.WriteState(*period, site, 0, 0, 'S', {{1, 2, 42.5, 0}});
    }
  }
  ASSERT_TRUE(RunProcessor(project, {"NOx"}))
      << ::testing::PrintToString(ProcessorProject::Lines());
  // Natural order puts period 2 before period 10, where plain text order would put "10" first.
  const std::string text = ReadWholeFile(project.Folder.PathOf("Summary/summary.csv"));
  // Period 2 before period 10; each row carries its own period's window and hours.
  EXPECT_NE(
      text.find("NOx,Baseline,2,Baseline,2020-01-05 00:00:00,2020-01-05 00:59:59,1.0,0.0800,kg\n"
                "NOx,Baseline,2,TOTAL,2020-01-05 00:00:00,2020-01-05 00:59:59,1.0,0.0800,kg\n"
                "NOx,Baseline,10,Baseline,2020-01-12 00:00:00,2020-01-12 00:59:59,1.0,0.0800,kg\n"),
      std::string::npos)
      << text;
  // The whole run counts the two hours it summed.
  EXPECT_NE(
      text.find("NOx,Baseline,NA,TOTAL,2020-01-01 00:00:00,2020-12-31 23:59:59,2.0,0.1600,kg\n"),
      std::string::npos)
      << text;
  // Without hourly outputs no pollution folder is made.
  EXPECT_FALSE(std::filesystem::exists(project.Folder.PathOf("BaselinePollution/NOx")));
  EXPECT_TRUE(ProcessorProject::HasLine(
      "[INFO] : PollutantProcessor::CreatePeriodDirectories() - Skipping 'NOx_baseline' directory creation as hourly "
      "outputs are not required!"));
  // The second period has no year marker: the year of the first carries over, without a warning.
  EXPECT_EQ(std::count_if(ProcessorProject::Lines().begin(), ProcessorProject::Lines().end(),
                          [](const std::string& line) {
                            return line.find("No year marker") != std::string::npos;
                          }),
            0);
}

TEST(PollutantProcessor, NamesHoldingUnderscoresKeepTheirSummaryParts) {
  ProcessorProject project;
  project.Settings.Hourly_Outputs = false;
  WriteTwoHours(project, FirstPeriod(project));
  // The NOx table is copied under the name NO_x, so the processor finds a table for a pollutant
  // whose name holds an underscore.
  project.Write("FleetPolTables/NO_x_processed_fleets.json",
                ReadWholeFile(project.Folder.PathOf("FleetPolTables/NOx_processed_fleets.json")));
  const std::string units =
      "Pollutant,Units,Scale_Factor,Precision,Use_Sci\nNO_x,kg,0.001,4,false\n";
  project.Write("BaseInputs/Pollutant_units_summary.csv", units);
  project.Write("BaseInputs/Pollutant_units_hourly.csv", units);
  // The unit files are rewritten with only the NO_x row and read again into the project's
  // managers, so both the files and the loaded units name NO_x.
  ASSERT_TRUE(project.SummaryUnits.ReadFromCSV(
      project.Folder.PathOf("BaseInputs/Pollutant_units_summary.csv")));
  ASSERT_TRUE(project.HourlyUnits.ReadFromCSV(
      project.Folder.PathOf("BaseInputs/Pollutant_units_hourly.csv")));
  ASSERT_TRUE(RunProcessor(project, {"NO_x"}))
      << ::testing::PrintToString(ProcessorProject::Lines());
  // The leading newline anchors the start of the row, so the name must be exactly NO_x. Its
  // Construction row is 40 x 2 x 0.001 = 0.08 kg, the same as for NOx.
  const std::string text = ReadWholeFile(project.Folder.PathOf("Summary/summary.csv"));
  EXPECT_NE(
      text.find(
          "\nNO_x,Baseline,1,Construction,2020-01-05 00:00:00,2020-01-05 01:59:59,2.0,0.0800,kg\n"),
      std::string::npos)
      << text;
  // The whole-run row also keeps NO_x whole as its pollutant.
  EXPECT_NE(text.find("\nNO_x,SitesActive,NA,TOTAL,"), std::string::npos) << text;
}

TEST(PollutantProcessor, MissedLookupsAreCountedAndReported) {
  ProcessorProject project;
  const SimulationPeriod& period = FirstPeriod(project);
  // A negative speed and speeds beyond 32 bits (a state file holds no NaN; the plan's test covers
  // it).
  for (std::uint32_t hour = 0; hour < 2; ++hour) {
    for (bool site : {false, true}) {
      project.WriteState(period, site, 0, hour, 'F', BaselineFlows);
      // Link 1 to 2 gets -2.5 km/h for Baseline and 1e300 or 5e9 for Construction; links 2 to 3
      // and 3 to 1 keep usable speeds.
      project.WriteState(period, site, 0, hour, 'S',
                         {{1, 2, -2.5, hour == 0 ? 1e300 : 5e9}, {2, 3, 60, 60}, {3, 1, 30, 30}});
    }
  }
  // Both fleets have flow on link 1 to 2 (100 and 10), so each hour and scenario misses 2 cells: 2
  // x 2 hours x 2 scenarios = 8.
  ASSERT_TRUE(RunProcessor(project, {"NOx"}));
  // Two cells with flow and an unusable speed, per hour and scenario.
  EXPECT_EQ(project.Processor.GetMissedLookups(), 8u);
  EXPECT_TRUE(ProcessorProject::HasLine(
      "[WARNING!] : PollutantProcessor::DoProcessPollutant() - 8 look-up(s) of pollutant 'NOx' found no value in its "
      "tables (no entry for the year, fleet, road type, gradient or speed, or a speed that is negative, not a number "
      "or too large) and counted as 0!"));
  const std::string path = project.Folder.PathOf("BaselinePollution/NOx/" +
                                                 MakePeriodFolderName(period) + "/NOx_0_0.json");
  // A missed cell counts as 0, even with a flow of 100.
  EXPECT_EQ(HourlyCell(path, 1, 2, 0), 0.0);
  // The keys are still made, with what the other cells gave.
  EXPECT_EQ(project.Processor.GetSummaryList().count("NOx_Baseline_1_Construction"), 1u);
}

TEST(PollutantProcessor, WithoutYearMarkerThePeriodStartYearIsUsed) {
  ProcessorProject project;
  project.Timetable.Periods.clear();
  // Passing false leaves the period without a year marker, so the year falls back to the start of
  // the period's window.
  SimulationPeriod& period =
      project.AddPeriod(1, ProcessorProject::PeriodStart, ProcessorProject::PeriodEnd, false);
  WriteTwoHours(project, period);
  ASSERT_TRUE(RunProcessor(project, {"NOx"}));
  EXPECT_TRUE(ProcessorProject::HasLine(
      "[WARNING!] : PollutantProcessor::DoGlobalStartEvents() - No year marker has set the current year - using the "
      "start year of period 1 (2020)!"));
  EXPECT_EQ(project.Processor.CurrentYear, 2020u);
  EXPECT_EQ(project.Processor.GetMissedLookups(), 0u);
}

// Each clock hour of the timetable is counted by one period: the one holding the earliest
// second of the hour that any period holds.
TEST(PollutantProcessor, EachClockHourOfTheTimetableBelongsToOnePeriod) {
  struct Window {
    const char* Start;
    const char* End;
    std::vector<std::uint32_t> Hours;  // Sunday hours the period counts
  };
  // In each timetable, an hour belongs to the first period that holds any second of it. For
  // example, 10:30:00 lies in the first period, so hour 10 is its, and the period from 10:31:00
  // begins with hour 11.
  const std::vector<std::vector<Window>> timetables = {
      // A boundary at 10:30: the later period starts at 10:31, inside an hour already held.
      {{"2020-01-05 00:00:00", "2020-01-05 10:30:00", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
       {"2020-01-05 10:31:00", "2020-01-05 12:59:00", {11, 12}}},
      // The earlier period ends at 16:59:59 and the later starts at 17:00:59: 17:00:00 lies
      // in no period, and hour 17 belongs to the period that starts inside it.
      {{"2020-01-05 00:00:00",
        "2020-01-05 16:59:59",
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
       {"2020-01-05 17:00:59", "2020-01-05 19:59:00", {17, 18, 19}}},
      // A short period inside a held hour counts nothing.
      {{"2020-01-05 00:00:00", "2020-01-05 10:30:00", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
       {"2020-01-05 10:31:00", "2020-01-05 10:45:00", {}},
       {"2020-01-05 10:46:00", "2020-01-05 12:59:00", {11, 12}}},
  };
  for (const std::vector<Window>& windows : timetables) {
    ProcessorProject project;
    project.Timetable.Periods.clear();
    std::uint32_t id = 0;
    // Ids run 1, 2, 3 in window order.
    for (const Window& w : windows) project.AddPeriod(++id, w.Start, w.End, true);
    std::size_t index = 0;
    // Periods are paired with windows by position in the map's iteration order.
    for (auto& [key, period] : project.Timetable.Periods) {
      const Window& w = windows[index++];
      SCOPED_TRACE(w.Start + std::string(" - ") + w.End);
      // This fills the hour-occurrence table for this period, and the table is read before the
      // next period's call.
      ASSERT_TRUE(project.Processor.InitialiseWeeklyScalings(period));
      double total = 0.0;
      for (std::uint32_t day = 0; day < 7; ++day) {
        for (std::uint32_t hour = 0; hour < 24; ++hour) {
          const double value =
              project.Processor.GetHourOccurrenceTable().GetValue("UC1", day, hour);
          total += value;
          const bool counted =
              day == 0 && std::find(w.Hours.begin(), w.Hours.end(), hour) != w.Hours.end();
          // Day 0 is Sunday. A listed hour must read exactly 1, and every other day and hour must
          // read 0.
          EXPECT_EQ(value, counted ? 1.0 : 0.0) << day << " " << hour;
        }
      }
      // The sum over the week equals the listed hour count, so no hour is counted twice or spread
      // over other days.
      EXPECT_EQ(total, static_cast<double>(w.Hours.size()));
    }
  }
}

// Two periods with the minute's gap after 16:59:59: the hour 17 is summed once, by the later
// period, and the Hours column counts the hours summed.
TEST(PollutantProcessor, HourBegunInTheGapBetweenPeriodsIsSummedOnce) {
  ProcessorProject project;
  project.Timetable.Periods.clear();
  SimulationPeriod& early =
      project.AddPeriod(1, "2020-01-05 15:00:00", "2020-01-05 16:59:59", true);
  SimulationPeriod& late = project.AddPeriod(2, "2020-01-05 17:00:59", "2020-01-05 17:59:00", true);
  // Only the Baseline fleet on link 1 to 2 has flow in hour 17, so the late period adds no
  // Construction.
  const std::vector<StateRow> lateFlows = {{1, 2, 200, 0}, {2, 3, 0, 0}, {3, 1, 0, 0}};
  // Hours 15 and 16 lie in the early period; hour 17 is written only for the late period.
  for (std::uint32_t hour : {15u, 16u}) {
    for (bool site : {false, true}) {
      project.WriteState(early, site, 0, hour, 'F', BaselineFlows);
      project.WriteState(early, site, 0, hour, 'S', BaselineSpeeds);
    }
  }
  for (bool site : {false, true}) {
    project.WriteState(late, site, 0, 17, 'F', lateFlows);
    project.WriteState(late, site, 0, 17, 'S', BaselineSpeeds);
  }
  ASSERT_TRUE(RunProcessor(project, {"NOx"}))
      << ::testing::PrintToString(ProcessorProject::Lines());

  // Baseline fleet, Add_Mode 2: value x flow x length x 0.001, summary factor 0.001.
  const double early2 = (TableValue(false, 42.5, 0.1) * 100 * 2000 * 0.001 +
                         TableValue(true, 60, 0.1) * 50 * 250 * 0.001) *
                        2 * 0.001;                                                 // 0.20250
  // Hours 15 and 16 give (80 + 21.25) x 2 x 0.001 = 0.2025. Hour 17 alone gives 0.4 x 200 x 2000 x
  // 0.001 x 0.001 = 0.16.
  const double late1 = TableValue(false, 42.5, 0.1) * 200 * 2000 * 0.001 * 0.001;  // 0.16
  EXPECT_NEAR(early2, 0.2025, 1e-12);
  EXPECT_NEAR(late1, 0.16, 1e-12);
  // Construction, Add_Mode 1: value x flow, in the early hours only.
  const double construction = TableValue(false, 42.49, 1.0) * 10 * 2 * 0.001;  // 0.08
  // The whole-run total is 0.2025 + 0.16 + 0.08 = 0.4425 kg over 3.0 hours: two from the early
  // period and one from the late.
  const std::string summary = ReadWholeFile(project.Folder.PathOf("Summary/summary.csv"));
  // The late period counts one hour even though it starts at 17:00:59, inside an hour whose first
  // second no period holds.
  EXPECT_NE(summary.find("NOx,Baseline,2,Baseline,2020-01-05 17:00:59,2020-01-05 17:59:00,1.0,"
                         "0.1600,kg\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("NOx,Baseline,1,Baseline,2020-01-05 15:00:00,2020-01-05 16:59:59,2.0,"
                         "0.2025,kg\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("NOx,Baseline,NA,TOTAL,2020-01-01 00:00:00,2020-12-31 23:59:59,3.0," +
                         FormatString("%.4f", early2 + late1 + construction) + ",kg\n"),
            std::string::npos)
      << summary;
  // The hour's pollutant file is written once, into the later period's folder.
  EXPECT_TRUE(std::filesystem::exists(project.Folder.PathOf(
      "BaselinePollution/NOx/" + MakePeriodFolderName(late) + "/NOx_0_17.json")));
  // The early period's folder gets no hour 17, although its window ends only a minute before the
  // late one starts.
  EXPECT_FALSE(std::filesystem::exists(project.Folder.PathOf(
      "BaselinePollution/NOx/" + MakePeriodFolderName(early) + "/NOx_0_17.json")));
}

TEST(PollutantProcessor, PeriodFolderNames) {
  struct Case {
    std::uint32_t ID;
    const char* Start;
    const char* End;
    const char* Name;
  };
  // The first two rows have valid times and a nonzero ID. ID 0, or a start after the end, gives
  // UNDEFINED!.
  const Case cases[] = {
      {3, "2018-01-01 00:00:00", "2018-01-07 23:00:00", "Period_3_20180101000000_20180107230000"},
      {12, "2020-02-29 10:31:00", "2020-03-01 00:00:59", "Period_12_20200229103100_20200301000059"},
      {0, "2018-01-01 00:00:00", "2018-01-07 23:00:00", "UNDEFINED!"},  // ID 0
      {4, "2018-01-07 23:00:00", "2018-01-01 00:00:00", "UNDEFINED!"},  // inverted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SimulationPeriod period;
    period.ID = c.ID;
    // Both parses must succeed, so each UNDEFINED! row comes from the ID or the order of the
    // times, not from a bad string.
    ASSERT_TRUE(period.Period.Window.SetStartString(c.Start));
    ASSERT_TRUE(period.Period.Window.SetEndString(c.End));
    EXPECT_EQ(MakePeriodFolderName(period), c.Name);
  }
  SimulationPeriod unset;
  unset.ID = 5;
  // Only the start is set, to -1, while the ID is valid, so the start alone yields UNDEFINED!.
  unset.Period.Window.Start = -1;
  EXPECT_EQ(MakePeriodFolderName(unset), "UNDEFINED!");
}

TEST(PollutantProcessor, PeriodsAreWalkedByTimeUpToTheBreakpoint) {
  ProcessorProject project;
  project.Timetable.Periods.clear();
  project.Settings.Hourly_Outputs = false;
  // By time: ID 7, then ID 99999999, then ID 2 (never reached).
  SimulationPeriod& first =
      project.AddPeriod(7, "2020-01-05 00:00:00", "2020-01-05 00:59:59", true);
  // ID 99999999 is the breakpoint named in the warning: that period is processed, then the walk
  // stops before the later period with ID 2.
  SimulationPeriod& stop =
      project.AddPeriod(99999999, "2020-01-12 00:00:00", "2020-01-12 00:59:59", false);
  project.AddPeriod(2, "2020-01-19 00:00:00", "2020-01-19 00:59:59", false);
  for (SimulationPeriod* period : {&first, &stop}) {
    for (bool site : {false, true}) {
      project.WriteState(*period, site, 0, 0, 'F', {{1, 2, 100, 0}});
      project.WriteState(*period, site, 0, 0, 'S', {{1, 2, 42.5, 0}});
    }
  }
  ASSERT_TRUE(RunProcessor(project, {"NOx"}))
      << ::testing::PrintToString(ProcessorProject::Lines());
  EXPECT_TRUE(ProcessorProject::HasLine(
      "[WARNING!] : PollutantProcessor::DoProcessPollutant() - Max. period breakpoint (99999999) reached!"));
  // The trailing space keeps the search from matching a period whose ID merely begins with 2.
  EXPECT_EQ(ProcessorProject::Lines().end(),
            std::find_if(ProcessorProject::Lines().begin(), ProcessorProject::Lines().end(),
                         [](const std::string& line) {
                           return line.find("PROCESSING PERIOD 2 ") != std::string::npos;
                         }));
  // Summary keys read Pollutant_Scenario_PeriodID_Fleet.
  const auto& summary = project.Processor.GetSummaryList();
  EXPECT_EQ(summary.count("NOx_Baseline_7_TOTAL"), 1u);
  EXPECT_EQ(summary.count("NOx_Baseline_99999999_TOTAL"), 1u);
  EXPECT_EQ(summary.count("NOx_Baseline_2_TOTAL"), 0u);
}

// A failure in an hour: the run fails with the cause and the hour's line, and no summary is
// written.
struct FailureCase {
  const char* Name;
  // Prepare runs on a freshly built project before the processor and may rewrite its files or its
  // timetable.
  std::function<void(ProcessorProject&, const SimulationPeriod&)> Prepare;
  std::vector<std::string> Pollutants;
  // Lines expected, with "<F>" for the period's baseline traffic folder.
  std::vector<std::string> Lines;
};

TEST(PollutantProcessor, FailuresStopTheRunWithTheirMessages) {
  const std::vector<FailureCase> cases = {
      {"missing flow file",
       [](ProcessorProject& p, const SimulationPeriod& period) {
         WriteTwoHours(p, period);
         // Hour 0 still reads, so the run fails at hour 1 of the baseline traffic, as the second
         // expected line shows.
         std::filesystem::remove(p.TrafficFolder(period, false) + "/0_1_F.json");
       },
       {"NOx"},
       {"[FATAL!] : PollutantProcessor::DoProcessHourOfDay() - Failed to read flow state from '<F>/0_1_F.json' - No "
        "such file or directory!",
        "[INFO] : PollutantProcessor::DoProcessPeriod() - Failure when processing baseline traffic for day 0, hour 1!"}},
      {"link missing from the network",
       [](ProcessorProject& p, const SimulationPeriod& period) {
         WriteTwoHours(p, period);
         // Hour 0 of the baseline gets a link 7 to 8 that the road network lacks.
         p.WriteState(period, false, 0, 0, 'F', {{1, 2, 100, 10}, {7, 8, 1, 1}});
         p.WriteState(period, false, 0, 0, 'S', {{1, 2, 50, 50}, {7, 8, 50, 50}});
       },
       {"NOx"},
       {"[FATAL!] : PollutantProcessor::CalculateNetworkEmissions() - Invalid pointer to link '7_8'!",
        "[ERROR!] : PollutantProcessor::DoProcessHourOfDay() - Calculation failed!",
        "[INFO] : PollutantProcessor::DoProcessPeriod() - Failure when processing baseline traffic for day 0, hour 0!"}},
      {"speed file of another shape",
       [](ProcessorProject& p, const SimulationPeriod& period) {
         WriteTwoHours(p, period);
         // The site scenario's hour 0 gets one speed row against three flow rows, so the two
         // states differ in shape.
         p.WriteState(period, true, 0, 0, 'S', {{1, 2, 50, 50}});
       },
       {"NOx"},
       {"[FATAL!] : PollutantProcessor::DoProcessHourOfDay() - Speed state '<S>/0_0_S.json' does not hold the links "
        "and fleets of flow state '<S>/0_0_F.json'!",
        "[INFO] : PollutantProcessor::DoProcessPeriod() - Failure when processing site traffic for day 0, hour 0!"}},
      {"fleet with flow but no table",
       [](ProcessorProject& p, const SimulationPeriod& period) {
         WriteTwoHours(p, period);
         // The table file keeps only the Baseline fleet, while Construction still has flow.
         p.Write("FleetPolTables/NOx_processed_fleets.json",
                 "{\"Object_Count\": 1, \"Objects\": [" +
                     emissions_test::TableObject("Baseline", 2, 0.1) + "]}\n");
       },
       {"NOx"},
       {"[FATAL!] : PollutantProcessor::CalculateNetworkEmissions() - Invalid pointer to pollution lookup table for "
        "class 'Construction'!"}},
      {"pollutant table missing",
       [](ProcessorProject& p, const SimulationPeriod& period) { WriteTwoHours(p, period); },
       {"NOx", "CO"},
       {"[ERROR!] : PollutantProcessor::LoadPollutantTable() - Failed to read pollutant table "
        "'<P>/FleetPolTables/CO_processed_fleets.json' - No such file or directory!"}},
      {"period ID 0",
       [](ProcessorProject& p, const SimulationPeriod&) {
         p.Timetable.Periods.clear();
         // The timetable's only period has ID 0, which CreatePeriodDirectories refuses.
         p.AddPeriod(0, ProcessorProject::PeriodStart, ProcessorProject::PeriodEnd, true);
       },
       {"NOx"},
       {"[ERROR!] : PollutantProcessor::CreatePeriodDirectories() - Period 0 has an invalid time window or ID - "
        "refused!",
        "[ERROR!] : PollutantProcessor::CreatePeriodDirectories() - Failed to create directories for 'NOx_baseline' "
        "pollutant outputs!"}},
      {"summary file that cannot be written",
       [](ProcessorProject& p, const SimulationPeriod& period) {
         WriteTwoHours(p, period);
         // A directory at the summary path makes its write fail. This is the one case where that
         // path exists afterwards.
         std::filesystem::create_directories(p.Folder.PathOf("Summary/summary.csv"));
       },
       {"NOx"},
       {"[ERROR!] : PollutantProcessor::WriteSummaryToFile() - Failed to write summary output file "
        "'<P>/Summary/summary.csv' - Is a directory!"}},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ProcessorProject project;
    const SimulationPeriod& period = FirstPeriod(project);
    // Taken before Prepare, which may replace the period.
    const std::vector<std::pair<std::string, std::string>> markers = {
        {"<F>", project.TrafficFolder(period, false)},
        {"<S>", project.TrafficFolder(period, true)},
        {"<P>", project.Folder.Text()}};
    c.Prepare(project, period);
    // Every case must make the run return false, whichever step failed.
    EXPECT_FALSE(RunProcessor(project, c.Pollutants));
    for (std::string line : c.Lines) {
      for (const auto& [marker, value] : markers) {
        // Each pass searches from the start again, so every occurrence of the marker is replaced.
        for (std::size_t at = line.find(marker); at != std::string::npos; at = line.find(marker)) {
          line.replace(at, marker.size(), value);
        }
      }
      // On a miss, the expected line and every collected line are printed.
      EXPECT_TRUE(ProcessorProject::HasLine(line))
          << line << "\n"
          << ::testing::PrintToString(ProcessorProject::Lines());
    }
    // That case leaves a directory at the summary path, so the absence check would fail for it.
    if (std::string(c.Name) != "summary file that cannot be written") {
      EXPECT_FALSE(std::filesystem::exists(project.Folder.PathOf("Summary/summary.csv")));
    }
  }
}

}  // namespace

namespace {

// Speeds that cannot be rounded into 32 bits miss the table instead of
// wrapping into a huge speed (which would pick the top speed bin).
TEST(LinkEmissionPlan, UnusableSpeedsMissTheTable) {
  // BuildLinks, BindTables and PrepareYear all run before any look-up; PrepareYear picks the year
  // whose entries GetDataIndex searches, as the 2019 check at the end shows.
  ProcessorProject project;
  LinkEmissionPlan plan;
  ASSERT_TRUE(plan.BuildLinks(project.RoadNetwork.Links));
  PollutantTableManager tables;
  ASSERT_TRUE(
      tables.ReadFromFile(project.Folder.PathOf("FleetPolTables/NOx_processed_fleets.json")));
  plan.BindTables(tables);
  plan.PrepareYear(2020);
  const std::uint32_t slot = plan.FindSlot("baseline");  // the natural comparison
  ASSERT_NE(slot, LinkEmissionPlan::NoEntry);
  // A fleet that is not in the table has no slot.
  EXPECT_EQ(plan.FindSlot("Bus"), LinkEmissionPlan::NoEntry);
  struct Case {
    double Speed;
    std::uint32_t Index;  // link (1, 2), Urban: bins of 10 km/h from 10
  };
  // 4294967295.4 rounds to 4294967295, the largest uint32, and lands in the top bin 10.
  // 4294967295.5 rounds to 4294967296, which does not fit, so it misses. Speeds 4 and 0 fall in
  // bin 0, while negative, NaN and infinite speeds miss.
  const Case cases[] = {
      {42.5, 3},
      {42.49, 3},
      {4.0, 0},
      {1000.0, 10},
      {0.0, 0},
      {-0.1, LinkEmissionPlan::NoEntry},
      {-2.5, LinkEmissionPlan::NoEntry},
      {std::numeric_limits<double>::quiet_NaN(), LinkEmissionPlan::NoEntry},
      {std::numeric_limits<double>::infinity(), LinkEmissionPlan::NoEntry},
      {4294967295.4, 10},
      {4294967295.5, LinkEmissionPlan::NoEntry},
      {5e9, LinkEmissionPlan::NoEntry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Speed);
    EXPECT_EQ(plan.GetDataIndex(slot, 0, c.Speed), c.Index);
  }
  // A year outside the table misses every cell.
  plan.PrepareYear(2019);
  // 2019 is outside the table, so even the 42.5 km/h cell that gave index 3 in 2020 now misses.
  EXPECT_EQ(plan.GetDataIndex(slot, 0, 42.5), LinkEmissionPlan::NoEntry);
}

}  // namespace
