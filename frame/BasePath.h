#pragma once

// The globals that every program's start-up steps share, and the first step
// of every chain, CreateBasePath.
//
// ProjectPath, ProgramName and ProgramLog (the core's MessageLog) live in the
// core library, which the log file and the message printer read as well; they
// are reached through this header like the two globals defined here.

#include <string>

#include "core/ErrorManager.h"

// First the program as invoked (the first command-line word), then, after
// CreateBasePath, the folder that holds the running executable.
extern std::string BasePath;

// Set by -useshps: nodes and links are read from shapefiles instead of CSV.
extern bool UseShapefiles;

// Replaces BasePath with the folder of the running executable. False, with an
// INFO line, when that folder comes out empty.
[[nodiscard]] bool CreateBasePath();
