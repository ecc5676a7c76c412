/*
 * Start-up steps that fill the global region, apply optional site duplications, load the timetable
 * and split the fleets into baseline and site fleets. The loading steps open a StepLog under their
 * own name and lend the program's message handler to the object they fill while reading. A fatal
 * condition makes a step return false. The fleet split reads the region's fleet names, so it needs
 * the region loaded first: with no region fleets it stops.
 */
#include "loading/TimelineSteps.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/InputFile.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "frame/LoadingStep.h"
#include "loading/ProgramModel.h"
#include "region/SiteDuplicator.h"

bool LoadAndCheckRegion() {
  const StepLog log("LoadAndCheckRegion");
  Region& region = GlobalRegion;
  const std::string path = ProjectFilePath(BaseInputsDirectory, RegionFileName, CsvExtension);
  // The handler is lent for the scope of this step, so the region's read messages reach the
  // program log.
  const LentMessageHandler lent(region);
  if (!log.ReadInput(path, [&](const std::string& p) { return region.ReadFromCSV(p); }))
    return false;
  std::vector<std::string> fleets;
  region.GetFleetNames(fleets);
  {
    // Lent in its own block, so the fleet table reports through the program only for the
    // compatibility check.
    const LentMessageHandler lentToFleets(GlobalNetwork.Fleets);
    if (!GlobalNetwork.Fleets.IsCompatibleWith(fleets, false)) {
      log.Fatal(
          "Fleets defined for the region don't match (or aren't a sub-set of) those in the network!");
      return false;
    }
  }
  std::vector<std::uint32_t> counts;
  region.CountObjects(counts);
  // Pads the counts to five entries with zeros, so the five INFO lines below never index past a
  // shorter vector.
  counts.resize(5, 0);
  log.Info("Added %u fleet(s) to region.", counts[0]);
  log.Info("Added %u site(s) to region.", counts[1]);
  log.Info("Added %u processe(s) to site(s) in region.", counts[2]);
  log.Info("Added %u phase(s) to process(es) at sites.", counts[3]);
  log.Info("Added %u partial traffic state(s) to phase(s) in process(es).", counts[4]);
  if (!region.CheckPeriods(GlobalSimulation.Period.Window)) {
    log.Fatal("Time period defined for child object isn't a subset of its parent!");
    return false;
  }
  return true;
}

bool ApplySiteDuplications() {
  const StepLog log("ApplySiteDuplications");
  const std::string path =
      ProjectFilePath(BaseInputsDirectory, SiteDuplicationsFileName, CsvExtension);
  if (GetPathPresence(path) == PathPresence::Absent) {
    // Duplications are optional: a project without the table has none. Anything else at the
    // path (a link that names nothing, a pipe, a folder, a path that could not be looked at) is
    // read, and fails naming it.
    log.Info("No site duplications defined in '%s' - nothing to duplicate.", path.c_str());
    return true;
  }
  SiteDuplicator duplicator(&GlobalSimulation, &GlobalRegion, &GlobalNetwork, path);
  // The duplicator reports straight through the program's handler rather than a lent one.
  duplicator.SetHandler(ProgramLog.GetHandler());
  if (!duplicator.ReadFromCSV()) {
    log.Add(FailedFileMessage("Failed to read", path, InputReadFailureReason(path)), LevelFatal);
    return false;
  }
  // Every instruction is printed before any is applied, in the order of the instruction map.
  for (const auto& entry : duplicator.Instructions) duplicator.PrintInstruction(entry.second);
  return duplicator.DoProcessing();
}

bool LoadAndCheckSimulationEventTable() {
  const StepLog log("LoadAndCheckSimulationEventTable");
  SimulationEventManager& events = GlobalSimulationEventManager;
  const std::string path = ProjectFilePath(TimeTableDirectory, TimetableFileName, JsonExtension);
  // The event manager binds its events to these objects, so the references are set before reading.
  events.SimulationRef = &GlobalSimulation;
  events.NetworkRef = &GlobalNetwork;
  events.RegionRef = &GlobalRegion;
  const LentMessageHandler lent(events);
  if (!log.ReadInput(path, [&](const std::string& p) { return events.ReadFromFile(p); }))
    return false;
  // A timetable that parses but fails the event checks is also reported as a failed read.
  if (!events.CheckEvents()) {
    log.Fatal("Failed to read '%s'!", path.c_str());
    return false;
  }
  log.Info("Read %u simulation events - OK!", static_cast<unsigned>(events.Periods.size()));
  return true;
}

bool DetermineFleetSeparation() {
  const StepLog log("DetermineFleetSeparation");
  Simulation& simulation = GlobalSimulation;
  // Both vectors are cleared first, so a failed split leaves them empty rather than stale.
  simulation.BaselineFleets.clear();
  simulation.SiteFleets.clear();
  std::vector<std::string> fleets;
  GlobalNetwork.Fleets.GetKeys(fleets);
  std::vector<std::string> siteFleets;
  GlobalRegion.GetFleetNames(siteFleets);
  std::vector<std::string> baseline;
  for (const std::string& fleet : fleets) {
    bool named = false;
    for (const std::string& site : siteFleets)
      named = named || StringNaturalCompare(fleet.c_str(), site.c_str()) == 0;
    if (!named) baseline.push_back(fleet);
  }
  // Stops when there are no network fleets, no region fleets, or every network fleet is named by
  // the region.
  if (fleets.empty() || baseline.empty() || siteFleets.empty()) {
    log.Fatal("Failed to generate baseline and site-related fleet vector!");
    return false;
  }
  simulation.BaselineFleets = baseline;
  simulation.SiteFleets = siteFleets;
  log.Info("Baseline fleet vector created with %u element(s).",
           static_cast<unsigned>(baseline.size()));
  log.Info("Site-related fleet vector created with %u element(s).",
           static_cast<unsigned>(siteFleets.size()));
  return true;
}
