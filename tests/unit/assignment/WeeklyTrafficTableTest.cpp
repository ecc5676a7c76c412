// The weekly traffic table file (Weekly_traffic.csv) read into the table:
// complete tables of every day type, the fixture of a mixed week, and every
// failure the reader reports, with the order of its end-of-pass checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssignmentTestSupport.h"
#include "assignment/BaseTrafficTable.h"
#include "assignment/ScaledAssignmentEntry.h"
#include "tests/common/CaseNames.h"

using assignment_test::RecordLines;

namespace {

// The 13-field header that Read puts before every table here; HeaderAndFileFailures shows that a
// 12-field header is refused before any table line is read.
constexpr char Header[] = "Keyword,Value,Fleet,Action,Scale,File,In,Out,O1,O2,O3,O4,O5\n";
// Recorded after the failure messages of every load that opened its file. A file that cannot be
// opened records only its open error, with no clearing line.
constexpr char Clearing[] =
    "[INFO] : BaseTrafficTable::ReadFromCSV() - Clearing BaseTrafficTable contents after failed "
    "load!";

// Expected record of a rejected line or check, in ReadFromCSV's prefix form. Fatal below builds
// the same shape for period, fleet-mapping and action failures.
std::string Error(const std::string& text) {
  return "[ERROR!] : BaseTrafficTable::ReadFromCSV() - " + text;
}
std::string Fatal(const std::string& text) {
  return "[FATAL!] : BaseTrafficTable::ReadFromCSV() - " + text;
}

// The table-level lines of a one-day-code week of the fleet Cars (lines 1 to 6).
const std::string SingleCars =
    "Day_Type,Single\n"
    "Time_Type,Hourly\n"
    "Start_Date,2019-01-01 00:00:00\n"
    "End_Date,2019-12-31 23:59:59\n"
    "Fleet_Count,1\n"
    "Fleet,Cars\n";

// Read writes `text` as Weekly_traffic.csv in the scratch folder, using the path that Write
// returns. It hands back ReadFromCSV's result, so each case is a whole file read from disk.
class WeeklyTable : public assignment_test::ScratchFolderTest {
 protected:
  bool Read(BaseTrafficTable& table, const std::string& text) {
    return table.ReadFromCSV(Write("Weekly_traffic.csv", text));
  }
};

}  // namespace

// ---- Complete tables --------------------------------------------------------------------

struct DayTypeCase {
  // The Day_Type value as written; the instances show that its letter case does not matter
  // ("wday_sat_sun").
  const char* text;
  // How many day codes the day type yields: All 7, Single 1, WDay_WEnd 2, wday_sat_sun 3,
  // WDay_Fri_Sat_Sun 4.
  std::uint32_t dayCodes;
};

class WeeklyTableDayTypes : public WeeklyTable,
                            public ::testing::WithParamInterface<DayTypeCase> {};

