/*
 * Runs EmitCalc's last step. DoProcessing wires the one global PollutantProcessor to the loaded
 * model objects and the hourly and summary unit tables, and lends it the program's message handler
 * for the whole step. It then sets the processor's pollutants and folders, runs it and flushes the
 * project folder. Only after that flush does it report the elapsed time and the folders that hold
 * the outputs, which depend on the simulation's hourly setting.
 */
#include "apps/emitcalc/EmitCalc.h"

#include <string>

#include "core/Platform.h"
#include "core/StringConstants.h"
#include "emissions/PollutantSelection.h"
#include "emissions/PollutantUnitSteps.h"
#include "frame/LoadingStep.h"
#include "frame/ProgramFrame.h"
#include "loading/ProgramModel.h"

PollutantProcessor EmitCalcProcessor;

namespace {

std::string ProjectFolder(const char* name) { return ProjectPath + PathSeparator + name; }

}  // namespace

bool DoProcessing() {
  const StepLog log("DoProcessing");
  const HighResolutionTimer timer;
  PollutantProcessor& processor = EmitCalcProcessor;
  const LentMessageHandler lent(processor);
  processor.Wire({&GlobalSimulation, &GlobalNetwork, &GlobalRegion, &GlobalBaseTrafficTable,
                  &GlobalSimulationEventManager, &HourlyPollutantUnits, &SummaryPollutantUnits});
  // An empty list is reported here and again by the run, which then stops.
  static_cast<void>(processor.SetPollutantList(SelectedPollutants));
  // No output is written below folders that were not set up.
  if (!processor.InitialisePaths()) return false;
  if (!processor.DoProcessing() || !FlushProjectFolder()) return false;

  log.Final("PROCESSING COMPLETE: Elapsed time: %.5fms.", timer.GetElapsedMilliseconds());
  if (GlobalSimulation.Hourly_Outputs) {
    log.Final("Check '%s',", ProjectFolder(BaselinePollutionDirectory).c_str());
    log.Final("'%s', and", ProjectFolder(SiteActivePollutionDirectory).c_str());
    log.Final("'%s' for outputs.", ProjectFolder(SummaryDirectory).c_str());
  } else {
    // Without hourly outputs only the summary folder is named, and at WARNING rather than FINAL.
    log.Warning("Check '%s' for outputs.", ProjectFolder(SummaryDirectory).c_str());
  }
  return true;
}
