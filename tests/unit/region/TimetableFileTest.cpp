/*
 * Tests how SimulationEventManager writes its timetable to JSON and reads it back. The fixture
 * fills a table with two periods, one holding events with a bound site object. Writing is checked
 * byte for byte against the stored Timetable.json and against inline text for an empty table.
 * Reading is checked by a round trip, by a parameterized set of hand-written files and by a
 * missing file. Together they pin down what a read keeps: the event time comes from the period
 * start, types 1 to 10 lose their identifiers, and the period mask returns to the TimePeriod
 * default.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "core/ModelObject.h"
#include "core/Pointers.h"
#include "region/SimulationEventManager.h"
#include "tests/common/CaseNames.h"

namespace {

using region_test::DataPath;
using region_test::ReadWholeFile;

// A ModelObject whose type name is "Site". It is used as the object bound to events; its two
// identifiers equal those of the type-17 event in FillTable.
class NamedObject : public ModelObject {
 public:
  NamedObject(std::uint64_t id1, std::uint64_t id2, std::string key)
      : ModelObject(id1, id2, std::move(key)) {}
  [[nodiscard]] std::string GetTypeName() const override { return "Site"; }
};

class TimetableFileTest : public region_test::ScratchFolderTest {
 protected:
  // Parses the window from the start and end text and gives every event the window's start as its
  // Time, which the read-back test expects. The period is then placed under the key MakePeriodKey
  // derives from that window.
  static void Insert(SimulationEventManager& table, std::uint32_t id, const char* start,
                     const char* end, std::vector<SimulationEvent> events) {
    SimulationPeriod period;
    period.ID = id;
    period.Period.Window.SetStartString(start);
    period.Period.Window.SetEndString(end);
    for (SimulationEvent& event : events) event.Time = period.Period.Window.Start;
    period.Events = std::move(events);
    const auto key = SimulationEventManager::MakePeriodKey(period.Period.Window);
    table.Periods.emplace(key, std::move(period));
  }

  // Two periods: one with an event of every way of writing, one without events.
  void FillTable() {
    table.Create_Mask = 912;
    // Period 2 is inserted before period 1. The read-back test walks the written and read tables
    // in step, so it relies on both tables ordering periods by key, not by insertion.
    Insert(table, 2, "2020-01-01 08:00:00", "2020-01-01 10:30:00", {});
    Insert(table, 1, "2020-01-01 00:00:00", "2020-01-01 07:59:00",
           {SimulationEvent(0, 14, {}, 0x000E000000000000ULL, 86400),
            SimulationEvent(0, 11, {}, 0x000B000000000000ULL, 0x25A4E0802592BC80ULL),
            SimulationEvent(0, 17, site, 0x0011000300000000ULL, 0x1517FULL),
            SimulationEvent(0, 21, {}, 0x0115000300010002ULL, 0xFFFFFFFFFFFFFFFFULL),
            SimulationEvent(0, 5, site, 0x0012000300010000ULL, 0x1517FULL)});
  }

  // One shared object is passed to two events. In the written fixture it appears under its key
  // "Quarry".
  StrongPtr<ModelObject> site{
      new NamedObject(0x0011000300000000ULL, 0x000000000001517FULL, "Quarry")};
  SimulationEventManager table;
};

TEST_F(TimetableFileTest, WritesTheTimetableDocument) {
  FillTable();
  const std::string path = PathOf("Timetable.json");
  ASSERT_TRUE(table.WriteToFile(path));
  EXPECT_EQ(ReadWholeFile(path), ReadWholeFile(DataPath("Timetable.json")));
}

// Reading a table that declares zero objects still sets Use_Files from the header before it
// returns false.
TEST_F(TimetableFileTest, AnEmptyTableWritesNoObjectsAndDoesNotReadBack) {
  table.Use_Files = true;
  std::ostringstream text;
  // The second argument is the indent level. At level 1 the braces have no leading spaces and each
  // member is indented by two.
  ASSERT_TRUE(table.WriteToJSON(text, 1, 1));
  EXPECT_EQ(text.str(),
            "{\n  \"Type\": \"SimulationEventManager\",\n  \"Create_Mask\": 900,\n"
            "  \"Use_Files\": true,\n  \"Object_Count\": 0\n}\n");
  const std::string path = Write("Timetable.json", text.str());
  SimulationEventManager read;
  EXPECT_FALSE(read.ReadFromFile(path));
  EXPECT_TRUE(read.Use_Files);
  EXPECT_TRUE(read.Periods.empty());
}

// At level 2 every line gains two more spaces. A stream already in a failed state, an empty path
// and a path inside a folder that does not exist each make the write return false.
TEST_F(TimetableFileTest, IndentsByItsLevelAndRefusesAFailedStream) {
  std::ostringstream text;
  ASSERT_TRUE(table.WriteToJSON(text, 2, 1));
  EXPECT_EQ(text.str(),
            "  {\n    \"Type\": \"SimulationEventManager\",\n    \"Create_Mask\": 900,\n"
            "    \"Use_Files\": false,\n    \"Object_Count\": 0\n  }\n");
  std::ostringstream failed;
  failed.setstate(std::ios::failbit);
  EXPECT_FALSE(table.WriteToJSON(failed, 1, 1));
  EXPECT_FALSE(table.WriteToFile(""));
  EXPECT_FALSE(table.WriteToFile(PathOf("no/such/folder/Timetable.json")));
}

TEST_F(TimetableFileTest, ReadsBackWhatItWrote) {
  FillTable();
  const std::string path = PathOf("Timetable.json");
  ASSERT_TRUE(table.WriteToFile(path));

  SimulationEventManager read;
  ASSERT_TRUE(read.ReadFromFile(path));
  EXPECT_EQ(read.DeclaredPeriodCount, 2U);
  EXPECT_EQ(read.Create_Mask, 912U);
  EXPECT_FALSE(read.Use_Files);
  ASSERT_EQ(read.Periods.size(), 2U);
  auto written = table.Periods.begin();
  for (const auto& [key, period] : read.Periods) {
    const SimulationPeriod& original = written->second;
    SCOPED_TRACE(original.ID);
    EXPECT_EQ(key, written->first);
    EXPECT_EQ(period.ID, original.ID);
    EXPECT_EQ(period.Period.Window.Start, original.Period.Window.Start);
    EXPECT_EQ(period.Period.Window.End, original.Period.Window.End);
    // The read period gets the default TimePeriod mask rather than any written value.
    EXPECT_EQ(period.Period.Mask, TimePeriod().Mask);
    ASSERT_EQ(period.Events.size(), original.Events.size());
    for (std::size_t i = 0; i < period.Events.size(); ++i) {
      const SimulationEvent& event = period.Events[i];
      EXPECT_EQ(event.Type, original.Events[i].Type);
      EXPECT_EQ(event.Time, period.Period.Window.Start);
      // Types 1 to 10 travel without identifiers.
      if (event.Type <= 10) {
        EXPECT_EQ(event.ID1, 0U);
        EXPECT_EQ(event.ID2, 0U);
      } else {
        EXPECT_EQ(event.ID1, original.Events[i].ID1);
        EXPECT_EQ(event.ID2, original.Events[i].ID2);
      }
    }
    ++written;
  }
  // Written again, the read table gives the same file but for the bound
  // site, which a table without a region cannot bind.
  const std::string again = PathOf("Again.json");
  ASSERT_TRUE(read.WriteToFile(again));
  std::string expected = ReadWholeFile(path);
  const std::string bound = "\"Key\": \"Quarry\"";
  // Only the first occurrence is replaced, so the test expects the written file to hold exactly
  // one "Quarry" key; the type-5 event bound to the same site does not write it.
  expected.replace(expected.find(bound), bound.size(), "\"Key\": \"UNDEFINED!\"");
  EXPECT_EQ(ReadWholeFile(again), expected);
}

// Files read by hand: the result, the number of periods held.
struct ReadCase {
  const char* name;
  const char* text;
  bool result;
  std::size_t periods;
};

class TimetableReadTest : public region_test::ScratchFolderTest,
                          public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TimetableReadTest, ReadsAsDeclared) {
  const ReadCase& c = GetParam();
  SimulationEventManager table;
  EXPECT_EQ(table.ReadFromFile(Write("Timetable.json", c.text)), c.result);
  EXPECT_EQ(table.Periods.size(), c.periods);
  // Every case expects no records in the table's log, including the cases that fail.
  EXPECT_TRUE(table.Records.empty());
}

// Lower-case member names are accepted. An event count that disagrees with the events listed still
// succeeds. A period without a window takes the previous period's window, so its key collides and
// it is dropped. A period count that is wrong or missing fails but keeps the periods read.
// Truncated or non-JSON text fails with nothing held.
INSTANTIATE_TEST_SUITE_P(
    Files, TimetableReadTest,
    ::testing::Values(
        ReadCase{"LowerCaseMembers",
                 R"({"type": "SimulationEventManager", "use_files": true, "object_count": 1,
                     "objects": [{"id": 4, "start": "2020-01-01 00:00:00",
                                  "end": "2020-01-02 00:00:00", "object_count": 0}]})",
                 true, 1},
        ReadCase{"EventCountMismatchIsAccepted",
                 R"({"Object_Count": 1, "Objects": [{"ID": 1, "Start": "2020-01-01 00:00:00",
                     "End": "2020-01-02 00:00:00", "Object_Count": 5,
                     "Objects": [{"Type": "SiteEnd", "TypeID": 6}]}]})",
                 true, 1},
        ReadCase{"SecondPeriodWithoutWindowTakesTheFirstOnesAndIsDropped",
                 R"({"Object_Count": 2, "Objects": [
                     {"ID": 1, "Start": "2020-01-01 00:00:00", "End": "2020-01-02 00:00:00"},
                     {"ID": 2}]})",
                 false, 1},
        ReadCase{"WrongPeriodCount",
                 R"({"Object_Count": 3, "Objects": [{"ID": 1, "Start": "2020-01-01 00:00:00",
                     "End": "2020-01-02 00:00:00"}]})",
                 false, 1},
        ReadCase{"NoPeriodCount",
                 R"({"Objects": [{"ID": 1, "Start": "2020-01-01 00:00:00",
                     "End": "2020-01-02 00:00:00"}]})",
                 false, 1},
        ReadCase{"Truncated", R"({"Object_Count": 1, "Objects": [{"ID": 1, "Start": )", false, 0},
        ReadCase{"NotJSON", "Period 1 from 2020-01-01", false, 0}),
    rtc_test::NameByMember<&ReadCase::name>());

// The table is filled and given a declared count first, so the test can show that a failed open
// clears both the periods and the count.
TEST_F(TimetableFileTest, AMissingFileFailsWithoutAMessageAndEmptiesTheTable) {
  FillTable();
  table.DeclaredPeriodCount = 2;
  EXPECT_FALSE(table.ReadFromFile(PathOf("Timetable.json")));
  EXPECT_TRUE(table.Periods.empty());
  EXPECT_EQ(table.DeclaredPeriodCount, 0U);
  EXPECT_TRUE(table.Records.empty());
}

// Identifiers up to the full 64-bit range are read exactly. The event type is taken from TypeID
// even when the Type text does not match it or is absent. Type 18 keeps its identifiers because it
// is above 10.
TEST_F(TimetableFileTest, IdentifiersOfAnySizeAndTheTypeTextsAreReadAsWritten) {
  const std::string path = Write("Timetable.json", R"({
    "Object_Count": 1,
    "Objects": [{"ID": 9, "Start": "2020-01-01 00:00:00", "End": "2020-01-02 00:00:00",
      "Objects": [
        {"Type": "ProcessStart", "TypeID": 18, "Key": "P", "ID1": 5, "ID2": 86400},
        {"Type": "Ignored", "TypeID": 21, "ID1": 18446744073709551615,
         "ID2": 18446744073709551615},
        {"TypeID": 13}]}]})");
  ASSERT_TRUE(table.ReadFromFile(path));
  const SimulationPeriod& period = table.Periods.begin()->second;
  ASSERT_EQ(period.Events.size(), 3U);
  EXPECT_EQ(period.Events[0].ID1, 5U);
  EXPECT_EQ(period.Events[0].ID2, 86400U);
  EXPECT_EQ(period.Events[1].ID1, 0xFFFFFFFFFFFFFFFFULL);
  EXPECT_EQ(period.Events[1].ID2, 0xFFFFFFFFFFFFFFFFULL);
  // A new event object starts from zero identifiers.
  EXPECT_EQ(period.Events[2].Type, 13U);
  EXPECT_EQ(period.Events[2].ID1, 0U);
  EXPECT_EQ(period.Events[2].ID2, 0U);
}

}  // namespace
