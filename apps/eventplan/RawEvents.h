#pragma once

// The raw events of the timetable: one flat, time-ordered list of the starts
// and ends of every site, process, phase and partial traffic state, the start
// and end of the base state (the simulation window), the simulation's end,
// the end of the last site and, when the settings scale by year or month, the
// year and month markers. The periods of the timetable are cut from it.

#include <cstddef>
#include <vector>

#include "region/SimulationEvent.h"

class Process;
class ProcessPhase;
class Region;
class SimulationEventManager;
class Site;
class TimeWindow;

// Empties the list, then appends the events of every site in key order.
// Answers the number of events in the list.
std::size_t AddRawEvents(const Region& region, std::vector<SimulationEvent>& events);
// Append the start and end of every child (and, below a phase, of every
// partial traffic state), each followed by the events of its own children.
std::size_t AddRawEvents(const Site& site, std::vector<SimulationEvent>& events);
std::size_t AddRawEvents(const Process& process, std::vector<SimulationEvent>& events);
std::size_t AddRawEvents(const ProcessPhase& phase, std::vector<SimulationEvent>& events);

// The seconds of 00:00:00 on the first day of a month (base year 2000); -1
// before 2000 or after 2050.
[[nodiscard]] std::int32_t MonthStartSeconds(std::int32_t month, std::int32_t year);

// Each appends to the manager's raw events; false, appending nothing, for an
// invalid simulation window. Year markers fall on the simulation start and
// on every later 1 January 00:00:00 up to the simulation end, month markers
// on the simulation start and on every later first of a month.
bool AddYearMarkers(SimulationEventManager& manager);
bool AddMonthMarkers(SimulationEventManager& manager);
// Final Period End at the latest site End; false without sites or when the
// sites' earliest Start or latest End lies outside 2000-2050 or the latest
// End lies before the earliest Start.
bool AddFinalPeriodEnd(SimulationEventManager& manager);
// Base State Start and Base State End at the window's Start and End.
bool AddBaseStateEvents(SimulationEventManager& manager);

// Sorts by time, then type code (so at one instant every end comes before
// the markers, these before every start, and the simulation ends last).
void SortRawEvents(std::vector<SimulationEvent>& events);

// Rebuilds the manager's raw events from its region and simulation (and
// rebuilds the network's base traffic states first). True when the list is
// complete and ordered; false, with the list emptied, when an end event
// could not be made, and false with the list untouched when the manager has
// no simulation, network or region.
bool CreateRawEvents(SimulationEventManager& manager);
