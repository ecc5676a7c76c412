// The periods cut from raw events: the walk, the trimming to whole minutes,
// the removal of periods shorter than a minute, and the PCU values.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "apps/eventplan/PartialTrafficStateRoutes.h"
#include "apps/eventplan/PeriodCreation.h"
#include "apps/eventplan/RawEvents.h"
#include "network/Network.h"
#include "region/Region.h"
#include "region/RegionObjectID.h"
#include "region/SimulationEventManager.h"
#include "tests/common/CaseNames.h"
#include "tests/e2e/eventplan/EventPlanTestSupport.h"

namespace {

using eventplan_test::Seconds;
using eventplan_test::Text;

// One period as (ID, Start text, End text, event types in stored order).
struct PeriodRow {
  std::uint32_t ID;
  std::string Start;
  std::string End;
  std::vector<std::uint32_t> Types;
  // Defaulted equality lets EXPECT_EQ compare whole lists of rows, and PrintTo makes a mismatch
  // print as "ID [Start - End] types".
  bool operator==(const PeriodRow&) const = default;
};

// gtest finds this through argument-dependent lookup, because it sits in the same namespace as
// PeriodRow.
void PrintTo(const PeriodRow& row, std::ostream* out) {
  *out << row.ID << " [" << row.Start << " - " << row.End << "]";
  for (const std::uint32_t type : row.Types) *out << " " << type;
}

// Periods are read in the map's key order, which is the order the expected lists are written in.
std::vector<PeriodRow> Rows(const SimulationEventManager& manager) {
  std::vector<PeriodRow> rows;
  for (const auto& [key, period] : manager.Periods) {
    PeriodRow row{
        period.ID, period.Period.Window.GetStartString(), period.Period.Window.GetEndString(), {}};
    for (const SimulationEvent& event : period.Events) row.Types.push_back(event.Type);
    rows.push_back(row);
  }
  return rows;
}

// A raw event without object at a date-time; a state's events share its key.
SimulationEvent Plain(const std::string& time, std::uint32_t type) {
  const std::int32_t t = Seconds(time);
  // Both the type and the time go into the key, so two plain events get different keys whenever
  // their type or time differs, and no object is bound.
  const auto key = MakeObjectKey(
      RegionObjectID(0, static_cast<std::uint8_t>(type), 0, 0, 0, PeriodValue(t), PeriodValue(t)));
  return {t, type, WeakPtr<ModelObject>(), key.first, key.second};
}

SimulationEvent StateEvent(const std::string& time, std::uint32_t type, std::uint16_t phase) {
  // The key holds the phase but not the time, so a phase's start and end share it and an end can
  // be matched with its start.
  const auto key = MakeObjectKey(RegionObjectID(0, InboundStateObjectKind, 1, 1, phase, 0, 0));
  return {Seconds(time), type, WeakPtr<ModelObject>(), key.first, key.second};
}

class PeriodCreationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // CreatePeriods works through these references, and the network receives Base_Year, as the
    // first test checks.
    m_manager.NetworkRef = &m_network;
    m_manager.RegionRef = &m_region;
  }
  // The raw events of a base state from `start` to `end`, the simulation end
  // and the final period end there, and `more`, ordered as the raw-event
  // creation orders them.
  void SetEvents(const std::string& start, const std::string& end,
                 std::vector<SimulationEvent> more) {
    more.push_back(Plain(start, EventBaseStateStart));
    more.push_back(Plain(end, EventBaseStateEnd));
    more.push_back(Plain(end, EventSimulationEnd));
    more.push_back(Plain(end, EventFinalPeriodEnd));
    // Sorting, not the order of pushing, decides the order. At equal times an end sorts before a
    // start, which EndWithoutStartStopsTheWalk relies on.
    SortRawEvents(more);
    // Any earlier raw events are replaced, so TrimmedPeriodsTileTheWindow can call this once per
    // round on one fixture.
    m_manager.RawEvents = std::move(more);
  }

  Network m_network;
  Region m_region;
  SimulationEventManager m_manager;
};

