/*
 * Maps simulation event codes to display names, file names and family bits through one table
 * indexed by code minus one. Codes outside FirstSimulationEventType to LastSimulationEventType
 * give UndefinedString or -1. Display names are padded to fixed widths, built once on the first
 * call. Two predicates group the codes into markers and region object events.
 */
#include "region/SimulationEvent.h"

#include <array>
#include <string_view>

namespace {

struct EventTypeInfo {
  // Shared by the start and end events of one kind. For example, "Site Start" and "Site End" both
  // have bit 4.
  const char* Name;
  std::int32_t FamilyBit;
};

// Indexed by code - 1.
constexpr std::array<EventTypeInfo, LastSimulationEventType> EventTypes{{
    {"Phase ODMatrix End", 7},  {"Phase Inbound End", 8},
    {"Phase Outbound End", 8},  {"Phase End", 6},
    {"Process End", 5},         {"Site End", 4},
    {"Base Preload End", 0},    {"Base ODMatrix End", 1},
    {"Base State End", 2},      {"Base Partial End", 3},
    {"Year Event Marker", 9},   {"Month Event Marker", 9},
    {"Base Partial Start", 3},  {"Base State Start", 2},
    {"Base ODMatrix Start", 1}, {"Base Preload Start", 0},
    {"Site Start", 4},          {"Process Start", 5},
    {"Phase Start", 6},         {"Phase Outbound Start", 8},
    {"Phase Inbound Start", 8}, {"Phase ODMatrix Start", 7},
    {"Simulation End", 9},      {"Final Period End", 9},
}};

bool IsKnownType(std::uint32_t type) {
  return type >= FirstSimulationEventType && type <= LastSimulationEventType;
}

// The stored width of a name: 21 blanks and letters, with three exceptions.
std::size_t PaddedWidth(std::uint32_t type) {
  // Shorter names are padded with blanks, and longer names are never cut. For example, "Site End"
  // with 8 characters is padded to 21.
  switch (type) {
    case EventPhaseOutboundEnd:
    case EventPhaseOutboundStart: return 22;
    case EventYearMarker:
    case EventSimulationEnd:
    case EventFinalPeriodEnd: return 20;
    default: return 21;
  }
}

std::array<std::string, LastSimulationEventType> MakePaddedNames() {
  std::array<std::string, LastSimulationEventType> names;
  for (std::uint32_t type = FirstSimulationEventType; type <= LastSimulationEventType; ++type) {
    std::string& name = names[type - 1];
    name = EventTypes[type - 1].Name;
    if (name.size() < PaddedWidth(type)) name.resize(PaddedWidth(type), ' ');
  }
  return names;
}

}  // namespace

const std::string& GetSimulationEventTypeName(std::uint32_t type) {
  // Built once on the first call. The returned reference stays valid for the rest of the program.
  static const std::array<std::string, LastSimulationEventType> padded = MakePaddedNames();
  static const std::string undefined = UndefinedString;
  return IsKnownType(type) ? padded[type - 1] : undefined;
}

// Blanks are removed. For example, "Phase ODMatrix End" gives "PhaseODMatrixEnd".
std::string GetSimulationEventTypeFileName(std::uint32_t type) {
  if (!IsKnownType(type)) return UndefinedString;
  std::string name;
  for (const char c : std::string_view(EventTypes[type - 1].Name)) {
    if (c != ' ') name.push_back(c);
  }
  return name;
}

// Unknown codes give -1, which is never a bit in the table.
std::int32_t GetSimulationEventFamilyBit(std::uint32_t type) {
  return IsKnownType(type) ? EventTypes[type - 1].FamilyBit : -1;
}

// The month marker counts as a marker even though its name keeps the default width.
bool IsMarkerEventType(std::uint32_t type) {
  return type == EventYearMarker || type == EventMonthMarker || type == EventSimulationEnd ||
         type == EventFinalPeriodEnd;
}

// Two ranges of consecutive codes, one for end events and one for start events. The test depends
// on the order of the codes.
bool IsRegionObjectEventType(std::uint32_t type) {
  return (type >= EventPhaseODMatrixEnd && type <= EventSiteEnd) ||
         (type >= EventSiteStart && type <= EventPhaseODMatrixStart);
}
