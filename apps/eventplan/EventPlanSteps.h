#pragma once

// EventPlan's own steps: the checks of the region's partial traffic states,
// the timetable generation and the writers of its outputs. Each is a free
// function without arguments that works on the program's model objects and
// reports under ProgramName and its own name.

// Hands the program's message handler to the region and checks, phase by
// phase, the fleets of the profiles and states and the states' hourly
// multipliers (which it sets).
[[nodiscard]] bool DoTrafficCheck();

// Checks that every partial traffic state of the region is fixed routes or
// an origin-destination matrix over the network.
[[nodiscard]] bool DoPartialTrafficStateCheck();

// Makes the raw events and the periods of the timetable, then writes
// BaseWeek/Network.json, TimeTable/Region.json and TimeTable/Timetable.json
// as one set. True when the three were written.
[[nodiscard]] bool DoProcessing();

// TimeTable/Region.json and TimeTable/Timetable.json alone.
[[nodiscard]] bool WriteRegionToFile();
[[nodiscard]] bool WriteTimetableToFile();