TEST_F(PeriodCreationTest, OnePeriodForTheBaseStateAlone) {
  // Under the default mask site events are not boundaries, so one period holds only the base state
  // start, type 14. Because 23:00:00 is a whole hour, the end is trimmed to 22:59:00.
  SetEvents(
      "2020-01-01 00:00:00", "2020-12-31 23:00:00",
      {Plain("2020-01-01 00:00:00", EventSiteStart), Plain("2020-12-31 23:00:00", EventSiteEnd)});
  ASSERT_TRUE(CreatePeriods(m_manager));
  EXPECT_EQ(Rows(m_manager),
            (std::vector<PeriodRow>{{1, "2020-01-01 00:00:00", "2020-12-31 22:59:00", {14}}}));
  EXPECT_EQ(m_network.Base_Year, 2020U);
}

TEST_F(PeriodCreationTest, StateActiveInsideTheWindow) {
  // 08:00:00 is a whole hour, so period 1 ends at 07:59:00. 10:30:00 is not, so period 2 ends on
  // it and period 3 starts a minute later, at 10:31:00.
  SetEvents("2020-01-01 00:00:00", "2020-01-01 23:59:59",
            {StateEvent("2020-01-01 08:00:00", EventPhaseInboundStart, 1),
             StateEvent("2020-01-01 10:30:00", EventPhaseInboundEnd, 1)});
  ASSERT_TRUE(CreatePeriods(m_manager));
  EXPECT_EQ(Rows(m_manager),
            (std::vector<PeriodRow>{{1, "2020-01-01 00:00:00", "2020-01-01 07:59:00", {14}},
                                    {2, "2020-01-01 08:00:00", "2020-01-01 10:30:00", {14, 21}},
                                    {3, "2020-01-01 10:31:00", "2020-01-01 23:59:59", {14}}}));
}

TEST_F(PeriodCreationTest, EventsAtOneSecondMakeOneBoundary) {
  // The two starts at 08:00:00 make one boundary whose period holds both state events (21 twice).
  // The two ends at 12:00:00 give the single cut at 11:59:00.
  SetEvents("2020-01-01 00:00:00", "2020-01-01 23:59:59",
            {StateEvent("2020-01-01 08:00:00", EventPhaseInboundStart, 1),
             StateEvent("2020-01-01 08:00:00", EventPhaseInboundStart, 2),
             StateEvent("2020-01-01 12:00:00", EventPhaseInboundEnd, 1),
             StateEvent("2020-01-01 12:00:00", EventPhaseInboundEnd, 2)});
  ASSERT_TRUE(CreatePeriods(m_manager));
  EXPECT_EQ(Rows(m_manager),
            (std::vector<PeriodRow>{{1, "2020-01-01 00:00:00", "2020-01-01 07:59:00", {14}},
                                    {2, "2020-01-01 08:00:00", "2020-01-01 11:59:00", {14, 21, 21}},
                                    {3, "2020-01-01 12:00:00", "2020-01-01 23:59:59", {14}}}));
}

// Boundaries closer than a minute after trimming: the short period goes, the
// next one starts where it would have started, and no minute is lost.
struct ShortCase {
  const char* Name;
  const char* First;
  const char* Second;
  std::vector<PeriodRow> Expected;
};

class ShortPeriodTest : public PeriodCreationTest,
                        public ::testing::WithParamInterface<ShortCase> {};

TEST_P(ShortPeriodTest, NoPeriodUnderAMinute) {
  const ShortCase& c = GetParam();
  // Phase 1 runs from First to Second and phase 2 from Second to 12:00:00, so only the period
  // between First and Second can be short.
  SetEvents("2020-01-01 00:00:00", "2020-01-01 23:59:59",
            {StateEvent(c.First, EventPhaseInboundStart, 1),
             StateEvent(c.Second, EventPhaseInboundEnd, 1),
             StateEvent(c.Second, EventPhaseInboundStart, 2),
             StateEvent("2020-01-01 12:00:00", EventPhaseInboundEnd, 2)});
  ASSERT_TRUE(CreatePeriods(m_manager));
  EXPECT_EQ(Rows(m_manager), c.Expected);
}

