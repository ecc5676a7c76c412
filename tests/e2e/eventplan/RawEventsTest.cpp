// The raw events of the timetable made from a region table and the
// simulation settings.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "apps/eventplan/RawEvents.h"
#include "network/Network.h"
#include "region/Region.h"
#include "region/RegionObjectID.h"
#include "region/Simulation.h"
#include "region/SimulationEventManager.h"
#include "tests/common/CaseNames.h"
#include "tests/e2e/eventplan/EventPlanTestSupport.h"

namespace {

using eventplan_test::Seconds;
using eventplan_test::Text;

// (time text, type code) of every event in list order.
using EventList = std::vector<std::pair<std::string, std::uint32_t>>;

// Builds (time text, type) pairs in the order the events are stored. An onlyType of 0 keeps every
// event; any other value keeps only events of that type, so Listed(events, 21) on the hierarchy
// case gives just {"2020-03-02 06:00:00", 21}.
EventList Listed(const std::vector<SimulationEvent>& events, std::uint32_t onlyType = 0) {
  EventList list;
  for (const SimulationEvent& event : events) {
    if (onlyType == 0 || event.Type == onlyType) list.emplace_back(Text(event.Time), event.Type);
  }
  return list;
}

// Builds one Site row of the region table with the given id, the name "Site<id>" and the given
// start and end texts; all other columns are fixed. For example, SiteLine(2, a, b) begins
// "Site,2,NA,NA,Site2,".
std::string SiteLine(int id, const std::string& start, const std::string& end) {
  return "Site," + std::to_string(id) + ",NA,NA,Site" + std::to_string(id) + "," + start + "," +
         end + ",NA,11,100,0,NA\n";
}

// Each test gets a fresh simulation, network and region, which the manager reaches only through
// the raw pointers set in SetUp.
class RawEventsTest : public eventplan_test::ScratchFolderTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first. The manager then points at members of this fixture, so the
    // pointers stay valid for the whole test.
    ScratchFolderTest::SetUp();
    m_manager.SimulationRef = &m_simulation;
    m_manager.NetworkRef = &m_network;
    m_manager.RegionRef = &m_region;
  }
  // Both texts must parse. In gtest, an ASSERT inside a void helper returns only from the helper,
  // so the calling test still goes on after a failed parse.
  void SetWindow(const std::string& start, const std::string& end) {
    ASSERT_TRUE(m_simulation.Period.Window.SetStartString(start));
    ASSERT_TRUE(m_simulation.Period.Window.SetEndString(end));
  }

  Simulation m_simulation;
  Network m_network;
  Region m_region;
  SimulationEventManager m_manager;
};

// The site's times equal the window, so all six events fall on one of the two instants: types 14
// and 17 at the start, and 6, 9, 23 and 24 at the end.
TEST_F(RawEventsTest, OneSiteWithoutProcesses) {
  const std::string s = "2020-01-01 00:00:00";
  const std::string e = "2020-12-31 23:00:00";
  ReadRegion(m_region, "Fleet,NA,NA,NA,HGV,NA,NA,NA,NA,NA,NA,NA\n" + SiteLine(1, s, e));
  SetWindow(s, e);
  ASSERT_TRUE(CreateRawEvents(m_manager));
  EXPECT_EQ(Listed(m_manager.RawEvents),
            (EventList{{s, 14}, {s, 17}, {e, 6}, {e, 9}, {e, 23}, {e, 24}}));

  // The indexes below rely on the order checked just above.
  const std::vector<SimulationEvent>& events = m_manager.RawEvents;
  // Events of objects carry the object and its identity; the others their type and times.
  EXPECT_EQ(events[1].Object.Lock().Get(),
            static_cast<ModelObject*>(m_region.Objects.begin()->second.Get()));
  // Of the events here, only the type-17 event carries a region object (the single site), and its
  // ID1 is copied from that site.
  EXPECT_EQ(events[1].ID1, m_region.Objects.begin()->second->ID1);
  EXPECT_FALSE(events[0].Object.Lock());
  // Events without an object put their type code in the top 16 bits of ID1: 14 << 48 =
  // 3940649673949184.
  EXPECT_EQ(events[0].ID1, std::uint64_t{14} << 48);
  // ID2 encodes a pair of instants in seconds. The start event (type 14) and the type-9 event both
  // carry the window pair (s, e), while the type-23 event carries (e, e).
  EXPECT_EQ(events[0].ID2, PeriodKey(Seconds(s), Seconds(e)));
  EXPECT_EQ(events[3].ID2, PeriodKey(Seconds(s), Seconds(e)));
  EXPECT_EQ(events[4].ID1, std::uint64_t{23} << 48);
  EXPECT_EQ(events[4].ID2, PeriodKey(Seconds(e), Seconds(e)));
  // No raw event carries a value yet.
  for (const SimulationEvent& event : events) EXPECT_EQ(event.Value, 0.0);
}

