#pragma once

// The writers of the model objects that programs leave in the project's
// output folders. They create no folder (the tree comes from DirSeed), report
// "Written '%s'!" at INFO, or "Failed to write '%s'!" at ERROR with the
// system's reason where there is one ("Failed to write '%s' - %s!"), under
// ProgramName, and answer whether the file was written whole. The files are
// replaced whole or not at all: a failed write leaves no half-written file.

#include <functional>
#include <ostream>
#include <string>

// ProjectPath/BaseWeek/Network.json: the network in its JSON form.
[[nodiscard]] bool WriteNetworkToFile();

// Writes ProjectPath/<folder>/<stem>.json through `writer` on a truncated
// file stream, reporting under `methodName` as the writers above do.
[[nodiscard]] bool WriteModelFile(const std::string& methodName, const std::string& folder,
                                  const std::string& stem,
                                  const std::function<bool(std::ostream&)>& writer);