// In ThirtySecondsAfterTheHour the period opening at 11:00:00 would last only to 11:00:30. It is
// removed, period 1 stretches to 11:00:30, and the next period starts at 11:01:30. In
// TwoMinutesOffTheHour the period from 10:31:00 to 10:32:00 lasts exactly 60 seconds and is kept.
// In ThirtySecondsBeforeTheHour the start is 11:00:30, one minute after the kept end, not the
// whole hour.
INSTANTIATE_TEST_SUITE_P(
    Trimming, ShortPeriodTest,
    ::testing::Values(ShortCase{"ThirtySecondsAfterTheHour",
                                "2020-01-01 11:00:00",
                                "2020-01-01 11:00:30",
                                {{1, "2020-01-01 00:00:00", "2020-01-01 11:00:30", {14}},
                                 {2, "2020-01-01 11:01:30", "2020-01-01 11:59:00", {14, 21}},
                                 {3, "2020-01-01 12:00:00", "2020-01-01 23:59:59", {14}}}},
                      ShortCase{"ThirtySecondsBeforeTheHour",
                                "2020-01-01 10:59:30",
                                "2020-01-01 11:00:00",
                                {{1, "2020-01-01 00:00:00", "2020-01-01 10:59:30", {14}},
                                 {2, "2020-01-01 11:00:30", "2020-01-01 11:59:00", {14, 21}},
                                 {3, "2020-01-01 12:00:00", "2020-01-01 23:59:59", {14}}}},
                      ShortCase{"SixtySecondsOffTheHour",
                                "2020-01-01 10:30:00",
                                "2020-01-01 10:31:00",
                                {{1, "2020-01-01 00:00:00", "2020-01-01 10:31:00", {14}},
                                 {2, "2020-01-01 10:32:00", "2020-01-01 11:59:00", {14, 21}},
                                 {3, "2020-01-01 12:00:00", "2020-01-01 23:59:59", {14}}}},
                      ShortCase{"NinetySecondsOffTheHour",
                                "2020-01-01 10:30:00",
                                "2020-01-01 10:31:30",
                                {{1, "2020-01-01 00:00:00", "2020-01-01 10:31:30", {14}},
                                 {2, "2020-01-01 10:32:30", "2020-01-01 11:59:00", {14, 21}},
                                 {3, "2020-01-01 12:00:00", "2020-01-01 23:59:59", {14}}}},
                      ShortCase{"TwoMinutesOffTheHour",
                                "2020-01-01 10:30:00",
                                "2020-01-01 10:32:00",
                                {{1, "2020-01-01 00:00:00", "2020-01-01 10:30:00", {14}},
                                 {2, "2020-01-01 10:31:00", "2020-01-01 10:32:00", {14, 21}},
                                 {3, "2020-01-01 10:33:00", "2020-01-01 11:59:00", {14, 21}},
                                 {4, "2020-01-01 12:00:00", "2020-01-01 23:59:59", {14}}}}),
    rtc_test::NameByMember<&ShortCase::Name>());

TEST_F(PeriodCreationTest, RemovedPeriodHandsItsMarkersOn) {
  // The month marker's period lasts 30 seconds: the next period gets the marker.
  SetEvents("2020-01-15 00:00:00", "2020-02-29 23:59:59",
            {Plain("2020-01-15 00:00:00", EventMonthMarker),
             Plain("2020-02-01 00:00:00", EventMonthMarker),
             StateEvent("2020-01-20 00:00:00", EventPhaseInboundStart, 1),
             StateEvent("2020-02-01 00:00:30", EventPhaseInboundEnd, 1)});
  ASSERT_TRUE(CreatePeriods(m_manager));
  // The period opening at 00:00:00 on 2020-02-01 would end at 00:00:30, so it is removed. Unlike
  // the short cases, its span goes forward: period 3 starts at 00:00:00 with the marker (12)
  // first, and period 2 ends at 23:59:00 because of the whole hour.
  EXPECT_EQ(Rows(m_manager),
            (std::vector<PeriodRow>{{1, "2020-01-15 00:00:00", "2020-01-19 23:59:00", {12, 14}},
                                    {2, "2020-01-20 00:00:00", "2020-01-31 23:59:00", {14, 21}},
                                    {3, "2020-02-01 00:00:00", "2020-02-29 23:59:59", {12, 14}}}));
  const SimulationPeriod& last = m_manager.Periods.rbegin()->second;
  // The handed-on marker keeps its own time of 00:00:00.
  EXPECT_EQ(last.Events.front().Time, Seconds("2020-02-01 00:00:00"));
}