// One site with one process, one phase and two traffic rows. By the expected list, an In row
// starts with type 21 and ends with 2, and an Out row starts with 20 and ends with 3. The process
// and phase give 18 and 5, and 19 and 4, and all events are sorted by time.
TEST_F(RawEventsTest, HierarchyAndDirections) {
  ReadRegion(m_region,
             "Fleet,NA,NA,NA,HGV,NA,NA,NA,NA,NA,NA,NA\n" +
                 SiteLine(1, "2020-01-01 00:00:00", "2020-12-31 23:59:59") +
                 "Process,1,1,NA,Dig,2020-02-01 00:00:00,2020-11-30 23:59:59,NA,NA,NA,NA,NA\n"
                 "Phase,1,1,1,Haul,2020-03-01 06:00:00,2020-03-31 18:00:00,NA,NA,NA,NA,NA\n"
                 "Traffic,1,1,1,HGV,2020-03-02 06:00:00,2020-03-20 18:00:00,In,NA,NA,NA,NA\n"
                 "Traffic,1,1,1,HGV,2020-03-02 07:00:00,2020-03-20 19:00:00,Out,NA,NA,NA,NA\n");
  SetWindow("2020-01-01 00:00:00", "2020-12-31 23:59:59");
  ASSERT_TRUE(CreateRawEvents(m_manager));
  EXPECT_EQ(Listed(m_manager.RawEvents), (EventList{{"2020-01-01 00:00:00", 14},
                                                    {"2020-01-01 00:00:00", 17},
                                                    {"2020-02-01 00:00:00", 18},
                                                    {"2020-03-01 06:00:00", 19},
                                                    {"2020-03-02 06:00:00", 21},
                                                    {"2020-03-02 07:00:00", 20},
                                                    {"2020-03-20 18:00:00", 2},
                                                    {"2020-03-20 19:00:00", 3},
                                                    {"2020-03-31 18:00:00", 4},
                                                    {"2020-11-30 23:59:59", 5},
                                                    {"2020-12-31 23:59:59", 6},
                                                    {"2020-12-31 23:59:59", 9},
                                                    {"2020-12-31 23:59:59", 23},
                                                    {"2020-12-31 23:59:59", 24}}));
}

// The row is read as In. The flow mode is then cleared in memory before the events are built, and
// it must still give the inbound pair 21 and 2.
TEST_F(RawEventsTest, StateWithoutDirectionCountsAsInbound) {
  ReadRegion(m_region,
             "Fleet,NA,NA,NA,HGV,NA,NA,NA,NA,NA,NA,NA\n" +
                 SiteLine(1, "2020-01-01 00:00:00", "2020-01-31 23:59:59") +
                 "Process,1,1,NA,Dig,2020-01-01 00:00:00,2020-01-31 23:59:59,NA,NA,NA,NA,NA\n"
                 "Phase,1,1,1,Haul,2020-01-01 00:00:00,2020-01-31 23:59:59,NA,NA,NA,NA,NA\n"
                 "Traffic,1,1,1,HGV,2020-01-02 00:00:00,2020-01-02 12:00:00,In,NA,NA,NA,NA\n");
  SetWindow("2020-01-01 00:00:00", "2020-01-31 23:59:59");
  const StrongPtr<Site> site = m_region.Objects.begin()->second;
  // Walks site → first process → first phase by taking begin() of each Objects map. Each level
  // holds exactly one object here.
  const StrongPtr<ProcessPhase> phase = site->Objects.begin()->second->Objects.begin()->second;
  // This overrides the "In" read from the table. It must happen before CreateRawEvents, which
  // reads the mode.
  phase->Objects.begin()->second->Flow_Mode = PartialTrafficState::FlowModeNotSet;
  ASSERT_TRUE(CreateRawEvents(m_manager));
  EXPECT_EQ(Listed(m_manager.RawEvents, 21), (EventList{{"2020-01-02 00:00:00", 21}}));
  EXPECT_EQ(Listed(m_manager.RawEvents, 2), (EventList{{"2020-01-02 12:00:00", 2}}));
}

