// FlowBuild on the bundled example "Town", checked against what the test
// computes itself from the example's tables: every period and fleet has its
// state, assigned flows are conserved at every junction, the Frank-Wolfe
// periods are at equilibrium, scaled periods are their source times the
// factor, zero periods are zero, and a second run writes the same bytes.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "network/Network.h"
#include "tests/e2e/flowbuild/FlowBuildSupport.h"
#include "tests/e2e/flowbuild/TownNetwork.h"

namespace {

namespace fs = std::filesystem;
using flowbuild_test::Line;
using flowbuild_test::LinkKey;
using flowbuild_test::ProjectCopy;

// One "Entry" line of the example's weekly table.
struct Entry {
  int Day = 0;
  int Time = 0;
  std::string Fleet;
  std::string Code;
  std::vector<std::string> Fields;

  [[nodiscard]] std::string OutputName() const {
    return std::to_string(Day) + "_" + std::to_string(Time) + "_" + Fleet + ".json";
  }
};

std::vector<Entry> ReadEntries(const fs::path& table) {
  std::vector<Entry> entries;
  for (const auto& fields : flowbuild_test::ReadCSVRows(table)) {
    if (fields.empty() || fields[0] != "Entry") continue;
    entries.push_back(
        Entry{std::stoi(fields[1]), std::stoi(fields[2]), fields[3], fields[4], fields});
  }
  return entries;
}

// The example is run once for every test of the suite.
class TownRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_project = new ProjectCopy(flowbuild_test::ExampleProject());
    s_run = new rtc_test::ProgramRun(s_project->Run());
  }
  static void TearDownTestSuite() {
    delete s_run;
    delete s_project;
    s_run = nullptr;
    s_project = nullptr;
  }

  static const ProjectCopy& Project() { return *s_project; }
  static const rtc_test::ProgramRun& Run() { return *s_run; }
  static std::map<LinkKey, double> Output(const std::string& name) {
    return flowbuild_test::ColumnByLink(flowbuild_test::ReadState(Project().Outputs() / name));
  }
  static double PCUValue(const std::string& name) {
    const TrafficState state = flowbuild_test::ReadState(Project().Outputs() / name);
    return state.PCU_Values.empty() ? 0.0 : state.PCU_Values[0];
  }

 private:
  static ProjectCopy* s_project;
  static rtc_test::ProgramRun* s_run;
};

ProjectCopy* TownRun::s_project = nullptr;
rtc_test::ProgramRun* TownRun::s_run = nullptr;

TEST_F(TownRun, SucceedsAndReportsItsStagesAndOutputs) {
  ASSERT_EQ(Run().ExitStatus, 0) << Run().Output;
  const std::string project = Project().Path().string();
  for (
      const std::string& line : {
          std::string("[INFO] : BaseTrafficProcessor::DoProcessing() - Model Periods:\t5"),
          std::string("[INFO] : BaseTrafficProcessor::DoProcessing() - Scale Periods:\t43"),
          std::string("[INFO] : BaseTrafficProcessor::DoProcessing() - Model Entries:\t13"),
          std::string("[INFO] : BaseTrafficProcessor::DoProcessing() - Scale Entries:\t129"),
          std::string(
              "[INFO] : BaseTrafficProcessor::DoModelGraphRequirements() - Created forward network graph."),
          Line("FINAL", "DoProcessing", "Check '" + project + "/BaseWeek' for outputs."),
          Line("INFO", "WriteNetworkToFile", "Written '" + project + "/BaseWeek/Network.json'!"),
          Line("INFO", "WriteBaseTrafficTableToFile",
               "Written '" + project + "/BaseWeek/Base_traffic_table.json'!"),
      }) {
    EXPECT_TRUE(Run().HasLine(line)) << line << "\n" << Run().Output;
  }
  EXPECT_EQ(Run().LinesWith("PROCESSING COMPLETE: Elapsed time: ").size(), 1U);
  EXPECT_TRUE(Run().LinesWith("ERROR!").empty()) << Run().Output;
  EXPECT_TRUE(Run().LinesWith("FATAL!").empty()) << Run().Output;
  // The network is written before the table, after all processing; the run
  // is reported complete only after both, as its last two lines.
  const auto network = Run().LinesWith("Network.json'!");
  const auto table = Run().LinesWith("Base_traffic_table.json'!");
  ASSERT_EQ(network.size(), 1U);
  ASSERT_EQ(table.size(), 1U);
  const std::vector<std::string> lines = Run().Lines();
  ASSERT_GE(lines.size(), 5U);
  EXPECT_EQ(lines[lines.size() - 5], network[0]);
  EXPECT_EQ(lines[lines.size() - 4], table[0]);
  EXPECT_EQ(lines[lines.size() - 3].rfind(Line("FINAL", "DoProcessing", "PROCESSING COMPLETE"), 0),
            0U);
  EXPECT_EQ(lines[lines.size() - 2],
            Line("FINAL", "DoProcessing", "Check '" + project + "/BaseWeek' for outputs."));
  // The frame's end: a line end before colour 15, and no prompt without a terminal.
  EXPECT_EQ(lines.back(), "");
}

