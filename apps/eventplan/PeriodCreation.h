#pragma once

// The periods of the timetable, cut from the ordered raw events: a new period
// opens at every distinct time of a boundary event (the types that the
// manager's Create_Mask selects) and holds the events in force at its start.
// The windows are then trimmed to whole minutes: a boundary on a whole hour H
// ends the earlier period at H - 60 and starts the later one at H; any other
// boundary T ends the earlier period at T and starts the later one at T + 60.
// No period shorter than a minute is kept: its span goes to a neighbour and
// its markers to the period that follows it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "region/SimulationEvent.h"

class Network;
class Region;
class SimulationEventManager;

using FleetPCUValues = std::vector<std::pair<std::string, double>>;

// The shortest period kept, in seconds.
inline constexpr std::int32_t ShortestPeriod = 60;

// Whether the type's family bit is set in the manager's Create_Mask.
[[nodiscard]] bool IsBoundaryEvent(const SimulationEventManager& manager, std::uint32_t type);

// Updates the events in force with one event: markers, starts and the
// simulation ends are appended; base ends change nothing; site, process,
// phase and state ends remove every event of their key (false when none
// was there). False for any other type.
bool ApplyEvent(std::vector<SimulationEvent>& working, const SimulationEvent& event);

// Every period whose End is a whole hour ends a minute earlier.
void TrimWholeHourEnds(SimulationEventManager& manager);

// Walks the periods in order: each starts one minute after the End of the
// period kept before it (the first keeps its Start). A period that would
// then last less than ShortestPeriod is removed: when it holds markers (or
// follows removed periods that did, or comes first) the next period starts
// where it would have started and receives the markers (of the types the
// next one does not hold itself); otherwise the period kept before it ends
// at its End. So month and year starts stay where periods start, and every
// minute of the window stays in a period. False when there is no period.
bool SeparateAdjacentPeriods(SimulationEventManager& manager);

// IDs 1, 2, 3, ... in time order, and every period filed under its present
// window. False when there is no period.
bool RenumberPeriods(SimulationEventManager& manager);

// (fleet, PCU value of the network's base flow state) for every fleet of the
// network in key order; empty without fleets or base flow state.
std::uint32_t GetFleetPCUValues(const Network& network, FleetPCUValues& values);

// Gives every partial traffic state of the region the PCU value of its fleet
// (natural comparison), kept within 0.0 to 10.0. False for an empty list, a
// region without states, or at the first state whose fleet is not listed.
bool SetPartialTrafficStatePCUValues(Region& region, const FleetPCUValues& values);

// Rebuilds the manager's periods from its raw events, trims them, sets the
// network's base year to the first period's year and the states' PCU values.
// False, with the periods untouched, without raw events, network or region;
// false when an end event found nothing to end (the periods made before it
// are kept and trimmed).
bool CreatePeriods(SimulationEventManager& manager);
