#pragma once

// The events of the simulation event table: the event type codes with their
// names and family bits, one event, one period of events, and the records
// in which the timetable file hands its periods to the table.

#include <cstdint>
#include <string>
#include <vector>

#include "core/ModelObject.h"
#include "core/PeriodMask.h"
#include "core/Pointers.h"
#include "core/StringConstants.h"

// Event type codes 1 to 24. Unscoped with a fixed 32-bit type, as the codes
// travel as plain numbers through the timetable file and the event keys.
enum SimulationEventType : std::uint32_t {
  EventPhaseODMatrixEnd = 1,
  EventPhaseInboundEnd = 2,
  EventPhaseOutboundEnd = 3,
  EventPhaseEnd = 4,
  EventProcessEnd = 5,
  EventSiteEnd = 6,
  EventBasePreloadEnd = 7,
  EventBaseODMatrixEnd = 8,
  EventBaseStateEnd = 9,
  EventBasePartialEnd = 10,
  EventYearMarker = 11,
  EventMonthMarker = 12,
  EventBasePartialStart = 13,
  EventBaseStateStart = 14,
  EventBaseODMatrixStart = 15,
  EventBasePreloadStart = 16,
  EventSiteStart = 17,
  EventProcessStart = 18,
  EventPhaseStart = 19,
  EventPhaseOutboundStart = 20,
  EventPhaseInboundStart = 21,
  EventPhaseODMatrixStart = 22,
  EventSimulationEnd = 23,
  EventFinalPeriodEnd = 24
};

inline constexpr std::uint32_t FirstSimulationEventType = 1;
inline constexpr std::uint32_t LastSimulationEventType = 24;

// The name of a type padded with blanks to its stored width ("Site Start"
// and 11 blanks); "UNDEFINED!" for a code outside 1 to 24.
[[nodiscard]] const std::string& GetSimulationEventTypeName(std::uint32_t type);
// The name without any blank, as the timetable file writes it ("SiteStart");
// "UNDEFINED!" for a code outside 1 to 24.
[[nodiscard]] std::string GetSimulationEventTypeFileName(std::uint32_t type);
// The bit of Create_Mask that holds the type's family (0 to 9); -1 for a
// code outside 1 to 24.
[[nodiscard]] std::int32_t GetSimulationEventFamilyBit(std::uint32_t type);
// Markers (11, 12, 23, 24) name no object.
[[nodiscard]] bool IsMarkerEventType(std::uint32_t type);
// The types whose event concerns a site, process, phase or partial traffic
// state (1 to 6 and 17 to 22); the event table checks their objects.
[[nodiscard]] bool IsRegionObjectEventType(std::uint32_t type);

// One event of a period, or of the raw event list of the timetable
// generation.
class SimulationEvent {
 public:
  SimulationEvent() = default;
  SimulationEvent(std::int32_t time, std::uint32_t type, const WeakPtr<ModelObject>& object,
                  std::uint64_t id1, std::uint64_t id2, double value = 0.0)
      : Time(time), Type(type), Object(object), ID1(id1), ID2(id2), Value(value) {}

  // The padded name of Type.
  [[nodiscard]] const std::string& GetTypeName() const { return GetSimulationEventTypeName(Type); }

  // Seconds on the scale of a window of base year 2000 at which the event holds.
  std::int32_t Time = 0;
  std::uint32_t Type = 0;
  // The region object of the event; empty when none is bound. Never keeps it alive.
  WeakPtr<ModelObject> Object;
  // The object key of the event (the packing of a RegionObjectID).
  std::uint64_t ID1 = 0;
  std::uint64_t ID2 = 0;
  double Value = 0.0;
};

// One period of the timetable: its number, window and mask, and the events
// that hold in it.
class SimulationPeriod {
 public:
  std::uint32_t ID = 0;
  TimePeriod Period;
  // Set by the emission calculation only.
  std::string BaselinePollutionFolder = UndefinedString;
  std::string SiteActivePollutionFolder = UndefinedString;
  std::vector<SimulationEvent> Events;
};

// One event as the timetable file holds it.
struct TimetableEventEntry {
  std::uint32_t TypeID = 0;
  std::uint64_t ID1 = 0;
  std::uint64_t ID2 = 0;
  std::string Key;
};

// One period as the timetable file holds it.
struct TimetablePeriodEntry {
  TimePeriod Period;
  std::vector<TimetableEventEntry> Events;
  std::uint32_t ID = 0;
};
