/*
 * Implements EventPlan's steps over the global region, network, simulation and event manager. Each
 * step lends the program's message handler to the objects it drives only inside an inner block, so
 * the lending has ended before the step writes its own INFO, FATAL or FINAL line. The outputs are
 * OutputFile values that pair a step name, a project file path and a callback writing a model
 * object as JSON into a stream. They are written through WriteOutputFiles, either all three as one
 * set or one at a time.
 */
#include "apps/eventplan/EventPlanSteps.h"

#include <exception>
#include <string>

#include "apps/eventplan/OutputFileSet.h"
#include "apps/eventplan/PartialTrafficStateRoutes.h"
#include "apps/eventplan/PeriodCreation.h"
#include "apps/eventplan/RawEvents.h"
#include "apps/eventplan/TrafficStateChecks.h"
#include "core/Platform.h"
#include "core/StringConstants.h"
#include "frame/LoadingStep.h"
#include "frame/ProgramFrame.h"
#include "loading/ProgramModel.h"

namespace {

// The network goes to BaseWeek, while the region and the timetable below go to TimeTable.
OutputFile NetworkFile() {
  return {"WriteNetworkToFile", ProjectFilePath(BaseWeekDirectory, NetworkFileName, JsonExtension),
          [](std::ostream& stream) { return GlobalNetwork.WriteToJSON(stream, 1, true); }};
}

OutputFile RegionFile() {
  return {"WriteRegionToFile", ProjectFilePath(TimeTableDirectory, RegionFileName, JsonExtension),
          [](std::ostream& stream) { return GlobalRegion.WriteToJSON(stream, 1, true); }};
}

OutputFile TimetableFile() {
  return {
      "WriteTimetableToFile", ProjectFilePath(TimeTableDirectory, TimetableFileName, JsonExtension),
      [](std::ostream& stream) { return GlobalSimulationEventManager.WriteToJSON(stream, 1, 1); }};
}

// The raw events and the periods; false after the FATAL line of the stage that failed.
bool CreateTimetable(const StepLog& log) {
  SimulationEventManager& manager = GlobalSimulationEventManager;
  if (!CreateRawEvents(manager)) {
    log.Fatal("Simulation event manager failed to create raw events!");
    return false;
  }
  log.Info("Simulation event manager created %u raw events.",
           static_cast<unsigned>(manager.RawEvents.size()));
  // The periods are built from the raw events just made, so this runs only once they exist; either
  // failure stops before anything is written.
  if (!CreatePeriods(manager)) {
    log.Fatal("Simulation event manager failed to create periods from raw events!");
    return false;
  }
  log.Info("Simulation event manager created %u periods.",
           static_cast<unsigned>(manager.Periods.size()));
  return true;
}

}  // namespace

bool DoTrafficCheck() {
  const StepLog log("DoTrafficCheck");
  // Declared outside the block so that the verdict outlives the lent handler.
  bool passed = false;
  {
    const LentMessageHandler lent(GlobalRegion);
    passed = CheckPartialTrafficStates(GlobalRegion);
  }
  if (passed) {
    log.Info("Partial traffic state period multipliers check - OK!");
  } else {
    log.Fatal(
        "Check on partial traffic states failed! - Valid multipliers for all periods cannot be calculated!");
  }
  return passed;
}

bool DoPartialTrafficStateCheck() {
  const StepLog log("DoPartialTrafficStateCheck");
  bool passed = false;
  {
    // Both objects report through the program's handler, because the states are collected from the
    // region and then checked against the network.
    const LentMessageHandler lentToRegion(GlobalRegion);
    const LentMessageHandler lentToNetwork(GlobalNetwork);
    PartialTrafficStateList states;
    CollectPartialTrafficStates(GlobalRegion, states);
    passed = CheckRegionPartialTrafficStates(GlobalNetwork, states);
  }
  if (passed) {
    log.Info("Partial traffic state network routes compatibility check - OK!");
  } else {
    log.Fatal(
        "Check on partial traffic states failed! - One or more routes in states cannot be applied to the network!");
  }
  return passed;
}

bool DoProcessing() {
  const StepLog log("DoProcessing");
  const HighResolutionTimer timer;
  SimulationEventManager& manager = GlobalSimulationEventManager;
  bool result = false;
  {
    const LentMessageHandler lent(manager);
    // The references are set on every call, before CreateTimetable, so that the manager works on
    // the globals loaded by the earlier steps.
    manager.SimulationRef = &GlobalSimulation;
    manager.NetworkRef = &GlobalNetwork;
    manager.RegionRef = &GlobalRegion;
    try {
      // The three files are written only for a complete timetable, and
      // together: Region.json then holds the PCU values that the periods set.
      result =
          CreateTimetable(log) && WriteOutputFiles({NetworkFile(), RegionFile(), TimetableFile()});
    } catch (const std::exception& failure) {
      // An exception from generation or writing becomes a FATAL line with its text, and the step
      // fails rather than ending the program.
      log.Fatal("%s", failure.what());
      result = false;
    }
  }
  // Complete only once the files are on the disk.
  if (result) result = FlushProjectFolder();
  if (result) {
    log.Final("PROCESSING COMPLETE: Elapsed time: %.5fms.", timer.GetElapsedMilliseconds());
    const std::string folder = ProjectPath + PathSeparator + TimeTableDirectory;
    log.Final("Check '%s' for outputs.", folder.c_str());
  }
  return result;
}

// These write a single file each without building the timetable, so they write whatever the region
// and manager hold at that moment.
bool WriteRegionToFile() { return WriteOutputFiles({RegionFile()}); }

bool WriteTimetableToFile() { return WriteOutputFiles({TimetableFile()}); }
