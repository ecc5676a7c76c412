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
  if (PathExists(ProjectPath)) return true;
  return CreateDirectoryPath(ProjectPath);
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
  std::vector<std::string> failedFiles;
  const std::uint32_t copied = CopyFolderFiles(source, target, &failedFiles);
  for (const std::string& file : failedFiles) {
    log.Warning("Failed to copy '%s' to '%s'!", file.c_str(), target.c_str());
  }
  if (copied > 0) {
    log.Info("%u files copied from '%s' to '%s'.", copied, source.c_str(), target.c_str());
    return true;
  }
  log.Fatal("No base pollution, fleet or vehicle tables copied!");
  log.Fatal("Check these exist in '%s'!", source.c_str());
  return false;
}
