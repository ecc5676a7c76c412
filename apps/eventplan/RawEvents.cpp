/*
 * Builds the manager's raw event list that the timetable periods are later cut from. The region
 * walk adds a start and an end for every site, process, phase and partial traffic state, at the
 * ends of that object's window. Optional year and month markers follow, then a final-period end at
 * the latest site end, a simulation end, and base state start and end events. The list is then
 * sorted by time and type. If a required step fails, the list is emptied, so a partial list never
 * reaches the period cut.
 */
#include "apps/eventplan/RawEvents.h"

#include <algorithm>

#include "core/TimeWindow.h"
#include "network/Network.h"
#include "region/Process.h"
#include "region/ProcessPhase.h"
#include "region/Region.h"
#include "region/RegionObjectID.h"
#include "region/Simulation.h"
#include "region/SimulationEventManager.h"
#include "region/Site.h"

namespace {

constexpr std::int32_t FirstYear = 2000;
constexpr std::int32_t LastYear = 2050;

// 23:59:59 on 31 December 2050 in seconds from 1 January 2000.
std::int32_t LastSecond() { return DateTimeToSeconds(23, 59, 59, 31, 12, LastYear, 2000); }

// The event of an object, keyed by the object's own identity.
template <class T>
void AddObjectEvent(std::vector<SimulationEvent>& events, std::int32_t time,
                    SimulationEventType type, const StrongPtr<T>& object) {
  // Object events carry the object's own ID1 and ID2, so an end event matches its start by key
  // when the working list is updated.
  const ModelObject& model = *object;
  events.emplace_back(time, type, WeakPtr<ModelObject>(object), model.ID1, model.ID2, 0.0);
}

// An event without object, keyed by its type and two times.
void AddPlainEvent(std::vector<SimulationEvent>& events, std::int32_t time,
                   SimulationEventType type, std::int32_t value1, std::int32_t value2) {
  // Plain events are keyed from their type and two values, so markers at different times get
  // different keys.
  const auto [id1, id2] = MakeObjectKey(RegionObjectID(0, static_cast<std::uint8_t>(type), 0, 0, 0,
                                                       PeriodValue(value1), PeriodValue(value2)));
  events.emplace_back(time, type, WeakPtr<ModelObject>(), id1, id2, 0.0);
}

// A marker at the window's Start and at every later boundary that `next`
// gives (the boundary after a given second) up to the window's End.
template <class NextBoundary>
void AddMarkers(std::vector<SimulationEvent>& events, const TimeWindow& window,
                SimulationEventType type, NextBoundary next) {
  // The first marker is placed at Start even when that is not a month or year start. Example: a
  // window from 15 March to 10 June gives month markers on 15 March, 1 April, 1 May and 1 June.
  AddPlainEvent(events, window.Start, type, window.Start, window.Start);
  // The loop also stops when `next` returns -1, which MonthStartSeconds does past the last year.
  for (std::int32_t t = next(window.Start); t > window.Start && t <= window.End; t = next(t)) {
    AddPlainEvent(events, t, type, t, t);
  }
}

}  // namespace

std::size_t AddRawEvents(const Region& region, std::vector<SimulationEvent>& events) {
  // Only the region overload clears the list; the lower overloads append, and each returns the
  // total size so far.
  events.clear();
  for (const auto& entry : region.Objects) {
    const StrongPtr<Site>& site = entry.second;
    if (!site) continue;
    AddObjectEvent(events, site->Period.Window.Start, EventSiteStart, site);
    AddObjectEvent(events, site->Period.Window.End, EventSiteEnd, site);
    AddRawEvents(*site, events);
  }
  return events.size();
}

std::size_t AddRawEvents(const Site& site, std::vector<SimulationEvent>& events) {
  for (const auto& entry : site.Objects) {
    const StrongPtr<Process>& process = entry.second;
    if (!process) continue;
    AddObjectEvent(events, process->Period.Window.Start, EventProcessStart, process);
    AddObjectEvent(events, process->Period.Window.End, EventProcessEnd, process);
    AddRawEvents(*process, events);
  }
  return events.size();
}

std::size_t AddRawEvents(const Process& process, std::vector<SimulationEvent>& events) {
  for (const auto& entry : process.Objects) {
    const StrongPtr<ProcessPhase>& phase = entry.second;
    if (!phase) continue;
    AddObjectEvent(events, phase->Period.Window.Start, EventPhaseStart, phase);
    AddObjectEvent(events, phase->Period.Window.End, EventPhaseEnd, phase);
    AddRawEvents(*phase, events);
  }
  return events.size();
}

std::size_t AddRawEvents(const ProcessPhase& phase, std::vector<SimulationEvent>& events) {
  for (const auto& entry : phase.Objects) {
    const StrongPtr<PartialTrafficState>& state = entry.second;
    if (!state) continue;
    // Any Flow_Mode other than outbound, including an undefined one, gives inbound events.
    const bool outbound = state->Flow_Mode == PartialTrafficState::FlowModeOutbound;
    AddObjectEvent(events, state->Period.Window.Start,
                   outbound ? EventPhaseOutboundStart : EventPhaseInboundStart, state);
    AddObjectEvent(events, state->Period.Window.End,
                   outbound ? EventPhaseOutboundEnd : EventPhaseInboundEnd, state);
  }
  return events.size();
}

