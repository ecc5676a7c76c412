#pragma once

// The folder name of a timetable period: "Period_<ID>_<start>_<end>", the
// date-times as 14 digits (YYYYMMDDhhmmss). The same name is the period's
// sub-folder of the traffic folders (read by EmitCalc and OutShape) and of
// each pollutant's pollution folders (written by EmitCalc).

#include <string>

class SimulationPeriod;

// True when the period can name a folder: its ID is above 0 and its window
// is valid (lower bound <= Start <= End <= Limit).
[[nodiscard]] bool HasPeriodFolderName(const SimulationPeriod& period);

// The period's folder name, or "UNDEFINED!" when HasPeriodFolderName fails.
[[nodiscard]] std::string MakePeriodFolderName(const SimulationPeriod& period);
