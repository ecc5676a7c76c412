#pragma once

// EmitCalc's start-up steps that read the two pollutant unit tables of the
// project, and the two unit managers they fill.

#include "emissions/PollutantUnitManager.h"

// The units of the summary (scale factor of every summary contribution, the
// units column of summary.csv) and of the hourly pollutant states.
// Constructing them depends on no other global.
extern PollutantUnitManager SummaryPollutantUnits;
extern PollutantUnitManager HourlyPollutantUnits;

// Read ProjectPath/BaseInputs/Pollutant_units_summary.csv into
// SummaryPollutantUnits and ProjectPath/BaseInputs/Pollutant_units_hourly.csv
// into HourlyPollutantUnits, with the reader's messages printed as they come.
// A table without units passes (the count message says 0).
[[nodiscard]] bool LoadAndCheckPollutantUnitSummaryManager();
[[nodiscard]] bool LoadAndCheckPollutantUnitHourlyManager();
