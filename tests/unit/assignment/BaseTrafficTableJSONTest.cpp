// The JSON form of the base traffic table (Base_traffic_table.json): written
// byte for byte, and read back into an equal table.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "AssignmentTestSupport.h"
#include "assignment/BaseTrafficTable.h"

using assignment_test::ReadWholeFile;
using assignment_test::RecordLines;

namespace {

std::string JSONOf(const BaseTrafficTable& table) {
  std::ostringstream stream;
  // Every table in these tests is written at level 1 with the flag true, the same form as the
  // stored fixture file.
  EXPECT_TRUE(table.WriteToJSON(stream, 1, true));
  return stream.str();
}

// ProjectPath is pointed at the scratch folder so that relative folder texts resolve inside it. It
// is restored in TearDown so other tests see their old value.
class TableJSON : public assignment_test::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    m_savedProject = ProjectPath;
    ProjectPath = Folder();
  }
  void TearDown() override {
    ProjectPath = m_savedProject;
    ScratchFolderTest::TearDown();
  }

  // A table file whose own members are `members` and whose periods are `objects`.
  std::string WriteTable(const std::string& members, const std::string& objects = "") {
    // For example, WriteTable(R"("Day_Type": 2)") writes {"Type": "BaseTrafficTable", "Day_Type":
    // 2} to table.json and returns its path; each call overwrites the same file.
    std::string text = "{\"Type\": \"BaseTrafficTable\", " + members;
    if (!objects.empty()) text += ", \"Objects\": [" + objects + "]";
    return Write("table.json", text + "}");
  }

 private:
  std::string m_savedProject;
};

}  // namespace

TEST_F(TableJSON, TableWithoutPeriodsWritesNoObjects) {
  BaseTrafficTable table;
  // A table with no fleets writes "Fleets": [] and, with no periods, no "Objects" member at all.
  EXPECT_EQ(JSONOf(table),
            "{\n"
            "  \"Type\": \"BaseTrafficTable\",\n"
            "  \"Day_Type\": 2,\n"
            "  \"Time_Type\": 1,\n"
            "  \"Home_DIR\": \"UNDEFINED!\",\n"
            "  \"In_DIR\": \"UNDEFINED!\",\n"
            "  \"Out_DIR\": \"UNDEFINED!\",\n"
            "  \"Start\": \"UNDEFINED!\",\n"
            "  \"End\": \"UNDEFINED!\",\n"
            "  \"Fleet_Count\": 0,\n"
            "  \"Fleets\": [],\n"
            "  \"Object_Count\": 0\n"
            "}");
  std::ostringstream failed;
  // A stream with badbit set makes WriteToJSON fail, and an empty path makes WriteToFile fail.
  failed.setstate(std::ios::badbit);
  EXPECT_FALSE(table.WriteToJSON(failed, 1, true));
  EXPECT_FALSE(table.WriteToFile(""));
}

TEST_F(TableJSON, MixedWeekIsWrittenByteForByteAndReadsBackEqual) {
  BaseTrafficTable table;
  // The weekly CSV is read and written out, and the result must match the stored JSON fixture byte
  // for byte.
  ASSERT_TRUE(table.ReadFromCSV(assignment_test::DataPath("Weekly_traffic.csv")));
  ASSERT_TRUE(table.WriteToFile(PathOf("Base_traffic_table.json")));
  const std::string written = ReadWholeFile(PathOf("Base_traffic_table.json"));
  EXPECT_EQ(written, ReadWholeFile(assignment_test::DataPath("Base_traffic_table.json")));

  // The model actions' inputs in the project's BaseInputs folder.
  for (const char* name : {"Routes.csv", "Preload.json", "OD.csv"}) {
    // Placeholder inputs holding "x" go into BaseInputs, the input folder a table uses when In_DIR
    // is unset.
    Write(std::string("BaseInputs/") + name, "x");
  }
  BaseTrafficTable read;
  ASSERT_TRUE(read.ReadFromFile(PathOf("Base_traffic_table.json")))
      << ::testing::PrintToString(RecordLines(read));
  // A clean read leaves no records, and writing the read table again must give exactly the same
  // text.
  EXPECT_TRUE(read.Records.empty());
  EXPECT_EQ(JSONOf(read), written);
  EXPECT_EQ(read.GetDayCodeMap(), table.GetDayCodeMap());
  // This week has 24 time codes, each 3600 long.
  EXPECT_EQ(read.GetTimeCodeCount(), 24u);
  EXPECT_EQ(read.GetTimeCodeLength(), 3600u);
  EXPECT_EQ(read.Window.Start, table.Window.Start);
  EXPECT_EQ(read.Window.End, table.Window.End);
  // The periods and actions are new objects.
  EXPECT_NE(read.FindAction({0, 7}, "Cars").Lock().Get(),
            table.FindAction({0, 7}, "Cars").Lock().Get());
}

