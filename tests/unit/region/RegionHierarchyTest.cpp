/*
 * Tests for the region hierarchy of region, site, process, phase and partial traffic state: fleet
 * lists, period checks and the messages they emit, lookup by RegionObjectID, deep copies,
 * re-keying, period shifts and link key changes. Most hierarchy tests use a fixture that reads
 * Region.csv afresh in SetUp, so no test sees another's changes. The helpers write a region as
 * JSON text and count its objects, and tests compare these before and after an operation to show
 * that it changed nothing or everything. Table-driven tests tag each case with SCOPED_TRACE so a
 * failure names its case.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "region/Region.h"

using region_test::MessageLines;

namespace {

// A string that does not parse fails the running test through EXPECT_TRUE, but the window is still
// returned, so the caller goes on with whatever was set.
TimeWindow Window(const char* start, const char* end) {
  TimeWindow window;
  EXPECT_TRUE(window.SetStartString(start));
  EXPECT_TRUE(window.SetEndString(end));
  return window;
}

// The counts are only ever compared as a whole vector, for example {2, 3, 3, 4, 7} once a copied
// site joins the fixture's region.
std::vector<std::uint32_t> Counts(const Region& region) {
  std::vector<std::uint32_t> counts;
  region.CountObjects(counts);
  return counts;
}

// The indented JSON text serves as a fingerprint of the whole region: equal text before and after
// an operation is taken to mean that nothing moved.
std::string Text(const Region& region) {
  std::ostringstream stream;
  EXPECT_TRUE(region.WriteToJSON(stream, 1, true));
  return stream.str();
}

// Every object of a site, checked against its place: each map key is the
// object's own identity, and every identifier below the site names the site.
// Answers the number of partial traffic states.
std::size_t CheckSiteKeys(const Site& site) {
  // Only states are counted; sites, processes and phases are checked but not tallied.
  std::size_t states = 0;
  // Kind 17 with every field below the site set to zero is how a site identifier is formed, the
  // same kind the lookup test uses for "a site only".
  EXPECT_EQ(site.ID1, MakeObjectKey(RegionObjectID(0, 17, site.SiteID, 0, 0, 0, 0)).first);
  for (const auto& [processKey, process] : site.Objects) {
    EXPECT_EQ(processKey, process->ID1);
    EXPECT_EQ(process->SiteID, site.SiteID);
    EXPECT_EQ(UnpackObjectKey(process->ID1, 0).SiteID, site.SiteID);
    for (const auto& [phaseKey, phase] : process->Objects) {
      EXPECT_EQ(phaseKey, phase->ID1);
      EXPECT_EQ(phase->SiteID, site.SiteID);
      EXPECT_EQ(UnpackObjectKey(phase->ID1, 0).ProcessID, process->ProcessID);
      // States are keyed by the pair (ID1, ID2), so both halves must match the state's own fields.
      for (const auto& [stateKey, state] : phase->Objects) {
        EXPECT_EQ(stateKey.first, state->ID1);
        EXPECT_EQ(stateKey.second, state->ID2);
        const RegionObjectID id = UnpackObjectKey(state->ID1, state->ID2);
        EXPECT_EQ(id.SiteID, site.SiteID);
        EXPECT_EQ(id.ProcessID, phase->ProcessID);
        EXPECT_EQ(id.PhaseID, phase->PhaseID);
        ++states;
      }
    }
  }
  return states;
}

// An ASSERT in SetUp ends the test when the CSV fixture does not read, so no test body runs on a
// half-filled region.
class RegionHierarchy : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(region.ReadFromCSV(region_test::DataPath("Region.csv"))); }
  // A lookup with only the site field set; the locked pointer is empty when no such site exists,
  // which callers check with ASSERT_TRUE.
  StrongPtr<Site> SiteOf(std::uint16_t id) const {
    return region.FindObjects(RegionObjectID(0, 0, id, 0, 0, 0, 0)).SiteObject.Lock();
  }
  Region region;
};

}  // namespace

// Each case starts from a list holding only "Old", so the expected fleets show what a failing call
// leaves behind: an empty list rather than the old one.
TEST(RegionFleetsTest, FleetLists) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    bool result;
    std::vector<std::string> fleets;  // in index order
  };
  // 256 names, F0 to F255, exceed what the list accepts, while the first 255 of them are accepted
  // below.
  std::vector<std::string> many;
  for (int i = 0; i < 256; ++i) many.push_back("F" + std::to_string(i));
  std::vector<std::string> most(many.begin(), many.begin() + 255);
  // The passing cases show the rules: neighbouring repeats collapse to one, empty names drop out,
  // and order ignores case and compares digit runs as numbers, so F9 sorts before F10. A repeat
  // further on, or names that differ only in case, make the call fail.
  const Case cases[] = {
      {"neighbours repeated", {"Car", "Car", "HGV"}, true, {"Car", "HGV"}},
      {"a repeat further on", {"Car", "HGV", "Car"}, false, {}},
      {"names equal but for case", {"Car", "car"}, false, {}},
      {"natural order", {"b", "A", "", "F10", "F9"}, true, {"A", "b", "F9", "F10"}},
      {"no names", {}, false, {}},
      {"more than the fleet byte can key", many, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Region region;
    ASSERT_TRUE(region.SetFleetList({"Old"}));
    EXPECT_EQ(region.SetFleetList(c.names), c.result);
    std::vector<std::string> names;
    region.GetFleetNames(names);
    EXPECT_EQ(names, c.fleets);
    // Each fleet's index is its position in the sorted list, and the name map answers that index
    // with the same name.
    for (std::uint32_t i = 0; i < c.fleets.size(); ++i) {
      EXPECT_EQ(region.GetFleetIndex(c.fleets[i]), i);
      EXPECT_EQ(region.GetFleetNameMap().at(i), c.fleets[i]);
    }
    EXPECT_EQ(region.GetFleetNameMap().size(), c.fleets.size());
    // An unknown name yields the fleet count, for example 2 for {"Car", "HGV"} and 0 after a
    // failure.
    EXPECT_EQ(region.GetFleetIndex("Lorry"), c.fleets.size());
  }
  Region region;
  EXPECT_TRUE(region.SetFleetList(most));
  // With 255 fleets the unknown index is 255, the largest value the list can reach.
  EXPECT_EQ(region.GetFleetIndex("none"), 255u);

  // The count must equal the number of non-empty fields: the empty field in "Car,,HGV" is skipped,
  // so HGV takes index 1.
  EXPECT_TRUE(region.SetFleets("Car,,HGV", 2));
  EXPECT_EQ(region.GetFleetIndex("HGV"), 1u);
  // A count of 3 for two names fails, and the index map still holds two entries afterwards.
  EXPECT_FALSE(region.SetFleets("Car,HGV", 3));
  EXPECT_EQ(region.GetFleetIndexMap().size(), 2u);
  // Empty text with a count of 0 clears the fleets, while the same text with a count of 1 is
  // rejected.
  EXPECT_TRUE(region.SetFleets("", 0));
  EXPECT_TRUE(region.GetFleetIndexMap().empty());
  EXPECT_FALSE(region.SetFleets("", 1));
}

TEST(RegionChecksTest, RegionWithoutSites) {
  Region region;
  // A region with no sites fails the check and records a single warning line.
  EXPECT_FALSE(region.CheckPeriods(TimePeriod().Window));
  EXPECT_EQ(MessageLines(region),
            (std::vector<std::string>{"[WARNING!] : Region::CheckPeriods() - Site map is empty!"}));
}

// The base-year case shows that equal date strings in another base year still fail, so the check
// compares more than the printed dates. The 3599 and 3600 second cases pin the shortest accepted
// duration to one hour.
TEST(RegionChecksTest, SitePeriodsAgainstTheSimulation) {
  const TimeWindow simulation = Window("2018-01-01 00:00:00", "2018-12-31 23:59:59");
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    std::uint32_t baseYear;
    std::vector<std::string> warnings;
  };
  const std::string prefix = "[WARNING!] : Site::CheckPeriods() - Site 'S' ";
  const Case cases[] = {
      {"the whole simulation", "2018-01-01 00:00:00", "2018-12-31 23:59:59", 2000, {}},
      {"one second early",
       "2017-12-31 23:59:59",
       "2018-12-31 23:59:59",
       2000,
       {prefix + "failed period check ['2017-12-31 23:59:59'-'2018-12-31 23:59:59'] versus "
                 "['2018-01-01 00:00:00'-'2018-12-31 23:59:59']!"}},
      {"another base year",
       "2018-01-01 00:00:00",
       "2018-12-31 23:59:59",
       2001,
       {prefix + "failed period check ['2018-01-01 00:00:00'-'2018-12-31 23:59:59'] versus "
                 "['2018-01-01 00:00:00'-'2018-12-31 23:59:59']!"}},
      {"3599 seconds",
       "2018-05-01 00:00:00",
       "2018-05-01 00:59:59",
       2000,
       {prefix + "duration is too short [3599 seconds]!"}},
      {"3600 seconds", "2018-05-01 00:00:00", "2018-05-01 01:00:00", 2000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto site = std::make_unique<Site>(1, "S", c.start, c.end);
    // Base year 2000 is the default; for any other year the same strings are parsed again into a
    // window built with that year and placed on the site.
    if (c.baseYear != 2000) {
      TimeWindow shifted(-1, -1, c.baseYear);
      ASSERT_TRUE(shifted.SetStartString(c.start));
      ASSERT_TRUE(shifted.SetEndString(c.end));
      site->Period.Window = shifted;
    }
    // Every level below the site copies the site's window, so the only period that differs from
    // the simulation is the site's own.
    auto process = std::make_unique<Process>(1, 1, "P");
    process->Period.Window = site->Period.Window;
    auto phase = std::make_unique<ProcessPhase>(1, 1, 1, "Ph");
    phase->Period.Window = site->Period.Window;
    auto state = std::make_unique<PartialTrafficState>();
    state->Key = "HGV";
    state->Period.Window = site->Period.Window;
    ASSERT_TRUE(state->AddLinkValue(1, 2, 1.0));
    // release() passes ownership of each child to its parent through AddObject.
    ASSERT_TRUE(phase->AddObject(state.release()));
    ASSERT_TRUE(process->AddObject(phase.release()));
    ASSERT_TRUE(site->AddObject(process.release()));

    Region region;
    ASSERT_TRUE(region.AddObject(site.release()));
    // The handler is attached and the capture cleared only after the site is added, so only
    // messages from CheckPeriods are collected.
    region.SetHandler(&region_test::CaptureMessages);
    region_test::Captured().clear();
    const bool passes = c.warnings.empty();
    EXPECT_EQ(region.CheckPeriods(simulation), passes);
    std::vector<std::string> siteWarnings;
    // Only site-level warnings are compared; process and phase lines in the capture are ignored.
    for (const std::string& line : region_test::Captured()) {
      if (line.find("Site::") != std::string::npos && line.find("WARNING") != std::string::npos)
        siteWarnings.push_back(line);
    }
    EXPECT_EQ(siteWarnings, c.warnings);
    const std::string ok = "[INFO] : Site::CheckPeriods() - Site 'S' period checks passed - OK!";
    // A passing site check ends the captured messages with the site's OK line, and a failing one
    // never does.
    EXPECT_EQ(region_test::Captured().back() == ok, passes);
  }
}

// A site or process without children warns of it after its own period
// messages and never reports success; the children's messages reach the
// parent's handler, and no child keeps a handler afterwards.
TEST(RegionChecksTest, EmptyMapsAndLentHandlers) {
  Site site(1, "S", "2018-01-01 00:00:00", "2018-01-01 00:30:00");
  site.SetHandler(&region_test::CaptureMessages);
  region_test::Captured().clear();
  // The period is 1800 seconds, half the one-hour minimum; the captured lines hold no failed
  // period check against the default window, and the empty process map is reported last.
  EXPECT_FALSE(site.CheckPeriods(TimePeriod().Window));
  EXPECT_EQ(
      region_test::Captured(),
      (std::vector<std::string>{
          "[INFO] : Site::CheckPeriods() - Checking object periods associated with Site 'S'",
          "[WARNING!] : Site::CheckPeriods() - Site 'S' duration is too short [1800 seconds]!",
          "[WARNING!] : Site::CheckPeriods() - Site 'S' process map is empty!"}));

  // The process holds one phase that has no states, so only that phase warns.
  Process process(1, 1, "P", "2018-01-01 00:00:00", "2018-01-02 00:00:00");
  ASSERT_TRUE(process.AddObject(
      new ProcessPhase(1, 1, 1, "Ph", "2018-01-01 00:00:00", "2018-01-01 01:00:00")));
  process.SetHandler(&region_test::CaptureMessages);
  region_test::Captured().clear();
  // The phase's warning reaches the capture through the handler the process lends it.
  EXPECT_FALSE(process.CheckPeriods(process.Period.Window));
  EXPECT_EQ(region_test::Captured(),
            (std::vector<std::string>{"[WARNING!] : ProcessPhase::CheckPeriods() - Phase 'Ph' "
                                      "partial traffic state map is empty!"}));
  // After the check the phase's handler is null again.
  EXPECT_EQ(process.Objects.begin()->second->GetHandler(), nullptr);

  // Equal seconds in another base year fail the process.
  TimeWindow otherYear(process.Period.Window.Start, process.Period.Window.End, 2001);
  // With no handler attached, the messages stay on the process and are read back through
  // MessageLines.
  process.SetHandler(nullptr);
  EXPECT_FALSE(process.CheckPeriods(otherYear));
  EXPECT_EQ(MessageLines(process).front(),
            "[WARNING!] : Process::CheckPeriods() - Process 'P' failed period check ['2018-01-01 "
            "00:00:00'-'2018-01-02 00:00:00'] versus ['" +
                otherYear.GetStartString() + "'-'" + otherYear.GetEndString() + "']!");

  // A process with no phases fails its check with just the empty-map warning.
  Process empty(1, 2, "E", "2018-01-01 00:00:00", "2018-01-01 01:00:00");
  EXPECT_FALSE(empty.CheckPeriods(empty.Period.Window));
  EXPECT_EQ(MessageLines(empty), (std::vector<std::string>{"[WARNING!] : Process::CheckPeriods() - "
                                                           "Process 'E' phase map is empty!"}));
}

TEST_F(RegionHierarchy, FindObjectsByIdentifier) {
  const StrongPtr<Site> site = SiteOf(2);
  ASSERT_TRUE(site);
  // The phase window of site 2, process 1, phase 2 supplies the period values that identify phases
  // and states in the cases below.
  const TimeWindow& window =
      region.FindObjects(RegionObjectID(0, 0, 2, 1, 2, 0, 0)).PhaseObject.Lock()->Period.Window;
  struct Case {
    const char* name;
    RegionObjectID id;
    bool site, process, phase, state;
  };
  // PeriodValue turns each end of the window into the number that a phase or state identifier
  // carries.
  const std::uint32_t start = PeriodValue(window.Start);
  const std::uint32_t end = PeriodValue(window.End);
  // Kinds 17, 18 and 19 reach a site, a process and a phase. A state needs kind 21 with a first
  // field of 1 and the exact period, so a change to the kind, the first field or the end by one
  // second finds everything down to the phase and no state.
  const Case cases[] = {
      {"no such site", RegionObjectID(0, 17, 3, 1, 1, 0, 0), false, false, false, false},
      {"a site only", RegionObjectID(0, 17, 2, 0, 0, 0, 0), true, false, false, false},
      {"a process", RegionObjectID(0, 18, 2, 1, 0, 0, 0), true, true, false, false},
      {"a phase", RegionObjectID(0, 19, 2, 1, 2, start, end), true, true, true, false},
      {"an inbound state", RegionObjectID(1, 21, 2, 1, 2, start, end), true, true, true, true},
      {"the wrong direction", RegionObjectID(1, 20, 2, 1, 2, start, end), true, true, true, false},
      {"another fleet", RegionObjectID(0, 21, 2, 1, 2, start, end), true, true, true, false},
      {"another end", RegionObjectID(1, 21, 2, 1, 2, start, end - 1), true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lookup stops at the deepest level that matches, and every pointer below that level is left
    // empty.
    const RegionObjectPointers found = region.FindObjects(c.id);
    EXPECT_EQ(!found.SiteObject.Expired(), c.site);
    EXPECT_EQ(!found.ProcessObject.Expired(), c.process);
    EXPECT_EQ(!found.PhaseObject.Expired(), c.phase);
    EXPECT_EQ(!found.StateObject.Expired(), c.state);
  }
  // The event table binds its events to the objects' ModelObject parts.
  const RegionObjectPointers state = region.FindObjects(RegionObjectID(1, 21, 2, 1, 2, start, end));
  const WeakPtr<ModelObject> objects[] = {state.SiteObject, state.ProcessObject, state.PhaseObject,
                                          state.StateObject};
  const char* keys[] = {"South yard", "Loading", "Short week", "HGV"};
  // The four weak pointers match the keys of the site, process, phase and state.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(objects[i].Lock()->Key, keys[i]);

  // A lookup by site, process and window finds the process but leaves the phase pointer empty.
  const RegionObjectPointers process = region.FindProcessObjects(2, 1, window);
  EXPECT_EQ(process.ProcessObject.Lock()->Key, "Loading");
  EXPECT_TRUE(process.PhaseObject.Expired());
}

// A site copied and given a new identifier (as a duplication does) holds
// every process, phase and state of its source under keys of its own; the
// source keeps all of its own.
TEST_F(RegionHierarchy, CopiedAndReKeyedSiteKeepsEveryObject) {
  const StrongPtr<Site> source = SiteOf(1);
  ASSERT_TRUE(source);
  // Taken before copying, this text is compared after the copy is removed again, which shows that
  // the source was never touched.
  const std::string sourceText = Text(region);

  auto copy = std::make_unique<Site>();
  // CopyFrom takes a raw pointer to the source; the copy keeps the source's key, node, point and
  // site identifier.
  copy->CopyFrom(source.Get());
  EXPECT_EQ(copy->Key, "North quarry");
  EXPECT_EQ(copy->NodeID, 101u);
  EXPECT_EQ(copy->GetPoint().ToString(","), source->GetPoint().ToString(","));
  EXPECT_EQ(CheckSiteKeys(*copy), 2u);
  // Deep: no process, phase or state is shared.
  EXPECT_NE(copy->Objects.begin()->second.Get(), source->Objects.begin()->second.Get());

  // The own identifier again changes nothing.
  EXPECT_FALSE(copy->SetSiteID(1));
  EXPECT_EQ(copy->Objects.begin()->first, source->Objects.begin()->first);

  // A new identifier re-keys every process, phase and state, which CheckSiteKeys then checks
  // against site 9.
  ASSERT_TRUE(copy->SetSiteID(9));
  EXPECT_EQ(CheckSiteKeys(*copy), 2u);
  ASSERT_TRUE(region.AddObject(copy.release()));
  EXPECT_EQ(Counts(region), (std::vector<std::uint32_t>{2, 3, 3, 4, 7}));

  // Both sites' states are found by their identifiers.
  for (const int site : {1, 9}) {
    SCOPED_TRACE(site);
    const auto siteID = static_cast<std::uint16_t>(site);
    const StrongPtr<ProcessPhase> phase =
        region.FindObjects(RegionObjectID(0, 0, siteID, 1, 1, 0, 0)).PhaseObject.Lock();
    ASSERT_TRUE(phase);
    const TimeWindow& window = phase->Period.Window;
    for (const std::uint8_t kind : {OutboundStateObjectKind, InboundStateObjectKind}) {
      const RegionObjectPointers found = region.FindObjects(RegionObjectID(
          1, kind, siteID, 1, 1, PeriodValue(window.Start), PeriodValue(window.End)));
      EXPECT_FALSE(found.StateObject.Expired());
    }
  }
  EXPECT_EQ(CheckSiteKeys(*source), 2u);
  // Removing site 9 by its ID1 must restore the exact JSON text of the fixture.
  ASSERT_TRUE(region.RemoveObject(SiteOf(9)->ID1));
  EXPECT_EQ(Text(region), sourceText);
}

TEST_F(RegionHierarchy, RegionCopyIsDeepAndWritesTheSame) {
  Region copy;
  copy.CopyFrom(&region);
  EXPECT_EQ(Text(copy), Text(region));
  EXPECT_EQ(Counts(copy), Counts(region));
  // The copy writes the same text but may not hold any state object at an address the source uses,
  // which makes the copy deep.
  std::set<const void*> sourceStates;
  for (const auto& site : region.Objects)
    for (const auto& process : site.second->Objects)
      for (const auto& phase : process.second->Objects)
        for (const auto& state : phase.second->Objects) sourceStates.insert(state.second.Get());
  for (const auto& site : copy.Objects)
    for (const auto& process : site.second->Objects)
      for (const auto& phase : process.second->Objects)
        for (const auto& state : phase.second->Objects)
          EXPECT_EQ(sourceStates.count(state.second.Get()), 0u);
}

// A move is all or nothing: when any state cannot move, the site and every
// process, phase and state stay where they were.
TEST_F(RegionHierarchy, SiteShiftIsAllOrNothing) {
  const StrongPtr<Site> site = SiteOf(2);
  ASSERT_TRUE(site);
  const std::string before = Text(region);
  // An unparseable date, a date after 2050, or a start that moves some end past 2050 all fail
  // before any period changes.
  EXPECT_FALSE(site->ShiftToStart("next spring"));
  EXPECT_FALSE(site->ShiftToStart("2051-01-01 00:00:00"));
  // A start that pushes the end past 2050 moves nothing.
  EXPECT_FALSE(site->ShiftToStart("2050-06-01 00:00:00"));
  EXPECT_EQ(Text(region), before);

  // One state of the last phase whose end is unset blocks the move.
  const StrongPtr<ProcessPhase> shortWeek =
      region.FindObjects(RegionObjectID(0, 0, 2, 1, 2, 0, 0)).PhaseObject.Lock();
  ASSERT_TRUE(shortWeek);
  // The first state of the "Short week" phase is given an unset end, which must fail the whole
  // move; its end is then restored so the next shift can pass.
  PartialTrafficState& blocked = *shortWeek->Objects.begin()->second;
  const std::int32_t blockedEnd = blocked.Period.Window.End;
  blocked.Period.Window.End = -1;
  EXPECT_FALSE(site->ShiftToStart("2019-01-01 00:00:00"));
  blocked.Period.Window.End = blockedEnd;
  EXPECT_EQ(Text(region), before);

  // A whole year on: every period moves by the same offset, keys stay until re-keyed.
  const std::uint64_t id2 = site->ID2;
  // A one-year shift moves every period by the same offset, but ID2 keeps its old value until the
  // site is re-keyed.
  ASSERT_TRUE(site->ShiftToStart("2019-01-01 00:00:00"));
  EXPECT_EQ(site->ID2, id2);
  EXPECT_EQ(site->Period.Window.GetEndString(), "2019-12-31 23:59:59");
  EXPECT_EQ(shortWeek->Period.Window.GetStartString(), "2019-06-04 00:00:00");
  EXPECT_EQ(blocked.Period.Window.GetEndString(), "2019-06-06 23:59:59");
  // The phase's mask is rebuilt after the shift, so it equals a mask made directly from the new
  // window.
  PeriodMask mask;
  mask.SetFromTimeWindow(shortWeek->Period.Window);
  EXPECT_EQ(shortWeek->Period.Mask, mask);
  // Site 1 stayed in 2018.
  EXPECT_FALSE(region.CheckPeriods(Window("2019-01-01 00:00:00", "2019-12-31 23:59:59")));
  EXPECT_FALSE(site->SetSiteID(2));  // the same id: keys renewed, no entry moves
  // Although the same identifier returns false, ID2 now equals the key of the shifted window,
  // unlike after the shift alone.
  EXPECT_EQ(site->ID2, PeriodKey(site->Period.Window.Start, site->Period.Window.End));
}

TEST_F(RegionHierarchy, ProcessMovesAndPhaseKeys) {
  const StrongPtr<Process> process =
      region.FindObjects(RegionObjectID(0, 0, 2, 1, 0, 0, 0)).ProcessObject.Lock();
  ASSERT_TRUE(process);
  const std::int32_t start = process->Period.Window.Start;
  EXPECT_FALSE(process->ShiftToStart("not a date"));
  // A shift by the window limit fails and leaves the start where it was.
  EXPECT_FALSE(process->ShiftPeriod(TimeWindow().Limit));
  EXPECT_EQ(process->Period.Window.Start, start);
  // One hour later, the first phase moves too and starts at 2018-03-04 01:00:00.
  ASSERT_TRUE(process->ShiftPeriod(3600));
  EXPECT_EQ(process->Period.Window.Start, start + 3600);
  EXPECT_EQ(process->Objects.begin()->second->Period.Window.GetStartString(),
            "2018-03-04 01:00:00");

  const std::uint64_t first = process->Objects.begin()->first;
  const std::uint64_t last = std::prev(process->Objects.end())->first;
  // Renaming a key to itself, to a key already present, or from a key that does not exist all
  // fail.
  EXPECT_FALSE(process->ChangePhaseKey(first, first));
  EXPECT_FALSE(process->ChangePhaseKey(first, last));
  EXPECT_FALSE(process->ChangePhaseKey(42, 43));
  // A successful rename also updates the phase's own ID1, and the map still holds two phases.
  ASSERT_TRUE(process->ChangePhaseKey(first, 77));
  EXPECT_EQ(process->Objects.at(77)->ID1, 77u);
  EXPECT_EQ(process->Objects.size(), 2u);

  // A new process identifier renews every phase and state below it.
  ASSERT_TRUE(process->ChangePhaseKey(77, first));
  EXPECT_FALSE(process->SetProcessID(1));
  ASSERT_TRUE(process->SetProcessID(5));
  for (const auto& [key, phase] : process->Objects) {
    EXPECT_EQ(key, phase->ID1);
    EXPECT_EQ(phase->ProcessID, 5u);
    for (const auto& [stateKey, state] : phase->Objects)
      EXPECT_EQ(UnpackObjectKey(stateKey.first, stateKey.second).ProcessID, 5u);
  }
}

TEST_F(RegionHierarchy, LinkKeysChangeAcrossTheSite) {
  const StrongPtr<Site> site = SiteOf(1);
  ASSERT_TRUE(site);
  // Link (2, 1) is held by the outbound state only; (1, 2) by the inbound one.
  EXPECT_EQ(site->ChangeLinkKey(2, 1, 20, 10), 1u);
  EXPECT_EQ(site->ChangeLinkKey(2, 1, 20, 10), 0u);
  EXPECT_EQ(site->ChangeLinkKey(1, 2, 10, 20), 1u);
  EXPECT_EQ(SiteOf(2)->ChangeLinkKey(7, 205, 70, 205), 3u);
}
