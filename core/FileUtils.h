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

// Lists the plain files of a folder (a link counts as what it points to; no sub-folders, devices
// or dangling links, no names starting with ".") as
// folder + "/" + name, sorted by name. Clears the list first; returns the number listed,
// 0 when the folder does not exist or cannot be read.
std::uint32_t ListDirectoryFiles(std::vector<std::string>& files, const std::string& folder);
// The same, answering the list.
[[nodiscard]] std::vector<std::string> ListDirectoryFiles(const std::string& folder);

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
