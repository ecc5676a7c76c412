/*
 * Loads each input table of the project's BaseInputs folder into the global simulation or network
 * and checks it, one boolean step per table, for use in a chain. Every step builds its path with
 * ProjectFilePath, lends the message handler to the object it fills for as long as its
 * LentMessageHandler lives, reads through StepLog::ReadInput, and fails with a FATAL line when the
 * table holds no objects. Steps depend on earlier ones: fleets are checked against the vehicles
 * and the simulation window, links are bound to the curves and nodes, and the scaling tables are
 * checked against the fleets, so the order of calls matters.
 */
#include "loading/InputTableSteps.h"

#include <string>
#include <vector>

#include "core/StringConstants.h"
#include "frame/BasePath.h"
#include "frame/LoadingStep.h"
#include "loading/ProgramModel.h"

namespace {

// The manager's object count as the "%d" of a found message.
template <class Manager>
int CountOf(const Manager& manager) {
  // The count is narrowed to int to match the "%d" of the printf-style message.
  return static_cast<int>(manager.Objects.size());
}

// Reads one scaling table of the scalings step and checks its fleets against
// the fleet table; `name` is the word of the table's messages ("weekly").
template <class Table>
bool LoadScalingTable(const StepLog& log, Table& table, const char* stem, const char* name) {
  // The path is ProjectPath, BaseInputsDirectory and the stem plus the CSV suffix, joined by
  // PathSeparator.
  const std::string path = ProjectFilePath(BaseInputsDirectory, stem, CsvExtension);
  // The handler is lent only while this table is read and checked, and returns when `lent` goes
  // out of scope.
  const LentMessageHandler lent(table);
  if (!log.ReadInput(path, [&](const std::string& p) { return table.ReadFromCSV(p); }))
    return false;
  std::vector<std::string> names;
  table.GetFleetNames(names);
  // The scaling table's fleet names are compared with the fleet table's, so the fleets must be
  // loaded before this runs.
  if (!GlobalNetwork.Fleets.IsCompatibleWith(names, true)) {
    log.Fatal(
        "Fleets defined in the fleet manager don't match those defined in the %s scaling table!",
        name);
    return false;
  }
  log.Info("Read %s scaling factors - OK!", name);
  return true;
}

}  // namespace

bool LoadAndCheckSimulationSettings() {
  const StepLog log("LoadAndCheckSimulationSettings");
  Simulation& simulation = GlobalSimulation;
  const std::string path =
      ProjectFilePath(BaseInputsDirectory, SimulationSettingsFileName, CsvExtension);
  const LentMessageHandler lent(simulation);
  // The reader reports its own failures; the step adds none.
  if (!log.ReadInput(path, path, nullptr,
                     [&](const std::string& p) { return simulation.ReadFromCSV(p); })) {
    return false;
  }
  log.Info("Read simulation settings - OK!");
  return true;
}

bool LoadAndCheckVehicles() {
  const StepLog log("LoadAndCheckVehicles");
  VehicleManager& vehicles = GlobalNetwork.Vehicles;
  const std::string path = ProjectFilePath(BaseInputsDirectory, VehiclesFileName, SimTableSuffix);
  const LentMessageHandler lent(vehicles);
  if (!log.ReadInput(path, [&](const std::string& p) { return vehicles.ReadFromCSV(p); }))
    return false;
  // An empty table counts as a failure even when the reader itself succeeded.
  if (vehicles.Objects.empty()) {
    log.Fatal("Failed to read any vehicle definitions from '%s'!", path.c_str());
    return false;
  }
  log.Info("Found %d vehicle definition(s) in '%s'.", CountOf(vehicles), path.c_str());
  return true;
}

bool LoadAndCheckFleets() {
  const StepLog log("LoadAndCheckFleets");
  FleetManager& fleets = GlobalNetwork.Fleets;
  const std::string path = ProjectFilePath(BaseInputsDirectory, FleetsFileName, SimTableSuffix);
  const LentMessageHandler lent(fleets);
  // This call passes its own failure text, whose "%s" takes the path. The simulation settings step
  // passes null here instead.
  if (!log.ReadInput(path, path, "Failed to open '%s'!",
                     [&](const std::string& p) { return fleets.ReadFromCSV(p); })) {
    return false;
  }
  if (fleets.Objects.empty()) {
    log.Fatal("Failed to read any fleet definitions from '%s'!", path.c_str());
    return false;
  }
  log.Info("Found %d fleet definition(s) in '%s'!", CountOf(fleets), path.c_str());
  // Both checks report for themselves through the lent handler.
  if (!fleets.CheckFleets(GlobalNetwork.Vehicles)) return false;
  // The window comes from the simulation settings, so LoadAndCheckSimulationSettings must already
  // have run.
  return fleets.CheckPeriods(GlobalSimulation.Period.Window);
}

