#include "apps/dirseed/DirSeed.h"

#include <cstdint>
#include <string>
#include <vector>

#include "apps/dirseed/FolderHelpers.h"
#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/Platform.h"
#include "core/StringUtils.h"
#include "frame/BasePath.h"
#include "frame/LoadingStep.h"

bool DeleteExisting = false;

namespace {

// The sub-folders that AddDirectoryStructure found taken by something else, named as they were
// met; CheckDirectoryStructure fails the run on them once the rest of the project was made.
std::vector<std::string> FoldersInTheWay;

// Creates a folder (and any missing parent); on failure adds "<lead> '<folder>' - <reason>!"
// at FATAL.
bool CreateFolderOrReport(const StepLog& log, const char* lead, const std::string& folder) {
  std::string reason;
  if (CreateDirectoryPath(folder, &reason)) return true;
  log.Add(FailedFileMessage(lead, folder, reason), LevelFatal);
  return false;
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
  if (!CreateFolderOrReport(log, "Failed to re-create", folder)) return false;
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
  switch (KindOfEntry(ProjectPath)) {
    case EntryKind::Folder: return true;
    case EntryKind::None: return CreateFolderOrReport(log, "Failed to create", ProjectPath);
    case EntryKind::OtherLink:
    case EntryKind::Other: break;
  }
  // No sub-folder could be made in it; -delete never replaces the project folder itself.
  log.Fatal("'%s' exists but is not a folder!", ProjectPath.c_str());
  return false;
}

bool AddDirectoryStructure() {
  const StepLog log("AddDirectoryStructure");
  FoldersInTheWay.clear();
  for (std::size_t i = 0; i < ProjectFolderNames.size(); ++i) {
    const std::string folder = ProjectPath + PathSeparator + ProjectFolderNames[i];
    const EntryKind kind = KindOfEntry(folder);
    if (kind == EntryKind::None) {
      if (!CreateFolderOrReport(log, "Failed to create", folder)) return false;
      log.Info("Created '%s'", folder.c_str());
      continue;
    }
    // The input folder holds the user's own tables and is never emptied.
    const bool remake = i > 0 && DeleteExisting && folder.size() > 4;
    // A link in place of a sub-folder counts as that sub-folder, so that -delete replaces it,
    // wherever it leads; any other entry there is the user's, and is left as it is.
    if (kind == EntryKind::Folder || (kind == EntryKind::OtherLink && remake)) {
      std::string destination;
      if (remake && ReadLinkText(folder, destination)) {
        // Only the link goes, but a folder linked onto another disk is no longer written to:
        // the user must know to link it again.
        log.Warning("'%s' already exists! It is a link to '%s' and is replaced by an empty folder!",
                    folder.c_str(), destination.c_str());
      } else {
        log.Warning("'%s' already exists!", folder.c_str());
      }
      if (remake && !EmptyAndRecreateFolder(log, folder)) return false;
      continue;
    }
    log.Error("'%s' exists but is not a folder!", folder.c_str());
    FoldersInTheWay.push_back(folder);
  }
  return true;
}

bool CopyRequiredFiles() {
  const StepLog log("CopyRequiredFiles");
  const std::string source = BasePath + PathSeparator + BaseDataDirectory;
  const std::string target = ProjectPath + PathSeparator + BaseDataDirectory;
  std::uint32_t copied = 0;
  std::size_t failed = 0;
  // A target that is no folder was named by AddDirectoryStructure; every copy would fail alike,
  // so one line with the reason stands for them all.
  std::string targetReason;
  if (const int error = FolderError(target); error != 0) {
    targetReason = PlatformErrorText(error);
    failed = ListFolderEntries(source).size();
  } else {
    std::vector<FailedCopy> failedCopies;
    copied = CopyFolderFiles(source, target, &failedCopies);
    for (const FailedCopy& copy : failedCopies) {
      std::string message = "Failed to copy '" + copy.Source + "' to '" + copy.Target + "'";
      if (!copy.Reason.empty()) message += " - " + copy.Reason;
      log.Add(message + "!", LevelError);
    }
    failed = failedCopies.size();
  }
  if (copied > 0) {
    log.Info("%u files copied from '%s' to '%s'.", copied, source.c_str(), target.c_str());
    if (failed == 0) return true;
  }
  if (copied == 0) log.Fatal("No base pollution, fleet or vehicle tables copied!");
  if (failed == 0) {
    // Nothing to copy: the base data beside the executable are missing.
    log.Fatal("Check these exist in '%s'!", source.c_str());
  } else {
    // A project without all its base data is not ready for the other programs.
    const std::string lead =
        FormatString("Failed to copy %u of %u base data files to", static_cast<unsigned>(failed),
                     static_cast<unsigned>(failed + copied));
    log.Add(FailedFileMessage(lead.c_str(), target, targetReason), LevelFatal);
  }
  return false;
}

bool CheckDirectoryStructure() {
  if (FoldersInTheWay.empty()) return true;
  StepLog("CheckDirectoryStructure")
      .Fatal("Failed to create %u of %u project folders in '%s'!",
             static_cast<unsigned>(FoldersInTheWay.size()),
             static_cast<unsigned>(ProjectFolderNames.size()), ProjectPath.c_str());
  return false;
}