TEST_F(TownRun, WritesOneStatePerPeriodAndFleet) {
  const std::vector<Entry> entries = ReadEntries(Project().Inputs() / "Weekly_traffic.csv");
  ASSERT_EQ(entries.size(), 144U);
  for (const Entry& entry : entries) {
    EXPECT_TRUE(fs::exists(Project().Outputs() / entry.OutputName())) << entry.OutputName();
  }
  EXPECT_EQ(Project().OutputNames().size(), entries.size() + 2);
  EXPECT_TRUE(fs::exists(Project().Outputs() / "Network.json"));
  EXPECT_TRUE(fs::exists(Project().Outputs() / "Base_traffic_table.json"));
}

TEST_F(TownRun, AssignedAndRoutedFlowsAreConservedAtEveryJunction) {
  const flowbuild_test::TableNetwork network(Project().Inputs());
  for (const Entry& entry : ReadEntries(Project().Inputs() / "Weekly_traffic.csv")) {
    if (entry.Code == "ZER" || entry.Code == "SCA") continue;
    SCOPED_TRACE(entry.OutputName());
    const auto flows = Output(entry.OutputName());
    double total = 0.0;
    for (const auto& [link, flow] : flows) total += flow;
    EXPECT_GT(total, 0.0);
    EXPECT_LT(network.LargestImbalance(flows), 0.01);
  }
}

// With the costs of the total PCU flows present when the Frank-Wolfe action
// ran (its own and those of the pre-load and fixed-route actions before it),
// the assigned fleet's total travel time is within 1% of the shortest-path one.
TEST_F(TownRun, FrankWolfePeriodsAreAtEquilibrium) {
  const flowbuild_test::TableNetwork network(Project().Inputs());
  const std::vector<Entry> entries = ReadEntries(Project().Inputs() / "Weekly_traffic.csv");
  for (const Entry& entry : entries) {
    if (entry.Code != "FWO") continue;
    SCOPED_TRACE(entry.OutputName());
    const auto flows = Output(entry.OutputName());
    std::map<LinkKey, double> pcu;
    const double ownPCU = PCUValue(entry.OutputName());
    for (const auto& [link, flow] : flows) pcu[link] += flow * ownPCU;
    for (const Entry& other : entries) {
      if (other.Day != entry.Day || other.Time != entry.Time) continue;
      if (other.Code != "PRE" && other.Code != "FIX") continue;
      const double otherPCU = PCUValue(other.OutputName());
      for (const auto& [link, flow] : Output(other.OutputName())) pcu[link] += flow * otherPCU;
    }
    const auto demand = flowbuild_test::ReadDemand(Project().Inputs() / (entry.Fields[6] + ".csv"),
                                                   std::stod(entry.Fields[5]));
    const double gap = flowbuild_test::RelativeGap(network, flows, pcu, demand);
    EXPECT_GE(gap, -1e-9);
    EXPECT_LT(gap, 0.01);
  }
}

