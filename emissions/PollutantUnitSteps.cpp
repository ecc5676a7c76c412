/*
 * Defines the two global unit managers and the start-up steps that fill them. Each step builds the
 * table path under BaseInputs and lends the program's message handler to the manager while
 * ReadFromCSV runs. On success it logs how many units the manager holds, so a table without units
 * still passes, with a count of 0.
 */
#include "emissions/PollutantUnitSteps.h"

#include <string>
#include <vector>

#include "core/StringConstants.h"
#include "frame/LoadingStep.h"

PollutantUnitManager SummaryPollutantUnits;
PollutantUnitManager HourlyPollutantUnits;

namespace {

// Reads BaseInputs/<stem>.csv into `units`, lending the program's handler to
// the reader for the call; "Failed to read '%s'!" (FATAL) when it fails.
bool ReadPollutantUnits(const StepLog& log, PollutantUnitManager& units, const char* stem) {
  const std::string path = ProjectFilePath(BaseInputsDirectory, stem, CsvExtension);
  // The guard lives until this function returns, so the handler is set back to none after the
  // read, whatever the outcome.
  const LentMessageHandler lent(units);
  return log.ReadInput(path, [&units](const std::string& p) { return units.ReadFromCSV(p); });
}

unsigned CountUnits(const PollutantUnitManager& units) {
  std::vector<std::string> keys;
  // GetKeys fills a list that is thrown away; only its returned count is used, narrowed to
  // unsigned for the "%u" messages.
  return static_cast<unsigned>(units.GetKeys(keys));
}

}  // namespace

bool LoadAndCheckPollutantUnitSummaryManager() {
  const StepLog log("LoadAndCheckPollutantUnitSummaryManager");
  if (!ReadPollutantUnits(log, SummaryPollutantUnits, PollutantUnitsSummaryFileName)) return false;
  log.Info("Added %u pollution unit definitions for summary outputs.",
           CountUnits(SummaryPollutantUnits));
  return true;
}

bool LoadAndCheckPollutantUnitHourlyManager() {
  const StepLog log("LoadAndCheckPollutantUnitHourlyManager");
  if (!ReadPollutantUnits(log, HourlyPollutantUnits, PollutantUnitsHourlyFileName)) return false;
  log.Info("Added %u pollution unit definitions for hourly data.",
           CountUnits(HourlyPollutantUnits));
  return true;
}
