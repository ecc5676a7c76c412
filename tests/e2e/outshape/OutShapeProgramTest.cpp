// OutShape run as a program on a copy of a small project: the hourly flow,
// speed and pollutant states of twelve monthly periods are generated, the
// program writes its tables, ADMS files and shapefiles, and GDAL's ogrinfo
// reads the shapefiles back.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "OutShapeTestSupport.h"
#include "core/TimeWindow.h"
#include "tests/e2e/common/RunProgram.h"

namespace fs = std::filesystem;
using rtc_test::ProgramRun;
using rtc_test::RunProgram;
using rtc_test::TemporaryFolder;

namespace {

const std::string Program = std::string(RTC_BIN_DIR) + "/OutShape";
const std::vector<std::string> Fleets = {"Baseline", "Construction"};

std::string Line(const std::string& level, const std::string& method, const std::string& message) {
  return "[" + level + "] : OutShape::" + method + "() - " + message;
}

// The standard output of a shell command.
std::string CommandOutput(const std::string& command) {
  std::string output;
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return output;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
    output.append(buffer, got);
  return output;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// What ogrinfo says of a shapefile: its summary lines.
std::vector<std::string> OgrSummary(const fs::path& shapefile) {
  return SplitLines(CommandOutput("ogrinfo -ro -so -al '" + shapefile.string() + "' 2>&1"));
}

// The lines that report a finished table, from their level on (a log line's time stamp left
// out), with an elapsed time of five decimals shown as "#".
std::vector<std::string> CompletionLines(const std::vector<std::string>& lines) {
  static const std::regex elapsed(R"(Elapsed time: \d+\.\d{5}ms\.$)");
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    const std::size_t level = line.find("[INFO] : ");
    if (level == std::string::npos || line.find("Processing for Phase") == std::string::npos)
      continue;
    found.push_back(std::regex_replace(line.substr(level), elapsed, "Elapsed time: #ms."));
  }
  return found;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& candidate : lines) {
    if (candidate == line) return true;
  }
  return false;
}

std::size_t CountLines(const fs::path& path) {
  const std::string text = outshape_test::ReadWholeFile(path.string());
  std::size_t count = 0;
  for (const char c : text) count += c == '\n';
  return count;
}

// Each case runs the built program on a copy of the sample project.
class OutShapeProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_project = m_folder.Path() / "Project";
    fs::copy(outshape_test::DataPath("project"), m_project, fs::copy_options::recursive);
  }

  // One period per month of 2018, each with the states of the hours of the week it holds.
  void WriteStates(bool traffic, bool pollution) {
    for (int month = 1; month <= 12; ++month) {
      TimeWindow window;
      const int lastDay = month == 2                                                ? 28
                          : (month == 4 || month == 6 || month == 9 || month == 11) ? 30
                                                                                    : 31;
      char name[64];
      std::snprintf(name, sizeof name, "Period_%d_2018%02d01000000_2018%02d%02d235900", month,
                    month, month, lastDay);
      for (const char* scenario : {"Baseline", "SiteActive"}) {
        const fs::path trafficFolder = m_project / (std::string(scenario) + "Traffic") / name;
        const fs::path pollutionFolder =
            m_project / (std::string(scenario) + "Pollution") / "NOx" / name;
        if (traffic) fs::create_directories(trafficFolder);
        if (pollution) fs::create_directories(pollutionFolder);
        for (int day = 0; day < 7; ++day) {
          for (int hour = 0; hour < 24; ++hour) {
            const std::string stem = std::to_string(day) + "_" + std::to_string(hour);
            const double flow = 10.0 * month + hour;
            if (traffic) {
              outshape_test::WriteStateFile(
                  (trafficFolder / (stem + "_F.json")).string(), Fleets,
                  {{"12_34", {flow, 1.0}}, {"34_56", {flow, 2.0}}, {"56_12", {flow, 3.0}}});
              outshape_test::WriteStateFile(
                  (trafficFolder / (stem + "_S.json")).string(), Fleets,
                  {{"12_34", {50.0, 30.0}}, {"34_56", {60.0, 40.0}}, {"56_12", {70.0, 50.0}}});
            }
            if (pollution) {
              outshape_test::WriteStateFile(
                  (pollutionFolder / ("NOx_" + stem + ".json")).string(), Fleets,
                  {{"12_34", {1.0, 3.0}}, {"34_56", {0.5, 0.5}}, {"56_12", {0.25, 0.25}}});
            }
          }
        }
      }
    }
  }

  ProgramRun Run(std::vector<std::string> options) {
    options.insert(options.begin(), {"-path", m_project.string()});
    options.push_back("-nopause");
    return RunProgram(Program, options, std::chrono::seconds(300));
  }

  TemporaryFolder m_folder{"rtc-outshape"};
  fs::path m_project;
};

