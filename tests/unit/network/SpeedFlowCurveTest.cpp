/*
 * Tests the speed-flow curves and their manager. Worked speeds and costs are checked for COBA, BPR
 * and centroid curves, along with how a COBA CSV line reads its lane count. The manager is checked
 * for reading and rejecting curve tables, creating built-in curves, clamping JSON members, writing
 * and rereading its JSON form, and copying. Fixture tables come from DataPath, and failures are
 * compared as the full message lines the manager records.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "StaticNetworkTestSupport.h"
#include "network/SpeedFlowCurveManager.h"

namespace {

using static_network_test::DataPath;
using static_network_test::MessageLines;

// Asserts both the read and the validity test, so a bad case line fails here rather than showing
// up later as a wrong speed.
COBASimpleSpeed MakeCOBA(const std::string& line) {
  COBASimpleSpeed curve;
  EXPECT_TRUE(curve.InitialiseFromCSV(line));
  EXPECT_TRUE(curve.IsValid());
  return curve;
}

// R2SA falls linearly from Speed_0 87 at no flow, to 71.5 at F1 880, to 45 at F2 1640. Midway in
// each span the speed is the mean: 440 gives (87 + 71.5) / 2 = 79.25, and 1260 gives (71.5 + 45) /
// 2 = 58.25.
TEST(SpeedFlowCurveTest, WorkedValues) {
  const COBASimpleSpeed r2sa =
      MakeCOBA("10,1,R2SA,Rural_S2,87.0,71.5,45.0,880.0,1640.0,2.16,8.0,3.65,2,FALSE");
  const COBASimpleSpeed r2dm =
      MakeCOBA("3,1,R2DM,Rural_D2M,112.0,105.5,45.0,1200.0,2430.0,3.85,16.0,3.65,4,TRUE");
  // BPR speed is 3600 / Ta at no flow, which is 116.129. At flow equal to Ca the cost is 31 * 1.15
  // = 35.65, and 3600 / 35.65 gives a speed of 100.982.
  BPRFunction bpr;  // Ta 31, Ca 2520
  const CentroidFunction centroid;

  struct Case {
    const char* name;
    const SpeedFlowCurve* curve;
    double flow;
    double speed;
    double tolerance;
  };
  // Far over capacity the R2SA speed stops at 1.0. The dual R2DM reaches its F1 and F2 speeds at
  // twice the table flows, 2400 and 4860.
  const Case cases[] = {
      {"R2SA at 0", &r2sa, 0, 87.0, 1e-9},
      {"R2SA at 440", &r2sa, 440, 79.25, 1e-9},
      {"R2SA at F1", &r2sa, 880, 71.5, 1e-9},
      {"R2SA at 1260", &r2sa, 1260, 58.25, 1e-9},
      {"R2SA at F2", &r2sa, 1640, 45.0, 1e-9},
      {"R2SA over capacity", &r2sa, 2460, 33.2948, 5e-5},
      {"R2SA far over capacity", &r2sa, 1e12, 1.0, 0},
      {"R2DM at doubled F1", &r2dm, 2400, 105.5, 1e-9},
      {"R2DM at doubled F2", &r2dm, 4860, 45.0, 1e-9},
      {"BPR at 0", &bpr, 0, 116.129, 5e-4},
      {"BPR at capacity", &bpr, 2520, 100.982, 5e-4},
      {"centroid", &centroid, 5000, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.curve->GetSpeed(c.flow), c.speed, c.tolerance);
  }

  // The cost for 1000 is 3600 divided by the speed at that flow: 3600 / 79.25 = 45.4259.
  EXPECT_NEAR(r2sa.GetCost(440, 1000), 45.4259, 5e-5);
  EXPECT_NEAR(bpr.GetCost(2520, 1000), 35.65, 1e-9);
  EXPECT_DOUBLE_EQ(bpr.GetSpeed(0), 3600.0 / 31.0);
  EXPECT_EQ(centroid.GetCost(100, 1000), 0.0);

  // Not dual: the lane count does not scale the thresholds.
  COBASimpleSpeed single = r2sa;
  single.Lane_Count = 8;
  EXPECT_DOUBLE_EQ(single.GetSpeed(880), 71.5);
}

// Reads the lane-count field in several forms and checks the read result, the stored count and the
// validity test for each.
TEST(SpeedFlowCurveTest, LaneCountIsAWholeNumber) {
  struct Case {
    const char* laneCount;
    bool read;
    std::uint32_t lanes;
    bool valid;
  };
  // "-1" makes the read fail, and Lane_Count is then 6 rather than a wrapped value.
  const Case cases[] = {
      {"4", true, 4, true},
      {"4.0", true, 4, true},   // read as the parser reads whole numbers
      {"NA", true, 0, false},   // no lanes: refused by the validity test
      {"-1", false, 6, false},  // not wrapped onto 4294967295 lanes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.laneCount);
    COBASimpleSpeed curve;
    const std::string line =
        std::string("3,1,R2DM,Rural_D2M,112.0,105.5,45.0,1200.0,2430.0,3.85,16.0,3.65,") +
        c.laneCount + ",TRUE";
    EXPECT_EQ(curve.InitialiseFromCSV(line), c.read);
    EXPECT_EQ(curve.Lane_Count, c.lanes);
    EXPECT_EQ(curve.IsValid(), c.valid);
  }
}

// The fixture must read without a single recorded message. Lookup ignores case, and the COBA entry
// is reached through dynamic_cast on the stored curve.
TEST(SpeedFlowCurveTest, ReadsTheCurveTable) {
  SpeedFlowCurveManager manager;
  ASSERT_TRUE(manager.ReadFromCSV(DataPath("Speed_flow_curves.csv")))
      << ::testing::PrintToString(MessageLines(manager));
  EXPECT_TRUE(manager.Records.empty());
  ASSERT_EQ(manager.Objects.size(), 4u);

  const StrongPtr<SpeedFlowCurve> r2dm(manager.GetObject("r2dm"));  // keys match without case
  ASSERT_TRUE(r2dm);
  const auto* coba = dynamic_cast<const COBASimpleSpeed*>(r2dm.Get());
  ASSERT_NE(coba, nullptr);
  EXPECT_EQ(coba->ID1, 3u);
  EXPECT_EQ(coba->Name, "Rural_D2M");
  EXPECT_EQ(coba->Lane_Count, 4u);
  EXPECT_TRUE(coba->Dual);

  const StrongPtr<SpeedFlowCurve> bpr(manager.GetObject("BPR1"));
  ASSERT_TRUE(bpr);
  EXPECT_EQ(bpr->GetTypeName(), "BPRFunction");
  EXPECT_NEAR(bpr->GetSpeed(0), 116.129, 5e-4);
  const StrongPtr<SpeedFlowCurve> cent(manager.GetObject("CENT"));
  ASSERT_TRUE(cent);
  EXPECT_EQ(cent->GetTypeName(), "CentroidFunction");
  EXPECT_EQ(cent->ID2, 5u);
}

// A rejected line gives its error message, then the clearing message, and leaves the table empty.
// A file that does not open gives only its open message, with no clearing.
TEST(SpeedFlowCurveTest, BadTablesAreClearedWithTheirMessage) {
  struct Case {
    const char* file;
    std::vector<std::string> messages;
  };
  const std::string clearing =
      "[INFO] : SpeedFlowCurveManager::ReadFromCSV() - Clearing SpeedFlowCurveManager contents after failed load!";
  const std::string prefix = "[ERROR!] : SpeedFlowCurveManager::ReadFromCSV() - ";
  const Case cases[] = {
      {"Curves_13_fields.csv", {prefix + "Line 2, Failed to add COBA function!", clearing}},
      {"Curves_duplicate_key.csv", {prefix + "Line 3, Failed to add BPR function!", clearing}},
      {"Curves_unknown_keyword.csv",
       {prefix + "Line 3 contained unknown keyword 'SPLINE'!", clearing}},
      {"Curves_negative_id.csv", {prefix + "Line 2, Failed to add BPR function!", clearing}},
      {"Curves_invalid_coba.csv", {prefix + "Line 2, Failed to add COBA function!", clearing}},
      {"No_such_file.csv",
       {prefix + "Failed to open '" + DataPath("No_such_file.csv") +
        "' file - No such file or directory!"}},
      {"Empty.csv", {prefix + "Failed to open '" + DataPath("Empty.csv") + "' file!"}},
      // A CENT line carries the fifteen columns too: four leave the curve undefined.
      {"Curves_short_centroid.csv",
       {prefix + "Line 2, Failed to add centroid function!", clearing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SpeedFlowCurveManager manager;
    EXPECT_FALSE(manager.ReadFromCSV(DataPath(c.file)));
    EXPECT_TRUE(manager.Objects.empty());
    EXPECT_EQ(MessageLines(manager), c.messages);
  }
}

// A second call on a full default table adds nothing and still returns true.
TEST(SpeedFlowCurveTest, BuiltInCurves) {
  SpeedFlowCurveManager manager;
  EXPECT_TRUE(manager.CreateDefaultCurves());
  EXPECT_EQ(manager.Objects.size(), 31u);
  EXPECT_TRUE(manager.CreateDefaultCurves());  // the same keys again add nothing
  EXPECT_EQ(manager.Objects.size(), 31u);

  const StrongPtr<SpeedFlowCurve> r4dm(manager.GetObject("R4DM"));
  ASSERT_TRUE(r4dm);
  const auto& coba = dynamic_cast<const COBASimpleSpeed&>(*r4dm);
  EXPECT_EQ(coba.Name, "Rural_D4M");
  EXPECT_EQ(coba.Lane_Count, 8u);
  EXPECT_EQ(coba.Length, 16.0);
  // Every built-in curve passes its validity test, except centroid curves.
  for (const auto& [key, curve] : manager.Objects) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(curve->IsValid() || curve->GetTypeName() == "CentroidFunction");
  }

  // When a curve that is not a default is already present, all 31 defaults are still added, for 32
  // in all, but the call returns false.
  SpeedFlowCurveManager other;
  auto* extra = new BPRFunction();
  extra->Key = "EXTRA";
  other.AddObject(extra);
  EXPECT_FALSE(other.CreateDefaultCurves());
  EXPECT_EQ(other.Objects.size(), 32u);
}

// Out-of-range members are clamped on read. Lane_Count becomes 1 to 10, Capacity and Free_Flow at
// most 10000, Speed_0 at most 1000, and Ta at least 0.1 with Ca at most 5000. An empty Name
// becomes "UNDEFINED!", and a negative Power is replaced by 3.81.
TEST(SpeedFlowCurveTest, JSONClampsAndRoundTrips) {
  COBASimpleSpeed coba;
  coba.Key = "X";
  ASSERT_TRUE(coba.ReadFromJSON(
      R"({"Type":"COBASimpleSpeed","Lane_Count":0,"Capacity":20000.5,"Name":"","Speed_0":1e9})"));
  EXPECT_EQ(coba.Lane_Count, 1u);
  EXPECT_EQ(coba.Capacity, 10000.0);
  EXPECT_EQ(coba.Name, "UNDEFINED!");
  EXPECT_EQ(coba.Speed_0, 1000.0);
  ASSERT_TRUE(coba.ReadFromJSON(R"({"Lane_Count":12,"Power":-1.5,"Dual":false})"));
  EXPECT_EQ(coba.Lane_Count, 10u);
  EXPECT_EQ(coba.Power, 3.81);
  EXPECT_FALSE(coba.Dual);
  // A whole number is taken for a real member as well.
  // The read answers the validity test: capacity below the break-point flow.
  EXPECT_FALSE(coba.ReadFromJSON(R"({"Capacity":2520,"Free_Flow":20000})"));
  EXPECT_EQ(coba.Capacity, 2520.0);
  EXPECT_EQ(coba.Free_Flow, 10000.0);

  BPRFunction bpr;
  bpr.Key = "B";
  ASSERT_TRUE(bpr.ReadFromJSON(R"({"Ta":0.01,"Ca":9000.5})"));
  EXPECT_EQ(bpr.Ta, 0.1);
  EXPECT_EQ(bpr.Ca, 5000.0);

  // The manager form written and read back keeps every member.
  SpeedFlowCurveManager manager;
  ASSERT_TRUE(manager.ReadFromCSV(DataPath("Speed_flow_curves.csv")));
  std::ostringstream text;
  ASSERT_TRUE(manager.WriteToJSON(text, 1, true));
  const std::string json = text.str();
  // In the manager form at level 1 each curve's members are indented four blanks and appear in
  // this order.
  EXPECT_NE(
      json.find("    \"Type\": \"COBASimpleSpeed\",\n    \"ID1\": 10,\n    \"ID2\": 1,\n"
                "    \"Key\": \"R2SA\",\n    \"Name\": \"Rural_S2\",\n    \"Free_Flow\": 880.0,"),
      std::string::npos)
      << json;

  // Written, reread and written again, the text must match byte for byte.
  const std::string path = ::testing::TempDir() + "rtc_curves_roundtrip.json";
  static_network_test::WriteWholeFile(path, json);
  SpeedFlowCurveManager back;
  ASSERT_TRUE(back.ReadFromFile(path));
  ASSERT_EQ(back.Objects.size(), manager.Objects.size());
  std::ostringstream again;
  ASSERT_TRUE(back.WriteToJSON(again, 1, true));
  EXPECT_EQ(again.str(), json);

  // CopyObjects makes new curve objects, so the R2SA pointers differ, and the copies keep their
  // values, such as 58.25 at 1260.
  SpeedFlowCurveManager copy;
  EXPECT_TRUE(copy.CopyObjects(manager));
  const StrongPtr<SpeedFlowCurve> copied(copy.GetObject("R2SA"));
  const StrongPtr<SpeedFlowCurve> original(manager.GetObject("R2SA"));
  ASSERT_TRUE(copied);
  EXPECT_NE(copied.Get(), original.Get());
  EXPECT_DOUBLE_EQ(copied->GetSpeed(1260), 58.25);
}

}  // namespace
