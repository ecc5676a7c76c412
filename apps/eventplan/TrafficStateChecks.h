#pragma once

// The walk over the region that checks, phase by phase, that the fleets of
// the weekly profiles and of the partial traffic states agree in both
// directions, fits each passing phase's profiles to its period, and checks
// that every state obtained an hourly multiplier. Every object logs on its
// own ErrorManager under its own class name; a parent lends its message
// handler to a child only while the child is examined. A failed child does
// not stop the walk.

#include <string>
#include <vector>

class Process;
class ProcessPhase;
class Region;
class Site;

// Each answers true only when every object below it passed.
bool CheckPartialTrafficStates(Region& region);
bool CheckPartialTrafficStates(Site& site);
bool CheckPartialTrafficStates(Process& process);
bool CheckPartialTrafficStates(ProcessPhase& phase);

// The fleets of both profiles and of both directions' states against each
// other; every failing test is reported, all tests run.
bool CheckUsedFleets(ProcessPhase& phase);

// Every state fleet of one direction (false inbound, true outbound) is a
// fleet of that direction's profile (exact comparison).
bool CheckFleetsCompatible(ProcessPhase& phase, bool outbound);

// The Keys of the phase's states of one direction, without repeats, in byte order.
void GetStateFleetNames(const ProcessPhase& phase, std::vector<std::string>& names, bool outbound);
