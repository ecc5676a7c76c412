#pragma once

// Emptying, listing and copying folders for DirSeed. These report nothing:
// they answer counts and system error codes (errno values, 0 for success),
// and DirSeed's steps turn them into messages.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Platform.h"

// Deletes everything inside a folder, then the folder itself, adding 1 to
// `deletedCount` for every file, link and folder removed (the folder itself
// included). Symbolic links are removed themselves and never followed, the
// folder itself included. Without `recursive` sub-folders are left, and so is
// the folder. Answers 0, also when the folder does not exist, or the error
// code of the first failure; what was not deleted stays for a later call.
[[nodiscard]] int DeleteFolderContents(const std::string& folder, std::uint32_t& deletedCount,
                                       bool recursive);

// A file that could not be copied: where from, where to, and why (the
// system's text where it gave one, else empty).
struct FailedCopy {
  std::string Source;
  std::string Target;
  std::string Reason;
};

// Copies every plain file of `source` (ListDirectoryFiles) into the existing
// folder `target`, replacing files (and links) of the same name. Each copy
// goes through the atomic writer: a copy that fails part way leaves the
// earlier file whole. Answers the number copied; the files that could not be
// copied are added to `failedCopies` when it is given.
std::uint32_t CopyFolderFiles(const std::string& source, const std::string& target,
                              std::vector<FailedCopy>* failedCopies = nullptr);

// The part after the last "/" or "\"; the whole path when it has neither;
// "UNDEFINED!" for an empty path.
[[nodiscard]] std::string ExtractFileName(const std::string& path);

// Milliseconds since the timer's last reading, which this call renews.
double GetElapsedMilliseconds(HighResolutionTimer& timer);