TEST_P(WeeklyTableDayTypes, EveryPeriodGetsItsActions) {
  const DayTypeCase& c = GetParam();
  // Zero actions for two fleets in every period, the last hour of each day
  // a scaled copy of the hour before.
  std::string text =
      std::string(Header) + "Day_Type," + c.text +
      "\nTime_Type,Hourly\nStart_Date,2019-01-01 00:00\nEnd_Date,2019-12-31 23:59:59\n"
      "Fleet_Count,2\nFleet,Vans\nFleet,Cars\n";
  // Each day code gets 24 hours times 2 fleets, so 48 Entry lines; for WDay_WEnd that is 96
  // actions over 48 periods.
  for (std::uint32_t day = 0; day < c.dayCodes; ++day) {
    for (std::uint32_t time = 0; time < 24; ++time) {
      for (const char* fleet : {"Cars", "Vans"}) {
        const std::string place = std::to_string(day) + "," + std::to_string(time) + "," + fleet;
        // Entry fields by position: day code, time code, fleet, action code, scale, file, input
        // type, output type. A SCA line then names its source day and time codes, here hour 22 of
        // the same day.
        text += time == 23
                    ? "Entry," + place + ",SCA,0.5,NA,JSON,JSON," + std::to_string(day) + ",22\n"
                    : "Entry," + place + ",ZER,NA,NA,NA,JSON\n";
      }
    }
  }
  BaseTrafficTable table;
  ASSERT_TRUE(Read(table, text)) << ::testing::PrintToString(RecordLines(table));
  // A successful read leaves no records, so any warning would fail here.
  EXPECT_TRUE(table.Records.empty());
  EXPECT_EQ(table.GetDayCodeCount(), c.dayCodes);
  // One period object per (day code, hour) pair.
  EXPECT_EQ(table.Objects.size(), c.dayCodes * 24);
  EXPECT_EQ(table.GetActionCount(), c.dayCodes * 48);
  // The start was written without seconds ("00:00"), and the window reads it back with ":00"
  // added.
  EXPECT_EQ(table.Window.GetStartString(), "2019-01-01 00:00:00");
  EXPECT_EQ(table.Window.GetEndString(), "2019-12-31 23:59:59");
  EXPECT_TRUE(table.IsValid(true)) << ::testing::PrintToString(RecordLines(table));
  // FindAction takes {day code, time code} and a fleet and gives a weak pointer; Lock yields null
  // when no action exists.
  const StrongPtr<BaseTrafficEntry> last = table.FindAction({c.dayCodes - 1, 23}, "Vans").Lock();
  ASSERT_TRUE(last);
  // A scaled action's input name is its source's "day|time|fleet"; for All that is "6|22|Vans".
  EXPECT_EQ(last->GetInputFileName(), std::to_string(c.dayCodes - 1) + "|22|Vans");
}

// NameByMember names each instance after its Day_Type text.
INSTANTIATE_TEST_SUITE_P(AllDayTypes, WeeklyTableDayTypes,
                         ::testing::Values(DayTypeCase{"All", 7}, DayTypeCase{"Single", 1},
                                           DayTypeCase{"WDay_WEnd", 2},
                                           DayTypeCase{"wday_sat_sun", 3},
                                           DayTypeCase{"WDay_Fri_Sat_Sun", 4}),
                         rtc_test::NameByMember<&DayTypeCase::text>());

TEST_F(WeeklyTable, MixedWeekFixtureReadsWhole) {
  // Keyword lines after Entry lines, a comment line, keywords and fleet
  // names in other letter cases, CR LF line ends.
  BaseTrafficTable table;
  // The data fixture, not a scratch file, so its CR LF line ends and line order are read exactly
  // as stored.
  ASSERT_TRUE(table.ReadFromCSV(assignment_test::DataPath("Weekly_traffic.csv")))
      << ::testing::PrintToString(RecordLines(table));
  // Single gives 24 periods; two fleets in each make the 48 actions, of which the table below
  // samples seven.
  EXPECT_EQ(table.GetDayType(), BaseTrafficTable::DayTypeSingle);
  EXPECT_EQ(table.Objects.size(), 24u);
  EXPECT_EQ(table.GetActionCount(), 48u);

  struct Expected {
    std::uint64_t time;
    const char* fleet;
    const char* typeName;
    const char* input;
  };
  // Scaled entries report their source period as input ("0|17|Cars" for the one at hour 18). The
  // zero entry reports "UNDEFINED!" because it reads no file.
  const Expected actions[] = {
      {7, "Cars", "FixedRouteAssignmentEntry", "Routes.csv"},
      {9, "Cars", "PreloadAssignmentEntry", "Preload.json"},
      {17, "Cars", "BasicAssignmentEntry", "OD.csv"},
      {18, "Cars", "ScaledAssignmentEntry", "0|17|Cars"},
      {8, "Vans", "FrankWolfeAssignmentEntry", "OD.csv"},
      {20, "Vans", "ScaledAssignmentEntry", "0|8|Vans"},
      {0, "Vans", "ZeroAssignmentEntry", "UNDEFINED!"},
  };
  for (const Expected& e : actions) {
    SCOPED_TRACE(e.typeName);
    const StrongPtr<BaseTrafficEntry> action = table.FindAction({0, e.time}, e.fleet).Lock();
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetTypeName(), e.typeName);
    EXPECT_EQ(action->GetInputFileName(), e.input);
    EXPECT_EQ(action->Key, e.fleet);  // the table's spelling ("cars" on its line)
  }

  // The model actions' inputs lie in the fixture's BaseInputs folder.
  ASSERT_TRUE(table.SetHomeDirectory(assignment_test::DataPath("")));
  EXPECT_TRUE(table.IsValid(true)) << ::testing::PrintToString(RecordLines(table));
}

