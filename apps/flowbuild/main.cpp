// FlowBuild: runs a project's weekly base traffic table and writes the traffic
// states of a base week, Network.json and Base_traffic_table.json into the
// project's BaseWeek folder.
//
//   FlowBuild -path <project folder> [-nopause] [-useshps] [-uselogs]

#include <string>

#include "apps/flowbuild/FlowBuild.h"
#include "core/ErrorManager.h"
#include "frame/BasePath.h"
#include "frame/ProgramFrame.h"
#include "loading/InputTableSteps.h"
#include "loading/ModelWriters.h"
#include "loading/TimelineSteps.h"

namespace {

constexpr ProgramTexts FlowBuildTexts{
    .Name = "FlowBuild",
    .WordCountMessage = "Incorrect number of command line arguments - we need at least two!",
};

}  // namespace

int main(int argc, char* argv[]) {
  ProgramFrame frame(FlowBuildTexts);
  if (!frame.CheckWordCount(argc)) return frame.Finish(false);
  frame.ReportApplicationPath(argv[0]);

  CommandLineOptions options;
  options.Value("-path", ProjectPath, "'-path' set - '%s'.")
      .Flag("-nopause", frame.NoPause)
      .Flag("-useshps", UseShapefiles, "'-useshps' set - reading links and nodes from shapefiles.")
      .Flag("-uselogs", frame.UseLogs, "'-uselogs' set - echoing output to 'log.txt'.");
  frame.ReadOptions(options, argc, argv);
  // An empty word after -path is no project folder: nothing may be read from
  // or written to the root of the file system.
  if (!options.IsSet("-path") || ProjectPath.empty()) {
    frame.Fatal("No project path set!");
    return frame.Finish(false);
  }

  return frame.Finish(RunChain({
      CreateBasePath,
      When(frame.UseLogs, OpenLogFile),
      LoadAndCheckSimulationSettings,
      LoadAndCheckVehicles,
      LoadAndCheckFleets,
      LoadAndCheckSpeedFlowCurves,
      LoadAndCheckNodes,
      LoadAndCheckLinks,
      LoadAndCheckScalings,
      LoadAndCheckWeeklyTrafficTable,
      DoProcessing,
      WriteNetworkToFile,
      WriteBaseTrafficTableToFile,
  }));
}
