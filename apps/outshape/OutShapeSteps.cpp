/*
 * Implements OutShape's processing steps. Each step returns whether the chain may go on and logs
 * under a StepLog named for the step. The loading steps read the ADMS settings and the ADMS
 * pollutant units while a LentMessageHandler covers the object being read. The folder steps
 * compose project paths into the shared path globals and create or check those folders. The
 * processing steps read those globals, so the folder steps must run first. The table steps write
 * the baseline and then the site-active scenario into OutShapeTableFiles and discard the whole set
 * on any failure. CommitTableFiles then puts the whole set in place.
 */
#include "apps/outshape/OutShapeSteps.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "apps/outshape/ADMSProcessor.h"
#include "apps/outshape/OutShapeGlobals.h"
#include "apps/outshape/PeriodFolder.h"
#include "apps/outshape/SpeedFlowPostProcessor.h"
#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "frame/LoadingStep.h"

namespace {

// With the error_code overload, a missing or unreadable path answers false instead of throwing.
bool FolderExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// Creates the folder's last level when it is missing; answers whether it exists now. `reason`
// takes why it could not be created: what stands in its place (NotAFolderReason), else what the
// system said.
bool FindOrCreateFolder(const std::string& path, std::string& reason) {
  if (FolderExists(path)) return true;
  std::error_code error;
  // Only the last level is created, so a missing parent makes this fail.
  std::filesystem::create_directory(path, error);
  // Existence is checked again rather than trusting the call's return, which is also false when
  // the folder was already there.
  if (FolderExists(path)) return true;
  // The system's "File exists" would read as if the folder were there.
  reason = NotAFolderReason(path);
  // The system's message is used only when nothing else stands at the path.
  if (reason.empty() && error) reason = error.message();
  return false;
}

// "Could not find '<path>' directory!", with what stands in the folder's place when something
// does.
std::string MissingFolderMessage(const std::string& path) {
  return WithReason(FormatString("Could not find '%s' directory!", path.c_str()),
                    NotAFolderReason(path));
}

bool CreateScenarioFolders(const char* method, const char* kind, std::string& basePath,
                           std::string& sitePath, const char* baseFolder, const char* siteFolder) {
  const StepLog log(method);
  basePath = ProjectPath + PathSeparator + baseFolder;
  sitePath = ProjectPath + PathSeparator + siteFolder;
  std::string baseReason;
  std::string siteReason;
  // Both folders are tried even when the first fails, so a single run reports every folder that
  // failed.
  const bool base = FindOrCreateFolder(basePath, baseReason);
  const bool site = FindOrCreateFolder(sitePath, siteReason);
  if (base && site) {
    log.Info("Base Output DIR: '%s'.", basePath.c_str());
    log.Info("Site Output DIR: '%s'.", sitePath.c_str());
    return true;
  }
  const std::string lead = FormatString("Could not find or create %s output directory", kind);
  if (!base) log.Add(FailedFileMessage(lead.c_str(), basePath, baseReason), LevelError);
  if (!site) log.Add(FailedFileMessage(lead.c_str(), sitePath, siteReason), LevelError);
  return false;
}

// One scenario's tables of a processor: its folders, the lists' check, then
// the tables of every fleet for each mode or pollutant.
template <class Processor, class CheckLists, class SetTable>
bool RunScenario(const StepLog& log, Processor& processor, const char* kind,
                 const std::string& input, const std::string& output,
                 const std::vector<std::string>& tables, const std::vector<std::string>& fleets,
                 CheckLists&& checkLists, SetTable&& setTable) {
  // Input, then output, then the list check: the first failure stops the scenario before any table
  // is written.
  if (!processor.SetInputDirectory(input)) {
    log.Error("Failed to set %s input directory '%s'.", kind, input.c_str());
    return false;
  }
  if (!processor.SetOutputDirectory(output)) {
    log.Error("Failed to set %s output directory '%s'.", kind, output.c_str());
    return false;
  }
  if (!checkLists()) return false;
  // The fleets' tables of a mode or pollutant are written together, from one read of each
  // hour's state.
  for (const std::string& table : tables) {
    // setTable stores the mode or pollutant on the processor, and DoProcessing then reads it.
    setTable(table);
    if (!processor.DoProcessing(fleets)) return false;
  }
  return true;
}

}  // namespace

bool LoadAndCheckADMSSettings() {
  const StepLog log("LoadAndCheckADMSSettings");
  const std::string path = ProjectFilePath(BaseInputsDirectory, ADMSSettingsFileName, CsvExtension);
  const LentMessageHandler lent(OutShapeADMSSettings);
  // The simulation's period is given to the settings before the file is read.
  OutShapeADMSSettings.AdoptPeriod(GlobalSimulation.Period);
  // The reader says why it failed; the step adds nothing then.
  if (!log.ReadInput(path, path, nullptr,
                     [](const std::string& p) { return OutShapeADMSSettings.ReadFromCSV(p); })) {
    return false;
  }
  log.Info("Read ADMS settings - OK!");
  return true;
}