// ---- Table-level lines that are accepted
// ----------------------------------------------------------

TEST_F(WeeklyTable, CommentsAnyCaseAndEarlyEntriesAreAccepted) {
  BaseTrafficTable table;
  // The Entry line comes first yet is accepted, so entries are placed only once the table-level
  // lines have fixed the periods.
  const std::string text = std::string(Header) +
                           "Entry,0,5,cars,ZER,NA,NA,NA,JSON\n"  // before its day type
                           "Note,ignored in both passes\n"
                           "day_type,all\n"
                           "TIME_TYPE,hourly\n"
                           "start_date,2019-06-01 00:00\n"
                           "End_Date, 2019-06-30 23:59:59 \n"
                           "fleet_count,2\n"
                           "Fleet,Cars\n"
                           "Fleet,Cars\n";  // neighbours: counted twice, one fleet
  ASSERT_TRUE(Read(table, text)) << ::testing::PrintToString(RecordLines(table));
  EXPECT_EQ(table.GetDayType(), BaseTrafficTable::DayTypeAll);
  EXPECT_EQ(table.GetFleetMap().size(), 1u);
  // All has 7 day codes, so 7 times 24 gives 168 periods.
  EXPECT_EQ(table.Objects.size(), 168u);
  EXPECT_EQ(table.GetActionCount(), 1u);
  const StrongPtr<BaseTrafficEntry> action = table.FindAction({0, 5}, "Cars").Lock();
  ASSERT_TRUE(action);
  // The table's spelling "Cars" replaces the line's "cars".
  EXPECT_EQ(action->Key, "Cars");

  // A second read replaces the first; a later line of a keyword wins.
  ASSERT_TRUE(Read(table, std::string(Header) + SingleCars + "Day_Type,WDay_WEnd\n"));
  EXPECT_EQ(table.Objects.size(), 48u);
  // The entry of the first read does not survive the second.
  EXPECT_EQ(table.GetActionCount(), 0u);
}

// ---- Failures
// ------------------------------------------------------------------------------------------

struct FailureCase {
  // Names the instance through NameByMember.
  const char* name;
  std::string text;  // after the header
  // The records expected before the clearing line, in the order they are recorded.
  std::vector<std::string> messages;
};

class WeeklyTableFailures : public WeeklyTable,
                            public ::testing::WithParamInterface<FailureCase> {};

// Each failure must return false, record exactly its messages and then the clearing line, and
// leave no period objects, whatever lines were read before it.
TEST_P(WeeklyTableFailures, StopWithTheirMessageAndClearThePeriods) {
  const FailureCase& c = GetParam();
  BaseTrafficTable table;
  EXPECT_FALSE(Read(table, Header + c.text));
  std::vector<std::string> expected = c.messages;
  expected.push_back(Clearing);
  EXPECT_EQ(RecordLines(table), expected);
  EXPECT_TRUE(table.Objects.empty());
}

