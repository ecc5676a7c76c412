/*
 * Tests the pollutant unit record and its manager: a single unit's defaults and validity rules,
 * reading the five-column CSV table into units keyed by pollutant, the error lines and emptying
 * that follow a bad or unreadable table, and the JSON write, read and copy paths. Tables come from
 * shared fixture files through FixturePath or from text written into a TemporaryFolder. Failures
 * are checked against MessageLines(units). Lookups go through FindObject(...).Lock(), whose
 * StrongPtr is null when no unit has the key.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EmissionsTestSupport.h"
#include "emissions/PollutantUnit.h"
#include "emissions/PollutantUnitManager.h"

namespace {

using emissions_test::FixturePath;
using emissions_test::MessageLines;
using rtc_test::TemporaryFolder;

// The five column names every table here starts with; a header with any other field count fails
// the read before any unit line, as the header-of-four and header-of-six cases show.
const std::string Header = "Pollutant,Units,Scale_Factor,Precision,Use_Sci\n";
// Follows the error line whenever a line of the table is rejected; a file that cannot be opened
// gives no such line (see MissingOrEmptyTableIsReportedAlone).
const std::string Cleared =
    "[INFO] : PollutantUnitManager::ReadFromCSV() - Clearing PollutantUnitManager contents after "
    "failed load!";

// Adds the level and the reporting method to an expected error text, so cases list only the part
// after the dash.
std::string Error(const std::string& text) {
  return "[ERROR!] : PollutantUnitManager::ReadFromCSV() - " + text;
}

TEST(PollutantUnitTest, DefaultsAndValidity) {
  const PollutantUnit unit;
  EXPECT_EQ(unit.Key, "UNDEFINED!");
  EXPECT_EQ(unit.Units, "UNDEFINED!");
  EXPECT_FALSE(unit.UseSci);
  EXPECT_EQ(unit.Precision, 4U);
  EXPECT_EQ(unit.ScaleFactor, 1.0);
  EXPECT_EQ(unit.ID1, 0U);
  EXPECT_EQ(unit.GetTypeName(), "PollutantUnit");
  // "UNDEFINED!" is a key like any other for a unit.
  EXPECT_TRUE(unit.IsValid());

  // Each case changes one member of an otherwise valid unit, so the table spells out what IsValid
  // requires: a non-empty key, a scale factor above zero and not NaN, and a precision of at most
  // 8.
  struct Case {
    const char* name;
    std::string key;
    double scale;
    std::uint32_t precision;
    bool valid;
  };
  const Case cases[] = {
      {"empty key", "", 1.0, 4, false},          {"zero scale", "NOx", 0.0, 4, false},
      {"negative scale", "NOx", -1.0, 4, false}, {"NaN scale", "NOx", std::nan(""), 4, false},
      {"precision 8", "NOx", 0.5, 8, true},      {"precision 9", "NOx", 0.5, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PollutantUnit candidate(c.scale);
    candidate.Key = c.key;
    candidate.Precision = c.precision;
    EXPECT_EQ(candidate.IsValid(), c.valid);
  }
}

// The summary fixture holds four units; GetKeys fills the vector and returns how many keys it put
// there.
TEST(PollutantUnitTest, TableReadsEveryUnit) {
  PollutantUnitManager units;
  ASSERT_TRUE(units.ReadFromCSV(FixturePath("Pollutant_units_summary.csv")));
  EXPECT_TRUE(units.Records.empty());
  std::vector<std::string> keys;
  EXPECT_EQ(units.GetKeys(keys), 4U);
  // Noise comes before NOx here, which a case-sensitive order would reverse, so the keys come back
  // ordered without regard to case.
  EXPECT_EQ(keys, (std::vector<std::string>{"CO2", "Noise", "NOx", "PM10"}));

  // Found without regard to case, as the pollutant names of -pols and the tables are.
  const StrongPtr<PollutantUnit> nox = units.FindObject("nox").Lock();
  ASSERT_TRUE(nox);
  EXPECT_EQ(nox->Units, "kg");
  EXPECT_DOUBLE_EQ(nox->ScaleFactor, 0.001);
  EXPECT_EQ(nox->Precision, 4U);
  EXPECT_FALSE(nox->UseSci);

  const StrongPtr<PollutantUnit> pm10 = units.FindObject("PM10").Lock();
  ASSERT_TRUE(pm10);
  EXPECT_EQ(pm10->Units, "g, total");  // quotes keep a field whole
  EXPECT_TRUE(pm10->UseSci);
  const StrongPtr<PollutantUnit> co2 = units.FindObject("CO2").Lock();
  ASSERT_TRUE(co2);
  EXPECT_DOUBLE_EQ(co2->ScaleFactor, 1e-6);
  EXPECT_TRUE(co2->UseSci);
}

TEST(PollutantUnitTest, HeaderOnlyTableReadsAsNoUnits) {
  PollutantUnitManager units;
  EXPECT_TRUE(units.ReadFromCSV(FixturePath("Pollutant_units_header_only.csv")));
  EXPECT_TRUE(units.Objects.empty());
  EXPECT_TRUE(units.Records.empty());
}

TEST(PollutantUnitTest, NotationIsSetByTheWordTrueOnly) {
  TemporaryFolder folder;
  // Eight units that differ only in Use_Sci, and H also in its precision. Only the word true, in
  // any letter case, sets UseSci; 1, yes, T and a word containing true all leave it false.
  const std::string path = folder.Write("units.csv", Header +
                                                         "A,g,1.0,4,true\n"
                                                         "B,g,1.0,4,True\n"
                                                         "C,g,1.0,4,TRUE\n"
                                                         "D,g,1.0,4,1\n"
                                                         "E,g,1.0,4,yes\n"
                                                         "F,g,1.0,4,T\n"
                                                         "G,g,1.0,4,untrue\n"
                                                         "H,g,1.0,NA,false\n");
  PollutantUnitManager units;
  ASSERT_TRUE(units.ReadFromCSV(path));
  const std::pair<const char*, bool> expected[] = {{"A", true},  {"B", true},  {"C", true},
                                                   {"D", false}, {"E", false}, {"F", false},
                                                   {"G", false}, {"H", false}};
  for (const auto& [key, useSci] : expected) {
    SCOPED_TRACE(key);
    const StrongPtr<PollutantUnit> unit = units.FindObject(key).Lock();
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->UseSci, useSci);
  }
  // "NA" as the precision reads as 0 decimals.
  EXPECT_EQ(units.FindObject("H").Lock()->Precision, 0U);
}

// Every bad line ends the read: the units before it are dropped and the
// manager reports why, then that it was cleared.
TEST(PollutantUnitTest, BadLinesFailTheWholeTable) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string good = "NOx,g,1.0,4,false\n";
  // NOX after NOx fails as a duplicate add rather than as an invalid unit, so the manager compares
  // keys without regard to case when adding.
  const Case cases[] = {
      {"zero scale", Header + good + "PM10,g,0,4,false\n",
       "Line 3, Created PollutantUnit object is invalid!"},
      {"negative scale", Header + "PM10,g,-0.5,4,false\n",
       "Line 2, Created PollutantUnit object is invalid!"},
      {"NA scale", Header + good + "PM10,g,na,4,false\n",
       "Line 3, Created PollutantUnit object is invalid!"},
      {"precision 9", Header + "PM10,g,1.0,9,false\n",
       "Line 2, Created PollutantUnit object is invalid!"},
      {"negative precision", Header + "PM10,g,1.0,-1,false\n",
       "Line 2, Created PollutantUnit object is invalid!"},
      // Digits beyond 32 bits are no precision, not 0.
      {"precision beyond 32 bits", Header + good + "PM10,g,1.0,4294967296,false\n",
       "Line 3, Created PollutantUnit object is invalid!"},
      {"same name again", Header + good + "PM10,g,1.0,4,false\n" + "NOx,g,2.0,4,false\n",
       "Line 4, Failed to add PollutantUnit object!"},
      {"same name in another case", Header + good + "NOX,kg,1.0,4,false\n",
       "Line 3, Failed to add PollutantUnit object!"},
      {"four fields", Header + good + "PM10,g,1.0,4\n", "Line 3, Read 4 fields, but expected 5!"},
      {"six fields", Header + "PM10,g,1.0,4,false,x\n", "Line 2, Read 6 fields, but expected 5!"},
      {"header of four", "Pollutant,Units,Scale_Factor,Precision\n" + good,
       "Read 4 fields from header line, but expected 5!"},
      {"header of six", "Pollutant,Units,Scale_Factor,Precision,Use_Sci,Note\n" + good,
       "Read 6 fields from header line, but expected 5!"},
      {"blank lines only", "\r\n\r\n", "Failed to read header line!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    PollutantUnitManager units;
    EXPECT_FALSE(units.ReadFromCSV(folder.Write("units.csv", c.text)));
    EXPECT_TRUE(units.Objects.empty());
    // Exactly two lines: the error naming the cause, then the notice that the manager was cleared.
    EXPECT_EQ(MessageLines(units), (std::vector<std::string>{Error(c.message), Cleared}));
  }
}

TEST(PollutantUnitTest, MissingOrEmptyTableIsReportedAlone) {
  TemporaryFolder folder;
  // PathOf only names a path in the folder, so this file does not exist, while the second one
  // exists with no content.
  const std::string missing = folder.PathOf("Pollutant_units_summary.csv");
  const std::string empty = folder.Write("Pollutant_units_hourly.csv", "");
  // The system refused the missing one and says why; the empty one is the parser's refusal.
  const std::pair<std::string, std::string> cases[] = {{missing, " - No such file or directory"},
                                                       {empty, ""}};
  for (const auto& [path, reason] : cases) {
    SCOPED_TRACE(path);
    PollutantUnitManager units;
    // Loading a good table first shows that a failed read empties the manager instead of keeping
    // the earlier units.
    ASSERT_TRUE(units.ReadFromCSV(FixturePath("Pollutant_units_summary.csv")));
    EXPECT_FALSE(units.ReadFromCSV(path));
    EXPECT_TRUE(units.Objects.empty());
    // Only the open failure is reported, with no clearing line; only the missing file carries the
    // system's reason after the path.
    EXPECT_EQ(
        MessageLines(units),
        (std::vector<std::string>{Error("Failed to open '" + path + "' file" + reason + "!")}));
  }
}

TEST(PollutantUnitTest, ManagerFileRoundTrip) {
  PollutantUnitManager units;
  ASSERT_TRUE(units.ReadFromCSV(FixturePath("Pollutant_units_summary.csv")));
  TemporaryFolder folder;
  const std::string path = folder.PathOf("units.json");
  ASSERT_TRUE(units.WriteToFile(path));

  PollutantUnitManager reread;
  ASSERT_TRUE(reread.ReadFromFile(path));
  ASSERT_EQ(reread.Objects.size(), units.Objects.size());
  for (const auto& [key, unit] : units.Objects) {
    SCOPED_TRACE(key);
    const StrongPtr<PollutantUnit> back = reread.FindObject(key).Lock();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Key, unit->Key);
    EXPECT_EQ(back->Units, unit->Units);
    EXPECT_EQ(back->Precision, unit->Precision);
    EXPECT_EQ(back->UseSci, unit->UseSci);
    EXPECT_EQ(back->ScaleFactor, unit->ScaleFactor);
  }
}

TEST(PollutantUnitTest, JSONFormAndReader) {
  PollutantUnit unit(0.25);
  unit.Key = "NOx";
  unit.Units = "g/h";
  unit.Precision = 3;
  unit.UseSci = true;
  std::ostringstream text;
  // With level 1 the members are indented two spaces and the closing brace starts its line; the
  // members come in a fixed order from Type and the two IDs to ScaleFactor.
  ASSERT_TRUE(unit.WriteToJSON(text, 1));
  EXPECT_EQ(text.str(),
            "{\n  \"Type\": \"PollutantUnit\",\n  \"ID1\": 0,\n  \"ID2\": 0,\n  \"Key\": \"NOx\",\n"
            "  \"Units\": \"g/h\",\n  \"Precision\": 3,\n  \"UseSci\": true,\n"
            "  \"ScaleFactor\": 0.25\n}");

  // A whole-number scale factor is read like any other number; a negative
  // precision is not a precision.
  PollutantUnit read;
  // Member names match without regard to case and the integer 1000 is taken as a double; the
  // precision of -2 is passed over, so the default of 4 stays.
  EXPECT_TRUE(read.ReadFromJSON(
      R"({"key": "PM10", "UNITS": "kg", "ScaleFactor": 1000, "Precision": -2, "usesci": true})"));
  EXPECT_EQ(read.Key, "PM10");
  EXPECT_EQ(read.Units, "kg");
  EXPECT_EQ(read.ScaleFactor, 1000.0);
  EXPECT_EQ(read.Precision, 4U);
  EXPECT_TRUE(read.UseSci);
  // A zero scale factor fails the read as it fails IsValid, and so does text cut off after a
  // member name.
  EXPECT_FALSE(read.ReadFromJSON(R"({"Key": "PM10", "ScaleFactor": 0.0})"));
  EXPECT_FALSE(read.ReadFromJSON(R"({"Key": )"));
}

TEST(PollutantUnitTest, CopyTakesEveryMember) {
  PollutantUnit source(0.5);
  source.Key = "NOx";
  source.ID1 = 7;
  source.Units = "kg";
  source.Precision = 2;
  source.UseSci = true;
  PollutantUnit target;
  target.Copy(&source);
  EXPECT_EQ(target.Key, "NOx");
  EXPECT_EQ(target.ID1, 7U);
  EXPECT_EQ(target.Units, "kg");
  EXPECT_EQ(target.Precision, 2U);
  EXPECT_TRUE(target.UseSci);
  EXPECT_EQ(target.ScaleFactor, 0.5);

  // The manager's full copy goes through it.
  PollutantUnitManager units;
  ASSERT_TRUE(units.ReadFromCSV(FixturePath("Pollutant_units_summary.csv")));
  PollutantUnitManager copied;
  // CopyObjects builds new units instead of sharing them: the same values sit at a different
  // address.
  ASSERT_TRUE(copied.CopyObjects(units));
  EXPECT_EQ(copied.FindObject("PM10").Lock()->Units, "g, total");
  EXPECT_NE(copied.FindObject("PM10").Lock().Get(), units.FindObject("PM10").Lock().Get());
}

}  // namespace
