// A period of the table: its actions by fleet, its validity, its copies and
// its own files.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "AssignmentTestSupport.h"
#include "assignment/FixedRouteAssignmentEntry.h"
#include "assignment/PeriodTrafficEntry.h"
#include "assignment/ScaledAssignmentEntry.h"
#include "assignment/ZeroAssignmentEntry.h"

namespace {

// A new action of the line's kind, read from the line.
BaseTrafficEntry* Action(const std::string& code, const std::string& line) {
  // CreateEntryFromCode picks the entry class from the code. The result of reading the CSV line is
  // discarded, so the entry is returned whatever the read gives, and the caller takes ownership.
  std::unique_ptr<BaseTrafficEntry> entry = CreateEntryFromCode(code);
  static_cast<void>(entry->InitialiseFromCSV(line));
  return entry.release();
}

// Writes the whole period, actions included, at indent level 1; tests compare two periods by this
// text.
std::string JSONOf(const PeriodTrafficEntry& period) {
  std::ostringstream stream;
  EXPECT_TRUE(period.WriteToJSON(stream, 1, true));
  return stream.str();
}

class PeriodTest : public assignment_test::ScratchFolderTest {};

}  // namespace

TEST_F(PeriodTest, OneActionPerFleetFoundInAnyCase) {
  PeriodTrafficEntry period(1, 7);
  EXPECT_EQ(period.ID1, 1u);
  EXPECT_EQ(period.ID2, 7u);
  // A new period keeps the undefined key; only the two IDs come from the constructor.
  EXPECT_EQ(period.Key, "UNDEFINED!");
  EXPECT_EQ(period.GetTypeName(), "PeriodTrafficEntry");

  ASSERT_TRUE(period.AddObject(Action("ZER", "Entry,1,7,Cars,ZER,NA,NA,NA,JSON")));
  // A second action for the same fleet, spelled in another case, is refused, as is a null one, so
  // only the first action stays.
  EXPECT_FALSE(period.AddObject(Action("FIX", "Entry,1,7,CARS,FIX,1,R,CSV,JSON")));
  EXPECT_FALSE(period.AddObject(nullptr));
  ASSERT_EQ(period.Objects.size(), 1u);
  // FindObject also matches the fleet regardless of case, and it answers a weak pointer that must
  // be locked.
  const StrongPtr<BaseTrafficEntry> found = period.FindObject("cars").Lock();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetTypeName(), "ZeroAssignmentEntry");
  EXPECT_FALSE(period.FindObject("Vans").Lock());
}

TEST_F(PeriodTest, ValidWithOneValidActionAndUsableCodes) {
  PeriodTrafficEntry period(0, 3);
  EXPECT_FALSE(period.IsValid());  // no actions
  ASSERT_TRUE(period.AddObject(Action("ZER", "Entry,0,3,Cars,ZER,NA,NA,NA,XML")));
  // One ZER action for Cars does not make the period valid; with a second one for Vans it is.
  EXPECT_FALSE(period.IsValid());
  ASSERT_TRUE(period.AddObject(Action("ZER", "Entry,0,3,Vans,ZER,NA,NA,NA,BIN")));
  EXPECT_TRUE(period.IsValid());
  // With ID2 set to the largest 64-bit value, the period is no longer valid.
  period.ID2 = ~std::uint64_t{0};
  EXPECT_FALSE(period.IsValid());
}

TEST_F(PeriodTest, CopyMakesNewActionsWhileAddAndMergeShareThem) {
  PeriodTrafficEntry source(2, 9);
  ASSERT_TRUE(source.AddObject(Action("FIX", "Entry,2,9,Cars,FIX,1.5,Routes,CSV,BIN,SUB")));
  ASSERT_TRUE(source.AddObject(Action("SCA", "Entry,2,9,Vans,SCA,0.5,NA,JSON,JSON,0,4")));
  source.ProcessingOrder.push_back({2, 1.0, "Cars"});

  PeriodTrafficEntry copy(0, 0);
  // The full copy writes the same JSON and the same processing order, yet holds its own action
  // objects: renaming the copy's file leaves the original at "Routes".
  ModelObjectFullCopy<PeriodTrafficEntry>::Apply(copy, source);
  EXPECT_EQ(JSONOf(copy), JSONOf(source));
  ASSERT_EQ(copy.ProcessingOrder.size(), 1u);
  EXPECT_EQ(copy.ProcessingOrder[0].Key, "Cars");
  const StrongPtr<BaseTrafficEntry> copied = copy.FindObject("Cars").Lock();
  const StrongPtr<BaseTrafficEntry> original = source.FindObject("Cars").Lock();
  ASSERT_TRUE(copied && original);
  EXPECT_NE(copied.Get(), original.Get());
  dynamic_cast<FixedRouteAssignmentEntry&>(*copied).Filename = "Changed";
  EXPECT_EQ(dynamic_cast<FixedRouteAssignmentEntry&>(*original).Filename, "Routes");

  PeriodTrafficEntry shared(2, 9);
  // MergeObjects and AddObjects share the source's action objects instead of copying them.
  // AddObjects keeps the HGV action already present, giving three.
  EXPECT_TRUE(shared.MergeObjects(source));
  EXPECT_EQ(shared.FindObject("Cars").Lock().Get(), original.Get());
  PeriodTrafficEntry added(2, 9);
  ASSERT_TRUE(added.AddObject(Action("ZER", "Entry,2,9,HGV,ZER,NA,NA,NA,BIN")));
  EXPECT_TRUE(added.AddObjects(source));
  EXPECT_EQ(added.Objects.size(), 3u);
  EXPECT_EQ(added.FindObject("Vans").Lock().Get(), source.FindObject("Vans").Lock().Get());
}

