// EventPlan run as a program: the command line, the example project "Town"
// end to end with its timetable checked against period boundaries that the
// test works out itself from the example's tables, and failed runs that must
// leave the earlier outputs as they were.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/TimeWindow.h"
#include "region/Region.h"
#include "region/SimulationEventManager.h"
#include "tests/common/CSVRows.h"
#include "tests/common/CaseNames.h"
#include "tests/e2e/common/RunProgram.h"
#include "tests/e2e/eventplan/EventPlanTestSupport.h"

namespace {

namespace fs = std::filesystem;
using eventplan_test::ReadWholeFile;
using eventplan_test::Seconds;
using eventplan_test::Text;
using eventplan_test::WriteWholeFile;
using rtc_test::ReadCSVRows;

std::string Executable() { return std::string(RTC_BIN_DIR) + "/EventPlan"; }

fs::path ExampleProject() { return fs::path(RTC_TEST_DATA) / ".." / ".." / "examples" / "Town"; }

std::string Line(const std::string& level, const std::string& method, const std::string& text) {
  return "[" + level + "] : EventPlan::" + method + "() - " + text;
}

// A project folder in a temporary folder with the output folders DirSeed makes.
class ProjectCopy {
 public:
  explicit ProjectCopy(const fs::path& source) {
    fs::copy(source, Path(), fs::copy_options::recursive);
    fs::create_directories(Path() / "BaseWeek");
    fs::create_directories(Path() / "TimeTable");
  }
  [[nodiscard]] fs::path Path() const { return m_folder.Path() / "Project"; }
  [[nodiscard]] fs::path Inputs() const { return Path() / "BaseInputs"; }
  [[nodiscard]] fs::path Network() const { return Path() / "BaseWeek" / "Network.json"; }
  [[nodiscard]] fs::path Region() const { return Path() / "TimeTable" / "Region.json"; }
  [[nodiscard]] fs::path Timetable() const { return Path() / "TimeTable" / "Timetable.json"; }
  [[nodiscard]] rtc_test::ProgramRun Run() const {
    return rtc_test::RunProgram(Executable(), {"-path", Path().string(), "-nopause"},
                                std::chrono::seconds(120));
  }

