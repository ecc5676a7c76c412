/*
 * Packs the fields of a RegionObjectID into two 64-bit identifiers and unpacks them again from the
 * same bit ranges.
 */
#include "region/RegionObjectID.h"

std::pair<std::uint64_t, std::uint64_t> MakeObjectKey(const RegionObjectID& id) {
  // Fleet 2, kind 18, site 5, process 7 and phase 0 give 0x0212000500070000.
  const std::uint64_t id1 = (std::uint64_t{id.FleetIndex} << 56) | (std::uint64_t{id.Kind} << 48) |
                            (std::uint64_t{id.SiteID} << 32) | (std::uint64_t{id.ProcessID} << 16) |
                            std::uint64_t{id.PhaseID};
  const std::uint64_t id2 = (std::uint64_t{id.Value1} << 32) | std::uint64_t{id.Value2};
  return {id1, id2};
}

RegionObjectID UnpackObjectKey(std::uint64_t id1, std::uint64_t id2) {
  // Each cast keeps only the low bits of its shifted range, recovering that field.
  return RegionObjectID(static_cast<std::uint8_t>(id1 >> 56), static_cast<std::uint8_t>(id1 >> 48),
                        static_cast<std::uint16_t>(id1 >> 32),
                        static_cast<std::uint16_t>(id1 >> 16), static_cast<std::uint16_t>(id1),
                        static_cast<std::uint32_t>(id2 >> 32), static_cast<std::uint32_t>(id2));
}