// The first traffic state ends at 2020-01-10 00:00:00, the instant the second one starts. At equal
// times the end (type 2) must come before the start (type 21).
TEST_F(RawEventsTest, EndsComeBeforeStartsAtOneInstant) {
  ReadRegion(m_region,
             "Fleet,NA,NA,NA,HGV,NA,NA,NA,NA,NA,NA,NA\n" +
                 SiteLine(1, "2020-01-01 00:00:00", "2020-01-31 23:59:59") +
                 "Process,1,1,NA,Dig,2020-01-01 00:00:00,2020-01-31 23:59:59,NA,NA,NA,NA,NA\n"
                 "Phase,1,1,1,Haul,2020-01-01 00:00:00,2020-01-31 23:59:59,NA,NA,NA,NA,NA\n"
                 "Traffic,1,1,1,HGV,2020-01-02 00:00:00,2020-01-10 00:00:00,In,NA,NA,NA,NA\n"
                 "Phase,1,1,2,Haul2,2020-01-01 00:00:00,2020-01-31 23:59:59,NA,NA,NA,NA,NA\n"
                 "Traffic,1,1,2,HGV,2020-01-10 00:00:00,2020-01-20 00:00:00,In,NA,NA,NA,NA\n");
  SetWindow("2020-01-01 00:00:00", "2020-01-31 23:59:59");
  ASSERT_TRUE(CreateRawEvents(m_manager));
  const EventList all = Listed(m_manager.RawEvents);
  // Keeps only the events at the shared instant, in list order, so the comparison checks their
  // relative order.
  EventList atTenth;
  for (const auto& event : all) {
    if (event.first == "2020-01-10 00:00:00") atTenth.push_back(event);
  }
  EXPECT_EQ(atTenth, (EventList{{"2020-01-10 00:00:00", 2}, {"2020-01-10 00:00:00", 21}}));
}

// Start and End serve both as the site's times and as the simulation window. Annual picks year
// markers over month markers, Markers holds the expected marker time texts, and Name gives the
// generated test name.
struct MarkerCase {
  const char* Name;
  const char* Start;
  const char* End;
  bool Annual;
  std::vector<std::string> Markers;
};

class MarkerTest : public RawEventsTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, MarkersFallOnTheStartAndEveryLaterBoundary) {
  const MarkerCase& c = GetParam();
  ReadRegion(m_region, "Fleet,NA,NA,NA,HGV,NA,NA,NA,NA,NA,NA,NA\n" + SiteLine(1, c.Start, c.End));
  SetWindow(c.Start, c.End);
  // Exactly one of the two scale-factor flags is set, so only one marker kind may appear.
  m_simulation.Use_Annual_Scale_Factors = c.Annual;
  m_simulation.Use_Monthly_Scale_Factors = !c.Annual;
  ASSERT_TRUE(CreateRawEvents(m_manager));
  const std::uint32_t type = c.Annual ? EventYearMarker : EventMonthMarker;
  EventList expected;
  for (const std::string& marker : c.Markers) expected.emplace_back(marker, type);
  EXPECT_EQ(Listed(m_manager.RawEvents, type), expected);
  // None of the other kind.
  EXPECT_TRUE(Listed(m_manager.RawEvents, c.Annual ? EventMonthMarker : EventYearMarker).empty());
  for (const SimulationEvent& event : m_manager.RawEvents) {
    if (event.Type != type) continue;
    // Markers are object-free events: ID1 holds the type code shifted by 48 bits, and ID2 pairs
    // the marker's own instant with itself.
    EXPECT_EQ(event.ID1, std::uint64_t{type} << 48);
    EXPECT_EQ(event.ID2, PeriodKey(event.Time, event.Time));
  }
}

