/*
 * Turns the manager's sorted raw events into timetable periods and sets values that depend on
 * them. CreatePeriods runs the steps in a fixed order. CutPeriods walks the boundary events,
 * keeping the events in force through ApplyEvent and filing a period between each pair of distinct
 * boundary times. TrimWholeHourEnds then shortens hour ends, SeparateAdjacentPeriods rebuilds the
 * map with gap-free starts, and RenumberPeriods numbers the result. Separation must follow
 * trimming because it works from the trimmed ends, and renumbering must come last because
 * separation re-files every period. The network and region use the manager's handler during the
 * run and are left with none.
 */
#include "apps/eventplan/PeriodCreation.h"

#include <algorithm>
#include <iterator>

#include "apps/eventplan/PartialTrafficStateRoutes.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"
#include "network/Network.h"
#include "region/Region.h"
#include "region/SimulationEventManager.h"

namespace {

constexpr std::int32_t SecondsPerHour = 3600;
constexpr std::int32_t SecondsPerMinute = 60;
constexpr double LargestPCUValue = 10.0;

// The events of one period ordered by ID1 (stable: equal ID1 keep their order).
void SortByID1(std::vector<SimulationEvent>& events) {
  // A stable sort, so events with equal ID1 keep their insertion order, which keeps the period's
  // event order repeatable.
  std::stable_sort(
      events.begin(), events.end(),
      [](const SimulationEvent& a, const SimulationEvent& b) { return a.ID1 < b.ID1; });
}

// Index of the first boundary event after `from`, or the list size.
std::size_t NextBoundary(const SimulationEventManager& manager, std::size_t from) {
  const std::vector<SimulationEvent>& events = manager.RawEvents;
  // The search starts after `from`, so the current event is never its own next boundary.
  std::size_t i = from + 1;
  while (i < events.size() && !IsBoundaryEvent(manager, events[i].Type)) ++i;
  return i;
}

// Adds to a period the markers it does not hold a marker of the same type of.
void HandOverMarkers(SimulationPeriod& period, const std::vector<SimulationEvent>& markers) {
  if (markers.empty()) return;
  for (const SimulationEvent& marker : markers) {
    // One marker per type. A period that already holds a marker of that type drops the carried
    // one. Of several carried markers of one type, only the first is added, because the later ones
    // then find it held.
    const bool held =
        std::any_of(period.Events.begin(), period.Events.end(),
                    [&marker](const SimulationEvent& e) { return e.Type == marker.Type; });
    if (!held) period.Events.push_back(marker);
  }
  SortByID1(period.Events);
}

void AppendMarkers(const SimulationPeriod& period, std::vector<SimulationEvent>& markers) {
  for (const SimulationEvent& event : period.Events) {
    if (IsMarkerEventType(event.Type)) markers.push_back(event);
  }
}

// The periods in map order, taken out of the map.
std::vector<SimulationPeriod> TakePeriods(SimulationEventManager& manager) {
  std::vector<SimulationPeriod> periods;
  periods.reserve(manager.Periods.size());
  // The moved-from values left in the map must not be read, so the map is emptied at once.
  for (auto& entry : manager.Periods) periods.push_back(std::move(entry.second));
  manager.Periods.clear();
  return periods;
}

// Makes the periods of the walk over the raw events; false when an end event
// found nothing to end.
bool CutPeriods(SimulationEventManager& manager) {
  const std::vector<SimulationEvent>& events = manager.RawEvents;
  std::vector<SimulationEvent> working;
  std::uint32_t nextID = 1;
  bool result = true;
  std::size_t current = 0;
  // The walk visits index 0 and then only boundary events. A non-boundary event at index 0 is
  // passed over by the boundary test.
  std::size_t next = NextBoundary(manager, current);
  while (current < events.size() && result) {
    const SimulationEvent& event = events[current];
    if (IsBoundaryEvent(manager, event.Type)) {
      result = ApplyEvent(working, event);
      // Events sharing one time are all applied before a period opens. Example: boundaries at 100,
      // 100 and 500 give a single period [100, 500] holding both events from 100.
      if (result && next < events.size() && events[next].Time != event.Time) {
        SimulationPeriod period;
        period.ID = nextID++;
        period.Period.Window.SetStart(event.Time);
        period.Period.Window.SetEnd(events[next].Time);
        SortByID1(working);
        period.Events = working;
        const SimulationEventManager::PeriodKey key{
            static_cast<std::uint64_t>(static_cast<std::int64_t>(event.Time)),
            static_cast<std::uint64_t>(static_cast<std::int64_t>(events[next].Time))};
        // A key already in the map makes insertion fail, and the walk stops with false.
        result = manager.Periods.try_emplace(key, std::move(period)).second;
        // Markers are dropped after their period is filed, so each one lands in only one period;
        // starts stay in force until their end event arrives.
        std::erase_if(working, [](const SimulationEvent& e) { return IsMarkerEventType(e.Type); });
      }
    }
    current = next;
    next = NextBoundary(manager, current);
  }
  return result;
}

}  // namespace