 private:
  rtc_test::TemporaryFolder m_folder{"rtc-eventplan"};
};

// ---- What the example's tables say, worked out without the model library ----

struct StateSpan {
  std::int32_t Start = 0;
  std::int32_t End = 0;
  bool Outbound = false;
};

struct ExampleTimeline {
  std::int32_t Start = 0;
  std::int32_t End = 0;
  bool Annual = false;
  bool Monthly = false;
  std::vector<StateSpan> States;
  std::int32_t LastSiteEnd = 0;
};

bool IsTrue(const std::string& text) {
  std::string upper = text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper == "TRUE";
}

// The first of the month after `t` (2000-based seconds), through the calendar.
std::int32_t NextMonthStart(std::int32_t t) {
  const std::string text = Text(t);
  int year = std::stoi(text.substr(0, 4));
  int month = std::stoi(text.substr(5, 2)) + 1;
  if (month > 12) {
    month = 1;
    ++year;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-01 00:00:00", year, month);
  return Seconds(buffer);
}

ExampleTimeline ReadExample(const fs::path& inputs) {
  ExampleTimeline timeline;
  for (const auto& row : ReadCSVRows(inputs / "Simulation_settings.csv")) {
    if (row.size() < 2) continue;
    if (row[0] == "Start") timeline.Start = Seconds(row[1]);
    if (row[0] == "End") timeline.End = Seconds(row[1]);
    if (row[0] == "Use_Annual_Scale_Factors") timeline.Annual = IsTrue(row[1]);
    if (row[0] == "Use_Monthly_Scale_Factors") timeline.Monthly = IsTrue(row[1]);
  }
  std::map<int, std::int32_t> siteStarts;
  std::map<int, std::vector<StateSpan>> siteStates;
  for (const auto& row : ReadCSVRows(inputs / "Region.csv")) {
    if (row.size() < 8) continue;
    if (row[0] == "Site") {
      siteStarts[std::stoi(row[1])] = Seconds(row[5]);
      timeline.LastSiteEnd = std::max(timeline.LastSiteEnd, Seconds(row[6]));
    }
    if (row[0] == "Traffic") {
      siteStates[std::stoi(row[1])].push_back({Seconds(row[5]), Seconds(row[6]), row[7] == "Out"});
    }
  }
  for (const auto& [site, states] : siteStates) {
    timeline.States.insert(timeline.States.end(), states.begin(), states.end());
  }
  // A duplicated site runs its source's states moved to its own start.
  for (const auto& row : ReadCSVRows(inputs / "Site_duplications.csv")) {
    if (row.size() < 5 || row[0] != "Duplicate") continue;
    const int source = std::stoi(row[1]);
    const std::int32_t shift = Seconds(row[4]) - siteStarts.at(source);
    for (StateSpan state : siteStates[source]) {
      state.Start += shift;
      state.End += shift;
      timeline.States.push_back(state);
      timeline.LastSiteEnd = std::max(timeline.LastSiteEnd, state.End);
    }
  }
  return timeline;
}

// Every time at which a period boundary falls, ascending.
std::vector<std::int32_t> Boundaries(const ExampleTimeline& timeline) {
  std::set<std::int32_t> times{timeline.Start, timeline.End, timeline.LastSiteEnd};
  for (const StateSpan& state : timeline.States) {
    times.insert(state.Start);
    times.insert(state.End);
  }
  for (std::int32_t t = NextMonthStart(timeline.Start); t <= timeline.End; t = NextMonthStart(t)) {
    const bool yearStart = Text(t).substr(5, 5) == "01-01";
    if (timeline.Monthly || (timeline.Annual && yearStart)) times.insert(t);
  }
  return {times.begin(), times.end()};
}

bool IsWholeHour(std::int32_t t) { return t % 3600 == 0; }

struct ExpectedPeriod {
  std::int32_t Boundary = 0;  // the time at which the period opens
  std::string Start;
  std::string End;
};

// A boundary on a whole hour H ends the period before it at H - 60 and
// starts the next at H; any other boundary T ends it at T and starts the
// next at T + 60. The first period starts at the first boundary itself.
std::vector<ExpectedPeriod> ExpectedPeriods(const std::vector<std::int32_t>& boundaries) {
  std::vector<ExpectedPeriod> periods;
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const std::int32_t open = boundaries[i];
    const std::int32_t close = boundaries[i + 1];
    const std::int32_t start = i == 0 || IsWholeHour(open) ? open : open + 60;
    const std::int32_t end = IsWholeHour(close) ? close - 60 : close;
    periods.push_back({open, Text(start), Text(end)});
  }
  return periods;
}

// ---- The example, run once for the suite ----

class TownRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_project = new ProjectCopy(ExampleProject());
    s_run = new rtc_test::ProgramRun(s_project->Run());
  }
  static void TearDownTestSuite() {
    delete s_run;
    delete s_project;
  }
  static const ProjectCopy& Project() { return *s_project; }
  static const rtc_test::ProgramRun& Run() { return *s_run; }

  // The written timetable, read without binding its events to a region.
  static SimulationEventManager::PeriodMap ReadTimetable() {
    SimulationEventManager manager;
    manager.Use_Files = true;
    EXPECT_TRUE(manager.ReadFromFile(Project().Timetable().string()));
    return manager.Periods;
  }

 private:
  static ProjectCopy* s_project;
  static rtc_test::ProgramRun* s_run;
};

ProjectCopy* TownRun::s_project = nullptr;
rtc_test::ProgramRun* TownRun::s_run = nullptr;

TEST_F(TownRun, SucceedsAndWritesItsThreeFiles) {
  ASSERT_EQ(Run().ExitStatus, 0) << Run().Output;
  const std::string path = Project().Path().string();
  EXPECT_TRUE(Run().HasLine(
      Line("INFO", "DoTrafficCheck", "Partial traffic state period multipliers check - OK!")));
  EXPECT_TRUE(
      Run().HasLine(Line("INFO", "DoPartialTrafficStateCheck",
                         "Partial traffic state network routes compatibility check - OK!")));
  EXPECT_TRUE(Run().HasLine(
      Line("INFO", "WriteNetworkToFile", "Written '" + path + "/BaseWeek/Network.json'!")));
  EXPECT_TRUE(Run().HasLine(
      Line("INFO", "WriteRegionToFile", "Written '" + path + "/TimeTable/Region.json'!")));
  EXPECT_TRUE(Run().HasLine(
      Line("INFO", "WriteTimetableToFile", "Written '" + path + "/TimeTable/Timetable.json'!")));
  EXPECT_TRUE(
      Run().HasLine(Line("FINAL", "DoProcessing", "Check '" + path + "/TimeTable' for outputs.")));
  EXPECT_EQ(Run().LinesWith("PROCESSING COMPLETE: Elapsed time: ").size(), 1U);
  // The duplicated quarry is checked like the sites of the table.
  EXPECT_EQ(Run().LinesWith("Checking partial traffic states associated with Site").size(), 3U);
  for (const fs::path& file : {Project().Network(), Project().Region(), Project().Timetable()}) {
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  }
}