TEST_F(PeriodCreationTest, MonthStartStaysAPeriodStart) {
  // A cut 90 seconds before the month start: the half minute left before the
  // month goes to the January period, and February starts on the hour.
  SetEvents("2020-01-15 00:00:00", "2020-02-29 23:59:59",
            {Plain("2020-01-15 00:00:00", EventMonthMarker),
             Plain("2020-02-01 00:00:00", EventMonthMarker),
             StateEvent("2020-01-20 00:00:00", EventPhaseInboundStart, 1),
             StateEvent("2020-01-31 23:58:30", EventPhaseInboundEnd, 1)});
  ASSERT_TRUE(CreatePeriods(m_manager));
  // In ThirtySecondsBeforeTheHour the next start moved off the hour, to 11:00:30. Here the month
  // marker holds February's start at 00:00:00, and the January period takes the 30 seconds, ending
  // at 23:59:00.
  EXPECT_EQ(Rows(m_manager),
            (std::vector<PeriodRow>{{1, "2020-01-15 00:00:00", "2020-01-19 23:59:00", {12, 14}},
                                    {2, "2020-01-20 00:00:00", "2020-01-31 23:59:00", {14, 21}},
                                    {3, "2020-02-01 00:00:00", "2020-02-29 23:59:59", {12, 14}}}));
}

TEST_F(PeriodCreationTest, SiteEventsEnterPeriodsWhenTheMaskSelectsThem) {
  // With this mask, IsBoundaryEvent reports the site start and end as boundaries, which the
  // default mask below does not.
  m_manager.Create_Mask = 900 | 16;
  const auto siteKey = MakeObjectKey(RegionObjectID(0, SiteObjectKind, 1, 0, 0, 0, 0));
  SetEvents("2020-01-01 00:00:00", "2020-01-31 23:59:59",
            {{Seconds("2020-01-10 00:00:00"), EventSiteStart, {}, siteKey.first, siteKey.second},
             {Seconds("2020-01-20 00:00:00"), EventSiteEnd, {}, siteKey.first, siteKey.second}});
  EXPECT_TRUE(IsBoundaryEvent(m_manager, EventSiteStart));
  EXPECT_TRUE(IsBoundaryEvent(m_manager, EventSiteEnd));
  ASSERT_TRUE(CreatePeriods(m_manager));
  // The site start enters period 2 as type 17. The site end only closes that period and is not
  // listed in period 3.
  EXPECT_EQ(Rows(m_manager),
            (std::vector<PeriodRow>{{1, "2020-01-01 00:00:00", "2020-01-09 23:59:00", {14}},
                                    {2, "2020-01-10 00:00:00", "2020-01-19 23:59:00", {14, 17}},
                                    {3, "2020-01-20 00:00:00", "2020-01-31 23:59:59", {14}}}));
}

TEST_F(PeriodCreationTest, DefaultMaskLeavesSitesProcessesAndPhasesOut) {
  // A fresh fixture leaves Create_Mask at the manager's default, and every type from 0 to 26 is
  // checked against the list of boundary types.
  for (std::uint32_t type = 0; type <= 26; ++type) {
    const bool boundary = type == 1 || type == 2 || type == 3 || type == 9 || type == 11 ||
                          type == 12 || type == 14 || (type >= 20 && type <= 24);
    EXPECT_EQ(IsBoundaryEvent(m_manager, type), boundary) << type;
  }
}

TEST_F(PeriodCreationTest, EndWithoutStartStopsTheWalk) {
  // A state whose Start equals its End: its end sorts before its start.
  SetEvents("2020-01-01 00:00:00", "2020-01-01 23:59:59",
            {StateEvent("2020-01-01 06:00:00", EventPhaseInboundStart, 2),
             StateEvent("2020-01-01 08:00:00", EventPhaseInboundStart, 1),
             StateEvent("2020-01-01 08:00:00", EventPhaseInboundEnd, 1)});
  // State 1's end at 08:00:00 sorts before its own start, so the walk fails and CreatePeriods
  // returns false.
  EXPECT_FALSE(CreatePeriods(m_manager));
  // The periods cut before the failure stay, and the last of them ends at 07:59:00, just before
  // the boundary that failed.
  EXPECT_EQ(Rows(m_manager),
            (std::vector<PeriodRow>{{1, "2020-01-01 00:00:00", "2020-01-01 05:59:00", {14}},
                                    {2, "2020-01-01 06:00:00", "2020-01-01 07:59:00", {14, 21}}}));
  // Nothing to cut, or nothing to cut it with.
  m_manager.RawEvents.clear();
  EXPECT_FALSE(CreatePeriods(m_manager));
  // With no raw events it fails again and leaves the two earlier periods in place instead of
  // clearing them.
  EXPECT_EQ(m_manager.Periods.size(), 2U);
}

