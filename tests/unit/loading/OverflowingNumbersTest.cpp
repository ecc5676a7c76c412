// Whole numbers that do not fit their fields, one row per table reader and field: the digits of
// such a number must never read as 0 or as any other valid value. Nor may a sign mistake ("+-1",
// "++1"), which has no digits where a number would start. Each row is a small input table with
// one offending line, and the exact message with which the reader refuses it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assignment/BaseTrafficTable.h"
#include "core/ErrorManager.h"
#include "demand/AnnualFlowScaling.h"
#include "demand/FleetManager.h"
#include "demand/VehicleManager.h"
#include "network/NetworkLinkManager.h"
#include "network/NetworkNodeManager.h"
#include "network/ODMatrix.h"
#include "network/PartialTrafficState.h"
#include "network/SpeedFlowCurveManager.h"
#include "network/TrafficState.h"
#include "region/Region.h"
#include "region/SiteDuplicator.h"
#include "tests/common/CaseNames.h"
#include "tests/common/TemporaryFolder.h"

namespace {

std::vector<std::string>& Captured() {
  static std::vector<std::string> lines;
  return lines;
}

void Capture(const ErrorRecord* first, const ErrorRecord* last) {
  for (const ErrorRecord* record = first; record != last; ++record) {
    Captured().push_back(record->FormatMessage());
  }
}

// Every reader reads a path with its messages going to Capture (a manager lends the handler to
// the objects it reads, so their own messages show too).
template <class Reader>
bool ReadTable(const std::string& path) {
  Reader reader;
  reader.SetHandler(Capture);
  return reader.ReadFromCSV(path);
}

bool ReadDuplications(const std::string& path) {
  SiteDuplicator duplicator;
  duplicator.SetHandler(Capture);
  duplicator.FilePath = path;
  return duplicator.ReadFromCSV();
}

using TableReader = bool (*)(const std::string& path);

struct OverflowCase {
  const char* name;
  TableReader read;
  std::string text;
  bool result;  // a reader that skips bad lines still succeeds
  std::vector<std::string> messages;
};

// The weekly table of one fleet and one day code, lines 1 to 6; an "Entry" line is line 7.
const std::string WeeklyHead =
    "Keyword,Value,Fleet,Action,Scale,File,In,Out,O1,O2,O3,O4,O5\n"
    "Day_Type,Single\nTime_Type,Hourly\nStart_Date,2019-01-01 00:00:00\n"
    "End_Date,2019-12-31 23:59:59\nFleet_Count,1\nFleet,Cars\n";
const std::string WeeklyFailed = "Line 7, Failed to initialise action entry!";

std::string Weekly(const std::string& level, const std::string& text) {
  return "[" + level + "] : BaseTrafficTable::ReadFromCSV() - " + text;
}
// The message of an entry that refuses one of its fields; the table's line follows it.
std::string EntryField(const std::string& kind, const std::string& text) {
  return "[ERROR!] : " + kind + "::InitialiseFromCSV() - " + text;
}

const std::string VehicleHeader = "ID,Vehicle,Name,Class,Fuel,EURO,Min_Speed,Max_Speed,PCU_Value\n";
const std::string VehicleFailed =
    "[ERROR!] : VehicleManager::ReadFromCSV() - Failed to initialise new vehicle, line '1'!";
const std::string FleetHeader = "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,2018,2019,2020\n";
const std::string CurveHeader =
    "Type,ID1,ID2,Key,Name,Speed_0,Speed_1,Speed_2,Free_Flow,Capacity,Power,Length,Lane_Width,"
    "Lane_Count,Dual\n";
const std::string RegionHead =
    "Keyword,Site,Process,Phase,Name,Start,End,Direction,Node,X,Y,Description\n"
    "Fleet,0,0,0,HGV,NA,NA,NA,NA,NA,NA,NA\n";
const std::string DuplicationHeader =
    "Instruction,Site,New_Site,Name,Start,Node,Process_or_A,B,Target_or_A,B\n";

const std::vector<OverflowCase> Cases = {
    // Weekly_traffic.csv: the codes of an "Entry" line, the fleet count and the whole numbers of
    // the actions (a negative one must not wrap round either).
    {"WeeklyDayCode",
     ReadTable<BaseTrafficTable>,
     WeeklyHead + "Entry,4294967296,0,Cars,ZER,NA,NA,NA,JSON\n",
     false,
     {Weekly("FATAL!",
             "Line 7, Failed to access period with day code '4294967296' and time "
             "code '0'!")}},
    {"WeeklyTimeCode",
     ReadTable<BaseTrafficTable>,
     WeeklyHead + "Entry,0,-99999999999,Cars,ZER,NA,NA,NA,JSON\n",
     false,
     {Weekly("FATAL!",
             "Line 7, Failed to access period with day code '0' and time code "
             "'-99999999999'!")}},
    {"WeeklyFleetCount",
     ReadTable<BaseTrafficTable>,
     "Keyword,Value,Fleet,Action,Scale,File,In,Out,O1,O2,O3,O4,O5\nFleet_Count,4294967297\n"
     "Fleet,Cars\n",
     false,
     {Weekly("ERROR!", "Line 1, Invalid fleet count '4294967297'!")}},
    {"WeeklyFleetCountSignMistake",
     ReadTable<BaseTrafficTable>,
     "Keyword,Value,Fleet,Action,Scale,File,In,Out,O1,O2,O3,O4,O5\nFleet_Count,+-1\nFleet,Cars\n",
     false,
     {Weekly("ERROR!", "Line 1, Invalid fleet count '+-1'!")}},
    {"WeeklyFrankWolfeIterations",
     ReadTable<BaseTrafficTable>,
     WeeklyHead + "Entry,0,1,Cars,FWO,1,OD,BIN,JSON,4294967326,15,0.0001,0.25\n",
     false,
     {EntryField("FrankWolfeAssignmentEntry", "Invalid Max_Iter '4294967326'!"),
      Weekly("FATAL!", WeeklyFailed)}},
    {"WeeklyFrankWolfeIterationsSignMistake",
     ReadTable<BaseTrafficTable>,
     WeeklyHead + "Entry,0,1,Cars,FWO,1,OD,BIN,JSON,+-1,15,0.0001,0.25\n",
     false,
     {EntryField("FrankWolfeAssignmentEntry", "Invalid Max_Iter '+-1'!"),
      Weekly("FATAL!", WeeklyFailed)}},
    {"WeeklyFrankWolfeLambdaIterations",
     ReadTable<BaseTrafficTable>,
     WeeklyHead + "Entry,0,1,Cars,FWO,1,OD,BIN,JSON,30,-1,0.0001,0.25\n",
     false,
     {EntryField("FrankWolfeAssignmentEntry", "Invalid Lambda_Iter '-1'!"),
      Weekly("FATAL!", WeeklyFailed)}},
    {"WeeklyScaledSourceDay",
     ReadTable<BaseTrafficTable>,
     WeeklyHead + "Entry,0,1,Cars,SCA,0.5,NA,JSON,JSON,4294967296,0\n",
     false,
     {EntryField("ScaledAssignmentEntry", "Invalid Day_ID '4294967296'!"),
      Weekly("FATAL!", WeeklyFailed)}},
    {"WeeklyScaledSourceTime",
     ReadTable<BaseTrafficTable>,
     WeeklyHead + "Entry,0,1,Cars,SCA,0.5,NA,JSON,JSON,0,-4294967296\n",
     false,
     {EntryField("ScaledAssignmentEntry", "Invalid Time_ID '-4294967296'!"),
      Weekly("FATAL!", WeeklyFailed)}},
    {"WeeklyScaledSourceTimeSignMistake",
     ReadTable<BaseTrafficTable>,
     WeeklyHead + "Entry,0,1,Cars,SCA,0.5,NA,JSON,JSON,0,++1\n",
     false,
     {EntryField("ScaledAssignmentEntry", "Invalid Time_ID '++1'!"),
      Weekly("FATAL!", WeeklyFailed)}},

    // Vehicles_sim_table.csv: the vehicle number and both speeds.
    {"VehicleID",
     ReadTable<VehicleManager>,
     VehicleHeader + "18446744073709551616,Car,Petrol car,Car,Petrol,Euro6,5,130,1.0\n",
     false,
     {"[ERROR!] : Vehicle::InitialiseFromCSV() - Invalid ID '18446744073709551616'!",
      VehicleFailed}},
    // A negative vehicle number and one written with two signs are refused alike.
    {"VehicleNegativeID",
     ReadTable<VehicleManager>,
     VehicleHeader + "-1,Car,Petrol car,Car,Petrol,Euro6,5,130,1.0\n",
     false,
     {"[ERROR!] : Vehicle::InitialiseFromCSV() - Invalid ID '-1'!", VehicleFailed}},
    {"VehicleIDSignMistake",
     ReadTable<VehicleManager>,
     VehicleHeader + "+-1,Car,Petrol car,Car,Petrol,Euro6,5,130,1.0\n",
     false,
     {"[ERROR!] : Vehicle::InitialiseFromCSV() - Invalid ID '+-1'!", VehicleFailed}},
    {"VehicleIDDoublePlus",
     ReadTable<VehicleManager>,
     VehicleHeader + "++1,Car,Petrol car,Car,Petrol,Euro6,5,130,1.0\n",
     false,
     {"[ERROR!] : Vehicle::InitialiseFromCSV() - Invalid ID '++1'!", VehicleFailed}},
    {"VehicleMinSpeedSignMistake",
     ReadTable<VehicleManager>,
     VehicleHeader + "1,Car,Petrol car,Car,Petrol,Euro6,+-5,130,1.0\n",
     false,
     {"[ERROR!] : Vehicle::InitialiseFromCSV() - Invalid speed '+-5' in field 6!", VehicleFailed}},
    {"VehicleMinSpeed",
     ReadTable<VehicleManager>,
     VehicleHeader + "1,Car,Petrol car,Car,Petrol,Euro6,4294967296,130,1.0\n",
     false,
     {"[ERROR!] : Vehicle::InitialiseFromCSV() - Invalid speed '4294967296' in field 6!",
      VehicleFailed}},
    {"VehicleMaxSpeed",
     ReadTable<VehicleManager>,
     VehicleHeader + "1,Car,Petrol car,Car,Petrol,Euro6,5,-4294967166,1.0\n",
     false,
     {"[ERROR!] : Vehicle::InitialiseFromCSV() - Invalid speed '-4294967166' in field 7!",
      VehicleFailed}},

    // Fleets_sim_table.csv: the years of the header, and the fleet number and years of a line.
    {"FleetHeaderYear",
     ReadTable<FleetManager>,
     "Fleet_ID,Fleet,Name,Vehicle,Start_Year,End_Year,4294969314,2019,2020\n",
     false,
     {"[ERROR!] : FleetManager::ReadFromCSV() - Invalid year range 4294969314-2020 in header "
      "line, years must lie within 2000-2050!"}},
    {"FleetNumber",
     ReadTable<FleetManager>,
     FleetHeader + "4294967297,Baseline,Baseline traffic,Car,2018,2020,1,1,1\n",
     false,
     {"[ERROR!] : FleetManager::ReadFromCSV() - Line 1, Invalid fleet number '4294967297'!"}},
    {"FleetNegativeNumber",
     ReadTable<FleetManager>,
     FleetHeader + "-1,Baseline,Baseline traffic,Car,2018,2020,1,1,1\n",
     false,
     {"[ERROR!] : FleetManager::ReadFromCSV() - Line 1, Invalid fleet number '-1'!"}},
    {"FleetNumberSignMistake",
     ReadTable<FleetManager>,
     FleetHeader + "+-1,Baseline,Baseline traffic,Car,2018,2020,1,1,1\n",
     false,
     {"[ERROR!] : FleetManager::ReadFromCSV() - Line 1, Invalid fleet number '+-1'!"}},
    {"FleetLineYear",
     ReadTable<FleetManager>,
     FleetHeader + "1,Baseline,Baseline traffic,Car,4294969314,2020,1,1,1\n",
     false,
     {"[ERROR!] : FleetManager::ReadFromCSV() - Either start (4294969314) or end (2020) year do "
      "not match those expected (2018-2020) at line 1!"}},

    // Annual_scaling.csv: the years of the header.
    {"AnnualHeaderYear",
     ReadTable<AnnualFlowScaling>,
     "Fleet,2018,2019,4294969316\nBaseline,1,1,1\n",
     false,
     {"[ERROR!] : AnnualFlowScaling::ReadFromCSV() - Invalid year range 2018-4294969316 in "
      "header line, years must lie within 2000-2050!"}},

    // Speed_flow_curves.csv: the lane count of a COBA curve.
    {"CurveLaneCount",
     ReadTable<SpeedFlowCurveManager>,
     CurveHeader + "COBA,1,1,R2SA,Rural_S2,87,71.5,45,880,1640,3.5,8,3.65,4294967298,FALSE\n",
     false,
     {"[ERROR!] : SpeedFlowCurveManager::ReadFromCSV() - Line 2, Failed to add COBA function!"}},

    // Nodes.csv and Links.csv: node IDs beyond 64 bits.
    {"NodeID",
     ReadTable<NetworkNodeManager>,
     "ID,Name,Type,X,Y\n18446744073709551616,A,Junction,0,0\n",
     false,
     {"[ERROR!] : NetworkNodeManager::ReadFromCSV() - Line 2, Failed to add node!"}},
    {"LinkNode",
     ReadTable<NetworkLinkManager>,
     "A,B,Type,Curve,Pol,Length,Gradient\n1,18446744073709551616,Link,R4DM,All,100,All\n",
     false,
     {"[ERROR!] : NetworkLinkManager::ReadFromCSV() - Line 2, Failed to add link!"}},

    // Origin-destination matrices: a zone beyond 64 bits, and the identifiers.
    {"MatrixZone",
     ReadTable<ODMatrix>,
     "O,D,V\n1,2,1\n2,18446744073709551616,1\n",
     false,
     {"[FATAL!] : ODMatrix::ReadFromCSV() - Line 3, Failed to set data!"}},
    {"MatrixID",
     ReadTable<ODMatrix>,
     "O,D,V\n1,2,1\n2,1,1\nID1,18446744073709551616,x\n",
     false,
     {"[ERROR!] : ODMatrix::ReadFromCSV() - Line 4, Failed to set ID1 '18446744073709551616'!"}},

    // Partial traffic states: node IDs (leading digits beyond 32 bits in a small number) and the
    // identifiers.
    {"PartialStateNode",
     ReadTable<PartialTrafficState>,
     "A,B,Value\n10,99999999999e-10,0.5\n",
     false,
     {"[ERROR!] : PartialTrafficState::ReadFromCSV() - Line 2, Failed to set value!"}},
    {"PartialStateID",
     ReadTable<PartialTrafficState>,
     "A,B,Value\nID2,4294967296,x\n10,11,1\n",
     false,
     {"[ERROR!] : PartialTrafficState::ReadFromCSV() - Line 2, Failed to set ID2 '4294967296'!"}},

    // Traffic states in CSV: node IDs and the identifiers.
    {"TrafficStateNode",
     ReadTable<TrafficState>,
     "A_Node,B_Node,Fleet,Value\nFleet,Car,-,-\n99999999999e-10,6,Car,10.5\n",
     false,
     {"[ERROR!] : TrafficState::ReadFromCSV() - Line 3, Failed to set data value!"}},
    {"TrafficStateID",
     ReadTable<TrafficState>,
     "A_Node,B_Node,Fleet,Value\nFleet,Car,-,-\nID1,-2147483649,-,-\n5,6,Car,1\n",
     false,
     {"[ERROR!] : TrafficState::ReadFromCSV() - Line 3, Failed to set ID1 '-2147483649'!"}},

    // Region.csv: an identifier and a node ID whose leading digits do not fit 32 bits, though
    // the number they start is small.
    {"RegionSiteID",
     ReadTable<Region>,
     RegionHead + "Site,99999999999e-10,0,0,North,2018-01-01 00:00:00,2018-12-31 23:59:59,NA,"
                  "101,1,2,Pit\n",
     false,
     {"[ERROR!] : Region::ReadFromCSV() - Line 3, Site id '99999999999e-10' is outside 0 to "
      "65535!"}},
    {"RegionNode",
     ReadTable<Region>,
     RegionHead + "Site,1,0,0,North,2018-01-01 00:00:00,2018-12-31 23:59:59,NA,"
                  "99999999999e-10,1,2,Pit\n",
     false,
     {"[ERROR!] : Region::ReadFromCSV() - Line 3, Node id '99999999999e-10' does not fit 32 "
      "bits!"}},

    // Site_duplications.csv: a site ID; the line is passed over with its warning.
    {"DuplicationSite",
     ReadDuplications,
     DuplicationHeader + "Duplicate,4294967299,12,Quarry,2022-01-01 00:00:00,40,NA,NA,NA,NA\n",
     true,
     {"[WARNING!] : SiteDuplicator::ReadFromCSV() - Line 1, Column 2 value '4294967299' is not a "
      "valid site or process ID!"}},
};

class OverflowingNumbers : public ::testing::TestWithParam<OverflowCase> {
 protected:
  void SetUp() override { Captured().clear(); }
  rtc_test::TemporaryFolder folder{"rtc_overflow"};
};

}  // namespace

TEST_P(OverflowingNumbers, AreRefusedAtTheirLine) {
  const OverflowCase& c = GetParam();
  const std::string path = folder.Text() + "/table.csv";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
  EXPECT_EQ(c.read(path), c.result);
  // The messages in order, possibly with others between them.
  auto at = Captured().begin();
  for (const std::string& message : c.messages) {
    at = std::find(at, Captured().end(), message);
    ASSERT_NE(at, Captured().end()) << message << "\nin\n" << ::testing::PrintToString(Captured());
    ++at;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryReader, OverflowingNumbers, ::testing::ValuesIn(Cases),
                         rtc_test::NameByMember<&OverflowCase::name>());
