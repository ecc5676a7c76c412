/*
 * Checks that a RegionObjectID packs into two 64-bit keys and unpacks back, and which direction
 * texts select the outbound object kind. The vectors fix the key layout. ID1 holds, from high to
 * low, fleet (8 bits), kind (8 bits), then site, process and phase (16 bits each). ID2 holds
 * Value1 in its high 32 bits and Value2 in its low 32 bits.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "region/ProcessPhase.h"
#include "region/RegionObjectID.h"

TEST(RegionObjectIDTest, PackingVectors) {
  struct Case {
    const char* name;
    RegionObjectID id;
    std::uint64_t id1;
    std::uint64_t id2;
  };
  // PeriodValue(-1) lands as 0xFFFFFFFF in the low half of ID2, and 86399 seconds becomes 0x1517F.
  // The widest case shows that no field spills into its neighbour.
  const Case cases[] = {
      {"site 3 for one day", RegionObjectID(0, 17, 3, 0, 0, 0, 86399), 0x0011000300000000ULL,
       0x000000000001517FULL},
      {"outbound state", RegionObjectID(2, 20, 1, 2, 3, 0, 0), 0x0214000100020003ULL, 0},
      {"inbound state", RegionObjectID(2, 21, 1, 2, 3, 0, 0), 0x0215000100020003ULL, 0},
      {"unset end", RegionObjectID(0, 18, 1, 1, 0, 5, PeriodValue(-1)), 0x0012000100010000ULL,
       0x00000005FFFFFFFFULL},
      {"every field at its widest", RegionObjectID(255, 21, 65535, 65535, 65535, 0xFFFFFFFF, 1),
       0xFF15FFFFFFFFFFFFULL, 0xFFFFFFFF00000001ULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = MakeObjectKey(c.id);
    EXPECT_EQ(key.first, c.id1);
    EXPECT_EQ(key.second, c.id2);
    // Unpacking takes the same bit ranges back.
    const RegionObjectID back = UnpackObjectKey(key.first, key.second);
    EXPECT_EQ(back.FleetIndex, c.id.FleetIndex);
    EXPECT_EQ(back.Kind, c.id.Kind);
    EXPECT_EQ(back.SiteID, c.id.SiteID);
    EXPECT_EQ(back.ProcessID, c.id.ProcessID);
    EXPECT_EQ(back.PhaseID, c.id.PhaseID);
    EXPECT_EQ(back.Value1, c.id.Value1);
    EXPECT_EQ(back.Value2, c.id.Value2);
  }
  // PeriodKey packs a start and an end the same way as ID2, so 0 and 86399 give 0x1517F, the ID2
  // of the first vector.
  EXPECT_EQ(PeriodKey(0, 86399), 0x000000000001517FULL);
}

TEST(RegionObjectIDTest, DirectionTexts) {
  struct Case {
    const char* text;
    bool outbound;
  };
  const Case cases[] = {{"Out", true},   {"out", true}, {"OUT", true},      {"In", false},
                        {"Both", false}, {"", false},   {"Outbound", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Only "Out" in any letter case is outbound (kind 20). Longer words such as "Outbound", other
    // words, and the empty text all fall to inbound (kind 21).
    EXPECT_EQ(IsOutboundDirection(c.text), c.outbound);
    EXPECT_EQ(DirectionObjectKind(c.text), c.outbound ? 20 : 21);
  }
}