bool LoadAndCheckADMSPollutantUnitManager() {
  const StepLog log("LoadAndCheckADMSPollutantUnitManager");
  const std::string path =
      ProjectFilePath(BaseInputsDirectory, PollutantUnitsADMSFileName, CsvExtension);
  const LentMessageHandler lent(ADMSPollutantUnits);
  if (!log.ReadInput(path, [](const std::string& p) { return ADMSPollutantUnits.ReadFromCSV(p); }))
    return false;
  std::vector<std::string> keys;
  // GetKeys fills keys and returns their number; only the number is used here.
  log.Info("Added %u pollution unit definitions for ADMS outputs.",
           static_cast<unsigned>(ADMSPollutantUnits.GetKeys(keys)));
  return true;
}

bool CreateOutputDirectories() {
  return CreateScenarioFolders("CreateOutputDirectories", "ADMS", BaseADMSOutputPath,
                               SiteADMSOutputPath, BaselineADMSDirectory, SiteActiveADMSDirectory);
}

bool CreateOutputTrafficDirectories() {
  return CreateScenarioFolders("CreateOutputTrafficDirectories", "traffic", BaseTrafficOutputPath,
                               SiteTrafficOutputPath, BaselineTrafficDirectory,
                               SiteActiveTrafficDirectory);
}

bool CreateAndCheckInputTrafficDirectories(bool site) {
  const StepLog log("CreateAndCheckInputPollutantDirectories");
  std::string& path = site ? SiteTrafficInputPath : BaseTrafficInputPath;
  // Because path refers to the global, the global is set even when the folder turns out to be
  // missing.
  path =
      ProjectPath + PathSeparator + (site ? SiteActiveTrafficDirectory : BaselineTrafficDirectory);
  // Traffic input folders are only checked, never created.
  if (FolderExists(path)) return true;
  log.Error("%s", MissingFolderMessage(path).c_str());
  return false;
}

bool CreateAndCheckInputPollutantDirectories(bool site) {
  const StepLog log("CreateAndCheckInputPollutantDirectories");
  std::string& path = site ? SitePollutionInputPath : BasePollutionInputPath;
  path = ProjectPath + PathSeparator +
         (site ? SiteActivePollutionDirectory : BaselinePollutionDirectory);
  const char* label = site ? "Site Active" : "Baseline";
  if (!FolderExists(path)) {
    log.Error("%s", MissingFolderMessage(path).c_str());
    return false;
  }
  std::vector<std::string> subFolders;
  // A pollutant folder with no sub-folders fails here, before any pollutant name is checked.
  if (ListSubFolders(subFolders, path) == 0) {
    log.Error("Could not find any %s pollutant sub-directories in '%s'!", label, path.c_str());
    return false;
  }
  log.Info("Found %d sub-directories in '%s' directory.", static_cast<int>(subFolders.size()),
           path.c_str());
  std::vector<std::string> names;
  for (const std::string& folder : subFolders) names.push_back(LastPathComponent(folder));
  // Every pollutant in PollutantToADMS needs a sub-folder of exactly its name. The first one
  // missing ends the step.
  for (const auto& entry : OutShapeADMSSettings.PollutantToADMS) {
    bool found = false;
    for (const std::string& name : names) found = found || name == entry.first;
    if (!found) {
      // Only sub-folders are listed: a file of the pollutant's name is named with what it is.
      const std::string folder = JoinFolderAndName(path, entry.first);
      const std::string inTheWay = NotAFolderReason(folder);
      log.Error("%s", WithReason(FormatString("Could not find directory for %s pollutant '%s'.",
                                              label, entry.first.c_str()),
                                 inTheWay.empty() ? inTheWay : "'" + folder + "': " + inTheWay)
                          .c_str());
      return false;
    }
    log.Info("Found directory for %s pollutant '%s'.", label, entry.first.c_str());
  }
  return true;
}

bool DumpLinks(double scale, bool asPolygons) {
  const LentMessageHandler lent(GlobalNetwork.Links);
  // The shapefiles go into the project folder; whether connectors are included comes from the
  // IncludeConnectors option.
  return GlobalNetwork.Links.WriteToShapeFile(ProjectPath + PathSeparator, IncludeConnectors,
                                              asPolygons, scale);
}

bool DumpNodes() {
  const LentMessageHandler lent(GlobalNetwork.Nodes);
  return GlobalNetwork.Nodes.WriteToShapeFile(ProjectPath + PathSeparator, IncludeConnectors);
}