// Line numbers count from the first line after the header. "No start and no fleets" shows that the
// period check runs before the fleet check and that both report. Neighbouring duplicate fleets
// merge, but "cars" apart from "Cars" fails the fleet mappings, so names compare without case. A
// time code of -1 is reported as 4294967295, the unsigned 32-bit wrap. A line with one field, or
// an empty value, fails the two-field minimum.
INSTANTIATE_TEST_SUITE_P(
    Reader, WeeklyTableFailures,
    ::testing::Values(
        // Without a day or time type line a new table has no codes.
        FailureCase{"no day type",
                    "Time_Type,Hourly\nStart_Date,2019-01-01 00:00\nEnd_Date,2019-01-31 00:00\n"
                    "Fleet_Count,1\nFleet,Cars\n",
                    {"[ERROR!] : BaseTrafficTable::IsValid() - Table is empty!",
                     Fatal("Failed to allocate memory for table periods!")}},
        FailureCase{"no time type",
                    "Day_Type,All\nStart_Date,2019-01-01 00:00\nEnd_Date,2019-01-31 00:00\n"
                    "Fleet_Count,1\nFleet,Cars\n",
                    {"[ERROR!] : BaseTrafficTable::IsValid() - Table is empty!",
                     Fatal("Failed to allocate memory for table periods!")}},
        FailureCase{"unknown day type",
                    "Day_Type,Weekly\n" + SingleCars,
                    {Error("Failed to set day type from line 1!")}},
        FailureCase{"unknown time type",
                    SingleCars + "Time_Type,Daily\n",
                    {Error("Failed to set time type from line 7!")}},
        FailureCase{"empty value",
                    "Day_Type,\n",
                    {Error("Line 1 contained 1 fields, but at least 2 fields were expected!")}},
        FailureCase{"single field on the fifth line",
                    "Day_Type,Single\nTime_Type,Hourly\nComment,x\nNote,y\nLonely\n",
                    {Error("Line 5 contained 1 fields, but at least 2 fields were expected!")}},
        FailureCase{"unparsable line",
                    "Day_Type,Single\n\"Fleet,Cars\n",
                    {Error("Failed to parse line 2!")}},
        FailureCase{"impossible start",
                    "Start_Date,2019-02-29 00:00:00\n",
                    {Error("Failed to set period start from line 1!")}},
        FailureCase{"end beyond the range",
                    SingleCars + "End_Date,2051-01-01 00:00:00\n",
                    {Error("Failed to set period end from line 7!")}},
        FailureCase{"start after end",
                    SingleCars + "Start_Date,2020-01-01 00:00:00\n",
                    {Error("Invalid time period!")}},
        FailureCase{"no start and no fleets",
                    "Day_Type,Single\nTime_Type,Hourly\nEnd_Date,2019-12-31 23:59:59\n",
                    {Error("Invalid time period!"), Error("No fleets defined!")}},
        FailureCase{"fewer fleets than counted",
                    SingleCars + "Fleet_Count,3\nFleet,Vans\n",
                    {Error("Fleet count (2) does not match expected count (3)!")}},
        FailureCase{"no fleet count",
                    "Day_Type,Single\nTime_Type,Hourly\nStart_Date,2019-01-01 00:00\n"
                    "End_Date,2019-01-31 00:00\nFleet,Cars\n",
                    {Error("Fleet count (1) does not match expected count (0)!")}},
        FailureCase{
            "fleet repeated apart",
            "Day_Type,Single\nTime_Type,Hourly\nStart_Date,2019-01-01 00:00\n"
            "End_Date,2019-01-31 00:00\nFleet_Count,3\nFleet,Cars\nFleet,Vans\nFleet,cars\n",
            {Fatal("Failed to create fleet mappings!")}},
        FailureCase{"fleet name with a separator",
                    SingleCars + "Fleet,Vans|HGV\n",
                    {Error("Line 7, Invalid fleet name 'Vans|HGV'!")}},
        FailureCase{"fleet name leaving the folder",
                    "Fleet,..\\Cars\n",
                    {Error("Line 1, Invalid fleet name '..\\Cars'!")}},
        FailureCase{
            "day code beyond the day type",
            SingleCars + "Entry,1,0,Cars,ZER,NA,NA,NA,JSON\n",
            {Fatal("Line 7, Failed to access period with day code '1' and time code '0'!")}},
        FailureCase{
            "time code 24",
            SingleCars + "Entry,0,24,Cars,ZER,NA,NA,NA,JSON\n",
            {Fatal("Line 7, Failed to access period with day code '0' and time code '24'!")}},
        FailureCase{"negative time code",
                    SingleCars + "Entry,0,-1,Cars,ZER,NA,NA,NA,JSON\n",
                    {Fatal("Line 7, Failed to access period with day code '0' and time code "
                           "'4294967295'!")}},
        FailureCase{"unknown fleet",
                    SingleCars + "Entry,0,0,Bus,ZER,NA,NA,NA,JSON\n",
                    {Fatal("Line 7, Fleet 'Bus' not found!")}},
        FailureCase{"unknown action",
                    SingleCars + "Entry,0,0,Cars,XYZ,NA,NA,NA,JSON\n",
                    {Fatal("Line 7, Invalid action code 'XYZ', or failed to allocate memory to "
                           "action!")}},
        FailureCase{"action code NA",
                    SingleCars + "Entry,0,0,Cars,NA,NA,NA,NA,JSON\n",
                    {Fatal("Line 7, Invalid action code 'NA', or failed to allocate memory to "
                           "action!")}},
        FailureCase{"invalid action",
                    SingleCars + "Entry,0,0,Cars,ZER,NA,NA,NA,XML\n",
                    {Fatal("Line 7, Failed to initialise action entry!")}},
        FailureCase{"infinite scale factor",
                    SingleCars + "Entry,0,0,Cars,FIX,inf,Routes,CSV,JSON\n",
                    {Fatal("Line 7, Failed to initialise action entry!")}},
        // A whole-number field that the entry refuses is named, with its text, before the line.
        FailureCase{"negative iteration limit",
                    SingleCars + "Entry,0,0,Cars,FWO,1,OD,BIN,JSON,-1,15,0.0001,0.25\n",
                    {"[ERROR!] : FrankWolfeAssignmentEntry::InitialiseFromCSV() - Invalid "
                     "Max_Iter '-1'!",
                     Fatal("Line 7, Failed to initialise action entry!")}},
        FailureCase{"source time code with two signs",
                    SingleCars + "Entry,0,1,Cars,SCA,0.5,NA,JSON,JSON,0,+-1\n",
                    {"[ERROR!] : ScaledAssignmentEntry::InitialiseFromCSV() - Invalid Time_ID "
                     "'+-1'!",
                     Fatal("Line 7, Failed to initialise action entry!")}},
        FailureCase{
            "second action of a fleet",
            SingleCars + "Entry,0,3,Cars,ZER,NA,NA,NA,JSON\nEntry,0,3,CARS,ZER,NA,NA,NA,BIN\n",
            {Fatal("Line 8, Failed to add action entry to period 0_3!")}}),
    rtc_test::NameByMember<&FailureCase::name>());