bool LoadAndCheckSpeedFlowCurves() {
  const StepLog log("LoadAndCheckSpeedFlowCurves");
  SpeedFlowCurveManager& curves = GlobalNetwork.Cost_Curves;
  const std::string path =
      ProjectFilePath(BaseInputsDirectory, SpeedFlowCurvesFileName, CsvExtension);
  const LentMessageHandler lent(curves);
  if (!log.ReadInput(path, [&](const std::string& p) { return curves.ReadFromCSV(p); }))
    return false;
  if (curves.Objects.empty()) {
    log.Fatal("Failed to read any speed-flow curve definitions from '%s'!", path.c_str());
    return false;
  }
  log.Info("Found %d speed-flow curve definition(s) in '%s'.", CountOf(curves), path.c_str());
  return true;
}

bool LoadAndCheckNodes() {
  const StepLog log("LoadAndCheckNodes");
  NetworkNodeManager& nodes = GlobalNetwork.Nodes;
  // The announcement names the table without its extension: CSV or shapefile.
  const std::string stemPath = ProjectFilePath(BaseInputsDirectory, NodesFileName, "");
  // UseShapefiles is read when the step runs, after the command line has set it. It chooses both
  // the extension and the reader.
  const std::string path = stemPath + (UseShapefiles ? ShpExtension : CsvExtension);
  const LentMessageHandler lent(nodes);
  const bool read =
      log.ReadInput(stemPath, path, "Failed to read '%s'!", [&](const std::string& p) {
        return UseShapefiles ? nodes.ReadFromShapeFile(p) : nodes.ReadFromCSV(p);
      });
  if (!read) return false;
  if (nodes.Objects.empty()) {
    log.Fatal("Failed to read any network node definitions from '%s'!", path.c_str());
    return false;
  }
  log.Info("Found %d network node definition(s) in '%s'.", CountOf(nodes), path.c_str());
  return true;
}

bool LoadAndCheckLinks() {
  const StepLog log("LoadAndCheckLinks");
  Network& network = GlobalNetwork;
  NetworkLinkManager& links = network.Links;
  const std::string stemPath = ProjectFilePath(BaseInputsDirectory, LinksFileName, "");
  const std::string path = stemPath + (UseShapefiles ? ShpExtension : CsvExtension);
  // Both the network and the link manager report during reading and binding, so both get the
  // handler. The two lends end in reverse order when the step returns.
  const LentMessageHandler lentToNetwork(network);
  const LentMessageHandler lentToLinks(links);
  const bool read =
      log.ReadInput(stemPath, path, "Failed to read '%s'!", [&](const std::string& p) {
        return UseShapefiles ? links.ReadFromShapeFile(p) : links.ReadFromCSV(p);
      });
  if (!read) return false;
  if (links.Objects.empty()) {
    log.Fatal("Failed to read any network link definitions from '%s'!", path.c_str());
    return false;
  }
  log.Info("Found %d network link definition(s) in '%s'.", CountOf(links), path.c_str());
  // Each binding reports for itself; the next runs only when the one before succeeded.
  if (!network.BindLinksToCostCurves(false)) return false;
  if (!network.BindLinksToNodes(false)) return false;
  // The third binding call passes Network::DefaultCoordinateTolerance, after the two calls made
  // with false.
  return network.BindLinksToNodes(Network::DefaultCoordinateTolerance);
}

bool LoadAndCheckNetworkTables() {
  // The && short-circuits, so each step runs only when every earlier one succeeded. The later
  // cross-checks rely on that.
  return LoadAndCheckVehicles() && LoadAndCheckFleets() && LoadAndCheckSpeedFlowCurves() &&
         LoadAndCheckNodes() && LoadAndCheckLinks();
}

bool LoadAndCheckScalings() {
  const StepLog log("LoadAndCheckScalings");
  // The fleet manager gets the handler for all three tables, because each table's fleet names are
  // compared against it.
  const LentMessageHandler lentToFleets(GlobalNetwork.Fleets);
  return LoadScalingTable(log, GlobalNetwork.Weekly_Scalings, WeeklyScalingFileName, "weekly") &&
         LoadScalingTable(log, GlobalNetwork.Monthly_Scalings, MonthlyScalingFileName, "monthly") &&
         LoadScalingTable(log, GlobalNetwork.Annual_Scalings, AnnualScalingFileName, "annual");
}
