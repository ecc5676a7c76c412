#pragma once

// DirSeed's globals and steps: the project folder, its twelve sub-folders
// (emptied on request), and the base data copied from beside the executable.

#include <array>
#include <string>

#include "core/StringConstants.h"

// Set by -delete: existing sub-folders (all but BaseInputs) are emptied and made anew.
extern bool DeleteExisting;

// The project's sub-folders, in the order in which they are handled.
inline constexpr std::array<const char*, 12> ProjectFolderNames = {
    BaseInputsDirectory,        BaseDataDirectory,          BaseWeekDirectory,
    TimeTableDirectory,         FleetPolTablesDirectory,    BaselineTrafficDirectory,
    SiteActiveTrafficDirectory, BaselinePollutionDirectory, SiteActivePollutionDirectory,
    SummaryDirectory,           BaselineADMSDirectory,      SiteActiveADMSDirectory,
};

// Tries and the pause between them when a folder cannot be emptied.
inline constexpr int DeleteAttempts = 5;
inline constexpr unsigned DeleteRetryMilliseconds = 100;

// A project name names one folder inside the parent: not empty, not "." or
// "..", and without "/" or "\".
[[nodiscard]] bool IsPlainFolderName(const std::string& name);

// Sets ProjectPath to parent + "/" + name and creates it (with any missing
// parent) unless it is a folder (or a link to one) already. FATAL for an empty
// parent or name and for a name that is not a plain folder name (nothing is
// created then), for a path taken by something else than a folder, and, with
// the system's reason, for a folder that cannot be created.
[[nodiscard]] bool CreateProjectPath(const std::string& parentFolder,
                                     const std::string& projectName);

// Creates the twelve sub-folders, or reports them as existing; with
// DeleteExisting every existing one but BaseInputs is emptied and created anew,
// and a link in place of one (to a folder, to a file, or to nothing) is removed,
// never what it names, and replaced by a folder, with a WARNING naming the link
// and where it led. A sub-folder path taken by anything else (a file, a pipe,
// a link to a file or to nothing that is not replaced) is an ERROR naming it;
// it is left as it is, the other folders are still made, and
// CheckDirectoryStructure fails the run at its end. A folder that cannot be
// created, emptied or re-created is FATAL with the system's reason and ends
// the step.
[[nodiscard]] bool AddDirectoryStructure();

// Copies the base data entries beside the executable into the project's
// BaseData. Each entry that cannot be copied (one that is not a readable plain
// file included) is an ERROR naming it and its target, with the reason; the
// others are still copied, but the step fails with a FATAL line naming the
// target folder. A target that is not a folder copies nothing and gives that
// FATAL line with the reason, without an ERROR per file. Nothing to copy at
// all is a FATAL line naming the source folder.
[[nodiscard]] bool CopyRequiredFiles();

// The end of a run whose tree is not whole: FATAL with the number of
// sub-folders that AddDirectoryStructure found taken by something else, after
// every other folder was made and the base data copied and flushed.
[[nodiscard]] bool CheckDirectoryStructure();