// The three failures before any table line: a short header, a header with an unclosed quote, and a
// file that does not exist.
TEST_F(WeeklyTable, HeaderAndFileFailures) {
  BaseTrafficTable table;
  EXPECT_FALSE(
      Read(table, "Keyword,Value,Fleet,Action,Scale,File,In,Out,O1,O2,O3,O4\n" + SingleCars));
  EXPECT_EQ(RecordLines(table),
            (std::vector<std::string>{
                Error("Header line contained 12 fields, but 13 fields were expected!"), Clearing}));

  // The same table is reused; each read replaces the previous records rather than adding to them.
  EXPECT_FALSE(Read(table, "\"Keyword,Value\n"));
  EXPECT_EQ(RecordLines(table),
            (std::vector<std::string>{Error("Failed to parse header line!"), Clearing}));

  // A missing file records only the open error with the system's reason; no clearing line follows.
  const std::string missing = PathOf("missing.csv");
  EXPECT_FALSE(table.ReadFromCSV(missing));
  EXPECT_EQ(RecordLines(table),
            std::vector<std::string>{
                Error("Failed to open '" + missing + "' file - No such file or directory!")});
}

// A failed read clears the periods, but the table-level values that earlier lines of that read had
// already set stay in place.
TEST_F(WeeklyTable, FailureKeepsWhatTheLinesBeforeItSet) {
  BaseTrafficTable table;
  ASSERT_TRUE(Read(table, std::string(Header) + SingleCars));
  ASSERT_EQ(table.Objects.size(), 24u);
  EXPECT_FALSE(Read(table, std::string(Header) +
                               "Day_Type,WDay_WEnd\nStart_Date,2020-03-01 00:00\nFleet,Vans\n"
                               "Day_Type,Monthly\n"));
  EXPECT_TRUE(table.Objects.empty());
  EXPECT_EQ(table.GetDayType(), 0u);  // the failed line set no type
  EXPECT_EQ(table.Window.GetStartString(), "2020-03-01 00:00:00");
  EXPECT_EQ(table.Window.GetEndString(), "2019-12-31 23:59:59");  // from the first read
  EXPECT_EQ(table.GetFleetMap().size(), 1u);  // fleets are set only after the first pass
  EXPECT_EQ(table.GetFleetMap().begin()->first, "Cars");
}
