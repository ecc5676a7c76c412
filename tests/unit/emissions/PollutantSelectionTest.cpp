/*
 * Tests the EmitCalc start-up steps that find pollutant tables in a project's FleetPolTables
 * folder, pick the pollutants named by the list text, and load the summary and hourly pollutant
 * unit tables. The fixture points the program's globals at a temporary project and sets the
 * program log's handler to CapturePrinted, so every formatted message lands in the shared
 * Printed() list. TearDown restores the saved name and path and detaches the handler. Each test
 * prepares files or globals, runs one step or a chain of steps, then checks the step's result, the
 * globals it fills, and the exact printed lines in order.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EmissionsTestSupport.h"
#include "core/ErrorManager.h"
#include "emissions/PollutantSelection.h"
#include "emissions/PollutantUnitSteps.h"
#include "frame/ProgramFrame.h"

namespace {

using emissions_test::FixturePath;
using emissions_test::ReadWholeFile;
using rtc_test::TemporaryFolder;

// A function-local static, because the log handler is a plain function with no context of its own;
// the list outlives each test, so SetUp and some tests clear it.
std::vector<std::string>& Printed() {
  static std::vector<std::string> lines;
  return lines;
}

// Receives the records as a half-open range [first, last) and appends each formatted message in
// order, so tests can compare whole sequences of lines.
void CapturePrinted(const ErrorRecord* first, const ErrorRecord* last) {
  for (; first != last; ++first) Printed().push_back(first->FormatMessage());
}

// EmitCalc's globals as the start-up chain finds them, with the program's
// printer replaced by one that keeps the lines; put back afterwards.
class EmitCalcStepTest : public ::testing::Test {
 protected:
  // Saves the name and path before overwriting them, and empties the log and the three selection
  // globals so nothing from an earlier test is seen by the steps or by the comparisons.
  void SetUp() override {
    m_savedName = ProgramName;
    m_savedPath = ProjectPath;
    ProgramName = "EmitCalc";
    ProjectPath = m_project.Text();
    ProgramLog.ClearMessages(AllLevels);
    ProgramLog.SetHandler(&CapturePrinted);
    Printed().clear();
    PollutantListText.clear();
    BaseTableVector.clear();
    SelectedPollutants.clear();
  }
  // The unit managers are emptied here rather than in SetUp, since only the unit-loading tests
  // fill them.
  void TearDown() override {
    ProgramLog.SetHandler(nullptr);
    ProgramLog.ClearMessages(AllLevels);
    ProgramName = m_savedName;
    ProjectPath = m_savedPath;
    SummaryPollutantUnits.Clear();
    HourlyPollutantUnits.Clear();
  }

  // The content "{}" does not matter: the table search judges entries by name, as the unreadable
  // entries in the second test show. Returns the written path.
  std::string Touch(const std::string& name) const {
    return m_project.Write("FleetPolTables/" + name, "{}");
  }
  [[nodiscard]] std::string TablesFolder() const { return m_project.PathOf("FleetPolTables"); }
  // Lets one fixture file stand under another name, so the same text can serve as the summary or
  // the hourly table.
  std::string CopyToBaseInputs(const std::string& fixture, const std::string& name) const {
    return m_project.Write("BaseInputs/" + name, ReadWholeFile(FixturePath(fixture)));
  }

  TemporaryFolder m_project;

 private:
  std::string m_savedName;
  std::string m_savedPath;
};

// Only the PM10 and NOx tables count. The reserved name, the ".bak" suffix, the text file, the
// hidden file, the directory and the second NOx are all passed over. Only the duplicate prints a
// warning, and that warning uses its own spelling 'nox'. The vector comes out as NOx before PM10
// even though PM10 was written first.
TEST_F(EmitCalcStepTest, TableFilesGiveThePollutants) {
  Touch("PM10_processed_fleets.json");
  Touch("NOx_processed_fleets.json");
  Touch("Fleets_processed_fleets.json");   // reserved
  Touch("NOx_processed_fleets.json.bak");  // a copy, not a table
  Touch("notes.txt");
  Touch(".CO_processed_fleets.json");  // hidden
  // A directory carrying a table's name, which must not be counted.
  std::filesystem::create_directories(TablesFolder() + "/SO2_processed_fleets.json");
  Touch("nox_processed_fleets.json");  // NOx again, in other letters

  ASSERT_TRUE(CreateBaseTableVector());
  EXPECT_EQ(BaseTableVector, (std::vector<std::string>{"NOx", "PM10"}));
  EXPECT_EQ(
      Printed(),
      (std::vector<std::string>{
          "[WARNING!] : EmitCalc::CreateBaseTableVector() - Passing over '" + TablesFolder() +
              "/nox_processed_fleets.json': pollutant 'nox' already has a table!",
          "[INFO] : EmitCalc::CreateBaseTableVector() - Found 2 possible fleet pollutant tables in '" +
              TablesFolder() + "'.",
      }));
}

// A dangling link, a named pipe and a link to /dev/null each keep their pollutant, with no
// warning. The directory link is dropped silently, so the count printed is 3.
TEST_F(EmitCalcStepTest, TableEntriesThatCannotBeReadStillNameTheirPollutants) {
  // Their reads fail later, naming them; a link to a folder is a folder, and no table.
  namespace fs = std::filesystem;
  const std::string folder = TablesFolder() + "/";
  fs::create_directories(folder);
  fs::create_symlink(folder + "gone.json", folder + "CO_processed_fleets.json");
  // The assertion stops the test early if the pipe cannot be made, since the expected list depends
  // on it.
  ASSERT_EQ(::mkfifo((folder + "SO2_processed_fleets.json").c_str(), 0644), 0);
  fs::create_symlink("/dev/null", folder + "O3_processed_fleets.json");
  fs::create_directories(m_project.PathOf("tables"));
  fs::create_directory_symlink(m_project.PathOf("tables"),
                               folder + "Benzene_processed_fleets.json");

  ASSERT_TRUE(CreateBaseTableVector());
  EXPECT_EQ(BaseTableVector, (std::vector<std::string>{"CO", "O3", "SO2"}));
  EXPECT_EQ(Printed(), std::vector<std::string>{
                           "[INFO] : EmitCalc::CreateBaseTableVector() - Found 3 possible fleet "
                           "pollutant tables in '" +
                           TablesFolder() + "'."});
}

// The first call runs with no folder at all. The second runs with only a reserved name and an
// empty name ("_processed_fleets.json"). Both print the same fatal line.
TEST_F(EmitCalcStepTest, NoTableFileIsFatal) {
  // The folder missing, then holding only files that are no tables.
  ASSERT_FALSE(CreateBaseTableVector());
  Touch("Vehicles_processed_fleets.json");
  Touch("_processed_fleets.json");
  ASSERT_FALSE(CreateBaseTableVector());
  const std::string message =
      "[FATAL!] : EmitCalc::CreateBaseTableVector() - Couldn't find any fleet "
      "pollutant tables in '" +
      TablesFolder() + "'!";
  EXPECT_EQ(Printed(), (std::vector<std::string>{message, message}));

  Printed().clear();
  // With no project path the step still fails but prints nothing.
  ProjectPath.clear();
  EXPECT_FALSE(CreateBaseTableVector());
  EXPECT_TRUE(Printed().empty());
}

// One row of the table-driven test: a label, the BaseTableVector to start from, the list text, the
// expected return, the expected SelectedPollutants and the exact printed lines.
struct SelectionCase {
  const char* name;
  std::vector<std::string> tables;
  std::string list;
  bool result;
  std::vector<std::string> selected;
  std::vector<std::string> messages;
};

// Builds an expected line with the selection step's warning prefix; Fatal below does the same for
// fatal lines.
std::string Warning(const std::string& text) {
  return "[WARNING!] : EmitCalc::CheckPollutantsExist() - " + text;
}
std::string Fatal(const std::string& text) {
  return "[FATAL!] : EmitCalc::CheckPollutantsExist() - " + text;
}

// The cases set the rules. A "*" as the first entry selects every table and ignores the rest.
// Other entries must match exactly, case and blanks included, and keep the list's order. A repeat
// is warned about and kept once. An empty entry is reported as table ''. No match at all is fatal.
// Missing tables and an empty list are each reported, in that order.
TEST_F(EmitCalcStepTest, PollutantListSelectsTables) {
  const std::vector<std::string> two = {"NOx", "PM10"};
  const SelectionCase cases[] = {
      {"all",
       two,
       "*",
       true,
       two,
       {"[INFO] : EmitCalc::CheckPollutantsExist() - Processing ALL pollutants."}},
      {"begins with a star",
       two,
       "*,CO",
       true,
       two,
       {"[INFO] : EmitCalc::CheckPollutantsExist() - Processing ALL pollutants."}},
      {"named order kept", two, "PM10,NOx", true, {"PM10", "NOx"}, {}},
      {"exact names only",
       two,
       "NOx,CO,nox",
       true,
       {"NOx"},
       {Warning("Couldn't find base pollutant table 'CO'!"),
        Warning("Couldn't find base pollutant table 'nox'!")}},
      {"named twice",
       two,
       "NOx,,NOx",
       true,
       {"NOx"},
       {Warning("Couldn't find base pollutant table ''!"),
        Warning("Pollutant 'NOx' is listed more than once, processing it once!")}},
      {"blank before the name",
       two,
       " NOx",
       false,
       {},
       {Warning("Couldn't find base pollutant table ' NOx'!"),
        Fatal("Failed to parse any useful information from input pollutant string!")}},
      {"empty list", two, "", false, {}, {Fatal("Input pollutant string is empty!")}},
      {"no tables", {}, "NOx", false, {}, {Fatal("No base pollutant tables defined!")}},
      {"nothing at all",
       {},
       "",
       false,
       {},
       {Fatal("No base pollutant tables defined!"), Fatal("Input pollutant string is empty!")}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Printed().clear();
    BaseTableVector = c.tables;
    PollutantListText = c.list;
    // A stale value, so each case shows the step replaces SelectedPollutants instead of appending;
    // in the failing cases it ends empty.
    SelectedPollutants = {"left over"};
    EXPECT_EQ(CheckPollutantsExist(), c.result);
    EXPECT_EQ(SelectedPollutants, c.selected);
    EXPECT_EQ(Printed(), c.messages);
  }
}

// The summary fixture gives 4 units. The hourly file gets the header-only fixture, and a load of 0
// units still passes.
TEST_F(EmitCalcStepTest, UnitTablesFillTheirManagers) {
  const std::string summary =
      CopyToBaseInputs("Pollutant_units_summary.csv", "Pollutant_units_summary.csv");
  const std::string hourly =
      CopyToBaseInputs("Pollutant_units_header_only.csv", "Pollutant_units_hourly.csv");
  ASSERT_TRUE(
      RunChain({LoadAndCheckPollutantUnitSummaryManager, LoadAndCheckPollutantUnitHourlyManager}));
  // RunChain runs the steps in the order given, so the summary lines come before the hourly lines.
  EXPECT_EQ(
      Printed(),
      (std::vector<std::string>{
          "[INFO] : EmitCalc::LoadAndCheckPollutantUnitSummaryManager() - Attempting to read '" +
              summary + "'...",
          "[INFO] : EmitCalc::LoadAndCheckPollutantUnitSummaryManager() - Added 4 pollution unit "
          "definitions for summary outputs.",
          "[INFO] : EmitCalc::LoadAndCheckPollutantUnitHourlyManager() - Attempting to read '" +
              hourly + "'...",
          // A table without units passes.
          "[INFO] : EmitCalc::LoadAndCheckPollutantUnitHourlyManager() - Added 0 pollution unit "
          "definitions for hourly data.",
      }));
  EXPECT_EQ(SummaryPollutantUnits.Objects.size(), 4U);
  EXPECT_TRUE(HourlyPollutantUnits.Objects.empty());
  // The handler was lent for the step only.
  EXPECT_EQ(SummaryPollutantUnits.GetHandler(), nullptr);
  EXPECT_EQ(HourlyPollutantUnits.GetHandler(), nullptr);
}

TEST_F(EmitCalcStepTest, FailedUnitTableEndsTheChain) {
  const std::string summary =
      m_project.Write("BaseInputs/Pollutant_units_summary.csv",
                      "Pollutant,Units,Scale_Factor,Precision,Use_Sci\nNOx,kg,0,4,false\n");
  // A valid hourly file, so an empty hourly manager afterwards can only mean its step never ran.
  CopyToBaseInputs("Pollutant_units_summary.csv", "Pollutant_units_hourly.csv");
  EXPECT_FALSE(
      RunChain({LoadAndCheckPollutantUnitSummaryManager, LoadAndCheckPollutantUnitHourlyManager}));
  EXPECT_EQ(
      Printed(),
      (std::vector<std::string>{
          "[INFO] : EmitCalc::LoadAndCheckPollutantUnitSummaryManager() - Attempting to read '" +
              summary + "'...",
          "[ERROR!] : PollutantUnitManager::ReadFromCSV() - Line 2, Created PollutantUnit object is invalid!",
          "[INFO] : PollutantUnitManager::ReadFromCSV() - Clearing PollutantUnitManager contents after "
          "failed load!",
          "[FATAL!] : EmitCalc::LoadAndCheckPollutantUnitSummaryManager() - Failed to read '" +
              summary + "'!",
      }));
  EXPECT_TRUE(HourlyPollutantUnits.Objects.empty());

  // A missing table fails the same way, with the reader's reason first.
  Printed().clear();
  // With the file gone, three lines are expected: the attempt, the reader's open error with the
  // system reason, and the fatal line with that reason appended.
  std::filesystem::remove(summary);
  EXPECT_FALSE(LoadAndCheckPollutantUnitSummaryManager());
  ASSERT_EQ(Printed().size(), 3U);
  EXPECT_EQ(Printed()[1], "[ERROR!] : PollutantUnitManager::ReadFromCSV() - Failed to open '" +
                              summary + "' file - No such file or directory!");
  EXPECT_EQ(Printed()[2],
            "[FATAL!] : EmitCalc::LoadAndCheckPollutantUnitSummaryManager() - Failed to read '" +
                summary + "' - No such file or directory!");
}

}  // namespace

namespace {

// A pollutant name becomes a folder of the pollution outputs: names that
// would leave that folder, or hold a drive separator, are passed over.
TEST_F(EmitCalcStepTest, PollutantNamesThatCannotNameAFolderArePassedOver) {
  // The name taken from "a\\b_processed_fleets.json" is what follows the last backslash, "b".
  // "C:x" is warned about because of its drive separator. ".." is dropped as a hidden name before
  // that check.
  Touch("NOx_processed_fleets.json");
  Touch("a\\b_processed_fleets.json");  // the name is what follows the last "\\": "b"
  Touch("C:x_processed_fleets.json");
  Touch(".._processed_fleets.json");  // hidden: its name begins with "."
  ASSERT_TRUE(CreateBaseTableVector());
  EXPECT_EQ(BaseTableVector, (std::vector<std::string>{"NOx", "b"}));
  for (const char* name : {"C:x"}) {
    const std::string line =
        "[WARNING!] : EmitCalc::CreateBaseTableVector() - Passing over '" + TablesFolder() + "/" +
        name + "_processed_fleets.json': pollutant name '" + name + "' cannot name a folder!";
    // Searched for anywhere in Printed(), since the other entries may print lines of their own.
    EXPECT_NE(std::find(Printed().begin(), Printed().end(), line), Printed().end()) << line;
  }
  // Of these names, only "NO2" is a plain path part. Empty, "." and "..", either separator, and a
  // drive colon are all rejected.
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "C:", "NO2"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(IsPlainPathPart(name), std::string(name) == "NO2");
  }
}

}  // namespace