TEST_F(TableJSON, TwelveFleetsInTwoStringsAndFoldersAsStored) {
  BaseTrafficTable table;
  std::vector<std::string> fleets;
  // Twelve names are written as two strings, the first ending with a comma; reading joins them
  // back into the same fleet map.
  for (int i = 1; i <= 12; ++i) fleets.push_back("Fleet" + std::to_string(i));
  ASSERT_TRUE(table.SetFleets(fleets));
  ASSERT_TRUE(table.SetInDirectory("Inputs\\Week"));
  ASSERT_TRUE(table.Window.SetStartString("2019-05-01 00:00:00"));
  const std::string text = JSONOf(table);
  EXPECT_NE(text.find("  \"In_DIR\": \"Inputs\\\\Week\",\n"
                      "  \"Out_DIR\": \"UNDEFINED!\",\n"
                      "  \"Start\": \"2019-05-01 00:00:00\",\n"
                      "  \"End\": \"UNDEFINED!\",\n"
                      "  \"Fleet_Count\": 12,\n"
                      "  \"Fleets\": [\n"
                      "    \"Fleet1,Fleet2,Fleet3,Fleet4,Fleet5,Fleet6,Fleet7,Fleet8,Fleet9,\",\n"
                      "    \"Fleet10,Fleet11,Fleet12\"\n"
                      "  ],\n"),
            std::string::npos)
      << text;

  ASSERT_TRUE(table.WriteToFile(PathOf("table.json")));
  BaseTrafficTable read;
  // With no periods the read fails in IsValid, but the fleets, In_DIR and Start read before that
  // are kept.
  EXPECT_FALSE(read.ReadFromFile(PathOf("table.json")));  // no periods: not valid
  EXPECT_EQ(RecordLines(read),
            std::vector<std::string>{"[ERROR!] : BaseTrafficTable::IsValid() - Table is empty!"});
  EXPECT_EQ(read.GetFleetMap(), table.GetFleetMap());
  EXPECT_EQ(read.GetInText(), "Inputs\\Week");
  EXPECT_EQ(read.Window.GetStartString(), "2019-05-01 00:00:00");
  // An End that was never set reads as -1.
  EXPECT_EQ(read.Window.End, -1);
  EXPECT_EQ(JSONOf(read), text);
}

TEST_F(TableJSON, FolderTextsThatLeaveTheProjectKeepTheDefaults) {
  ASSERT_TRUE(std::filesystem::create_directory(PathOf("elsewhere")));
  BaseTrafficTable read;
  ASSERT_TRUE(read.SetOutDirectory("Runs"));
  // An absolute Home_DIR, an In_DIR that climbs out of the project and a drive path in Out_DIR are
  // all refused. Each text falls back to "UNDEFINED!", even the "Runs" set before the read, and
  // the input folder falls back to <project>/BaseInputs.
  EXPECT_FALSE(read.ReadFromFile(
      WriteTable(R"("Home_DIR": ")" + PathOf("elsewhere") +
                 R"(", "In_DIR": "..\\..\\Inputs", "Out_DIR": "C:\\Out", "Day_Type": 2)")));
  EXPECT_EQ(read.GetHomeText(), "UNDEFINED!");
  EXPECT_EQ(read.GetInText(), "UNDEFINED!");
  EXPECT_EQ(read.GetOutText(), "UNDEFINED!");
  EXPECT_EQ(read.GetInDirectory(), Folder() + "/BaseInputs");

  // A folder below the project is kept and made.
  EXPECT_FALSE(read.ReadFromFile(WriteTable(R"("In_DIR": "Runs\\In")")));
  EXPECT_EQ(read.GetInDirectory(), Folder() + "/Runs/In");
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("Runs/In")));
}

