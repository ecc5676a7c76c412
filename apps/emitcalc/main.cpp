// EmitCalc: for each selected pollutant, timetable period, day and hour it
// reads the baseline and site-active flow and speed states, computes every
// link's emission or noise level per fleet, and writes the hourly pollutant
// states and the summary table.
//
//   EmitCalc -path <project folder> -pols <pollutants or *> [-nopause] [-useshps] [-uselogs]

#include "apps/emitcalc/EmitCalc.h"
#include "emissions/PollutantSelection.h"
#include "emissions/PollutantUnitSteps.h"
#include "frame/BasePath.h"
#include "frame/ProgramFrame.h"
#include "loading/InputTableSteps.h"
#include "loading/TimelineSteps.h"

namespace {

constexpr ProgramTexts EmitCalcTexts{
    .Name = "EmitCalc",
    .MinimumWordCount = 3,
    .WordCountMessage = "Incorrect number of command line arguments - we expect at least 3!",
};

}  // namespace

int main(int argc, char* argv[]) {
  ProgramFrame frame(EmitCalcTexts);
  if (!frame.CheckWordCount(argc)) return frame.Finish(false);
  frame.ReportApplicationPath(argv[0]);

  // A waiting value takes the next word whatever it is: "-pols -path" lists "-path".
  CommandLineOptions options(CommandLineOptions::PendingValues::BeforeOptionNames);
  options.Value("-path", ProjectPath, "'-path' set - '%s'.")
      .Value("-pols", PollutantListText, "'-pols' set - '%s'.")
      .Flag("-nopause", frame.NoPause)
      .Flag("-useshps", UseShapefiles, "'-useshps' set - reading links and nodes from shapefiles.")
      .Flag("-uselogs", frame.UseLogs, "'-uselogs' set - echoing output to 'log.txt'.");
  frame.ReadOptions(options, argc, argv);
  if (!options.IsSet("-path")) {
    frame.Fatal("No project path set!");
    return frame.Finish(false);
  }
  if (!options.IsSet("-pols")) {
    frame.Fatal("No pollutant list set!");
    return frame.Finish(false);
  }

  return frame.Finish(RunChain({
      CreateBasePath,
      When(frame.UseLogs, OpenLogFile),
      CreateBaseTableVector,
      CheckPollutantsExist,
      LoadAndCheckSimulationSettings,
      LoadAndCheckPollutantUnitSummaryManager,
      LoadAndCheckPollutantUnitHourlyManager,
      LoadAndCheckVehicles,
      LoadAndCheckFleets,
      LoadAndCheckSpeedFlowCurves,
      LoadAndCheckNodes,
      LoadAndCheckLinks,
      LoadAndCheckScalings,
      LoadAndCheckRegion,
      ApplySiteDuplications,
      LoadAndCheckWeeklyTrafficTable,
      LoadAndCheckSimulationEventTable,
      DetermineFleetSeparation,
      DoProcessing,
  }));
}
