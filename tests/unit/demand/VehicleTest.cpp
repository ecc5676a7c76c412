/*
 * Checks that Vehicle maps class, fuel and EURO keywords to bit masks regardless of case, and that
 * it parses and limits one CSV row. VehicleManager is checked reading whole tables: on any bad row
 * or header it reports the cause, then a clearing warning, and ends up holding no vehicle. JSON
 * output is compared exactly, then read back, and a manager file written, read and written again
 * must come out byte-identical. Message text is compared as FormatMessage renders it, so changing
 * any wording breaks these tests.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "demand/Vehicle.h"
#include "demand/VehicleManager.h"

namespace {

using demand_test::CapturedLines;
using demand_test::ScratchFolder;

// Nine columns; the manager rejects a header with any other field count.
const std::string VehicleHeader = "ID,Vehicle,Name,Class,Fuel,EURO,Min_Speed,Max_Speed,PCU_Value\n";

TEST(VehicleTest, KeywordsSetTheirBits) {
  struct Case {
    const char* text;
    // Pointers to member functions let one table drive all three setter and getter pairs.
    bool (Vehicle::*setter)(const std::string&);
    std::uint32_t (Vehicle::*getter)() const;
    std::uint32_t bits;
  };
  // "Any" and "all" set every bit of their group: class 31 is five bits, fuel 1023 ten bits, EURO
  // 4095 twelve. "EuroV" and "Euro5a" share bit 32.
  const Case cases[] = {
      {"car", &Vehicle::SetClass, &Vehicle::GetClass, 1},
      {"CAR", &Vehicle::SetClass, &Vehicle::GetClass, 1},
      {"PTW", &Vehicle::SetClass, &Vehicle::GetClass, 16},
      {"Any", &Vehicle::SetClass, &Vehicle::GetClass, 31},
      {"all", &Vehicle::SetClass, &Vehicle::GetClass, 31},
      {"hybrid_diesel", &Vehicle::SetFuel, &Vehicle::GetFuel, 128},
      {"Hydrogen", &Vehicle::SetFuel, &Vehicle::GetFuel, 512},
      {"ALL", &Vehicle::SetFuel, &Vehicle::GetFuel, 1023},
      {"EuroVIc", &Vehicle::SetEURO, &Vehicle::GetEURO, 512},
      {"Euro5a", &Vehicle::SetEURO, &Vehicle::GetEURO, 32},
      {"Euro5b", &Vehicle::SetEURO, &Vehicle::GetEURO, 64},
      {"EuroV", &Vehicle::SetEURO, &Vehicle::GetEURO, 32},
      {"NA", &Vehicle::SetEURO, &Vehicle::GetEURO, 2048},
      {"Any", &Vehicle::SetEURO, &Vehicle::GetEURO, 4095},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Vehicle vehicle;
    EXPECT_TRUE((vehicle.*c.setter)(c.text));
    EXPECT_EQ((vehicle.*c.getter)(), c.bits);
    // A successful keyword adds no record.
    EXPECT_TRUE(vehicle.Records.empty());
  }
}

TEST(VehicleTest, UnknownOrEmptyKeywordsAreReported) {
  Vehicle vehicle;
  // Two keywords joined by a space are not read as a combination. The SetClass message really does
  // repeat its own prefix, and the expected line matches that.
  EXPECT_FALSE(vehicle.SetClass("Car HGV"));
  EXPECT_FALSE(vehicle.SetFuel("Kerosene"));
  EXPECT_FALSE(vehicle.SetEURO("Euro7"));
  EXPECT_FALSE(vehicle.SetEURO(""));
  EXPECT_EQ(
      demand_test::RecordLines(vehicle),
      (std::vector<std::string>{
          "[ERROR!] : Vehicle::SetClass() - Vehicle::SetClass() : ERROR! - Unknown class 'Car HGV'!",
          "[ERROR!] : Vehicle::SetFuel() - Unknown fuel type 'Kerosene'!",
          "[ERROR!] : Vehicle::SetEURO() - Unknown EURO class 'Euro7'!",
          "[ERROR!] : Vehicle::SetEURO() - Empty string!",
      }));
  // After the failed SetClass the class is still 0.
  EXPECT_EQ(vehicle.GetClass(), 0U);
}

TEST(VehicleTest, TableValuesAreLimited) {
  struct Case {
    const char* line;
    std::uint64_t id;
    std::uint32_t minSpeed;
    std::uint32_t maxSpeed;
    double pcu;
  };
  // Limits traced: PCU 12.5 is cut to 10.0, max speed 200 to 140, and PCU -1 raised to 0. "NA" in
  // either case, or an unreadable "abc", yields 0 while the row is still accepted.
  const Case cases[] = {
      {"3,Car,Car,Car,Petrol,Euro6,0,130,12.5", 3, 0, 130, 10.0},
      {"NA,Car,Car,Car,Petrol,Euro6,NA,200,-1", 0, 0, 140, 0.0},
      {"na,Car,Car,Car,Petrol,Euro6,20,140,NA", 0, 20, 140, 0.0},
      {"4,Car,Car,Car,Petrol,Euro6,10,50,abc", 4, 10, 50, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Vehicle vehicle;
    EXPECT_TRUE(vehicle.InitialiseFromCSV(c.line));
    EXPECT_EQ(vehicle.ID1, c.id);
    EXPECT_EQ(vehicle.GetMinSpeed(), c.minSpeed);
    EXPECT_EQ(vehicle.GetMaxSpeed(), c.maxSpeed);
    EXPECT_EQ(vehicle.GetPCUValue(), c.pcu);
  }
}

TEST(VehicleTest, EmptyLineLeavesAnUndefinedVehicle) {
  Vehicle vehicle;
  EXPECT_FALSE(vehicle.InitialiseFromCSV(""));
  // A failed parse leaves the default key in place.
  EXPECT_EQ(vehicle.Key, "UNDEFINED!");
  EXPECT_EQ(
      demand_test::RecordLines(vehicle),
      std::vector<std::string>{"[ERROR!] : Vehicle::InitialiseFromCSV() - Empty input string!"});
}

TEST(VehicleManagerTest, ReadsTheFixtureTable) {
  VehicleManager vehicles;
  ASSERT_TRUE(vehicles.ReadFromCSV(demand_test::FixturePath("Vehicles_sim_table.csv")));
  EXPECT_EQ(vehicles.Objects.size(), 5U);
  // Lookup ignores case, so "hgv_rigid" finds the stored key "HGV_Rigid". Lock gives a StrongPtr,
  // which is checked before use.
  const StrongPtr<Vehicle> lorry = vehicles.GetObject("hgv_rigid").Lock();
  ASSERT_TRUE(lorry);
  EXPECT_EQ(lorry->ID1, 4U);
  EXPECT_EQ(lorry->Key, "HGV_Rigid");
  EXPECT_EQ(lorry->GetName(), "Rigid lorry");
  EXPECT_EQ(lorry->GetClass(), 4U);
  EXPECT_EQ(lorry->GetFuel(), 2U);
  EXPECT_EQ(lorry->GetEURO(), 128U);
  EXPECT_EQ(lorry->GetMinSpeed(), 5U);
  EXPECT_EQ(lorry->GetMaxSpeed(), 90U);
  EXPECT_EQ(lorry->GetPCUValue(), 2.5);
  EXPECT_TRUE(vehicles.Records.empty());
}

TEST(VehicleManagerTest, ReadsCRLFAndAHeaderAlone) {
  ScratchFolder folder;
  VehicleManager vehicles;
  // CRLF endings are accepted and the blank line between rows is skipped.
  EXPECT_TRUE(vehicles.ReadFromCSV(
      folder.Write("crlf.csv",
                   "ID,Vehicle,Name,Class,Fuel,EURO,Min_Speed,Max_Speed,PCU_Value\r\n"
                   "1,Car,Car,Car,Petrol,Euro6,0,130,1.0\r\n\r\n"
                   "2,Van,Van,LGV,Diesel,Euro6,0,110,1.5\r\n")));
  EXPECT_EQ(vehicles.Objects.size(), 2U);
  EXPECT_EQ(vehicles.GetObject("Van").Lock()->GetPCUValue(), 1.5);

  // Reading into the same manager replaces its contents: after a header-only file the two earlier
  // vehicles are gone.
  EXPECT_TRUE(vehicles.ReadFromCSV(folder.Write("header.csv", VehicleHeader)));
  EXPECT_TRUE(vehicles.Objects.empty());
}

// In these rows the data-row number and the ID coincide, so the "line" messages do not show which
// of the two is reported.
TEST(VehicleManagerTest, BadTablesReportTheLineAndLeaveNoVehicle) {
  const std::string clearing =
      "[WARNING!] : VehicleManager::ReadFromCSV() - Clearing VehicleManager contents after failed load!";
  const std::string good = "1,Car,Car,Car,Petrol,Euro6,0,130,1.0\n";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> messages;
  };
  // Empty fields are not counted: ",," yields 8 entries, and ",,," yields 0 header fields. "CAR"
  // clashes with "Car" because keys compare without case. Field numbers count from zero, so
  // Min_Speed is field 6.
  const Case cases[] = {
      {"unknown class",
       VehicleHeader + "1,Bus,Bus,Bus,Diesel,Euro6,0,100,3\n",
       {"[ERROR!] : Vehicle::SetClass() - Vehicle::SetClass() : ERROR! - Unknown class 'Bus'!",
        "[ERROR!] : VehicleManager::ReadFromCSV() - Failed to initialise new vehicle, line '1'!",
        clearing}},
      {"empty fuel field",
       VehicleHeader + good + "2,Van,Van,LGV,,Euro6,0,110,1.5\n",
       {"[ERROR!] : Vehicle::InitialiseFromCSV() - Parsed 8 entries from string, but expected 9!",
        "[ERROR!] : VehicleManager::ReadFromCSV() - Failed to initialise new vehicle, line '2'!",
        clearing}},
      {"line ends alone",
       "\r\n\n",
       {"[ERROR!] : VehicleManager::ReadFromCSV() - Failed to read header line!", clearing}},
      {"header that parses into no field",
       "O'Neil,x\n" + good,
       {"[ERROR!] : VehicleManager::ReadFromCSV() - Failed to parse header line!", clearing}},
      {"header of separators alone",
       ",,,\n" + good,
       {"[ERROR!] : VehicleManager::ReadFromCSV() - Read 0 fields from header, but expected 9!",
        clearing}},
      {"header of 8 fields",
       "ID,Vehicle,Name,Class,Fuel,EURO,Min_Speed,Max_Speed\n" + good,
       {"[ERROR!] : VehicleManager::ReadFromCSV() - Read 8 fields from header, but expected 9!",
        clearing}},
      {"key repeated in another case",
       VehicleHeader + good + "2,CAR,Car,Car,Diesel,Euro6,0,130,1.0\n",
       {"[ERROR!] : VehicleManager::ReadFromCSV() - Failed to add new vehicle to manager, line '2'!",
        clearing}},
      {"negative speed",
       VehicleHeader + good + "2,Van,Van,LGV,Diesel,Euro6,-5,110,1.5\n",
       {"[ERROR!] : Vehicle::InitialiseFromCSV() - Negative speed -5 in field 6!",
        "[ERROR!] : VehicleManager::ReadFromCSV() - Failed to initialise new vehicle, line '2'!",
        clearing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VehicleManager vehicles;
    // The handler receives the messages, so they are checked through CapturedLines rather than
    // Records.
    EXPECT_FALSE(demand_test::ReadCSVCaptured(vehicles, "Vehicles_sim_table.csv", c.text));
    EXPECT_EQ(CapturedLines(), c.messages);
    EXPECT_TRUE(vehicles.Objects.empty());
  }
}

TEST(VehicleManagerTest, MissingFileIsReportedAlone) {
  VehicleManager vehicles;
  // A missing file gives only the open error, with the system error text appended, and no clearing
  // warning.
  EXPECT_FALSE(vehicles.ReadFromCSV("/nonexistent/Vehicles_sim_table.csv"));
  EXPECT_EQ(
      demand_test::RecordLines(vehicles),
      std::vector<std::string>{
          "[ERROR!] : VehicleManager::ReadFromCSV() - Failed to open '/nonexistent/Vehicles_sim_table.csv' file - No such file or directory!"});
}

TEST(VehicleTest, WritesItsJSONForm) {
  Vehicle car;
  ASSERT_TRUE(car.InitialiseFromCSV("1,Car,Car,Car,Petrol,Euro6,0,140,1"));
  std::ostringstream stream;
  EXPECT_TRUE(car.WriteToJSON(stream, 1));
  // The exact string fixes the field order and formatting: PCU prints as "1.0", ID2 defaults to 0,
  // Petrol is 1 and Euro6 is 128.
  EXPECT_EQ(stream.str(),
            "{\n"
            "  \"Type\": \"Vehicle\",\n"
            "  \"ID1\": 1,\n"
            "  \"ID2\": 0,\n"
            "  \"Key\": \"Car\",\n"
            "  \"Name\": \"Car\",\n"
            "  \"PCU_Value\": 1.0,\n"
            "  \"Class\": 1,\n"
            "  \"Fuel\": 1,\n"
            "  \"EURO\": 128,\n"
            "  \"Min_Speed\": 0,\n"
            "  \"Max_Speed\": 140\n"
            "}");
}

TEST(VehicleTest, JSONReadsBackAndAcceptsWholeNumbers) {
  Vehicle lorry;
  // The quotes inside the name must be escaped on writing, or the JSON could not be read back.
  ASSERT_TRUE(lorry.InitialiseFromCSV("7,HGV,Rigid \"lorry\",HGV,Diesel,EuroVI,5,90,2.5"));
  std::ostringstream stream;
  ASSERT_TRUE(lorry.WriteToJSON(stream, 2));
  Vehicle read;
  ASSERT_TRUE(read.ReadFromJSON(stream.str()));
  EXPECT_EQ(read.Key, lorry.Key);
  EXPECT_EQ(read.ID1, 7U);
  EXPECT_EQ(read.GetName(), lorry.GetName());
  EXPECT_EQ(read.GetClass(), lorry.GetClass());
  EXPECT_EQ(read.GetFuel(), lorry.GetFuel());
  EXPECT_EQ(read.GetEURO(), lorry.GetEURO());
  EXPECT_EQ(read.GetPCUValue(), 2.5);
  EXPECT_EQ(read.GetMinSpeed(), 5U);
  EXPECT_EQ(read.GetMaxSpeed(), 90U);

  Vehicle whole;
  ASSERT_TRUE(
      whole.ReadFromJSON(R"({"Key": "Van", "PCU_Value": 2, "Class": 2, "Fuel": 2, "EURO": 128})"));
  EXPECT_EQ(whole.GetPCUValue(), 2.0);
  EXPECT_EQ(whole.GetMaxSpeed(), 0U);
  // A second read overwrites the first. PCU -3 is raised to 0, and Class 34 keeps only bit 2,
  // since 32 lies outside the class mask 31.
  ASSERT_TRUE(whole.ReadFromJSON(
      R"({"Key": "Van", "PCU_Value": -3, "Class": 34, "Fuel": 2, "EURO": 128})"));
  EXPECT_EQ(whole.GetPCUValue(), 0.0);
  EXPECT_EQ(whole.GetClass(), 2U);
  // Without PCU_Value and EURO the object is rejected.
  EXPECT_FALSE(whole.ReadFromJSON(R"({"Key": "Van", "Class": 2, "Fuel": 2})"));
}

TEST(VehicleManagerTest, ManagerFileReadsBackToTheSameVehicles) {
  VehicleManager vehicles;
  ASSERT_TRUE(vehicles.ReadFromCSV(demand_test::FixturePath("Vehicles_sim_table.csv")));
  ScratchFolder folder;
  const std::string path = folder.PathOf("Vehicles.json");
  ASSERT_TRUE(vehicles.WriteToFile(path));

  VehicleManager read;
  ASSERT_TRUE(read.ReadFromFile(path));
  const std::string again = folder.PathOf("again.json");
  ASSERT_TRUE(read.WriteToFile(again));
  // Identical files show that writing and then reading loses nothing the writer emits.
  EXPECT_EQ(demand_test::ReadWholeFile(again), demand_test::ReadWholeFile(path));

  VehicleManager copy;
  EXPECT_TRUE(copy.CopyObjects(read));
  // The fixture's Bus has PCU 3.0, so this checks that CopyObjects carried the values over.
  EXPECT_EQ(copy.GetObject("Bus").Lock()->GetPCUValue(), 3.0);

  // A count of zero objects is a failed load that leaves only the clearing warning.
  EXPECT_FALSE(read.ReadFromFile(folder.Write("empty.json", R"({"Object_Count": 0})")));
  EXPECT_TRUE(read.Objects.empty());
  EXPECT_EQ(
      demand_test::RecordLines(read),
      std::vector<std::string>{
          "[WARNING!] : VehicleManager::ReadFromFile() - Clearing VehicleManager contents after failed load!"});
}

}  // namespace
