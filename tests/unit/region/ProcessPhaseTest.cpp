#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "region/ProcessPhase.h"
#include "region/RegionObjectID.h"

using region_test::MessageLines;

namespace {

constexpr char Start[] = "2018-03-05 08:00:00";
constexpr char End[] = "2018-03-05 09:00:00";  // exactly one hour

TimeWindow Window(const char* start, const char* end) {
  TimeWindow window;
  EXPECT_TRUE(window.SetStartString(start));
  EXPECT_TRUE(window.SetEndString(end));
  return window;
}

// Adds a state of the phase's period keyed as the region reader keys it.
PartialTrafficState* AddState(ProcessPhase& phase, const std::string& fleet,
                              std::uint8_t fleetIndex, std::uint32_t flowMode,
                              std::vector<double> values = {1.0}) {
  auto state = std::make_unique<PartialTrafficState>();
  const TimeWindow& window = phase.Period.Window;
  const auto key = MakeObjectKey(RegionObjectID(
      fleetIndex, flowMode == PartialTrafficState::FlowModeOutbound ? 20 : 21, phase.SiteID,
      phase.ProcessID, phase.PhaseID, PeriodValue(window.Start), PeriodValue(window.End)));
  state->ID1 = key.first;
  state->ID2 = key.second;
  state->Key = fleet;
  state->Flow_Mode = flowMode;
  state->Period.Window = window;
  state->Period.Mask.SetFromTimeWindow(window);
  for (std::size_t i = 0; i < values.size(); ++i) state->AddLinkValue(i + 1, i + 2, values[i]);
  PartialTrafficState* added = state.get();
  EXPECT_TRUE(phase.AddObject(state.release()));
  return added;
}

// A phase of one hour with an inbound state, as the region reader makes it.
struct HourPhase {
  HourPhase() : phase(1, 2, 3, "Ph", Start, End, "Hour") {
    state = AddState(phase, "HGV", 0, PartialTrafficState::FlowModeInbound);
  }
  ProcessPhase phase;
  PartialTrafficState* state = nullptr;
};

}  // namespace

TEST(ProcessPhaseTest, ConstructionAndKey) {
  HourPhase hour;
  const ProcessPhase& phase = hour.phase;
  EXPECT_EQ(phase.ID1, 0x0013000100020003ULL);
  EXPECT_EQ(phase.ID2, PeriodKey(phase.Period.Window.Start, phase.Period.Window.End));
  EXPECT_EQ(phase.Period.Window.GetStartString(), Start);
  EXPECT_EQ(phase.InboundProfile.Key, "Inbound scaling profile");
  EXPECT_EQ(phase.InboundProfile.GetName(), "Inbound flows to site - normalised profile");
  EXPECT_EQ(phase.OutboundProfile.GetName(), "Outbound flows from site - normalised profile");
  EXPECT_EQ(phase.TimePeriodProfile.GetName(), "Occurences of hours by day-of-week in period");
  // The hours of the period occur once: Monday 8 and 9 o'clock (the end's hour counts).
  EXPECT_DOUBLE_EQ(phase.TimePeriodProfile.GetValue("UC1", 1, 8), 1.0);
  EXPECT_DOUBLE_EQ(phase.TimePeriodProfile.GetValue("UC1", 1, 9), 1.0);
  EXPECT_DOUBLE_EQ(phase.TimePeriodProfile.GetValue("UC1", 1, 10), 0.0);
  EXPECT_FALSE(phase.InboundProfile.HasFleets());
}

