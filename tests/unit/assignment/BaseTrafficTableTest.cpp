// The table itself: day and time types, fleets, folders, periods, action
// look-ups and the checks of the periods and their scaled and model actions.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "AssignmentTestSupport.h"
#include "assignment/BaseTrafficTable.h"
#include "assignment/ScaledAssignmentEntry.h"

using assignment_test::RecordLines;

namespace {

// Walks the fleet map in its own iteration order and checks that each fleet's stored index equals
// its position in that order, so the returned names are the fleets in column order.
std::vector<std::string> FleetNames(const BaseTrafficTable& table) {
  std::vector<std::string> names;
  for (const auto& [name, index] : table.GetFleetMap()) {
    EXPECT_EQ(index, names.size()) << name;
    names.push_back(name);
  }
  return names;
}

// Adds an action read from an "Entry" line to its period.
void AddAction(BaseTrafficTable& table, const std::string& line) {
  // The fifth field (index 4) is the action code that picks the entry type, and the whole line
  // then initialises it. ID1 and ID2 come from the line's day and time codes, so the period must
  // already exist, which Prepare ensures through CreateTablePeriods.
  std::vector<std::string> fields = SplitString(line, ",");
  ASSERT_GE(fields.size(), 5u);
  std::unique_ptr<BaseTrafficEntry> action = CreateEntryFromCode(fields[4]);
  ASSERT_TRUE(action);
  ASSERT_TRUE(action->InitialiseFromCSV(line)) << line;
  // Lock yields null when the table has no period for that day and time code, and the assertion
  // then stops the helper.
  const StrongPtr<PeriodTrafficEntry> period = table.FindObject({action->ID1, action->ID2}).Lock();
  ASSERT_TRUE(period) << line;
  // release() is evaluated before the call, so the period receives ownership of the raw pointer.
  ASSERT_TRUE(period->AddObject(action.release())) << line;
}

class TableTest : public assignment_test::ScratchFolderTest {
 protected:
  // Day type WDay_WEnd (day codes 0 and 1), hourly, the given fleets, the
  // periods created.
  static void Prepare(BaseTrafficTable& table, const std::vector<std::string>& fleets) {
    // A weekday/weekend day type has 2 day codes and the hourly time type has 24 time codes, so
    // this gives 48 periods. Fleets must be set before CreateTablePeriods, because a table without
    // fleets makes no periods.
    ASSERT_TRUE(table.SetDayType(BaseTrafficTable::DayTypeWeekdayWeekend));
    ASSERT_TRUE(table.SetTimeType(BaseTrafficTable::TimeTypeHourly));
    ASSERT_TRUE(table.SetFleets(fleets));
    ASSERT_TRUE(table.CreateTablePeriods());
    // Clearing here means later RecordLines calls only see messages from the step under test.
    table.ClearMessages(AllLevels);
  }
  // Every period of `table` gets a zero action with JSON output per fleet,
  // except the listed (day, time, fleet) places.
  static void FillWithZeroActions(BaseTrafficTable& table,
                                  const std::vector<std::string>& except = {}) {
    // Builds each place as "day,time,fleet" and compares it exactly with the exceptions. For
    // example, key {1,3} with fleet Cars gives "1,3,Cars". With three fleets over 48 periods this
    // adds 144 zero actions.
    for (const auto& [key, period] : table.Objects) {
      for (const auto& [fleet, index] : table.GetFleetMap()) {
        const std::string place =
            std::to_string(key.first) + "," + std::to_string(key.second) + "," + fleet;
        bool skip = false;
        for (const std::string& e : except) skip = skip || e == place;
        if (!skip) AddAction(table, "Entry," + place + ",ZER,NA,NA,NA,JSON");
      }
    }
  }
};

}  // namespace