TEST_F(TownRun, PeriodsFollowTheBoundariesOfTheTables) {
  ASSERT_EQ(Run().ExitStatus, 0) << Run().Output;
  const ExampleTimeline timeline = ReadExample(Project().Inputs());
  const std::vector<ExpectedPeriod> expected = ExpectedPeriods(Boundaries(timeline));
  const SimulationEventManager::PeriodMap periods = ReadTimetable();
  ASSERT_EQ(periods.size(), expected.size());
  std::size_t i = 0;
  for (const auto& [key, period] : periods) {
    SCOPED_TRACE(i);
    const TimeWindow& window = period.Period.Window;
    EXPECT_EQ(period.ID, i + 1);
    EXPECT_EQ(window.GetStartString(), expected[i].Start);
    EXPECT_EQ(window.GetEndString(), expected[i].End);

    // The events in force: the base state, the states active from this
    // boundary on, and the markers that fall on it.
    const std::int32_t open = expected[i].Boundary;
    std::multiset<std::uint32_t> types;
    for (const SimulationEvent& event : period.Events) types.insert(event.Type);
    std::size_t inbound = 0;
    std::size_t outbound = 0;
    for (const StateSpan& state : timeline.States) {
      if (state.Start <= open && open < state.End) ++(state.Outbound ? outbound : inbound);
    }
    EXPECT_EQ(types.count(EventBaseStateStart), 1U);
    EXPECT_EQ(types.count(EventPhaseInboundStart), inbound);
    EXPECT_EQ(types.count(EventPhaseOutboundStart), outbound);
    const bool monthStart = open == timeline.Start || Text(open).substr(8) == "01 00:00:00";
    const bool yearStart = open == timeline.Start || Text(open).substr(5) == "01-01 00:00:00";
    EXPECT_EQ(types.count(EventMonthMarker), timeline.Monthly && monthStart ? 1U : 0U);
    EXPECT_EQ(types.count(EventYearMarker), timeline.Annual && yearStart ? 1U : 0U);
    ++i;
  }
}

TEST_F(TownRun, PeriodsTileTheWindowMonthByMonth) {
  ASSERT_EQ(Run().ExitStatus, 0) << Run().Output;
  const ExampleTimeline timeline = ReadExample(Project().Inputs());
  const SimulationEventManager::PeriodMap periods = ReadTimetable();
  ASSERT_FALSE(periods.empty());
  std::int32_t previousEnd = -1;
  for (const auto& [key, period] : periods) {
    const TimeWindow& window = period.Period.Window;
    SCOPED_TRACE(window.GetStartString());
    // Inside one calendar month, and at least a minute long.
    EXPECT_EQ(window.GetStartString().substr(0, 7), window.GetEndString().substr(0, 7));
    EXPECT_GE(window.End - window.Start, 60);
    if (previousEnd < 0) {
      EXPECT_EQ(window.Start, timeline.Start);
    } else if (IsWholeHour(previousEnd + 60)) {
      // An End of H - 60: the next period starts at the whole hour H.
      EXPECT_EQ(window.Start, previousEnd + 60);
    } else {
      // Any other End: one minute after it, so nothing overlaps and no minute is left out.
      EXPECT_EQ(window.Start, previousEnd + 60);
      EXPECT_FALSE(IsWholeHour(window.Start));
    }
    previousEnd = window.End;
  }
  EXPECT_EQ(previousEnd, IsWholeHour(timeline.End) ? timeline.End - 60 : timeline.End);
}

TEST_F(TownRun, TimetableEventsBindToTheWrittenRegion) {
  ASSERT_EQ(Run().ExitStatus, 0) << Run().Output;
  // As the emission calculation reads them: every start event of a site
  // object finds its object in the region (the duplicated site included).
  Region region;
  ASSERT_TRUE(region.ReadFromFile(Project().Region().string()));
  EXPECT_EQ(region.Objects.size(), 3U);
  SimulationEventManager manager;
  manager.RegionRef = &region;
  ASSERT_TRUE(manager.ReadFromFile(Project().Timetable().string()));
  EXPECT_TRUE(manager.CheckEvents())
      << ::testing::PrintToString(eventplan_test::MessageLines(manager));
}