TEST_F(PeriodTest, WritesItselfWholeOrAsAModelObject) {
  PeriodTrafficEntry period(1, 2);
  std::ostringstream empty;
  ASSERT_TRUE(period.WriteToJSON(empty, 2, false));
  // Given a third argument, the period writes its whole form with Object_Count. Level 2 puts two
  // spaces before the braces and four before each field.
  EXPECT_EQ(empty.str(),
            "  {\n"
            "    \"Type\": \"PeriodTrafficEntry\",\n"
            "    \"ID1\": 1,\n"
            "    \"ID2\": 2,\n"
            "    \"Key\": \"UNDEFINED!\",\n"
            "    \"Object_Count\": 0\n"
            "  }");
  std::ostringstream identity;
  ASSERT_TRUE(period.WriteToJSON(identity, 1));
  // Without the third argument only the type, key and IDs are written, and level 1 puts no spaces
  // before the braces.
  EXPECT_EQ(identity.str(),
            "{\n"
            "  \"Type\": \"PeriodTrafficEntry\",\n"
            "  \"Key\": \"UNDEFINED!\",\n"
            "  \"ID1\": 1,\n"
            "  \"ID2\": 2\n"
            "}");
  std::ostringstream failed;
  failed.setstate(std::ios::failbit);
  // A stream already in a failed state makes the write fail.
  EXPECT_FALSE(period.WriteToJSON(failed, 1, true));
}

TEST_F(PeriodTest, ReadsAndWritesItsOwnFiles) {
  PeriodTrafficEntry period(4, 11);
  ASSERT_TRUE(period.AddObject(Action("ZER", "Entry,4,11,Cars,ZER,NA,NA,NA,BIN")));
  ASSERT_TRUE(period.AddObject(Action("SCA", "Entry,4,11,Vans,SCA,2,NA,BIN,JSON,0,1")));
  ASSERT_TRUE(period.WriteToFile(PathOf("period.json")));

  PeriodTrafficEntry read(0, 0);
  read.AddMessage("old", LevelError, "", "");
  // Reading clears earlier messages, so the old error is gone afterwards.
  ASSERT_TRUE(read.ReadFromFile(PathOf("period.json")));
  EXPECT_TRUE(read.Records.empty());
  EXPECT_EQ(JSONOf(read), JSONOf(period));
  EXPECT_FALSE(read.ReadFromFile(PathOf("missing.json")));

  // One action alone, at level 1.
  ASSERT_TRUE(period.WriteObjectToFile("vans", PathOf("action.json")));
  ScaledAssignmentEntry action;
  // The action is found regardless of the fleet's case and read back by the action's own class,
  // keeping its scale factor of 2.
  ASSERT_TRUE(action.ReadFromJSON(assignment_test::ReadWholeFile(PathOf("action.json"))));
  EXPECT_EQ(action.Scale_Factor, 2.0);
  // A fleet without an action, or an empty path, writes nothing and fails.
  EXPECT_FALSE(period.WriteObjectToFile("HGV", PathOf("none.json")));
  EXPECT_FALSE(period.WriteObjectToFile("Vans", ""));

  // A file declaring more actions than it holds, or an unknown kind, fails.
  assignment_test::WriteWholeFile(
      PathOf("short.json"),
      R"({"Type": "PeriodTrafficEntry", "ID1": 1, "ID2": 2, "Object_Count": 2, "Objects": [
           {"Type": "ZeroAssignmentEntry", "Key": "Cars", "Out_Data_Type": 3},
           {"Type": "ModalSplitEntry", "Key": "Vans", "Out_Data_Type": 3}]})");
  EXPECT_FALSE(read.ReadFromFile(PathOf("short.json")));
  // The failed read keeps what came before the unknown kind: the first action and the file's IDs.
  EXPECT_EQ(read.Objects.size(), 1u);
  EXPECT_EQ(read.ID1, 1u);
  EXPECT_EQ(read.ID2, 2u);
}
