// FlowBuild's command line: how the words are read and which runs end before
// any step starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/CaseNames.h"
#include "tests/e2e/flowbuild/FlowBuildSupport.h"

namespace {

using flowbuild_test::Line;
using flowbuild_test::ProjectCopy;

// One FlowBuild run: the words passed, the exit status expected, whole lines that must appear and
// texts that no line may contain. Name also names the test instance.
struct CommandCase {
  const char* Name;
  std::vector<std::string> Words;  // {P} is a project folder
  int ExitStatus;
  // Compared with whole output lines. Only the first {P} in each line is replaced.
  std::vector<std::string> Lines;   // present
  std::vector<std::string> Absent;  // texts no line holds
};

class FlowBuildCommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(FlowBuildCommandLine, ReadsTheWordsAsTheProgramDocuments) {
  const CommandCase& c = GetParam();
  // A default ProjectCopy has only an empty BaseWeek, so a run that gets as far as the settings
  // fails to read them and ends with status 1.
  const ProjectCopy project;
  std::vector<std::string> words;
  for (std::string word : c.Words) {
    // Only a word that is exactly {P} is replaced.
    if (word == "{P}") word = project.Path().string();
    words.push_back(word);
  }
  const rtc_test::ProgramRun run =
      rtc_test::RunProgram(flowbuild_test::FlowBuildExecutable(), words);
  EXPECT_EQ(run.ExitStatus, c.ExitStatus) << run.Output;
  for (std::string line : c.Lines) {
    const std::size_t at = line.find("{P}");
    if (at != std::string::npos) line.replace(at, 3, project.Path().string());
    EXPECT_TRUE(run.HasLine(line)) << line << "\n" << run.Output;
  }
  // Absent texts match anywhere within a line, so an absent "Attempting" shows that no input step
  // began.
  for (const std::string& text : c.Absent)
    EXPECT_TRUE(run.LinesWith(text).empty()) << text << "\n" << run.Output;
  // No case, however far it gets, leaves a file in BaseWeek.
  EXPECT_TRUE(project.OutputNames().empty());
}

// The cases show that an empty word after -path counts as no path, and that -path takes the next
// word even when it looks like an option. They also show that upper-case options are accepted and
// that an unknown option is warned about and ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowBuildCommandLine,
    ::testing::Values(
        CommandCase{"NoArguments",
                    {},
                    1,
                    {Line("FATAL!", "main",
                          "Incorrect number of command line arguments - we need at least two!")},
                    {"Attempting"}},
        CommandCase{"PathLast",
                    {"-nopause", "-path"},
                    1,
                    {Line("FATAL!", "main", "No project path set!")},
                    {"Attempting"}},
        CommandCase{"EmptyPath",
                    {"-path", "", "-nopause"},
                    1,
                    {Line("FATAL!", "main", "No project path set!")},
                    {"Attempting"}},
        CommandCase{"CapitalPath",
                    {"-PATH", "{P}", "-NOPAUSE", "-speedflow"},
                    1,
                    {Line("INFO", "main", "'-path' set - '{P}'."),
                     Line("WARNING!", "main", "Unknown option '-speedflow' ignored!"),
                     Line("INFO", "LoadAndCheckSimulationSettings",
                          "Attempting to read '{P}/BaseInputs/Simulation_settings.csv'...")},
                    {"LoadAndCheckVehicles", "'-speedflow' set"}},
        CommandCase{"PathTakesTheNextWord",
                    {"-path", "-nopause"},
                    1,
                    {Line("INFO", "main", "'-path' set - '-nopause'.")},
                    {}},
        CommandCase{
            "ShapefileFlag",
            {"-path", "{P}", "-useshps", "-nopause"},
            1,
            {Line("INFO", "main", "'-useshps' set - reading links and nodes from shapefiles.")},
            {}}),
    rtc_test::NameByMember<&CommandCase::Name>());

// With -uselogs the run's lines go to log.txt in the project folder as well,
// after its head of command-line reports.
TEST(FlowBuildLog, UseLogsWritesTheProjectLog) {
  const ProjectCopy project;
  // Run puts -path and -nopause before -uselogs. The empty project fails at the settings, so the
  // run ends with status 1.
  const rtc_test::ProgramRun run = project.Run({"-uselogs"});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string log = flowbuild_test::ReadText(project.Path() / "log.txt");
  // The search starts at "] [CMD_ARGS]", leaving whatever precedes it on the log line unpinned.
  EXPECT_NE(log.find("] [CMD_ARGS] : '-path' set - '" + project.Path().string() + "'."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("] [CMD_ARGS] : '-uselogs' set - echoing output to 'log.txt'."),
            std::string::npos)
      << log;
  // The failing read is logged too, not only the command-line reports.
  EXPECT_NE(
      log.find("[ERROR!] : Simulation::ReadFromCSV() - Failed to open '" + project.Path().string() +
               "/BaseInputs/Simulation_settings.csv' file - No such file or directory!"),
      std::string::npos)
      << log;
}

}  // namespace
