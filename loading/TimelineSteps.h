#pragma once

// The start-up steps that load the objects above the network: the region with its sites and the
// site duplications applied to it, the weekly base traffic table, the timetable that EventPlan
// wrote, and the split of the fleets into baseline and site fleets. Each takes no arguments,
// reports under ProgramName and its own name, lends the program's message
// handler to the object it fills while it runs, and answers false when the
// chain must stop.

// BaseInputs/Region.csv into the region; its fleets must be fleets of the
// fleet table and its periods must nest inside the simulation window.
[[nodiscard]] bool LoadAndCheckRegion();

// BaseInputs/Site_duplications.csv applied to the region. A project without
// the file goes on (one INFO line); a file that cannot be read stops.
[[nodiscard]] bool ApplySiteDuplications();

// BaseInputs/Weekly_traffic.csv into the weekly table, whose window must lie
// inside the simulation window, with at least one period and one action.
[[nodiscard]] bool LoadAndCheckWeeklyTrafficTable();

// TimeTable/Timetable.json into the simulation event table, its events bound
// to the region's objects.
[[nodiscard]] bool LoadAndCheckSimulationEventTable();

// The simulation's baseline fleets (the fleet table's fleets that the region
// does not name) and site fleets (the region's).
[[nodiscard]] bool DetermineFleetSeparation();
