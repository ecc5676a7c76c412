#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// File name without folder and extension: "/data/Links.shp" gives "Links". Both "/" and "\"
// separate folders; a name starting with "." gives an empty stem.
[[nodiscard]] std::string ExtractFileStem(std::string_view path);

// Folder part of a path, without the last separator ("/" or "\"); the path itself when it
// holds no separator.
[[nodiscard]] std::string ExtractDirectory(std::string_view path);

// `name` inside `folder`, joined with "/"; one separator when the folder text already ends with
// one, and the name alone for an empty folder (never the file-system root).
[[nodiscard]] std::string JoinFolderAndName(const std::string& folder, const std::string& name);

// Lists every entry of a folder that is not a folder, no names starting with ".", as
// folder + "/" + name, sorted by name. A link counts as what it names: a link to a folder is
// left out, a link that names nothing is listed, and so are pipes and devices, so that their
// readers fail naming them rather than pass them over. Clears the list first; returns the number
// listed, 0 when the folder does not exist or cannot be read.
std::uint32_t ListDirectoryFiles(std::vector<std::string>& files, const std::string& folder);
// The same, answering the list.
[[nodiscard]] std::vector<std::string> ListDirectoryFiles(const std::string& folder);

// Whether anything at all stands at a path (GetPathPresence).
enum class PathPresence {
  Absent,       // the system says nothing is there
  Present,      // a file, a folder, a pipe, a device or a link, also one that names nothing
  CheckFailed,  // the look itself failed: no search right on a folder of the path, a file where
                // a folder belongs, ...
};

// Looks at `path` without following a link at its end. Only Absent lets an optional input be
// taken as not given: whatever else stands there, or could not be looked at, is for its reader,
// whose failure names the file and the reason. `reason`, when given, takes what the system said
// for Absent and CheckFailed.
[[nodiscard]] PathPresence GetPathPresence(const std::string& path, std::string* reason = nullptr);

// Why `path` is no folder, in the words every folder message uses: empty when a folder (or a
// link to one) stands there, or nothing at all; "exists but is not a folder" for a file, a pipe
// or a device (or a link to one); "is a link that leads nowhere" for a link to nothing;
// otherwise the system's reason why the path cannot be looked at ("Permission denied", "Not a
// directory" for a file on the way to it). With WithReason (core/StringUtils.h):
//   WithReason(FormatString("Could not find '%s' directory!", path.c_str()),
//   NotAFolderReason(path))
[[nodiscard]] std::string NotAFolderReason(const std::string& path);

// Full path of the running program (from /proc/self/exe); empty when it cannot be read.
[[nodiscard]] std::string GetExecutablePath();

// Creates every missing level of a "/"-separated folder path, absolute or relative. False for
// an empty path, when a level cannot be created, or when a level exists as something other
// than a folder; true when the whole path exists as folders afterwards. Reports nothing:
// `reason`, when given, takes what the system said of the level that failed ("Not a directory"
// for a level in the way).
[[nodiscard]] bool CreateDirectoryPath(const std::string& path, std::string* reason = nullptr);

// A path as read from an input table, with every "\" turned into "/".
[[nodiscard]] std::string ConvertPathSeparators(std::string_view path);
