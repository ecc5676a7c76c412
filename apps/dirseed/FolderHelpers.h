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

// What stands at a path where a folder belongs: nothing, a folder (or a link
// to one), a link to anything else (a file, or nothing at all), or another
// entry (a plain file, a pipe, a socket, a device).
enum class EntryKind { None, Folder, OtherLink, Other };

// The kind of what stands at `path`, found without opening it.
[[nodiscard]] EntryKind KindOfEntry(const std::string& path);

// Where the symbolic link at `path` leads, as the link's text holds it; false when `path` is no
// link or its text cannot be read.
[[nodiscard]] bool ReadLinkText(const std::string& path, std::string& destination);

// 0 when `path` is a folder (or a link to one); otherwise the error code of
// reaching it (ENOENT for nothing there or a link that leads nowhere), or
// ENOTDIR when something else stands there.
[[nodiscard]] int FolderError(const std::string& path);

// The entries of a folder that are base data, whatever their kind: every name
// but those beginning with "." (which also leaves out "." and ".."), as
// folder + "/" + name, sorted by name. Empty when the folder cannot be read.
[[nodiscard]] std::vector<std::string> ListFolderEntries(const std::string& folder);

// A file that could not be copied: where from, where to, and why (the
// system's text where it gave one, else empty).
struct FailedCopy {
  std::string Source;
  std::string Target;
  std::string Reason;
};

// Copies every entry of `source` (ListFolderEntries) into the existing folder
// `target`, replacing files (and links) of the same name. An entry copies
// only when it is a plain file, or a link to one, that can be read: a
// sub-folder ("Is a directory"), a pipe, socket or device ("Not a plain
// file"), a link that leads nowhere and a file without read permission each
// fail with their reason. A pipe or device is never opened, so that no copy
// waits for a writer. Each copy goes through the atomic writer: a copy that
// fails part way leaves the earlier file whole. Answers the number copied;
// the entries that could not be copied are added to `failedCopies` when it is
// given.
std::uint32_t CopyFolderFiles(const std::string& source, const std::string& target,
                              std::vector<FailedCopy>* failedCopies = nullptr);

// The part after the last "/" or "\"; the whole path when it has neither;
// "UNDEFINED!" for an empty path.
[[nodiscard]] std::string ExtractFileName(const std::string& path);

// Milliseconds since the timer's last reading, which this call renews.
double GetElapsedMilliseconds(HighResolutionTimer& timer);
