// EmitCalc run as a program on copies of a small project (tests/data/emitcalc/Project):
// three links, the fleets Baseline and Construction (the site's), NOx and Noise
// tables, one timetable period of two Sunday hours whose flow and speed states
// the tests write. Checked: the command line, the summary rows and hours
// against hand computations, the hourly files, and failures with exit status 1.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/StringUtils.h"
#include "network/TrafficState.h"
#include "tests/common/HeldFile.h"
#include "tests/e2e/common/RunProgram.h"

namespace fs = std::filesystem;
using rtc_test::HeldFile;
using rtc_test::ProgramRun;
using rtc_test::RunProgram;
using rtc_test::TemporaryFolder;

namespace {

// The tests run the built EmitCalc binary as a separate process, found under the build's binary
// folder, and judge it only by its exit status, its log lines and the files it leaves.
const std::string Program = std::string(RTC_BIN_DIR) + "/EmitCalc";
// The fixture is never changed in place: SetUp copies it into each test's temporary folder, and
// every test works on that copy.
const std::string Fixture = std::string(RTC_TEST_DATA) + "/emitcalc/Project";
// Hourly traffic inputs are written into this folder and outputs are read from a folder of the
// same name. The program looks for period 1's states here, so a different name leaves its inputs
// missing.
constexpr char PeriodFolder[] = "Period_1_20200105000000_20200105015959";

// One link, from node A to node B, with a value for each fleet. WriteState puts Baseline in column
// 0 and Construction in column 1, the same order as its fleet list.
struct Row {
  std::uint64_t A, B;
  double Baseline, Construction;
};
// The summary's hand computation uses link 1_2 (flows 100 and 10) and link 2_3 (flows 50 and 0).
// Link 3_1 is a connector, and its emissions come out as zero even at flow 500.
const std::vector<Row> BaselineFlows = {{1, 2, 100, 10}, {2, 3, 50, 0}, {3, 1, 500, 500}};
// Speeds are written with units km/h. Baseline and site speeds match on every link except the
// Construction speed of 2_3.
const std::vector<Row> BaselineSpeeds = {{1, 2, 42.5, 42.49}, {2, 3, 60, 60}, {3, 1, 30, 30}};
// Only the Construction flows differ from the baseline. That gives site-active Construction 4 x 30
// + 18 x 20 = 480 g per hour, so 480 x 2 hours x 0.001 = 0.96 kg in the summary.
const std::vector<Row> SiteFlows = {{1, 2, 100, 30}, {2, 3, 50, 20}, {3, 1, 500, 500}};
// Link 2_3 carries the site's Construction traffic at 75 km/h here, against 60 in the baseline.
const std::vector<Row> SiteSpeeds = {{1, 2, 42.5, 42.49}, {2, 3, 60, 75}, {3, 1, 30, 30}};

// Reads the whole file in binary mode, so bytes and line endings come back exactly as written. The
// summary and HeldFile comparisons rely on this.
std::string ReadText(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Builds the expected form of a log line. For example, Line("INFO", "EmitCalc::main", "x") gives
// "[INFO] : EmitCalc::main() - x".
std::string Line(const std::string& level, const std::string& place, const std::string& message) {
  return "[" + level + "] : " + place + "() - " + message;
}

// Each test gets its own temporary copy of the project, with all eight hourly traffic states
// already written before the test body runs.
class EmitCalcProgramTest : public ::testing::Test {
 protected:
  // Writes 2 scenarios x 2 hours x (flow, speed) = 8 state files into the period folder. The
  // outputs checked later are computed from these files.
  void SetUp() override {
    fs::copy(Fixture, Project(), fs::copy_options::recursive);
    for (std::uint32_t hour = 0; hour < 2; ++hour) {
      WriteState("BaselineTraffic", hour, 'F', BaselineFlows);
      WriteState("BaselineTraffic", hour, 'S', BaselineSpeeds);
      WriteState("SiteActiveTraffic", hour, 'F', SiteFlows);
      WriteState("SiteActiveTraffic", hour, 'S', SiteSpeeds);
    }
  }

  // Every path a test touches is under this copy, never under the fixture itself.
  [[nodiscard]] fs::path Project() const { return m_folder.Path() / "Project"; }
  // A copy of the project in `folder`, for a case that spoils it.
  [[nodiscard]] fs::path CopyProjectInto(const TemporaryFolder& folder) const {
    // The copy is taken from this test's project, not from the fixture, so it already holds the
    // states written in SetUp. The case then spoils it without touching the test's own copy.
    const fs::path project = folder.Path() / "Project";
    fs::copy(Project(), project, fs::copy_options::recursive);
    return project;
  }

  // Builds a state for two fleets with one key per row, fills its flat table and writes
  // "0_<hour>_<kind>.json". Kind 'F' gives units "veh" and any other kind "km/h". A failed ASSERT
  // here returns only from this helper, and gtest then records the failure.
  void WriteState(const std::string& scenario, std::uint32_t hour, char kind,
                  const std::vector<Row>& rows) const {
    TrafficState state("Hour", kind == 'F' ? "veh" : "km/h", "2020-01-05 00:00:00",
                       "2020-01-05 01:59:59");
    std::vector<std::string> keys;
    // Keys take the form "A_B", so row {1, 2, ...} becomes "1_2". GetLinkIndex looks up rows by
    // these keys below.
    for (const Row& row : rows) keys.push_back(std::to_string(row.A) + "_" + std::to_string(row.B));
    ASSERT_TRUE(state.SetFleetList({"Baseline", "Construction"}));
    ASSERT_TRUE(state.SetLinkKeys(keys));
    // One PCU value per fleet, both 1.0, in the same order as the fleet list.
    state.PCU_Values.assign(2, 1.0);
    // The table is flat, with rows x 2 cells. Every cell is set to zero first, so each index that
    // Cell reaches already exists.
    state.Data.assign(rows.size() * 2, 0.0);
    for (const Row& row : rows) {
      // The row index comes from the key lookup, not from the row's position in the vector, so the
      // order of rows does not matter.
      state.Cell(state.GetLinkIndex(row.A, row.B), 0) = row.Baseline;
      state.Cell(state.GetLinkIndex(row.A, row.B), 1) = row.Construction;
    }
    // create_directories does nothing when the folder already exists. The loop in SetUp reaches
    // the same folder eight times.
    const fs::path folder = Project() / scenario / PeriodFolder;
    fs::create_directories(folder);
    // Hour 1 of a flow state gives "0_1_F.json". The leading 0 is the day, as the program's own
    // message "for day 0, hour 1" shows.
    ASSERT_TRUE(state.WriteToFile((folder / FormatString("0_%u_%c.json", hour, kind)).string()));
  }

  // Replaces one line of a project file that starts with `start`.
  void ReplaceLine(const std::string& file, const std::string& start,
                   const std::string& line) const {
    // The whole file is read into memory before the same path is truncated and rewritten, so
    // reading never sees a half-written file.
    const fs::path path = Project() / file;
    std::istringstream text(ReadText(path));
    std::string out;
    // rfind(start, 0) == 0 is a prefix test. Every matching line is replaced, not only the first,
    // and each line is written back ending in "\n".
    for (std::string current; std::getline(text, current);)
      out += (current.rfind(start, 0) == 0 ? line : current) + "\n";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
  }

  // No time limit is passed here, unlike the failure cases, which pass 20 seconds to RunProgram.
  [[nodiscard]] ProgramRun Run(const std::vector<std::string>& words) const {
    return RunProgram(Program, words);
  }
  // pollutants is the -pols word as given, for example "*" for every table or "NOx" for one.
  [[nodiscard]] ProgramRun RunProject(const std::string& pollutants) const {
    return Run({"-path", Project().string(), "-pols", pollutants, "-nopause"});
  }

  // The temporary folder lives as long as the test object, and Project() lies inside it.
  TemporaryFolder m_folder{"emitcalc"};
};

TEST_F(EmitCalcProgramTest, WholeRunWritesTheSummaryAndHourlyStatesOfEveryPollutant) {
  // "*" selects every pollutant table, which the "Processing ALL pollutants." line below confirms.
  const ProgramRun run = RunProject("*");
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  const std::string project = Project().string();
  EXPECT_TRUE(
      run.HasLine(Line("INFO", "EmitCalc::CheckPollutantsExist", "Processing ALL pollutants.")));
  EXPECT_TRUE(run.HasLine(
      Line("INFO", "PollutantProcessor::DoProcessPollutant", "PROCESSING POLLUTANT: 'NOx'")));
  EXPECT_TRUE(run.HasLine(
      Line("INFO", "PollutantProcessor::DoProcessPollutant", "PROCESSING POLLUTANT: 'Noise'")));
  EXPECT_TRUE(run.HasLine(Line("INFO", "PollutantProcessor::DoProcessPeriod",
                               "PROCESSING PERIOD 1 [2020-01-05 00:00:00 - 2020-01-05 01:59:59]")));
  // The elapsed time differs from run to run, so only the count of lines with this text is
  // checked: exactly one.
  EXPECT_EQ(run.LinesWith("PROCESSING COMPLETE: Elapsed time: ").size(), 1u);
  EXPECT_TRUE(run.HasLine(
      Line("FINAL", "EmitCalc::DoProcessing", "Check '" + project + "/BaselinePollution',")));
  EXPECT_TRUE(run.HasLine(
      Line("FINAL", "EmitCalc::DoProcessing", "'" + project + "/SiteActivePollution', and")));
  EXPECT_TRUE(run.HasLine(
      Line("FINAL", "EmitCalc::DoProcessing", "'" + project + "/Summary' for outputs.")));

  // By hand: Baseline (flow and length) 0.4 x 100 x 2000 m + 1.7 x 50 x 250 m (polyline) = 101.25
  // g, Construction (flow) 4 x 10 = 40 g, site-active 4 x 30 + 18 x 20 = 480 g; two hours, 0.001
  // kg/g.
  const std::string window = ",2020-01-05 00:00:00,2020-01-05 01:59:59,2.0,";
  // The whole run counts the hours it summed: the period's two.
  const std::string year = ",2020-01-01 00:00:00,2020-12-31 23:59:59,2.0,";
  // The comparison is byte for byte, so row order, four decimals and the trailing newline all
  // count. Baseline NOx, for example, is 101.25 g x 2 hours x 0.001 = 0.2025 kg, and the TOTAL is
  // 0.2025 + 0.08 = 0.2825. The site-active scenario appears as "SitesActive".
  EXPECT_EQ(ReadText(Project() / "Summary/summary.csv"),
            "Pollutant,Scenario,Period,Fleet,Start,End,Hours,Value,Units\n"
            "NOx,Baseline,1,Baseline" +
                window +
                "0.2025,kg\n"
                "NOx,Baseline,1,Construction" +
                window +
                "0.0800,kg\n"
                "NOx,Baseline,1,TOTAL" +
                window +
                "0.2825,kg\n"
                "NOx,Baseline,NA,TOTAL" +
                year +
                "0.2825,kg\n"
                "NOx,SitesActive,1,Baseline" +
                window +
                "0.2025,kg\n"
                "NOx,SitesActive,1,Construction" +
                window +
                "0.9600,kg\n"
                "NOx,SitesActive,1,TOTAL" +
                window +
                "1.1625,kg\n"
                "NOx,SitesActive,NA,TOTAL" +
                year + "1.1625,kg\n");

  // Checks 2 pollutants x 2 scenarios x 2 hours = 8 files named "<pollutant>_0_<hour>.json". NOx
  // is in g and Noise in dB(A).
  for (const char* pollutant : {"NOx", "Noise"}) {
    for (const char* scenario : {"BaselinePollution", "SiteActivePollution"}) {
      for (std::uint32_t hour = 0; hour < 2; ++hour) {
        const fs::path file = Project() / scenario / pollutant / PeriodFolder /
                              FormatString("%s_0_%u.json", pollutant, hour);
        SCOPED_TRACE(file.string());
        TrafficState state;
        ASSERT_TRUE(state.ReadFromFile(file.string()));
        EXPECT_EQ(state.Key, pollutant);
        EXPECT_EQ(state.Units, std::string(pollutant) == "NOx" ? "g" : "dB(A)");
      }
    }
  }
  // Hour 0 of the site-active NOx state holds per-link, per-fleet grams for that hour, not the
  // two-hour sum.
  TrafficState site;
  ASSERT_TRUE(site.ReadFromFile(
      (Project() / "SiteActivePollution/NOx" / PeriodFolder / "NOx_0_0.json").string()));
  // Baseline on link 1_2: 0.4 x 100 x 2 km (2000 m) = 80 g.
  EXPECT_DOUBLE_EQ(site.Cell(site.GetLinkIndex(1, 2), 0), 80.0);
  // Construction on link 2_3 at the site flow of 20: 18 x 20 = 360 g.
  EXPECT_DOUBLE_EQ(site.Cell(site.GetLinkIndex(2, 3), 1), 360.0);
  EXPECT_DOUBLE_EQ(site.Cell(site.GetLinkIndex(3, 1), 0), 0.0);  // connector
}

TEST_F(EmitCalcProgramTest, WithoutHourlyOutputsOnlyTheSummaryIsWritten) {
  // Turns hourly outputs off in the settings of this test's copy. Only the summary should then be
  // written.
  ReplaceLine("BaseInputs/Simulation_settings.csv", "Hourly_Outputs", "Hourly_Outputs,FALSE");
  const ProgramRun run = RunProject("NOx");
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  // With no hourly folders to list, the closing line names only the Summary folder, and at level
  // WARNING! rather than FINAL.
  EXPECT_TRUE(run.HasLine(Line("WARNING!", "EmitCalc::DoProcessing",
                               "Check '" + Project().string() + "/Summary' for outputs.")));
  // The hourly output folders are never mentioned in the log at all.
  EXPECT_TRUE(run.LinesWith("Check '" + Project().string() + "/BaselinePollution'").empty());
  // The pollutant's hourly folder is not created, not merely left empty.
  EXPECT_FALSE(fs::exists(Project() / "BaselinePollution/NOx"));
  EXPECT_TRUE(fs::exists(Project() / "Summary/summary.csv"));
}

TEST_F(EmitCalcProgramTest, ASecondRunLeavesTheFilesThatReadersHoldAsTheyWere) {
  ASSERT_EQ(RunProject("*").ExitStatus, 0);
  // Every output of the first run, held open and mapped by a reader.
  std::vector<std::unique_ptr<HeldFile>> readers;
  // Both "BaselinePollution/" and "SiteActivePollution/" contain "Pollution/". Traffic inputs and
  // the other project files match neither pattern, so they are not held.
  for (const auto& entry : fs::recursive_directory_iterator(Project())) {
    const std::string path = entry.path().string();
    if (entry.is_regular_file() && (path.find("Pollution/") != std::string::npos ||
                                    path.find("Summary/") != std::string::npos)) {
      readers.push_back(std::make_unique<HeldFile>(path));
      // Each file must be open and mapped before the second run starts, or the checks below prove
      // nothing.
      ASSERT_TRUE(readers.back()->IsHeld()) << path;
    }
  }
  // 1 summary + 2 pollutants x 2 scenarios x 2 hours = 9.
  ASSERT_EQ(readers.size(), 9u);  // the summary, 2 pollutants x 2 scenarios x 2 hours
  const std::string summary = (Project() / "Summary/summary.csv").string();
  // The attribute is checked after the second run only when setting it here succeeded.
  const bool attributes = rtc_test::SetUserAttribute(summary, "origin", "first run");

  // Twice the traffic: every output of the second run differs from the first.
  const auto doubled = [](std::vector<Row> rows) {
    // The rows are taken by value, so the shared tables stay as they are for other tests.
    for (Row& row : rows) {
      row.Baseline *= 2;
      row.Construction *= 2;
    }
    return rows;
  };
  // Only flows are doubled and speeds stay the same. Each emission that is a flow times a factor
  // therefore changes, which every output must do for the inequality check below to pass.
  for (std::uint32_t hour = 0; hour < 2; ++hour) {
    WriteState("BaselineTraffic", hour, 'F', doubled(BaselineFlows));
    WriteState("SiteActiveTraffic", hour, 'F', doubled(SiteFlows));
  }
  const ProgramRun run = RunProject("*");
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader->Path());
    // The held descriptor and mapping still show the first run's bytes while the path shows new
    // bytes. That holds only if the second run put a new file at the path and left the held one
    // unchanged.
    EXPECT_EQ(reader->ReadThroughDescriptor(), reader->FirstBytes());
    EXPECT_EQ(reader->ReadThroughMapping(), reader->FirstBytes());
    EXPECT_NE(ReadText(reader->Path()), reader->FirstBytes());
    if (attributes) {
      // The new summary does not carry the user attribute set on the first run's file.
      EXPECT_FALSE(rtc_test::HasUserAttribute(reader->Path(), "origin"));
    }
  }
  // Nothing but the outputs is left in their folders.
  for (const auto& entry : fs::recursive_directory_iterator(Project())) {
    // A name starting with '.' anywhere in the project counts as a leftover.
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

struct CommandLineCase {
  const char* Name;
  // Only the first "<P>" in each word is replaced.
  std::vector<std::string> Words;  // "<P>" is the project folder
  int ExitStatus;
  // Every listed line must appear in the output; other lines may appear as well.
  std::vector<std::string> Lines;
};

TEST_F(EmitCalcProgramTest, CommandLines) {
  // The cases cover: too few words; no -pols; -pols taking "-path" as its list and then failing to
  // find that table; option names in mixed case, where the missing CO only warns and NOx still
  // runs to status 0; an empty path; and -pols with no word after it.
  const std::vector<CommandLineCase> cases = {
      {"one word",
       {"-nopause"},
       1,
       {Line("FATAL!", "EmitCalc::main",
             "Incorrect number of command line arguments - we expect at least 3!")}},
      {"no pollutant list",
       {"-path", "<P>", "-nopause"},
       1,
       {Line("INFO", "EmitCalc::main", "'-path' set - '<P>'."),
        Line("FATAL!", "EmitCalc::main", "No pollutant list set!")}},
      {"-pols takes the next word whatever it is",
       {"-pols", "-path", "-path", "<P>", "-nopause"},
       1,
       {Line("INFO", "EmitCalc::main", "'-pols' set - '-path'."),
        Line("WARNING!", "EmitCalc::CheckPollutantsExist",
             "Couldn't find base pollutant table '-path'!"),
        Line("FATAL!", "EmitCalc::CheckPollutantsExist",
             "Failed to parse any useful information from input pollutant string!")}},
      {"option names in any case",
       {"-PATH", "<P>", "-Pols", "NOx,CO", "-nopause"},
       0,
       {Line("WARNING!", "EmitCalc::CheckPollutantsExist",
             "Couldn't find base pollutant table 'CO'!")}},
      // An empty word would make the file-system root the project folder.
      {"empty project path",
       {"-path", "", "-pols", "NOx", "-nopause"},
       1,
       {Line("FATAL!", "EmitCalc::main", "No project path set!")}},
      {"-pols as the last word",
       {"-path", "<P>", "-nopause", "-pols"},
       1,
       {Line("FATAL!", "EmitCalc::main", "No pollutant list set!")}},
  };
  // All cases run against the same project copy. Only the mixed-case one succeeds and writes
  // outputs there, and the failing cases do not depend on those outputs.
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> words = c.Words;
    for (std::string& word : words) {
      // Whole-word replacement; words such as "-path" pass through unchanged.
      if (word == "<P>") word = Project().string();
    }
    const ProgramRun run = Run(words);
    EXPECT_EQ(run.ExitStatus, c.ExitStatus) << run.Output;
    for (std::string line : c.Lines) {
      // Each expected line holds at most one "<P>", so replacing the first one is enough.
      if (const auto at = line.find("<P>"); at != std::string::npos)
        line.replace(at, 3, Project().string());
      EXPECT_TRUE(run.HasLine(line)) << line << "\n" << run.Output;
    }
  }
}

struct FailureCase {
  const char* Name;
  // Prepare spoils the case's project copy before the run.
  std::function<void(const fs::path&)> Prepare;
  std::vector<std::string> Lines;  // "<P>" is the project folder
};

TEST_F(EmitCalcProgramTest, FailuresEndWithStatusOneAndTheirMessages) {
  // Each case breaks one thing. It removes an input, puts a folder where a file is to be written
  // (so the write fails with "Is a directory"), or puts a file where a folder belongs (so creating
  // the folder fails with "Not a directory").
  const std::vector<FailureCase> cases = {
      {"missing hourly flow file",
       [](const fs::path& p) { fs::remove(p / "BaselineTraffic" / PeriodFolder / "0_1_F.json"); },
       {Line("FATAL!", "PollutantProcessor::DoProcessHourOfDay",
             std::string("Failed to read flow state from '<P>/BaselineTraffic/") + PeriodFolder +
                 "/0_1_F.json' - No such file or directory!"),
        Line("INFO", "PollutantProcessor::DoProcessPeriod",
             "Failure when processing baseline traffic for day 0, hour 1!")}},
      // A write that the system refuses names the file and the system's reason.
      {"summary file that cannot be written",
       [](const fs::path& p) { fs::create_directories(p / "Summary/summary.csv"); },
       {Line("ERROR!", "PollutantProcessor::WriteSummaryToFile",
             "Failed to write summary output file '<P>/Summary/summary.csv' - Is a directory!")}},
      {"hourly state that cannot be written",
       [](const fs::path& p) {
         // Only hour 1's NOx state is blocked. The run gets as far as that write, then logs the
         // file error and the hour's error.
         fs::create_directories(p / "SiteActivePollution/NOx" / PeriodFolder / "NOx_0_1.json");
       },
       {Line("ERROR!", "PollutantProcessor::WriteHourlyPollutantState",
             std::string(
                 "Failed to write hourly pollutant state file '<P>/SiteActivePollution/NOx/") +
                 PeriodFolder + "/NOx_0_1.json' - Is a directory!"),
        Line("ERROR!", "PollutantProcessor::DoProcessHourOfDay",
             "Failed to write hourly pollutant state!")}},
      {"file in place of the pollutant's output folder",
       [](const fs::path& p) {
         fs::create_directories(p / "BaselinePollution");
         // A plain file named NOx stops the period folders beneath it from being created.
         std::ofstream(p / "BaselinePollution/NOx") << "not a folder";
       },
       {Line("ERROR!", "PollutantProcessor::CreatePeriodDirectories",
             std::string("Failed to create directories for 'NOx_baseline' pollutant outputs "
                         "'<P>/BaselinePollution/NOx/") +
                 PeriodFolder + "' - Not a directory!")}},
      {"missing timetable",
       [](const fs::path& p) { fs::remove(p / "TimeTable/Timetable.json"); },
       {Line("FATAL!", "EmitCalc::LoadAndCheckSimulationEventTable",
             "Failed to read '<P>/TimeTable/Timetable.json' - No such file or directory!")}},
      {"no pollutant tables",
       [](const fs::path& p) { fs::remove_all(p / "FleetPolTables"); },
       {Line("FATAL!", "EmitCalc::CreateBaseTableVector",
             "Couldn't find any fleet pollutant tables in '<P>/FleetPolTables'!")}},
      {"missing summary unit table",
       [](const fs::path& p) { fs::remove(p / "BaseInputs/Pollutant_units_summary.csv"); },
       {Line("FATAL!", "EmitCalc::LoadAndCheckPollutantUnitSummaryManager",
             "Failed to read '<P>/BaseInputs/Pollutant_units_summary.csv' - No such file or "
             "directory!")}},
  };
  // Each case has its own temporary copy, so one case's damage never reaches the next.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TemporaryFolder folder("emitcalc-failure");
    const fs::path project = CopyProjectInto(folder);
    c.Prepare(project);
    const ProgramRun run =
        RunProgram(Program, {"-path", project.string(), "-pols", "NOx", "-nopause"});
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    // Status 1 and no completion line: the run stops rather than finishing with a partial result.
    EXPECT_TRUE(run.LinesWith("PROCESSING COMPLETE").empty());
    for (std::string line : c.Lines) {
      if (const auto at = line.find("<P>"); at != std::string::npos)
        line.replace(at, 3, project.string());
      EXPECT_TRUE(run.HasLine(line)) << line << "\n" << run.Output;
    }
    // A write that failed leaves no temporary file behind.
    for (const auto& entry : fs::recursive_directory_iterator(project)) {
      // Failed writes are checked too, and no '.'-named entry may remain anywhere in the copy.
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
  }
}

// Something other than a folder where one of the processor's folders belongs is named with what
// it is: the folder cannot be created there, but it is not missing either.
TEST_F(EmitCalcProgramTest, AFolderWithSomethingElseInItsPlaceIsNamedWithWhatItIs) {
  // Folder is the entry under the project to replace, Put makes what goes there, and Line is the
  // single expected error.
  struct Case {
    const char* Folder;
    std::function<void(const fs::path&)> Put;
    std::string Line;  // "<F>": the folder's path
  };
  // A plain file with some text, so the path exists and is not a folder.
  const auto file = [](const fs::path& f) { std::ofstream(f) << "not a folder"; };
  const std::string method = "PollutantProcessor::InitialisePaths";
  // Three kinds are used: a plain file, a FIFO made with mkfifo, and a symbolic link whose "-gone"
  // target is never created, which is reported as "a link that leads nowhere".
  const Case cases[] = {
      {"BaselinePollution", file,
       Line("ERROR!", method,
            "Base pollution output directory '<F>' does not exist - exists but is not a folder!")},
      {"SiteActivePollution", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
       Line("ERROR!", method,
            "Site pollution output directory '<F>' does not exist - exists but is not a folder!")},
      {"BaselineTraffic", file,
       Line("ERROR!", method,
            "Base traffic directory '<F>' does not exist - exists but is not a folder!")},
      {"SiteActiveTraffic", [](const fs::path& f) { fs::create_symlink(f.string() + "-gone", f); },
       Line("ERROR!", method,
            "Site traffic directory '<F>' does not exist - is a link that leads nowhere!")},
      {"Summary", file,
       Line("ERROR!", method,
            "Summary output directory '<F>' does not exist - exists but is not a folder!")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Folder);
    TemporaryFolder folder("emitcalc-folder");
    const fs::path project = CopyProjectInto(folder);
    const fs::path path = project / c.Folder;
    // The copy already has this folder, so it is removed before something else is put in its
    // place.
    fs::remove_all(path);
    c.Put(path);
    const ProgramRun run =
        RunProgram(Program, {"-path", project.string(), "-pols", "NOx", "-nopause"});
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    std::string line = c.Line;
    line.replace(line.find("<F>"), 3, path.string());
    // Exactly one ERROR! line, the expected one: no other folder is reported, and nothing else is.
    EXPECT_EQ(run.LinesWith("[ERROR!]"), std::vector<std::string>{line}) << run.Output;
    // is_directory follows links, so this is false both for the dangling link and for a folder the
    // program did not create in its place.
    EXPECT_FALSE(fs::is_directory(path));
    EXPECT_TRUE(run.LinesWith("PROCESSING COMPLETE").empty());
  }
}

// A pipe, a device or a folder where an hourly state or the timetable belongs is a failed read,
// told at once: the run never waits for a writer that will not come.
TEST_F(EmitCalcProgramTest, AnInputThatIsNoPlainFileFailsAtOnceNamingItAndWhy) {
  // File is relative to the project. Line holds two placeholders, filled in per kind.
  struct Place {
    const char* Name;
    std::string File;  // under the project
    std::string Line;  // "<F>": the file's path; "<R>": the reason
  };
  // Hour 1's flow state is read only after hour 0 has been processed. The timetable is read by
  // EmitCalc itself.
  const Place places[] = {
      {"hourly flow state", std::string("BaselineTraffic/") + PeriodFolder + "/0_1_F.json",
       Line("FATAL!", "PollutantProcessor::DoProcessHourOfDay",
            "Failed to read flow state from '<F>' - <R>!")},
      {"timetable", "TimeTable/Timetable.json",
       Line("FATAL!", "EmitCalc::LoadAndCheckSimulationEventTable", "Failed to read '<F>' - <R>!")},
  };
  struct Kind {
    const char* Name;
    std::function<void(const fs::path&)> Put;
    const char* Reason;
  };
  // Opening a FIFO for reading blocks until a writer opens it. A link to /dev/null reads as empty
  // at once. Both must be refused as "Not a plain file", and a folder as "Is a directory".
  const Kind kinds[] = {
      {"pipe", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
       "Not a plain file"},
      {"device", [](const fs::path& f) { fs::create_symlink("/dev/null", f); }, "Not a plain file"},
      {"folder", [](const fs::path& f) { fs::create_directories(f); }, "Is a directory"},
  };
  for (const Place& place : places) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(place.Name) + ", " + kind.Name);
      TemporaryFolder folder("emitcalc-input");
      const fs::path project = CopyProjectInto(folder);
      const fs::path file = project / place.File;
      fs::remove(file);
      kind.Put(file);
      // The run must end within 5 seconds, well under the 20 seconds passed to RunProgram. A read
      // that blocked on the pipe would fail this check.
      const auto started = std::chrono::steady_clock::now();
      const ProgramRun run =
          RunProgram(Program, {"-path", project.string(), "-pols", "NOx", "-nopause"},
                     std::chrono::seconds(20));
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
      EXPECT_EQ(run.ExitStatus, 1) << run.Output;
      std::string line = place.Line;
      line.replace(line.find("<F>"), 3, file.string());
      // The reason is filled in after the path, which never contains "<R>".
      line.replace(line.find("<R>"), 3, kind.Reason);
      EXPECT_TRUE(run.HasLine(line)) << line << "\n" << run.Output;
      EXPECT_TRUE(run.LinesWith("PROCESSING COMPLETE").empty());
    }
  }
}