TEST_F(TableTest, NewTableHasSingleDaysHourlyTimesAndNothingElse) {
  BaseTrafficTable table;
  EXPECT_EQ(table.GetTypeName(), "BaseTrafficTable");
  // Day type 2 already maps every day to code 0, yet both code counts stay 0 until a type is set
  // explicitly or periods are created.
  EXPECT_EQ(table.GetDayType(), 2u);
  EXPECT_EQ(table.GetDayCodeMap(), (std::array<std::int32_t, 7>{0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(table.GetTimeType(), 1u);
  EXPECT_EQ(table.GetTimeCodeLength(), 3600u);
  EXPECT_EQ(table.GetDayCodeCount(), 0u);
  EXPECT_EQ(table.GetTimeCodeCount(), 0u);
  EXPECT_TRUE(table.GetFleetMap().empty());
  EXPECT_TRUE(table.Objects.empty());
  EXPECT_EQ(table.Window.Start, -1);
  EXPECT_EQ(table.Window.End, -1);
  EXPECT_EQ(table.Window.BaseYear, 2000u);
  EXPECT_EQ(table.GetHomeText(), "UNDEFINED!");
  EXPECT_EQ(table.GetInText(), "UNDEFINED!");
  EXPECT_EQ(table.GetOutText(), "UNDEFINED!");
  EXPECT_EQ(RecordLines(table),
            std::vector<std::string>{"[ERROR!] : BaseTrafficTable::IsValid() - Table is empty!"});
  EXPECT_EQ(table.GetActionCount(), 0u);
  // Fails because no fleets are set, so there is nothing to build the periods over.
  EXPECT_FALSE(table.CreateTablePeriods());
}

TEST_F(TableTest, DayTypesMapTheDaysOfTheWeek) {
  struct Case {
    std::uint32_t type;
    bool set;
    std::uint32_t dayCodes;
    // Each map holds the code of each weekday. For example, type 3 gives Sunday and Saturday code
    // 1 and the five weekdays code 0, while type 5 splits Friday (1), Saturday (2) and Sunday (3)
    // from the weekdays (0).
    std::array<std::int32_t, 7> map;  // Sunday first
  };
  const Case cases[] = {
      {1, true, 7, {0, 1, 2, 3, 4, 5, 6}},         {2, true, 1, {0, 0, 0, 0, 0, 0, 0}},
      {3, true, 2, {1, 0, 0, 0, 0, 0, 1}},         {4, true, 3, {2, 0, 0, 0, 0, 0, 1}},
      {5, true, 4, {3, 0, 0, 0, 0, 1, 2}},         {0, false, 4, {-1, -1, -1, -1, -1, -1, -1}},
      {6, false, 4, {-1, -1, -1, -1, -1, -1, -1}},
  };
  BaseTrafficTable table;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The count of a failed type stays what the type before it set (4).
    if (!c.set) {
      // All cases share one table, so type 5 is set again before each refused type. That is why
      // the expected count of 4 holds while the type reads 0 and the map reads -1 throughout.
      ASSERT_TRUE(table.SetDayType(5));
    }
    EXPECT_EQ(table.SetDayType(c.type), c.set);
    EXPECT_EQ(table.GetDayType(), c.set ? c.type : 0u);
    EXPECT_EQ(table.GetDayCodeCount(), c.dayCodes);
    EXPECT_EQ(table.GetDayCodeMap(), c.map);
  }
  // Lower- and upper-case names both parse, and names the parser does not know give 0.
  EXPECT_EQ(BaseTrafficTable::ParseDayType("wday_fri_sat_sun"), 5u);
  EXPECT_EQ(BaseTrafficTable::ParseDayType("Weekly"), 0u);
  EXPECT_EQ(BaseTrafficTable::ParseTimeType("HOURLY"), 1u);
  EXPECT_EQ(BaseTrafficTable::ParseTimeType("Daily"), 0u);

  // A refused time type leaves the type at 0. Hourly codes of 3600 seconds give 86400 / 3600 = 24
  // time codes.
  EXPECT_FALSE(table.SetTimeType(2));
  EXPECT_EQ(table.GetTimeType(), 0u);
  EXPECT_TRUE(table.SetTimeType(1));
  EXPECT_EQ(table.GetTimeCodeCount(), 24u);
}

TEST_F(TableTest, FleetListsMergeNeighboursAndRefuseRepeatsAndUnusableNames) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> fleets;  // empty: refused
  };
  // Adjacent repeats merge into one fleet, but a repeat further on, or one that differs only in
  // case, refuses the whole list. Empty names, an empty list, and names holding ',', '|', '/',
  // '\\' or ".." are refused too. Accepted lists come back ordered, with HGV2 before HGV10.
  const Case cases[] = {
      {{"Cars", "Cars", "Vans"}, {"Cars", "Vans"}},
      {{"Vans", "HGV10", "Cars", "HGV2"}, {"Cars", "HGV2", "HGV10", "Vans"}},
      {{"Cars", "Vans", "Cars"}, {}},
      {{"cars", "Cars"}, {}},
      {{"", "Cars"}, {}},
      {{}, {}},
      {{"Cars", "Light,Vans"}, {}},
      {{"Cars", "Vans|HGV"}, {}},
      {{"Cars", "../Vans"}, {}},
      {{"Cars", "sub/Vans"}, {}},
      {{"Cars", "sub\\Vans"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    BaseTrafficTable table;
    // Starting from "Old" shows that an accepted list replaces the fleets and a refused one leaves
    // the map empty rather than restoring "Old".
    ASSERT_TRUE(table.SetFleets({"Old"}));
    EXPECT_EQ(table.SetFleets(c.names), !c.fleets.empty());
    EXPECT_EQ(FleetNames(table), c.fleets);
  }

  BaseTrafficTable table;
  // Empty fields are skipped, so "Vans,,Cars," yields two names and matches the count of 2.
  EXPECT_TRUE(table.SetFleetsFromText("Vans,,Cars,", 2));
  EXPECT_EQ(FleetNames(table), (std::vector<std::string>{"Cars", "Vans"}));
  // A count that does not match empties the fleets.
  EXPECT_FALSE(table.SetFleetsFromText("Vans,Cars", 3));
  EXPECT_TRUE(table.GetFleetMap().empty());
  EXPECT_TRUE(table.SetFleetsFromText("", 0));
  // An empty text is accepted only with a count of 0.
  EXPECT_FALSE(table.SetFleetsFromText("", 1));
}

TEST_F(TableTest, FleetLinesHoldNineNamesEach) {
  for (std::size_t count : {1u, 9u, 10u, 12u, 18u}) {
    SCOPED_TRACE(count);
    std::vector<std::string> names;
    std::string all;
    for (std::size_t i = 0; i < count; ++i) {
      // The names F10, F11 and so on all have the same width, so only the count changes between
      // cases.
      names.push_back("F" + std::to_string(i + 10));
      all += (i > 0 ? "," : "") + names.back();
    }
    BaseTrafficTable table;
    ASSERT_TRUE(table.SetFleets(names));
    // The "stale" entry would spoil the joined text unless GetFleetLines replaces the vector's old
    // contents.
    std::vector<std::string> lines{"stale"};
    // (count + 8) / 9 rounds count / 9 upwards. For example, 1 and 9 give 1 line, while 10, 12 and
    // 18 give 2 lines.
    EXPECT_EQ(table.GetFleetLines(lines), (count + 8) / 9);
    std::string joined;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool last = i + 1 == lines.size();
      // Every line except the last ends with a comma, so concatenating the lines rebuilds the
      // single comma-joined list checked below.
      EXPECT_EQ(lines[i].back() == ',', !last) << lines[i];
      EXPECT_LE(SplitString(lines[i], ",").size(), last ? 9u : 10u);
      joined += lines[i];
    }
    EXPECT_EQ(joined, all);
  }
}

TEST_F(TableTest, FoldersLieBelowTheHomeFolderOrTheProject) {
  // ProjectPath is a global, so it is saved here and restored before the directory setters run.
  const std::string savedProject = ProjectPath;
  ProjectPath = Folder();
  BaseTrafficTable table;
  EXPECT_EQ(table.GetHomeDirectory(), Folder());
  EXPECT_EQ(table.GetInDirectory(), Folder() + "/BaseInputs");
  EXPECT_EQ(table.GetOutDirectory(), Folder() + "/BaseWeek");
  ProjectPath.clear();
  // With an empty project path the defaults stay bare relative names, never "/BaseInputs".
  EXPECT_EQ(table.GetInDirectory(), "BaseInputs");  // the current folder, never the root
  EXPECT_EQ(table.GetOutDirectory(), "BaseWeek");
  ProjectPath = savedProject;

  // Setting a folder creates it with every missing level; "\" works as "/".
  EXPECT_TRUE(table.SetHomeDirectory(Folder() + "\\home\\run"));
  // Backslashes are stored as '/', and the in and out folders that follow are resolved under this
  // home folder.
  EXPECT_EQ(table.GetHomeDirectory(), Folder() + "/home/run");
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("home/run")));
  EXPECT_TRUE(table.SetInDirectory("Inputs\\Week"));
  EXPECT_EQ(table.GetInDirectory(), Folder() + "/home/run/Inputs/Week");
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("home/run/Inputs/Week")));
  EXPECT_TRUE(table.SetOutDirectory("Outputs"));
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("home/run/Outputs")));

  // Unset texts fall back to the defaults; a folder that cannot be made fails.
  EXPECT_FALSE(table.SetInDirectory("undefined!"));
  EXPECT_EQ(table.GetInText(), "UNDEFINED!");
  EXPECT_EQ(table.GetInDirectory(), Folder() + "/home/run/BaseInputs");
  assignment_test::WriteWholeFile(PathOf("home/run/file"), "x");
  // A regular file named "file" blocks creating the folder, so the call fails but still keeps the
  // given text.
  EXPECT_FALSE(table.SetOutDirectory("file/below"));
  EXPECT_EQ(table.GetOutText(), "file/below");
  EXPECT_FALSE(table.SetHomeDirectory(""));
  EXPECT_EQ(table.GetHomeText(), "UNDEFINED!");

  struct Case {
    const char* folder;
    bool relative;
  };
  // A ".." inside a name (b..c) is allowed, but a ".." path component with either separator is
  // refused. Root, UNC and drive-letter paths are also refused.
  const Case cases[] = {{"BaseWeek", true}, {"Runs\\Week1", true},    {"a/b..c", true},
                        {"/tmp/x", false},  {"\\\\server\\x", false}, {"C:\\Data", false},
                        {"..", false},      {"Runs/../..", false},    {"Runs\\..\\x", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(BaseTrafficTable::IsRelativeFolder(c.folder), c.relative);
  }
}

