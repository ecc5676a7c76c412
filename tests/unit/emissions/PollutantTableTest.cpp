/*
 * Tests PollutantTable and PollutantTableManager. A PollutantTable is a flat array of values
 * indexed by year, four keyed dimensions (vehicle, road type, loading, gradient) and speed bin;
 * the manager reads and writes a file of such tables. The helpers build a 180-value table whose
 * value at each position equals that position, plus JSON text for single tables and for manager
 * files, so every look-up can be checked by its value. The tests cover the defaults, index
 * arithmetic and misses, how the setters clamp and refuse (every refusal empties the data), JSON
 * round trips in any member order, file-name parsing, and manager read failures with their
 * messages.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EmissionsTestSupport.h"
#include "emissions/PollutantTable.h"
#include "emissions/PollutantTableManager.h"

namespace {

using emissions_test::FixturePath;
using emissions_test::MessageLines;
using emissions_test::ReadWholeFile;
using rtc_test::TemporaryFolder;

// "0,1,2,...,n-1": value i at position i.
std::string Counting(std::uint32_t n) {
  // Leaves a trailing comma after the last value, which SetData accepts.
  std::string text;
  for (std::uint32_t i = 0; i < n; ++i) text += std::to_string(i) + ",";
  return text;
}

// Years 2015..2017, vehicles Car (0) and HGV (1), road types Urban (0),
// Rural (1) and Motorway (2), the loading All, gradients Flat (0) and Up (1),
// speed bins 10, 30, 50, 70, 90: 180 values, value i at position i.
PollutantTable MakeTable() {
  // EXPECT rather than ASSERT, so a failing setter is reported while the table is still returned.
  // SetData comes last because each layout setter resizes the data: 3 years × 2 × 3 × 1 × 2 × 5
  // bins gives 180 values.
  PollutantTable table;
  table.Key = "Baseline";
  EXPECT_TRUE(table.SetStartYear(2015));
  EXPECT_TRUE(table.SetEndYear(2017));
  EXPECT_TRUE(table.SetSpeedBins(10, 100, 20));
  EXPECT_TRUE(table.SetDimensionKeys(PollutantTable::VehicleDimension, "Car,HGV", 2));
  EXPECT_TRUE(table.SetDimensionKeys(PollutantTable::RoadTypeDimension, "Urban,Rural,Motorway", 3));
  EXPECT_TRUE(table.SetDimensionKeys(PollutantTable::LoadingDimension, "All", 1));
  EXPECT_TRUE(table.SetDimensionKeys(PollutantTable::GradientDimension, "Flat,Up", 2));
  EXPECT_TRUE(table.SetData(Counting(180), 180));
  return table;
}

// One table's JSON object with the given members in the given order.
std::string TableObject(const std::vector<std::string>& members) {
  // Every object carries the same Key "Baseline"; the tests edit that key where two tables must
  // differ.
  std::string text = "{\"Type\": \"PollutantTable\", \"Key\": \"Baseline\"";
  for (const std::string& member : members) text += ", " + member;
  return text + "}";
}

// A manager file of the given table objects with the given count.
std::string ManagerFile(std::uint32_t count, const std::vector<std::string>& objects) {
  // The count is passed separately so a test can state one that does not match the objects.
  std::string text = "{\"Object_Count\": " + std::to_string(count) + ", \"Objects\": [";
  for (std::size_t i = 0; i < objects.size(); ++i) text += (i == 0 ? "" : ", ") + objects[i];
  return text + "]}";
}

// The defaults give 51 years (2000–2050) and 28 speed bins (5 to 140 in steps of 5). Each
// dimension holds the single key "1" at position 0, so the table has 51 × 28 = 1428 values. The
// first index step is the total; the rest are the strides of year, vehicle, road type, loading and
// gradient.
TEST(PollutantTableTest, DefaultTable) {
  const PollutantTable table;
  EXPECT_EQ(table.GetTypeName(), "PollutantTable");
  EXPECT_EQ(table.Key, "UNDEFINED!");
  EXPECT_EQ(table.GetStartYear(), 2000U);
  EXPECT_EQ(table.GetEndYear(), 2050U);
  EXPECT_EQ(table.GetMinSpeed(), 5U);
  EXPECT_EQ(table.GetMaxSpeed(), 140U);
  EXPECT_EQ(table.GetSpeedStep(), 5U);
  EXPECT_EQ(table.GetAddMode(), 2U);
  EXPECT_EQ(table.GetPrecision(), 4U);
  EXPECT_FALSE(table.GetUseSci());
  EXPECT_EQ(table.GetUnits(), "UNDEFINED!");
  ASSERT_EQ(table.GetSpeedBins().size(), 28U);
  EXPECT_EQ(table.GetSpeedBins().front(), 5U);
  EXPECT_EQ(table.GetSpeedBins().back(), 140U);
  for (std::uint32_t d = 1; d <= 4; ++d) {
    SCOPED_TRACE(d);
    ASSERT_NE(table.GetDimensionKeys(d), nullptr);
    EXPECT_EQ(*table.GetDimensionKeys(d), (PollutantTable::KeyMap{{"1", 0}}));
  }
  EXPECT_EQ(table.GetDimensionKeys(0), nullptr);
  EXPECT_EQ(table.GetDimensionKeys(5), nullptr);
  EXPECT_EQ(table.GetData(), std::vector<double>(1428, 0.0));
  EXPECT_EQ(table.GetIndexSteps(), (std::array<std::uint32_t, 6>{1428, 28, 28, 28, 28, 28}));
  EXPECT_TRUE(table.IsValid());
  EXPECT_TRUE(table.Records.empty());
  // The caller's loading key "All" is no key of the default table.
  EXPECT_EQ(table.GetDataIndex(2020, "1", "1", "All", "1", 50), 1428U);
  // Year offset 20 times the year stride 28, plus speed 50 in bin (50 − 5) / 5 = 9, gives 569.
  EXPECT_EQ(table.GetDataIndex(2020, "1", "1", "1", "1", 50), 20U * 28 + 9);
}

// Every combination of keys, years and speeds finds its own value, at the
// position the layout gives (speed bin fastest, year slowest).
TEST(PollutantTableTest, IndexFollowsTheLayout) {
  const PollutantTable table = MakeTable();
  ASSERT_TRUE(table.IsValid());
  // Year stride 2·3·1·2·5 = 60, vehicle stride 30, road type 10, loading 10 (one key), gradient 5,
  // speed 1.
  EXPECT_EQ(table.GetIndexSteps(), (std::array<std::uint32_t, 6>{180, 60, 30, 10, 10, 5}));
  const std::vector<std::string> vehicles = {"Car", "HGV"};
  const std::vector<std::string> roadTypes = {"Urban", "Rural", "Motorway"};
  const std::vector<std::string> gradients = {"Flat", "Up"};
  std::set<std::uint32_t> seen;
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t v = 0; v < 2; ++v) {
      for (std::uint32_t r = 0; r < 3; ++r) {
        for (std::uint32_t g = 0; g < 2; ++g) {
          for (std::uint32_t b = 0; b < 5; ++b) {
            // The same strides written as nested products; the loading key is always position 0.
            const std::uint32_t expected = ((((y * 2 + v) * 3 + r) * 1 + 0) * 2 + g) * 5 + b;
            // The bin's lower bound and the last speed inside it.
            for (const std::uint32_t speed : {10 + 20 * b, b == 4 ? 100U : 29 + 20 * b}) {
              const std::uint32_t index = table.GetDataIndex(2015 + y, vehicles[v], roadTypes[r],
                                                             "All", gradients[g], speed);
              ASSERT_EQ(index, expected) << y << v << r << g << b << " speed " << speed;
              EXPECT_EQ(table.GetValue(index), static_cast<double>(expected));
            }
            seen.insert(expected);
          }
        }
      }
    }
  }
  EXPECT_EQ(seen.size(), 180U);
  // Keys are found without regard to case or blanks.
  EXPECT_EQ(table.GetDataIndex(2016, "hgv", "MOTORWAY", "all", " up", 70), 60U + 30 + 20 + 5 + 3);
}

TEST(PollutantTableTest, SpeedsFallIntoBins) {
  const PollutantTable table = MakeTable();
  ASSERT_EQ(table.GetSpeedBins(), (std::vector<std::uint32_t>{10, 30, 50, 70, 90}));
  // Speeds below the first bin's bound go to bin 0, speeds above the range to the last bin, and
  // the rest to (speed − 10) / 20; for example, 69 goes to bin 2.
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {0, 0},
      {3, 0},
      {10, 0},
      {29, 0},
      {30, 1},
      {69, 2},
      {70, 3},
      {90, 4},
      {100, 4},
      {250, 4},
      // A negative speed reaches the look-up as a very large unsigned number.
      {static_cast<std::uint32_t>(-3), 4}};
  for (const auto& [speed, bin] : cases) {
    SCOPED_TRACE(speed);
    EXPECT_EQ(table.GetDataIndex(2015, "Car", "Urban", "All", "Flat", speed), bin);
  }
}

TEST(PollutantTableTest, LookUpsOutsideTheTableMiss) {
  const PollutantTable table = MakeTable();
  struct Case {
    const char* name;
    std::uint32_t year;
    const char* vehicle;
    const char* roadType;
    const char* loading;
    const char* gradient;
  };
  // Each miss gives index 180, and GetValue at that index reads 0.0 instead of failing.
  const Case cases[] = {
      {"year before", 2014, "Car", "Urban", "All", "Flat"},
      {"year after", 2018, "Car", "Urban", "All", "Flat"},
      {"year far before", 0, "Car", "Urban", "All", "Flat"},
      {"unknown vehicle", 2015, "Bus", "Urban", "All", "Flat"},
      {"empty vehicle", 2015, "", "Urban", "All", "Flat"},
      {"undefined road type", 2015, "Car", "undefined!", "All", "Flat"},
      {"unknown loading", 2015, "Car", "Urban", "1", "Flat"},
      {"unknown gradient", 2015, "Car", "Urban", "All", "Down"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint32_t index =
        table.GetDataIndex(c.year, c.vehicle, c.roadType, c.loading, c.gradient, 50);
    EXPECT_EQ(index, 180U);
    EXPECT_EQ(table.GetValue(index), 0.0);
  }
  // A table of the whole year range misses 1999 and 2051 too.
  const PollutantTable whole;
  // 1999 and 2051 miss, while 2050 at 140 km/h is the last value: 50 × 28 + 27 = 1427.
  EXPECT_EQ(whole.GetDataIndex(1999, "1", "1", "1", "1", 50), 1428U);
  EXPECT_EQ(whole.GetDataIndex(2051, "1", "1", "1", "1", 50), 1428U);
  EXPECT_EQ(whole.GetDataIndex(2050, "1", "1", "1", "1", 140), 1427U);
}

// Years outside 2000–2050 are clamped and the call still succeeds.
TEST(PollutantTableTest, YearsAreKeptInRange) {
  PollutantTable table;
  EXPECT_TRUE(table.SetStartYear(1990));
  EXPECT_EQ(table.GetStartYear(), 2000U);
  EXPECT_TRUE(table.SetEndYear(2100));
  EXPECT_EQ(table.GetEndYear(), 2050U);
  // An end before the start leaves no table at all, until the years make sense again.
  EXPECT_TRUE(table.SetStartYear(2030));
  // The end before the start is refused and empties the data; the look-up then returns 0, the size
  // of the empty data.
  EXPECT_FALSE(table.SetEndYear(2020));
  EXPECT_TRUE(table.GetData().empty());
  EXPECT_FALSE(table.IsValid());
  EXPECT_EQ(table.GetDataIndex(2025, "1", "1", "1", "1", 50), 0U);
  // Fixing the start rebuilds the data for one year × 28 bins.
  EXPECT_TRUE(table.SetStartYear(2020));
  EXPECT_EQ(table.GetData().size(), 28U);
  EXPECT_TRUE(table.IsValid());
}

TEST(PollutantTableTest, SpeedBinSettings) {
  struct Case {
    const char* name;
    std::uint32_t min, max, step;
    bool result;
    std::vector<std::uint32_t> bins;
    std::uint32_t storedStep;
  };
  // Swapped bounds are put in order. A step wider than the range leaves one bin and stores the
  // range width, 10. A single speed stores a step of 0. A step of 0 is refused. Each table built
  // here has 51 years, so its data size is 51 × the number of bins.
  const Case cases[] = {
      {"ordinary", 10, 100, 20, true, {10, 30, 50, 70, 90}, 20},
      {"swapped bounds", 100, 10, 20, true, {10, 30, 50, 70, 90}, 20},
      {"step wider than the range", 10, 20, 50, true, {10}, 10},
      {"one speed", 50, 50, 5, true, {50}, 0},
      {"step of 0", 10, 100, 0, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PollutantTable table;
    EXPECT_EQ(table.SetSpeedBins(c.min, c.max, c.step), c.result);
    EXPECT_EQ(table.GetSpeedBins(), c.bins);
    EXPECT_EQ(table.GetSpeedStep(), c.storedStep);
    EXPECT_EQ(table.IsValid(), c.result);
    EXPECT_EQ(table.GetData().size(), c.result ? 51 * c.bins.size() : 0U);
  }

  // A step wider than the range leaves one bin: the top speed would fall
  // into a second one, and misses instead of reading the next block.
  PollutantTable wide;
  ASSERT_TRUE(wide.SetSpeedBins(10, 20, 50));
  EXPECT_EQ(wide.GetDataIndex(2000, "1", "1", "1", "1", 15), 0U);
  // Speed 20 would be bin (20 − 10) / 10 = 1, which is year 2001's position in this one-bin table,
  // so it misses with 51.
  EXPECT_EQ(wide.GetDataIndex(2000, "1", "1", "1", "1", 20), 51U);
  // One speed: every speed is that bin (no division by the stored step of 0).
  PollutantTable single;
  ASSERT_TRUE(single.SetSpeedBins(50, 50, 5));
  // Year offset 1 × 1 bin = 1, whatever the speed.
  EXPECT_EQ(single.GetDataIndex(2001, "1", "1", "1", "1", 0), 1U);
  EXPECT_EQ(single.GetDataIndex(2001, "1", "1", "1", "1", 90), 1U);

  PollutantTable refused;
  EXPECT_FALSE(refused.SetSpeedBins(10, 100, 0));
  // 4,000,000,001 speeds in steps of 1 exceed the 4096-bin limit, so this call is refused as well.
  EXPECT_FALSE(refused.SetSpeedBins(0, 4000000000U, 1));
  EXPECT_EQ(
      MessageLines(refused),
      (std::vector<std::string>{
          "[ERROR!] : PollutantTable::SetSpeedBins() - Speed step must be greater than 0!",
          "[ERROR!] : PollutantTable::SetSpeedBins() - Speeds 0 to 4000000000 in steps of 1 give more "
          "than 4096 speed bins!",
      }));
  // The refused table has no data, so the look-up returns 0.
  EXPECT_EQ(refused.GetDataIndex(2000, "1", "1", "1", "1", 50), 0U);
}

TEST(PollutantTableTest, DimensionKeys) {
  PollutantTable table;
  // Strings of an array are joined as they stand, then split at commas.
  EXPECT_TRUE(
      table.SetDimensionKeys(PollutantTable::VehicleDimension, std::string("Car,HGV,") + "Bus", 3));
  EXPECT_EQ(*table.GetDimensionKeys(PollutantTable::VehicleDimension),
            (PollutantTable::KeyMap{{"Car", 0}, {"HGV", 1}, {"Bus", 2}}));
  EXPECT_EQ(table.GetData().size(), 3 * 1428U);
  // Empty pieces between commas are skipped, so this text yields two keys.
  EXPECT_TRUE(table.SetDimensionKeys(PollutantTable::GradientDimension, ",Up,,Down,", 2));
  EXPECT_EQ(*table.GetDimensionKeys(PollutantTable::GradientDimension),
            (PollutantTable::KeyMap{{"Up", 0}, {"Down", 1}}));
  EXPECT_TRUE(table.Records.empty());

  // A count that differs, an unknown dimension, or a key given twice empty the values.
  struct Case {
    const char* name;
    std::uint32_t d;
    const char* text;
    std::uint32_t expected;
  };
  // Dimensions are numbered 1 to 4. Keys are compared without regard to case, so "car" repeats
  // "Car".
  const Case cases[] = {
      {"count differs", 1, "Car,HGV,Bus", 2},
      {"empty text with a count", 2, "", 1},
      {"no such dimension", 5, "Car", 1},
      {"key given twice", 1, "Car,HGV,car", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PollutantTable refused;
    EXPECT_FALSE(refused.SetDimensionKeys(c.d, c.text, c.expected));
    EXPECT_TRUE(refused.GetData().empty());
    EXPECT_FALSE(refused.IsValid());
  }
  PollutantTable repeated;
  EXPECT_FALSE(
      repeated.SetDimensionKeys(PollutantTable::RoadTypeDimension, "Urban,Rural,urban", 3));
  // The message names the repeated key as spelled and the dimension by its JSON member name.
  EXPECT_EQ(
      MessageLines(repeated),
      (std::vector<std::string>{
          "[ERROR!] : PollutantTable::SetDimensionKeys() - Key 'urban' is given more than once in Road_Types!"}));
  // An empty dimension with a count of 0 leaves no values to hold.
  PollutantTable empty;
  // Refused even with a matching count of 0.
  EXPECT_FALSE(empty.SetDimensionKeys(PollutantTable::LoadingDimension, "", 0));
  EXPECT_TRUE(empty.GetData().empty());
}

TEST(PollutantTableTest, DataMustFillTheTable) {
  PollutantTable table;
  ASSERT_TRUE(table.SetEndYear(2000));
  // One year with bins 10, 20 and 30 holds 3 values.
  ASSERT_TRUE(table.SetSpeedBins(10, 30, 10));
  // Malformed pieces do not fail the call: this text yields exactly the three values 1.5, 2.0 and
  // 0.0.
  EXPECT_TRUE(table.SetData("1.5,2x,,abc,", 3));
  EXPECT_EQ(table.GetData(), (std::vector<double>{1.5, 2.0, 0.0}));
  EXPECT_TRUE(table.IsValid());
  // A count that differs from the table's size is refused and empties the data.
  EXPECT_FALSE(table.SetData("1,2", 2));  // the table has 3 values
  EXPECT_TRUE(table.GetData().empty());
  EXPECT_FALSE(table.SetData("1,2,3,4", 3));  // more values than the count
  EXPECT_FALSE(table.IsValid());
  // An empty text with count 0 is accepted, but the table is then invalid because its layout needs
  // 3 values.
  EXPECT_TRUE(table.SetData("", 0));
  EXPECT_FALSE(table.IsValid());
}

TEST(PollutantTableTest, JSONFormOfASmallTable) {
  PollutantTable table;
  table.Key = "Site_HGV";
  table.SetUnits("g/km");
  table.SetAddMode(1);
  ASSERT_TRUE(table.SetStartYear(2020));
  ASSERT_TRUE(table.SetEndYear(2020));
  // Bins 10 to 110 in steps of 10 give 11 bins, and 2 road types × 11 = 22 values.
  ASSERT_TRUE(table.SetSpeedBins(10, 110, 10));
  ASSERT_TRUE(table.SetDimensionKeys(PollutantTable::RoadTypeDimension, "Urban,Rural", 2));
  std::string values;
  for (int i = 1; i <= 22; ++i) values += std::to_string(i / 10.0) + ",";
  ASSERT_TRUE(table.SetData(values, 22));
  std::ostringstream text;
  ASSERT_TRUE(table.WriteToJSON(text, 1));
  // Compared with the fixture text byte for byte.
  EXPECT_EQ(text.str(), ReadWholeFile(FixturePath("Small_table.json")));
}

// A table written and read back has the same members, keys at the same
// positions (so each value stays with its keys) and the same values.
TEST(PollutantTableTest, TableReadsBackWhatItWrote) {
  PollutantTable table = MakeTable();
  table.SetUnits("g/km");
  table.SetAddMode(1);
  table.SetPrecision(2);
  table.ID1 = 12;
  std::ostringstream text;
  ASSERT_TRUE(table.WriteToJSON(text, 1));

  PollutantTable reread;
  ASSERT_TRUE(reread.ReadFromJSON(text.str()));
  EXPECT_EQ(reread.Key, "Baseline");
  EXPECT_EQ(reread.ID1, 12U);
  EXPECT_EQ(reread.GetUnits(), "g/km");
  EXPECT_EQ(reread.GetAddMode(), 1U);
  EXPECT_EQ(reread.GetPrecision(), 2U);
  EXPECT_EQ(reread.GetStartYear(), 2015U);
  EXPECT_EQ(reread.GetEndYear(), 2017U);
  EXPECT_EQ(reread.GetSpeedBins(), table.GetSpeedBins());
  EXPECT_EQ(reread.GetIndexSteps(), table.GetIndexSteps());
  for (std::uint32_t d = 1; d <= 4; ++d)
    EXPECT_EQ(*reread.GetDimensionKeys(d), *table.GetDimensionKeys(d));
  EXPECT_EQ(reread.GetData(), table.GetData());
  EXPECT_EQ(reread.GetDataIndex(2017, "HGV", "Rural", "All", "Up", 55),
            table.GetDataIndex(2017, "HGV", "Rural", "All", "Up", 55));
}

TEST(PollutantTableTest, MembersMayComeInAnyOrder) {
  // The values first, the speeds last and upside down, counts after their arrays.
  PollutantTable table;
  // The reader applies the layout before the values, whatever the member order. Min 60 and Max 20
  // are put in order, giving bins 20, 40 and 60, and 2 years × 2 road types × 3 bins = 12 values.
  ASSERT_TRUE(table.ReadFromJSON(TableObject(
      {R"("Data": ["1,2,3,4,5,6,", "7,8,9,10,11,12"])", R"("Data_Count": 12)",
       R"("Road_Types": ["Rural,Urban"])", R"("Road_Type_Count": 2)", R"("Start_Year": 2021)",
       R"("End_Year": 2022)", R"("Speed_Step": 20)", R"("Max_Speed": 20)", R"("Min_Speed": 60)",
       R"("Loadings": ["All"])", R"("Loading_Count": 1)"})));
  EXPECT_EQ(table.GetSpeedBins(), (std::vector<std::uint32_t>{20, 40, 60}));
  // 2022 → 6, Urban (second key) → 3, 45 km/h in bin 1 → 1: index 10, which holds 11.
  EXPECT_EQ(table.GetValue(table.GetDataIndex(2022, "1", "Urban", "All", "1", 45)), 11.0);

  // Speeds above the default range, in the writer's order, read as written.
  PollutantTable fast;
  // A minimum of 150 above the default maximum of 140 is still kept, giving 11 bins up to 200.
  ASSERT_TRUE(fast.ReadFromJSON(TableObject(
      {R"("Start_Year": 2000)", R"("End_Year": 2000)", R"("Min_Speed": 150)", R"("Max_Speed": 200)",
       R"("Speed_Step": 5)", R"("Data_Count": 11)", R"("Data": [")" + Counting(11) + "\"]"})));
  EXPECT_EQ(fast.GetMinSpeed(), 150U);
  EXPECT_EQ(fast.GetSpeedBins().size(), 11U);
}

TEST(PollutantTableTest, ReaderIgnoresWhatIsNoUnsignedNumber) {
  PollutantTable table;
  // The reader ignores "Pollutant", the negative precision, the fractional year and the string
  // speed. It accepts Add_Mode 7 unchecked, clamps 1990, reads the lower-case "units", and takes
  // ID1 from inside the nested object.
  ASSERT_TRUE(table.ReadFromJSON(TableObject(
      {R"("Pollutant": "NOx")", R"("Add_Mode": 7)", R"("Precision": -3)", R"("UseSci": true)",
       R"("Start_Year": 1990)", R"("End_Year": 2000.5)", R"("Min_Speed": "10")", R"("units": "dB")",
       R"("Extra": {"ID1": 5, "List": [1, 2]})"})));
  EXPECT_EQ(table.GetPollutant(), "UNDEFINED!");
  EXPECT_EQ(table.GetAddMode(), 7U);
  EXPECT_EQ(table.GetPrecision(), 4U);
  EXPECT_TRUE(table.GetUseSci());
  EXPECT_EQ(table.GetStartYear(), 2000U);
  EXPECT_EQ(table.GetEndYear(), 2050U);
  EXPECT_EQ(table.GetMinSpeed(), 5U);
  EXPECT_EQ(table.GetUnits(), "dB");
  EXPECT_EQ(table.ID1, 5U);
  // No "Data" member: the default values still fill the default table.
  EXPECT_TRUE(table.IsValid());

  // Without "Data", a table whose dimensions changed has no values to match them.
  PollutantTable changed;
  // Two vehicles with no Data leave the default 1428 values one short of what the layout needs.
  EXPECT_FALSE(
      changed.ReadFromJSON(TableObject({R"("Vehicle_Count": 2)", R"("Vehicles": ["Car,Bus"])"})));
  // Truncated JSON fails.
  EXPECT_FALSE(changed.ReadFromJSON("{\"Key\": "));
}

TEST(PollutantTableTest, RefusedMembersLeaveNoValues) {
  struct Case {
    const char* name;
    std::vector<std::string> members;
  };
  const std::string data = R"("Data": ["1,2,3"])";
  // Every case is refused somewhere during the read, and each leaves the table with no values.
  const Case cases[] = {
      {"count below the keys",
       {R"("Vehicle_Count": 2)", R"("Vehicles": ["Car,HGV,", "Bus"])", R"("Data_Count": 3)", data}},
      {"key given twice",
       {R"("Vehicle_Count": 3)", R"("Vehicles": ["Car,HGV,Car"])", R"("Data_Count": 3)", data}},
      {"step of 0", {R"("Speed_Step": 0)", R"("Data_Count": 3)", data}},
      {"data count differs", {R"("Data_Count": 3)", data}},
      {"end before start",
       {R"("Start_Year": 2030)", R"("End_Year": 2020)", R"("Data_Count": 3)", data}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PollutantTable table;
    EXPECT_FALSE(table.ReadFromJSON(TableObject(c.members)));
    EXPECT_TRUE(table.GetData().empty());
  }
}

TEST(PollutantTableTest, CopyTakesTheWholeTable) {
  const PollutantTable source = MakeTable();
  PollutantTable copy;
  // Copy takes a pointer to the source.
  copy.Copy(&source);
  EXPECT_EQ(copy.Key, "Baseline");
  EXPECT_EQ(copy.GetData(), source.GetData());
  EXPECT_EQ(copy.GetSpeedBins(), source.GetSpeedBins());
  EXPECT_EQ(copy.GetIndexSteps(), source.GetIndexSteps());
  EXPECT_TRUE(copy.IsValid());
  // Later changes resize from the copied layout.
  EXPECT_TRUE(copy.SetEndYear(2018));
  EXPECT_EQ(copy.GetData().size(), 240U);
  EXPECT_EQ(copy.GetValue(copy.GetDataIndex(2017, "HGV", "Motorway", "All", "Up", 90)), 179.0);
}

TEST(PollutantTableTest, TableFileNames) {
  // The name lies between the last "/" or "\\" and a final "_processed_fleets.json". A path with
  // no folder part gives "UNDEFINED!", while a folder with an empty name gives "".
  const std::pair<const char*, const char*> cases[] = {
      {"D:\\proj\\FleetPolTables\\NOx_processed_fleets.json", "NOx"},
      {"/proj/FleetPolTables/PM2.5_processed_fleets.json", "PM2.5"},
      {"/proj/FleetPolTables/A_processed_fleets.json_processed_fleets.json",
       "A_processed_fleets.json"},
      {"NOx_processed_fleets.json", "UNDEFINED!"},
      {"/proj/NOx_processed_fleets.json.bak", "UNDEFINED!"},
      {"/proj/NOx.json", "UNDEFINED!"},
      {"_processed_fleets.json", "UNDEFINED!"},
      {"", "UNDEFINED!"},
      {"/proj/_processed_fleets.json", ""},
  };
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(GetPollutantNameFromTableFile(path), name);
  }
  // Reserved names are matched without regard to case or blanks, so "Fle ets" is reserved while
  // "Fleet2" and "NAx" are not.
  for (const char* reserved :
       {"", "NA", "na", "UNDEFINED!", "Vehicle", "vehicles", "FLEET", "Fleets", "Fle ets"})
    EXPECT_TRUE(IsReservedTableName(reserved)) << reserved;
  for (const char* name : {"NOx", "Noise", "Fleet2", "NAx"})
    EXPECT_FALSE(IsReservedTableName(name)) << name;
}

TEST(PollutantTableTest, ManagerReadsATableFile) {
  PollutantTableManager tables;
  ASSERT_TRUE(tables.ReadFromFile(FixturePath("NOx_processed_fleets.json")));
  EXPECT_TRUE(tables.Records.empty());
  EXPECT_EQ(tables.Objects.size(), 2U);
  // Keys are found without regard to case.
  const StrongPtr<PollutantTable> site = tables.FindObject("site_hgv").Lock();
  ASSERT_TRUE(site);
  EXPECT_EQ(site->GetUnits(), "g/km");
  EXPECT_EQ(site->GetValue(site->GetDataIndex(2021, "Site_HGV", "Rural", "All", "Flat", 60)), 2.1);
  EXPECT_EQ(site->GetValue(site->GetDataIndex(2020, "Site_HGV", "Urban", "All", "Flat", 5)), 6.0);
  // 2022 lies outside this table's years, so the look-up misses and reads 0.0.
  EXPECT_EQ(site->GetValue(site->GetDataIndex(2022, "Site_HGV", "Urban", "All", "Flat", 5)), 0.0);

  // Written back, the file is the same text but for "Pollutant", which the
  // reader does not take (the file name names the pollutant).
  TemporaryFolder folder;
  const std::string path = folder.PathOf("NOx_processed_fleets.json");
  ASSERT_TRUE(tables.WriteToFile(path));
  std::string expected = ReadWholeFile(FixturePath("NOx_processed_fleets.json"));
  // Each search restarts from the beginning; the loop ends because every replacement removes the
  // match it found.
  for (std::size_t at = expected.find("\"NOx\""); at != std::string::npos;
       at = expected.find("\"NOx\""))
    expected.replace(at, 5, "\"UNDEFINED!\"");
  EXPECT_EQ(ReadWholeFile(path), expected);
  // Reading again replaces the tables.
  ASSERT_TRUE(tables.ReadFromFile(path));
  EXPECT_EQ(tables.Objects.size(), 2U);
}

TEST(PollutantTableTest, BadTableFilesFail) {
  // A default-layout table with all 1428 values. The first "1428" in its text is the Data_Count
  // member, which shortData changes to 1427.
  const std::string good =
      TableObject({R"("Data_Count": 1428)", R"("Data": [")" + Counting(1428) + "\"]"});
  std::string other = good;
  other.replace(other.find("Baseline"), 8, "Site");
  std::string shortData = good;
  shortData.replace(shortData.find("1428"), 4, "1427");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
  };
  const std::string manager = "[ERROR!] : PollutantTableManager::ReadFromFile() - ";
  // A count of 0, or a count above the tables given, fails with no message.
  const Case cases[] = {
      {"count of 0", ManagerFile(0, {good}), {}},
      {"count above the tables", ManagerFile(3, {good, other}), {}},
      {"table with too few values",
       ManagerFile(2, {good, shortData}),
       {manager + "Pollutant table 'Baseline' is invalid!"}},
      {"two tables under one key",
       ManagerFile(2, {good, good}),
       {manager + "Pollutant table 'Baseline' is given more than once!"}},
      {"table with a step of 0",
       ManagerFile(1, {TableObject({R"("Speed_Step": 0)"})}),
       {"[ERROR!] : PollutantTable::SetSpeedBins() - Speed step must be greater than 0!",
        manager + "Pollutant table 'Baseline' is invalid!"}},
      {"table without type",
       ManagerFile(1, {R"({"Key": "Baseline"})"}),
       {manager + "Found a table without a type!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryFolder folder;
    PollutantTableManager tables;
    EXPECT_FALSE(tables.ReadFromFile(folder.Write("NOx_processed_fleets.json", c.text)));
    EXPECT_EQ(MessageLines(tables), c.messages);
  }
  // Good tables read; a truncated file is reported; a missing one is left to the caller.
  TemporaryFolder folder;
  PollutantTableManager tables;
  EXPECT_TRUE(tables.ReadFromFile(folder.Write("good.json", ManagerFile(2, {good, other}))));
  const std::string truncated =
      folder.Write("truncated.json", ManagerFile(2, {good, other}).substr(0, 100));
  EXPECT_FALSE(tables.ReadFromFile(truncated));
  ASSERT_EQ(tables.Records.size(), 1U);
  EXPECT_EQ(tables.Records[0].Message.rfind("Failed to parse '" + truncated + "': ", 0), 0U);
  EXPECT_FALSE(tables.ReadFromFile(folder.PathOf("missing.json")));
  EXPECT_TRUE(tables.Records.empty());
}

}  // namespace
