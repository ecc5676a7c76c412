#include "apps/dirseed/DirSeed.h"

#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "apps/dirseed/FolderHelpers.h"
#include "core/FileUtils.h"
#include "core/Platform.h"
#include "frame/BasePath.h"
#include "frame/LoadingStep.h"

bool DeleteExisting = false;

namespace {

// Anything at the path, a dangling link included: a link in place of a
// sub-folder counts as that sub-folder, so that -delete can replace it.
bool PathExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

// Empties a sub-folder (removing it) in up to DeleteAttempts tries, then creates it again.
bool EmptyAndRecreateFolder(const StepLog& log, const std::string& folder) {
  HighResolutionTimer timer;
  log.Warning("Starting to delete files and sub-directories in '%s'...", folder.c_str());
  std::uint32_t deleted = 0;
  int errorCode = 0;
  for (int attempt = 0; attempt < DeleteAttempts; ++attempt) {
    errorCode = DeleteFolderContents(folder, deleted, true);
    if (errorCode == 0) break;
    log.Warning("Fail deleting root '%s'. Retrying: (%d of %d)...", folder.c_str(), attempt,
                DeleteAttempts);
    SleepMilliseconds(DeleteRetryMilliseconds);
  }
  if (errorCode != 0) {
    log.Fatal("Failed to delete files or sub-directory: System Error Code: '%d'!", errorCode);
    return false;
  }
  const double milliseconds = GetElapsedMilliseconds(timer);
  if (deleted == 1) {
    log.Warning("%u file or sub-directory deleted in %.5fms.", deleted, milliseconds);
  } else {
    log.Warning("%u files or sub-directories deleted in %.5fms.", deleted, milliseconds);
  }
  if (!CreateDirectoryPath(folder)) {
    log.Fatal("Failed to re-create '%s'!", folder.c_str());
    return false;
  }
  log.Info("Re-created '%s'", folder.c_str());
  return true;
}

}  // namespace

bool IsPlainFolderName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\") == std::string::npos;
}

bool CreateProjectPath(const std::string& parentFolder, const std::string& projectName) {
  const StepLog log("CreateProjectPath");
  if (parentFolder.empty()) {
    log.Fatal("Project path is empty!");
    return false;
  }
  if (projectName.empty()) {
    log.Fatal("Project name is empty!");
    return false;
  }
  // The name must not lead out of the parent or into a folder of another
  // project: -delete empties whatever folder it names.
  if (!IsPlainFolderName(projectName)) {
    log.Fatal("Project name '%s' is not a plain folder name!", projectName.c_str());
    return false;
  }
  ProjectPath = parentFolder + PathSeparator + projectName;
  if (PathExists(ProjectPath) || CreateDirectoryPath(ProjectPath)) return true;
  log.Fatal("Failed to create '%s'!", ProjectPath.c_str());
  return false;
}

bool AddDirectoryStructure() {
  const StepLog log("AddDirectoryStructure");
  for (std::size_t i = 0; i < ProjectFolderNames.size(); ++i) {
    const std::string folder = ProjectPath + PathSeparator + ProjectFolderNames[i];
    if (PathExists(folder)) {
      log.Warning("'%s' already exists!", folder.c_str());
      // The input folder holds the user's own tables and is never emptied.
      if (i > 0 && DeleteExisting && folder.size() > 4 && !EmptyAndRecreateFolder(log, folder))
        return false;
      continue;
    }
    if (!CreateDirectoryPath(folder)) {
      log.Fatal("Failed to create '%s'!", folder.c_str());
      return false;
    }
    log.Info("Created '%s'", folder.c_str());
  }
  return true;
}

bool CopyRequiredFiles() {
  const StepLog log("CopyRequiredFiles");
  const std::string source = BasePath + PathSeparator + BaseDataDirectory;
  const std::string target = ProjectPath + PathSeparator + BaseDataDirectory;
  std::vector<FailedCopy> failedCopies;
  const std::uint32_t copied = CopyFolderFiles(source, target, &failedCopies);
  for (const FailedCopy& copy : failedCopies) {
    std::string message = "Failed to copy '" + copy.Source + "' to '" + copy.Target + "'";
    if (!copy.Reason.empty()) message += " - " + copy.Reason;
    log.Add(message + "!", LevelError);
  }
  if (copied > 0) {
    log.Info("%u files copied from '%s' to '%s'.", copied, source.c_str(), target.c_str());
    if (failedCopies.empty()) return true;
  }
  if (copied == 0) log.Fatal("No base pollution, fleet or vehicle tables copied!");
  if (failedCopies.empty()) {
    // Nothing to copy: the base data beside the executable are missing.
    log.Fatal("Check these exist in '%s'!", source.c_str());
  } else {
    // A project without all its base data is not ready for the other programs.
    log.Fatal("Failed to copy %u of %u base data files to '%s'!",
              static_cast<unsigned>(failedCopies.size()),
              static_cast<unsigned>(failedCopies.size() + copied), target.c_str());
  }
  return false;
}