// The first marker always falls on the window start, even mid-year or mid-month. After that one
// falls on each later New Year or month start up to the end, including an end that lies exactly on
// a boundary (2021-01-01, 2021-02-01). A start on a boundary gives one marker there, not two.
INSTANTIATE_TEST_SUITE_P(
    Markers, MarkerTest,
    ::testing::Values(MarkerCase{"YearsFromInsideAYear",
                                 "2020-03-15 00:00:00",
                                 "2022-06-30 00:00:00",
                                 true,
                                 {"2020-03-15 00:00:00", "2021-01-01 00:00:00",
                                  "2022-01-01 00:00:00"}},
                      MarkerCase{"WithinOneYear",
                                 "2020-03-15 00:00:00",
                                 "2020-12-31 23:59:59",
                                 true,
                                 {"2020-03-15 00:00:00"}},
                      MarkerCase{"YearsEndingOnNewYear",
                                 "2020-01-01 00:00:00",
                                 "2021-01-01 00:00:00",
                                 true,
                                 {"2020-01-01 00:00:00", "2021-01-01 00:00:00"}},
                      MarkerCase{"MonthsFromInsideAMonth",
                                 "2020-03-15 00:00:00",
                                 "2020-06-10 00:00:00",
                                 false,
                                 {"2020-03-15 00:00:00", "2020-04-01 00:00:00",
                                  "2020-05-01 00:00:00", "2020-06-01 00:00:00"}},
                      MarkerCase{"MonthsFromAMonthStart",
                                 "2020-03-01 00:00:00",
                                 "2020-06-10 00:00:00",
                                 false,
                                 {"2020-03-01 00:00:00", "2020-04-01 00:00:00",
                                  "2020-05-01 00:00:00", "2020-06-01 00:00:00"}},
                      MarkerCase{"WithinOneMonth",
                                 "2020-03-15 00:00:00",
                                 "2020-03-20 00:00:00",
                                 false,
                                 {"2020-03-15 00:00:00"}},
                      MarkerCase{"MonthsOverNewYear",
                                 "2020-11-20 12:00:00",
                                 "2021-02-01 00:00:00",
                                 false,
                                 {"2020-11-20 12:00:00", "2020-12-01 00:00:00",
                                  "2021-01-01 00:00:00", "2021-02-01 00:00:00"}}),
    rtc_test::NameByMember<&MarkerCase::Name>());

// Site 1 ends after both the window end (2020-04-30 23:59:59) and site 2's end. The last event,
// type 24, must fall on that latest site end, while the only type-23 event stays on the window
// end.
TEST_F(RawEventsTest, FinalPeriodEndAtTheLatestSiteEnd) {
  ReadRegion(m_region, "Fleet,NA,NA,NA,HGV,NA,NA,NA,NA,NA,NA,NA\n" +
                           SiteLine(1, "2020-02-01 00:00:00", "2020-05-31 23:59:59") +
                           SiteLine(2, "2020-01-15 00:00:00", "2020-03-31 23:59:59"));
  SetWindow("2020-01-01 00:00:00", "2020-04-30 23:59:59");
  ASSERT_TRUE(CreateRawEvents(m_manager));
  const EventList all = Listed(m_manager.RawEvents);
  EXPECT_EQ(all.back(), (std::pair<std::string, std::uint32_t>{"2020-05-31 23:59:59", 24}));
  EXPECT_EQ(Listed(m_manager.RawEvents, 23), (EventList{{"2020-04-30 23:59:59", 23}}));
}

// The three failures run in sequence on one fixture, so each case depends on the state the one
// before it leaves.
TEST_F(RawEventsTest, FailuresEmptyTheList) {
  // Without sites there is no final period end.
  SetWindow("2020-01-01 00:00:00", "2020-12-31 23:59:59");
  m_simulation.Use_Annual_Scale_Factors = true;
  // A stale event is seeded first, to show that a failure with no sites clears the list and leaves
  // it empty.
  m_manager.RawEvents.emplace_back(0, EventSiteStart, WeakPtr<ModelObject>(), 1, 2);
  EXPECT_FALSE(CreateRawEvents(m_manager));
  EXPECT_TRUE(m_manager.RawEvents.empty());

  // An invalid simulation window gives no Simulation End.
  ReadRegion(m_region, "Fleet,NA,NA,NA,HGV,NA,NA,NA,NA,NA,NA,NA\n" +
                           SiteLine(1, "2020-01-01 00:00:00", "2020-12-31 23:59:59"));
  // The region now has a site, and only the window end is made invalid. The list is still cleared
  // on failure.
  m_simulation.Period.Window.End = -1;
  EXPECT_FALSE(CreateRawEvents(m_manager));
  EXPECT_TRUE(m_manager.RawEvents.empty());

  // Missing references leave the list as it is.
  m_manager.RawEvents.emplace_back(0, EventSiteStart, WeakPtr<ModelObject>(), 1, 2);
  // With a null region reference the call fails before touching the list, so the seeded event
  // stays. This differs from the two cases above, which empty the list.
  m_manager.RegionRef = nullptr;
  EXPECT_FALSE(CreateRawEvents(m_manager));
  EXPECT_EQ(m_manager.RawEvents.size(), 1U);
}

}  // namespace