TEST_F(PeriodCreationTest, ApplyEventByType) {
  std::vector<SimulationEvent> working;
  EXPECT_TRUE(ApplyEvent(working, StateEvent("2020-01-01 00:00:00", EventPhaseInboundStart, 1)));
  EXPECT_TRUE(ApplyEvent(working, Plain("2020-01-01 00:00:00", EventYearMarker)));
  EXPECT_TRUE(ApplyEvent(working, Plain("2020-01-01 00:00:00", EventBaseStateEnd)));
  // The three accepted events leave two entries in the working list.
  EXPECT_EQ(working.size(), 2U);
  EXPECT_TRUE(ApplyEvent(working, StateEvent("2020-01-02 00:00:00", EventPhaseInboundEnd, 1)));
  EXPECT_EQ(working.size(), 1U);
  // A second end of phase 1 is refused, and so are types 25 and 0.
  EXPECT_FALSE(ApplyEvent(working, StateEvent("2020-01-02 00:00:00", EventPhaseInboundEnd, 1)));
  EXPECT_FALSE(ApplyEvent(working, Plain("2020-01-02 00:00:00", 25)));
  EXPECT_FALSE(ApplyEvent(working, Plain("2020-01-02 00:00:00", 0)));
}

// Boundaries at random gaps of 30 seconds to a few hours: whatever they are,
// the periods start at the window's start, follow one another by exactly one
// minute, start at a whole hour H when the one before ends at H - 60, last at
// least a minute, and every month marker opens the period it falls in or is
// handed to the next one.
TEST_F(PeriodCreationTest, TrimmedPeriodsTileTheWindow) {
  // A fixed seed gives the same rounds on every run, so a failing round can be repeated from its
  // traced number.
  std::mt19937 random(20240611);
  // Gaps under a minute force removed periods, and 3570, 3600 and 3630 place boundaries on or just
  // beside whole hours.
  const std::vector<std::int32_t> gaps{30, 45, 60, 90, 120, 600, 3570, 3600, 3630, 7200, 86400};
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // The window starts four hours before the month start, so the marker at 2020-02-01 00:00:00
    // may fall inside or after it.
    const std::int32_t start = Seconds("2020-01-31 20:00:00");
    std::int32_t t = start;
    std::vector<SimulationEvent> events;
    std::uint16_t phase = 1;
    // Between 2 and 13 states are made, each with its own phase and each starting after the one
    // before it ends.
    const int count = 2 + static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) {
      t += gaps[random() % gaps.size()];
      const auto key = MakeObjectKey(RegionObjectID(0, InboundStateObjectKind, 1, 1, phase, 0, 0));
      events.emplace_back(t, EventPhaseInboundStart, WeakPtr<ModelObject>(), key.first, key.second);
      t += gaps[random() % gaps.size()];
      events.emplace_back(t, EventPhaseInboundEnd, WeakPtr<ModelObject>(), key.first, key.second);
      ++phase;
    }
    const std::int32_t end = t + gaps[random() % gaps.size()];
    events.push_back(Plain(Text(Seconds("2020-02-01 00:00:00")), EventMonthMarker));
    SetEvents(Text(start), Text(end), events);
    const bool markerInside = Seconds("2020-02-01 00:00:00") <= end;
    // A marker past the end is later than every other raw event, so it sorts last and pop_back
    // removes just that event.
    if (!markerInside) m_manager.RawEvents.pop_back();
    // The result is not checked, because the assertions below test only the periods.
    CreatePeriods(m_manager);

    ASSERT_FALSE(m_manager.Periods.empty());
    const std::int32_t marker = Seconds("2020-02-01 00:00:00");
    // This is the last end the window can give, since an end on a whole hour loses a minute:
    // 23:00:00 becomes 22:59:00.
    const std::int32_t trimmedEnd = end % 3600 == 0 ? end - 60 : end;
    std::int32_t previousEnd = -1;
    std::uint32_t id = 1;
    int markers = 0;
    for (const auto& [key, period] : m_manager.Periods) {
      const TimeWindow& window = period.Period.Window;
      EXPECT_EQ(period.ID, id++);
      EXPECT_GE(window.End - window.Start, ShortestPeriod) << Text(window.Start);
      if (previousEnd < 0) {
        EXPECT_EQ(window.Start, start);
      } else {
        EXPECT_EQ(window.Start, previousEnd + 60) << Text(window.Start);
      }
      // A whole hour starts a period; it never ends one.
      EXPECT_NE(window.End % 3600, 0) << Text(window.End);
      previousEnd = window.End;
      for (const SimulationEvent& event : period.Events) {
        if (event.Type != EventMonthMarker) continue;
        ++markers;
        // The marker opens its period, or the minute after a cut just before it.
        EXPECT_GE(window.Start, event.Time);
        EXPECT_LT(window.Start, event.Time + 60);
      }
      // A marker on a whole hour keeps every period in one calendar month.
      EXPECT_EQ(Text(window.Start).substr(0, 7), Text(window.End).substr(0, 7))
          << Text(window.Start);
    }
    EXPECT_GT(previousEnd, trimmedEnd - 120);
    EXPECT_LE(previousEnd, end);
    // A marker is required only when at least a minute of the window follows it. Closer to the
    // end, it need not appear.
    if (markerInside && trimmedEnd - marker >= 60) {
      EXPECT_EQ(markers, 1);
    }
  }
}

