// FlowBuild on copies of the bundled example in which one input is broken:
// the run ends with exit status 1 after the failing step's own message, later
// steps do not start, and BaseWeek holds no output at all.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/CaseNames.h"
#include "tests/e2e/flowbuild/FlowBuildSupport.h"

namespace {

namespace fs = std::filesystem;
using flowbuild_test::Line;
using flowbuild_test::ProjectCopy;

// One way of breaking a single input of the example, and the messages the run must then give.
struct BrokenInput {
  const char* Name;
  std::string File;  // under BaseInputs
  // "-" removes the file, "/" puts a folder in its place, "->" a link that
  // names nothing, "|" a pipe, "s/old/new/" edits the example's text,
  // anything else replaces it.
  std::string Change;
  // Expected lines are matched whole and in order, though other lines may come between them.
  std::vector<std::string> Lines;  // {P} is the project folder; in this order
  // Empty skips this check.
  std::string NotStarted;          // a step whose lines must not appear
};

// Applies c.Change to the copy's input file. For "s/Junction/Roundabout/" the pattern runs from
// index 2 to the next slash ("Junction"), and the replacement runs from there to the last
// character ("Roundabout"). The pattern is a regular expression that cannot itself hold a slash,
// and every match in the file is replaced.
void Apply(const ProjectCopy& project, const BrokenInput& c) {
  const fs::path file = project.Inputs() / c.File;
  if (c.Change.rfind("s/", 0) == 0) {
    const std::size_t middle = c.Change.find('/', 2);
    const std::string from = c.Change.substr(2, middle - 2);
    // The length size - middle - 2 leaves out the closing slash: 22 - 10 - 2 = 10 characters in
    // the example above.
    const std::string to = c.Change.substr(middle + 1, c.Change.size() - middle - 2);
    const std::string text = flowbuild_test::ReadText(file);
    flowbuild_test::WriteText(file, std::regex_replace(text, std::regex(from), to));
    return;
  }
  // Removing whatever is there first lets a folder, link or pipe take the file's place, and leaves
  // the file simply gone for "-".
  fs::remove_all(file);
  if (c.Change == "/") {
    fs::create_directories(file);
  } else if (c.Change == "->") {
    // The link names the same path plus ".gone", which does not exist, so the link dangles.
    fs::create_symlink(file.string() + ".gone", file);
  } else if (c.Change == "|") {
    // A failed ASSERT here returns only from Apply, which is why the test wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
  } else if (c.Change != "-") {
    // The change text itself becomes the whole file, e.g. a header and a one-field line.
    flowbuild_test::WriteText(file, c.Change);
  }
}

class FlowBuildLoadingFailure : public ::testing::TestWithParam<BrokenInput> {};

TEST_P(FlowBuildLoadingFailure, EndsWithStatusOneAndWritesNothing) {
  const BrokenInput& c = GetParam();
  const ProjectCopy project(flowbuild_test::ExampleProject());
  // Stops the test if Apply could not make the pipe.
  ASSERT_NO_FATAL_FAILURE(Apply(project, c));
  const rtc_test::ProgramRun run = project.Run();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::vector<std::string> lines = run.Lines();
  // The index just after the previous match. Each expected line is searched from here, so the
  // lines must appear in the listed order.
  std::size_t from = 0;
  for (const std::string& raw : c.Lines) {
    std::string expected = raw;
    // Every {P} in the line is replaced, not just the first.
    for (std::size_t at = expected.find("{P}"); at != std::string::npos;
         at = expected.find("{P}")) {
      expected.replace(at, 3, project.Path().string());
    }
    std::size_t at = from;
    while (at < lines.size() && lines[at] != expected) ++at;
    // A missing line ends the test and prints the whole output.
    ASSERT_LT(at, lines.size()) << "missing: " << expected << "\n" << run.Output;
    from = at + 1;
  }
  if (!c.NotStarted.empty()) {
    // Any line naming the step as "FlowBuild::Step()" means that step began.
    EXPECT_TRUE(run.LinesWith("FlowBuild::" + c.NotStarted + "()").empty()) << run.Output;
  }
  EXPECT_TRUE(run.LinesWith("PROCESSING COMPLETE").empty());
  // The failure leaves BaseWeek empty, as in a run that never got to write.
  EXPECT_TRUE(project.OutputNames().empty())
      << "BaseWeek holds " << project.OutputNames().size() << " files";
}

// Passed to Line as the level, giving "[FATAL!] : FlowBuild::...".
const std::string Fatal = "FATAL!";

// Cases follow the order of the loading steps, each naming the next step as the one that must not
// start. The last ones fail inside processing, before the network is written.
INSTANTIATE_TEST_SUITE_P(
    Steps, FlowBuildLoadingFailure,
    ::testing::Values(
        BrokenInput{
            "SettingsMissing",
            "Simulation_settings.csv",
            "-",
            {"[ERROR!] : Simulation::ReadFromCSV() - Failed to open '{P}/BaseInputs/Simulation_settings.csv' "
             "file - No such file or directory!"},
            "LoadAndCheckVehicles"},
        BrokenInput{
            "SettingsBadLine",
            "Simulation_settings.csv",
            "Keyword,Value\nStart\n",
            {"[ERROR!] : Simulation::ReadFromCSV() - Line 2, Parsed 1 fields, but expected at least 2!"},
            "LoadAndCheckVehicles"},
        BrokenInput{
            "VehiclesMissing",
            "Vehicles_sim_table.csv",
            "-",
            {Line(Fatal, "LoadAndCheckVehicles",
                  "Failed to read '{P}/BaseInputs/Vehicles_sim_table.csv' - No such file or "
                  "directory!")},
            "LoadAndCheckFleets"},
        BrokenInput{
            "FleetsBadLine",
            "Fleets_sim_table.csv",
            "s/Baseline,Cars vans and motorcycles,Car_Petrol_Euro4,2015,2035,0.1400/Baseline,Cars,Car_Petrol_Euro4,2015/",
            {Line(Fatal, "LoadAndCheckFleets",
                  "Failed to open '{P}/BaseInputs/Fleets_sim_table.csv'!")},
            "LoadAndCheckSpeedFlowCurves"},
        BrokenInput{
            "FleetOfUnknownVehicle",
            "Fleets_sim_table.csv",
            "s/Motorcycle_Petrol/Scooter/",
            {"[ERROR!] : Fleet::CheckFleet() - Fleet 'Baseline' has undefined vehicle type 'Scooter'!"},
            "LoadAndCheckSpeedFlowCurves"},
        BrokenInput{"CurvesUnreadable",
                    "Speed_flow_curves.csv",
                    "/",
                    {Line(Fatal, "LoadAndCheckSpeedFlowCurves",
                          "Failed to read '{P}/BaseInputs/Speed_flow_curves.csv' - Is a "
                          "directory!")},
                    "LoadAndCheckNodes"},
        BrokenInput{
            "NodesBadLine",
            "Nodes.csv",
            "s/Junction/Roundabout/",
            {Line(Fatal, "LoadAndCheckNodes", "Failed to read '{P}/BaseInputs/Nodes.csv'!")},
            "LoadAndCheckLinks"},
        BrokenInput{
            "LinksMissing",
            "Links.csv",
            "-",
            {Line("INFO", "LoadAndCheckLinks", "Attempting to read '{P}/BaseInputs/Links'..."),
             Line(Fatal, "LoadAndCheckLinks",
                  "Failed to read '{P}/BaseInputs/Links.csv' - No such file or directory!")},
            "LoadAndCheckScalings"},
        BrokenInput{
            "WeeklyScalingFleetMismatch",
            "Weekly_scaling.csv",
            "s/\nHGV,[^\n]*//",
            {Line(
                Fatal, "LoadAndCheckScalings",
                "Fleets defined in the fleet manager don't match those defined in the weekly scaling "
                "table!")},
            "LoadAndCheckWeeklyTrafficTable"},
        BrokenInput{"AnnualScalingUnreadable",
                    "Annual_scaling.csv",
                    "/",
                    {Line("INFO", "LoadAndCheckScalings", "Read monthly scaling factors - OK!"),
                     Line(Fatal, "LoadAndCheckScalings",
                          "Failed to read '{P}/BaseInputs/Annual_scaling.csv' - Is a directory!")},
                    "LoadAndCheckWeeklyTrafficTable"},
        BrokenInput{"WeeklyTrafficMissing",
                    "Weekly_traffic.csv",
                    "-",
                    {Line(Fatal, "LoadAndCheckWeeklyTrafficTable",
                          "Failed to read '{P}/BaseInputs/Weekly_traffic.csv' - No such file or "
                          "directory!")},
                    "DoProcessing"},
        BrokenInput{
            "WeeklyTrafficBadEntry",
            "Weekly_traffic.csv",
            "s/Entry,0,3,Baseline,SCA/Entry,0,3,Baseline,XYZ/",
            {"[FATAL!] : BaseTrafficTable::ReadFromCSV() - Line 18, Invalid action code 'XYZ', or failed to "
             "allocate memory to action!",
             Line(Fatal, "LoadAndCheckWeeklyTrafficTable",
                  "Failed to read '{P}/BaseInputs/Weekly_traffic.csv'!")},
            "DoProcessing"},
        BrokenInput{
            "WeeklyTrafficFleetMismatch",
            "Weekly_traffic.csv",
            "s/Site_HGV/Site_lorries/",
            {"[FATAL!] : BaseTrafficProcessor::DoProcessing() - Fleets defined in the fleet manager don't "
             "match those defined in the weekly traffic table!"},
            "WriteNetworkToFile"},
        // A demand file is checked as its reader opens it: whatever stands in its place, the
        // message says why it cannot be read, and no pipe is waited on.
        BrokenInput{
            "DemandMatrixMissing",
            "AM_peak_cars.csv",
            "-",
            {"[ERROR!] : BaseTrafficTable::IsValidEntry() - Invalid or non-existant file 'AM_peak_cars.csv' "
             "in period entry '0_7' - No such file or directory!",
             "[FATAL!] : BaseTrafficProcessor::DoProcessing() - Invalid traffic table!"},
            "WriteNetworkToFile"},
        BrokenInput{
            "DemandMatrixDanglingLink",
            "AM_peak_cars.csv",
            "->",
            {"[ERROR!] : BaseTrafficTable::IsValidEntry() - Invalid or non-existant file 'AM_peak_cars.csv' "
             "in period entry '0_7' - No such file or directory!",
             "[FATAL!] : BaseTrafficProcessor::DoProcessing() - Invalid traffic table!"},
            "WriteNetworkToFile"},
        BrokenInput{
            "DemandMatrixFolder",
            "AM_peak_cars.csv",
            "/",
            {"[ERROR!] : BaseTrafficTable::IsValidEntry() - Invalid or non-existant file 'AM_peak_cars.csv' "
             "in period entry '0_7' - Is a directory!",
             "[FATAL!] : BaseTrafficProcessor::DoProcessing() - Invalid traffic table!"},
            "WriteNetworkToFile"},
        BrokenInput{
            "DemandMatrixPipe",
            "AM_peak_cars.csv",
            "|",
            {"[ERROR!] : BaseTrafficTable::IsValidEntry() - Invalid or non-existant file 'AM_peak_cars.csv' "
             "in period entry '0_7' - Not a plain file!",
             "[FATAL!] : BaseTrafficProcessor::DoProcessing() - Invalid traffic table!"},
            "WriteNetworkToFile"}),
    rtc_test::NameByMember<&BrokenInput::Name>());

// An output that cannot be written (a folder in its place): an ERROR that names the file and the
// system's reason, a run that failed, and the folder left as it was with no temporary file
// beside it. A traffic state's failure ends the processing, so that neither Network.json nor the
// table is written after it.
struct UnwritableOutput {
  const char* Name;
  std::string File;  // in BaseWeek
  // The single expected ERROR. {F} is replaced once with the full path of the folder put in the
  // file's place.
  std::string Line;  // the ERROR; {F} is the file's path
  // True only where the network write itself fails, so processing finished first.
  bool Processed;    // the processing succeeded before the write
};

class FlowBuildOutputFailure : public ::testing::TestWithParam<UnwritableOutput> {};

TEST_P(FlowBuildOutputFailure, EndsTheRunWithAnErrorNamingTheFileAndTheReason) {
  const UnwritableOutput& c = GetParam();
  const ProjectCopy project(flowbuild_test::ExampleProject());
  const fs::path file = project.Outputs() / c.File;
  // A folder at the output's path makes that write fail, while the run otherwise sees the full
  // example.
  fs::create_directories(file);
  const rtc_test::ProgramRun run = project.Run();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  std::string expected = c.Line;
  expected.replace(expected.find("{F}"), 3, file.string());
  // Only one line may mention the file followed by a quote, so no "Written" line or other report
  // names it.
  EXPECT_EQ(run.LinesWith(c.File + "'"), std::vector<std::string>{expected}) << run.Output;
  EXPECT_TRUE(run.LinesWith("PROCESSING COMPLETE").empty()) << run.Output;
  EXPECT_TRUE(run.LinesWith("Base_traffic_table.json").empty()) << run.Output;
  // Network.json is mentioned exactly when processing finished. For the NetworkFile case, that
  // mention is the ERROR itself.
  EXPECT_EQ(run.LinesWith("Network.json").empty(), !c.Processed) << run.Output;
  // The folder standing in for the output is still a folder after the run.
  EXPECT_TRUE(fs::is_directory(file));
  // No entry whose name starts with a dot is left in BaseWeek.
  for (const std::string& name : project.OutputNames()) EXPECT_NE(name.front(), '.') << name;
}

// One case per writer: the network file after processing, plus one traffic state for each of three
// action kinds (preload, scaled and zero).
INSTANTIATE_TEST_SUITE_P(
    Files, FlowBuildOutputFailure,
    ::testing::Values(
        UnwritableOutput{
            "NetworkFile", "Network.json",
            Line("ERROR!", "WriteNetworkToFile", "Failed to write '{F}' - Is a directory!"), true},
        UnwritableOutput{"ModelPeriodState", "0_7_Site_HGV.json",
                         "[ERROR!] : PreloadAssignmentEntry::WriteOutputData() - Failed to write "
                         "output to '{F}' - Is a directory!",
                         false},
        UnwritableOutput{"ScalePeriodState", "0_5_HGV.json",
                         "[ERROR!] : ScaledAssignmentEntry::WriteOutputData() - Failed to write "
                         "output to '{F}' - Is a directory!",
                         false},
        UnwritableOutput{"ZeroPeriodState", "0_0_Site_HGV.json",
                         "[ERROR!] : ZeroAssignmentEntry::WriteOutputData() - Failed to write "
                         "output to '{F}' - Is a directory!",
                         false}),
    rtc_test::NameByMember<&UnwritableOutput::Name>());

}  // namespace
