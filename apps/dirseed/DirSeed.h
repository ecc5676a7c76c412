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
// parent) unless it exists. FATAL for an empty parent or name and for a name
// that is not a plain folder name (nothing is created then), and naming the
// folder when it cannot be created.
[[nodiscard]] bool CreateProjectPath(const std::string& parentFolder,
                                     const std::string& projectName);

// Creates the twelve sub-folders, or reports them as existing; with
// DeleteExisting every existing one but BaseInputs is emptied and created anew.
[[nodiscard]] bool AddDirectoryStructure();

// Copies the base data files beside the executable into the project's BaseData.
// Each file that cannot be copied is an ERROR naming it and its target, with
// the system's reason; the others are still copied, but the step fails with a
// FATAL line naming the target folder. Nothing to copy at all is a FATAL line
// naming the source folder.
[[nodiscard]] bool CopyRequiredFiles();