// ---- A pollutant table that is there but cannot be read ----

// Every entry of FleetPolTables but a folder names a pollutant. One whose table cannot be read
// fails the run, naming the file and the reason, under "*" as under its own name: never a run
// that leaves the pollutant out.
TEST_F(EmitCalcProgramTest, APollutantTableThatCannotBeReadFailsTheRunNamingIt) {
  // Reason is the expected error text. A null Reason marks a folder, which the program passes over
  // instead of reading.
  struct Kind {
    const char* Name;
    // Puts the entry at `file`; `scratch` is a folder outside the project.
    std::function<void(const fs::path& file, const fs::path& scratch)> Put;
    const char* Reason;  // nullptr: a folder, which is no table
  };
  // Links are followed: a link to a pipe fails like a pipe, and a link to a folder is skipped like
  // a folder.
  const Kind kinds[] = {
      {"pipe", [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
       "Not a plain file"},
      {"link that names nothing",
       [](const fs::path& f, const fs::path& scratch) { fs::create_symlink(scratch / "gone", f); },
       "No such file or directory"},
      {"device", [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/null", f); },
       "Not a plain file"},
      {"link to a pipe",
       [](const fs::path& f, const fs::path& scratch) {
         // The pipe and folder targets are made in scratch, so FleetPolTables holds only the link
         // itself.
         ASSERT_EQ(::mkfifo((scratch / "pipe").c_str(), 0644), 0);
         fs::create_symlink(scratch / "pipe", f);
       },
       "Not a plain file"},
      {"folder", [](const fs::path& f, const fs::path&) { fs::create_directories(f); }, nullptr},
      {"link to a folder",
       [](const fs::path& f, const fs::path& scratch) {
         fs::create_directories(scratch / "tables");
         fs::create_directory_symlink(scratch / "tables", f);
       },
       nullptr},
  };
  for (const Kind& kind : kinds) {
    // Each kind is run both with "*" and with NOx named, since the two choose tables differently.
    for (const std::string& pollutants : {std::string("*"), std::string("NOx")}) {
      SCOPED_TRACE(std::string(kind.Name) + ", -pols " + pollutants);
      TemporaryFolder folder("emitcalc-table");
      const fs::path project = CopyProjectInto(folder);
      // The NOx table is replaced, while the other table (Noise) stays a plain file.
      const fs::path file = project / "FleetPolTables/NOx_processed_fleets.json";
      fs::remove(file);
      // An ASSERT inside Put returns only from the lambda. This wrapper stops the case when that
      // happens.
      ASSERT_NO_FATAL_FAILURE(kind.Put(file, folder.Path()));
      const ProgramRun run =
          RunProgram(Program, {"-path", project.string(), "-pols", pollutants, "-nopause"},
                     std::chrono::seconds(20));
      // A non-folder entry counts as a possible table alongside Noise, giving 2, for example with
      // a pipe. A folder or a link to one gives 1.
      const std::string found =
          FormatString("Found %d possible fleet pollutant tables in '%s'.",
                       kind.Reason != nullptr ? 2 : 1, (project / "FleetPolTables").c_str());
      EXPECT_TRUE(run.HasLine(Line("INFO", "EmitCalc::CreateBaseTableVector", found)))
          << run.Output;
      if (kind.Reason != nullptr) {
        EXPECT_EQ(run.ExitStatus, 1) << run.Output;
        EXPECT_TRUE(run.HasLine(
            Line("ERROR!", "PollutantProcessor::LoadPollutantTable",
                 "Failed to read pollutant table '" + file.string() + "' - " + kind.Reason + "!")))
            << run.Output;
        // The table is reported as unreadable, not as missing.
        EXPECT_TRUE(run.LinesWith("Couldn't find base pollutant table").empty()) << run.Output;
        EXPECT_TRUE(run.LinesWith("PROCESSING COMPLETE").empty()) << run.Output;
        // The run fails before any summary is written.
        EXPECT_FALSE(fs::exists(project / "Summary/summary.csv"));
      } else if (pollutants == "*") {
        // A folder is passed over: the run goes on with the other table.
        EXPECT_EQ(run.ExitStatus, 0) << run.Output;
        // NOx is passed over with no message, and Noise is processed exactly once.
        EXPECT_TRUE(run.LinesWith("PROCESSING POLLUTANT: 'NOx'").empty()) << run.Output;
        EXPECT_EQ(run.LinesWith("PROCESSING POLLUTANT: 'Noise'").size(), 1u) << run.Output;
      } else {
        // Named alone, NOx has no table, so the run warns that it is missing and exits with status
        // 1.
        EXPECT_EQ(run.ExitStatus, 1) << run.Output;
        EXPECT_TRUE(run.HasLine(Line("WARNING!", "EmitCalc::CheckPollutantsExist",
                                     "Couldn't find base pollutant table 'NOx'!")))
            << run.Output;
      }
    }
  }
}

}  // namespace