TEST_F(TownRun, ScaledPeriodsAreTheirSourceTimesTheFactorAndZeroPeriodsAreZero) {
  for (const Entry& entry : ReadEntries(Project().Inputs() / "Weekly_traffic.csv")) {
    SCOPED_TRACE(entry.OutputName());
    const auto output = Output(entry.OutputName());
    if (entry.Code == "ZER") {
      for (const auto& [link, value] : output) EXPECT_EQ(value, 0.0);
    } else if (entry.Code == "SCA") {
      const double factor = std::stod(entry.Fields[5]);
      const std::string source =
          entry.Fields[9] + "_" + entry.Fields[10] + "_" + entry.Fields[11] + ".json";
      const auto original = Output(source);
      ASSERT_EQ(original.size(), output.size());
      for (const auto& [link, value] : output) {
        EXPECT_NEAR(value, original.at(link) * factor, 1e-3) << link.first << "_" << link.second;
      }
    }
  }
}

// Identical inputs give identical base-week files, byte for byte.
TEST_F(TownRun, SecondRunWritesTheSameFiles) {
  const ProjectCopy again(flowbuild_test::ExampleProject());
  const rtc_test::ProgramRun run = again.Run();
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  ASSERT_EQ(again.OutputNames(), Project().OutputNames());
  // The table names its home folder, the project folder of its run.
  const auto text = [](const ProjectCopy& project, const std::string& name) {
    std::string content = flowbuild_test::ReadText(project.Outputs() / name);
    const std::string home = project.Path().string();
    for (std::size_t at = content.find(home); at != std::string::npos;
         at = content.find(home, at)) {
      content.replace(at, home.size(), "<project>");
    }
    return content;
  };
  for (const std::string& name : Project().OutputNames()) {
    EXPECT_TRUE(text(again, name) == text(Project(), name)) << name;
  }
}

// With -useshps the nodes and links come from shapefiles written from the
// example's tables; the base week is the same as from the CSV tables.
TEST_F(TownRun, ShapefileInputsGiveTheSameBaseWeek) {
  const ProjectCopy shapes(flowbuild_test::ExampleProject());
  {
    Network network;
    ASSERT_TRUE(network.Nodes.ReadFromCSV((shapes.Inputs() / "Nodes.csv").string()));
    ASSERT_TRUE(network.Links.ReadFromCSV((shapes.Inputs() / "Links.csv").string()));
    ASSERT_TRUE(network.BindLinksToNodes(false));
    ASSERT_TRUE(network.BindLinksToNodes(0.0));
    const std::string folder = shapes.Inputs().string() + "/";
    ASSERT_TRUE(network.Nodes.WriteToShapeFile(folder, true));
    ASSERT_TRUE(network.Links.WriteToShapeFile(folder, true, false, 1.0));
  }
  fs::remove(shapes.Inputs() / "Nodes.csv");
  fs::remove(shapes.Inputs() / "Links.csv");
  const rtc_test::ProgramRun run = shapes.Run({"-useshps"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  const std::string project = shapes.Path().string();
  EXPECT_TRUE(run.HasLine(Line("INFO", "LoadAndCheckNodes",
                               "Attempting to read '" + project + "/BaseInputs/Nodes'...")));
  EXPECT_TRUE(run.HasLine(
      Line("INFO", "LoadAndCheckNodes",
           "Found 16 network node definition(s) in '" + project + "/BaseInputs/Nodes.shp'.")));
  EXPECT_TRUE(run.HasLine(
      Line("INFO", "LoadAndCheckLinks",
           "Found 42 network link definition(s) in '" + project + "/BaseInputs/Links.shp'.")));
  for (const char* name :
       {"0_7_Baseline.json", "0_12_HGV.json", "0_17_Site_HGV.json", "1_20_Baseline.json"}) {
    EXPECT_EQ(flowbuild_test::ReadText(shapes.Outputs() / name),
              flowbuild_test::ReadText(Project().Outputs() / name))
        << name;
  }
}

}  // namespace
