/*
 * Checks how network links are read and written: the CSV link table, single CSV lines, JSON text
 * and files, and line and polygon shapefiles, each read back or compared with exact expected text
 * and messages. MakeLink builds a heap link that is handed to NetworkLinkManager::AddObject, and
 * LinkOf finds a loaded link by its pair of node IDs. LinkShapeFileTest works in a scratch folder.
 * Its WriteLines builds shapefiles directly with shapelib, so the reader can be fed odd geometry
 * and field sets, and its ReadShapes reads back the vertices the manager wrote. Failure cases
 * check both the returned false and the manager's message lines.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "StaticNetworkTestSupport.h"
#include "network/NetworkLinkManager.h"
#include "network/NetworkNodeManager.h"
#include "network/ShapeFileHandles.h"
#include "network/SpeedFlowCurveManager.h"
#include "tests/common/TemporaryFolder.h"

namespace {

using static_network_test::DataPath;
using static_network_test::MessageLines;
using static_network_test::ScratchFolderTest;

// Finds the link stored under the node pair (a, b); the pair is ordered, so (12, 7) and (7, 12)
// are different keys. A missing pair is reported with its IDs in the form a_b.
const NetworkLink& LinkOf(const NetworkLinkManager& manager, std::uint64_t a, std::uint64_t b) {
  const auto found = manager.Objects.find({a, b});
  EXPECT_NE(found, manager.Objects.end()) << a << "_" << b;
  return *found->second;
}

// Builds a link on the heap with the same fields the CSV table sets. The caller passes ownership
// to AddObject, which frees the links it refuses. The key comes from FormatLinkKey, so (3, 4)
// gives "3_4", and the name is the key. Length is left unset, so the JSON writer below reports a
// length measured from the points.
NetworkLink* MakeLink(std::uint64_t a, std::uint64_t b, const std::vector<SPoint3DStruct>& points,
                      std::uint32_t type = LinkTypeLink) {
  auto* link = new NetworkLink();
  link->ID1 = a;
  link->ID2 = b;
  link->Key = FormatLinkKey(a, b);
  link->SetName(link->Key);
  link->Link_Type = type;
  link->SetCostCurve("R2SA");
  link->Pol_Type = "Car";
  link->Gradient = "Level";
  for (const SPoint3DStruct& point : points) link->GetPointList().AddPoint(point);
  return link;
}

TEST(NetworkLinkTest, ReadsTheLinkTable) {
  NetworkLinkManager manager;
  ASSERT_TRUE(manager.ReadFromCSV(DataPath("Links.csv")))
      << ::testing::PrintToString(MessageLines(manager));
  // Records is expected to be empty once the table has been turned into links.
  EXPECT_TRUE(manager.Records.empty());
  ASSERT_EQ(manager.Objects.size(), 4u);

  const NetworkLink& link = LinkOf(manager, 12, 7);
  EXPECT_EQ(link.Key, "12_7");
  EXPECT_EQ(link.Name, "12_7");
  EXPECT_EQ(link.Link_Type, LinkTypeLink);
  EXPECT_EQ(link.Cost_Curve, "R4DM");
  EXPECT_EQ(link.Pol_Type, "Car");
  EXPECT_EQ(link.Gradient, "Level");
  EXPECT_EQ(link.Length, 0.0);
  EXPECT_EQ(link.SpatialType, LineSpatialType);

  // Lengths are clamped: a length above MaxLinkLength becomes MaxLinkLength, and a negative or NA
  // length becomes 0.
  EXPECT_EQ(LinkOf(manager, 3, 40).Length, MaxLinkLength);  // 150000000 is cut
  EXPECT_EQ(LinkOf(manager, 3, 40).Link_Type, LinkTypeTurning);
  EXPECT_EQ(LinkOf(manager, 3, 5).Length, 0.0);                   // -50
  EXPECT_EQ(LinkOf(manager, 3, 5).Link_Type, LinkTypeUndefined);  // "Ramp" still makes a valid link
  EXPECT_EQ(LinkOf(manager, 1, 2).Length, 0.0);                   // NA

  // The vector starts with a stale entry to show that GetLinkKeyStrings replaces its contents
  // rather than appending; the count returned is the number of keys.
  std::vector<std::string> keys{"stale"};
  EXPECT_EQ(manager.GetLinkKeyStrings(keys), 4u);
  // Keys come in numeric order of the node pair, so 3_5 comes before 3_40 and 12_7 comes last,
  // which differs from text order.
  EXPECT_EQ(keys, (std::vector<std::string>{"1_2", "3_5", "3_40", "12_7"}));

  NetworkLink line;
  // A line of six fields is refused, and the key stays at its unset text "UNDEFINED!"; seven
  // fields are needed.
  EXPECT_FALSE(line.InitialiseFromCSV(std::string("1,2,Link,R4DM,All,100")));
  EXPECT_EQ(line.Key, "UNDEFINED!");
  EXPECT_TRUE(line.InitialiseFromCSV(std::string("1,2, turning ,R4DM,All,100,All")));
  EXPECT_EQ(line.Link_Type, LinkTypeTurning);  // type texts match without case and blanks
  // Here the stated length is 0, and GetLength gives the distance along the points: from (0,0) to
  // (3,4) is sqrt(9 + 16) = 5.
  EXPECT_TRUE(line.InitialiseFromCSV(std::string("12,7,Link,R4DM,Car,0,Level")));
  line.GetPointList().AddPoint(0, 0, 0);
  line.GetPointList().AddPoint(3, 4, 0);
  EXPECT_DOUBLE_EQ(line.GetLength(), 5.0);
}

// Every bad table makes ReadFromCSV return false and leaves Objects empty. The expected messages
// are compared in full and in order, so a case listing only the clearing line also checks that no
// line-level error was logged.
TEST(NetworkLinkTest, BadTablesAreClearedWithTheirMessage) {
  const std::string clearing =
      "[INFO] : NetworkLinkManager::ReadFromCSV() - Clearing NetworkLinkManager contents after failed load!";
  const std::string prefix = "[ERROR!] : NetworkLinkManager::ReadFromCSV() - ";
  struct Case {
    const char* file;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"Links_same_ends.csv", {clearing}},
      {"Links_six_fields.csv", {prefix + "Line 2, Failed to add link!", clearing}},
      {"Links_duplicate.csv", {clearing}},
      // 4294967296 fits the 64-bit ID; 2^64 does not and is not wrapped to 0.
      {"Links_overflow_id.csv", {prefix + "Line 3, Failed to add link!", clearing}},
      {"Empty.csv", {prefix + "Failed to open '" + DataPath("Empty.csv") + "' file!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    NetworkLinkManager manager;
    EXPECT_FALSE(manager.ReadFromCSV(DataPath(c.file)));
    EXPECT_TRUE(manager.Objects.empty());
    EXPECT_EQ(MessageLines(manager), c.messages);
  }
}

TEST(NetworkLinkTest, RefusedLinksAreFreedByTheManager) {
  // Under the sanitizers a refused link that is not freed shows as a leak.
  NetworkLinkManager manager;
  // A null link, a link whose two ends are the same node and a second link with an existing key
  // are all refused; only one 5_6 link is kept.
  EXPECT_FALSE(manager.AddObject(nullptr));
  EXPECT_FALSE(manager.AddObject(MakeLink(5, 5, {})));
  EXPECT_TRUE(manager.AddObject(MakeLink(5, 6, {})));
  EXPECT_FALSE(manager.AddObject(MakeLink(5, 6, {})));
  EXPECT_EQ(manager.Objects.size(), 1u);
}

TEST(NetworkLinkTest, JSONForm) {
  NetworkLink link;
  // Coords separates points with ';' and values with ','. The first point has no Z and gets 0; the
  // second takes Z = 2.
  ASSERT_TRUE(link.ReadFromJSON(
      R"({"Type":"NetworkLink","ID1":1,"ID2":2,"Key":"1_2","Coords":"0,0;10,0,2","Length":250.5,"Link_Type":2})"));
  ASSERT_EQ(link.GetPointList().GetPointCount(), 2u);
  EXPECT_EQ(link.GetPoint(0).Z, 0.0);
  EXPECT_EQ(link.GetPoint(1).X, 10.0);
  EXPECT_EQ(link.GetPoint(1).Z, 2.0);
  EXPECT_EQ(link.Length, 250.5);
  EXPECT_EQ(link.Link_Type, 2u);
  // Reading again into the same link replaces its points: an empty Coords leaves none, and a
  // negative Length becomes 0.
  ASSERT_TRUE(link.ReadFromJSON(R"({"Coords":"","Length":-1.5})"));
  EXPECT_EQ(link.GetPointList().GetPointCount(), 0u);
  EXPECT_EQ(link.Length, 0.0);
  // A fresh link without a Key is refused, even though both IDs are given.
  EXPECT_FALSE(NetworkLink().ReadFromJSON(R"({"ID1":1,"ID2":2})"));

  // With a tolerance the coordinates keep one point for all that match the
  // first unset one, and that point still takes the first coordinates.
  NetworkLink tolerant;
  tolerant.GetPointList().Tolerance = 1.0;
  ASSERT_TRUE(tolerant.ReadFromJSON(R"({"Key":"1_2","Coords":"4,5,6;10,0,2"})"));
  ASSERT_EQ(tolerant.GetPointList().GetPointCount(), 1u);
  EXPECT_EQ(tolerant.GetPoint(0).X, 4.0);
  EXPECT_EQ(tolerant.GetPoint(0).Y, 5.0);
  EXPECT_EQ(tolerant.GetPoint(0).Z, 6.0);

  NetworkLinkManager manager;
  manager.AddObject(MakeLink(3, 4, {{0, 0, 0}, {3, 4, 0}}));
  std::ostringstream text;
  // The expected text fixes the layout: a two-space indent, coordinates with four decimals, and a
  // Length of 5.0 measured from the points (0,0) and (3,4), since MakeLink states none.
  ASSERT_TRUE(manager.WriteToJSON(text, 1, true));
  EXPECT_EQ(text.str(),
            "{\n  \"Object_Count\": 1,\n  \"Objects\": [\n  {\n    \"Type\": \"NetworkLink\",\n"
            "    \"ID1\": 3,\n    \"ID2\": 4,\n    \"Key\": \"3_4\",\n    \"Name\": \"3_4\",\n"
            "    \"Link_Type\": 1,\n    \"Cost_Curve\": \"R2SA\",\n    \"Pol_Type\": \"Car\",\n"
            "    \"Coords\": \"0.0000,0.0000,0.0000;3.0000,4.0000,0.0000\",\n    \"Length\": 5.0,\n"
            "    \"Gradient\": \"Level\"\n  }\n  ]\n}");

  const std::string path = ::testing::TempDir() + "rtc_links_roundtrip.json";
  static_network_test::WriteWholeFile(path, text.str());
  NetworkLinkManager back;
  ASSERT_TRUE(back.ReadFromFile(path));
  EXPECT_EQ(LinkOf(back, 3, 4).Length, 5.0);  // the written length is read as a stated one

  // A full copy keeps the data and the bound pointers.
  auto curve = StrongPtr<SpeedFlowCurve>(new BPRFunction());
  auto node = StrongPtr<NetworkNode>(new NetworkNode());
  // Binds a cost curve and an A node to the stored link through weak pointers; the test keeps the
  // curve alive through its own strong pointer.
  StrongPtr<NetworkLink>(manager.GetObject({3, 4}))->CostCurvePtr = WeakPtr<SpeedFlowCurve>(curve);
  StrongPtr<NetworkLink>(manager.GetObject({3, 4}))->ANodePtr = WeakPtr<NetworkNode>(node);
  // Dropping this strong pointer lets the node go, so the copied link's weak A node pointer is
  // expected to be empty while its curve pointer still matches.
  node.Release();
  NetworkLinkManager copy;
  ASSERT_TRUE(copy.CopyObjects(manager));
  const NetworkLink& copied = LinkOf(copy, 3, 4);
  EXPECT_EQ(copied.Pol_Type, "Car");
  EXPECT_EQ(copied.GetPointList().GetPointCount(), 2u);
  EXPECT_EQ(StrongPtr<SpeedFlowCurve>(copied.CostCurvePtr).Get(), curve.Get());
  EXPECT_TRUE(StrongPtr<NetworkNode>(copied.ANodePtr).IsEmpty());  // the A node is gone
}

class LinkShapeFileTest : public ScratchFolderTest {
 protected:
  // Reads every shape of a written .shp as its list of (X, Y) vertices.
  std::vector<std::vector<std::pair<double, double>>> ReadShapes(const std::string& name,
                                                                 int expectedType) {
    std::vector<std::vector<std::pair<double, double>>> shapes;
    // The handles close their shapelib files when they go out of scope. A file that cannot be
    // opened records a failure and yields no shapes. The shape type is checked against
    // expectedType before the vertices of all parts are copied into one list per shape.
    const ShapeFileHandle shp(SHPOpen(PathOf(name).c_str(), "rb"));
    EXPECT_TRUE(shp);
    if (!shp) return shapes;
    int count = 0;
    int type = 0;
    SHPGetInfo(shp.get(), &count, &type, nullptr, nullptr);
    EXPECT_EQ(type, expectedType);
    for (int i = 0; i < count; ++i) {
      const ShapeObjectHandle shape(SHPReadObject(shp.get(), i));
      std::vector<std::pair<double, double>> vertices;
      for (int v = 0; v < shape->nVertices; ++v)
        vertices.emplace_back(shape->padfX[v], shape->padfY[v]);
      shapes.push_back(vertices);
    }
    return shapes;
  }

  // A line shapefile with the given DBF field names and one record per shape.
  struct Entity {
    // Each inner list is one shapefile part; a and b are the values written to the first two DBF
    // fields.
    std::vector<std::vector<SPoint3DStruct>> parts;
    int a;
    int b;
  };
  void WriteLines(const std::string& stem, int shapeType,
                  const std::vector<std::string>& fieldNames, const std::vector<Entity>& entities) {
    const ShapeFileHandle shp(SHPCreate(PathOf(stem).c_str(), shapeType));
    const DBFFileHandle dbf(DBFCreate(PathOf(stem + ".dbf").c_str()));
    ASSERT_TRUE(shp && dbf);
    for (const std::string& name : fieldNames) {
      // Only the node fields, in either spelling, are numeric with width 10; every other field is
      // text of width 64.
      const bool numeric =
          name == "a_node" || name == "A_Node" || name == "b_node" || name == "B_Node";
      DBFAddNativeFieldType(dbf.get(), name.c_str(), numeric ? 'N' : 'C', numeric ? 10 : 64, 0);
    }
    for (const Entity& entity : entities) {
      std::vector<int> starts;
      std::vector<double> xs, ys, zs, ms;
      for (const auto& part : entity.parts) {
        // starts holds the index of each part's first vertex in the flat coordinate arrays, so two
        // parts of two points give starts {0, 2}.
        starts.push_back(static_cast<int>(xs.size()));
        for (const SPoint3DStruct& p : part) {
          xs.push_back(p.X);
          ys.push_back(p.Y);
          zs.push_back(p.Z);
          ms.push_back(7.0);
        }
      }
      const ShapeObjectHandle shape(
          SHPCreateObject(shapeType, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                          static_cast<int>(xs.size()), xs.data(), ys.data(), zs.data(), ms.data()));
      // -1 appends a new shape, and the returned index is the record number used for this entity's
      // DBF values.
      const int record = SHPWriteObject(shp.get(), -1, shape.get());
      for (int f = 0; f < static_cast<int>(fieldNames.size()); ++f) {
        // Values go by field position, not by name: field 0 gets a, field 1 gets b, field 2 the
        // a_b key, field 3 "Link" and any later field "X". A field list must therefore start with
        // the two node fields.
        if (f == 0) DBFWriteIntegerAttribute(dbf.get(), record, f, entity.a);
        else if (f == 1) DBFWriteIntegerAttribute(dbf.get(), record, f, entity.b);
        else if (f == 2)
          DBFWriteStringAttribute(dbf.get(), record, f,
                                  FormatLinkKey(static_cast<std::uint64_t>(entity.a),
                                                static_cast<std::uint64_t>(entity.b))
                                      .c_str());
        else if (f == 3) DBFWriteStringAttribute(dbf.get(), record, f, "Link");
        else DBFWriteStringAttribute(dbf.get(), record, f, "X");
      }
    }
  }
};

// Writes both links with connectors included. The links read back keep key, name, type, cost
// curve, Pol_Type, gradient, X and Y, but Z comes back as 0 although the points were written at Z
// = 5.
TEST_F(LinkShapeFileTest, LinesWriteAndReadBack) {
  NetworkLinkManager manager;
  manager.AddObject(MakeLink(1, 2, {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}}));
  manager.AddObject(MakeLink(2, 3, {{10, 10, 0}, {20, 10, 0}}, LinkTypeConnector));
  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), true, false, 1.0));

  NetworkLinkManager back;
  ASSERT_TRUE(back.ReadFromShapeFile(PathOf("Links.shp")));
  EXPECT_EQ(MessageLines(back),
            std::vector<std::string>{
                "[INFO] : NetworkLinkManager::ReadFromShapeFile() - Read 2 links from '" +
                PathOf("Links.shp") + "'."});
  for (const auto& [key, link] : manager.Objects) {
    const NetworkLink& read = LinkOf(back, key.first, key.second);
    EXPECT_EQ(read.Key, link->Key);
    EXPECT_EQ(read.Name, link->Key);
    EXPECT_EQ(read.Link_Type, link->Link_Type);
    EXPECT_EQ(read.Cost_Curve, link->Cost_Curve);
    EXPECT_EQ(read.Pol_Type, link->Pol_Type);
    EXPECT_EQ(read.Gradient, link->Gradient);
    ASSERT_EQ(read.GetPointList().GetPointCount(), link->GetPointList().GetPointCount());
    for (std::uint32_t i = 0; i < read.GetPointList().GetPointCount(); ++i) {
      EXPECT_EQ(read.GetPoint(i).X, link->GetPoint(i).X);
      EXPECT_EQ(read.GetPoint(i).Y, link->GetPoint(i).Y);
      EXPECT_EQ(read.GetPoint(i).Z, 0.0);
    }
  }

  // Without connectors the connector is in neither file.
  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), false, false, 1.0));
  // The rewritten .dbf holds one record, and its field 2 is the key 1_2 of the remaining link.
  NetworkLinkManager noConnectors;
  ASSERT_TRUE(noConnectors.ReadFromShapeFile(PathOf("Links.shp")));
  EXPECT_EQ(noConnectors.Objects.size(), 1u);
  const DBFFileHandle dbf(DBFOpen(PathOf("Links.dbf").c_str(), "rb"));
  ASSERT_TRUE(dbf);
  EXPECT_EQ(DBFGetRecordCount(dbf.get()), 1);
  EXPECT_STREQ(DBFReadStringAttribute(dbf.get(), 0, 2), "1_2");

  // A link without points stops the dump.
  manager.AddObject(MakeLink(0, 9, {}));
  // A link without points makes the whole write return false.
  EXPECT_FALSE(manager.WriteToShapeFile(Folder(), true, false, 1.0));
}

// After the first write, the set is made owner-only, the .shp is moved into kept/ behind a link,
// and the .dbf is replaced by a link to /dev/null. The second write must write through the members
// as they stand: both links remain links, /dev/null remains a character device, and the kept file
// and the .shx keep their owner-only rights.
TEST_F(LinkShapeFileTest, MembersAreWrittenAsEveryWholeFileIs) {
  namespace fs = std::filesystem;
  NetworkLinkManager manager;
  manager.AddObject(MakeLink(1, 2, {{0, 0, 5}, {10, 0, 5}, {10, 10, 5}}));
  manager.AddObject(MakeLink(2, 3, {{10, 10, 0}, {20, 10, 0}}, LinkTypeConnector));
  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), true, false, 1.0));
  // The owner keeps the set private; the ".shp" lives elsewhere behind a link, and the ".dbf" is
  // sent nowhere.
  for (const char* name : {"Links.shp", "Links.shx", "Links.dbf"})
    fs::permissions(PathOf(name), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(PathOf("kept"));
  fs::rename(PathOf("Links.shp"), PathOf("kept/Links.shp"));
  fs::create_symlink(PathOf("kept/Links.shp"), PathOf("Links.shp"));
  fs::remove(PathOf("Links.dbf"));
  fs::create_symlink("/dev/null", PathOf("Links.dbf"));

  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), false, false, 1.0));
  EXPECT_TRUE(fs::is_symlink(PathOf("Links.shp")));
  EXPECT_TRUE(fs::is_symlink(PathOf("Links.dbf")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  for (const char* name : {"kept/Links.shp", "Links.shx"}) {
    EXPECT_EQ(fs::status(PathOf(name)).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write)
        << name;
  }
  // The file the link names holds the new set's one line.
  EXPECT_EQ(ReadShapes("Links.shp", SHPT_ARC).size(), 1u);
  // No other names are left in the folder, so the write leaves behind no extra files.
  EXPECT_EQ(rtc_test::FolderNames(Folder()),
            (std::vector<std::string>{"Links.dbf", "Links.shp", "Links.shx", "kept"}));
  EXPECT_EQ(rtc_test::FolderNames(PathOf("kept")), std::vector<std::string>{"Links.shp"});

  // A member that cannot be written (a folder stands at its path) is named, and the set
  // written before stands whole.
  fs::remove(PathOf("Links.dbf"));
  fs::create_directories(PathOf("Links.dbf/held"));
  EXPECT_FALSE(manager.WriteToShapeFile(Folder(), true, false, 1.0));
  // The only message names the member with the system reason, and the .shp from the previous write
  // still holds its one shape.
  EXPECT_EQ(MessageLines(manager),
            std::vector<std::string>{"[ERROR!] : NetworkLinkManager::WriteToShapeFile() - Failed "
                                     "to write '" +
                                     PathOf("Links.dbf") + "' - Is a directory!"});
  EXPECT_EQ(ReadShapes("Links.shp", SHPT_ARC).size(), 1u);
  EXPECT_EQ(rtc_test::FolderNames(Folder()),
            (std::vector<std::string>{"Links.dbf", "Links.shp", "Links.shx", "kept"}));
}

// The undefined type is written as the text "UNDEFINED!" in field 3 and read back as
// LinkTypeUndefined, so the round trip keeps it.
TEST_F(LinkShapeFileTest, UndefinedTypeIsWrittenAsText) {
  NetworkLinkManager manager;
  manager.AddObject(MakeLink(1, 2, {{0, 0, 0}, {1, 0, 0}}, LinkTypeUndefined));
  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), true, false, 1.0));
  {
    const DBFFileHandle dbf(DBFOpen(PathOf("Links.dbf").c_str(), "rb"));
    ASSERT_TRUE(dbf);
    EXPECT_STREQ(DBFReadStringAttribute(dbf.get(), 0, 3), "UNDEFINED!");
  }
  NetworkLinkManager back;
  ASSERT_TRUE(back.ReadFromShapeFile(PathOf("Links.shp")));
  EXPECT_EQ(LinkOf(back, 1, 2).Link_Type, LinkTypeUndefined);
}

TEST_F(LinkShapeFileTest, PolygonRings) {
  SpeedFlowCurveManager curves;
  ASSERT_TRUE(curves.CreateDefaultCurves());
  // A COBA curve with two lanes of 3.65 is bound to link 2_3 only. It makes that band 3.65 wide at
  // factor 1.0, half of 2 × 3.65, while links without such a curve get 7.5.
  auto narrow = StrongPtr<SpeedFlowCurve>(new COBASimpleSpeed());
  auto& coba = dynamic_cast<COBASimpleSpeed&>(*narrow);
  coba.Lane_Count = 2;
  coba.Lane_Width = 3.65;

  NetworkLinkManager manager;
  manager.AddObject(MakeLink(1, 2, {{0, 0, 0}, {10, 0, 0}}));
  auto* bound = MakeLink(2, 3, {{0, 0, 0}, {10, 0, 0}});
  bound->CostCurvePtr = WeakPtr<SpeedFlowCurve>(narrow);
  manager.AddObject(bound);
  manager.AddObject(MakeLink(3, 4, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
  manager.AddObject(MakeLink(4, 5, {{3, 3, 0}}));
  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), true, true, 1.0));

  using Ring = std::vector<std::pair<double, double>>;
  // Rings run from the start point up the left side, along it and back: for 1_2, from (0,0) to
  // (0,7.5), (10,7.5) and (10,0), closing at (0,0). A link of one point gives that point twice.
  const std::vector<Ring> expected = {
      {{0, 0}, {0, 7.5}, {10, 7.5}, {10, 0}, {0, 0}},
      {{0, 0}, {0, 3.65}, {10, 3.65}, {10, 0}, {0, 0}},
      // Each segment's band on its own left; no join at the bend.
      {{0, 0}, {0, 7.5}, {10, 7.5}, {2.5, 0}, {2.5, 10}, {10, 10}, {10, 0}, {0, 0}},
      {{3, 3}, {3, 3}},
  };
  const std::vector<Ring> rings = ReadShapes("Link_Polygons.shp", SHPT_POLYGON);
  ASSERT_EQ(rings.size(), expected.size());
  for (std::size_t i = 0; i < rings.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rings[i].size(), expected[i].size());
    for (std::size_t v = 0; v < rings[i].size(); ++v) {
      EXPECT_NEAR(rings[i][v].first, expected[i][v].first, 1e-9) << v;
      EXPECT_NEAR(rings[i][v].second, expected[i][v].second, 1e-9) << v;
    }
  }
  const DBFFileHandle dbf(DBFOpen(PathOf("Link_Polygons.dbf").c_str(), "rb"));
  ASSERT_TRUE(dbf);
  // Record 1 is link 2_3, with its node IDs in fields 0 and 1, so the DBF records follow the
  // manager's key order.
  EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 1, 0), 2);
  EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 1, 1), 3);

  // The width factor scales the COBA half width only.
  const std::vector<SPoint2DStruct> wide =
      StrongPtr<NetworkLink>(manager.GetObject({2, 3}))->BuildPolygonRing(2.0);
  // At factor 2.0 the COBA half width doubles, 3.65 × 2 = 7.3, while the unbound link 1_2 keeps
  // 7.5.
  EXPECT_NEAR(wide[1].Y, 7.3, 1e-12);
  EXPECT_NEAR(StrongPtr<NetworkLink>(manager.GetObject({1, 2}))->BuildPolygonRing(2.0)[1].Y, 7.5,
              1e-12);
}

TEST_F(LinkShapeFileTest, ReaderRulesAndMessages) {
  const std::vector<std::string> upper = {"A_Node",   "B_Node",   "Name",    "Type",
                                          "Cost_Cur", "Pol_Type", "Gradient"};
  const std::vector<std::string> lower = {"a_node",   "b_node",   "name",    "type",
                                          "cost_cur", "pol_type", "gradient"};
  const std::string prefix = "[ERROR!] : NetworkLinkManager::ReadFromShapeFile() - ";

  // Field names in lower case; Z kept for arcs with Z, dropped for arcs with measures.
  WriteLines("Z", SHPT_ARCZ, lower, {{{{{0, 0, 3}, {1, 1, 4}}}, 1, 2}});
  // Lower-case field names are accepted. An ARCZ shape keeps its Z (4 at the second point), while
  // an ARCM shape written with the same points comes back with Z = 0.
  NetworkLinkManager withZ;
  ASSERT_TRUE(withZ.ReadFromShapeFile(PathOf("Z.shp")));
  EXPECT_EQ(LinkOf(withZ, 1, 2).GetPoint(1).Z, 4.0);
  EXPECT_EQ(LinkOf(withZ, 1, 2).Key, "1_2");
  WriteLines("M", SHPT_ARCM, upper, {{{{{0, 0, 3}, {1, 1, 4}}}, 1, 2}});
  NetworkLinkManager withM;
  ASSERT_TRUE(withM.ReadFromShapeFile(PathOf("M.shp")));
  EXPECT_EQ(LinkOf(withM, 1, 2).GetPoint(1).Z, 0.0);

  struct Case {
    const char* stem;
    std::vector<std::string> fields;
    std::vector<Entity> entities;
    std::string message;
    std::size_t kept;
  };
  // A second entity of two parts is refused while the first link is kept, and a table without the
  // Gradient field is refused with the count message. Equal end nodes make an invalid link, and a
  // negative node ID fails its entity.
  const std::vector<Case> cases = {
      {"TwoParts",
       upper,
       {{{{{0, 0, 0}, {1, 0, 0}}}, 1, 2}, {{{{0, 0, 0}, {1, 0, 0}}, {{2, 0, 0}, {3, 0, 0}}}, 2, 3}},
       "Failed to create link from shapefile, entity 1!",
       1},
      {"NoGradient",
       {"A_Node", "B_Node", "Name", "Type", "Cost_Cur", "Pol_Type"},
       {{{{{0, 0, 0}, {1, 0, 0}}}, 1, 2}},
       "The number of shape entities (1) does not match the DBF record count (1)!",
       0},
      {"SameEnds",
       upper,
       {{{{{0, 0, 0}, {1, 0, 0}}}, 4, 4}},
       "Link created from entity 0 is not a valid link!",
       0},
      {"NegativeNode",
       upper,
       {{{{{0, 0, 0}, {1, 0, 0}}}, -4, 4}},
       "Failed to create link from shapefile, entity 0!",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    WriteLines(c.stem, SHPT_ARC, c.fields, c.entities);
    NetworkLinkManager manager;
    EXPECT_FALSE(manager.ReadFromShapeFile(PathOf(std::string(c.stem) + ".shp")));
    EXPECT_EQ(MessageLines(manager), std::vector<std::string>{prefix + c.message});
    EXPECT_EQ(manager.Objects.size(), c.kept);
  }

  // An empty point shapefile; the inner scope closes both handles, so the files are complete
  // before they are read.
  NetworkLinkManager points;
  {
    const ShapeFileHandle shp(SHPCreate(PathOf("Points").c_str(), SHPT_POINT));
    const DBFFileHandle dbf(DBFCreate(PathOf("Points.dbf").c_str()));
  }
  // With both files present, the line-geometry check refuses the shapefile. Once the .dbf is
  // removed, opening it fails instead and is the only message, with the system reason.
  EXPECT_FALSE(points.ReadFromShapeFile(PathOf("Points.shp")));
  EXPECT_EQ(MessageLines(points),
            std::vector<std::string>{
                prefix + "Invalid geometry type in shapefile (must be a line/polyline object)!"});
  std::filesystem::remove(PathOf("Points.dbf"));
  EXPECT_FALSE(points.ReadFromShapeFile(PathOf("Points.shp")));
  EXPECT_EQ(MessageLines(points),
            std::vector<std::string>{prefix + "Failed to open '" + PathOf("Points.dbf") +
                                     "' file - No such file or directory!"});
}

// A member that cannot be opened or read is named with the system's reason (or where it ends),
// before the words of the step that failed. An attribute that cannot be read fails its entity
// rather than passing as an empty value.
TEST_F(LinkShapeFileTest, AMemberThatCannotBeReadIsNamedWithTheReason) {
  const std::vector<std::string> fields = {"A_Node",   "B_Node",   "Name",    "Type",
                                           "Cost_Cur", "Pol_Type", "Gradient"};
  const std::vector<Entity> entities = {{{{{0, 0, 0}, {1, 0, 0}}}, 1, 2},
                                        {{{{1, 0, 0}, {2, 0, 0}}}, 2, 3}};
  const std::string prefix = "[ERROR!] : NetworkLinkManager::ReadFromShapeFile() - ";
  const std::string shapes = "Failed to obtain handle to shapefile!";
  const std::string table = "Failed to obtain handle to DBF file!";
  const std::string entity = "Failed to create link from shapefile, entity 1!";
  namespace fs = std::filesystem;
  // cut trims the given number of bytes from the end of a member; replace removes a member and
  // puts something else at its path.
  const auto cut = [](const fs::path& member, std::uintmax_t bytes) {
    fs::resize_file(member, fs::file_size(member) - bytes);
  };
  const auto replace = [](const fs::path& member, const std::function<void()>& put) {
    fs::remove(member);
    put();
  };
  struct Case {
    const char* Name;
    const char* Member;  // the extension of the member that is broken
    std::function<void(const fs::path&)> Break;
    std::vector<std::string> Lines;  // "<M>" is the member's path
    std::size_t Kept;
  };
  // Kept counts the links that survive. Members cut at the end spoil entity 1 only, so entity 0
  // (1_2) stays, while a broken index or table header yields no link.
  const Case cases[] = {
      {"index a pipe",
       ".shx",
       [&](const fs::path& m) { replace(m, [&] { ASSERT_EQ(::mkfifo(m.c_str(), 0644), 0); }); },
       {"Failed to open '<M>' file - Not a plain file!", shapes},
       0},
      {"index a folder",
       ".shx",
       [&](const fs::path& m) { replace(m, [&] { fs::create_directory(m); }); },
       {"Failed to open '<M>' file - Is a directory!", shapes},
       0},
      {"index missing",
       ".shx",
       [](const fs::path& m) { fs::remove(m); },
       {"Failed to open '<M>' file - No such file or directory!", shapes},
       0},
      {"index that the system fails to read",
       ".shx",
       [&](const fs::path& m) { replace(m, [&] { fs::create_symlink("/proc/self/mem", m); }); },
       {"Failed to read '<M>' - Input/output error!", shapes},
       0},
      {"index cut short",
       ".shx",
       [&](const fs::path& m) { cut(m, 4); },
       {"Failed to read '<M>' - Unexpected end of file!", shapes},
       0},
      {"table a pipe",
       ".dbf",
       [&](const fs::path& m) { replace(m, [&] { ASSERT_EQ(::mkfifo(m.c_str(), 0644), 0); }); },
       {"Failed to open '<M>' file - Not a plain file!"},
       0},
      {"table that the system fails to read",
       ".dbf",
       [&](const fs::path& m) { replace(m, [&] { fs::create_symlink("/proc/self/mem", m); }); },
       {"Failed to read '<M>' - Input/output error!", table},
       0},
      {"table header cut short",
       ".dbf",
       [](const fs::path& m) { fs::resize_file(m, 40); },
       {"Failed to read '<M>' - Unexpected end of file!", table},
       0},
      {"last record cut short",
       ".dbf",
       [&](const fs::path& m) { cut(m, 20); },
       {"Failed to read '<M>' - Unexpected end of file!", entity},
       1},
      {"last shape cut short",
       ".shp",
       [&](const fs::path& m) { cut(m, 20); },
       {"Failed to read '<M>' - Unexpected end of file!", entity},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case rebuilds the two-link set and breaks one member; remove_all clears that member
    // afterwards, including a folder or pipe left in its place.
    WriteLines("Broken", SHPT_ARC, fields, entities);
    const fs::path member = PathOf(std::string("Broken") + c.Member);
    c.Break(member);
    NetworkLinkManager manager;
    EXPECT_FALSE(manager.ReadFromShapeFile(PathOf("Broken.shp")));
    std::vector<std::string> lines;
    // The <M> marker is replaced by the broken member's path, and every line gets the reader's
    // ERROR prefix.
    for (std::string line : c.Lines) {
      if (const auto at = line.find("<M>"); at != std::string::npos)
        line.replace(at, 3, member.string());
      lines.push_back(prefix + line);
    }
    EXPECT_EQ(MessageLines(manager), lines);
    EXPECT_EQ(manager.Objects.size(), c.Kept);
    fs::remove_all(member);
  }
}

// 4294967297 is 2^32 + 1; its low 32 bits are 1, which is the value the node field holds after the
// warning.
TEST_F(LinkShapeFileTest, LargeNodeIDsAreWrittenWithAWarning) {
  NetworkLinkManager manager;
  manager.AddObject(MakeLink(4294967297ull, 2, {{0, 0, 0}, {1, 0, 0}}));
  ASSERT_TRUE(manager.WriteToShapeFile(Folder(), true, false, 1.0));
  EXPECT_EQ(MessageLines(manager),
            std::vector<std::string>{
                "[WARNING!] : NetworkLinkManager::WriteToShapeFile() - Link '4294967297_2' - "
                "node ID does not fit the 32-bit DBF field, writing its low 32 bits!"});
  const DBFFileHandle dbf(DBFOpen(PathOf("Links.dbf").c_str(), "rb"));
  ASSERT_TRUE(dbf);
  EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), 0, 0), 1);
}

}  // namespace
