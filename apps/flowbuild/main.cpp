// FlowBuild: runs a project's weekly base traffic table and writes the traffic
// states of a base week, Network.json and Base_traffic_table.json into the
// project's BaseWeek folder (DoProcessing does all three, so that its final
// lines come after the last file is on the disk).
//
//   FlowBuild -path <project folder> [-nopause] [-useshps] [-uselogs]

#include "apps/flowbuild/FlowBuild.h"
#include "core/ErrorManager.h"
#include "frame/ProgramFrame.h"
#include "loading/InputTableSteps.h"
#include "loading/TimelineSteps.h"

namespace {

constexpr ProgramTexts FlowBuildTexts{
    .Name = "FlowBuild",
    .WordCountMessage = "Incorrect number of command line arguments - we need at least two!",
};

}  // namespace

int main(int argc, char* argv[]) {
  ProgramFrame frame(FlowBuildTexts);
  // An empty word after -path is no project folder: nothing may be read from
  // or written to the root of the file system.
  CommandLineOptions options;
  options.Path(ProjectPath, CommandLineOptions::Need::ANonEmptyWord).Shapefiles();
  if (!frame.ReadCommandLine(options, argc, argv)) return frame.Finish(false);

  return frame.Finish(frame.RunChain({
      LoadAndCheckSimulationSettings,
      LoadAndCheckNetworkTables,
      LoadAndCheckScalings,
      LoadAndCheckWeeklyTrafficTable,
      DoProcessing,
  }));
}
