#pragma once

// The model objects of a program: built before main, destroyed after it,
// filled by the start-up steps and read and changed by the program's own
// processing. They are defined together in one translation unit, so that
// they are constructed in the order of their dependencies; a program that
// uses none of them (DirSeed) does not link them in.

#include "assignment/BaseTrafficTable.h"
#include "network/Network.h"
#include "region/Region.h"
#include "region/Simulation.h"
#include "region/SimulationEventManager.h"

// The road network with its vehicles, fleets, curves, nodes, links, flow
// scalings and base traffic states.
extern Network GlobalNetwork;

// The simulation settings: window, switches, and the baseline and site fleets.
extern Simulation GlobalSimulation;

// The region with its sites, processes, phases and partial traffic states.
extern Region GlobalRegion;

// The weekly base traffic table.
extern BaseTrafficTable GlobalBaseTrafficTable;

// The timetable that EventPlan writes and EmitCalc reads.
extern SimulationEventManager GlobalSimulationEventManager;
