/*
 * Tests for fleets, which hold one share table per vehicle type, and for the manager that loads
 * fleets from a CSV table. Fleet elements are added from "vehicle,first,last,shares..." lines and
 * checked against a VehicleManager. Each fleet's PCU value is the share-weighted sum of vehicle
 * PCU values. FleetManager reads the table, normalises every fleet, and empties itself when any
 * line fails. It also checks fleets, year periods and name lists, and round-trips through JSON.
 * Messages are compared either from an object's own records via RecordLines or, when a handler is
 * set, from the shared CapturedLines list.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/TimeWindow.h"
#include "demand/Fleet.h"
#include "demand/FleetManager.h"
#include "demand/VehicleManager.h"

namespace {

using demand_test::CapturedLines;
using demand_test::ScratchFolder;

// Three year columns (2018-2020) after six fixed fields, so every data line under this header must
// parse into 6 + 3 = 9 fields.
const std::string FleetHeader = "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2018,2019,2020\n";

// Writes the rows under the vehicle header to a scratch file and reads them; a failed read only
// flags the calling test through EXPECT_TRUE and still returns the manager.
VehicleManager LoadVehicles(const std::string& table) {
  ScratchFolder folder;
  VehicleManager vehicles;
  EXPECT_TRUE(vehicles.ReadFromCSV(
      folder.Write("Vehicles_sim_table.csv",
                   "ID,Vehicle,Name,Class,Fuel,EURO,Min_Speed,Max_Speed,PCU_Value\n" + table)));
  return vehicles;
}

// The last column is the PCU value, Car 1.0 and HGV 2.5, which the PCU arithmetic below uses, e.g.
// 0.6 * 1.0 + 0.4 * 2.5 = 1.6.
VehicleManager CarAndLorry() {
  return LoadVehicles(
      "1,Car,Car,Car,Petrol,Euro6,0,130,1.0\n2,HGV,Lorry,HGV,Diesel,EuroVI,0,90,2.5\n");
}

// A fleet with one element per "key,first,last,shares..." text.
std::unique_ptr<Fleet> MakeFleet(const std::string& key, const std::vector<std::string>& elements) {
  auto fleet = std::make_unique<Fleet>();
  // Key and name get the same text, which is why the written JSON shows "Urban" for both.
  fleet->Key = key;
  fleet->SetName(key);
  for (const std::string& element : elements) EXPECT_TRUE(fleet->InitialiseElementFromCSV(element));
  return fleet;
}

// The window starts as -1/-1 and takes its years from the two strings; the base year defaults to
// 2000, and a window made with base year 2010 is not accepted by CheckPeriods as covering 2018.
TimeWindow Window(const char* start, const char* end, std::uint32_t baseYear = 2000) {
  TimeWindow window(-1, -1, baseYear);
  EXPECT_TRUE(window.SetStartString(start));
  EXPECT_TRUE(window.SetEndString(end));
  return window;
}

// An element line is key, first year, last year, then one share per year, so 2018-2020 needs 3 + 3
// = 6 fields.
TEST(FleetTest, ElementLinesAreCheckedBeforeTheyAreAdded) {
  Fleet fleet;
  fleet.Key = "Urban";
  EXPECT_TRUE(fleet.InitialiseElementFromCSV("Car,2018,2020,0.5,0.6,0.7"));
  const StrongPtr<AnnualDataTable> car = fleet.GetObject("Car").Lock();
  ASSERT_TRUE(car);
  // The first element gets ID1 1 and precision 9, the precision the written JSON later shows as
  // nine decimals.
  EXPECT_EQ(car->ID1, 1U);
  EXPECT_EQ(car->GetPrecision(), 9U);
  EXPECT_EQ(car->GetData(), (std::vector<double>{0.5, 0.6, 0.7}));

  // Each refused line below leaves one error record, in the order expected after the last refusal.
  EXPECT_FALSE(fleet.InitialiseElementFromCSV("HGV,2018,2020,0.5,0.6"));
  EXPECT_FALSE(fleet.InitialiseElementFromCSV("HGV,2018"));
  EXPECT_FALSE(fleet.InitialiseElementFromCSV(""));
  // "CAR" is refused as a duplicate of the stored "Car", so element keys clash regardless of case.
  EXPECT_FALSE(fleet.InitialiseElementFromCSV("CAR,2018,2020,1,1,1"));
  // With 4 fields this line is short of the 3 + 982 fields its years would need, yet the
  // year-range error is reported, so years are checked before the field count.
  EXPECT_FALSE(fleet.InitialiseElementFromCSV("HGV,2018,2999,1"));
  EXPECT_FALSE(fleet.InitialiseElementFromCSV("HGV,-5,2020,1"));
  EXPECT_EQ(
      demand_test::RecordLines(fleet),
      (std::vector<std::string>{
          "[ERROR!] : Fleet::InitialiseElementFromCSV() - Input line has an incorrect number of fields, 5 parsed, but should be 6!",
          "[ERROR!] : Fleet::InitialiseElementFromCSV() - Input line too short, parsed 2 fields, but need at least 4!",
          "[ERROR!] : Fleet::InitialiseElementFromCSV() - Empty input line!",
          "[ERROR!] : Fleet::InitialiseElementFromCSV() - Failed to add vehicle element 'CAR' to fleet!",
          "[ERROR!] : Fleet::InitialiseElementFromCSV() - Invalid year range 2018-2999, years must lie within 2000-2050!",
          "[ERROR!] : Fleet::InitialiseElementFromCSV() - Invalid year range -5-2020, years must lie within 2000-2050!",
      }));
  // Only the first, valid line became an element.
  EXPECT_EQ(fleet.Objects.size(), 1U);
}

// In 2018 the shares 0.6 and 0.4 already total 1, giving 0.6 * 1.0 + 0.4 * 2.5 = 1.6.
TEST(FleetTest, PCUValueIsTheShareWeightedSum) {
  const VehicleManager vehicles = CarAndLorry();
  auto fleet = MakeFleet("Urban", {"Car,2018,2019,0.6,0.3", "HGV,2018,2019,0.4,0.2"});
  EXPECT_DOUBLE_EQ(fleet->GetPCUValue(2018, vehicles), 1.6);
  // A total of 0.5 is normalised first, and the shares stay normalised.
  EXPECT_DOUBLE_EQ(fleet->GetPCUValue(2019, vehicles), 1.6);
  // Normalising 0.3 and 0.2 (total 0.5) rewrote the stored shares to 0.6 and 0.4.
  EXPECT_DOUBLE_EQ(fleet->GetObject("Car").Lock()->ValueAt(2019), 0.6);
  // Within 0.01 of 1 nothing is normalised.
  fleet->GetObject("Car").Lock()->SetValueAt(2019, 0.605);
  // The total is 0.605 + 0.4 = 1.005, within 0.01 of 1, so the shares are used as they are: 0.605
  // * 1.0 + 0.4 * 2.5 = 1.605.
  EXPECT_DOUBLE_EQ(fleet->GetPCUValue(2019, vehicles), 0.605 + 0.4 * 2.5);
  // Outside the fleet's years, or with a vehicle type missing, there is no value.
  EXPECT_EQ(fleet->GetPCUValue(2021, vehicles), 0.0);
  EXPECT_EQ(fleet->GetYearTotal(2021), 0.0);
  const VehicleManager carsOnly = LoadVehicles("1,Car,Car,Car,Petrol,Euro6,0,130,1.0\n");
  // A missing HGV type makes the whole value zero, not a partial sum of the known vehicles.
  EXPECT_EQ(fleet->GetPCUValue(2018, carsOnly), 0.0);
  EXPECT_EQ(fleet->GetPCUValue(2018, VehicleManager()), 0.0);
}

TEST(FleetTest, CheckFleetNamesMissingVehicleTypes) {
  // The manager's type is keyed "CAR", yet the fleet's "Car" element matches it, so only LGV is
  // reported.
  const VehicleManager vehicles = LoadVehicles("1,CAR,Car,Car,Petrol,Euro6,0,130,1.0\n");
  auto fleet = MakeFleet("Urban", {"Car,2018,2018,1", "LGV,2018,2018,1"});
  EXPECT_FALSE(fleet->CheckFleet(vehicles));
  EXPECT_EQ(
      demand_test::RecordLines(*fleet),
      std::vector<std::string>{
          "[ERROR!] : Fleet::CheckFleet() - Fleet 'Urban' has undefined vehicle type 'LGV'!"});

  auto cars = MakeFleet("Cars", {"Car,2018,2018,1"});
  EXPECT_TRUE(cars->CheckFleet(vehicles));
  // An empty manager fails the check even for a fleet that just passed.
  EXPECT_FALSE(cars->CheckFleet(VehicleManager()));
  EXPECT_EQ(
      demand_test::RecordLines(*cars),
      std::vector<std::string>{
          "[ERROR!] : Fleet::CheckFleet() - Empty vehicle manager used for comparison in fleet check!"});
  // The check does not clear its records: the held error still fails it.
  EXPECT_FALSE(cars->CheckFleet(vehicles));
}

// With a handler set, the empty-manager message is followed by a per-element message for each
// vehicle type not found.
TEST(FleetTest, EmptyVehicleManagerWithAHandlerStillNamesTheMissingType) {
  auto cars = MakeFleet("Cars", {"Car,2018,2018,1"});
  cars->SetHandler(&demand_test::CaptureMessages);
  CapturedLines().clear();
  EXPECT_FALSE(cars->CheckFleet(VehicleManager()));
  EXPECT_EQ(
      CapturedLines(),
      (std::vector<std::string>{
          "[ERROR!] : Fleet::CheckFleet() - Empty vehicle manager used for comparison in fleet check!",
          "[ERROR!] : Fleet::CheckFleet() - Fleet 'Cars' has undefined vehicle type 'Car'!",
      }));
}

// An empty fleet fails with the same single message whether it is sent to the handler or kept in
// the fleet's records.
TEST(FleetTest, FleetWithoutVehiclesFailsWithOrWithoutAHandler) {
  const VehicleManager vehicles = CarAndLorry();
  for (const bool withHandler : {false, true}) {
    SCOPED_TRACE(withHandler);
    Fleet fleet;
    fleet.Key = "Empty";
    // The capture list is cleared before each round so only this fleet's messages are compared.
    CapturedLines().clear();
    if (withHandler) fleet.SetHandler(&demand_test::CaptureMessages);
    EXPECT_FALSE(fleet.CheckFleet(vehicles));
    const std::vector<std::string> expected{
        "[ERROR!] : Fleet::CheckFleet() - No vehicles in fleet 'Empty'!"};
    EXPECT_EQ(withHandler ? CapturedLines() : demand_test::RecordLines(fleet), expected);
  }
}

// Level 1 puts the fleet's braces at column 0, and each element is written one level deeper.
TEST(FleetTest, WritesItsJSONFormAndReadsItBack) {
  auto fleet = MakeFleet("Urban", {"Car,2018,2019,0.5,0.25"});
  // ID1 is set by hand because MakeFleet leaves it unset; it is part of what the read must
  // restore.
  fleet->ID1 = 1;
  std::ostringstream stream;
  ASSERT_TRUE(fleet->WriteToJSON(stream, 1, true));
  // Each element's shares are written as one quoted comma-separated string, with the nine decimals
  // from its precision of 9.
  EXPECT_EQ(stream.str(),
            "{\n"
            "  \"Type\": \"Fleet\",\n"
            "  \"ID1\": 1,\n"
            "  \"ID2\": 0,\n"
            "  \"Key\": \"Urban\",\n"
            "  \"Name\": \"Urban\",\n"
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
            "    \"Precision\": 9,\n"
            "    \"UseSci\": false,\n"
            "    \"Data_Count\": 2,\n"
            "    \"Data\": [\n"
            "        \"0.500000000,0.250000000\"\n"
            "    ]\n"
            "  }\n"
            "  ]\n"
            "}");

  Fleet read;
  ASSERT_TRUE(read.ReadFromJSON(stream.str()));
  EXPECT_EQ(read.Key, "Urban");
  EXPECT_EQ(read.ID1, 1U);
  EXPECT_EQ(read.GetName(), "Urban");
  EXPECT_EQ(read.GetObject("Car").Lock()->GetData(), (std::vector<double>{0.5, 0.25}));
  std::ostringstream again;
  ASSERT_TRUE(read.WriteToJSON(again, 1, true));
  // Writing the read fleet again gives the identical text, so every written member is restored by
  // the read.
  EXPECT_EQ(again.str(), stream.str());
}

TEST(FleetTest, JSONObjectCountMustMatchTheElements) {
  auto fleet = MakeFleet("Urban", {"Car,2018,2018,0.5", "HGV,2018,2018,0.5"});
  std::ostringstream stream;
  ASSERT_TRUE(fleet->WriteToJSON(stream, 1, true));
  std::string text = stream.str();
  Fleet read;
  EXPECT_TRUE(read.ReadFromJSON(text));
  // Replaces the 17 characters of "\"Object_Count\": 2" so the declared count exceeds the two
  // element tables.
  text.replace(text.find("\"Object_Count\": 2"), 17, "\"Object_Count\": 3");
  EXPECT_FALSE(read.ReadFromJSON(text));

  // Element years outside the model's range are refused before use.
  text = stream.str();
  // Both tables start in 2018, and find changes only the first occurrence, so only the Car table
  // gets 1990-1990.
  text.replace(text.find("\"Start\": 2018"), 13, "\"Start\": 1990");
  text.replace(text.find("\"End\": 2018"), 11, "\"End\": 1990");
  EXPECT_FALSE(read.ReadFromJSON(text));
  // The earlier count failure left no record on this fleet, so the range error is the only line
  // held.
  EXPECT_EQ(
      demand_test::RecordLines(read),
      std::vector<std::string>{
          "[ERROR!] : Fleet::ReadFromJSON() - Table 'Car' covers 1990-1990, outside the range 2000-2050!"});
}

TEST(FleetManagerTest, ReadsAndNormalisesTheFixtureTable) {
  FleetManager fleets;
  ASSERT_TRUE(fleets.ReadFromCSV(demand_test::FixturePath("Fleets_sim_table.csv")));
  std::vector<std::string> keys;
  fleets.GetKeys(keys);
  // Keys come back as Baseline then Construction, and the lookup of "construction" below finds the
  // fleet regardless of case.
  EXPECT_EQ(keys, (std::vector<std::string>{"Baseline", "Construction"}));
  const StrongPtr<Fleet> site = fleets.GetObject("construction").Lock();
  ASSERT_TRUE(site);
  EXPECT_EQ(site->ID1, 2U);
  EXPECT_EQ(site->GetName(), "Construction traffic");
  // The shares seen here are the fixture values after the load normalised them, 0.25 and 0.75 per
  // year.
  EXPECT_EQ(site->GetObject("LGV_Diesel").Lock()->GetData(),
            (std::vector<double>{0.25, 0.25, 0.25}));
  EXPECT_EQ(site->GetObject("HGV_Rigid").Lock()->GetData(),
            (std::vector<double>{0.75, 0.75, 0.75}));

  VehicleManager vehicles;
  ASSERT_TRUE(vehicles.ReadFromCSV(demand_test::FixturePath("Vehicles_sim_table.csv")));
  EXPECT_TRUE(fleets.CheckFleets(vehicles));
  EXPECT_DOUBLE_EQ(site->GetPCUValue(2019, vehicles), 2.25);
  EXPECT_DOUBLE_EQ(fleets.GetObject("Baseline").Lock()->GetPCUValue(2018, vehicles), 1.15);
  // A good load and check leave no records at all.
  EXPECT_TRUE(fleets.Records.empty());
}

// Every failure ends with the clearing warning and leaves the manager without fleets.
TEST(FleetManagerTest, BadTablesReportTheLineAndLeaveNoFleet) {
  const std::string clearing =
      "[WARNING!] : FleetManager::ReadFromCSV() - Clearing FleetManager contents after failed load!";
  const std::string urbanCar = "1,Urban,Urban,Car,2018,2020,3,3,3\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"header missing a year",
       "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2018,2020\n" + urbanCar,
       {"[ERROR!] : FleetManager::ReadFromCSV() - Header line implied 9 fields, but 8 were parsed from the line!",
        clearing}},
      {"header years in reverse order",
       "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2020,2019,2018\n" + urbanCar,
       {"[ERROR!] : FleetManager::ReadFromCSV() - Header line implied 5 fields, but 9 were parsed from the line!",
        clearing}},
      {"header years far apart in reverse order",
       "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2050,2000\n",
       {"[ERROR!] : FleetManager::ReadFromCSV() - Invalid year range 2050-2000 in header line, years must lie within 2000-2050!",
        clearing}},
      {"header too short",
       "Fleet_ID,Fleet,Name,Vehicle,Start_Year\n" + urbanCar,
       {"[ERROR!] : FleetManager::ReadFromCSV() - Header line too short - only '5' fields parsed, but should have at least 7!",
        clearing}},
      {"header years outside the range",
       "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,1990,1991\n",
       {"[ERROR!] : FleetManager::ReadFromCSV() - Invalid year range 1990-1991 in header line, years must lie within 2000-2050!",
        clearing}},
      {"years of a line",
       FleetHeader + urbanCar + "1,Urban,Urban,LGV,2018,2019,1,1,1\n",
       {"[ERROR!] : FleetManager::ReadFromCSV() - Either start (2018) or end (2019) year do not match those expected (2018-2020) at line 2!",
        clearing}},
      {"vehicle type twice",
       FleetHeader + urbanCar + "1,Urban,Urban,Car,2018,2020,1,1,1\n",
       {"[ERROR!] : Fleet::InitialiseElementFromCSV() - Failed to add vehicle element 'Car' to fleet!",
        "[ERROR!] : FleetManager::ReadFromCSV() - Falied to initialise fleet 'Urban', element 'Car', at line 2!",
        clearing}},
      {"new number with a known key",
       FleetHeader + urbanCar + "2,Urban,Other,LGV,2018,2020,1,1,1\n",
       {"[ERROR!] : FleetManager::ReadFromCSV() - Failed to add fleet 'Urban' to manager at line 2!",
        clearing}},
      {"known number with a new key",
       FleetHeader + urbanCar + "1,Rural,Rural,LGV,2018,2020,1,1,1\n",
       {"[FATAL!] : FleetManager::ReadFromCSV() - Invalid pointer to fleet 'Rural' at line 2!",
        clearing}},
      {"line too short",
       FleetHeader + "1,Urban,Urban,Car,2018\n",
       {"[ERROR!] : FleetManager::ReadFromCSV() - Line 1 too short - only 5 fields parsed, but should have at least 7!",
        clearing}},
      {"share left out",
       FleetHeader + urbanCar + "1,Urban,Urban,LGV,2018,2020,1,,1\n",
       {"[ERROR!] : FleetManager::ReadFromCSV() - Parsed 8 fields from line 2, but expected 9 fields!",
        clearing}},
      {"header alone", FleetHeader, {}},
      {"line ends alone",
       "\r\n\n",
       {"[ERROR!] : FleetManager::ReadFromCSV() - Failed to read header line!", clearing}},
      {"line that parses into no field",
       FleetHeader + urbanCar + "O'Neil,x\n",
       {"[ERROR!] : FleetManager::ReadFromCSV() - Failed to parse line 2!", clearing}},
  };
  // Each case gets a fresh manager, so only its own messages are captured.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FleetManager fleets;
    EXPECT_FALSE(demand_test::ReadCSVCaptured(fleets, "Fleets_sim_table.csv", c.text));
    EXPECT_EQ(CapturedLines(), c.messages);
    EXPECT_TRUE(fleets.Objects.empty());
  }
}

TEST(FleetManagerTest, LinesGoToTheFleetOfTheirKey) {
  // The fleet number only decides whether a fleet is made; a known number
  // with the key of another fleet adds to that other fleet.
  FleetManager fleets;
  // Line three uses number 1 but key Rural, so its LGV element joins Rural instead of making a
  // fleet or joining Urban.
  ASSERT_TRUE(demand_test::ReadCSVCaptured(fleets, "Fleets_sim_table.csv",
                                           FleetHeader +
                                               "1,Urban,Urban,Car,2018,2020,3,3,3\n"
                                               "2,Rural,Rural,Car,2018,2020,1,1,1\n"
                                               "1,Rural,Other name,LGV,2018,2020,3,3,3\n"));
  EXPECT_TRUE(CapturedLines().empty());
  const StrongPtr<Fleet> urban = fleets.GetObject("Urban").Lock();
  const StrongPtr<Fleet> rural = fleets.GetObject("Rural").Lock();
  ASSERT_TRUE(urban && rural);
  EXPECT_EQ(urban->Objects.size(), 1U);
  EXPECT_EQ(rural->ID1, 2U);
  // Rural keeps the name from its first line; "Other name" on the later line is not applied.
  EXPECT_EQ(rural->GetName(), "Rural");
  // Rural's shares were Car 1 and LGV 3 in each year, so normalising by 4 gives 0.25 and 0.75.
  EXPECT_EQ(rural->GetObject("Car").Lock()->GetData(), (std::vector<double>{0.25, 0.25, 0.25}));
  EXPECT_EQ(rural->GetObject("LGV").Lock()->GetData(), (std::vector<double>{0.75, 0.75, 0.75}));
}

TEST(FleetManagerTest, ZeroYearIsAWarningOnly) {
  FleetManager fleets;
  // Lines ending in "\r\n" are read like those ending in "\n".
  ASSERT_TRUE(demand_test::ReadCSVCaptured(
      fleets, "Fleets_sim_table.csv",
      FleetHeader + "1,Urban,Urban,Car,2018,2020,0,3,3\r\n1,Urban,Urban,LGV,2018,2020,0,1,1\r\n"));
  EXPECT_EQ(CapturedLines(),
            std::vector<std::string>{
                "[WARNING!] : Fleet::Normalise() - Year 2018 total for fleet 'Urban' is zero!"});
  const StrongPtr<Fleet> urban = fleets.GetObject("Urban").Lock();
  // 2018 totals 0 + 0, so its shares stay 0 with only a warning, while 2019 and 2020 total 3 + 1
  // and normalise to 0.75 for the Car.
  EXPECT_EQ(urban->GetObject("Car").Lock()->GetData(), (std::vector<double>{0, 0.75, 0.75}));
}

TEST(FleetManagerTest, NormaliseAllStopsAtAFleetWithoutElements) {
  FleetManager fleets;
  // With no fleets the call fails without recording anything.
  EXPECT_FALSE(fleets.NormaliseAll());
  EXPECT_TRUE(fleets.Records.empty());

  // The manager takes the released raw pointers; A's 2018 shares 1 and 3 normalise to 0.25 and
  // 0.75.
  fleets.AddObject(MakeFleet("A", {"Car,2018,2019,1,3", "HGV,2018,2019,3,1"}).release());
  fleets.AddObject(MakeFleet("B", {}).release());
  fleets.AddObject(MakeFleet("C", {"Car,2018,2018,4"}).release());
  EXPECT_FALSE(fleets.NormaliseAll());
  EXPECT_EQ(demand_test::RecordLines(fleets),
            std::vector<std::string>{
                "[ERROR!] : FleetManager::NormaliseAll() - Failed to normalise fleet 'B'!"});
  // Fleets before the failing one are normalised, those after it are not.
  EXPECT_EQ(fleets.GetObject("A").Lock()->GetObject("Car").Lock()->GetData(),
            (std::vector<double>{0.25, 0.75}));
  // C's single share of 4 stays 4, showing normalisation stopped at B.
  EXPECT_EQ(fleets.GetObject("C").Lock()->GetObject("Car").Lock()->ValueAt(2018), 4.0);
}

TEST(FleetManagerTest, CheckFleetsNeedsFleets) {
  FleetManager fleets;
  EXPECT_FALSE(fleets.CheckFleets(CarAndLorry()));
  EXPECT_EQ(
      demand_test::RecordLines(fleets),
      std::vector<std::string>{"[ERROR!] : FleetManager::CheckFleets() - No fleets defined!"});
}

// All fleets must share one start and one end year, and that period must cover the window's years.
TEST(FleetManagerTest, CheckPeriodsNeedsOneCoveringPeriod) {
  const TimeWindow year2018 = Window("2018-01-01 00:00:00", "2018-12-31 23:59:59");
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> fleets;  // key, element
    TimeWindow window;
    bool result;
    std::vector<std::string> messages;
  };
  const std::string prefix = "[ERROR!] : FleetManager::CheckPeriods() - ";
  const Case cases[] = {
      {"whole range", {{"A", "Car,2008,2050"}, {"B", "Car,2008,2050"}}, year2018, true, {}},
      {"period ending in the window's year", {{"A", "Car,2008,2018"}}, year2018, true, {}},
      {"period ending before the window",
       {{"A", "Car,2008,2017"}},
       year2018,
       false,
       {prefix +
        "Time period defined for fleet 'A' (2008 - 2017) does not fully cover the required range (2018 - 2018)!"}},
      {"window of another base year",
       {{"A", "Car,2008,2050"}},
       Window("2018-01-01 00:00:00", "2018-12-31 23:59:59", 2010),
       false,
       {prefix +
        "Time period defined for fleet 'A' (2008 - 2050) does not fully cover the required range (2018 - 2018)!"}},
      {"different end year",
       {{"A", "Car,2008,2050"}, {"B", "Car,2008,2040"}},
       year2018,
       false,
       {prefix + "Mis-matched end year 2040 for fleet 'B' - should be 2050!"}},
      {"different start year",
       {{"A", "Car,2008,2050"}, {"B", "Car,2010,2050"}},
       year2018,
       false,
       {prefix + "Mis-matched start year 2010 for fleet 'B' - should be 2008!"}},
      {"fleet without elements",
       {{"A", ""}},
       year2018,
       false,
       {prefix + "Invalid start year for fleet 'A'!", prefix + "Invalid end year for fleet 'A'!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FleetManager fleets;
    for (const auto& [key, element] : c.fleets) {
      std::string text = element;
      if (!text.empty()) {
        // The offsets assume a three-letter vehicle key followed by a comma, so the years sit at
        // columns 4 and 9.
        const int first = std::stoi(text.substr(4, 4));
        const int last = std::stoi(text.substr(9, 4));
        // One share per year is appended, e.g. 2008-2017 gets ten ",1" fields.
        for (int year = first; year <= last; ++year) text += ",1";
      }
      fleets.AddObject(
          MakeFleet(key, text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text})
              .release());
    }
    EXPECT_EQ(fleets.CheckPeriods(c.window), c.result);
    EXPECT_EQ(demand_test::RecordLines(fleets), c.messages);
  }
  // A manager with no fleets never covers a window.
  EXPECT_FALSE(FleetManager().CheckPeriods(year2018));
}

TEST(FleetManagerTest, CompatibilityWithOtherFleetLists) {
  FleetManager fleets;
  fleets.AddObject(MakeFleet("Car", {"Car,2018,2018,1"}).release());
  fleets.AddObject(MakeFleet("Bus", {"Bus,2018,2018,1"}).release());
  struct Case {
    std::vector<std::string> names;
    bool strict;
    bool result;
  };
  // The manager lists its fleets as Bus then Car although Car was added first, so strict
  // comparison wants exactly that order.
  const Case cases[] = {
      {{"Bus", "Car"}, true, true},
      {{"Car", "Bus"}, true, false},
      {{"Car", "Bus"}, false, true},
      {{"Car", "Bus", "Tram"}, false, false},
      {{"car"}, false, false},
      {{"Bus"}, true, false},
      {{}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names) + (c.strict ? " strict" : " relaxed"));
    // Records are cleared each round because the manager keeps them between calls.
    fleets.ClearMessages(AllLevels);
    EXPECT_EQ(fleets.IsCompatibleWith(c.names, c.strict), c.result);
    std::vector<std::string> expected;
    if (!c.result && !c.names.empty())
      expected.push_back(
          std::string(
              "[ERROR!] : FleetManager::IsCompatibleWith() - Fleet names not compatible (using ") +
          (c.strict ? "strict" : "relaxed") + " comparison)!");
    EXPECT_EQ(demand_test::RecordLines(fleets), expected);
  }
  EXPECT_FALSE(FleetManager().IsCompatibleWith({"Car"}, false));
}

TEST(FleetManagerTest, ManagerFileReadsBackToTheSameFleets) {
  FleetManager fleets;
  ASSERT_TRUE(fleets.ReadFromCSV(demand_test::FixturePath("Fleets_sim_table.csv")));
  ScratchFolder folder;
  const std::string path = folder.PathOf("Fleets.json");
  ASSERT_TRUE(fleets.WriteToFile(path));

  FleetManager read;
  ASSERT_TRUE(read.ReadFromFile(path));
  EXPECT_EQ(read.Objects.size(), 2U);
  const std::string again = folder.PathOf("again.json");
  ASSERT_TRUE(read.WriteToFile(again));
  // Writing the read manager gives the same file text, so the file form round-trips fully.
  EXPECT_EQ(demand_test::ReadWholeFile(again), demand_test::ReadWholeFile(path));

  // A declared count that does not match fails the read; what was read stays.
  std::string text = demand_test::ReadWholeFile(path);
  text.replace(text.find("\"Object_Count\": 2"), 17, "\"Object_Count\": 3");
  FleetManager miscounted;
  // The miscounted file fails the read, yet both fleets stay loaded and no record is held.
  EXPECT_FALSE(miscounted.ReadFromFile(folder.Write("miscounted.json", text)));
  EXPECT_EQ(miscounted.Objects.size(), 2U);
  EXPECT_TRUE(miscounted.Records.empty());

  FleetManager copy;
  ASSERT_TRUE(copy.CopyObjects(read));
  const StrongPtr<Fleet> copied = copy.GetObject("Construction").Lock();
  EXPECT_EQ(copied->GetName(), "Construction traffic");
  EXPECT_EQ(copied->GetObject("HGV_Rigid").Lock()->ValueAt(2020), 0.75);
  copied->GetObject("HGV_Rigid").Lock()->SetValueAt(2020, 0.5);
  // Changing the copy's table leaves the source at 0.75, so CopyObjects makes its own tables
  // rather than sharing them.
  EXPECT_EQ(read.GetObject("Construction").Lock()->GetObject("HGV_Rigid").Lock()->ValueAt(2020),
            0.75);
}

TEST(FleetManagerTest, BaseDataTablesAreReadable) {
  // The shipped base data tables are found relative to the RTC_TEST_DATA folder.
  const std::string base = std::string(RTC_TEST_DATA) + "/../../data/BaseData/";
  VehicleManager vehicles;
  ASSERT_TRUE(vehicles.ReadFromCSV(base + "Vehicles_sim_table.csv"));
  FleetManager fleets;
  ASSERT_TRUE(fleets.ReadFromCSV(base + "Fleets_sim_table.csv"));
  EXPECT_TRUE(fleets.CheckFleets(vehicles));
  EXPECT_TRUE(fleets.CheckPeriods(Window("2020-01-01 00:00:00", "2020-12-31 23:59:59")));
  for (const auto& entry : fleets.Objects) {
    SCOPED_TRACE(entry.first);
    // Every fleet's shares total 1 within 1e-12 in each year 2015-2035, as left by the
    // normalisation during the load.
    for (std::uint32_t year = 2015; year <= 2035; ++year)
      EXPECT_NEAR(entry.second->GetYearTotal(year), 1.0, 1e-12);
  }
}

}  // namespace
