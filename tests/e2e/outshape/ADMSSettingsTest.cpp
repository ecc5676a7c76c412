/*
 * Tests the reading of the ADMS settings table, a keyword/value CSV, and the two ADMS start-up
 * steps built on it. Each test writes a table into the scratch folder of ScratchFolderTest, reads
 * it, and then checks both the fields and the log lines the read left behind. The tests cover the
 * defaults kept after a header-only table, the widening of the time window to whole calendar
 * years, values refused without a message, the two-way pollutant maps, names refused with a
 * WARNING and reads ended by short lines or a missing file. The start-up fixture points the global
 * ProjectPath at the scratch folder and restores it afterwards, so the steps find their BaseInputs
 * files there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OutShapeTestSupport.h"
#include "apps/outshape/ADMSSettings.h"
#include "apps/outshape/OutShapeGlobals.h"
#include "apps/outshape/OutShapeSteps.h"

namespace {

using outshape_test::HasMessage;
using outshape_test::MessageLines;

// Every Read writes to the same file name, so a second Read in one test replaces the first table.
class ADMSSettingsTest : public outshape_test::ScratchFolderTest {
 protected:
  // Reads a table of the given text into `settings`.
  bool Read(ADMSSettings& settings, const std::string& text) {
    const std::string path = PathOf("ADMS_settings.csv");
    outshape_test::WriteWholeFile(path, text);
    return settings.ReadFromCSV(path);
  }
  // Builds an expected log line as MessageLines gives it, for example Line("ERROR!", "x") gives
  // "[ERROR!] : ADMSSettings::ReadFromCSV() - x".
  static std::string Line(const std::string& level, const std::string& text) {
    return "[" + level + "] : ADMSSettings::ReadFromCSV() - " + text;
  }
};

TEST_F(ADMSSettingsTest, HeaderOnlyKeepsDefaultsAndWidensTheWindowToWholeYears) {
  ADMSSettings settings;
  ASSERT_TRUE(Read(settings, "Keyword,Value\n"));
  EXPECT_FALSE(settings.Use_Vehicles);
  EXPECT_EQ(settings.Start_Hour, 0);
  EXPECT_EQ(settings.Road_Width, 10.0);
  EXPECT_EQ(settings.Desired_Grid, 50.0);
  EXPECT_EQ(settings.Road_Type, "England (rural)");
  EXPECT_EQ(settings.Emissions_Dataset, "Traffic dataset name | EFT v6.0.1 (2 VC)");
  EXPECT_EQ(settings.VGT_Version_Header, "VGTVersion2");
  EXPECT_EQ(settings.ADMSToPollutant.size(), 11u);
  EXPECT_TRUE(settings.PollutantToADMS.empty());
  // After a successful read the end is 23:59:00, while a failed read leaves 23:59:59 (see the
  // short-line cases below).
  EXPECT_EQ(settings.Period.Window.GetStartString(), "2000-01-01 00:00:00");
  EXPECT_EQ(settings.Period.Window.GetEndString(), "2050-12-31 23:59:00");
}

// For example, a simulation from 2018-03-01 to 2019-06-30 23:00 becomes 2018-01-01 00:00:00 to
// 2019-12-31 23:59:00 once the table is read.
TEST_F(ADMSSettingsTest, SimulationPeriodIsWidenedToCalendarYearsEndingOnAWholeMinute) {
  ADMSSettings settings;
  TimePeriod simulation;
  ASSERT_TRUE(simulation.Window.SetStartString("2018-03-01 00:00:00"));
  ASSERT_TRUE(simulation.Window.SetEndString("2019-06-30 23:00:00"));
  ASSERT_TRUE(settings.AdoptPeriod(simulation));
  ASSERT_TRUE(Read(settings, "Keyword,Value\n"));
  EXPECT_EQ(settings.Period.Window.GetStartString(), "2018-01-01 00:00:00");
  EXPECT_EQ(settings.Period.Window.GetEndString(), "2019-12-31 23:59:00");

  // A period whose start is -1 is refused, and the period adopted before it stays.
  TimePeriod unset;
  unset.Window.Start = -1;
  EXPECT_FALSE(settings.AdoptPeriod(unset));
  EXPECT_EQ(settings.Period.Window.GetStartString(), "2018-01-01 00:00:00");
}

TEST_F(ADMSSettingsTest, ValuesOutsideTheirRulesAreIgnoredSilently) {
  ADMSSettings settings;
  ASSERT_TRUE(Read(settings,
                   "Keyword,Value\n"
                   "use_vehicles,true\n"
                   "Road_Width,0\n"
                   "Canyon_Height,3.5\n"
                   "Canyon_Height,0\n"
                   "Buffer_Zone,-5\n"
                   "Desired_Grid,25\n"
                   "Start_Hour,2\n"
                   "EIT_Version_Header,EITVersion9\n"));
  // Keywords match in any case. Road_Width 0, Buffer_Zone -5 and Start_Hour 2 are refused and keep
  // their defaults, and the later Canyon_Height 0 leaves the earlier 3.5, all with no record.
  EXPECT_TRUE(settings.Use_Vehicles);
  EXPECT_EQ(settings.Road_Width, 10.0);
  EXPECT_EQ(settings.Canyon_Height, 3.5);
  EXPECT_EQ(settings.Buffer_Zone, 0.0);
  EXPECT_EQ(settings.Desired_Grid, 25.0);
  EXPECT_EQ(settings.Start_Hour, 0);
  EXPECT_EQ(settings.EIT_Version_Header, "EITVersion9");
  EXPECT_TRUE(settings.Records.empty()) << ::testing::PrintToString(MessageLines(settings));

  // Digits beyond 32 bits are no hour either (they must not read as 0).
  ASSERT_TRUE(
      Read(settings, "Keyword,Value\nUse_Vehicles,1\nStart_Hour,1\nStart_Hour,4294967296\n"));
  // The same object is read again: Use_Vehicles is false after the line "1", and the out-of-range
  // hour keeps the earlier 1.
  EXPECT_FALSE(settings.Use_Vehicles);
  EXPECT_EQ(settings.Start_Hour, 1);
}

TEST_F(ADMSSettingsTest, PollutantLinesMapBothWaysAndAnEarlierPairStays) {
  ADMSSettings settings;
  ASSERT_TRUE(Read(settings,
                   "Keyword,Value\n"
                   "NOx,NOx\n"
                   "no2,NOx\n"
                   "PM10,PM10\n"
                   "PM10,NA\n"
                   "PM25,PM25\n"));
  // The ADMS name is upper-cased, so "no2" is stored as "NO2". Each ADMS name maps to its latest
  // pollutant, while the pollutant-to-ADMS map keeps its first pair: "PM10,NA" moves PM10 to NA,
  // yet PM10 still feeds PM10.
  EXPECT_EQ(settings.ADMSToPollutant.at("NOx"), "NOx");
  EXPECT_EQ(settings.ADMSToPollutant.at("NO2"), "NOx");
  EXPECT_EQ(settings.ADMSToPollutant.at("PM10"), "NA");
  // Only the two first pairs reach the reverse map; PM25 is not a keyword, so it adds no pair.
  ASSERT_EQ(settings.PollutantToADMS.size(), 2u);
  EXPECT_EQ(settings.PollutantToADMS.at("NOx"), "NOx");
  EXPECT_EQ(settings.PollutantToADMS.at("PM10"), "PM10");
  const std::vector<std::string> expected = {
      Line("WARNING!",
           "Line 3, Pollutant 'NOx' already feeds ADMS pollutant 'NOx', so no ADMS files are "
           "written for 'NO2'!"),
      Line("WARNING!",
           "Line 5, ADMS pollutant 'PM10' is mapped again, but pollutant 'PM10' still feeds it!"),
      Line("WARNING!", "Line 6, Unrecognised keyword 'PM25'!"),
  };
  EXPECT_EQ(MessageLines(settings), expected);
}

TEST_F(ADMSSettingsTest, NamesThatWouldBreakAnOutputAreRefusedWithAWarning) {
  ADMSSettings settings;
  ASSERT_TRUE(Read(settings,
                   "Keyword,Value\n"
                   "Road_Type,\"Urban, canyon\"\n"
                   "Emitter_Type,\"Road,Line\"\n"
                   "Emissions_Dataset,\"Dataset, v2\"\n"
                   "NOx,../NOx\n"
                   "CO,C:O\n"));
  // A comma refuses Road_Type and Emitter_Type, but Emissions_Dataset keeps its comma. The refused
  // NOx name leaves its default "NA", and "CO" is warned about as a name, not as an unknown
  // keyword.
  EXPECT_EQ(settings.Road_Type, "England (rural)");
  EXPECT_EQ(settings.Emitter_Type, "Road");
  EXPECT_EQ(settings.Emissions_Dataset, "Dataset, v2");  // a line of its own, not a field
  EXPECT_TRUE(settings.PollutantToADMS.empty());
  EXPECT_EQ(settings.ADMSToPollutant.at("NOx"), "NA");
  const std::vector<std::string> expected = {
      Line(
          "WARNING!",
          "Line 2, Value 'Urban, canyon' of 'Road_Type' holds the field separator ',' and is ignored!"),
      Line(
          "WARNING!",
          "Line 3, Value 'Road,Line' of 'Emitter_Type' holds the field separator ',' and is ignored!"),
      Line("WARNING!",
           "Line 5, Pollutant name '../NOx' is not a plain folder name and is ignored!"),
      Line("WARNING!", "Line 6, Pollutant name 'C:O' is not a plain folder name and is ignored!"),
  };
  EXPECT_EQ(MessageLines(settings), expected);
}

TEST_F(ADMSSettingsTest, ShortLinesEndTheReadWithTheSettingsReadSoFar) {
  struct Case {
    const char* Text;
    const char* Message;
  };
  const Case cases[] = {
      {"Keyword\n", "Parsed 1 fields from header line, but expected at least 2!"},
      {"Keyword,Value\nRoad_Width,7.25\nRoad_Type\nCanyon_Height,4\n",
       "Line 3, Parsed 1 fields, but expected at least 2!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    ADMSSettings settings;
    // The first short line ends the read, so Canyon_Height,4 after it never applies, and the
    // window is not widened.
    EXPECT_FALSE(Read(settings, c.Text));
    EXPECT_TRUE(HasMessage(settings, Line("ERROR!", c.Message)))
        << ::testing::PrintToString(MessageLines(settings));
    EXPECT_EQ(settings.Canyon_Height, 0.0);
    // No widening after a failed read.
    EXPECT_EQ(settings.Period.Window.GetEndString(), "2050-12-31 23:59:59");
  }
  ADMSSettings settings;
  // A missing file gives one ERROR that ends with the system's text for the failure.
  EXPECT_FALSE(settings.ReadFromCSV(PathOf("missing.csv")));
  EXPECT_EQ(MessageLines(settings),
            std::vector<std::string>{Line("ERROR!", "Failed to open '" + PathOf("missing.csv") +
                                                        "' file - No such file or directory!")});
}

// Only whole "." and ".." are refused, so a leading-dot name such as "..x" is still plain; a name
// is also refused if it is empty or holds a slash, a backslash or a colon.
TEST(PlainOutputName, RefusesNamesThatLeaveTheirFolder) {
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "C:", "../x"})
    EXPECT_FALSE(IsPlainOutputName(name)) << name;
  for (const char* name : {"NOx", "PM2.5", "..x", "Cars_HGV"})
    EXPECT_TRUE(IsPlainOutputName(name)) << name;
}

}  // namespace

// ---- The two start-up steps of the ADMS mode ----

namespace {

class ADMSStartUpStepsTest : public outshape_test::ScratchFolderTest {
 protected:
  // The step names are logged under ProgramName, and the messages are cleared so each test sees
  // only its own lines.
  void SetUp() override {
    ScratchFolderTest::SetUp();
    MakeFolder("BaseInputs");
    m_savedPath = ProjectPath;
    ProjectPath = Folder();
    ProgramName = "OutShape";
    ProgramLog.ClearMessages(AllLevels);
  }
  void TearDown() override {
    ProjectPath = m_savedPath;
    ProgramLog.ClearMessages(AllLevels);
    ScratchFolderTest::TearDown();
  }
  std::string m_savedPath;
};

TEST_F(ADMSStartUpStepsTest, SettingsStartFromTheSimulationWindow) {
  const std::string path = PathOf("BaseInputs/ADMS_settings.csv");
  outshape_test::WriteWholeFile(path, "Keyword,Value\nNOx,NOx\n");
  // The step adopts the global simulation window before it reads, so the widening starts from
  // these dates. GetHandler being null shows that the settings object does not keep the program's
  // handler afterwards.
  ASSERT_TRUE(GlobalSimulation.Period.Window.SetStartString("2018-03-01 00:00:00"));
  ASSERT_TRUE(GlobalSimulation.Period.Window.SetEndString("2019-06-30 23:00:00"));
  ASSERT_TRUE(LoadAndCheckADMSSettings());
  EXPECT_EQ(OutShapeADMSSettings.Period.Window.GetStartString(), "2018-01-01 00:00:00");
  EXPECT_EQ(OutShapeADMSSettings.Period.Window.GetEndString(), "2019-12-31 23:59:00");
  EXPECT_EQ(OutShapeADMSSettings.PollutantToADMS.count("NOx"), 1u);
  EXPECT_EQ(OutShapeADMSSettings.GetHandler(), nullptr);
  const std::vector<std::string> expected = {
      "[INFO] : OutShape::LoadAndCheckADMSSettings() - Attempting to read '" + path + "'...",
      "[INFO] : OutShape::LoadAndCheckADMSSettings() - Read ADMS settings - OK!",
  };
  EXPECT_EQ(MessageLines(ProgramLog), expected);
}

TEST_F(ADMSStartUpStepsTest, UnitTableIsReadWholeOrTheStepFails) {
  const std::string path = PathOf("BaseInputs/Pollutant_units_ADMS.csv");
  // The table has a header and two rows, so the step reports "Added 2". Removing the file then
  // makes the step fail with a FATAL line naming the path.
  outshape_test::WriteWholeFile(
      path, "Pollutant,Units,Scale,Precision,Sci\nNOx,g/s/m,0.5,4,FALSE\nPM10,g/s/m,1,3,TRUE\n");
  ASSERT_TRUE(LoadAndCheckADMSPollutantUnitManager());
  EXPECT_EQ(
      MessageLines(ProgramLog).back(),
      "[INFO] : OutShape::LoadAndCheckADMSPollutantUnitManager() - Added 2 pollution unit definitions for ADMS "
      "outputs.");
  ProgramLog.ClearMessages(AllLevels);
  std::filesystem::remove(path);
  EXPECT_FALSE(LoadAndCheckADMSPollutantUnitManager());
  EXPECT_EQ(MessageLines(ProgramLog).back(),
            "[FATAL!] : OutShape::LoadAndCheckADMSPollutantUnitManager() - Failed to read '" +
                path + "' - No such file or directory!");
}

}  // namespace
