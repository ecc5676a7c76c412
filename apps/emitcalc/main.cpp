// EmitCalc: for each selected pollutant, timetable period, day and hour it
// reads the baseline and site-active flow and speed states, computes every
// link's emission or noise level per fleet, and writes the hourly pollutant
// states and the summary table.
//
//   EmitCalc -path <project folder> -pols <pollutants or *> [-nopause] [-useshps] [-uselogs]

#include "apps/emitcalc/EmitCalc.h"
#include "core/ErrorManager.h"
#include "emissions/PollutantSelection.h"
#include "emissions/PollutantUnitSteps.h"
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
  using Need = CommandLineOptions::Need;
  // A waiting value takes the next word whatever it is: "-pols -path" lists "-path".
  CommandLineOptions options(CommandLineOptions::PendingValues::BeforeOptionNames);
  options.Path(ProjectPath, Need::ANonEmptyWord)
      .Value("-pols", PollutantListText, "'-pols' set - '%s'.", Need::AWord,
             "No pollutant list set!")
      .Shapefiles();
  if (!frame.ReadCommandLine(options, argc, argv)) return frame.Finish(false);

  return frame.Finish(frame.RunChain({
      CreateBaseTableVector,
      CheckPollutantsExist,
      LoadAndCheckSimulationSettings,
      LoadAndCheckPollutantUnitSummaryManager,
      LoadAndCheckPollutantUnitHourlyManager,
      LoadAndCheckNetworkTables,
      LoadAndCheckScalings,
      LoadAndCheckRegion,
      ApplySiteDuplications,
      LoadAndCheckWeeklyTrafficTable,
      LoadAndCheckSimulationEventTable,
      DetermineFleetSeparation,
      DoProcessing,
  }));
}
