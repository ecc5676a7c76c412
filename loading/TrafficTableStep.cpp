/*
 * Loads the weekly base traffic table and checks that its window lies inside the simulation
 * window. It then requires at least one period definition and one action. A local helper decides
 * containment.
 */
#include "loading/TimelineSteps.h"

#include <string>

#include "core/StringConstants.h"
#include "frame/LoadingStep.h"
#include "loading/ProgramModel.h"

namespace {

// The weekly table's window lies inside the simulation's: the same base year,
// both bounds set, and Start to End within the simulation's Start to End. An
// unset bound (-1) is outside, never the earliest second.
bool IsContained(const TimeWindow& table, const TimeWindow& simulation) {
  // A different base year fails at once, whatever the seconds.
  if (table.BaseYear != simulation.BaseYear) return false;
  if (table.Start < 0 || table.End < 0 || simulation.Start < 0 || simulation.End < 0) return false;
  // Example: simulation 0 to 604800 with table 3600 to 7200 passes, while table 3600 to 700000
  // fails on End.
  return simulation.Start <= table.Start && table.End <= simulation.End;
}

}  // namespace

bool LoadAndCheckWeeklyTrafficTable() {
  const StepLog log("LoadAndCheckWeeklyTrafficTable");
  BaseTrafficTable& table = GlobalBaseTrafficTable;
  const std::string path =
      ProjectFilePath(BaseInputsDirectory, WeeklyTrafficFileName, CsvExtension);
  const LentMessageHandler lent(table);
  if (!log.ReadInput(path, [&](const std::string& p) { return table.ReadFromCSV(p); }))
    return false;
  TimeWindow& window = table.Window;
  const TimeWindow& simulation = GlobalSimulation.Period.Window;
  if (!IsContained(window, simulation)) {
    log.Warning(
        "Weekly traffic table period ('%s - %s') is not contained within the simulation period ('%s - %s') - "
        "resetting!",
        window.GetStartString().c_str(), window.GetEndString().c_str(),
        simulation.GetStartString().c_str(), simulation.GetEndString().c_str());
    // The window is moved onto the simulation's bounds before the fatal return, so the table holds
    // the simulation window even though the step stops.
    window.SetStart(simulation.Start);
    window.SetEnd(simulation.End);
    log.Fatal("Weekly traffic table '%s' does not lie within the simulation period!", path.c_str());
    return false;
  }
  // A read can succeed with no objects, and that is fatal here.
  if (table.Objects.empty()) {
    log.Fatal("Failed to create any period definitions from '%s'!", path.c_str());
    return false;
  }
  log.Info("Created %d table period definition(s) from '%s'!",
           static_cast<int>(table.Objects.size()), path.c_str());
  // Actions are counted over the whole table, and zero stops the step even when periods exist.
  const auto actions = table.GetActionCount();
  if (actions == 0) {
    log.Fatal("Failed to create any actions from '%s'!", path.c_str());
    return false;
  }
  log.Info("Created %d action(s) from '%s'!", static_cast<int>(actions), path.c_str());
  return true;
}