TEST_F(OutShapeProgramTest, WholeRunWritesTablesADMSFilesAndShapefilesThatGDALReads) {
  WriteStates(true, true);
  const ProgramRun run = Run(
      {"-speedflow", "-ADMS", "-dumplinks", "-aspolys", "-dumpnodes", "-dumpbounds", "-uselogs"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(run.LinesWith("OVERALL PROCESSING COMPLETE").size(), 1u) << run.Output;
  EXPECT_TRUE(run.LinesWith("WARNING!").empty()) << run.Output;

  // The tables of the fleets (and All) of a pollutant or mode are written together: one line
  // tells of them, on the console and in the log.
  const std::string admsDone = "[INFO] : ADMSProcessor::DoProcessing() - Processing for Phase '";
  const std::string trafficDone =
      "[INFO] : SpeedAndFlowPostProcessor::DoProcessing() - Processing for Phase '";
  const std::vector<std::string> completions = {
      admsDone + "Baseline', Pollutant 'NOx' complete: Elapsed time: #ms.",
      admsDone + "Site Active', Pollutant 'NOx' complete: Elapsed time: #ms.",
      trafficDone + "Baseline', Mode 'Flow' complete: Elapsed time: #ms.",
      trafficDone + "Baseline', Mode 'Speed' complete: Elapsed time: #ms.",
      trafficDone + "Site Active', Mode 'Flow' complete: Elapsed time: #ms.",
      trafficDone + "Site Active', Mode 'Speed' complete: Elapsed time: #ms.",
  };
  EXPECT_EQ(CompletionLines(run.Lines()), completions) << run.Output;
  EXPECT_EQ(
      CompletionLines(SplitLines(outshape_test::ReadWholeFile((m_project / "log.txt").string()))),
      completions);

  // Shapefiles, as GDAL sees them.
  struct Shapefile {
    fs::path Path;
    const char* Geometry;
    const char* Count;
    std::vector<std::string> Fields;
  };
  const Shapefile shapefiles[] = {
      {m_project / "Links.shp",
       "Geometry: Line String",
       "Feature Count: 3",
       {"A_Node: Integer64 (10.0)", "B_Node: Integer64 (10.0)", "Name: String (64.0)",
        "Type: String (64.0)", "Cost_Cur: String (64.0)", "Pol_Type: String (64.0)",
        "Gradient: String (64.0)"}},
      {m_project / "Link_Polygons.shp",
       "Geometry: Polygon",
       "Feature Count: 3",
       {"A_Node: Integer64 (10.0)"}},
      {m_project / "Nodes.shp",
       "Geometry: Point",
       "Feature Count: 3",
       {"A_Node: Integer64 (10.0)", "Name: String (64.0)", "Type: String (64.0)"}},
      {m_project / "BaselineADMS/NOx/All/2018/All_NOx_2018_bounds.shp",
       "Geometry: Polygon",
       "Feature Count: 3",
       {"ID: Integer64 (10.0)", "Type: String (64.0)"}},
      {m_project / "SiteActiveADMS/NOx/Construction/2018/Construction_NOx_2018_bounds.shp",
       "Geometry: Polygon",
       "Feature Count: 3",
       {"ID: Integer64 (10.0)", "Type: String (64.0)"}},
  };
  for (const Shapefile& shapefile : shapefiles) {
    SCOPED_TRACE(shapefile.Path.string());
    const std::vector<std::string> summary = OgrSummary(shapefile.Path);
    EXPECT_TRUE(Contains(summary, shapefile.Geometry)) << ::testing::PrintToString(summary);
    EXPECT_TRUE(Contains(summary, shapefile.Count)) << ::testing::PrintToString(summary);
    for (const std::string& field : shapefile.Fields)
      EXPECT_TRUE(Contains(summary, field)) << field;
  }

  // One line per hour of the year in every table, and the end section of the ADMS tables.
  const std::size_t hours = 365 * 24;
  EXPECT_EQ(CountLines(m_project / "BaselineTraffic/All_Flow_2018.csv"), hours + 1);
  EXPECT_EQ(CountLines(m_project / "SiteActiveTraffic/Construction_Speed_2018.csv"), hours + 1);
  const fs::path table = m_project / "BaselineADMS/NOx/All/2018/All_NOx_2018.hfc";
  EXPECT_EQ(CountLines(table), hours + 1 + 1 + 3);
  const std::string text = outshape_test::ReadWholeFile(table.string());
  EXPECT_EQ(text.substr(0, 78),
            "Year, day, hour, , 12_34, 34_56, 56_12\n2018,1,1,,0.0010,0.0010,0.0010\n2018,1,2");
  for (const char* extension : {".eit", ".gpt", ".spt", ".tft", ".vgt", ".bds"}) {
    EXPECT_TRUE(
        fs::exists(m_project / (std::string("SiteActiveADMS/NOx/Baseline/2018/Baseline_NOx_2018") +
                                extension)));
  }
  EXPECT_TRUE(run.HasLine(
      Line("INFO", "ProcessBDSFile",
           "Written 3 '.shp' files to '" + (m_project / "BaselineADMS").string() + "'.")))
      << run.Output;
}

TEST_F(OutShapeProgramTest, WithoutOptionsOnlyTheNetworkIsLoaded) {
  const ProgramRun run = Run({});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_FALSE(fs::exists(m_project / "BaselineADMS"));
  EXPECT_FALSE(fs::exists(m_project / "Links.shp"));
  EXPECT_TRUE(run.LinesWith("LoadAndCheckLinks").size() > 0) << run.Output;
}

// A mistyped option is named and ignored: the run goes on as without it.
TEST_F(OutShapeProgramTest, AMistypedOptionIsNamedAndTheRunGoesOnWithoutIt) {
  const ProgramRun run = Run({"-ADSM"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(run.LinesWith("Unknown option"),
            std::vector<std::string>{Line("WARNING!", "main", "Unknown option '-ADSM' ignored!")})
      << run.Output;
  EXPECT_FALSE(fs::exists(m_project / "BaselineADMS"));
  EXPECT_EQ(run.LinesWith("OVERALL PROCESSING COMPLETE").size(), 1u) << run.Output;
}

// The bounds shapefile is written only beside the ADMS boundaries files: alone, -dumpbounds
// is named as ignored and the run goes on as without it.
TEST_F(OutShapeProgramTest, DumpBoundsWithoutADMSIsNamedAndIgnored) {
  const ProgramRun run = Run({"-DumpBounds", "-dumpnodes"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_EQ(run.LinesWith("-dumpbounds'"),
            (std::vector<std::string>{
                Line("INFO", "main", "'-dumpbounds' set - outputing ADMS boundaries to shapefile."),
                Line("WARNING!", "main", "'-dumpbounds' ignored without '-ADMS'!")}))
      << run.Output;
  EXPECT_TRUE(fs::exists(m_project / "Nodes.shp"));
  EXPECT_FALSE(fs::exists(m_project / "BaselineADMS"));
  EXPECT_EQ(run.LinesWith("OVERALL PROCESSING COMPLETE").size(), 1u) << run.Output;
}

TEST_F(OutShapeProgramTest, TheADMSRunStopsAtAMissingPollutionFolderAfterTheStaticFiles) {
  const ProgramRun run = Run({"-admS"});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_TRUE(run.HasLine(
      Line("ERROR!", "CreateAndCheckInputPollutantDirectories",
           "Could not find '" + (m_project / "BaselinePollution").string() + "' directory!")))
      << run.Output;
  EXPECT_TRUE(fs::exists(m_project / "SiteActiveADMS/NOx/All/2018/All_NOx_2018.vgt"));
  EXPECT_TRUE(run.LinesWith("OVERALL PROCESSING COMPLETE").empty());
}

TEST_F(OutShapeProgramTest, PollutantFolderNamesMustMatchExactly) {
  fs::create_directories(m_project / "BaselinePollution" / "nox");
  const ProgramRun run = Run({"-ADMS"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_TRUE(run.HasLine(Line("ERROR!", "CreateAndCheckInputPollutantDirectories",
                               "Could not find directory for Baseline pollutant 'NOx'.")))
      << run.Output;
}

TEST_F(OutShapeProgramTest, CommandLineFailures) {
  const ProgramRun alone = RunProgram(Program, {});
  EXPECT_EQ(alone.ExitStatus, 1);
  EXPECT_TRUE(alone.HasLine(
      Line("FATAL!", "main", "Incorrect number of command line arguments - we need at least two!")))
      << alone.Output;
  const ProgramRun noPath = RunProgram(Program, {"-speedflow", "-nopause", "-path"});
  EXPECT_EQ(noPath.ExitStatus, 1);
  EXPECT_TRUE(noPath.HasLine(Line("FATAL!", "main", "No project path set!"))) << noPath.Output;
  // An empty word would make the file-system root the project folder.
  const ProgramRun emptyPath = RunProgram(Program, {"-path", "", "-speedflow", "-nopause"});
  EXPECT_EQ(emptyPath.ExitStatus, 1);
  EXPECT_TRUE(emptyPath.HasLine(Line("FATAL!", "main", "No project path set!")))
      << emptyPath.Output;
}

}  // namespace