// The passenger-car units of a fleet in a year from the example's tables:
// the vehicles' PCU values weighted by the fleet's shares of that year.
double FleetPCUValue(const fs::path& inputs, const std::string& fleet, int year) {
  std::map<std::string, double> vehiclePCU;
  for (const auto& row : ReadCSVRows(inputs / "Vehicles_sim_table.csv")) {
    if (row.size() >= 9 && row[0] != "ID") vehiclePCU[row[1]] = std::stod(row[8]);
  }
  const auto rows = ReadCSVRows(inputs / "Fleets_sim_table.csv");
  const auto column = std::find(rows.front().begin(), rows.front().end(), std::to_string(year));
  const auto at = static_cast<std::size_t>(column - rows.front().begin());
  double shares = 0.0;
  double weighted = 0.0;
  for (const auto& row : rows) {
    if (row.size() <= at || row[1] != fleet) continue;
    shares += std::stod(row[at]);
    weighted += std::stod(row[at]) * vehiclePCU.at(row[3]);
  }
  return shares > 0.0 ? weighted / shares : 0.0;
}

TEST_F(TownRun, RegionHoldsTheStatesPCUValues) {
  ASSERT_EQ(Run().ExitStatus, 0) << Run().Output;
  // The region is written after the periods set the states' PCU values (the
  // example's states are all of the fleet Site_HGV, in the simulation's year).
  const double expected =
      std::clamp(FleetPCUValue(Project().Inputs(), "Site_HGV", 2021), 0.0, 10.0);
  std::istringstream region(ReadWholeFile(Project().Region().string()));
  std::string line;
  std::size_t states = 0;
  while (std::getline(region, line)) {
    const std::size_t at = line.find("\"PCU_Value\": ");
    if (at == std::string::npos) continue;
    ++states;
    EXPECT_NEAR(std::stod(line.substr(at + 13)), expected, 0.005) << line;
  }
  EXPECT_EQ(states, 6U);
}

// ---- Failed runs leave the outputs of the run before them ----

class FailedRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const fs::path& file : {m_project.Network(), m_project.Region(), m_project.Timetable()}) {
      WriteWholeFile(file.string(), "earlier run\n");
    }
  }
  void ExpectEarlierOutputs() const {
    for (const fs::path& file : {m_project.Network(), m_project.Region(), m_project.Timetable()}) {
      EXPECT_EQ(ReadWholeFile(file.string()), "earlier run\n") << file;
    }
  }
  ProjectCopy m_project{ExampleProject()};
};

TEST_F(FailedRun, RouteCheckFailure) {
  // A stray entry after the quarry's inbound route.
  std::string region = ReadWholeFile((m_project.Inputs() / "Region.csv").string());
  const std::string stray =
      "Link,1,1,1,Site_HGV,2021-01-04 07:00:00,2021-06-25 16:59:59,In,23,13,2400,NA\n";
  const std::size_t at =
      region.find("Link,1,1,1,Site_HGV,2021-01-04 07:00:00,2021-06-25 16:59:59,Out");
  ASSERT_NE(at, std::string::npos);
  region.insert(at, stray);
  WriteWholeFile((m_project.Inputs() / "Region.csv").string(), region);

  const rtc_test::ProgramRun run = m_project.Run();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_TRUE(run.HasLine(
      "[WARNING!] : Network::CheckRegionPartialTrafficStates() - Processing failed - Invalid state data!"))
      << run.Output;
  EXPECT_TRUE(run.HasLine(
      Line("FATAL!", "DoPartialTrafficStateCheck",
           "Check on partial traffic states failed! - One or more routes in states cannot be "
           "applied to the network!")));
  EXPECT_TRUE(run.LinesWith("Written '").empty());
  ExpectEarlierOutputs();
}

TEST_F(FailedRun, WithoutTimeTableFolderNothingIsReplaced) {
  fs::remove_all(m_project.Path() / "TimeTable");
  const rtc_test::ProgramRun run = m_project.Run();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string path = m_project.Region().string();
  EXPECT_TRUE(run.HasLine(Line("ERROR!", "WriteRegionToFile",
                               "Failed to write '" + path + "' - No such file or directory!")))
      << run.Output;
  EXPECT_TRUE(run.LinesWith("Written '").empty());
  EXPECT_TRUE(run.LinesWith("PROCESSING COMPLETE").empty());
  EXPECT_EQ(ReadWholeFile(m_project.Network().string()), "earlier run\n");
  // No temporary file is left beside the network file.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(m_project.Path() / "BaseWeek")) {
    static_cast<void>(entry);
    ++files;
  }
  EXPECT_EQ(files, 1U);
}

