/*
 * Writes a timetable holding a start event for every object of the duplicated fixture region,
 * reads it back, and checks that each event binds to the same region object by its ID1 and ID2.
 * Binding happens during the read, only when RegionRef is set and the file does not set Use_Files.
 * CheckEvents then reports each region-object event whose object is missing or expired. A final
 * case removes a site after binding and counts the events that lose their object.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "network/Network.h"
#include "region/Region.h"
#include "region/RegionObjectID.h"
#include "region/Simulation.h"
#include "region/SimulationEventManager.h"
#include "region/SiteDuplicator.h"

namespace {

using region_test::DataPath;
using region_test::MessageLines;

// The region of tests/data/region/duplication after its duplications, and a
// timetable whose one period holds the start event of every object in it.
class RegionTimetableTest : public region_test::ScratchFolderTest {
 protected:
  // Settings, nodes and region are all loaded before SiteDuplicator runs on them. The event walk
  // comes after, so it sees the region as the duplication left it.
  void SetUp() override {
    region_test::ScratchFolderTest::SetUp();
    ASSERT_TRUE(settings.ReadFromCSV(DataPath("duplication/Simulation_settings.csv")));
    ASSERT_TRUE(network.Nodes.ReadFromCSV(DataPath("duplication/Nodes.csv")));
    ASSERT_TRUE(region.ReadFromCSV(DataPath("duplication/Region.csv")));
    SiteDuplicator duplicator(&settings, &region, &network,
                              DataPath("duplication/Site_duplications.csv"));
    ASSERT_TRUE(duplicator.ReadFromCSV());
    ASSERT_TRUE(duplicator.DoProcessing());

    SimulationPeriod period;
    period.ID = 1;
    period.Period.Window = settings.Period.Window;
    // The nested walk puts each site's event before its processes' events and each process's
    // before its phases'. Each state gets the start event of its own direction.
    for (const auto& [siteKey, site] : region.Objects) {
      AddStart(period, EventSiteStart, site);
      for (const auto& [processKey, process] : site->Objects) {
        AddStart(period, EventProcessStart, process);
        for (const auto& [phaseKey, phase] : process->Objects) {
          AddStart(period, EventPhaseStart, phase);
          for (const auto& [stateKey, state] : phase->Objects) {
            AddStart(period,
                     state->Flow_Mode == PartialTrafficState::FlowModeOutbound
                         ? EventPhaseOutboundStart
                         : EventPhaseInboundStart,
                     state);
          }
        }
      }
    }
    // The base event has no object and puts 14 in the kind byte of ID1. Its type is not a
    // region-object type, so binding and checking pass it by.
    period.Events.emplace_back(period.Period.Window.Start, EventBaseStateStart,
                               WeakPtr<ModelObject>(), 14ULL << 48, 0);
    // The period is keyed by its window through MakePeriodKey, the key AddPeriod also uses.
    written.Periods.emplace(SimulationEventManager::MakePeriodKey(period.Period.Window), period);
  }

  template <class T>
  void AddStart(SimulationPeriod& period, std::uint32_t type, const StrongPtr<T>& object) {
    // Each event carries the object's own ID1 and ID2, the keys a reader uses to find the object
    // again.
    period.Events.emplace_back(period.Period.Window.Start, type,
                               WeakPtr<ModelObject>(StrongPtr<ModelObject>(object)), object->ID1,
                               object->ID2);
  }

  Simulation settings;
  Network network;
  Region region;
  SimulationEventManager written;
};

TEST_F(RegionTimetableTest, StartEventsReadBackBindToTheSameObjects) {
  const std::string path = PathOf("Timetable.json");
  ASSERT_TRUE(written.WriteToFile(path));
  const std::vector<SimulationEvent>& events = written.Periods.begin()->second.Events;
  // Sites 3, 5 and 12; five processes with a phase each; nine states; the base event.
  ASSERT_EQ(events.size(), 3U + 5 + 5 + 9 + 1);

  SimulationEventManager read;
  read.RegionRef = &region;
  // RegionRef must be set before ReadFromFile, because binding happens while the file is read.
  ASSERT_TRUE(read.ReadFromFile(path));
  const std::vector<SimulationEvent>& bound = read.Periods.begin()->second.Events;
  ASSERT_EQ(bound.size(), events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bound[i].Type, events[i].Type);
    EXPECT_EQ(bound[i].ID1, events[i].ID1);
    EXPECT_EQ(bound[i].ID2, events[i].ID2);
    // The read event points to the very object the written event held.
    EXPECT_EQ(bound[i].Object.Get(), events[i].Object.Get());
  }
  read.ListEvents();
  EXPECT_TRUE(read.CheckEvents()) << ::testing::PrintToString(MessageLines(read));
  EXPECT_EQ(read.CountMessages(LevelWarning), 0U);

  // Written again, the bound table gives the same file.
  const std::string again = PathOf("Again.json");
  ASSERT_TRUE(read.WriteToFile(again));
  // Writing the bound table again reproduces the file exactly.
  EXPECT_EQ(region_test::ReadWholeFile(again), region_test::ReadWholeFile(path));
}

TEST_F(RegionTimetableTest, OnlyStartTypesBindAndUseFilesBindsNothing) {
  // 0x0011000C00000000 is the ID1 of site 12 with both period values zero, and FindObjects still
  // finds the site.
  const RegionObjectPointers site = region.FindObjects(UnpackObjectKey(0x0011000C00000000ULL, 0));
  ASSERT_FALSE(site.SiteObject.Expired());
  const std::uint64_t id1 = site.SiteObject.Get()->ID1;
  const std::uint64_t id2 = site.SiteObject.Get()->ID2;
  SimulationEventManager table;
  table.RegionRef = &region;
  // Of site end, site start, phase ODMatrix start and year marker, only site start (17) binds with
  // a site's keys.
  for (const std::uint32_t type : {6U, 17U, 22U, 11U}) {
    SCOPED_TRACE(type);
    const WeakPtr<ModelObject> object = table.FindEventObject({type, id1, id2, "Quarry_12"});
    EXPECT_EQ(object.Get() != nullptr, type == 17U);
  }
  // A state event whose key names no state of the phase binds nothing.
  EXPECT_TRUE(table.FindEventObject({21, 0x0015000C00010001ULL, 0, ""}).Expired());

  // A file that sets Use_Files binds nothing, even with a region at hand.
  written.Use_Files = true;
  const std::string path = PathOf("Timetable.json");
  ASSERT_TRUE(written.WriteToFile(path));
  ASSERT_TRUE(table.ReadFromFile(path));
  EXPECT_TRUE(table.Use_Files);
  EXPECT_FALSE(table.CheckEvents());
  // Every region-object event is reported; the base event is not examined.
  EXPECT_EQ(table.CountMessages(LevelWarning), table.Periods.begin()->second.Events.size() - 1);

  // With no RegionRef, nothing binds and the check fails as well.
  SimulationEventManager unlinked;
  ASSERT_TRUE(unlinked.ReadFromFile(path));
  EXPECT_FALSE(unlinked.CheckEvents());
}

TEST_F(RegionTimetableTest, AnEventWhoseObjectIsRemovedFailsTheCheck) {
  const std::string path = PathOf("Timetable.json");
  ASSERT_TRUE(written.WriteToFile(path));
  SimulationEventManager read;
  read.RegionRef = &region;
  ASSERT_TRUE(read.ReadFromFile(path));
  // (0x110000 + 5) << 32 is 0x0011000500000000, the ID1 of site 5 with zero period values.
  ASSERT_TRUE(region.RemoveObject((0x110000ULL + 5) << 32));
  // The events were bound before the removal, so those tied to site 5 and its descendants now
  // fail.
  EXPECT_FALSE(read.CheckEvents());
  // Site 5 with its process, phase and state.
  EXPECT_EQ(read.CountMessages(LevelWarning), 4U);
}

}  // namespace