TEST(ProcessPhaseTest, PeriodChecks) {
  struct Case {
    const char* name;
    const char* parentStart;
    const char* parentEnd;
    const char* end;  // of the phase; its start is Start
    bool passes;
  };
  const Case cases[] = {
      {"equal to the parent", Start, End, End, true},
      {"parent one second later", "2018-03-05 08:00:01", "2018-03-05 10:00:00", End, false},
      {"parent ends one second earlier", "2018-03-05 07:00:00", "2018-03-05 08:59:59", End, false},
      {"one second short of an hour", "2018-03-05 07:00:00", "2018-03-05 10:00:00",
       "2018-03-05 08:59:59", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessPhase phase(1, 2, 3, "Ph", Start, c.end);
    AddState(phase, "HGV", 0, PartialTrafficState::FlowModeInbound);
    EXPECT_EQ(phase.CheckPeriods(Window(c.parentStart, c.parentEnd)), c.passes);
    EXPECT_EQ(phase.Records.empty(), c.passes);
  }
  // Equal seconds of another base year are another period.
  HourPhase hour;
  TimeWindow otherYear(hour.phase.Period.Window.Start, hour.phase.Period.Window.End, 2001);
  EXPECT_FALSE(hour.phase.CheckPeriods(otherYear));
}

// Every failing check of the phase and of each state is reported, not only the first.
TEST(ProcessPhaseTest, PeriodChecksReportEveryFailure) {
  ProcessPhase phase(1, 2, 3, "Ph", Start, "2018-03-05 08:59:58");
  PartialTrafficState* state =
      AddState(phase, "HGV", 0, PartialTrafficState::FlowModeInbound, {-0.5, 0.0, -2.0});
  state->Period.Window.End += 1;  // one second past the phase
  AddState(phase, "Car", 1, PartialTrafficState::FlowModeOutbound, {0.0});
  EXPECT_FALSE(phase.CheckPeriods(Window("2018-03-05 08:00:01", "2018-03-05 12:00:00")));
  const std::string prefix = "[WARNING!] : ProcessPhase::CheckPeriods() - ";
  // In key order: the HGV state (fleet 0) before the Car state (fleet 1).
  EXPECT_EQ(
      MessageLines(phase),
      (std::vector<std::string>{
          prefix + "Process phase 'Ph' failed period check ['2018-03-05 08:00:00'-'2018-03-05 "
                   "08:59:58'] versus ['2018-03-05 08:00:01'-'2018-03-05 12:00:00']!",
          prefix + "Process phase 'Ph' duration is too short [3598 seconds]!",
          prefix + "Partial traffic state 'HGV' failed period check ['2018-03-05 "
                   "08:00:00'-'2018-03-05 08:59:59'] versus ['2018-03-05 08:00:00'-'2018-03-05 "
                   "08:59:58']!",
          prefix + "Partial traffic state 'HGV' duration is too short [3599 seconds]!",
          prefix + "Partial traffic state 'HGV' contains one or more negative values!",
          prefix + "Partial traffic state 'Car' duration is too short [3598 seconds]!"}));

  // A state strictly inside the phase fails too; a phase without states
  // fails even with a valid period.
  HourPhase hour;
  hour.state->Period.Window.Start += 1;
  hour.state->Period.Window.End -= 1;
  hour.phase.Period.Window.End += 7200;
  EXPECT_FALSE(hour.phase.CheckPeriods(hour.phase.Period.Window));
  ProcessPhase empty(1, 2, 3, "Empty", Start, End);
  EXPECT_FALSE(empty.CheckPeriods(empty.Period.Window));
  EXPECT_EQ(
      MessageLines(empty),
      (std::vector<std::string>{prefix + "Phase 'Empty' partial traffic state map is empty!"}));
}

TEST(ProcessPhaseTest, StatesAndTheirMultiplierEntries) {
  HourPhase hour;
  ProcessPhase& phase = hour.phase;
  // A taken key destroys the newcomer and leaves the maps as they were.
  auto twin = std::make_unique<PartialTrafficState>();
  twin->ID1 = hour.state->ID1;
  twin->ID2 = hour.state->ID2;
  twin->Key = "Bus";
  twin->Flow_Mode = PartialTrafficState::FlowModeInbound;
  EXPECT_FALSE(phase.AddObject(twin.release()));
  EXPECT_EQ(phase.GetInboundMultipliers().size(), 1u);
  EXPECT_FALSE(phase.AddObject(nullptr));

  // Flow_Mode 0 gets no entry; two inbound states of one Key share one.
  auto unset = std::make_unique<PartialTrafficState>();
  unset->ID1 = 99;
  EXPECT_TRUE(phase.AddObject(unset.release()));
  EXPECT_EQ(phase.GetInboundMultipliers().size(), 1u);
  EXPECT_TRUE(phase.GetOutboundMultipliers().empty());
  auto second = std::make_unique<PartialTrafficState>();
  second->ID1 = 100;
  second->Key = "HGV";
  second->Flow_Mode = PartialTrafficState::FlowModeInbound;
  EXPECT_TRUE(phase.AddObject(second.release()));
  EXPECT_EQ(phase.GetInboundMultipliers().size(), 1u);
  // Removing either removes the shared entry.
  EXPECT_TRUE(phase.RemoveObject({100, 0}));
  EXPECT_TRUE(phase.GetInboundMultipliers().empty());
  EXPECT_FALSE(phase.RemoveObject({100, 0}));
  EXPECT_EQ(phase.Objects.size(), 2u);

  phase.Clear();
  EXPECT_TRUE(phase.Objects.empty());
  EXPECT_TRUE(phase.TimePeriodProfile.Objects.empty());
}

// A shift is all or nothing: a state that cannot move keeps the phase and
// every other state where they were.
TEST(ProcessPhaseTest, ShiftIsAllOrNothing) {
  HourPhase hour;
  ProcessPhase& phase = hour.phase;
  hour.phase.InboundProfile.SetFleetList({"HGV"});
  PartialTrafficState* stuck = AddState(phase, "Car", 1, PartialTrafficState::FlowModeInbound);
  stuck->Period.Window.End = -1;
  const TimeWindow before = phase.Period.Window;
  EXPECT_FALSE(phase.CanShiftPeriod(3600));
  EXPECT_FALSE(phase.ShiftPeriod(3600));
  EXPECT_EQ(phase.Period.Window.Start, before.Start);
  EXPECT_EQ(hour.state->Period.Window.Start, before.Start);

  ASSERT_TRUE(phase.RemoveObject({stuck->ID1, stuck->ID2}));
  const std::uint64_t id2 = phase.ID2;
  ASSERT_TRUE(phase.ShiftPeriod(86400));
  EXPECT_EQ(phase.Period.Window.GetStartString(), "2018-03-06 08:00:00");
  EXPECT_EQ(hour.state->Period.Window.GetEndString(), "2018-03-06 09:00:00");
  PeriodMask tuesday;
  tuesday.SetFromTimeWindow(phase.Period.Window);
  EXPECT_EQ(phase.Period.Mask, tuesday);
  EXPECT_EQ(phase.ID2, id2);  // the callers re-key
  // The scaling follows the period: Tuesday 8 o'clock now occurs once.
  EXPECT_DOUBLE_EQ(phase.TimePeriodProfile.GetValue("UC1", 2, 8), 1.0);
  EXPECT_DOUBLE_EQ(phase.TimePeriodProfile.GetValue("UC1", 1, 8), 0.0);

  // Past the last second of the range nothing moves.
  const TimeWindow range(-1, -1, 2000);
  EXPECT_FALSE(phase.ShiftPeriod(range.Limit - phase.Period.Window.End + 1));
  EXPECT_EQ(phase.Period.Window.GetStartString(), "2018-03-06 08:00:00");
  EXPECT_TRUE(phase.ShiftPeriod(range.Limit - phase.Period.Window.End));
  EXPECT_EQ(phase.Period.Window.GetEndString(), "2050-12-31 23:59:59");
}

TEST(ProcessPhaseTest, ReKeyingMovesEveryState) {
  HourPhase hour;
  ProcessPhase& phase = hour.phase;
  AddState(phase, "HGV", 0, PartialTrafficState::FlowModeOutbound);
  // The identifier already held gives every state its own key again: false.
  EXPECT_FALSE(phase.SetProcessID(2));
  EXPECT_FALSE(phase.SetSiteID(1));
  EXPECT_EQ(phase.Objects.size(), 2u);

  EXPECT_TRUE(phase.SetSiteID(9));
  EXPECT_TRUE(phase.SetProcessID(8));
  EXPECT_EQ(phase.ID1, 0x0013000900080003ULL);
  ASSERT_EQ(phase.Objects.size(), 2u);
  for (const auto& [key, state] : phase.Objects) {
    EXPECT_EQ(key.first, state->ID1);
    EXPECT_EQ(key.second, state->ID2);
    const RegionObjectID id = UnpackObjectKey(key.first, key.second);
    EXPECT_EQ(id.SiteID, 9u);
    EXPECT_EQ(id.ProcessID, 8u);
    EXPECT_EQ(id.PhaseID, 3u);
  }
  EXPECT_EQ(hour.state, phase.FindState(0, false, phase.Period.Window).Get());
  EXPECT_TRUE(phase.FindState(0, true, phase.Period.Window));
  EXPECT_EQ(phase.GetInboundMultipliers().size(), 1u);
  EXPECT_EQ(phase.GetOutboundMultipliers().size(), 1u);

  // A phase without states takes any identifier.
  ProcessPhase empty;
  EXPECT_TRUE(empty.SetProcessID(0));

  // ChangeStateKey needs a free new key.
  const ProcessPhase::StateKey inboundKey(hour.state->ID1, hour.state->ID2);
  ProcessPhase::StateKey outboundKey;
  for (const auto& entry : phase.Objects) {
    if (entry.first != inboundKey) outboundKey = entry.first;
  }
  EXPECT_FALSE(phase.ChangeStateKey(inboundKey, inboundKey));
  EXPECT_FALSE(phase.ChangeStateKey({1, 1}, {2, 2}));
  EXPECT_FALSE(phase.ChangeStateKey(inboundKey, outboundKey));
  EXPECT_EQ(phase.Objects.at(inboundKey).Get(), hour.state);
  EXPECT_TRUE(phase.ChangeStateKey(inboundKey, {5, 6}));
  EXPECT_EQ(hour.state->ID1, 5u);
  EXPECT_EQ(hour.state->ID2, 6u);
  EXPECT_EQ(phase.Objects.size(), 2u);
}

TEST(ProcessPhaseTest, ReKeyingThatWouldOverwriteAStateMovesNothing) {
  HourPhase hour;
  ProcessPhase& phase = hour.phase;
  // A state filed as if it belonged to site 2: giving the phase site 2 would
  // move the site-1 state onto its key.
  phase.SiteID = 2;
  PartialTrafficState* other = AddState(phase, "HGV", 0, PartialTrafficState::FlowModeInbound);
  phase.SiteID = 1;
  ASSERT_EQ(phase.Objects.size(), 2u);
  const ProcessPhase::StateKey before(hour.state->ID1, hour.state->ID2);

  EXPECT_FALSE(phase.SetSiteID(2));
  ASSERT_EQ(phase.Objects.size(), 2u);
  EXPECT_EQ(phase.Objects.at(before).Get(), hour.state);
  EXPECT_EQ(hour.state->ID1, before.first);
  EXPECT_EQ(phase.Objects.at({other->ID1, other->ID2}).Get(), other);
}

TEST(ProcessPhaseTest, ScalingFailures) {
  // No states: nothing changes.
  ProcessPhase empty(1, 2, 3, "E", Start, End);
  empty.InboundProfile.SetFleetList({"HGV"});
  empty.InboundProfile.SetPolicy("HGV", AllHoursMask | AllDaysOfWeekMask);
  EXPECT_FALSE(empty.UpdateScaling());
  EXPECT_DOUBLE_EQ(empty.InboundProfile.GetValue("HGV", 0, 0), 0.0);
  EXPECT_DOUBLE_EQ(empty.TimePeriodProfile.GetValue("UC1", 1, 8), 1.0);

  // A profile without tables fits nothing and says nothing.
  HourPhase hour;
  EXPECT_FALSE(hour.phase.UpdateScalingPhase1(false));
  EXPECT_TRUE(hour.phase.Records.empty());
  // ... and the state's record cannot be computed.
  EXPECT_FALSE(hour.phase.UpdateScaling());

  // A state naming no table of its profile keeps its record; the others are updated.
  ProcessPhase phase(1, 2, 3, "Ph", Start, End);
  phase.InboundProfile.SetFleetList({"HGV"});
  phase.InboundProfile.SetPolicy("HGV", MondayMask | Hour08Mask);
  PartialTrafficState* hgv = AddState(phase, "HGV", 0, PartialTrafficState::FlowModeInbound);
  PartialTrafficState* bus = AddState(phase, "Bus", 1, PartialTrafficState::FlowModeInbound);
  EXPECT_FALSE(phase.UpdateScaling());
  EXPECT_DOUBLE_EQ(phase.FindMultiplier(*hgv)->HourlyMultiplier, 1.0);
  EXPECT_EQ(phase.FindMultiplier(*bus)->HourlyMultiplier, 0.0);
  ASSERT_TRUE(phase.RemoveObject({bus->ID1, bus->ID2}));
  EXPECT_TRUE(phase.UpdateScaling());
  EXPECT_TRUE(phase.UpdateTrafficStateMultiplier(0));
  EXPECT_FALSE(phase.UpdateTrafficStateMultiplier(1));

  // A state of no direction makes the update fail.
  auto unset = std::make_unique<PartialTrafficState>();
  unset->ID1 = 1;
  unset->Key = "HGV";
  ASSERT_TRUE(phase.AddObject(unset.release()));
  EXPECT_FALSE(phase.UpdateScaling());
  ASSERT_TRUE(phase.RemoveObject({1, 0}));

  // An end before the start: no occurrence table and no record.
  phase.Period.Window.End = phase.Period.Window.Start - 1;
  EXPECT_FALSE(phase.UpdateScaling());
  EXPECT_TRUE(phase.TimePeriodProfile.Objects.empty());
  EXPECT_DOUBLE_EQ(phase.FindMultiplier(*hgv)->HourlyMultiplier, 1.0);
}

TEST(ProcessPhaseTest, ProfileWithoutCommonDaysIsMovedOntoThePeriod) {
  // A Saturday phase with a weekday profile.
  ProcessPhase phase(1, 2, 3, "Sat", "2018-03-10 00:00:00", "2018-03-10 23:59:59");
  phase.OutboundProfile.SetFleetList({"HGV"});
  phase.OutboundProfile.SetPolicy("HGV", WeekdaysMask | AMPeakMask);
  PartialTrafficState* state = AddState(phase, "HGV", 0, PartialTrafficState::FlowModeOutbound);
  EXPECT_TRUE(phase.UpdateScaling());
  EXPECT_EQ(MessageLines(phase),
            (std::vector<std::string>{
                "[WARNING!] : ProcessPhase::UpdateScalingPhase1() - Traffic state "
                "'Sat_1_2_3_HGV_Out'. The defined period [2018-03-10 00:00:00 - 2018-03-10 "
                "23:59:59] has no days in common with the profile! Profile has been changed to "
                "match period."}));
  EXPECT_DOUBLE_EQ(phase.OutboundProfile.GetValue("HGV", 6, 7), 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(phase.FindMultiplier(*state)->ActiveHours, 3.0);
}

// A copy holds copies of every state (with fresh multiplier entries) and of
// the profiles, and shares nothing with its source.
TEST(ProcessPhaseTest, CopyIsDeep) {
  HourPhase hour;
  hour.phase.InboundProfile.SetFleetList({"HGV"});
  hour.phase.InboundProfile.SetPolicy("HGV", MondayMask | Hour08Mask);
  ASSERT_TRUE(hour.phase.UpdateScaling());
  ProcessPhase copy;
  copy.CopyFrom(&hour.phase);
  EXPECT_EQ(copy.Key, "Ph");
  EXPECT_EQ(copy.ID1, hour.phase.ID1);
  EXPECT_EQ(copy.Description, "Hour");
  EXPECT_EQ(copy.PhaseID, 3u);
  EXPECT_EQ(copy.Period.Mask, hour.phase.Period.Mask);
  ASSERT_EQ(copy.Objects.size(), 1u);
  const PartialTrafficState& state = *copy.Objects.begin()->second;
  EXPECT_NE(&state, hour.state);
  EXPECT_EQ(state.LinkValues.size(), 1u);
  EXPECT_EQ(copy.InboundProfile.GetPolicies(), hour.phase.InboundProfile.GetPolicies());
  EXPECT_DOUBLE_EQ(copy.TimePeriodProfile.GetValue("UC1", 1, 8), 1.0);
  // Multipliers start again from zero.
  EXPECT_EQ(copy.FindMultiplier(state)->HourlyMultiplier, 0.0);
  EXPECT_DOUBLE_EQ(hour.phase.FindMultiplier(*hour.state)->HourlyMultiplier, 1.0);
  copy.CopyFrom(&copy);
  copy.CopyFrom(static_cast<const ProcessPhase*>(nullptr));
  EXPECT_EQ(copy.Objects.size(), 1u);
}