// ---- The optional site duplications table ----

// Only a project with nothing at all at the table's path has no duplications. Whatever else
// stands there is read, and the run fails naming the file and the reason: never a run that
// quietly leaves the duplicated sites out.
TEST(SiteDuplications, OnlyAMissingTableMeansNone) {
  struct Case {
    const char* Name;
    std::function<void(const fs::path&)> Put;  // after the table was removed
    const char* Reason;                        // nullptr: the run goes on without duplications
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, nullptr},
      {"link that names nothing",
       [](const fs::path& file) { fs::create_symlink(file.string() + ".gone", file); },
       "No such file or directory"},
      {"pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
       "Not a plain file"},
      {"folder", [](const fs::path& file) { fs::create_directories(file); }, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const ProjectCopy project(ExampleProject());
    const fs::path file = project.Inputs() / "Site_duplications.csv";
    fs::remove(file);
    ASSERT_NO_FATAL_FAILURE(c.Put(file));
    const rtc_test::ProgramRun run = project.Run();
    if (c.Reason == nullptr) {
      EXPECT_EQ(run.ExitStatus, 0) << run.Output;
      EXPECT_TRUE(run.HasLine(
          Line("INFO", "ApplySiteDuplications",
               "No site duplications defined in '" + file.string() + "' - nothing to duplicate.")))
          << run.Output;
      // The quarry of the table alone, without its duplicate.
      EXPECT_EQ(run.LinesWith("Checking partial traffic states associated with Site").size(), 2U);
      continue;
    }
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    EXPECT_TRUE(run.HasLine(Line("FATAL!", "ApplySiteDuplications",
                                 "Failed to read '" + file.string() + "' - " + c.Reason + "!")))
        << run.Output;
    EXPECT_TRUE(run.LinesWith("No site duplications defined").empty()) << run.Output;
    EXPECT_TRUE(run.LinesWith("PROCESSING COMPLETE").empty()) << run.Output;
    EXPECT_FALSE(fs::exists(project.Timetable()));
  }
}

// ---- The command line ----

struct CommandLineCase {
  const char* Name;
  std::vector<std::string> Words;
  int ExitStatus;
  std::string ExpectedLine;
  // A text that no line may hold.
  std::string AbsentText = "never printed";
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, EndsAsExpected) {
  const CommandLineCase& c = GetParam();
  const rtc_test::ProgramRun run = rtc_test::RunProgram(Executable(), c.Words);
  EXPECT_EQ(run.ExitStatus, c.ExitStatus) << run.Output;
  EXPECT_TRUE(run.HasLine(c.ExpectedLine)) << run.Output;
  EXPECT_TRUE(run.LinesWith(c.AbsentText).empty()) << run.Output;
  EXPECT_EQ(run.Lines()[1], "//              EventPlan, Version 1.1.0                  //");
  EXPECT_EQ(run.Lines()[5], "//                Build date: 17/08/2018                  //");
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineTest,
    ::testing::Values(
        CommandLineCase{
            "NoWords",
            {},
            1,
            Line("FATAL!", "main",
                 "Incorrect number of command line arguments - we expect at least two!")},
        CommandLineCase{
            "OnlyNoPause", {"-nopause"}, 1, Line("FATAL!", "main", "No project path set!")},
        CommandLineCase{
            "PathLast", {"-nopause", "-path"}, 1, Line("FATAL!", "main", "No project path set!")},
        CommandLineCase{"CapitalsAndUnknownOptions",
                        {"-NOPAUSE", "-useshps", "-Path", "/nonexistent/project", "-USELOGS"},
                        1,
                        Line("INFO", "main", "'-uselogs' set - echoing output to 'log.txt'."),
                        "'-useshps' set"},
        // The run goes on with the first path and names the second.
        CommandLineCase{
            "SecondPathIgnored",
            {"-path", "/nonexistent/first", "-path", "/nonexistent/second", "-nopause"},
            1,
            Line("WARNING!", "main", "'-path' already set - '/nonexistent/second' ignored!"),
            "'/nonexistent/second'."}),
    rtc_test::NameByMember<&CommandLineCase::Name>());

}  // namespace
