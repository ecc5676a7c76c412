/*
 * Tests the table of event types and the period map and check of SimulationEventManager. Each code
 * from 1 to 24 has a padded display name, a file name without blanks, a family bit tested against
 * Create_Mask, and a flag saying whether CheckEvents examines it. Codes outside that range answer
 * "UNDEFINED!" and -1. Periods sit in a map keyed by start and end, so they run in time order.
 * CheckEvents walks each period, reporting every examined event whose object pointer is empty or
 * expired.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "core/ModelObject.h"
#include "core/Pointers.h"
#include "region/SimulationEvent.h"
#include "region/SimulationEventManager.h"

namespace {

using region_test::MessageLines;

// One row of the expected type table. The width is the length the display name is padded to with
// spaces.
struct TypeCase {
  std::uint32_t code;
  const char* name;  // unpadded
  std::size_t width;
  std::int32_t familyBit;
  bool examined;  // a region-object type that CheckEvents looks at
};

// The whole table of codes, with their names, widths and families.
const std::vector<TypeCase> AllTypes = {
    {1, "Phase ODMatrix End", 21, 7, true},    {2, "Phase Inbound End", 21, 8, true},
    {3, "Phase Outbound End", 22, 8, true},    {4, "Phase End", 21, 6, true},
    {5, "Process End", 21, 5, true},           {6, "Site End", 21, 4, true},
    {7, "Base Preload End", 21, 0, false},     {8, "Base ODMatrix End", 21, 1, false},
    {9, "Base State End", 21, 2, false},       {10, "Base Partial End", 21, 3, false},
    {11, "Year Event Marker", 20, 9, false},   {12, "Month Event Marker", 21, 9, false},
    {13, "Base Partial Start", 21, 3, false},  {14, "Base State Start", 21, 2, false},
    {15, "Base ODMatrix Start", 21, 1, false}, {16, "Base Preload Start", 21, 0, false},
    {17, "Site Start", 21, 4, true},           {18, "Process Start", 21, 5, true},
    {19, "Phase Start", 21, 6, true},          {20, "Phase Outbound Start", 22, 8, true},
    {21, "Phase Inbound Start", 21, 8, true},  {22, "Phase ODMatrix Start", 21, 7, true},
    {23, "Simulation End", 20, 9, false},      {24, "Final Period End", 20, 9, false},
};

TEST(SimulationEventTypeTest, NamesArePaddedToTheirWidthAndWrittenWithoutBlanks) {
  for (const TypeCase& c : AllTypes) {
    SCOPED_TRACE(c.code);
    std::string padded = c.name;
    // resize pads the name with spaces up to its width, for example "Site Start" from 10
    // characters to 21.
    padded.resize(c.width, ' ');
    EXPECT_EQ(GetSimulationEventTypeName(c.code), padded);
    std::string compact;
    // The file name is the display name with every blank removed.
    for (const char ch : std::string(c.name)) {
      if (ch != ' ') compact.push_back(ch);
    }
    EXPECT_EQ(GetSimulationEventTypeFileName(c.code), compact);
    EXPECT_EQ(GetSimulationEventFamilyBit(c.code), c.familyBit);
    EXPECT_EQ(IsRegionObjectEventType(c.code), c.examined);
    // An event gives the same padded name as the free function for its type.
    const SimulationEvent event(0, c.code, WeakPtr<ModelObject>(), 0, 0);
    EXPECT_EQ(event.GetTypeName(), padded);
  }
  EXPECT_EQ(GetSimulationEventTypeFileName(17), "SiteStart");
  EXPECT_EQ(GetSimulationEventTypeFileName(11), "YearEventMarker");
}

TEST(SimulationEventTypeTest, CodesOutsideTheTableAreUndefined) {
  // 0 and 25 lie just outside the table, and 0xFFFFFFFF sits at the top of the range.
  for (const std::uint32_t code : {0U, 25U, 0xFFFFFFFFU}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(GetSimulationEventTypeName(code), "UNDEFINED!");
    EXPECT_EQ(GetSimulationEventTypeFileName(code), "UNDEFINED!");
    EXPECT_EQ(GetSimulationEventFamilyBit(code), -1);
    EXPECT_FALSE(IsRegionObjectEventType(code));
    EXPECT_FALSE(IsMarkerEventType(code));
  }
}

TEST(SimulationEventTypeTest, TheDefaultCreateMaskSelectsBaseStatesPhaseStatesAndMarkers) {
  const SimulationEventManager table;
  // 900 is 512 + 256 + 128 + 4, which sets bits 9, 8, 7 and 2. These are the families of the
  // markers, phase inbound and outbound, phase ODMatrix, and base state.
  EXPECT_EQ(table.Create_Mask, 900U);
  std::vector<std::uint32_t> selected;
  for (const TypeCase& c : AllTypes) {
    // A type is selected when the mask has its family bit set.
    if ((table.Create_Mask >> c.familyBit) & 1U) selected.push_back(c.code);
  }
  EXPECT_EQ(selected, (std::vector<std::uint32_t>{1, 2, 3, 9, 11, 12, 14, 20, 21, 22, 23, 24}));
}

// ---- The period map --------------------------------------------------------

TimetablePeriodEntry MakeEntry(std::uint32_t id, const char* start, const char* end,
                               std::vector<TimetableEventEntry> events = {}) {
  TimetablePeriodEntry entry;
  entry.ID = id;
  entry.Period.Window.SetStartString(start);
  entry.Period.Window.SetEndString(end);
  entry.Events = std::move(events);
  return entry;
}

TEST(SimulationEventManagerTest, PeriodsRunByStartThenEndAndAnUnsetBoundSortsLast) {
  SimulationEventManager table;
  table.AddPeriod(MakeEntry(1, "2020-06-01 00:00:00", "2020-06-02 00:00:00"), 1);
  table.AddPeriod(MakeEntry(2, "2020-01-01 00:00:00", "2020-03-01 00:00:00"), 2);
  table.AddPeriod(MakeEntry(3, "2020-01-01 00:00:00", "2020-02-01 00:00:00"), 3);
  TimetablePeriodEntry unset = MakeEntry(4, "2020-01-01 00:00:00", "2020-01-02 00:00:00");
  // A start of -1 leaves the bound unset. Its key becomes all ones and sorts after every set
  // window.
  unset.Period.Window.Start = -1;
  EXPECT_TRUE(table.AddPeriod(unset, 4));
  std::vector<std::uint32_t> order;
  for (const auto& entry : table.Periods) order.push_back(entry.second.ID);
  // Periods 3 and 2 share a start, so the earlier end comes first. Period 1 starts later, and
  // period 4 with its unset start goes last.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{3, 2, 1, 4}));
  // Each map key is the MakePeriodKey of the window stored under it.
  EXPECT_EQ(table.Periods.begin()->first,
            SimulationEventManager::MakePeriodKey(table.Periods.begin()->second.Period.Window));
  EXPECT_EQ(table.Periods.rbegin()->first.first, 0xFFFFFFFFFFFFFFFFULL);
}

TEST(SimulationEventManagerTest, ASecondPeriodWithTheSameWindowIsDropped) {
  SimulationEventManager table;
  EXPECT_TRUE(table.AddPeriod(MakeEntry(1, "2020-01-01 00:00:00", "2020-01-02 00:00:00"), 1));
  // A window already in the map makes AddPeriod answer false and keep the first entry, with no
  // message.
  EXPECT_FALSE(table.AddPeriod(MakeEntry(2, "2020-01-01 00:00:00", "2020-01-02 00:00:00"), 2));
  ASSERT_EQ(table.Periods.size(), 1U);
  EXPECT_EQ(table.Periods.begin()->second.ID, 1U);
  EXPECT_TRUE(table.Records.empty());
}

// AddPeriod turns each file event into a SimulationEvent at the period start with value 0. It
// keeps the file's type, ID1 and ID2.
TEST(SimulationEventManagerTest, AddedEventsTakeThePeriodStartAndTheFileIdentifiers) {
  SimulationEventManager table;
  TimetablePeriodEntry entry = MakeEntry(7, "2020-01-01 08:00:00", "2020-01-01 10:30:00",
                                         {{14, 0xE000000000000ULL, 86400, "Ignored"},
                                          {17, 0x0011000300000000ULL, 0x1517FULL, "Quarry"}});
  entry.Period.Mask = PeriodMask(PeriodMaskValue(0x380));
  ASSERT_TRUE(table.AddPeriod(entry, 1));
  const SimulationPeriod& period = table.Periods.begin()->second;
  // The period ID comes from the entry (7), not from AddPeriod's second argument.
  EXPECT_EQ(period.ID, 7U);
  EXPECT_EQ(period.Period.Mask, entry.Period.Mask);
  ASSERT_EQ(period.Events.size(), 2U);
  for (const SimulationEvent& event : period.Events) {
    EXPECT_EQ(event.Time, entry.Period.Window.Start);
    EXPECT_DOUBLE_EQ(event.Value, 0.0);
    // No region is linked, so nothing binds.
    EXPECT_TRUE(event.Object.Expired());
  }
  EXPECT_EQ(period.Events[1].Type, 17U);
  EXPECT_EQ(period.Events[1].ID1, 0x0011000300000000ULL);
  EXPECT_EQ(period.Events[1].ID2, 0x1517FULL);
}

// ---- CheckEvents ------------------------------------------------------------

class Located : public ModelObject {
 public:
  // A plain ModelObject that gives events a live object to point at.
  Located() : ModelObject(0, 0, "Located") {}
  [[nodiscard]] std::string GetTypeName() const override { return "Located"; }
};

SimulationPeriod MakePeriod(std::uint32_t id, const char* start, const char* end,
                            std::vector<SimulationEvent> events) {
  SimulationPeriod period;
  period.ID = id;
  period.Period.Window.SetStartString(start);
  period.Period.Window.SetEndString(end);
  period.Events = std::move(events);
  return period;
}

// Inserts straight into the map under MakePeriodKey, so the events keep the objects given here.
void Insert(SimulationEventManager& table, SimulationPeriod period) {
  const auto key = SimulationEventManager::MakePeriodKey(period.Period.Window);
  table.Periods.emplace(key, std::move(period));
}

SimulationEvent Event(std::uint32_t type, const WeakPtr<ModelObject>& object = {},
                      std::uint64_t id1 = 0, std::uint64_t id2 = 0) {
  // Every event sits at time 0. The ids default to 0, since they only appear when an event is
  // reported.
  return SimulationEvent(0, type, object, id1, id2);
}

TEST(SimulationEventManagerTest, AnEmptyTableFailsTheCheckSilently) {
  SimulationEventManager table;
  // With no periods the check does not pass, and nothing is logged.
  EXPECT_FALSE(table.CheckEvents());
  EXPECT_TRUE(table.Records.empty());
}

TEST(SimulationEventManagerTest, MarkersAndBaseEventsAreNeverExamined) {
  SimulationEventManager table;
  std::vector<SimulationEvent> events;
  // Base types 7 to 10 and 13 to 16, and markers 11, 12, 23 and 24, are all outside the set
  // CheckEvents examines.
  for (const std::uint32_t type : {7U, 8U, 9U, 10U, 11U, 12U, 13U, 14U, 15U, 16U, 23U, 24U}) {
    events.push_back(Event(type));
  }
  Insert(table, MakePeriod(1, "2020-01-01 00:00:00", "2020-01-01 07:59:00", events));
  Insert(table, MakePeriod(2, "2020-01-01 08:00:00", "2020-01-01 10:30:00", {}));
  // The count in an OK line is every event of the period, examined or not: 12 here and 0 for the
  // empty period.
  EXPECT_TRUE(table.CheckEvents());
  EXPECT_EQ(MessageLines(table),
            (std::vector<std::string>{
                "[INFO] : SimulationEventManager::CheckEvents() - Checking period 1 "
                "[2020-01-01 00:00:00 - 2020-01-01 07:59:00]",
                "[INFO] : SimulationEventManager::CheckEvents() - Checked 12 sub-events - OK!",
                "[INFO] : SimulationEventManager::CheckEvents() - Checking period 2 "
                "[2020-01-01 08:00:00 - 2020-01-01 10:30:00]",
                "[INFO] : SimulationEventManager::CheckEvents() - Checked 0 sub-events - OK!"}));
}

TEST(SimulationEventManagerTest, EveryUnboundObjectEventIsReportedWithItsKeyFields) {
  const StrongPtr<ModelObject> object(new Located());
  SimulationEventManager table;
  // First examined event invalid, last valid: no OK line for the period.
  Insert(table, MakePeriod(3, "2020-01-01 00:00:00", "2020-01-02 00:00:00",
                           {Event(22, {}, 0x0216000100020003ULL, 0x000151800001C200ULL), Event(14),
                            Event(17, object)}));
  Insert(table, MakePeriod(4, "2020-01-02 00:01:00", "2020-01-03 00:00:00",
                           {Event(17, object), Event(6, object)}));
  // One invalid event fails the whole check even though period 4 passes. The report prints the
  // event's key fields separated by tabs. ID1 0x0216000100020003 gives fleet 2, kind 22, site 1,
  // process 2 and phase 3. ID2 0x000151800001C200 gives 86400 and 115200.
  EXPECT_FALSE(table.CheckEvents());
  EXPECT_EQ(MessageLines(table),
            (std::vector<std::string>{
                "[INFO] : SimulationEventManager::CheckEvents() - Checking period 3 "
                "[2020-01-01 00:00:00 - 2020-01-02 00:00:00]",
                "[WARNING!] : SimulationEventManager::CheckEvents() - Invalid pointer in event "
                "'\t2\t22\t1\t2\t3\t86400\t115200'!",
                "[INFO] : SimulationEventManager::CheckEvents() - Checking period 4 "
                "[2020-01-02 00:01:00 - 2020-01-03 00:00:00]",
                "[INFO] : SimulationEventManager::CheckEvents() - Checked 2 sub-events - OK!"}));
}

TEST(SimulationEventManagerTest, AnObjectThatDiedMakesItsEventInvalid) {
  StrongPtr<ModelObject> object(new Located());
  SimulationEventManager table;
  Insert(table, MakePeriod(1, "2020-01-01 00:00:00", "2020-01-02 00:00:00",
                           {Event(18, object, 0x0012000100020000ULL, 0)}));
  EXPECT_TRUE(table.CheckEvents());
  // Releasing the only strong reference expires the weak pointer the event holds.
  object.Release();
  // Messages of the passing check are cleared, so only the new warning is counted.
  table.ClearMessages(AllLevels);
  EXPECT_FALSE(table.CheckEvents());
  EXPECT_EQ(table.CountMessages(LevelWarning), 1U);
}

}  // namespace
