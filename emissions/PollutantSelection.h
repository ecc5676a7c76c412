#pragma once

// EmitCalc's start-up steps that settle which pollutants a run processes:
// the pollutants that have a processed pollutant table in the project's
// FleetPolTables folder, and of those the ones that "-pols" names.

#include <string>
#include <vector>

// The word given after "-pols": "*" (or any text beginning with it) for
// every pollutant with a table, else pollutant names joined by ",".
extern std::string PollutantListText;
// The pollutants with a table, in the order of the folder listing; no name
// twice (in the natural comparison).
extern std::vector<std::string> BaseTableVector;
// The pollutants to process, in the order "-pols" names them (or of
// BaseTableVector for "*"); no name twice.
extern std::vector<std::string> SelectedPollutants;

// A name that may be one part of an output path: not empty, not "." or
// "..", and without "/", "\" or ":".
[[nodiscard]] bool IsPlainPathPart(const std::string& name);

// Fills BaseTableVector from the entries of ProjectPath/FleetPolTables whose
// names end with "_processed_fleets.json", passing over reserved names and
// names already found. Every entry but a folder counts: a table that is
// there but cannot be read (a link that names nothing, a pipe) is a
// pollutant whose read then fails, never one passed over. False when
// ProjectPath is empty (no message) or no table is found (FATAL).
[[nodiscard]] bool CreateBaseTableVector();

// Fills SelectedPollutants from PollutantListText: "*" selects every table;
// otherwise each name must match a table exactly (letter case included),
// else it is dropped with a WARNING, and a name listed again is dropped with
// a WARNING. False (FATAL) when no table is known, the text is empty or no
// name is left.
[[nodiscard]] bool CheckPollutantsExist();
