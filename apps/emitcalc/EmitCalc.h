#pragma once

// EmitCalc's own globals and its last step: the pollutant processor, wired
// to the program's model objects and run over the selected pollutants.

#include "emissions/PollutantProcessor.h"

// The program's one pollutant processor; unwired until DoProcessing.
extern PollutantProcessor EmitCalcProcessor;

// Wires the processor to the model objects and the unit tables, lends it the
// program's message printer, sets its pollutants and folders and runs it.
// A folder that cannot be set up stops the run. On success flushes the
// project folder to disk (FlushProjectFolder) and then reports the elapsed
// time (FINAL) and the folders that hold the outputs.
[[nodiscard]] bool DoProcessing();