bool IsBoundaryEvent(const SimulationEventManager& manager, std::uint32_t type) {
  // A negative family bit marks a type that never opens a period.
  const std::int32_t bit = GetSimulationEventFamilyBit(type);
  if (bit < 0) return false;
  return (manager.Create_Mask & (std::uint32_t{1} << static_cast<std::uint32_t>(bit))) != 0;
}

bool ApplyEvent(std::vector<SimulationEvent>& working, const SimulationEvent& event) {
  const std::uint32_t type = event.Type;
  // The three ranges depend on the order of the event type values.
  if (type >= EventYearMarker && type <= EventFinalPeriodEnd) {
    working.push_back(event);
    return true;
  }
  if (type >= EventBasePreloadEnd && type <= EventBasePartialEnd) return true;
  if (type >= EventPhaseODMatrixEnd && type <= EventSiteEnd) {
    // Every event sharing the end's key is removed, including its start. No match returns false,
    // which makes CutPeriods stop.
    const auto removed = std::erase_if(working, [&event](const SimulationEvent& e) {
      return e.ID1 == event.ID1 && e.ID2 == event.ID2;
    });
    return removed > 0;
  }
  return false;
}

void TrimWholeHourEnds(SimulationEventManager& manager) {
  for (auto& entry : manager.Periods) {
    TimeWindow& window = entry.second.Period.Window;
    // An End of 0 is left alone. Example: 7200 becomes 7140, while 7250 is kept.
    if (window.End > 0 && window.End % SecondsPerHour == 0) {
      window.SetEnd(window.End - SecondsPerMinute);
    }
  }
}

bool SeparateAdjacentPeriods(SimulationEventManager& manager) {
  if (manager.Periods.empty()) return false;
  std::vector<SimulationPeriod> periods = TakePeriods(manager);
  std::vector<SimulationPeriod> kept;
  kept.reserve(periods.size());
  // Markers of removed periods, waiting for the next period kept.
  std::vector<SimulationEvent> markers;
  // The Start of the next period kept: one minute after the End of the one
  // before it, or where a removed period with markers would have started.
  std::int64_t nextStart = periods.front().Period.Window.Start;
  for (SimulationPeriod& period : periods) {
    TimeWindow& window = period.Period.Window;
    // The Limit test also guards the narrowing to 32 bits below.
    const bool tooShort = window.End < 0 || nextStart < 0 || nextStart > window.Limit ||
                          std::int64_t{window.End} - nextStart < ShortestPeriod;
    if (!tooShort) {
      // Example: trimmed [0, 3540] and [3600, 7140] keep their starts, because the next start is
      // 3540 + 60. For [0, 500] and [500, 900], the second becomes [560, 900].
      window.SetStart(static_cast<std::int32_t>(nextStart));
      HandOverMarkers(period, markers);
      markers.clear();
      nextStart = std::int64_t{window.End} + SecondsPerMinute;
      kept.push_back(std::move(period));
      continue;
    }
    AppendMarkers(period, markers);
    // A short period with markers, or one with nothing kept before it, leaves nextStart unchanged.
    // The next kept period then starts where the removed one would have. Example: after [0, 500],
    // the span [560, 600] is removed and the following period starts at 560.
    if (!markers.empty() || kept.empty()) continue;
    // Without markers the period before takes the span over, so that a
    // month start (always a marker) stays where a period starts.
    TimeWindow& previous = kept.back().Period.Window;
    // Without markers, the previous period absorbs the span. Example: [0, 500] grows to [0, 600],
    // and the next period starts at 660.
    if (window.End > previous.End) previous.SetEnd(window.End);
    nextStart = std::int64_t{previous.End} + SecondsPerMinute;
  }
  // Markers of removed periods at the very end have no period to go to.
  for (SimulationPeriod& period : kept) {
    const SimulationEventManager::PeriodKey key =
        SimulationEventManager::MakePeriodKey(period.Period.Window);
    // Periods are filed again under keys made from their new windows.
    manager.Periods.try_emplace(key, std::move(period));
  }
  // Also true when every period was removed; RenumberPeriods then reports the empty map.
  return true;
}

