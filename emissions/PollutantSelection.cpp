#include "emissions/PollutantSelection.h"

#include <algorithm>
#include <exception>

#include "core/ErrorManager.h"
#include "core/FileUtils.h"
#include "core/Platform.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "emissions/PollutantTableManager.h"
#include "frame/LoadingStep.h"

// Constant-initialised like the other program globals (the string where the compiler can).
RTC_CONSTINIT_STRING std::string PollutantListText;
constinit std::vector<std::string> BaseTableVector;
constinit std::vector<std::string> SelectedPollutants;

namespace {

// True when `names` holds `name` in the natural comparison, the one by which
// the summary and the unit tables tell pollutants apart.
bool HoldsName(const std::vector<std::string>& names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&name](const std::string& held) {
    return StringNaturalCompare(held, name) == 0;
  });
}

}  // namespace

bool IsPlainPathPart(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

bool CreateBaseTableVector() {
  const StepLog log("CreateBaseTableVector");
  BaseTableVector.clear();
  if (ProjectPath.empty()) return false;

  std::string folder = ProjectPath;
  folder += PathSeparator;
  folder += FleetPolTablesDirectory;
  try {
    for (const std::string& file : ListDirectoryFiles(folder)) {
      const std::string name = GetPollutantNameFromTableFile(file);
      if (IsReservedTableName(name)) continue;
      // The name becomes a folder of the pollution outputs and part of file names.
      if (!IsPlainPathPart(name)) {
        log.Warning("Passing over '%s': pollutant name '%s' cannot name a folder!", file.c_str(),
                    name.c_str());
        continue;
      }
      if (HoldsName(BaseTableVector, name)) {
        log.Warning("Passing over '%s': pollutant '%s' already has a table!", file.c_str(),
                    name.c_str());
        continue;
      }
      BaseTableVector.push_back(name);
    }
  } catch (const std::exception& failure) {
    log.Fatal("%s", failure.what());
    BaseTableVector.clear();
    return false;
  }
  if (BaseTableVector.empty()) {
    log.Fatal("Couldn't find any fleet pollutant tables in '%s'!", folder.c_str());
    return false;
  }
  log.Info("Found %d possible fleet pollutant tables in '%s'.",
           static_cast<int>(BaseTableVector.size()), folder.c_str());
  return true;
}

bool CheckPollutantsExist() {
  const StepLog log("CheckPollutantsExist");
  bool result = true;
  SelectedPollutants.clear();
  if (BaseTableVector.empty()) {
    log.Fatal("No base pollutant tables defined!");
    result = false;
  }
  if (PollutantListText.empty()) {
    log.Fatal("Input pollutant string is empty!");
    return false;
  }
  if (!result) return false;

  if (PollutantListText.front() == '*') {
    log.Info("Processing ALL pollutants.");
    SelectedPollutants = BaseTableVector;
    return true;
  }
  for (const std::string& piece : SplitString(PollutantListText, CommaSeparator)) {
    // The table names are matched exactly: "-pols" is the user's spelling of a file name.
    if (std::find(BaseTableVector.begin(), BaseTableVector.end(), piece) == BaseTableVector.end()) {
      log.Warning("Couldn't find base pollutant table '%s'!", piece.c_str());
      continue;
    }
    // Processing a pollutant twice would add its summary twice.
    if (HoldsName(SelectedPollutants, piece)) {
      log.Warning("Pollutant '%s' is listed more than once, processing it once!", piece.c_str());
      continue;
    }
    SelectedPollutants.push_back(piece);
  }
  if (SelectedPollutants.empty()) {
    log.Fatal("Failed to parse any useful information from input pollutant string!");
    return false;
  }
  return result;
}
