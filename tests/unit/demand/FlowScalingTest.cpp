/*
 * Tests the annual, monthly and weekly flow scaling tables, each holding one data table per fleet.
 * Each class reads a CSV table, reports errors through its records or a handler, and empties
 * itself when a load fails. Each also writes and reads a JSON form at any indentation level.
 * Annual scaling holds a year per value and can fill every fleet by a fixed value, a linear run or
 * a growth rate. Monthly scaling holds months 1-12. Weekly scaling turns day rows of 24 hour
 * columns into 168 week-hours, and can be built from numbered user classes that carry a vehicle
 * loading and a policy mask.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "demand/AnnualFlowScaling.h"
#include "demand/MonthlyFlowScaling.h"
#include "demand/WeeklyFlowScaling.h"

namespace {

using demand_test::CapturedLines;
using demand_test::ScratchFolder;

// The level sets the indentation: level 1 writes the braces at column 0, and each level adds two
// spaces.
template <class Scaling>
std::string Written(const Scaling& scaling, std::uint32_t level = 1) {
  std::ostringstream stream;
  EXPECT_TRUE(scaling.WriteToJSON(stream, level, true));
  return stream.str();
}

// Gives 24 fields in which hour h holds value + h, e.g. Hours(100) puts 105 at hour 5.
std::string Hours(double value) {
  std::string text;
  for (int hour = 0; hour < 24; ++hour) text += "," + std::to_string(value + hour);
  return text;
}

// Two fixed fields plus 24 hour columns make the 26 fields every weekly line needs.
const std::string WeeklyHeader =
    "Fleet,Day,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23\n";
// One fleet field plus twelve months make 13 fields.
const std::string MonthlyHeader = "Fleet,Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec\n";

// A reader run on one file with the messages captured.
template <class Scaling>
bool ReadCaptured(Scaling& scaling, const std::string& text) {
  return demand_test::ReadCSVCaptured(scaling, "table.csv", text);
}

TEST(AnnualFlowScalingTest, ReadsTheFixtureTable) {
  AnnualFlowScaling annual;
  ASSERT_TRUE(annual.ReadFromCSV(demand_test::FixturePath("Annual_scaling.csv")));
  std::vector<std::string> names;
  // The call returns the number of names it filled in.
  EXPECT_EQ(annual.GetFleetNames(names), 2U);
  EXPECT_EQ(names, (std::vector<std::string>{"Baseline", "Construction"}));
  EXPECT_EQ(annual.GetStart(), 2018U);
  EXPECT_EQ(annual.GetEnd(), 2020U);
  // The lookup of "baseline" finds the Baseline table regardless of case.
  EXPECT_EQ(annual.GetObject("baseline").Lock()->ValueAt(2019), 1.01);
  EXPECT_EQ(annual.GetObject("Construction").Lock()->ValueAt(2020), 1.0);
  // A year past the table's end reads as AnnualDataNotSet, not as zero.
  EXPECT_EQ(annual.GetObject("Construction").Lock()->ValueAt(2021), AnnualDataNotSet);
  EXPECT_EQ(annual.GetObject("Construction").Lock()->ID1, 2U);
}

TEST(AnnualFlowScalingTest, TablesAndTheirFailures) {
  const std::string clearing =
      "[WARNING!] : AnnualFlowScaling::ReadFromCSV() - Clearing AnnualFlowScaling contents after failed load!";
  struct Case {
    const char* name;
    std::string text;
    bool result;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"middle header fields not read",
       "Fleet,2018,x,2020\nCar,1.0,1.1,1.2\nHGV,1,1,NA\n",
       true,
       {}},
      {"a line of four fields",
       "Fleet,2018,2019,2020,2021\nCar,1,1,1,1\nHGV,1,1,1\n",
       false,
       {"[ERROR!] : AnnualFlowScaling::ReadFromCSV() - Parsed 4 fields from line 3, but expected 5 fields!",
        clearing}},
      {"no data line",
       "Fleet,2018,2019\n",
       false,
       {"[FATAL!] : AnnualFlowScaling::ReadFromCSV() - Failed to allocate data block!", clearing}},
      {"fleet lines apart",
       "Fleet,2018,2019\nCar,1,1\nHGV,1,1\nCar,2,2\n",
       false,
       {"[FATAL!] : AnnualFlowScaling::ReadFromCSV() - Failed to allocate data block!", clearing}},
      {"fleet names differing in case",
       "Fleet,2018,2019\nCar,1,1\nCAR,2,2\n",
       false,
       {"[FATAL!] : AnnualFlowScaling::ReadFromCSV() - Failed to allocate data block!", clearing}},
      {"years outside the range",
       "Fleet,1990,4000\nCar,1,1\n",
       false,
       {"[ERROR!] : AnnualFlowScaling::ReadFromCSV() - Invalid year range 1990-4000 in header line, years must lie within 2000-2050!",
        clearing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnnualFlowScaling annual;
    EXPECT_EQ(ReadCaptured(annual, c.text), c.result);
    EXPECT_EQ(CapturedLines(), c.messages);
    if (!c.result) {
      EXPECT_TRUE(annual.Objects.empty());
    }
  }

  AnnualFlowScaling annual;
  // Adjacent Car lines are accepted, and the second replaces the first's values.
  ASSERT_TRUE(ReadCaptured(annual, "Fleet,2018,x,2020\nCar,1.0,1.1,1.2\nCar,2,2,2\nHGV,1,1,NA\n"));
  EXPECT_EQ(annual.GetObject("Car").Lock()->GetData(), (std::vector<double>{2, 2, 2}));
  // "NA" is read as 0.
  EXPECT_EQ(annual.GetObject("HGV").Lock()->GetData(), (std::vector<double>{1, 1, 0}));
}

TEST(AnnualFlowScalingTest, FillAllByRule) {
  AnnualFlowScaling annual;
  // With no fleets there is nothing to fill, so the call fails.
  EXPECT_FALSE(annual.FillAll(1.0, AnnualDataNotSet, AnnualDataNotSet));
  ASSERT_TRUE(annual.SetFleetList({"Car"}));
  const std::vector<double>& values = annual.GetObject("Car").Lock()->GetData();
  // The default years 2000-2050 give 51 values per fleet.
  ASSERT_EQ(values.size(), 51U);

  EXPECT_TRUE(annual.FillAll(1.0, AnnualDataNotSet, AnnualDataNotSet));
  EXPECT_EQ(values, std::vector<double>(51, 1.0));

  // With an end value, the 51 values run linearly from 1.0 to 2.0 over 50 steps of 0.02.
  EXPECT_TRUE(annual.FillAll(1.0, 2.0, AnnualDataNotSet));
  double expected = 1.0;
  for (std::size_t i = 0; i < values.size(); ++i, expected += 0.02) EXPECT_EQ(values[i], expected);
  EXPECT_NEAR(values.back(), 2.0, 1e-12);

  // With a rate of 10 each year grows by 10% on the year before: 100, 110, 121, ... 100 * 1.1^50.
  EXPECT_TRUE(annual.FillAll(100.0, AnnualDataNotSet, 10.0));
  EXPECT_EQ(values[0], 100.0);
  EXPECT_DOUBLE_EQ(values[1], 110.0);
  EXPECT_DOUBLE_EQ(values[2], 121.0);
  EXPECT_DOUBLE_EQ(values[50], std::pow(1.1, 50) * 100.0);

  AnnualFlowScaling single;
  single.SetYears(2018, 2018);
  ASSERT_TRUE(single.SetFleetList({"Car"}));
  // A one-year table holds only the start value, whether an end value or only a rate is given.
  for (const double end : {2.0, AnnualDataNotSet}) {
    EXPECT_TRUE(single.FillAll(5.0, end, 10.0));
    EXPECT_EQ(single.GetObject("Car").Lock()->GetData(), std::vector<double>{5.0});
  }
}

TEST(AnnualFlowScalingTest, FleetListIsCleanedAndSorted) {
  AnnualFlowScaling annual;
  // The empty name and the repeated "A" are dropped and the rest sorted, so A gets index 0 and ID1
  // 1, and B index 1 and ID1 2.
  ASSERT_TRUE(annual.SetFleetList({"B", "", "A", "A"}));
  EXPECT_EQ(annual.GetFleetIndex().at("A"), 0U);
  EXPECT_EQ(annual.GetFleetIndex().at("B"), 1U);
  EXPECT_EQ(annual.GetObject("A").Lock()->ID1, 1U);
  EXPECT_EQ(annual.GetObject("B").Lock()->ID1, 2U);
  // Annual tables are made with precision 4.
  EXPECT_EQ(annual.GetObject("B").Lock()->GetPrecision(), 4U);

  // Two names differing only in case refuse the whole list and leave no fleet names.
  EXPECT_FALSE(annual.SetFleetList({"car", "Car"}));
  EXPECT_FALSE(annual.HasFleets());
  EXPECT_FALSE(annual.SetFleetList({}));
  // A refused list keeps the tables.
  EXPECT_EQ(annual.Objects.size(), 2U);
}

TEST(AnnualFlowScalingTest, WritesItsJSONForm) {
  AnnualFlowScaling annual;
  annual.SetYears(2018, 2019);
  ASSERT_TRUE(annual.SetFleetList({"Car"}));
  annual.GetObject("Car").Lock()->SetValueAt(2018, 1.0);
  annual.GetObject("Car").Lock()->SetValueAt(2019, 1.1);
  // An unnamed scaling writes "UNDEFINED!" as its key and name, and the precision of 4 gives
  // "1.0000,1.1000".
  EXPECT_EQ(Written(annual),
            "{\n"
            "  \"Type\": \"AnnualFlowScaling\",\n"
            "  \"ID1\": 0,\n"
            "  \"ID2\": 0,\n"
            "  \"Key\": \"UNDEFINED!\",\n"
            "  \"Name\": \"UNDEFINED!\",\n"
            "  \"Start\": 2018,\n"
            "  \"End\": 2019,\n"
            "  \"Fleet_Count\": 1,\n"
            "  \"Fleets\": [\n"
            "    \"Car\"\n"
            "  ],\n"
            "  \"Object_Count\": 1,\n"
            "  \"Objects\": [\n"
            "  {\n"
            "    \"Type\": \"AnnualDataTable\",\n"
            "    \"ID1\": 1,\n"
            "    \"ID2\": 0,\n"
            "    \"Key\": \"Car\",\n"
            "    \"Name\": \"Car\",\n"
            "    \"Start\": 2018,\n"
            "    \"End\": 2019,\n"
            "    \"Precision\": 4,\n"
            "    \"UseSci\": false,\n"
            "    \"Data_Count\": 2,\n"
            "    \"Data\": [\n"
            "        \"1.0000,1.1000\"\n"
            "    ]\n"
            "  }\n"
            "  ]\n"
            "}");

  // At level 2 the whole object moves two spaces right, starting with "  {" and ending with "\n
  // }".
  const std::string level2 = Written(annual, 2);
  EXPECT_EQ(level2.substr(0, 3), "  {");
  EXPECT_NE(level2.find("\n    \"Fleets\": [\n        \"Car\"\n    ],\n    \"Object_Count\": 1,"),
            std::string::npos);
  EXPECT_EQ(level2.substr(level2.size() - 4), "\n  }");

  std::ostringstream failed;
  failed.setstate(std::ios::failbit);
  // A stream already in a failed state makes the write report failure.
  EXPECT_FALSE(annual.WriteToJSON(failed, 1, true));
}

TEST(FlowScalingTest, JSONReadsBackWhatWasWritten) {
  AnnualFlowScaling annual;
  ASSERT_TRUE(annual.ReadFromCSV(demand_test::FixturePath("Annual_scaling.csv")));
  annual.SetName("Annual growth");
  annual.Key = "Annual";
  AnnualFlowScaling annualRead;
  ASSERT_TRUE(annualRead.ReadFromJSON(Written(annual)));
  EXPECT_EQ(Written(annualRead), Written(annual));

  MonthlyFlowScaling monthly;
  ASSERT_TRUE(monthly.ReadFromCSV(demand_test::FixturePath("Monthly_scaling.csv")));
  MonthlyFlowScaling monthlyRead;
  // The monthly form written at level 2 reads back and rewrites at level 1 identically, so
  // indentation does not affect the read.
  ASSERT_TRUE(monthlyRead.ReadFromJSON(Written(monthly, 2)));
  EXPECT_EQ(Written(monthlyRead), Written(monthly));
  EXPECT_EQ(monthlyRead.GetObject("Baseline").Lock()->ValueAt(1), 0.92);

  // The constructor argument becomes the key, which the file read below restores.
  WeeklyFlowScaling weekly("Weekly");
  ASSERT_TRUE(weekly.ReadFromCSV(demand_test::FixturePath("Weekly_scaling.csv")));
  ScratchFolder folder;
  const std::string path = folder.PathOf("weekly.json");
  {
    std::ofstream stream(path);
    ASSERT_TRUE(weekly.WriteToJSON(stream, 1, true));
  }
  WeeklyFlowScaling weeklyRead;
  ASSERT_TRUE(weeklyRead.ReadFromFile(path));
  EXPECT_EQ(Written(weeklyRead), Written(weekly));
  EXPECT_EQ(weeklyRead.Key, "Weekly");
}

TEST(FlowScalingTest, FleetCountThatDoesNotMatchLeavesNoNames) {
  AnnualFlowScaling annual;
  ASSERT_TRUE(annual.ReadFromCSV(demand_test::FixturePath("Annual_scaling.csv")));
  std::string text = Written(annual);
  // The 16 characters of "\"Fleet_Count\": 2" are replaced; the mismatch still lets the read
  // succeed, but with no fleet names while both tables load.
  text.replace(text.find("\"Fleet_Count\": 2"), 16, "\"Fleet_Count\": 3");
  AnnualFlowScaling read;
  EXPECT_TRUE(read.ReadFromJSON(text));
  EXPECT_FALSE(read.HasFleets());
  EXPECT_EQ(read.Objects.size(), 2U);

  // The first "Start" is the scaling's own, and 1018 lies outside 2000-2050, so this read fails.
  text.replace(text.find("\"Start\": 2018"), 13, "\"Start\": 1018");
  EXPECT_FALSE(read.ReadFromJSON(text));
}

TEST(FlowScalingTest, WeeklyFleetCountThatDoesNotMatchLeavesNoNamesButKeepsTables) {
  WeeklyFlowScaling profile("Inbound");
  ASSERT_TRUE(profile.SetUserClasses(2));
  ASSERT_TRUE(profile.SetVehicleLoading("UC2", "HGV"));
  std::string text = Written(profile);
  text.replace(text.find("\"Fleet_Count\": 2"), 16, "\"Fleet_Count\": 3");
  WeeklyFlowScaling read;
  // As with annual scaling, a wrong fleet count does not fail the read; the weekly read also drops
  // all loadings and policies.
  EXPECT_TRUE(read.ReadFromJSON(text));
  EXPECT_FALSE(read.HasFleets());
  EXPECT_TRUE(read.GetVehicleLoadings().empty());
  EXPECT_TRUE(read.GetPolicies().empty());
  EXPECT_EQ(read.Objects.size(), 2U);
}

TEST(FlowScalingTest, AnnualYearsOutsideTheRangeAreReported) {
  AnnualFlowScaling annual;
  ASSERT_TRUE(annual.SetFleetList({"Car"}));
  // A year beyond 32 bits is refused the same way, not passed over.
  for (const std::string year : {"9999", "4294969346"}) {
    SCOPED_TRACE(year);
    std::string text = Written(annual);
    text.replace(text.find("\"End\": 2050"), 12, "\"End\": " + year);
    AnnualFlowScaling read;
    EXPECT_FALSE(read.ReadFromJSON(text));
    EXPECT_EQ(
        demand_test::RecordLines(read),
        std::vector<std::string>{"[ERROR!] : AnnualFlowScaling::ReadFromJSON() - Year " + year +
                                 " of member 'End' lies outside the range 2000-2050!"});
  }
}

TEST(FlowScalingTest, JSONTablesOutsideTheScalingsRangeAreRefused) {
  // Year tables given to scalings of week-hours and of months.
  AnnualFlowScaling annual;
  annual.SetYears(2018, 2019);
  ASSERT_TRUE(annual.SetFleetList({"Car"}));
  const std::string text = Written(annual);

  WeeklyFlowScaling weekly;
  // Week-hour tables must lie within 0-167, so the 2018-2019 table is refused and nothing is kept.
  EXPECT_FALSE(weekly.ReadFromJSON(text));
  EXPECT_TRUE(weekly.Objects.empty());
  EXPECT_EQ(
      demand_test::RecordLines(weekly),
      std::vector<std::string>{
          "[ERROR!] : WeeklyFlowScaling::ReadFromJSON() - Table 'Car' covers 2018-2019, outside the range 0-167!"});

  MonthlyFlowScaling monthly;
  EXPECT_FALSE(monthly.ReadFromJSON(text));
  // The monthly scaling's own written form is accepted with no record and one table.
  ASSERT_TRUE(monthly.SetFleetList({"Car"}));
  EXPECT_TRUE(monthly.ReadFromJSON(Written(monthly)));
  EXPECT_TRUE(monthly.Records.empty());
  EXPECT_EQ(monthly.Objects.size(), 1U);
}

TEST(MonthlyFlowScalingTest, TablesAndTheirFailures) {
  const std::string clearing =
      "[WARNING!] : MonthlyFlowScaling::ReadFromCSV() - Clearing MonthlyFlowScaling contents after failed load!";
  MonthlyFlowScaling monthly;
  ASSERT_TRUE(monthly.ReadFromCSV(demand_test::FixturePath("Monthly_scaling.csv")));
  EXPECT_EQ(monthly.GetObject("Baseline").Lock()->ValueAt(12), 0.97);
  // Months run 1-12, and month 13 reads as not set.
  EXPECT_EQ(monthly.GetObject("Baseline").Lock()->ValueAt(13), AnnualDataNotSet);

  // Only 12 of the 13 header fields are present.
  EXPECT_FALSE(ReadCaptured(
      monthly, "Fleet,Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov\nCar,1,1,1,1,1,1,1,1,1,1,1,1\n"));
  EXPECT_EQ(
      CapturedLines(),
      (std::vector<std::string>{
          "[ERROR!] : MonthlyFlowScaling::ReadFromCSV() - Parsed 12 fields from header line, but expected 13 fields!",
          clearing}));
  EXPECT_TRUE(monthly.Objects.empty());

  EXPECT_FALSE(ReadCaptured(
      monthly, MonthlyHeader + "Car,1,1,1,1,1,1,1,1,1,1,1,1\nHGV,1,1,1,1,1,,1,1,1,1,1,1\n"));
  EXPECT_EQ(
      CapturedLines(),
      (std::vector<std::string>{
          "[ERROR!] : MonthlyFlowScaling::ReadFromCSV() - Parsed 12 fields from line 3, but expected 13 fields!",
          clearing}));

  EXPECT_FALSE(monthly.ReadFromCSV("/nonexistent/Monthly_scaling.csv"));
  EXPECT_EQ(
      CapturedLines().back(),
      "[ERROR!] : MonthlyFlowScaling::ReadFromCSV() - Failed to open '/nonexistent/Monthly_scaling.csv' file - No such file or directory!");
}

TEST(WeeklyFlowScalingTest, ReadsDaysIntoWeekHours) {
  WeeklyFlowScaling weekly;
  // Day names may be full ("Monday") or short ("Sun"), and Sunday is day 0 and Monday day 1.
  ASSERT_TRUE(ReadCaptured(
      weekly, WeeklyHeader + "Car,Monday" + Hours(100) + "\nCar,Sun" + Hours(0) + "\r\n"));
  EXPECT_TRUE(CapturedLines().empty());
  EXPECT_EQ(weekly.GetValue("car", 1, 5), 105.0);
  EXPECT_EQ(weekly.GetValue("Car", 0, 23), 23.0);
  EXPECT_EQ(weekly.GetValue("Car", 2, 0), 0.0);
  // Values are found at day * 24 + hour, so hour 24 of day 0 is Monday's hour 0, 100.
  EXPECT_EQ(weekly.GetValue("Car", 0, 24), 100.0);
  // Days without a line read as 0, while day 7 lies past the 168 hours and reads as not set.
  EXPECT_EQ(weekly.GetValue("Car", 6, 23), 0.0);
  EXPECT_EQ(weekly.GetValue("Car", 7, 0), AnnualDataNotSet);
  // An unknown fleet also reads as not set.
  EXPECT_EQ(weekly.GetValue("HGV", 1, 0), AnnualDataNotSet);
  // A day so large that day x 24 wraps round 32 bits is still outside the week.
  EXPECT_EQ(weekly.GetValue("Car", 178956971U, 0), AnnualDataNotSet);

  ASSERT_TRUE(weekly.ReadFromCSV(demand_test::FixturePath("Weekly_scaling.csv")));
  EXPECT_EQ(weekly.GetValue("Baseline", 1, 8), 5.2);
  EXPECT_EQ(weekly.GetValue("Construction", 6, 10), 0.0);
  EXPECT_EQ(weekly.GetValue("Construction", 5, 10), 1.0);
  // The fixture's Baseline fleet has the loading "All".
  EXPECT_EQ(weekly.GetVehicleLoadings().at("Baseline"), "All");
}

TEST(WeeklyFlowScalingTest, TablesAndTheirFailures) {
  const std::string clearing =
      "[WARNING!] : WeeklyFlowScaling::ReadFromCSV() - Clearing WeeklyFlowScaling contents after failed load!";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"day of two letters",
       WeeklyHeader + "Car,Mo" + Hours(1) + "\n",
       {"[ERROR!] : WeeklyFlowScaling::ReadFromCSV() - Line 2, Failed to assign value at hour 0!",
        clearing}},
      {"unknown day",
       WeeklyHeader + "Car,Mon" + Hours(1) + "\nCar,Xyz" + Hours(1) + "\n",
       {"[ERROR!] : WeeklyFlowScaling::ReadFromCSV() - Line 3, Failed to assign value at hour 0!",
        clearing}},
      {"fleet lines apart",
       WeeklyHeader + "Car,Mon" + Hours(1) + "\nHGV,Mon" + Hours(1) + "\nCar,Tue" + Hours(1) + "\n",
       {"[FATAL!] : WeeklyFlowScaling::ReadFromCSV() - Failed to allocate data block!", clearing}},
      {"header of 25 fields",
       "Fleet,Day,0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22\n",
       {"[ERROR!] : WeeklyFlowScaling::ReadFromCSV() - Parsed 25 fields from header line, but expected 26 fields!",
        clearing}},
      {"line that parses into no field",
       WeeklyHeader + "Car,Mon" + Hours(1) + "\nO'Neil,Mon\n",
       {"[ERROR!] : WeeklyFlowScaling::ReadFromCSV() - Failed to parse line 3!", clearing}},
      {"hour left out",
       WeeklyHeader + "Car,Mon,1,,2\n",
       {"[ERROR!] : WeeklyFlowScaling::ReadFromCSV() - Parsed 4 fields from line 2, but expected 26 fields!",
        clearing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeeklyFlowScaling weekly;
    EXPECT_FALSE(ReadCaptured(weekly, c.text));
    EXPECT_EQ(CapturedLines(), c.messages);
    EXPECT_TRUE(weekly.Objects.empty());
  }
}

TEST(WeeklyFlowScalingTest, UserClassesLoadingsAndPolicies) {
  WeeklyFlowScaling profile("Inbound");
  EXPECT_FALSE(profile.HasFleets());
  EXPECT_TRUE(profile.Objects.empty());

  // Three classes become fleets UC1-UC3, each with policy 0 and a table of 168 zeros.
  ASSERT_TRUE(profile.SetUserClasses(3));
  std::vector<std::string> names;
  EXPECT_EQ(profile.GetFleetNames(names), 3U);
  EXPECT_EQ(names, (std::vector<std::string>{"UC1", "UC2", "UC3"}));
  EXPECT_EQ(profile.GetPolicies().at("UC3"), PeriodMaskValue(0));
  EXPECT_EQ(profile.GetObject("UC2").Lock()->GetData(), std::vector<double>(168, 0.0));

  // Only existing classes take a loading; "uc2" is found as UC2 regardless of case.
  EXPECT_FALSE(profile.SetVehicleLoading("UC4", "HGV"));
  EXPECT_TRUE(profile.SetVehicleLoading("uc2", "HGV"));
  EXPECT_EQ(profile.GetVehicleLoadings().at("UC2"), "HGV");
  EXPECT_TRUE(profile.SetPolicy("UC1", AMPeakMask | WeekdaysMask));
  EXPECT_FALSE(profile.SetPolicy("UC9", AMPeakMask));

  // Zero classes are refused, yet the names and loadings are cleared while the three tables stay.
  EXPECT_FALSE(profile.SetUserClasses(0));
  EXPECT_FALSE(profile.HasFleets());
  EXPECT_TRUE(profile.GetVehicleLoadings().empty());
  EXPECT_EQ(profile.Objects.size(), 3U);
}

TEST(WeeklyFlowScalingTest, LoadingsAndPoliciesTravelInJSON) {
  WeeklyFlowScaling profile("Inbound");
  ASSERT_TRUE(profile.SetUserClasses(2));
  const std::string defaults = Written(profile);
  // New classes default to the loading "All" and policy 0, and each list is written as one
  // comma-separated string with its count.
  EXPECT_NE(defaults.find("  \"Fleet_Count\": 2,\n  \"Fleets\": [\n    \"UC1,UC2\"\n  ],\n"
                          "  \"Loading_Count\": 2,\n  \"Loadings\": [\n    \"All,All\"\n  ],\n"
                          "  \"Policy_Count\": 2,\n  \"Policies\": [\n    \"0,0\"\n  ],\n"
                          "  \"Object_Count\": 2,"),
            std::string::npos);

  ASSERT_TRUE(profile.SetVehicleLoading("UC2", "HGV"));
  ASSERT_TRUE(profile.SetPolicy("UC1", AMPeakMask | WeekdaysMask));
  profile.SetName("Inbound scaling profile");
  WeeklyFlowScaling read;
  // A level-3 write reads back, and the loading, policy and name are restored.
  ASSERT_TRUE(read.ReadFromJSON(Written(profile, 3)));
  EXPECT_EQ(read.GetVehicleLoadings().at("UC2"), "HGV");
  EXPECT_EQ(read.GetPolicies().at("UC1"), (AMPeakMask | WeekdaysMask).Value);
  EXPECT_EQ(read.GetName(), "Inbound scaling profile");
  EXPECT_EQ(Written(read), Written(profile));

  WeeklyFlowScaling copy;
  copy.CopyFrom(profile);
  EXPECT_EQ(Written(copy), Written(profile));

  const std::string empty = Written(WeeklyFlowScaling());
  // An empty profile writes empty lists and zero counts for fleets, loadings and policies.
  EXPECT_NE(empty.find("\"Fleets\": [],\n  \"Loading_Count\": 0,\n  \"Loadings\": [],\n"
                       "  \"Policy_Count\": 0,\n  \"Policies\": [],\n  \"Object_Count\": 0\n}"),
            std::string::npos);

  std::string broken = Written(profile);
  broken.replace(broken.find("\"Loading_Count\": 2"), 18, "\"Loading_Count\": 3");
  // Unlike a wrong fleet count, a wrong loading count fails the read.
  EXPECT_FALSE(read.ReadFromJSON(broken));
  broken = Written(profile);
  broken.replace(broken.find("\"1040188288,"), 12, "\"x,");
  // Putting a letter in place of a written number also fails the read.
  EXPECT_FALSE(read.ReadFromJSON(broken));
}

}  // namespace
