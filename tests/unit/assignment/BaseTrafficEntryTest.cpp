// The action entries: code tables, data-file names, the two factories, the
// "Entry" lines of the weekly traffic table, the JSON form and the copy.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assignment/BaseTrafficEntryManagerAllocationFunction.h"
#include "assignment/BasicAssignmentEntry.h"
#include "assignment/FixedRouteAssignmentEntry.h"
#include "assignment/FrankWolfeAssignmentEntry.h"
#include "assignment/IncrementalAssignmentEntry.h"
#include "assignment/PreloadAssignmentEntry.h"
#include "assignment/ScaledAssignmentEntry.h"
#include "assignment/ZeroAssignmentEntry.h"
#include "core/FileUtils.h"
#include "tests/common/CaseNames.h"

namespace {

// The braces are indented by 2*(level-1) spaces and the members by 2*level: level 1 puts braces at
// column 0 and members at 2, and level 3 puts them at 4 and 6.
std::string JSONOf(const BaseTrafficEntry& entry, std::uint32_t level = 1) {
  std::ostringstream stream;
  EXPECT_TRUE(entry.WriteToJSON(stream, level));
  return stream.str();
}

// The entry that the factory makes for the line's code, read from the line.
std::unique_ptr<BaseTrafficEntry> EntryOfLine(const std::string& line, bool& valid) {
  // The line is split on commas so that field 4, the action code, can choose the kind before the
  // whole line is read.
  std::vector<std::string> fields;
  std::stringstream stream(line);
  for (std::string field; std::getline(stream, field, ',');) fields.push_back(field);
  std::unique_ptr<BaseTrafficEntry> entry = CreateEntryFromCode(fields.size() > 4 ? fields[4] : "");
  // `valid` is written only when an entry was made, so callers must set it to false beforehand.
  if (entry) valid = entry->InitialiseFromCSV(line);
  return entry;
}

}  // namespace

// Words match in any case. Each word is either a data type (NA 1, MEM 2, JSON 3, BIN 4, CSV 5) or
// a math op (ADD 1 to LSC 7), never both, and an empty or unknown word gives 0 for both.
TEST(TrafficEntryCodes, DataTypesAndMathOpsReadInAnyCase) {
  struct Case {
    const char* text;
    std::uint32_t dataType;
    std::uint32_t mathOp;
  };
  const Case cases[] = {
      {"", 0, 0},    {"NA", 1, 0},  {"mem", 2, 0}, {"json", 3, 0}, {"BIN", 4, 0},
      {"Csv", 5, 0}, {"XML", 0, 0}, {"add", 0, 1}, {"SUB", 0, 2},  {"mul", 0, 3},
      {"DIV", 0, 4}, {"pow", 0, 5}, {"LAD", 0, 6}, {"lsc", 0, 7},  {"MOD", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseDataType(c.text), c.dataType);
    EXPECT_EQ(ParseMathOp(c.text), c.mathOp);
  }
}