// The scratch folder holds the Region.csv that ReadRegion writes.
class PCUValueTest : public eventplan_test::ScratchFolderTest {};

TEST_F(PCUValueTest, ValuesByFleetKeptWithinZeroToTen) {
  Region region;
  // The two Traffic rows give one inbound HGV state and one outbound Car state under site 1.
  ReadRegion(region,
             "Fleet,NA,NA,NA,HGV,NA,NA,NA,NA,NA,NA,NA\n"
             "Fleet,NA,NA,NA,Car,NA,NA,NA,NA,NA,NA,NA\n"
             "Site,1,NA,NA,Pit,2020-01-01 00:00:00,2020-12-31 23:59:59,NA,11,100,0,NA\n"
             "Process,1,1,NA,Dig,2020-01-01 00:00:00,2020-12-31 23:59:59,NA,NA,NA,NA,NA\n"
             "Phase,1,1,1,Haul,2020-01-01 00:00:00,2020-12-31 23:59:59,NA,NA,NA,NA,NA\n"
             "Traffic,1,1,1,HGV,2020-01-01 00:00:00,2020-12-31 23:59:59,In,NA,NA,NA,NA\n"
             "Traffic,1,1,1,Car,2020-01-01 00:00:00,2020-12-31 23:59:59,Out,NA,NA,NA,NA\n");
  PartialTrafficStateList states;
  ASSERT_EQ(CollectPartialTrafficStates(region, states), 2U);
  // The collected order puts the Car state first, which the assertion below confirms.
  const StrongPtr<PartialTrafficState> car = states[0].Lock();
  const StrongPtr<PartialTrafficState> hgv = states[1].Lock();
  ASSERT_EQ(car->Key, "Car");

  // Fleet names match without regard to case.
  EXPECT_TRUE(SetPartialTrafficStatePCUValues(region, {{"hgv", 12.5}, {"CAR", -1.0}}));
  // Values outside 0 to 10 are clamped: 12.5 becomes 10 and -1.0 becomes 0.
  EXPECT_EQ(hgv->PCU_Value, 10.0);
  EXPECT_EQ(car->PCU_Value, 0.0);
  EXPECT_TRUE(SetPartialTrafficStatePCUValues(region, {{"HGV", 2.5}, {"Car", 1.0}}));
  EXPECT_EQ(hgv->PCU_Value, 2.5);
  EXPECT_EQ(car->PCU_Value, 1.0);
  // A state of an unlisted fleet stops the walk there.
  EXPECT_FALSE(SetPartialTrafficStatePCUValues(region, {{"HGV", 3.0}}));
  // HGV keeps 2.5, so the value 3.0 was never applied after the walk stopped at the Car state.
  EXPECT_EQ(hgv->PCU_Value, 2.5);
  // An empty map names no fleet at all, so it fails as well.
  EXPECT_FALSE(SetPartialTrafficStatePCUValues(region, {}));
}

}  // namespace
