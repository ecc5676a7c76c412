#pragma once

// The place of an object in the site hierarchy packed into the two
// identifiers of its ModelObject part. The same pair keys the object in its
// parent's map and names it in the events of the simulation event table.

#include <cstdint>
#include <utility>

// Object kinds; they are also the event-type codes of the objects' start events.
inline constexpr std::uint8_t SiteObjectKind = 17;
inline constexpr std::uint8_t ProcessObjectKind = 18;
inline constexpr std::uint8_t PhaseObjectKind = 19;
inline constexpr std::uint8_t OutboundStateObjectKind = 20;
inline constexpr std::uint8_t InboundStateObjectKind = 21;

// The largest site, process or phase identifier (16 bits).
inline constexpr std::uint32_t MaxRegionObjectIdentifier = 65535;
// The fleet index has 8 bits, and a name that is not in the region's list is
// given the fleet count as its index: a region keys at most this many fleets.
inline constexpr std::uint32_t MaxRegionFleetCount = 255;

struct RegionObjectID {
  RegionObjectID() = default;
  RegionObjectID(std::uint8_t fleetIndex, std::uint8_t kind, std::uint16_t siteID,
                 std::uint16_t processID, std::uint16_t phaseID, std::uint32_t value1,
                 std::uint32_t value2)
      : FleetIndex(fleetIndex),
        Kind(kind),
        SiteID(siteID),
        ProcessID(processID),
        PhaseID(phaseID),
        Value1(value1),
        Value2(value2) {}

  std::uint8_t FleetIndex = 0;
  std::uint8_t Kind = 0;
  std::uint16_t SiteID = 0;
  std::uint16_t ProcessID = 0;
  std::uint16_t PhaseID = 0;
  // Start and end of the object's period, as the 32-bit patterns of its
  // window's signed seconds (an unset -1 is 0xFFFFFFFF).
  std::uint32_t Value1 = 0;
  std::uint32_t Value2 = 0;
};

// ID1 = fleet << 56 | kind << 48 | site << 32 | process << 16 | phase,
// ID2 = Value1 << 32 | Value2.
[[nodiscard]] std::pair<std::uint64_t, std::uint64_t> MakeObjectKey(const RegionObjectID& id);

// The fields of a packed pair, from the same bit ranges.
[[nodiscard]] RegionObjectID UnpackObjectKey(std::uint64_t id1, std::uint64_t id2);

// The unsigned 32-bit pattern under which a window's second is packed.
[[nodiscard]] inline std::uint32_t PeriodValue(std::int32_t seconds) {
  return static_cast<std::uint32_t>(seconds);
}

// ID2 of an object whose period runs from `start` to `end`.
[[nodiscard]] inline std::uint64_t PeriodKey(std::int32_t start, std::int32_t end) {
  return (std::uint64_t{PeriodValue(start)} << 32) | PeriodValue(end);
}