// Only data types 3, 4 and 5 add an extension (.json, .bin, .csv); types 0 to 2 give "UNDEFINED!".
// So does a name that is empty, "undefined!" in any case, holds '/' or '\\', or starts at the
// root.
TEST(TrafficEntryCodes, DataFileNamesStayInTheirFolder) {
  struct Case {
    const char* name;
    std::uint32_t dataType;
    const char* expected;
  };
  const Case cases[] = {
      {"Demand", 5, "Demand.csv"},       {"Demand", 3, "Demand.json"},
      {"Demand", 4, "Demand.bin"},       {"Demand", 2, "UNDEFINED!"},
      {"Demand", 1, "UNDEFINED!"},       {"Demand", 0, "UNDEFINED!"},
      {"undefined!", 3, "UNDEFINED!"},   {"", 3, "UNDEFINED!"},
      {"../Demand", 3, "UNDEFINED!"},    {"sub/Demand", 3, "UNDEFINED!"},
      {"sub\\Demand", 3, "UNDEFINED!"},  {"/abs", 3, "UNDEFINED!"},
      {"3_17_Cars", 4, "3_17_Cars.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.dataType));
    EXPECT_EQ(MakeDataFileName(c.name, c.dataType), c.expected);
  }
  // An empty folder gives the bare name, and a folder that already ends in '/' gets no second
  // separator.
  EXPECT_EQ(JoinFolderAndName("", "a.json"), "a.json");
  EXPECT_EQ(JoinFolderAndName("p/BaseWeek", "a.json"), "p/BaseWeek/a.json");
  EXPECT_EQ(JoinFolderAndName("p/", "a.json"), "p/a.json");
}

// Each three-letter code, in any case, makes one kind with its action type 1 to 7 and its graph
// and scale flags. The class-name allocator has to give the same defaults, which are compared
// through their JSON.
TEST(TrafficEntryFactories, CodesAndClassNamesMakeTheirKinds) {
  struct Case {
    const char* code;
    const char* className;
    std::uint32_t actionType;
    bool model, forward, scale, reversed;
  };
  const Case cases[] = {
      {"PRE", "PreloadAssignmentEntry", 1, true, false, false, false},
      {"fix", "FixedRouteAssignmentEntry", 2, true, false, false, false},
      {"Fwo", "FrankWolfeAssignmentEntry", 3, true, true, false, false},
      {"INC", "IncrementalAssignmentEntry", 4, true, true, false, false},
      {"bas", "BasicAssignmentEntry", 5, true, true, false, false},
      {"ZER", "ZeroAssignmentEntry", 6, false, false, false, false},
      {"sca", "ScaledAssignmentEntry", 7, false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::unique_ptr<BaseTrafficEntry> byCode = CreateEntryFromCode(c.code);
    ASSERT_TRUE(byCode);
    EXPECT_EQ(byCode->GetTypeName(), c.className);
    EXPECT_EQ(byCode->ActionType, c.actionType);
    EXPECT_EQ(byCode->IsModelAction(), c.model);
    EXPECT_EQ(byCode->NeedsForwardGraph(), c.forward);
    EXPECT_EQ(byCode->IsScaleAction(), c.scale);
    EXPECT_EQ(byCode->NeedsReversedGraph(), c.reversed);
    EXPECT_EQ(byCode->Key, "UNDEFINED!");
    EXPECT_EQ(byCode->Out_Data_Type, 0u);
    // Every new entry has Key "UNDEFINED!" and Out_Data_Type 0; only the zero action starts with
    // In_Data_Type 1 (NA), the rest with 0.
    EXPECT_EQ(byCode->In_Data_Type, c.actionType == ActionZero ? 1u : 0u);

    const std::unique_ptr<BaseTrafficEntry> byName =
        BaseTrafficEntryManagerAllocationFunction{}(c.className);
    ASSERT_TRUE(byName);
    EXPECT_EQ(JSONOf(*byName), JSONOf(*byCode));
  }
  // NA in any case, an empty code, an unknown code and the full word "ZERO" all make no entry.
  for (const char* code : {"NA", "na", "Na", "", "XYZ", "ZERO"}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(CreateEntryFromCode(code));
  }
  // Class names match in any case; a class name that is not an action kind, or an empty one, gives
  // null.
  EXPECT_TRUE(BaseTrafficEntryManagerAllocationFunction{}("zeroassignmententry"));
  EXPECT_FALSE(BaseTrafficEntryManagerAllocationFunction{}("PeriodTrafficEntry"));
  EXPECT_FALSE(BaseTrafficEntryManagerAllocationFunction{}(""));

  // Assign modes 2 and 4 of a basic assignment route over the reversed graph.
  BasicAssignmentEntry basic;
  // Modes 0 to 5 are each checked, so only 2 and 4 may ask for the reversed graph.
  for (std::uint32_t mode = 0; mode <= 5; ++mode) {
    basic.Assign_Mode = mode;
    EXPECT_EQ(basic.NeedsReversedGraph(), mode == 2 || mode == 4) << mode;
  }
}

TEST(TrafficEntryFactories, KindDefaultsAsWritten) {
  const std::unique_ptr<BaseTrafficEntry> fwo = CreateEntryFromCode("FWO");
  // Members come in a fixed order for each kind, and the scale factor is always written with a
  // decimal point (1.0).
  EXPECT_EQ(JSONOf(*fwo),
            "{\n"
            "  \"Type\": \"FrankWolfeAssignmentEntry\",\n"
            "  \"ID1\": 0,\n"
            "  \"ID2\": 0,\n"
            "  \"Key\": \"UNDEFINED!\",\n"
            "  \"In_Data_Type\": 0,\n"
            "  \"Out_Data_Type\": 0,\n"
            "  \"Post_Mode\": 1,\n"
            "  \"Filename\": \"UNDEFINED!\",\n"
            "  \"Max_Iter\": 20,\n"
            "  \"Lambda_Iter\": 20,\n"
            "  \"Conv_Crit\": 0.001,\n"
            "  \"Lambda_Crit\": 0.001,\n"
            "  \"Scale_Factor\": 1.0\n"
            "}");
  // Level 3: braces indented four spaces, members six.
  EXPECT_EQ(JSONOf(*CreateEntryFromCode("BAS"), 3),
            "    {\n"
            "      \"Type\": \"BasicAssignmentEntry\",\n"
            "      \"ID1\": 0,\n"
            "      \"ID2\": 0,\n"
            "      \"Key\": \"UNDEFINED!\",\n"
            "      \"In_Data_Type\": 0,\n"
            "      \"Out_Data_Type\": 0,\n"
            "      \"Assign_Mode\": 0,\n"
            "      \"Post_Mode\": 1,\n"
            "      \"Update_Mode\": 4,\n"
            "      \"Split_Count\": 1,\n"
            "      \"Filename\": \"UNDEFINED!\",\n"
            "      \"Scale_Factor\": 1.0\n"
            "    }");
}

// ---- "Entry" lines ------------------------------------------------------------------

struct EntryLineCase {
  // The whole "Entry" line; it also names the test case through NameByMember.
  const char* line;
  bool made;   // the code gives an entry
  bool valid;  // InitialiseFromCSV's result
  // The entry's JSON members after "Key" (empty: not compared).
  const char* members;
  // The expected GetInputFileName(); empty means it is not compared.
  const char* inputFileName;
};

class EntryLines : public ::testing::TestWithParam<EntryLineCase> {};

TEST_P(EntryLines, ReadTheKindsFields) {
  const EntryLineCase& c = GetParam();
  bool valid = false;
  const std::unique_ptr<BaseTrafficEntry> entry = EntryOfLine(c.line, valid);
  ASSERT_EQ(static_cast<bool>(entry), c.made);
  if (!entry) return;
  EXPECT_EQ(valid, c.valid);
  // The compared text runs from the two-space-indented "Key" line to the closing brace, so any
  // missing, extra or reordered member after Key fails.
  if (c.members[0] != '\0') {
    const std::string json = JSONOf(*entry);
    const std::size_t key = json.find("  \"Key\"");
    ASSERT_NE(key, std::string::npos);
    EXPECT_EQ(json.substr(key), c.members);
  }
  // A scaled entry names its input as "<Day>|<Time>|<Fleet>", e.g. "0|6|Vans" for Day_ID 0,
  // Time_ID 6 and key Vans, with no file extension.
  if (c.inputFileName[0] != '\0') {
    EXPECT_EQ(entry->GetInputFileName(), c.inputFileName);
  }
}

// These lines give field 1 to ID1, 2 to ID2, 3 to the key, 4 to the code, 5 to the scale factor, 6
// to the file name, and 7 and 8 to the input and output types. From field 9 on the fields depend
// on the kind: the math op for FIX and PRE, Day_ID, Time_ID and an optional UC_ID for SCA, and two
// iteration limits and two criteria for FWO.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EntryLines,
    ::testing::Values(
        // A fixed-route line without field 9 has Math_Op 0; NA gives ADD.
        EntryLineCase{"Entry,0,7,Cars,FIX,1.5,Routes,CSV,JSON", true, true,
                      "  \"Key\": \"Cars\",\n  \"In_Data_Type\": 5,\n  \"Out_Data_Type\": 3,\n"
                      "  \"Filename\": \"Routes\",\n  \"Math_Op\": 0,\n  \"Scale_Factor\": 1.5\n}",
                      "Routes.csv"},
        EntryLineCase{"Entry,0,7,Cars,FIX,1.5,Routes,CSV,JSON,NA", true, true,
                      "  \"Key\": \"Cars\",\n  \"In_Data_Type\": 5,\n  \"Out_Data_Type\": 3,\n"
                      "  \"Filename\": \"Routes\",\n  \"Math_Op\": 1,\n  \"Scale_Factor\": 1.5\n}",
                      "Routes.csv"},
        EntryLineCase{"Entry,0,7,Cars,PRE,2,Preload,BIN,BIN,sub", true, true,
                      "  \"Key\": \"Cars\",\n  \"In_Data_Type\": 4,\n  \"Out_Data_Type\": 4,\n"
                      "  \"Filename\": \"Preload\",\n  \"Math_Op\": 2,\n  \"Scale_Factor\": 2.0\n}",
                      "Preload.bin"},
        // A scaled line may leave out field 11 (its own fleet) or give NA.
        EntryLineCase{"Entry,1,0,Vans,SCA,0.5,NA,JSON,JSON,0,0", true, true,
                      "  \"Key\": \"Vans\",\n  \"In_Data_Type\": 3,\n  \"Out_Data_Type\": 3,\n"
                      "  \"Day_ID\": 0,\n  \"Time_ID\": 0,\n  \"UC_ID\": \"Vans\",\n"
                      "  \"Scale_Factor\": 0.5\n}",
                      "0|0|Vans"},
        EntryLineCase{"Entry,1,0,Vans,SCA,0.5,NA,BIN,JSON,0,6,NA", true, true,
                      "  \"Key\": \"Vans\",\n  \"In_Data_Type\": 4,\n  \"Out_Data_Type\": 3,\n"
                      "  \"Day_ID\": 0,\n  \"Time_ID\": 6,\n  \"UC_ID\": \"Vans\",\n"
                      "  \"Scale_Factor\": 0.5\n}",
                      "0|6|Vans"},
        EntryLineCase{"Entry,1,0,Vans,SCA,0.5,NA,JSON,JSON,0,0,vans", true, true, "", "0|0|Vans"},
        // Another fleet's output, or a data type outside 1 to 5, is refused.
        EntryLineCase{"Entry,1,0,Vans,SCA,0.5,NA,JSON,JSON,0,0,Cars", true, false, "", ""},
        EntryLineCase{"Entry,1,0,Vans,SCA,0.5,NA,XML,JSON,0,0", true, false, "", ""},
        EntryLineCase{"Entry,1,0,Vans,SCA,0.5,NA,JSON,JSON,0", true, false, "", ""},
        // Only field 8 matters to a zero action; empty fields vanish.
        EntryLineCase{"Entry,2,5,Cars,ZER,NA,NA,NA,BIN", true, true,
                      "  \"Key\": \"Cars\",\n  \"Out_Data_Type\": 4\n}", "UNDEFINED!"},
        EntryLineCase{"Entry,2,5,Cars,ZER,,,,BIN", true, false,
                      "  \"Key\": \"UNDEFINED!\",\n  \"Out_Data_Type\": 0\n}", ""},
        EntryLineCase{"Entry,2,5,Cars,ZER,NA,NA,NA", true, false, "", ""},
        // Basic and incremental lines read no modes.
        EntryLineCase{"Entry,0,1,Cars,BAS,2,OD,CSV,BIN", true, true,
                      "  \"Key\": \"Cars\",\n  \"In_Data_Type\": 5,\n  \"Out_Data_Type\": 4,\n"
                      "  \"Assign_Mode\": 0,\n  \"Post_Mode\": 1,\n  \"Update_Mode\": 4,\n"
                      "  \"Split_Count\": 1,\n  \"Filename\": \"OD\",\n  \"Scale_Factor\": 2.0\n}",
                      "OD.csv"},
        EntryLineCase{"Entry,0,1,Cars,INC,NA,OD,JSON,BIN,7", true, true,
                      "  \"Key\": \"Cars\",\n  \"In_Data_Type\": 3,\n  \"Out_Data_Type\": 4,\n"
                      "  \"Post_Mode\": 1,\n  \"Filename\": \"OD\",\n  \"Scale_Factor\": 0.0\n}",
                      "OD.json"},
        // Frank-Wolfe needs all 13 fields.
        EntryLineCase{"Entry,0,1,Cars,FWO,1,OD,BIN,JSON,30,15,0.0001", true, false, "", ""},
        EntryLineCase{"Entry,0,1,Cars,FWO,1,OD,BIN,JSON,30,15,0.0001,0.25", true, true,
                      "  \"Key\": \"Cars\",\n  \"In_Data_Type\": 4,\n  \"Out_Data_Type\": 3,\n"
                      "  \"Post_Mode\": 1,\n  \"Filename\": \"OD\",\n  \"Max_Iter\": 30,\n"
                      "  \"Lambda_Iter\": 15,\n  \"Conv_Crit\": 0.0001,\n  \"Lambda_Crit\": 0.25,\n"
                      "  \"Scale_Factor\": 1.0\n}",
                      "OD.bin"},
        // Input names that are unset or would leave the input folder.
        EntryLineCase{"Entry,0,7,Cars,PRE,1,undefined!,JSON,JSON", true, false, "", ""},
        EntryLineCase{"Entry,0,7,Cars,PRE,1,../Demand,JSON,JSON", true, false, "", ""},
        EntryLineCase{"Entry,0,7,Cars,PRE,1,in/Demand,JSON,JSON", true, false, "", ""},
        EntryLineCase{"Entry,0,7,Cars,PRE,1,Demand,MEM,JSON", true, true, "", "UNDEFINED!"},
        // A real that is not finite is a line error; NA reads as 0.
        EntryLineCase{"Entry,0,7,Cars,FIX,inf,Routes,CSV,JSON", true, false, "", ""},
        EntryLineCase{"Entry,0,7,Cars,FIX,1e999,Routes,CSV,JSON", true, false, "", ""},
        EntryLineCase{"Entry,0,7,Cars,FIX,-1e999,Routes,CSV,JSON", true, false, "", ""},
        EntryLineCase{"Entry,1,0,Vans,SCA,inf,NA,JSON,JSON,0,0", true, false, "", ""},
        EntryLineCase{"Entry,0,1,Cars,FWO,1,OD,BIN,JSON,30,15,1e999,0.25", true, false, "", ""},
        EntryLineCase{"Entry,0,7,Cars,FIX,1e-320,Routes,CSV,JSON", true, true, "", "Routes.csv"},
        // A whole number that does not fit 32 bits, or a negative one in an unsigned field, is
        // a line error too (never 0 or a wrapped value).
        EntryLineCase{"Entry,4294967296,7,Cars,FIX,1,Routes,CSV,JSON", true, false, "", ""},
        EntryLineCase{"Entry,0,-2147483649,Cars,FIX,1,Routes,CSV,JSON", true, false, "", ""},
        EntryLineCase{"Entry,1,0,Vans,SCA,0.5,NA,JSON,JSON,4294967296,0", true, false, "", ""},
        EntryLineCase{"Entry,1,0,Vans,SCA,0.5,NA,JSON,JSON,0,-1", true, false, "", ""},
        EntryLineCase{"Entry,0,1,Cars,FWO,1,OD,BIN,JSON,-30,15,0.0001,0.25", true, false, "", ""},
        EntryLineCase{"Entry,0,1,Cars,FWO,1,OD,BIN,JSON,30,2147483648,0.0001,0.25", true, false, "",
                      ""},
        // Codes that make no entry.
        EntryLineCase{"Entry,0,7,Cars,NA,1,Routes,CSV,JSON", false, false, "", ""},
        EntryLineCase{"Entry,0,7,Cars,MOD,1,Routes,CSV,JSON", false, false, "", ""}),
    rtc_test::NameByMember<&EntryLineCase::line>());

// A line that is empty or stops after field 6 is refused before any field is stored, so the key
// set by hand and the default file name stay.
TEST(EntryLinesEdges, ShortOrEmptyLinesLeaveTheEntryUnchanged) {
  FixedRouteAssignmentEntry entry;
  entry.Key = "Vans";
  EXPECT_FALSE(entry.InitialiseFromCSV(""));
  EXPECT_FALSE(entry.InitialiseFromCSV("Entry,0,7,Cars,FIX,1.5,Routes"));
  EXPECT_EQ(entry.Key, "Vans");
  EXPECT_EQ(entry.Filename, "UNDEFINED!");

  // Codes are signed 32-bit fields widened to 64 bits.
  ZeroAssignmentEntry zero;
  EXPECT_TRUE(zero.InitialiseFromCSV("Entry,-1,3,Cars,ZER,NA,NA,NA,JSON"));
  // -1 as a signed 32-bit value, widened with its sign, sets all 64 bits.
  EXPECT_EQ(zero.ID1, 0xffffffffffffffffULL);
  EXPECT_EQ(zero.ID2, 3u);
}

// ---- JSON form --------------------------------------------------------------------------

TEST(EntryJSON, EveryKindReadsBackWhatItWrote) {
  FixedRouteAssignmentEntry fix;
  // Values are set through CSV lines and by hand so that the round trip carries members that
  // differ from the defaults.
  ASSERT_TRUE(fix.InitialiseFromCSV("Entry,3,17,Cars,FIX,2.25,Routes,CSV,BIN,LAD"));
  PreloadAssignmentEntry pre;
  ASSERT_TRUE(pre.InitialiseFromCSV("Entry,3,17,Cars,PRE,0.5,Load,BIN,JSON,DIV"));
  ScaledAssignmentEntry sca;
  ASSERT_TRUE(sca.InitialiseFromCSV("Entry,1,4,Vans,SCA,1.75,NA,BIN,BIN,0,9"));
  ZeroAssignmentEntry zer;
  ASSERT_TRUE(zer.InitialiseFromCSV("Entry,6,23,HGV,ZER,NA,NA,NA,JSON"));
  BasicAssignmentEntry bas;
  ASSERT_TRUE(bas.InitialiseFromCSV("Entry,0,0,Cars,BAS,3,OD,JSON,JSON"));
  bas.Assign_Mode = 4;
  bas.Post_Mode = 3;
  bas.Update_Mode = 2;
  bas.Split_Count = 5;
  IncrementalAssignmentEntry inc;
  ASSERT_TRUE(inc.InitialiseFromCSV("Entry,0,0,Cars,INC,3,OD,JSON,JSON"));
  inc.Post_Mode = 2;
  FrankWolfeAssignmentEntry fwo;
  ASSERT_TRUE(fwo.InitialiseFromCSV("Entry,0,0,Cars,FWO,0.3,OD,CSV,JSON,50,25,1e-05,0.002"));
  // A value with bits above 32 shows that the JSON form keeps all 64 bits of ID1.
  fwo.ID1 = 0xffffffffffULL;  // beyond 32 bits

  const BaseTrafficEntry* entries[] = {&fix, &pre, &sca, &zer, &bas, &inc, &fwo};
  // Each entry is written, read into a new object of the kind named by its type, and written
  // again; equal text means every written member was read back. In_Data_Type is compared on its
  // own because the zero action's JSON leaves it out.
  for (const BaseTrafficEntry* written : entries) {
    SCOPED_TRACE(written->GetTypeName());
    const std::string text = JSONOf(*written);
    const std::unique_ptr<BaseTrafficEntry> read =
        BaseTrafficEntryManagerAllocationFunction{}(written->GetTypeName());
    ASSERT_TRUE(read->ReadFromJSON(text));
    EXPECT_EQ(JSONOf(*read), text);
    EXPECT_EQ(read->In_Data_Type, written->In_Data_Type);
  }
}

TEST(EntryJSON, MembersAreMatchedInAnyCaseAndTakeOnlyTheirKindOfValue) {
  ScaledAssignmentEntry scaled;
  // Member names match in any case; unknown members, even nested arrays and objects, are skipped.
  // A member whose value is the wrong kind is skipped, so the second Day_ID "7" leaves the 5 read
  // earlier, Time_ID -1 leaves 0, and the whole number 2 leaves Scale_Factor at 1.0.
  ASSERT_TRUE(scaled.ReadFromJSON(
      R"({"Type": "ScaledAssignmentEntry", "id1": 2, "ID2": 18446744073709551615, "key": "Cars",
          "in_data_type": 3, "Out_Data_Type": 4, "Day_ID": 5, "Time_ID": -1, "UC_ID": "Cars",
          "Scale_Factor": 2, "Unknown": [1, {"a": 2}], "Day_ID": "7"})"));
  EXPECT_EQ(scaled.ID1, 2u);
  EXPECT_EQ(scaled.ID2, 0xffffffffffffffffULL);
  EXPECT_EQ(scaled.In_Data_Type, 3u);
  EXPECT_EQ(scaled.Out_Data_Type, 4u);
  EXPECT_EQ(scaled.Day_ID, 5u);
  EXPECT_EQ(scaled.Time_ID, 0u);        // a negative number is skipped
  EXPECT_EQ(scaled.Scale_Factor, 1.0);  // a whole number is not a real
  // A second read on the same object changes only the members it names; Day_ID 4294967296 is 2^32
  // and does not fit, so it stays 5.
  ASSERT_TRUE(scaled.ReadFromJSON(R"({"Scale_Factor": 2.0, "Day_ID": 4294967296})"));
  EXPECT_EQ(scaled.Scale_Factor, 2.0);
  EXPECT_EQ(scaled.Day_ID, 5u);  // beyond 32 bits: skipped

  // A zero action reads no input type; a scaled one without its own fleet
  // is refused.
  ZeroAssignmentEntry zero;
  // The zero action keeps In_Data_Type 1 even though the JSON gives 3.
  ASSERT_TRUE(zero.ReadFromJSON(R"({"Key": "Cars", "In_Data_Type": 3, "Out_Data_Type": 3})"));
  EXPECT_EQ(zero.In_Data_Type, 1u);
  ScaledAssignmentEntry other;
  EXPECT_FALSE(other.ReadFromJSON(
      R"({"Key": "Cars", "In_Data_Type": 3, "Out_Data_Type": 3, "UC_ID": "Vans"})"));
  EXPECT_FALSE(other.ReadFromJSON(R"({"Key": "Cars", "In_Data_Type": 3, "Out_Data_Type": 3)"));

  FrankWolfeAssignmentEntry fwo;
  // Lambda_Iter 8.0 is a real and is skipped, so it keeps its default of 20, while the differently
  // cased "lambda_crit" is still read.
  EXPECT_TRUE(fwo.ReadFromJSON(
      R"({"Key": "Cars", "In_Data_Type": 5, "Out_Data_Type": 3, "Filename": "OD", "Conv_Crit": 1e-6,
          "lambda_crit": 0.5, "Max_Iter": 9, "Lambda_Iter": 8.0, "Post_Mode": 2})"));
  EXPECT_EQ(fwo.Conv_Crit, 1e-6);
  EXPECT_EQ(fwo.Lambda_Crit, 0.5);
  EXPECT_EQ(fwo.Max_Iter, 9u);
  EXPECT_EQ(fwo.Lambda_Iter, 20u);  // a real is not an integer
  EXPECT_EQ(fwo.Post_Mode, 2u);
  // A file name that would leave the input folder makes the entry invalid.
  EXPECT_FALSE(fwo.ReadFromJSON(R"({"Filename": "..\\OD"})"));
}

// ---- Copy -------------------------------------------------------------------------------

TEST(EntryCopy, CopiesEveryFieldOfTheSameKindOnly) {
  FrankWolfeAssignmentEntry source;
  // Every member is set away from its default, and Post_Mode is also changed by hand, so the JSON
  // comparison shows each one was copied.
  ASSERT_TRUE(source.InitialiseFromCSV("Entry,2,9,Vans,FWO,0.75,OD,CSV,BIN,40,30,0.01,0.02"));
  source.Post_Mode = 3;
  FrankWolfeAssignmentEntry copy;
  copy.Copy(&source);
  EXPECT_EQ(JSONOf(copy), JSONOf(source));  // data types and scale factor included

  // Changing the copy's file name leaves the source's as it was, so the two hold separate strings.
  copy.Filename = "Other";
  EXPECT_EQ(source.Filename, "OD");

  ScaledAssignmentEntry scaled;
  ASSERT_TRUE(scaled.InitialiseFromCSV("Entry,1,4,Vans,SCA,1.75,NA,BIN,JSON,0,9"));
  ScaledAssignmentEntry scaledCopy;
  scaledCopy.Copy(&scaled);
  EXPECT_EQ(JSONOf(scaledCopy), JSONOf(scaled));

  // Null, itself and another kind: nothing changes.
  BasicAssignmentEntry basic;
  // The default JSON is taken before the calls; a null source, the entry itself and an entry of
  // another kind must all leave it unchanged.
  const std::string before = JSONOf(basic);
  basic.Copy(nullptr);
  basic.Copy(&basic);
  basic.Copy(&source);
  EXPECT_EQ(JSONOf(basic), before);
}
