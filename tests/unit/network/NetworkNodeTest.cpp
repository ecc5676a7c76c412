/*
 * Exercises NetworkNodeManager's loading of node tables from CSV, JSON and shapefiles, checking
 * the Objects map, the ID2 indexes, NodeIndex and the exact messages each reader logs. Each test
 * builds its own manager from fixture files under DataPath or from files it writes into a scratch
 * folder, so no state passes between tests. Shapefile tests write with WriteToShapeFile and read
 * back with ReadFromShapeFile, while the bad-file cases build shapefiles directly through the
 * shapelib handles. Failure cases check both the returned flag and whether earlier content is
 * cleared or kept.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "StaticNetworkTestSupport.h"
#include "network/NetworkNodeManager.h"
#include "network/ShapeFileHandles.h"

namespace {

using static_network_test::DataPath;
using static_network_test::MessageLines;
using static_network_test::ScratchFolderTest;

// Returns the node stored under ID1 in Objects; the EXPECT streams the id so a failed lookup names
// which node was missing.
const NetworkNode& NodeOf(const NetworkNodeManager& manager, std::uint64_t id) {
  const auto found = manager.Objects.find(id);
  EXPECT_NE(found, manager.Objects.end()) << id;
  return *found->second;
}

// Nodes.csv holds five nodes, and an empty Records list shows a clean load logs nothing. Type text
// is matched loosely, since both "intersection" and the padded upper-case " JUNCTION " give
// NodeTypeJunction, and an unparsable coordinate becomes 0.0 instead of failing the load.
TEST(NetworkNodeTest, ReadsTheNodeTable) {
  NetworkNodeManager manager;
  ASSERT_TRUE(manager.ReadFromCSV(DataPath("Nodes.csv")))
      << ::testing::PrintToString(MessageLines(manager));
  EXPECT_TRUE(manager.Records.empty());
  ASSERT_EQ(manager.Objects.size(), 5u);

  const NetworkNode& gate = NodeOf(manager, 7);
  EXPECT_EQ(gate.Key, "Gate7");
  EXPECT_EQ(gate.Name, "Gate7");
  EXPECT_EQ(gate.Node_Type, NodeTypeJunction);
  EXPECT_EQ(gate.X, 412345.5);
  EXPECT_EQ(gate.Y, 563210.25);
  EXPECT_EQ(gate.Z, 0.0);
  EXPECT_EQ(NodeOf(manager, 10).Node_Type, NodeTypeJunction);  // "intersection"
  EXPECT_EQ(NodeOf(manager, 20).Node_Type, NodeTypeJunction);  // " JUNCTION "
  EXPECT_EQ(NodeOf(manager, 40).Node_Type, NodeTypeConnection);
  EXPECT_EQ(NodeOf(manager, 40).X, 0.0);  // "abc" is not a number

  // ID2 follows the order of the lines, re-indexing follows the IDs.
  const std::uint64_t expected[][2] = {{7, 0}, {30, 1}, {10, 2}, {20, 3}, {40, 4}};
  // Trace: the lines hold IDs 7, 30, 10, 20, 40 in that order, so they get ID2 0 to 4 as read.
  for (const auto& pair : expected) EXPECT_EQ(NodeOf(manager, pair[0]).ID2, pair[1]) << pair[0];
  // NodeIndex is addressed by ID2, so slot 2 holds the node read third, ID 10.
  EXPECT_EQ(StrongPtr<NetworkNode>(manager.NodeIndex.at(2))->ID1, 10u);
  // RemoveNode returns true only while the node exists; the second call on the same ID returns
  // false.
  ASSERT_TRUE(manager.RemoveNode(10));
  EXPECT_FALSE(manager.RemoveNode(10));
  const std::uint64_t reindexed[][2] = {{7, 0}, {20, 1}, {30, 2}, {40, 3}};
  // After the removal the remaining IDs 7, 20, 30, 40 are renumbered in ascending ID order, so 20
  // moves ahead of 30.
  for (const auto& pair : reindexed) EXPECT_EQ(NodeOf(manager, pair[0]).ID2, pair[1]) << pair[0];
  EXPECT_EQ(manager.NodeIndex.size(), 4u);

  // The preset 99 checks that GetCentroidKeys replaces the vector's contents; it returns the count
  // and leaves only centroid 30.
  std::vector<std::uint64_t> centroids{99};
  EXPECT_EQ(manager.GetCentroidKeys(centroids), 1u);
  EXPECT_EQ(centroids, std::vector<std::uint64_t>{30});
}

// Every case must leave Objects and NodeIndex empty and log exactly the listed messages in order.
// Row errors name the line, a duplicate logs only the clearing message, and open failures end
// without a clearing message.
TEST(NetworkNodeTest, BadTablesAreClearedWithTheirMessage) {
  const std::string clearing =
      "[INFO] : NetworkNodeManager::ReadFromCSV() - Clearing NetworkNodeManager contents after failed load!";
  const std::string prefix = "[ERROR!] : NetworkNodeManager::ReadFromCSV() - ";
  struct Case {
    const char* file;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"Nodes_bad_type.csv", {prefix + "Line 3, Failed to add node!", clearing}},
      {"Nodes_four_fields.csv", {prefix + "Line 2, Failed to add node!", clearing}},
      {"Nodes_duplicate.csv", {clearing}},
      // IDs are unsigned 64-bit numbers: -5 and 2^64 are refused, not wrapped.
      {"Nodes_negative_id.csv", {prefix + "Line 2, Failed to add node!", clearing}},
      {"Nodes_overflow_id.csv", {prefix + "Line 2, Failed to add node!", clearing}},
      {"Missing.csv",
       {prefix + "Failed to open '" + DataPath("Missing.csv") +
        "' file - No such file or directory!"}},
      // The parser does not open a file of no bytes: no clearing follows.
      {"Empty.csv", {prefix + "Failed to open '" + DataPath("Empty.csv") + "' file!"}},
  };
  // A fresh manager per case keeps earlier messages out of the comparison, and SCOPED_TRACE tags
  // any failure with the file name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    NetworkNodeManager manager;
    EXPECT_FALSE(manager.ReadFromCSV(DataPath(c.file)));
    EXPECT_TRUE(manager.Objects.empty());
    EXPECT_TRUE(manager.NodeIndex.empty());
    EXPECT_EQ(MessageLines(manager), c.messages);
  }

  // A header with no rows is a successful empty load, unlike Empty.csv; GetCentroidKeys then
  // clears the preset value and returns 0.
  NetworkNodeManager headerOnly;
  EXPECT_TRUE(headerOnly.ReadFromCSV(DataPath("Nodes_header_only.csv")));
  EXPECT_TRUE(headerOnly.Objects.empty());
  std::vector<std::uint64_t> none{1};
  EXPECT_EQ(headerOnly.GetCentroidKeys(none), 0u);
  EXPECT_TRUE(none.empty());
}

TEST(NetworkNodeTest, JSONFormRoundTrips) {
  NetworkNodeManager manager;
  ASSERT_TRUE(manager.ReadFromCSV(DataPath("Nodes.csv")));
  std::ostringstream text;
  // With the arguments 1 and true, the expected fragment pins the field order, the numeric
  // Node_Type and Coords as one string of three values at four decimals joined by commas.
  ASSERT_TRUE(manager.WriteToJSON(text, 1, true));
  const std::string json = text.str();
  EXPECT_NE(json.find("  {\n    \"Type\": \"NetworkNode\",\n    \"ID1\": 7,\n    \"ID2\": 0,\n"
                      "    \"Key\": \"Gate7\",\n    \"Name\": \"Gate7\",\n    \"Node_Type\": 1,\n"
                      "    \"Coords\": \"412345.5000,563210.2500,0.0000\"\n  }"),
            std::string::npos)
      << json;

  // The JSON passes through a temp file because the reading side, ReadFromFile, takes a path.
  const std::string path = ::testing::TempDir() + "rtc_nodes_roundtrip.json";
  static_network_test::WriteWholeFile(path, json);
  NetworkNodeManager back;
  ASSERT_TRUE(back.ReadFromFile(path));
  std::ostringstream again;
  ASSERT_TRUE(back.WriteToJSON(again, 1, true));
  // Nodes arrive in ID order, so only the indexes differ from the table's.
  EXPECT_EQ(NodeOf(back, 7).ID2, 0u);
  // The JSON form keeps Name apart from Key, so node 40's name "Forty" returns intact.
  EXPECT_EQ(NodeOf(back, 40).Name, "Forty");

  NetworkNode node;
  // Node_Type 3 is refused, while the same two-number Coords are accepted with type 1 below; a
  // lone Node_Type is accepted with Z at 0.0, and four coordinates are refused.
  EXPECT_FALSE(node.ReadFromJSON(R"({"Key":"N","ID1":4,"Node_Type":3,"Coords":"1,2"})"));
  EXPECT_TRUE(node.ReadFromJSON(R"({"Node_Type":2})"));
  EXPECT_EQ(node.Z, 0.0);
  EXPECT_FALSE(node.ReadFromJSON(R"({"Coords":"1,2,3,4"})"));
}

class NodeShapeFileTest : public ScratchFolderTest {};

TEST_F(NodeShapeFileTest, WritesAndReadsBack) {
  NetworkNodeManager manager;
  ASSERT_TRUE(manager.ReadFromCSV(DataPath("Nodes.csv")));
  // True includes centroids in the written set; an empty Records list means the write raised no
  // warnings.
  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), true));
  EXPECT_TRUE(manager.Records.empty());

  NetworkNodeManager back;
  ASSERT_TRUE(back.ReadFromShapeFile(PathOf("Nodes.shp")));
  EXPECT_EQ(MessageLines(back),
            std::vector<std::string>{
                "[INFO] : NetworkNodeManager::ReadFromShapeFile() - Read 5 nodes from '" +
                PathOf("Nodes.shp") + "'."});
  ASSERT_EQ(back.Objects.size(), manager.Objects.size());
  for (const auto& [id, node] : manager.Objects) {
    SCOPED_TRACE(id);
    const NetworkNode& read = NodeOf(back, id);
    EXPECT_EQ(read.Key, node->Key);
    // Read back, Name follows Key and Z is 0.0 for every node, so only Key, type and the X and Y
    // position survive the shapefile form.
    EXPECT_EQ(read.Name, node->Key);
    EXPECT_EQ(read.Node_Type, node->Node_Type);
    EXPECT_EQ(read.X, node->X);
    EXPECT_EQ(read.Y, node->Y);
    EXPECT_EQ(read.Z, 0.0);
  }

  // Without centroids, node 30 is left out of both files.
  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), false));
  // The second write, which leaves out centroid 30, overwrites Nodes.shp in the same folder, so
  // this read sees four nodes.
  NetworkNodeManager noCentroids;
  ASSERT_TRUE(noCentroids.ReadFromShapeFile(PathOf("Nodes.shp")));
  EXPECT_EQ(noCentroids.Objects.size(), 4u);
  EXPECT_EQ(noCentroids.Objects.count(30), 0u);
}

TEST_F(NodeShapeFileTest, LargeIDsAreWrittenWithAWarning) {
  NetworkNodeManager manager;
  auto* node = new NetworkNode();
  // 4294967297 is 2^32 + 1, so its low 32 bits give 1, and the read-back below finds the node
  // under ID 1.
  ASSERT_TRUE(node->ReadFromJSON(R"({"Key":"Big","ID1":4294967297,"Node_Type":1,"Coords":"1,2"})"));
  ASSERT_TRUE(manager.AddObject(node));
  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), true));
  EXPECT_EQ(MessageLines(manager),
            std::vector<std::string>{
                "[WARNING!] : NetworkNodeManager::WriteToShapeFile() - Node 4294967297 - ID "
                "does not fit the 32-bit DBF field, writing its low 32 bits (1)!"});
  NetworkNodeManager back;
  ASSERT_TRUE(back.ReadFromShapeFile(PathOf("Nodes.shp")));
  EXPECT_EQ(NodeOf(back, 1).Key, "Big");

  // 3000000000 leaves -1294967296, eleven characters for a field of ten:
  // the write fails instead of storing a cut number.
  NetworkNodeManager wider;
  // The first line logged is the low-bits warning and the second the write error; the failed write
  // leaves the earlier Nodes.shp readable.
  auto* huge = new NetworkNode();
  ASSERT_TRUE(
      huge->ReadFromJSON(R"({"Key":"Huge","ID1":3000000000,"Node_Type":1,"Coords":"1,2"})"));
  ASSERT_TRUE(wider.AddObject(huge));
  EXPECT_FALSE(wider.WriteToShapeFile(Folder(), true));
  const std::vector<std::string> lines = MessageLines(wider);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "[ERROR!] : NetworkNodeManager::WriteToShapeFile() - Failed to write '" +
                          PathOf("Nodes.shp") + "'!");
  // The set written before stands.
  NetworkNodeManager kept;
  ASSERT_TRUE(kept.ReadFromShapeFile(PathOf("Nodes.shp")));
  EXPECT_EQ(NodeOf(kept, 1).Key, "Big");
}

TEST_F(NodeShapeFileTest, RefusesBadFiles) {
  const std::string prefix = "[ERROR!] : NetworkNodeManager::ReadFromShapeFile() - ";
  // The manager is reused and each expected list holds one message, so every ReadFromShapeFile
  // call drops the messages of the call before.
  NetworkNodeManager manager;
  EXPECT_FALSE(manager.ReadFromShapeFile(PathOf("None.shp")));
  EXPECT_EQ(MessageLines(manager),
            std::vector<std::string>{prefix + "Failed to open '" + PathOf("None.shp") +
                                     "' file - No such file or directory!"});

  {
    // A point file whose DBF lacks "Type": the counts agree, the field is missing.
    const ShapeFileHandle shp(SHPCreate(PathOf("NoType").c_str(), SHPT_POINT));
    // The handles close at the end of the block, so the files are complete on disk before the read
    // below.
    const DBFFileHandle dbf(DBFCreate(PathOf("NoType.dbf").c_str()));
    ASSERT_TRUE(shp && dbf);
    DBFAddNativeFieldType(dbf.get(), "A_Node", 'N', 10, 0);
    DBFAddNativeFieldType(dbf.get(), "Name", 'C', 64, 0);
    double x = 1;
    double y = 2;
    const ShapeObjectHandle point(SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr));
    SHPWriteObject(shp.get(), -1, point.get());
    DBFWriteIntegerAttribute(dbf.get(), 0, 0, 5);
    DBFWriteStringAttribute(dbf.get(), 0, 1, "Five");
  }
  // A point file whose DBF has only A_Node and Name is refused with the message below.
  EXPECT_FALSE(manager.ReadFromShapeFile(PathOf("NoType.shp")));
  EXPECT_EQ(
      MessageLines(manager),
      std::vector<std::string>{
          prefix + "The number of shape entities (1) does not match the DBF record count (1)!"});

  {
    // Lines are not nodes.
    const ShapeFileHandle shp(SHPCreate(PathOf("Lines").c_str(), SHPT_ARC));
    // An empty arc file is refused on its geometry type alone, before any record is examined.
    const DBFFileHandle dbf(DBFCreate(PathOf("Lines.dbf").c_str()));
    ASSERT_TRUE(shp && dbf);
  }
  EXPECT_FALSE(manager.ReadFromShapeFile(PathOf("Lines.shp")));
  EXPECT_EQ(MessageLines(manager),
            std::vector<std::string>{
                prefix + "Invalid geometry type in shapefile (must be a point object)!"});

  {
    // A negative ID in the DBF is refused, not wrapped.
    const ShapeFileHandle shp(SHPCreate(PathOf("Negative").c_str(), SHPT_POINT));
    const DBFFileHandle dbf(DBFCreate(PathOf("Negative.dbf").c_str()));
    ASSERT_TRUE(shp && dbf);
    // Lower-case field names are accepted, since entity 0 below is read into node 5.
    DBFAddNativeFieldType(dbf.get(), "a_node", 'N', 10, 0);
    DBFAddNativeFieldType(dbf.get(), "name", 'C', 64, 0);
    DBFAddNativeFieldType(dbf.get(), "type", 'C', 64, 0);
    double x = 1;
    double y = 2;
    const ShapeObjectHandle point(SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr));
    SHPWriteObject(shp.get(), -1, point.get());
    // Two identical points give two entities; record 1 carries the ID -5.
    SHPWriteObject(shp.get(), -1, point.get());
    DBFWriteIntegerAttribute(dbf.get(), 0, 0, 5);
    DBFWriteStringAttribute(dbf.get(), 0, 1, "Five");
    DBFWriteStringAttribute(dbf.get(), 0, 2, "Centroid");
    DBFWriteIntegerAttribute(dbf.get(), 1, 0, -5);
    DBFWriteStringAttribute(dbf.get(), 1, 1, "Minus");
    DBFWriteStringAttribute(dbf.get(), 1, 2, "Centroid");
  }
  // Unlike the CSV reader, this reader keeps the node read before the failing entity instead of
  // clearing.
  NetworkNodeManager partial;
  EXPECT_FALSE(partial.ReadFromShapeFile(PathOf("Negative.shp")));
  EXPECT_EQ(MessageLines(partial),
            std::vector<std::string>{prefix + "Failed to create node from shapefile, entity 1!"});
  EXPECT_EQ(partial.Objects.size(), 1u);  // the node before the failure stays
  EXPECT_EQ(NodeOf(partial, 5).Node_Type, NodeTypeCentroid);
}

}  // namespace