bool RenumberPeriods(SimulationEventManager& manager) {
  if (manager.Periods.empty()) return false;
  std::uint32_t id = 1;
  // IDs follow the map's key order.
  for (auto& entry : manager.Periods) entry.second.ID = id++;
  return true;
}

std::uint32_t GetFleetPCUValues(const Network& network, FleetPCUValues& values) {
  values.clear();
  if (network.Fleets.Objects.empty()) return 0;
  const StrongPtr<TrafficState> flows =
      network.BaseStates.GetState(Network::FlowStateKey, Network::FlowStateKey).Lock();
  if (!flows) return 0;
  for (const auto& entry : network.Fleets.Objects) {
    const std::uint32_t column = flows->GetFleetIndex(entry.first);
    // A fleet with no column in the base flow state gets 0.0.
    const double value = column < flows->PCU_Values.size() ? flows->PCU_Values[column] : 0.0;
    values.emplace_back(entry.first, value);
  }
  return static_cast<std::uint32_t>(values.size());
}

bool SetPartialTrafficStatePCUValues(Region& region, const FleetPCUValues& values) {
  if (values.empty()) return false;
  PartialTrafficStateList states;
  if (CollectPartialTrafficStates(region, states) == 0) return false;
  for (const WeakPtr<PartialTrafficState>& weak : states) {
    const StrongPtr<PartialTrafficState> state = weak.Lock();
    if (!state) continue;
    // A linear search per state. Returning at the first unlisted fleet leaves earlier states
    // updated and later ones unchanged.
    const auto found = std::find_if(values.begin(), values.end(), [&state](const auto& pair) {
      return StringNaturalCompare(pair.first, state->Key) == 0;
    });
    if (found == values.end()) return false;
    const double value = found->second;
    // Not a number, 0 or below give 0.0.
    state->PCU_Value = value > 0.0 ? std::min(value, LargestPCUValue) : 0.0;
  }
  return true;
}

bool CreatePeriods(SimulationEventManager& manager) {
  if (manager.RawEvents.empty() || manager.NetworkRef == nullptr || manager.RegionRef == nullptr) {
    return false;
  }
  Network& network = *manager.NetworkRef;
  Region& region = *manager.RegionRef;
  // Any handler the network or region had before is replaced here and cleared at the end.
  if (manager.GetHandler() != nullptr) {
    network.SetHandler(manager.GetHandler());
    region.SetHandler(manager.GetHandler());
  }
  manager.Periods.clear();
  // A failed cut does not stop the later steps: periods filed before the failure are still trimmed
  // and numbered.
  bool result = CutPeriods(manager);

  TrimWholeHourEnds(manager);
  // Its only failure, an empty map, is reported by RenumberPeriods.
  static_cast<void>(SeparateAdjacentPeriods(manager));
  // A timetable without periods cannot be read back.
  if (!RenumberPeriods(manager)) result = false;

  if (!manager.Periods.empty()) {
    const TimeWindow& first = manager.Periods.begin()->second.Period.Window;
    // Example: a first start in 2063 sets base year 2050, and one in 1998 sets 2000.
    const auto year = static_cast<std::uint32_t>(first.GetStartYear());
    network.SetBaseYear(std::clamp<std::uint32_t>(year, 2000, 2050));
  }
  FleetPCUValues values;
  // PCU values are set only when at least one fleet value was found.
  if (GetFleetPCUValues(network, values) > 0) {
    static_cast<void>(SetPartialTrafficStatePCUValues(region, values));
  }
  network.SetHandler(nullptr);
  region.SetHandler(nullptr);
  return result;
}
