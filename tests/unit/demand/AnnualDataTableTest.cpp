/*
 * Unit tests for AnnualDataTable, which holds one double per year over an inclusive range of
 * years, and for the manager that owns a keyed set of such tables. They cover resizing, lookup
 * outside the range, normalising, the text form with nine values per line and the JSON writing and
 * reading built on it, and the manager's file round trip. Tables are built with MakeTable and
 * turned into text with Written, and that text is also what the reading tests parse.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "demand/AnnualDataTable.h"
#include "demand/AnnualDataTableManager.h"

namespace {

using demand_test::ScratchFolder;

// Values fill the years from start upward; years beyond the vector keep the zeros the constructor
// gives them.
AnnualDataTable MakeTable(std::uint32_t start, std::uint32_t end, const std::vector<double>& values,
                          std::uint32_t precision = 2) {
  AnnualDataTable table(1, "Car", start, end, precision);
  table.SetName("Car");
  for (std::size_t i = 0; i < values.size(); ++i)
    table.SetValueAt(start + static_cast<std::uint32_t>(i), values[i]);
  return table;
}

// level sets the indentation depth: at 1, members are indented by two spaces, as in the expected
// text below.
std::string Written(const ModelObject& object, std::uint32_t level = 1) {
  std::ostringstream stream;
  EXPECT_TRUE(object.WriteToJSON(stream, level));
  return stream.str();
}

// A start after the end is not swapped: both become 0, no values are held, IsValid fails and
// lookups return AnnualDataNotSet.
TEST(AnnualDataTableTest, ReversedRangeMakesAnEmptyInvalidTable) {
  const AnnualDataTable table(0, "Car", 2050, 2008);
  EXPECT_EQ(table.GetStart(), 0U);
  EXPECT_EQ(table.GetEnd(), 0U);
  EXPECT_EQ(table.GetPrecision(), 2U);
  EXPECT_EQ(table.GetValueCount(), 0U);
  EXPECT_FALSE(table.IsValid());
  EXPECT_EQ(table.ValueAt(0), AnnualDataNotSet);
}

// New years copy the nearest edge value: extending the end repeats the last value and extending
// the start repeats the first. Moving the start past the end drags the end along and leaves a
// single zero rather than an edge value.
TEST(AnnualDataTableTest, WideningAndNarrowingKeepTheEdgeValues) {
  AnnualDataTable table = MakeTable(2049, 2050, {3, 4});
  table.SetEnd(2052);
  EXPECT_EQ(table.GetData(), (std::vector<double>{3, 4, 4, 4}));
  table.SetStart(2047);
  EXPECT_EQ(table.GetStart(), 2047U);
  EXPECT_EQ(table.GetData(), (std::vector<double>{3, 3, 3, 4, 4, 4}));
  table.SetStart(2049);
  EXPECT_EQ(table.GetData(), (std::vector<double>{3, 4, 4, 4}));
  table.SetEnd(2050);
  EXPECT_EQ(table.GetData(), (std::vector<double>{3, 4}));
  table.SetStart(2060);
  EXPECT_EQ(table.GetStart(), 2060U);
  EXPECT_EQ(table.GetEnd(), 2060U);
  EXPECT_EQ(table.GetData(), (std::vector<double>{0.0}));
}

// Years are checked against both bounds; -1 cast to unsigned becomes the largest year and is
// refused like any other, and the data stays unchanged.
TEST(AnnualDataTableTest, LookUpOutsideTheRangeIsNotSet) {
  AnnualDataTable table = MakeTable(2018, 2020, {1, 2, 3});
  EXPECT_EQ(table.ValueAt(2020), 3.0);
  EXPECT_EQ(table.ValueAt(2021), AnnualDataNotSet);
  EXPECT_EQ(table.ValueAt(2017), AnnualDataNotSet);
  EXPECT_FALSE(table.SetValueAt(2021, 9.0));
  EXPECT_FALSE(table.SetValueAt(static_cast<std::uint32_t>(-1), 9.0));
  EXPECT_EQ(table.GetData(), (std::vector<double>{1, 2, 3}));
}

// Values are divided by their sum only when it is positive: {1, 3} sums to 4 and gives 0.25 and
// 0.75, {-1, 3} sums to 2 and gives -0.5 and 1.5, while a sum of 0 leaves the data and returns
// false.
TEST(AnnualDataTableTest, NormaliseDividesByAPositiveSumOnly) {
  struct Case {
    std::vector<double> values;
    bool result;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {{0, 0, 0}, false, {0, 0, 0}},
      {{1, 3}, true, {0.25, 0.75}},
      {{-1, 3}, true, {-0.5, 1.5}},
      {{-1, 1}, false, {-1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    AnnualDataTable table =
        MakeTable(2000, 2000 + static_cast<std::uint32_t>(c.values.size()) - 1, c.values);
    EXPECT_EQ(table.Normalise(), c.result);
    EXPECT_EQ(table.GetData(), c.expected);
  }
}

// Values are printed with the precision as the number of decimal places, nine to a line, and every
// line but the last ends with a comma so the lines join into one list. A reversed range gives no
// lines and empties the vector.
TEST(AnnualDataTableTest, DataLinesHoldNineValuesEach) {
  std::vector<std::string> lines;
  EXPECT_EQ(MakeTable(0, 8, {1, 2, 3, 4, 5, 6, 7, 8, 9}).GetDataLines(lines), 1U);
  EXPECT_EQ(lines, (std::vector<std::string>{"1.00,2.00,3.00,4.00,5.00,6.00,7.00,8.00,9.00"}));

  EXPECT_EQ(MakeTable(0, 9, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}).GetDataLines(lines), 2U);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"1.00,2.00,3.00,4.00,5.00,6.00,7.00,8.00,9.00,", "10.00"}));

  EXPECT_EQ(AnnualDataTable(0, "Car", 0, 17, 0).GetDataLines(lines), 2U);
  EXPECT_EQ(lines.front(), "0,0,0,0,0,0,0,0,0,");
  EXPECT_EQ(lines.back(), "0,0,0,0,0,0,0,0,0");

  EXPECT_EQ(AnnualDataTable(0, "Car", 1, 0).GetDataLines(lines), 0U);
  EXPECT_TRUE(lines.empty());
}

// Data_Count is the number of values, not of lines; an empty table writes an empty Data array.
TEST(AnnualDataTableTest, WritesItsJSONForm) {
  const std::string expected =
      "{\n"
      "  \"Type\": \"AnnualDataTable\",\n"
      "  \"ID1\": 1,\n"
      "  \"ID2\": 0,\n"
      "  \"Key\": \"Car\",\n"
      "  \"Name\": \"Car\",\n"
      "  \"Start\": 2018,\n"
      "  \"End\": 2019,\n"
      "  \"Precision\": 2,\n"
      "  \"UseSci\": false,\n"
      "  \"Data_Count\": 2,\n"
      "  \"Data\": [\n"
      "    \"0.50,0.25\"\n"
      "  ]\n"
      "}";
  EXPECT_EQ(Written(MakeTable(2018, 2019, {0.5, 0.25})), expected);

  AnnualDataTable empty(0, "Car", 1, 0);
  EXPECT_NE(Written(empty).find("  \"Data\": []\n}"), std::string::npos);
}

// Output written at level 2 reads back the same, so indentation depth does not affect reading;
// each member checked below survives the round trip.
TEST(AnnualDataTableTest, ReadsBackWhatItWrote) {
  AnnualDataTable written =
      MakeTable(2018, 2029, {0.5, 0.25, 1, 2, 3, 4, 5, 6, 7, 8, 9, AnnualDataNotSet}, 3);
  written.SetUseSci(true);
  written.ID2 = 7;

  AnnualDataTable read;
  ASSERT_TRUE(read.ReadFromJSON(Written(written, 2)));
  EXPECT_EQ(read.Key, "Car");
  EXPECT_EQ(read.ID1, 1U);
  EXPECT_EQ(read.ID2, 7U);
  EXPECT_EQ(read.GetName(), "Car");
  EXPECT_EQ(read.GetStart(), 2018U);
  EXPECT_EQ(read.GetEnd(), 2029U);
  EXPECT_EQ(read.GetPrecision(), 3U);
  EXPECT_TRUE(read.GetUseSci());
  // The not-set value travels as "NA" and comes back as 0.0.
  EXPECT_EQ(read.GetData(), (std::vector<double>{0.5, 0.25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0.0}));
}

// A default-constructed table has precision 9, which failing cases keep. Data comes either as the
// Data array of text lines, which may break anywhere between values, or as one DataString, and
// either must give exactly one value per year. Any other array member makes the read fail, as do a
// Start or End outside the model's years.
TEST(AnnualDataTableTest, JSONMembersThatAreReadOrRefused) {
  struct Case {
    const char* name;
    std::string text;
    bool result;
    std::uint32_t precision;
    std::vector<double> data;
  };
  const std::string head = R"({"Key": "Car", "Start": 2000, "End": 2002, )";
  const Case cases[] = {
      {"precision capped",
       head + R"("Precision": 40, "Data_Count": 3, "Data": ["1,2,3"]})",
       true,
       16,
       {1, 2, 3}},
      {"negative precision ignored",
       head + R"("Precision": -1, "Data_Count": 3, "Data": ["1,", "2,3"]})",
       true,
       9,
       {1, 2, 3}},
      {"DataString with an empty piece", head + R"("DataString": "1,,3"})", true, 9, {1, 0, 3}},
      {"DataString of the wrong count", head + R"("DataString": "1,2"})", false, 9, {}},
      {"Data shorter than the range",
       head + R"("Data_Count": 2, "Data": ["1,2"]})",
       false,
       9,
       {1, 2}},
      {"an empty Data array", head + R"("Data_Count": 0, "Data": []})", false, 9, {}},
      // The data array flag stays set after "Data": later members other than
      // the identifiers are not applied.
      {"members after Data",
       head + R"("Data_Count": 3, "Data": ["1,2,3"], "Precision": 5, "Start": 2001})",
       true,
       9,
       {1, 2, 3}},
      {"another array member",
       head + R"("Fleets": ["A"], "Data_Count": 3, "Data": ["1,2,3"]})",
       false,
       9,
       {}},
      {"an index beyond the model's range", R"({"Key": "Car", "End": 4000000000})", false, 9, {}},
      {"a start beyond the model's range", R"({"Key": "Car", "Start": 2051})", false, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnnualDataTable table;
    EXPECT_EQ(table.ReadFromJSON(c.text), c.result);
    EXPECT_EQ(table.GetPrecision(), c.precision);
    // A failed read's data is compared only where a case lists values, as with the short Data
    // array that is kept as read.
    if (c.result || !c.data.empty()) {
      EXPECT_EQ(table.GetData(), c.data);
    }
  }
}

// The two passes swap the keys of the all-ones table and the all-zero table, and the result is
// false either way; an empty manager also reports false.
TEST(AnnualDataTableManagerTest, NormaliseAllFailsWhenAnyTableFails) {
  for (const bool zerosFirst : {false, true}) {
    SCOPED_TRACE(zerosFirst);
    AnnualDataTableManager manager;
    auto ones = std::make_unique<AnnualDataTable>(1, zerosFirst ? "B" : "A", 2000, 2001);
    ones->Fill(1.0);
    // release() passes the raw pointer to AddObject, after which the unique_ptr no longer deletes
    // it.
    manager.AddObject(ones.release());
    manager.AddObject(
        std::make_unique<AnnualDataTable>(2, zerosFirst ? "A" : "B", 2000, 2001).release());
    EXPECT_FALSE(manager.NormaliseAll());
  }
  AnnualDataTableManager empty;
  EXPECT_FALSE(empty.NormaliseAll());
}

TEST(AnnualDataTableManagerTest, ReadsAFileThatBreaksOffAfterItsLastElement) {
  AnnualDataTableManager written;
  auto car = std::make_unique<AnnualDataTable>(1, "Car", 2018, 2019);
  car->Fill(0.5);
  written.AddObject(car.release());
  written.AddObject(std::make_unique<AnnualDataTable>(2, "HGV", 2018, 2019).release());
  ScratchFolder folder;
  const std::string path = folder.PathOf("tables.json");
  ASSERT_TRUE(written.WriteToFile(path));

  // Cutting the text at its last ']' drops that bracket and everything after it, yet the manager
  // still reads the tables written before the cut.
  std::string text = demand_test::ReadWholeFile(path);
  const std::size_t cut = text.rfind(']');
  ASSERT_NE(cut, std::string::npos);
  const std::string truncated = folder.Write("truncated.json", text.substr(0, cut));

  AnnualDataTableManager read;
  EXPECT_TRUE(read.ReadFromFile(path));
  EXPECT_EQ(read.Objects.size(), 2U);
  EXPECT_TRUE(read.ReadFromFile(truncated));
  // The table was stored under "Car", so finding it as "car" shows that key lookup ignores case.
  EXPECT_EQ(read.GetObject("car").Lock()->ValueAt(2019), 0.5);
  EXPECT_FALSE(read.ReadFromFile(folder.PathOf("missing.json")));
}

// Without Start and End the table covers 2008 to 2050, 43 years, so 43 values fit and value 42
// lands on 2050. A two-value element fails that count, and an empty type name is refused; neither
// adds an object.
TEST(AnnualDataTableManagerTest, ElementWithoutARangeTakesTheDefaultYears) {
  AnnualDataTableManager manager;
  std::string values;
  for (int i = 0; i < 43; ++i) values += (i == 0 ? "" : ",") + std::to_string(i);
  EXPECT_TRUE(manager.AddObjectFromJSON(
      "AnnualDataTable", R"({"Key": "Car", "Data_Count": 43, "Data": [")" + values + "\"]}"));
  const StrongPtr<AnnualDataTable> table = manager.GetObject("Car").Lock();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->GetStart(), 2008U);
  EXPECT_EQ(table->GetEnd(), 2050U);
  EXPECT_EQ(table->ValueAt(2050), 42.0);
  EXPECT_FALSE(manager.AddObjectFromJSON("AnnualDataTable",
                                         R"({"Key": "HGV", "Data_Count": 2, "Data": ["1,2"]})"));
  EXPECT_FALSE(manager.AddObjectFromJSON(
      "", R"({"Key": "LGV", "Data_Count": 43, "Data": [")" + values + "\"]}"));
  EXPECT_EQ(manager.Objects.size(), 1U);
}

}  // namespace
