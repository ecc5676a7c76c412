// EventPlan: checks the partial traffic states of a project's region against
// the network and the weekly profiles, cuts the simulation into the periods
// of the timetable, and writes BaseWeek/Network.json, TimeTable/Region.json
// and TimeTable/Timetable.json.
//
//   EventPlan -path <project folder> [-nopause] [-uselogs]

#include "apps/eventplan/EventPlanSteps.h"
#include "core/ErrorManager.h"
#include "frame/ProgramFrame.h"
#include "loading/InputTableSteps.h"
#include "loading/TimelineSteps.h"

namespace {

constexpr ProgramTexts EventPlanTexts{
    .Name = "EventPlan",
    .BuildDate = "17/08/2018",
    .NameLineLeftBlanks = 14,
    .WordCountMessage = "Incorrect number of command line arguments - we expect at least two!",
};

}  // namespace

int main(int argc, char* argv[]) {
  ProgramFrame frame(EventPlanTexts);
  // An empty word after -path is no project folder: nothing may be read from
  // or written to the root of the file system.
  CommandLineOptions options;
  options.Path(ProjectPath, CommandLineOptions::Need::ANonEmptyWord);
  if (!frame.ReadCommandLine(options, argc, argv)) return frame.Finish(false);

  // Nothing is written before the checks and the timetable have succeeded.
  return frame.Finish(frame.RunChain({
      LoadAndCheckSimulationSettings,
      LoadAndCheckNetworkTables,
      LoadAndCheckScalings,
      LoadAndCheckRegion,
      ApplySiteDuplications,
      DoTrafficCheck,
      DoPartialTrafficStateCheck,
      DoProcessing,
  }));
}
