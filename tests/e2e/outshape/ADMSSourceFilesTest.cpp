/*
 * Tests the ADMS source-file writers, the grid and merge helpers for bounding boxes, and the
 * static export that writes every file type for each scenario, fleet, pollutant and year. Each
 * fixture case loads the shared sample network and sets a 2018 time window. WriteWith names the
 * file "All_NOx_2018", writes it into the scratch folder and reads back its text, which is
 * compared with CR LF joined lines. StaticExportTest clears the global ProgramLog around each case
 * and runs StaticADMSExport over two scenario folders; the export fills m_lists with the fleets,
 * pollutants, years and per-folder file count it used.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OutShapeTestSupport.h"
#include "apps/outshape/ADMSSourceFileWriter.h"
#include "apps/outshape/BDSFileWriter.h"
#include "apps/outshape/NetworkBounds.h"
#include "apps/outshape/StaticADMSExport.h"
#include "core/ErrorManager.h"

namespace {

using outshape_test::ReadWholeFile;

// The lines joined with the CR LF of the ADMS files.
std::string CrLf(const std::vector<std::string>& lines) {
  // Every line gets its own CR LF, the last one too, so expected texts end in "\r\n"; an empty
  // list gives an empty string.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Holds the network and settings that each writer under test reads; the writers are built on them
// inside each case, after SetUp.
class ADMSSourceFilesTest : public outshape_test::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    outshape_test::LoadNetwork(m_network);
    // The window's year feeds the SPT traffic flow year and the year folder names of the static
    // export.
    ASSERT_TRUE(m_settings.Period.Window.SetStartString("2018-01-01 00:00:00"));
    ASSERT_TRUE(m_settings.Period.Window.SetEndString("2018-12-31 23:59:00"));
  }

  // Writes the file of one writer into the scratch folder and answers its text.
  template <class Writer>
  std::string WriteWith(Writer& writer, const char* extension) {
    EXPECT_TRUE(writer.SetOutputDirectory(Folder()));
    EXPECT_TRUE(writer.SetFileName("All_NOx_2018"));
    // On failure, the writer's own messages are printed to explain why.
    EXPECT_TRUE(writer.Write()) << ::testing::PrintToString(outshape_test::MessageLines(writer));
    return ReadWholeFile(PathOf(std::string("All_NOx_2018") + extension));
  }

  Network m_network;
  ADMSSettings m_settings;
};

TEST_F(ADMSSourceFilesTest, EveryFileTypeHasItsHeadAndOneRowPerRoadLink) {
  EITFileWriter eit(m_network, m_settings);
  ASSERT_TRUE(eit.SetADMSPollutantName("NOx"));
  EXPECT_EQ(WriteWith(eit, ".eit"),
            CrLf({"EITVersion1", "Source name,Pollutant name,Emission rate,Comments",
                  "12_34,NOx,1.0,g/s/km", "34_56,NOx,1.0,g/s/km", "56_12,NOx,1.0,g/s/km"}));

  GPTFileWriter gpt(m_network, m_settings);
  EXPECT_EQ(WriteWith(gpt, ".gpt"), CrLf({"GPTVersion1", "Source name,Source type", "12_34,Road",
                                          "34_56,Road", "56_12,Road"}));

  // The TFT file has only its two head lines, even though the network has road links.
  TFTFileWriter tft(m_network, m_settings);
  EXPECT_EQ(
      WriteWith(tft, ".tft"),
      CrLf({"TFTVersion1",
            "Source name,Vehicle category,Average speed (km/hr),Vehicle count (vehicles/hour)"}));

  // Seven digits before the point keep their decimals.
  VGTFileWriter vgt(m_network, m_settings);
  // Each link gives two rows, one per end node. The end of 12_34 is the start of 34_56, and 56_12
  // returns to (1000, 2000), so the three links form a closed loop.
  EXPECT_EQ(WriteWith(vgt, ".vgt"),
            CrLf({"VGTVersion2", "Source name,X (m),Y (m)", "12_34,1000.0000,2000.0000",
                  "12_34,1000.0000,4000.0000", "34_56,1000.0000,4000.0000",
                  "34_56,1234567.6780,7654321.5000", "56_12,1234567.6780,7654321.5000",
                  "56_12,1000.0000,2000.0000"}));
}

TEST_F(ADMSSourceFilesTest, SourceParametersCarryTheSettingsAndTheWindowYear) {
  m_settings.Road_Width = 7.25;
  SPTFileWriter spt(m_network, m_settings);
  // The fields after the source name. 7.25 is Road_Width in the road width column, and 2018 is the
  // window's year.
  const std::string row =
      ",No,0,0,Temperature,0,Actual,Velocity,0,0,Road,0,0,7.25,0,0,0,0,No,2018,England (rural),(Main), ";
  EXPECT_EQ(
      WriteWith(spt, ".spt"),
      CrLf(
          {"SPTVersion1", "Traffic dataset name | EFT v6.0.1 (2 VC)",
           "Source name,UseVAR file,Specific heat capacity (J/kg/K),Molecular Mass (g),Temperature or "
           "density?,Temperature (Degrees C) / Density (kg/m3),Actual or NTP?,Efflux type "
           "keyword,Velocity (m/s) / Volume flux (m3/s) / Momentum flux (m4/s2) / Mass flux (kg/s),Heat "
           "release rate (MW),Source type,Height (m),Diameter (m),Line width (m) / Road width (m) / Volume "
           "depth (m) / Grid depth (m),Canyon Height (m),Angle 1 (deg),Angle 2 (deg),Mixing ratio "
           "(kg/kg),Traffic flows used,Traffic flow year,Traffic flow road type,Main building,Comments",
           "12_34" + row, "34_56" + row, "56_12" + row}));
  // The 23 columns match the 23 names in the head line above.
  EXPECT_EQ(spt.GetColumns().size(), 23u);
  // Trailing zeros are dropped, and 123456.7 is rounded to six significant digits, "123457", as
  // printf's %g would give.
  EXPECT_EQ(GeneralNumberText(10.0), "10");
  EXPECT_EQ(GeneralNumberText(123456.7), "123457");
}

TEST_F(ADMSSourceFilesTest, NamesFoldersAndFailuresOfTheWriters) {
  GPTFileWriter writer(m_network, m_settings);
  EXPECT_EQ(writer.GetFileName(), "");
  // "UNDEFINED!" is the unset marker for the folder, and an empty string is the unset file name.
  EXPECT_EQ(writer.GetOutputDirectory(), "UNDEFINED!");
  EXPECT_FALSE(writer.SetFileName("undefined!"));
  EXPECT_TRUE(writer.SetFileName("A"));
  // A refused name keeps the one set before, so "A" stays.
  EXPECT_FALSE(writer.SetFileName(""));
  EXPECT_EQ(writer.GetFileName(), "A");
  // Missing parents are created.
  EXPECT_TRUE(writer.SetOutputDirectory(PathOf("x/y/z/")));
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("x/y/z")));
  EXPECT_FALSE(writer.SetOutputDirectory("UNDEFINED!"));
  // After the refused set, the getter answers the unset marker, not the earlier x/y/z folder.
  EXPECT_EQ(writer.GetOutputDirectory(), "UNDEFINED!");

  EITFileWriter eit(m_network, m_settings);
  // "na" is refused as a pollutant name, as the empty string is.
  EXPECT_FALSE(eit.SetADMSPollutantName("na"));
  EXPECT_FALSE(eit.SetADMSPollutantName(""));

  // A file in the folder's place is taken as the folder; the file then cannot be opened.
  outshape_test::WriteWholeFile(PathOf("blocked"), "");
  GPTFileWriter blocked(m_network, m_settings);
  // Setting the folder succeeds on an existing plain file; only Write fails, with the system's
  // "Not a directory" reason.
  EXPECT_TRUE(blocked.SetOutputDirectory(PathOf("blocked")));
  blocked.SetFileName("A");
  EXPECT_FALSE(blocked.Write());
  EXPECT_EQ(outshape_test::MessageLines(blocked),
            std::vector<std::string>{"[ERROR!] : GPTFileWriter::Write() - Failed to write '" +
                                     PathOf("blocked") + "/A.gpt' - Not a directory!"});

  Network empty;
  GPTFileWriter noLinks(empty, m_settings);
  noLinks.SetOutputDirectory(Folder());
  noLinks.SetFileName("B");
  // A network with no links fails before any file is created.
  EXPECT_FALSE(noLinks.Write());
  EXPECT_FALSE(std::filesystem::exists(PathOf("B.gpt")));
  EXPECT_EQ(
      outshape_test::MessageLines(noLinks),
      std::vector<std::string>{
          "[ERROR!] : GPTFileWriter::Write() - Invalid network pointer or no network links!"});
}

// Worked case 1: x spans 244.5 − 10 = 234.5, and 234.5 / 5 = 46.9 rounds up to 47 cells. MaxX
// becomes 10 + 47 × 5 = 245, with 48 points. y spans 100, which is 20 whole cells, giving 21
// points. A zero grid, an unset box, or a cell count past int32 (1e12 / 1e-3 = 1e15 cells) gives
// an unset box and zero counts.
TEST(GridBounds, StretchesToWholeCellsAndCountsGridPoints) {
  struct Case {
    BoundingBox Box;
    double Grid;
    BoundingBox Expected;
    std::int32_t PointsX;
    std::int32_t PointsY;
  };
  const BoundingBox unset;
  const Case cases[] = {
      {{10.0, 20.0, 244.5, 120.0}, 5.0, {10.0, 20.0, 245.0, 120.0}, 48, 21},
      {{0.0, 0.0, 100.0, 50.0},
       50.0,
       {0.0, 0.0, 100.0, 50.0},
       3,
       2},  // exact multiples keep the maximum
      {{0.0, 0.0, 100.0, 50.0}, 0.0, unset, 0, 0},
      {unset, 5.0, unset, 0, 0},
      {{0.0, 0.0, 1e12, 1.0}, 1e-3, unset, 0, 0},  // beyond 32 bits of cells
  };
  for (const Case& c : cases) {
    // The −1 starting values show that every case, even a failing one, writes both counts.
    std::int32_t x = -1;
    std::int32_t y = -1;
    const BoundingBox grid = GetGridBounds(c.Box, c.Grid, x, y);
    EXPECT_EQ(grid.MinX, c.Expected.MinX);
    EXPECT_EQ(grid.MinY, c.Expected.MinY);
    EXPECT_EQ(grid.MaxX, c.Expected.MaxX);
    EXPECT_EQ(grid.MaxY, c.Expected.MaxY);
    EXPECT_EQ(x, c.PointsX);
    EXPECT_EQ(y, c.PointsY);
  }
}

TEST(MergeBounds, TakesTheUnionOfValidBoxesOnly) {
  BoundingBox target;
  // An inverted box is skipped, so the target stays unset.
  MergeBounds(BoundingBox{5, 5, 1, 1}, target);  // inverted: not valid
  EXPECT_FALSE(target.IsValid());
  MergeBounds(BoundingBox{0, 1, 2, 3}, target);
  MergeBounds(BoundingBox{-1, 2, 1, 9}, target);
  // The union of valid boxes takes each minimum and each maximum across them.
  EXPECT_EQ(target.MinX, -1.0);
  EXPECT_EQ(target.MinY, 1.0);
  EXPECT_EQ(target.MaxX, 2.0);
  EXPECT_EQ(target.MaxY, 9.0);
}

// Full counts four links but the road boxes count three. Buffer widens Bounds by the 100 m
// Buffer_Zone on each side: 1000 − 100 = 900. The _ADMS rows round the maxima up to 50 m cells
// from the minimum. For example, x 1234567.68 / 50 gives 24692 cells, so MaxX is 1234600, with
// 24693 points.
TEST_F(ADMSSourceFilesTest, BoundariesFileShowsNetworkLinkAndBufferBoxes) {
  m_settings.Buffer_Zone = 100.0;
  BDSFileWriter bds(m_network, m_settings);
  EXPECT_EQ(WriteWith(bds, ".bds"),
            CrLf({"Bounds,Minimum x (m),Minimum y (m),Maximum x (m),Maximum y (m),Link Count",
                  "Full,0.00,0.00,1234567.68,7654321.50,4,NA,NA",
                  "Full_ADMS,0.00,0.00,1234600.00,7654350.00,4,24693,153088",
                  "Buffer,900.00,1900.00,1234667.68,7654421.50,3,NA,NA",
                  "Buffer_ADMS,900.00,1900.00,1234700.00,7654450.00,3,24677,153052",
                  "Bounds,1000.00,2000.00,1234567.68,7654321.50,3,NA,NA",
                  "Bounds_ADMS,1000.00,2000.00,1234600.00,7654350.00,3,24673,153048"}));
}

// The connector counts toward Full, and Full keeps its whole box with a single link. The road
// boxes and GPT sources leave connectors out, so they print NA and zero counts.
TEST_F(ADMSSourceFilesTest, ConnectorsOnlyGiveUnsetRoadBoxesAndNoRows) {
  outshape_test::WriteWholeFile(PathOf("Links.csv"),
                                "A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient\n"
                                "1,12,Connector,CENT,All,0,All\n");
  Network connectors;
  outshape_test::LoadNetwork(connectors, outshape_test::DataPath("Nodes.csv"), PathOf("Links.csv"));
  m_settings.Buffer_Zone = 100.0;
  BDSFileWriter bds(connectors, m_settings);
  EXPECT_EQ(WriteWith(bds, ".bds"),
            CrLf({"Bounds,Minimum x (m),Minimum y (m),Maximum x (m),Maximum y (m),Link Count",
                  "Full,0.00,0.00,1234567.68,7654321.50,1,NA,NA",
                  "Full_ADMS,0.00,0.00,1234600.00,7654350.00,1,24693,153088",
                  "Buffer,NA,NA,NA,NA,0,NA,NA", "Buffer_ADMS,NA,NA,NA,NA,0,0,0",
                  "Bounds,NA,NA,NA,NA,0,NA,NA", "Bounds_ADMS,NA,NA,NA,NA,0,0,0"}));
  GPTFileWriter gpt(connectors, m_settings);
  EXPECT_EQ(WriteWith(gpt, ".gpt"), CrLf({"GPTVersion1", "Source name,Source type"}));
}

TEST_F(ADMSSourceFilesTest, BoundsShapefileHoldsThreeBoxes) {
  BDSFileWriter bds(m_network, m_settings);
  ASSERT_TRUE(bds.SetOutputDirectory(Folder()));
  ASSERT_TRUE(bds.SetFileName("All_NOx_2018"));
  // The shapefile's base name is the file name plus "_bounds", with the .shp, .shx and .dbf
  // members beside it.
  ASSERT_TRUE(bds.WriteBoundsShapefile());
  for (const char* extension : {".shp", ".shx", ".dbf"}) {
    EXPECT_TRUE(std::filesystem::exists(PathOf(std::string("All_NOx_2018_bounds") + extension)))
        << extension;
  }
  const ShapeFileHandle shapes(SHPOpen(PathOf("All_NOx_2018_bounds").c_str(), "rb"));
  const DBFFileHandle dbf(DBFOpen(PathOf("All_NOx_2018_bounds.dbf").c_str(), "rb"));
  ASSERT_TRUE(shapes && dbf);
  int count = 0;
  int type = 0;
  SHPGetInfo(shapes.get(), &count, &type, nullptr, nullptr);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(type, SHPT_POLYGON);
  const char* names[] = {"Full bounds", "Link bounds", "Buffer bounds"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(DBFReadIntegerAttribute(dbf.get(), i, 0), i + 1);
    EXPECT_STREQ(DBFReadStringAttribute(dbf.get(), i, 1), names[i]);
    const ShapeObjectHandle shape(SHPReadObject(shapes.get(), i));
    ASSERT_TRUE(shape);
    // Five vertices: each box is a closed ring whose last corner repeats its first.
    EXPECT_EQ(shape->nVertices, 5);
  }
  const ShapeObjectHandle link(SHPReadObject(shapes.get(), 1));
  EXPECT_EQ(link->padfX[0], 1000.0);
  EXPECT_EQ(link->padfY[1], 7654321.5);
}

// ---- The static export over scenarios, fleets, pollutants and years ----

class StaticExportTest : public ADMSSourceFilesTest {
 protected:
  void SetUp() override {
    ADMSSourceFilesTest::SetUp();
    // ProgramLog is global, so it is cleared before each case and after it. ProgramName gives the
    // "OutShape::" prefix of the export's messages.
    ProgramLog.ClearMessages(AllLevels);
    ProgramName = "OutShape";
    // Both scenario output folders exist before the export runs.
    MakeFolder("BaselineADMS");
    MakeFolder("SiteActiveADMS");
  }
  void TearDown() override {
    ProgramLog.ClearMessages(AllLevels);
    ADMSSourceFilesTest::TearDown();
  }
  // dumpBounds decides whether the bounds shapefiles are written; FleetFolders shows none appear
  // when it is false.
  bool Export(bool dumpBounds) {
    StaticADMSExport exporter(m_network, m_settings, m_lists, PathOf("BaselineADMS"),
                              PathOf("SiteActiveADMS"), dumpBounds);
    return exporter.ProcessStaticADMSFiles();
  }
  ADMSExportLists m_lists;
};

TEST_F(StaticExportTest, WritesEveryTypeForEveryScenarioFleetPollutantAndYear) {
  m_settings.PollutantToADMS = {{"NOx", "NOx"}, {"PM10", "PM10"}};
  ASSERT_TRUE(m_settings.Period.Window.SetEndString("2019-12-31 23:59:00"));
  ASSERT_TRUE(Export(true)) << ::testing::PrintToString(outshape_test::MessageLines(ProgramLog));
  EXPECT_EQ(m_lists.Fleets, std::vector<std::string>{"All"});
  EXPECT_EQ(m_lists.Pollutants, (std::vector<std::string>{"NOx", "PM10"}));
  EXPECT_EQ(m_lists.Years, (std::vector<std::string>{"2018", "2019"}));
  // Four = one fleet × two pollutants × two years, counted per scenario folder, as the "Written 4"
  // messages show.
  EXPECT_EQ(m_lists.FileTotal, 4);
  for (const char* scenario : {"BaselineADMS", "SiteActiveADMS"}) {
    for (const char* extension : {".eit", ".gpt", ".spt", ".tft", ".vgt", ".bds", "_bounds.shp"}) {
      const std::string file = std::string(scenario) + "/PM10/All/2019/All_PM10_2019" + extension;
      EXPECT_TRUE(std::filesystem::exists(PathOf(file))) << file;
    }
  }
  EXPECT_NE(ReadWholeFile(PathOf("SiteActiveADMS/PM10/All/2018/All_PM10_2018.eit"))
                .find("\r\n12_34,PM10,1.0,g/s/km\r\n"),
            std::string::npos);
  const std::string base = PathOf("BaselineADMS");
  EXPECT_TRUE(outshape_test::HasMessage(
      ProgramLog,
      "[INFO] : OutShape::ProcessEITFile() - Written 4 '.eit' files to '" + base + "'."));
  EXPECT_TRUE(outshape_test::HasMessage(
      ProgramLog,
      "[INFO] : OutShape::ProcessBDSFile() - Written 4 '.shp' files to '" + base + "'."));
}

// HGV is added before Cars, yet Cars comes first in m_lists.Fleets, and All is always last.
TEST_F(StaticExportTest, FleetFoldersFollowTheFleetTableThenAll) {
  m_settings.Use_Vehicles = true;
  m_settings.PollutantToADMS = {{"NOx", "NOx"}};
  for (const char* name : {"HGV", "Cars"}) {
    auto fleet = std::make_unique<Fleet>();
    fleet->Key = name;
    ASSERT_TRUE(m_network.Fleets.AddObject(fleet.release()));
  }
  ASSERT_TRUE(Export(false));
  EXPECT_EQ(m_lists.Fleets, (std::vector<std::string>{"Cars", "HGV", "All"}));
  EXPECT_TRUE(std::filesystem::exists(PathOf("BaselineADMS/NOx/HGV/2018/HGV_NOx_2018.vgt")));
  EXPECT_FALSE(
      std::filesystem::exists(PathOf("BaselineADMS/NOx/All/2018/All_NOx_2018_bounds.shp")));
}

TEST_F(StaticExportTest, RefusesEmptyListsAndAFleetNamedAll) {
  // With no pollutant mapped, initialisation fails and the scenario folder stays empty.
  EXPECT_FALSE(Export(false));  // no pollutant has an ADMS name
  EXPECT_EQ(
      outshape_test::MessageLines(ProgramLog),
      std::vector<std::string>{
          "[ERROR!] : OutShape::ProcessStaticADMSFiles() - Failed to initialise ADMS arrays!"});
  EXPECT_TRUE(std::filesystem::is_empty(PathOf("BaselineADMS")));

  ProgramLog.ClearMessages(AllLevels);
  m_settings.PollutantToADMS = {{"NOx", "NOx"}};
  m_settings.Use_Vehicles = true;
  auto fleet = std::make_unique<Fleet>();
  fleet->Key = "all";
  ASSERT_TRUE(m_network.Fleets.AddObject(fleet.release()));
  // A fleet keyed in lower case "all" is refused as well.
  EXPECT_FALSE(Export(false));
  EXPECT_TRUE(outshape_test::HasMessage(
      ProgramLog,
      "[ERROR!] : OutShape::ProcessStaticADMSFiles() - Fleet 'all' has the "
      "name of the all-fleet tables and cannot have tables of its own!"));
}

TEST_F(StaticExportTest, AFolderThatCannotBeCreatedEndsThePassWithItsCount) {
  m_settings.PollutantToADMS = {{"NOx", "NOx"}, {"PM10", "PM10"}};
  // A file where the second pollutant's folder belongs.
  outshape_test::WriteWholeFile(PathOf("BaselineADMS/PM10"), "");
  // The pass stops at PM10, the second of two pollutants, and reports "[1/2]". The log holds only
  // these two lines, and the SiteActive scenario is never started.
  EXPECT_FALSE(Export(false));
  const std::string base = PathOf("BaselineADMS");
  const std::vector<std::string> expected = {
      "[ERROR!] : OutShape::ProcessEITFile() - Failed to create output directory '" + base +
          "/PM10/All/2018/' - Not a directory",
      "[ERROR!] : OutShape::ProcessEITFile() - Failed to write '.eit' files to '" + base +
          "' [1/2]!",
  };
  EXPECT_EQ(outshape_test::MessageLines(ProgramLog), expected);
  EXPECT_FALSE(std::filesystem::exists(PathOf("SiteActiveADMS/NOx")));
}

}  // namespace