TEST_F(TableTest, PeriodsCoverEveryDayAndTimeCode) {
  BaseTrafficTable table;
  Prepare(table, {"Cars", "HGV", "Vans"});
  // 2 day codes × 24 time codes gives 48 periods, and their keys run in (day, time) order from
  // {0,0} to {1,23}.
  ASSERT_EQ(table.Objects.size(), 48u);
  EXPECT_EQ(table.Objects.begin()->first, (BaseTrafficTable::PeriodKey{0, 0}));
  EXPECT_EQ(table.Objects.rbegin()->first, (BaseTrafficTable::PeriodKey{1, 23}));
  // IsValid(false) checks only the periods. IsValid(true) also needs one action per fleet per
  // period, which is 48 × 3 = 144.
  EXPECT_TRUE(table.IsValid(false));
  EXPECT_FALSE(table.IsValid(true));
  EXPECT_EQ(RecordLines(table),
            std::vector<std::string>{"[ERROR!] : BaseTrafficTable::IsValid() - Table action count "
                                     "'0' and expected count '144' don't match!"});
  FillWithZeroActions(table);
  EXPECT_EQ(table.GetActionCount(), 144u);
  EXPECT_TRUE(table.IsValid(true));

  // Removing one period makes the period-count check fail even with the action check off.
  table.RemoveObject({1, 23});
  table.ClearMessages(AllLevels);
  EXPECT_FALSE(table.IsValid(false));
  EXPECT_EQ(RecordLines(table),
            std::vector<std::string>{"[ERROR!] : BaseTrafficTable::IsValid() - Table period count "
                                     "'47' and expected count '48' don't match!"});

  // Without fleets no period is made and both counts return to 0.
  BaseTrafficTable empty;
  ASSERT_TRUE(empty.SetDayType(1));
  ASSERT_TRUE(empty.SetTimeType(1));
  // Fails because no fleets are set, and in doing so resets the counts of 7 and 24 that the two
  // setters had set.
  EXPECT_FALSE(empty.CreateTablePeriods());
  EXPECT_EQ(empty.GetDayCodeCount(), 0u);
  EXPECT_EQ(empty.GetTimeCodeCount(), 0u);
}

