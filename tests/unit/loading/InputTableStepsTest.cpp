// The input-table steps run on a small fixture project the way a program's
// chain runs them: one file changed per case, the step lines checked word for
// word, and the chain's result.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Pointers.h"
#include "core/StringConstants.h"
#include "loading/InputTableSteps.h"
#include "loading/ProgramModel.h"
#include "tests/common/CaseNames.h"
#include "tests/unit/loading/LoadingTestSupport.h"

namespace {

namespace fs = std::filesystem;
using loading_test::CapturedLines;
using loading_test::ProjectTest;
using loading_test::RunSteps;

// The steps in the order a program chains them. The order matters: the settings give the
// simulation years that the fleets' periods are checked against, and the links bind to the
// speed-flow curves and nodes read before them. The chain stops at the first failing step, as each
// failure case's absent text shows.
const std::vector<std::function<bool()>> InputSteps = {
    LoadAndCheckSimulationSettings, LoadAndCheckVehicles, LoadAndCheckFleets,
    LoadAndCheckSpeedFlowCurves,    LoadAndCheckNodes,    LoadAndCheckLinks,
    LoadAndCheckScalings,
};

// Builds an expected step line whose class name is always FlowBuild, so a test that renames the
// program spells its lines out in full (see StepLinesCarryTheProgramName).
std::string StepLine(const std::string& level, const std::string& step, const std::string& text) {
  return "[" + level + "] : FlowBuild::" + step + "() - " + text;
}
std::string Info(const std::string& step, const std::string& text) {
  return StepLine("INFO", step, text);
}
std::string Fatal(const std::string& step, const std::string& text) {
  return StepLine("FATAL!", step, text);
}

class InputTableSteps : public ProjectTest {
 protected:
  // Every test of this fixture works on the fixture project named Project.
  void SetUp() override {
    ProjectTest::SetUp();
    // Its simulation runs through 2019, inside the fleets' years 2018 to 2020.
    UseProject("Project");
  }
};

TEST_F(InputTableSteps, GoodProjectLoadsEveryTableAndBindsTheLinks) {
  // Dump is streamed only when the assertion fails, to show what the steps said.
  ASSERT_TRUE(RunSteps(InputSteps)) << loading_test::ProjectTest::Dump();
  // The node and link lines name the table without an extension while trying and with .csv once
  // found; the shapefile tests tell the two sources apart by that extension.
  ExpectLinesInOrder({
      Info("LoadAndCheckSimulationSettings",
           "Attempting to read '{P}/BaseInputs/Simulation_settings.csv'..."),
      Info("LoadAndCheckSimulationSettings", "Read simulation settings - OK!"),
      Info("LoadAndCheckVehicles", "Attempting to read '{P}/BaseInputs/Vehicles_sim_table.csv'..."),
      Info("LoadAndCheckVehicles",
           "Found 5 vehicle definition(s) in '{P}/BaseInputs/Vehicles_sim_table.csv'."),
      Info("LoadAndCheckFleets", "Attempting to read '{P}/BaseInputs/Fleets_sim_table.csv'..."),
      Info("LoadAndCheckFleets",
           "Found 2 fleet definition(s) in '{P}/BaseInputs/Fleets_sim_table.csv'!"),
      Info("LoadAndCheckSpeedFlowCurves",
           "Attempting to read '{P}/BaseInputs/Speed_flow_curves.csv'..."),
      Info("LoadAndCheckSpeedFlowCurves",
           "Found 3 speed-flow curve definition(s) in '{P}/BaseInputs/Speed_flow_curves.csv'."),
      Info("LoadAndCheckNodes", "Attempting to read '{P}/BaseInputs/Nodes'..."),
      Info("LoadAndCheckNodes",
           "Found 5 network node definition(s) in '{P}/BaseInputs/Nodes.csv'."),
      Info("LoadAndCheckLinks", "Attempting to read '{P}/BaseInputs/Links'..."),
      Info("LoadAndCheckLinks",
           "Found 8 network link definition(s) in '{P}/BaseInputs/Links.csv'."),
      Info("LoadAndCheckScalings", "Attempting to read '{P}/BaseInputs/Weekly_scaling.csv'..."),
      Info("LoadAndCheckScalings", "Read weekly scaling factors - OK!"),
      Info("LoadAndCheckScalings", "Attempting to read '{P}/BaseInputs/Monthly_scaling.csv'..."),
      Info("LoadAndCheckScalings", "Read monthly scaling factors - OK!"),
      Info("LoadAndCheckScalings", "Attempting to read '{P}/BaseInputs/Annual_scaling.csv'..."),
      Info("LoadAndCheckScalings", "Read annual scaling factors - OK!"),
  });
  // Each link must end the chain with a non-empty point list; the key is printed for any that does
  // not.
  for (const auto& entry : GlobalNetwork.Links.Objects) {
    const auto& link = *entry.second;
    EXPECT_FALSE(link.GetPointList().Points.empty()) << link.Key;
  }
  // Every handler lent by the steps was taken back.
  EXPECT_EQ(GlobalNetwork.GetHandler(), nullptr);
  // Covers the network's handler and that of each manager the steps used, the three scaling tables
  // included.
  EXPECT_EQ(GlobalNetwork.Vehicles.GetHandler(), nullptr);
  EXPECT_EQ(GlobalNetwork.Fleets.GetHandler(), nullptr);
  EXPECT_EQ(GlobalNetwork.Cost_Curves.GetHandler(), nullptr);
  EXPECT_EQ(GlobalNetwork.Nodes.GetHandler(), nullptr);
  EXPECT_EQ(GlobalNetwork.Links.GetHandler(), nullptr);
  EXPECT_EQ(GlobalNetwork.Weekly_Scalings.GetHandler(), nullptr);
  EXPECT_EQ(GlobalNetwork.Monthly_Scalings.GetHandler(), nullptr);
  EXPECT_EQ(GlobalNetwork.Annual_Scalings.GetHandler(), nullptr);
}

// The fixture's nodes and links written as shapefiles beside it, with the
// first point of link 2_3 moved north by `shift`; the CSV tables are removed.
class ShapefileInputs : public InputTableSteps {
 protected:
  // Runs only the steps the node and link tables need, that is the settings and the curves the
  // links bind to. It then moves the first point of link 2_3 by shift in Y, writes both tables as
  // shapefiles into BaseInputs, removes the CSV tables and empties the managers. A later run of
  // the full chain must then read them from the shapefiles.
  void WriteShapefiles(double shift) {
    ASSERT_TRUE(RunSteps({LoadAndCheckSimulationSettings, LoadAndCheckSpeedFlowCurves,
                          LoadAndCheckNodes, LoadAndCheckLinks}))
        << Dump();
    // The link is found by its A and B node IDs.
    StrongPtr<NetworkLink> link(GlobalNetwork.Links.FindObject({2, 3}));
    ASSERT_TRUE(link);
    // The point is taken by value, so the moved copy must be set back before the shapefile is
    // written.
    SPoint3DStruct start = link->GetPointList().GetPoint(0);
    start.Y += shift;
    ASSERT_TRUE(link->GetPointList().SetPoint(0, start));
    // The shapefiles go into BaseInputs, beside the CSV tables they replace.
    const std::string folder = Inputs().string() + "/";
    ASSERT_TRUE(GlobalNetwork.Nodes.WriteToShapeFile(folder, true));
    ASSERT_TRUE(GlobalNetwork.Links.WriteToShapeFile(folder, true, false, 1.0));
    fs::remove(Inputs() / "Nodes.csv");
    fs::remove(Inputs() / "Links.csv");
    // A program starts with empty managers; the shapefile readers add to what is there.
    GlobalNetwork.Nodes.Clear();
    GlobalNetwork.Links.Clear();
    // The lines of this preparation run are dropped, so the test's checks see only its own run.
    CapturedLines().clear();
    // Marks the project as having shapefile input for the runs that follow.
    UseShapefiles = true;
  }
};

TEST_F(ShapefileInputs, ReadNodesAndLinksFromShapefilesAndNameThemInTheFoundLines) {
  WriteShapefiles(0.0);
  // The found lines name the .shp files, and the network's binding line follows the link step.
  ASSERT_TRUE(RunSteps(InputSteps)) << Dump();
  ExpectLinesInOrder({
      Info("LoadAndCheckNodes", "Attempting to read '{P}/BaseInputs/Nodes'..."),
      Info("LoadAndCheckNodes",
           "Found 5 network node definition(s) in '{P}/BaseInputs/Nodes.shp'."),
      Info("LoadAndCheckLinks", "Attempting to read '{P}/BaseInputs/Links'..."),
      Info("LoadAndCheckLinks",
           "Found 8 network link definition(s) in '{P}/BaseInputs/Links.shp'."),
      "[INFO] : Network::BindLinksToNodes() - Successfully bound link coordinates to node positions!",
  });
  // No line may mention the removed CSV table.
  ExpectNoLineWith("Nodes.csv");
}

TEST_F(ShapefileInputs, MissingShapefileFailsTheNodeStep) {
  WriteShapefiles(0.0);
  // Only the node shapefile is removed: the node step fails with the system's reason and the link
  // step never starts.
  fs::remove(Inputs() / "Nodes.shp");
  EXPECT_FALSE(RunSteps(InputSteps));
  ExpectLinesInOrder(
      {Fatal("LoadAndCheckNodes",
             "Failed to read '{P}/BaseInputs/Nodes.shp' - No such file or directory!")});
  ExpectNoLineWith("LoadAndCheckLinks");
}

// An end point 20 units from its node is within the tolerance; beyond it the
// link is reported at WARNING and still bound (the binding succeeds).
TEST_F(ShapefileInputs, EndPointsAreCheckedAgainstTheToleranceOfTwentyUnits) {
  // A shift of 20 equals the tolerance and passes; 25 lies beyond it and draws the warning, whose
  // text holds the measured 25.00. The chain still succeeds for both.
  for (const double shift : {20.0, 25.0}) {
    SCOPED_TRACE(shift);
    // Each shift starts again from the CSV project, because WriteShapefiles builds the shapefiles
    // from the CSV tables. Shapefile input is switched off and the old project is deleted and set
    // up again.
    UseShapefiles = false;
    fs::remove_all(Project());
    UseProject("Project");
    WriteShapefiles(shift);
    EXPECT_TRUE(RunSteps(InputSteps)) << Dump();
    const std::string warning =
        "[WARNING!] : Network::BindLinksToNodes() - Link '2_3' - Start point and A-node coordinate are outside "
        "tolerance (25.00 > 20.00)!";
    // The warning may sit anywhere among the lines, so every line is compared.
    bool warned = false;
    for (const std::string& line : CapturedLines()) warned = warned || line == warning;
    EXPECT_EQ(warned, shift > 20.0) << Dump();
  }
}

// The bundled example's input tables pass every step.
TEST_F(ProjectTest, BundledExampleLoads) {
  // Uses the bundled example as the project instead of the small fixture the other tests use.
  UseProjectFrom(ExampleProject());
  ASSERT_TRUE(RunSteps(InputSteps)) << Dump();
  EXPECT_EQ(GlobalNetwork.Links.Objects.size(), 42U);
  EXPECT_EQ(GlobalNetwork.Fleets.Objects.size(), 3U);
  EXPECT_EQ(GlobalNetwork.Cost_Curves.Objects.size(), 6U);
}

// The class name of a step's lines is the program that runs it.
TEST_F(InputTableSteps, StepLinesCarryTheProgramName) {
  // The vehicle step runs on its own because it needs no earlier step; its line then names
  // EmitCalc where the others name FlowBuild.
  ProgramName = "EmitCalc";
  ASSERT_TRUE(LoadAndCheckVehicles());
  ExpectLinesInOrder(
      {"[INFO] : EmitCalc::LoadAndCheckVehicles() - Found 5 vehicle definition(s) in "
       "'{P}/BaseInputs/Vehicles_sim_table.csv'."});
}

// One changed input and what the chain then says: the step lines in order,
// and a text that no line may hold (a later step that must not start).
struct FailureCase {
  // Names the test instance through NameByMember.
  const char* Name;
  std::string File;  // under BaseInputs
  // The new content; "-" removes the file, "/" puts a folder in its place.
  std::string Content;
  // Lines expected in this order among the captured ones.
  std::vector<std::string> Lines;
  // Text that no captured line may hold; when empty, that check is skipped.
  std::string Absent;
};

// Each instance runs the whole chain on the fixture project with one file of BaseInputs replaced.
class InputTableFailures : public InputTableSteps,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(InputTableFailures, StopTheChainWithTheStepMessage) {
  const FailureCase& c = GetParam();
  const fs::path file = Inputs() / c.File;
  // The old file goes first, so that "/" can put a folder at its path and "-" leaves nothing
  // there.
  fs::remove(file);
  if (c.Content == "/") {
    fs::create_directories(file);
  } else if (c.Content != "-") {
    loading_test::WriteText(file, c.Content);
  }
  // Every case makes the chain fail; the lines show which step failed.
  EXPECT_FALSE(RunSteps(InputSteps));
  ExpectLinesInOrder(c.Lines);
  if (!c.Absent.empty()) ExpectNoLineWith(c.Absent);
}

const std::string VehiclesHeader =
    "ID,Vehicle,Name,Class,Fuel,EURO,Min_Speed,Max_Speed,PCU_Value\n";
const std::string FleetsHeader = "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2018,2019,2020\n";
const std::string NodesHeader = "ID,Name,Type,X,Y\n";
const std::string LinksHeader = "A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient\n";

// A bad settings file reports only the Simulation reader's error, with no step line. Fleets must
// cover every simulation year, so 2018 alone misses 2019. A fleet with an unknown vehicle is still
// counted before the check fails. Links bind cost curves before nodes, so an unknown node fails
// after the curve binding succeeds. The monthly and annual scaling tables must list exactly the
// fleet manager's fleets, neither more nor fewer.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputTableFailures,
    ::testing::Values(
        FailureCase{"MissingVehicles",
                    "Vehicles_sim_table.csv",
                    "-",
                    {Fatal("LoadAndCheckVehicles",
                           "Failed to read '{P}/BaseInputs/Vehicles_sim_table.csv' - No such file "
                           "or directory!")},
                    "Attempting to read '{P}/BaseInputs/Fleets"},
        FailureCase{"VehiclesFolder",
                    "Vehicles_sim_table.csv",
                    "/",
                    {Fatal("LoadAndCheckVehicles",
                           "Failed to read '{P}/BaseInputs/Vehicles_sim_table.csv' - Is a "
                           "directory!")},
                    "LoadAndCheckFleets"},
        FailureCase{
            "VehiclesBadLine",
            "Vehicles_sim_table.csv",
            VehiclesHeader +
                "1,Car_Petrol,Petrol car,Car,Petrol,Euro6,5,130,1.0\n2,Car_Diesel,Diesel\n",
            {"[ERROR!] : VehicleManager::ReadFromCSV() - Failed to initialise new vehicle, line '2'!",
             Fatal("LoadAndCheckVehicles",
                   "Failed to read '{P}/BaseInputs/Vehicles_sim_table.csv'!")},
            "LoadAndCheckFleets"},
        FailureCase{
            "VehiclesHeaderOnly",
            "Vehicles_sim_table.csv",
            VehiclesHeader,
            {Fatal(
                "LoadAndCheckVehicles",
                "Failed to read any vehicle definitions from '{P}/BaseInputs/Vehicles_sim_table.csv'!")},
            "LoadAndCheckFleets"},
        FailureCase{"MissingFleets",
                    "Fleets_sim_table.csv",
                    "-",
                    {Fatal("LoadAndCheckFleets",
                           "Failed to open '{P}/BaseInputs/Fleets_sim_table.csv' - No such file or "
                           "directory!")},
                    "LoadAndCheckSpeedFlowCurves"},
        FailureCase{
            "FleetBadLine",
            "Fleets_sim_table.csv",
            FleetsHeader + "1,Baseline,Baseline traffic,Car_Petrol,2018,2020,0.5\n",
            {Fatal("LoadAndCheckFleets", "Failed to open '{P}/BaseInputs/Fleets_sim_table.csv'!")},
            "LoadAndCheckSpeedFlowCurves"},
        FailureCase{
            "FleetOfUnknownVehicle",
            "Fleets_sim_table.csv",
            FleetsHeader + "1,Baseline,Baseline traffic,Car_Petrol,2018,2020,0.5,0.5,0.5\n"
                           "1,Baseline,Baseline traffic,Tram,2018,2020,0.5,0.5,0.5\n",
            {Info("LoadAndCheckFleets",
                  "Found 1 fleet definition(s) in '{P}/BaseInputs/Fleets_sim_table.csv'!"),
             "[ERROR!] : Fleet::CheckFleet() - Fleet 'Baseline' has undefined vehicle type 'Tram'!"},
            "LoadAndCheckSpeedFlowCurves"},
        FailureCase{
            "SettingsMissing",
            "Simulation_settings.csv",
            "-",
            {"[ERROR!] : Simulation::ReadFromCSV() - Failed to open '{P}/BaseInputs/Simulation_settings.csv' "
             "file - No such file or directory!"},
            "LoadAndCheckVehicles"},
        FailureCase{
            "SettingsBadLine",
            "Simulation_settings.csv",
            "Keyword,Value\nStart\n",
            {"[ERROR!] : Simulation::ReadFromCSV() - Line 2, Parsed 1 fields, but expected at least 2!"},
            "Read simulation settings"},
        FailureCase{
            "FleetYearsShort",
            "Fleets_sim_table.csv",
            "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2018\n"
            "1,Baseline,Baseline traffic,Car_Petrol,2018,2018,1\n",
            {Info("LoadAndCheckFleets",
                  "Found 1 fleet definition(s) in '{P}/BaseInputs/Fleets_sim_table.csv'!"),
             "[ERROR!] : FleetManager::CheckPeriods() - Time period defined for fleet 'Baseline' (2018 - 2018) "
             "does not fully cover the required range (2019 - 2019)!"},
            "LoadAndCheckSpeedFlowCurves"},
        FailureCase{
            "MissingCurves",
            "Speed_flow_curves.csv",
            "-",
            {Fatal("LoadAndCheckSpeedFlowCurves",
                   "Failed to read '{P}/BaseInputs/Speed_flow_curves.csv' - No such file or "
                   "directory!")},
            "LoadAndCheckNodes"},
        FailureCase{"MissingNodes",
                    "Nodes.csv",
                    "-",
                    {Info("LoadAndCheckNodes", "Attempting to read '{P}/BaseInputs/Nodes'..."),
                     Fatal("LoadAndCheckNodes",
                           "Failed to read '{P}/BaseInputs/Nodes.csv' - No such file or "
                           "directory!")},
                    "LoadAndCheckLinks"},
        FailureCase{
            "NodesHeaderOnly",
            "Nodes.csv",
            NodesHeader,
            {Fatal("LoadAndCheckNodes",
                   "Failed to read any network node definitions from '{P}/BaseInputs/Nodes.csv'!")},
            "LoadAndCheckLinks"},
        FailureCase{"NodeBadType",
                    "Nodes.csv",
                    NodesHeader + "1,Zone_A,Roundabout,0,0\n",
                    {Fatal("LoadAndCheckNodes", "Failed to read '{P}/BaseInputs/Nodes.csv'!")},
                    "LoadAndCheckLinks"},
        FailureCase{
            "LinksHeaderOnly",
            "Links.csv",
            LinksHeader,
            {Fatal("LoadAndCheckLinks",
                   "Failed to read any network link definitions from '{P}/BaseInputs/Links.csv'!")},
            "Successfully bound"},
        FailureCase{
            "LinkOfUnknownCurve",
            "Links.csv",
            LinksHeader + "2,3,Link,R9XX,Urban,0,Flat\n",
            {Info("LoadAndCheckLinks",
                  "Found 1 network link definition(s) in '{P}/BaseInputs/Links.csv'."),
             "[ERROR!] : Network::BindLinksToCostCurves() - Link '2_3' - Failed to bind cost curve 'R9XX'!"},
            "LoadAndCheckScalings"},
        FailureCase{
            "LinkOfUnknownNode",
            "Links.csv",
            LinksHeader + "2,9,Link,R2SA,Urban,0,Flat\n",
            {Info("LoadAndCheckLinks",
                  "Found 1 network link definition(s) in '{P}/BaseInputs/Links.csv'."),
             "[INFO] : Network::BindLinksToCostCurves() - Successfully bound links to cost curves!",
             "[ERROR!] : Network::BindLinksToNodes() - Link '2_9' - Failed obtain pointer to B-node!"},
            "LoadAndCheckScalings"},
        FailureCase{"WeeklyScalingMissing",
                    "Weekly_scaling.csv",
                    "-",
                    {Fatal("LoadAndCheckScalings",
                           "Failed to read '{P}/BaseInputs/Weekly_scaling.csv' - No such file or "
                           "directory!")},
                    "Monthly_scaling"},
        FailureCase{
            "MonthlyScalingExtraFleet",
            "Monthly_scaling.csv",
            "Fleet,Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec\n"
            "Baseline,1,1,1,1,1,1,1,1,1,1,1,1\nConstruction,1,1,1,1,1,1,1,1,1,1,1,1\n"
            "Buses,1,1,1,1,1,1,1,1,1,1,1,1\n",
            {Info("LoadAndCheckScalings", "Read weekly scaling factors - OK!"),
             Fatal(
                 "LoadAndCheckScalings",
                 "Fleets defined in the fleet manager don't match those defined in the monthly scaling "
                 "table!")},
            "Annual_scaling"},
        FailureCase{
            "AnnualScalingMissingFleet",
            "Annual_scaling.csv",
            "Fleet,2018,2019,2020\nBaseline,1,1,1\n",
            {Info("LoadAndCheckScalings", "Read monthly scaling factors - OK!"),
             Fatal(
                 "LoadAndCheckScalings",
                 "Fleets defined in the fleet manager don't match those defined in the annual scaling "
                 "table!")},
            "Read annual scaling factors"}),
    rtc_test::NameByMember<&FailureCase::Name>());

}  // namespace