bool ProcessStaticADMSFiles() {
  StaticADMSExport exporter(GlobalNetwork, OutShapeADMSSettings, ADMSLists, BaseADMSOutputPath,
                            SiteADMSOutputPath, DumpBoundsRequested);
  return exporter.ProcessStaticADMSFiles();
}

bool DoADMSProcessing() {
  const StepLog log("DoADMSProcessing");
  // The processor asks for the format of each ADMS pollutant. The answer is false when no unit of
  // that name was read; otherwise it carries the unit's precision, notation and scale factor.
  ADMSProcessor processor(
      GlobalNetwork, OutShapeADMSSettings,
      [](const std::string& admsPollutant, ADMSValueFormat& format) {
        const StrongPtr<PollutantUnit> unit(ADMSPollutantUnits.FindObject(admsPollutant));
        if (!unit) return false;
        format = ADMSValueFormat{unit->Precision, unit->UseSci, unit->ScaleFactor};
        return true;
      },
      OutShapeTableFiles);
  const LentMessageHandler lent(processor);
  const struct {
    // The members refer to the path globals, so the values the folder steps stored are the ones
    // read here.
    const std::string& Input;
    const std::string& Output;
    const char* Scenario;
    const char* StartLine;
  } scenarios[] = {
      {BasePollutionInputPath, BaseADMSOutputPath, "Baseline",
       "PROCESSING BASELINE POLLUTANT DATA..."},
      {SitePollutionInputPath, SiteADMSOutputPath, "Site Active",
       "PROCESSING SITE ACTIVE POLLUTANT DATA..."},
  };
  for (const auto& scenario : scenarios) {
    // The scenario name is set on the processor before its folders and tables are processed.
    processor.Scenario = scenario.Scenario;
    log.Info("%s", scenario.StartLine);
    // The lists are checked again for each scenario, before that scenario writes any table.
    const auto checkLists = [&log] {
      if (ADMSLists.Pollutants.empty()) {
        log.Error("Pollutant vector is empty!");
        return false;
      }
      if (ADMSLists.Fleets.empty()) {
        log.Error("Vehicle vector is empty!");
        return false;
      }
      return true;
    };
    if (!RunScenario(log, processor, "ADMS", scenario.Input, scenario.Output, ADMSLists.Pollutants,
                     ADMSLists.Fleets, checkLists, [&processor](const std::string& pollutant) {
                       processor.Pollutant = pollutant;
                     })) {
      // Discarding the set on a site-active failure also drops the baseline tables already
      // written, so no partial run is committed.
      OutShapeTableFiles.Discard();
      return false;
    }
  }
  return true;
}

bool DoTrafficProcessing() {
  const StepLog log("DoTrafficProcessing");
  const std::vector<std::string> modes = {FlowMode, SpeedMode};
  std::vector<std::string> fleets;
  GlobalNetwork.Fleets.GetKeys(fleets);
  // The fleet names are checked before AllString is appended, so the added total column is not
  // part of that check.
  if (!CheckOutputFleetNames(fleets, "DoTrafficProcessing")) {
    OutShapeTableFiles.Discard();
    return false;
  }
  fleets.push_back(AllString);
  SpeedFlowPostProcessor processor(GlobalNetwork, OutShapeTableFiles);
  const LentMessageHandler lent(processor);
  const struct {
    const std::string& Input;
    const std::string& Output;
    const char* Scenario;
    const char* StartLine;
  } scenarios[] = {
      {BaseTrafficInputPath, BaseTrafficOutputPath, "Baseline",
       "PROCESSING BASELINE TRAFFIC DATA..."},
      {SiteTrafficInputPath, SiteTrafficOutputPath, "Site Active",
       "PROCESSING SITE ACTIVE TRAFFIC DATA..."},
  };
  for (const auto& scenario : scenarios) {
    processor.Scenario = scenario.Scenario;
    log.Info("%s", scenario.StartLine);
    // Traffic has no lists to check, so its check always passes and each of the two modes runs
    // over every fleet plus the total.
    if (!RunScenario(
            log, processor, "traffic", scenario.Input, scenario.Output, modes, fleets,
            [] { return true; },
            [&processor](const std::string& mode) { processor.Mode = mode; })) {
      OutShapeTableFiles.Discard();
      return false;
    }
  }
  return true;
}

bool CommitTableFiles() {
  const StepLog log("CommitTableFiles");
  // Commit puts every table of the run in place together; on failure the set's own message is
  // logged.
  if (OutShapeTableFiles.Commit()) return true;
  log.Error("%s", OutShapeTableFiles.FailureMessage().c_str());
  return false;
}