TEST_F(TableJSON, FleetCountMustMatchTheFleets) {
  BaseTrafficTable read;
  // A count of 3 with two names leaves the fleet map empty; a count of 2 matches, with the member
  // names in any case.
  EXPECT_FALSE(read.ReadFromFile(
      WriteTable(R"("Fleet_Count": 3, "Fleets": ["Cars,", "Vans"], "Day_Type": 2)")));
  EXPECT_TRUE(read.GetFleetMap().empty());
  EXPECT_FALSE(read.ReadFromFile(WriteTable(R"("fleet_count": 2, "FLEETS": ["Cars,", "Vans"])")));
  EXPECT_EQ(read.GetFleetMap().size(), 2u);
}

TEST_F(TableJSON, PeriodsAreKeptWithoutActionsAndBadActionsAreDropped) {
  std::string periods;
  // 24 periods for day 0 with ID2 0 to 23, then a 25th that repeats ID2 23.
  for (int t = 0; t < 24; ++t) {
    if (t > 0) periods += ",";
    periods += R"({"Type": "PeriodTrafficEntry", "ID1": 0, "ID2": )" + std::to_string(t) +
               R"(, "Key": "UNDEFINED!", "Object_Count": 0})";
  }
  // The last period repeats a key and is dropped; the first gets an action.
  periods += R"(, {"Type": "PeriodTrafficEntry", "ID1": 0, "ID2": 23})";
  // The 18 characters of the first period's "Object_Count": 0} are replaced, giving period 0 three
  // actions. Only the Cars zero action survives; the Vans action with Out_Data_Type 9 and the
  // unknown type are dropped.
  periods.replace(periods.find(R"("Object_Count": 0})"), 18,
                  R"("Object_Count": 3, "Objects": [
                     {"Type": "ZeroAssignmentEntry", "ID1": 0, "ID2": 0, "Key": "Cars", "Out_Data_Type": 3},
                     {"Type": "ZeroAssignmentEntry", "ID1": 0, "ID2": 0, "Key": "Vans", "Out_Data_Type": 9},
                     {"Type": "NoSuchEntry", "Key": "HGV"}]})");
  BaseTrafficTable read;
  EXPECT_FALSE(read.ReadFromFile(WriteTable(
      R"("Day_Type": 2, "Time_Type": 1, "Fleet_Count": 1, "Fleets": ["Cars"], "Object_Count": 25)",
      periods)));
  // The 24 distinct periods are kept, but with one fleet and 24 periods the table expects 24
  // actions and has only 1.
  EXPECT_EQ(read.Objects.size(), 24u);
  EXPECT_EQ(read.GetActionCount(), 1u);
  EXPECT_EQ(RecordLines(read),
            std::vector<std::string>{"[ERROR!] : BaseTrafficTable::IsValid() - Table action count "
                                     "'1' and expected count '24' don't match!"});

  // A file that does not open gives false alone; a broken file is checked as far as it went.
  EXPECT_FALSE(read.ReadFromFile(PathOf("missing.json")));
  // A file that does not open gives false and leaves no records, not even those of the previous
  // read.
  EXPECT_TRUE(read.Records.empty());
  EXPECT_FALSE(
      read.ReadFromFile(Write("broken.json", R"({"Type": "BaseTrafficTable", "Day_Type": 1)")));
  EXPECT_EQ(RecordLines(read),
            std::vector<std::string>{"[ERROR!] : BaseTrafficTable::IsValid() - Table is empty!"});
  // Day_Type 1, read before the text breaks off, stays in the table.
  EXPECT_EQ(read.GetDayType(), 1u);
}