std::int32_t MonthStartSeconds(std::int32_t month, std::int32_t year) {
  // The month is not checked here; only a year outside 2000 to 2050 gives -1.
  if (year < FirstYear || year > LastYear) return -1;
  return DateTimeToSeconds(0, 0, 0, 1, month, year, 2000);
}

bool AddYearMarkers(SimulationEventManager& manager) {
  if (manager.SimulationRef == nullptr) return false;
  const TimeWindow& window = manager.SimulationRef->Period.Window;
  if (!window.IsValid()) return false;
  AddMarkers(manager.RawEvents, window, EventYearMarker, [&window](std::int32_t t) {
    // Marks 1 January of each year after the one holding `t`.
    return MonthStartSeconds(1, window.GetDateTimeParts(t).Year + 1);
  });
  return true;
}

bool AddMonthMarkers(SimulationEventManager& manager) {
  if (manager.SimulationRef == nullptr) return false;
  const TimeWindow& window = manager.SimulationRef->Period.Window;
  if (!window.IsValid()) return false;
  AddMarkers(manager.RawEvents, window, EventMonthMarker, [&window](std::int32_t t) {
    const DateTimeParts parts = window.GetDateTimeParts(t);
    return parts.Month == 12 ? MonthStartSeconds(1, parts.Year + 1)
                             : MonthStartSeconds(parts.Month + 1, parts.Year);
  });
  return true;
}

bool AddFinalPeriodEnd(SimulationEventManager& manager) {
  if (manager.RegionRef == nullptr) return false;
  const std::int32_t limit = LastSecond();
  std::int32_t first = -1;
  std::int32_t last = -1;
  bool any = false;
  for (const auto& entry : manager.RegionRef->Objects) {
    if (!entry.second) continue;
    const TimeWindow& window = entry.second->Period.Window;
    // The earliest start and latest end over all non-null sites; `first` is used only to check
    // that the span is valid.
    if (!any || window.Start < first) first = window.Start;
    if (!any || window.End > last) last = window.End;
    any = true;
  }
  if (first < 0 || first > limit) first = -1;
  // Example: one site ending after 2050 sets `last` to -1, this returns false, and CreateRawEvents
  // then empties the list.
  if (last < 0 || last > limit) last = -1;
  if (!any || first < 0 || last < 0 || last < first) return false;
  AddPlainEvent(manager.RawEvents, last, EventFinalPeriodEnd, last, last);
  return true;
}

bool AddBaseStateEvents(SimulationEventManager& manager) {
  if (manager.SimulationRef == nullptr) return false;
  const TimeWindow& window = manager.SimulationRef->Period.Window;
  if (!window.IsValid()) return false;
  AddPlainEvent(manager.RawEvents, window.Start, EventBaseStateStart, window.Start, window.End);
  AddPlainEvent(manager.RawEvents, window.End, EventBaseStateEnd, window.Start, window.End);
  return true;
}

void SortRawEvents(std::vector<SimulationEvent>& events) {
  // Stable, so that events of equal time and type keep the order of the walk.
  std::stable_sort(events.begin(), events.end(),
                   [](const SimulationEvent& a, const SimulationEvent& b) {
                     // At equal times, the type value decides the order, so ends and starts at the
                     // same second are applied in type order during the period cut.
                     if (a.Time != b.Time) return a.Time < b.Time;
                     return static_cast<std::int32_t>(a.Type) < static_cast<std::int32_t>(b.Type);
                   });
}

bool CreateRawEvents(SimulationEventManager& manager) {
  if (manager.SimulationRef == nullptr || manager.NetworkRef == nullptr ||
      manager.RegionRef == nullptr) {
    return false;
  }
  Simulation& simulation = *manager.SimulationRef;
  Network& network = *manager.NetworkRef;
  Region& region = *manager.RegionRef;
  if (manager.GetHandler() != nullptr) {
    network.SetHandler(manager.GetHandler());
    region.SetHandler(manager.GetHandler());
  }
  // Its own messages say what went wrong; the events do not depend on it.
  static_cast<void>(network.InitialiseBaseTrafficStates(false));

  std::vector<SimulationEvent>& events = manager.RawEvents;
  AddRawEvents(region, events);
  // Marker results are ignored; a missing or invalid simulation window simply adds no markers.
  if (simulation.Use_Annual_Scale_Factors) static_cast<void>(AddYearMarkers(manager));
  if (simulation.Use_Monthly_Scale_Factors) static_cast<void>(AddMonthMarkers(manager));

  // Markers alone make the list non-empty, so a region without objects can still reach
  // AddFinalPeriodEnd. That call then fails for lack of sites.
  bool result = !events.empty() && AddFinalPeriodEnd(manager);
  if (result) {
    const TimeWindow& window = simulation.Period.Window;
    if (window.IsValid()) {
      AddPlainEvent(events, window.End, EventSimulationEnd, window.End, window.End);
    } else {
      result = false;
    }
  }
  // Base state events are appended last, but the sort places them by time.
  result = result && AddBaseStateEvents(manager);
  if (result) {
    SortRawEvents(events);
  } else {
    // Emptying the list on failure makes CreatePeriods refuse to run, since it needs raw events.
    events.clear();
  }
  // Both handlers are cleared even when none was set from the manager.
  network.SetHandler(nullptr);
  region.SetHandler(nullptr);
  return result;
}