TEST_F(TableTest, ActionsAreFoundByPeriodAndFleetOrByTheirKeyText) {
  BaseTrafficTable table;
  Prepare(table, {"Cars", "Vans"});
  AddAction(table, "Entry,1,8,Cars,ZER,NA,NA,NA,JSON");
  // The fleet name matches regardless of case, and an unknown fleet or period gives an empty
  // reference.
  EXPECT_TRUE(table.FindAction({1, 8}, "cars").Lock());
  EXPECT_FALSE(table.FindAction({1, 8}, "Vans").Lock());
  EXPECT_FALSE(table.FindAction({2, 8}, "Cars").Lock());
  // The text key is "day|time|fleet". Its codes are read as numbers, so "01" finds day 1.
  for (const char* key : {"1|8|Cars", "01|8|cars"}) {
    EXPECT_TRUE(table.FindAction(std::string(key)).Lock()) << key;
  }
  // Keys with too few or too many parts, another separator, or a period the table lacks find
  // nothing.
  for (const char* key : {"", "UNDEFINED!", "1|8", "1|8|Cars|x", "1_8_Cars", "2|8|Cars"}) {
    EXPECT_FALSE(table.FindAction(std::string(key)).Lock()) << key;
  }
}

TEST_F(TableTest, ScaledActionsNeedAnEarlierUnscaledSourceOfTheirDataType) {
  // Weekday periods (day code 0) hold a fixed-route action for Cars, so they
  // are model periods and run first; weekend periods (day code 1) run after.
  const std::string savedProject = ProjectPath;
  // The fixed-route actions added below read Routes.csv from the default BaseInputs folder under
  // the project path.
  ProjectPath = Folder();
  Write("BaseInputs/Routes.csv", "A,B,Value\n1,2,5\n");
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // the actions of the places left free
    bool valid;
    std::vector<std::string> messages;
  };
  // These Vans places stay free of zero actions so that each case can fill them with its own
  // lines.
  const std::vector<std::string> free = {"0,8,Vans", "1,8,Vans", "1,9,Vans", "0,9,Vans"};
  // In an SCA line the fields after the code are the scale, an unused field, the input and output
  // data types, and the source's day and time codes. The source must run before the scaled action:
  // a weekday model period runs before a weekend one, and within a day the earlier time code runs
  // first. The source must also write the data type the scaled action reads, and must not itself
  // be scaled.
  const Case cases[] = {
      {"weekend from a weekday model period",
       {"Entry,0,8,Vans,ZER,NA,NA,NA,BIN", "Entry,1,8,Vans,SCA,0.5,NA,BIN,JSON,0,8",
        "Entry,1,9,Vans,ZER,NA,NA,NA,JSON", "Entry,0,9,Vans,ZER,NA,NA,NA,JSON"},
       true,
       {}},
      {"weekend from an earlier weekend period",
       {"Entry,0,8,Vans,ZER,NA,NA,NA,BIN", "Entry,1,8,Vans,ZER,NA,NA,NA,JSON",
        "Entry,1,9,Vans,SCA,2,NA,JSON,JSON,1,8", "Entry,0,9,Vans,ZER,NA,NA,NA,JSON"},
       true,
       {}},
      {"weekday from a later weekday period",
       {"Entry,0,8,Vans,SCA,0.5,NA,JSON,JSON,0,9", "Entry,1,8,Vans,ZER,NA,NA,NA,JSON",
        "Entry,1,9,Vans,ZER,NA,NA,NA,JSON", "Entry,0,9,Vans,ZER,NA,NA,NA,JSON"},
       false,
       {"[ERROR!] : BaseTrafficTable::IsValidEntry() - A scaled assignment (period entry '0_8') "
        "relies on '0|9|Vans', which does not run before it!",
        "[ERROR!] : BaseTrafficTable::IsValid() - Period 0_8 is invalid!"}},
      {"weekday from a weekend period",
       {"Entry,0,8,Vans,SCA,0.5,NA,JSON,JSON,1,8", "Entry,1,8,Vans,ZER,NA,NA,NA,JSON",
        "Entry,1,9,Vans,ZER,NA,NA,NA,JSON", "Entry,0,9,Vans,ZER,NA,NA,NA,JSON"},
       false,
       {"[ERROR!] : BaseTrafficTable::IsValidEntry() - A scaled assignment (period entry '0_8') "
        "relies on '1|8|Vans', which does not run before it!",
        "[ERROR!] : BaseTrafficTable::IsValid() - Period 0_8 is invalid!"}},
      {"source writes another data type",
       {"Entry,0,8,Vans,ZER,NA,NA,NA,JSON", "Entry,1,8,Vans,SCA,0.5,NA,BIN,JSON,0,8",
        "Entry,1,9,Vans,ZER,NA,NA,NA,JSON", "Entry,0,9,Vans,ZER,NA,NA,NA,JSON"},
       false,
       {"[ERROR!] : BaseTrafficTable::IsValidEntry() - A scaled assignment (period entry '1_8') "
        "reads 'BIN' data, but its source ('0|8|Vans') writes 'JSON' data!",
        "[ERROR!] : BaseTrafficTable::IsValid() - Period 1_8 is invalid!"}},
      {"source is scaled",
       {"Entry,0,8,Vans,ZER,NA,NA,NA,JSON", "Entry,1,8,Vans,SCA,0.5,NA,JSON,JSON,1,9",
        "Entry,1,9,Vans,SCA,1,NA,JSON,JSON,0,8", "Entry,0,9,Vans,ZER,NA,NA,NA,JSON"},
       false,
       {"[ERROR!] : BaseTrafficTable::IsValidEntry() - A scaled assignment (period entry '1_8') "
        "cannot rely on another scaled assignment ('1|9|Vans')!",
        "[ERROR!] : BaseTrafficTable::IsValid() - Period 1_8 is invalid!"}},
      {"source period has no action of the fleet",
       {"Entry,0,8,Vans,ZER,NA,NA,NA,JSON", "Entry,1,8,Vans,SCA,0.5,NA,JSON,JSON,5,8",
        "Entry,1,9,Vans,ZER,NA,NA,NA,JSON", "Entry,0,9,Vans,ZER,NA,NA,NA,JSON"},
       false,
       {"[ERROR!] : BaseTrafficTable::IsValidEntry() - Invalid pointer for '5|8|Vans' in period "
        "entry '1_8'!",
        "[ERROR!] : BaseTrafficTable::IsValid() - Period 1_8 is invalid!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BaseTrafficTable table;
    Prepare(table, {"Cars", "Vans"});
    FillWithZeroActions(table, free);
    for (const std::string& line : c.lines) AddAction(table, line);
    // Weekday periods run first: they hold a model action.
    for (std::uint32_t t = 0; t < 24; ++t) {
      const StrongPtr<PeriodTrafficEntry> period = table.FindObject({0, t}).Lock();
      period->RemoveObject("Cars");
      std::unique_ptr<BaseTrafficEntry> fix = CreateEntryFromCode("FIX");
      ASSERT_TRUE(
          fix->InitialiseFromCSV("Entry,0," + std::to_string(t) + ",Cars,FIX,1,Routes,CSV,JSON"));
      ASSERT_TRUE(period->AddObject(fix.release()));
    }
    EXPECT_EQ(table.IsValid(true), c.valid);
    // Only the first failing period is reported, with its entry message followed by the period
    // message.
    EXPECT_EQ(RecordLines(table), c.messages);
  }
  ProjectPath = savedProject;
}

TEST_F(TableTest, ModelActionsNeedTheirInputFile) {
  BaseTrafficTable table;
  ASSERT_TRUE(table.SetHomeDirectory(Folder()));
  Prepare(table, {"Cars"});
  FillWithZeroActions(table, {"1,3,Cars"});
  AddAction(table, "Entry,1,3,Cars,PRE,1,Preload,JSON,JSON");
  EXPECT_FALSE(table.IsValid(true));
  EXPECT_EQ(RecordLines(table),
            (std::vector<std::string>{
                "[ERROR!] : BaseTrafficTable::IsValidEntry() - Invalid or non-existant file "
                "'Preload.json' in period entry '1_3' - No such file or directory!",
                "[ERROR!] : BaseTrafficTable::IsValid() - Period 1_3 is invalid!"}));
  Write("BaseInputs/Preload.json", "{}");
  table.ClearMessages(AllLevels);
  EXPECT_TRUE(table.IsValid(true));
  EXPECT_TRUE(table.Records.empty());

  // A period without actions, and a period that does not exist.
  table.FindObject({0, 0}).Lock()->Clear();
  table.ClearMessages(AllLevels);
  EXPECT_FALSE(table.IsValidEntry({0, 0}));
  EXPECT_FALSE(table.IsValidEntry({9, 0}));
  EXPECT_EQ(RecordLines(table),
            (std::vector<std::string>{
                "[FATAL!] : BaseTrafficTable::IsValidEntry() - Period entry '0_0' has no traffic "
                "entries!",
                "[FATAL!] : BaseTrafficTable::IsValidEntry() - Invalid pointer to period entry "
                "'9_0'!"}));
}
