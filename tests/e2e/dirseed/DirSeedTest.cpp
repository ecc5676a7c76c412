// DirSeed run as a program on temporary folders: a copy of the executable sits
// in its own folder beside a small BaseData, so that every case controls the
// base data it copies.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/CaseNames.h"
#include "tests/e2e/common/RunProgram.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using rtc_test::ProgramRun;
using rtc_test::RunProgram;
using rtc_test::TemporaryFolder;

namespace {

// The twelve project sub-folders in the order the program must report them; tests index into it,
// so index 0 (BaseInputs) is the folder -delete never empties and index 1 (BaseData) the one
// refilled by the copy. The name hides the function rtc_test::FolderNames in this namespace, which
// is why that function is always called with its namespace.
const std::vector<std::string> FolderNames = {
    "BaseInputs",          "BaseData",        "BaseWeek",          "TimeTable",
    "FleetPolTables",      "BaselineTraffic", "SiteActiveTraffic", "BaselinePollution",
    "SiteActivePollution", "Summary",         "BaselineADMS",      "SiteActiveADMS",
};

// Makes every missing parent first and throws if it cannot, so a case never goes on with a file
// that was not written; the stream is a temporary, flushed and closed at the end of the statement,
// so the file is whole when the call returns.
void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Reads bytes unchanged, so line ends in expected text must match exactly.
std::string ReadFile(const fs::path& path) { return rtc_test::ReadWholeFile(path.string()); }

// Builds a line in the program's log format, e.g. Line("ERROR!", "main", "x") gives "[ERROR!] :
// DirSeed::main() - x"; the level is passed with its "!" where the program writes one.
std::string Line(const std::string& level, const std::string& method, const std::string& message) {
  return "[" + level + "] : DirSeed::" + method + "() - " + message;
}

// The size test comes first so that compare never gets a start before the text, e.g. "12ms" ends
// with "ms" via compare(2, 2, "ms").
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Each case gets a fresh temporary root laid out as install/DirSeed beside install/BaseData (three
// tables and a dot file) and a project path work/projects/P1 that no case has made yet; the
// expected lines name install/BaseData as the copy source.
class DirSeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // copy_file makes no parent folders, so install/ must exist before the copy.
    fs::create_directories(Install());
    fs::copy_file(fs::path(RTC_BIN_DIR) / "DirSeed", Executable());
    // These three files are the ones every "3 files copied" line and every BaseData listing of the
    // cases count.
    WriteFile(BaseData() / "Vehicles_sim_table.csv", "vehicles\n");
    WriteFile(BaseData() / "Fleets_sim_table.csv", "fleets\n");
    WriteFile(BaseData() / "NOx.csv", "pollutant\n");
    // A dot-named file is not base data.
    WriteFile(BaseData() / ".hidden", "no\n");
  }

  // Every other path is derived from this root, so all of a case's files go when the fixture's
  // folder is removed.
  [[nodiscard]] fs::path Root() const { return m_root.Path(); }
  [[nodiscard]] fs::path Install() const { return Root() / "install"; }
  [[nodiscard]] fs::path Executable() const { return Install() / "DirSeed"; }
  [[nodiscard]] fs::path BaseData() const { return Install() / "BaseData"; }
  // Not created by SetUp: a seed run must make work/projects and P1 itself, as the first case
  // shows through the folder listing.
  [[nodiscard]] fs::path Parent() const { return Root() / "work" / "projects"; }
  [[nodiscard]] fs::path Project() const { return Parent() / "P1"; }

  // Always runs the copy in install/, never the built program, so the base data it sees are the
  // fixture's; the limit is RunProgram's time before a kill.
  ProgramRun Run(const std::vector<std::string>& arguments,
                 std::chrono::seconds limit = std::chrono::seconds(60)) const {
    return RunProgram(Executable().string(), arguments, limit);
  }
  // Extras go after the fixed words, e.g. {"-delete"} gives "-path <Parent> -name P1 -nopause
  // -delete".
  [[nodiscard]] std::vector<std::string> SeedArguments(
      const std::vector<std::string>& extra) const {
    std::vector<std::string> arguments = {"-path", Parent().string(), "-name", "P1", "-nopause"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return arguments;
  }
  ProgramRun Seed(const std::vector<std::string>& extra = {}) const {
    return Run(SeedArguments(extra));
  }
  // The last three lines of a run in which one base data entry, `source`, could not be copied
  // to `name` in the project's BaseData for `reason`, of `total` entries.
  [[nodiscard]] std::vector<std::string> OneFailedCopyEnding(const fs::path& source,
                                                             const std::string& name,
                                                             const std::string& reason,
                                                             unsigned total) const {
    // Built by string concatenation with "/" rather than through fs::path, to match the program's
    // text character for character. With total 4, the middle line reads "3 files copied" and the
    // last "Failed to copy 1 of 4".
    const std::string target = Project().string() + "/BaseData";
    return {Line("ERROR!", "CopyRequiredFiles",
                 "Failed to copy '" + source.string() + "' to '" + target + "/" + name + "' - " +
                     reason + "!"),
            Line("INFO", "CopyRequiredFiles",
                 std::to_string(total - 1) + " files copied from '" + BaseData().string() +
                     "' to '" + target + "'."),
            Line("FATAL!", "CopyRequiredFiles",
                 "Failed to copy 1 of " + std::to_string(total) + " base data files to '" + target +
                     "'!")};
  }
  // Seed with every flush of a file system failing, and named on the output ("syncfs '<folder>'").
  ProgramRun SeedWithFailingFlush() const {
    // RunProgram replaces an inherited entry of the same name instead of merging it, so any
    // ASAN_OPTIONS already set is kept by prefixing it to the added option; when unset, the value
    // starts with the ":" separator.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The preloaded syncfs writes its line on standard error, which RunProgram sends into the same
    // pipe as standard output, so the tests find it among the program's lines and in order with
    // them.
    return RunProgram(Executable().string(), SeedArguments({}), std::chrono::seconds(60),
                      {std::string("LD_PRELOAD=") + RTC_FAILING_SYNCFS,
                       // The sanitizer's run-time would otherwise refuse a library loaded before
                       // it.
                       "ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") +
                           ":verify_asan_link_order=0"});
  }

 private:
  // Destroyed after each case; its destructor first gives the owner full rights on every folder,
  // so the read-only Nested folder of the delete case does not stop the removal.
  TemporaryFolder m_root{"dirseed-e2e"};
};

// Checks the whole standard output of a first run line by line, then the tree and the copies it
// left.
TEST_F(DirSeedTest, FreshProjectGetsTwelveFoldersInOrderAndTheBaseData) {
  const ProgramRun run = Seed();
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GT(lines.size(), 8U);

  // The banner: seven framed lines of 60 characters, then an empty line.
  for (std::size_t i = 0; i < 7; ++i) {
    // Names the failing banner line in any message of this iteration.
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i].size(), 60U);
    EXPECT_EQ(lines[i].substr(0, 2), "//");
    // substr(58) is the last two of the 60 characters.
    EXPECT_EQ(lines[i].substr(58), "//");
  }
  EXPECT_EQ(lines[0], std::string(60, '/'));
  // Only that the text is somewhere on the line, so the banner's padding is not fixed here.
  EXPECT_NE(lines[1].find("DirSeed, Version 1.1.0"), std::string::npos);
  EXPECT_EQ(lines[5], "//                Build date: 05/09/2018                  //");
  EXPECT_EQ(lines[6], std::string(60, '/'));
  EXPECT_EQ(lines[7], "");

  const std::string project = Project().string();
  // The four opening lines of main, before any folder line.
  std::vector<std::string> expected = {
      Line("INFO", "main", "Application Path : '" + Executable().string() + "'."),
      Line("INFO", "main", "'-path' set - '" + Parent().string() + "'."),
      Line("INFO", "main", "'-name' set - 'P1'."),
      Line("INFO", "main", "Creating project directories..."),
  };
  // One "Created" line per folder in the vector's order, so reordering the vector changes what the
  // program is required to print.
  for (const std::string& name : FolderNames) {
    expected.push_back(
        Line("INFO", "AddDirectoryStructure", "Created '" + project + "/" + name + "'"));
  }
  expected.push_back(Line("INFO", "main", "Copying required base files..."));
  expected.push_back(
      Line("INFO", "CopyRequiredFiles",
           "3 files copied from '" + BaseData().string() + "' to '" + project + "/BaseData'."));
  // 8 banner lines (seven framed, one empty), the expected lines and one closing line: 8 + 18 + 1
  // = 27; any extra line fails here before the line-by-line checks.
  ASSERT_EQ(lines.size(), 8 + expected.size() + 1) << run.Output;
  // expected[i] is compared with the line i places after the banner.
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[8 + i], expected[i]);
  // No closing full stop after "ms", and no prompt after -nopause.
  const std::string& last = lines.back();
  // rfind(x, 0) == 0 is a test for "starts with x".
  EXPECT_EQ(last.rfind(Line("FINAL", "main", "PROCESSING COMPLETE: Elapsed time: "), 0), 0U)
      << last;
  EXPECT_TRUE(EndsWith(last, "ms")) << last;
  // The output must end with the closing line, so nothing, a prompt included, is written after it.
  EXPECT_TRUE(EndsWith(run.Output, "ms\n"));
  EXPECT_EQ(run.Output.find("Press any key"), std::string::npos);

  // rtc_test::FolderNames answers sorted names, so the expected list is sorted likewise.
  std::vector<std::string> sortedNames = FolderNames;
  std::sort(sortedNames.begin(), sortedNames.end());
  EXPECT_EQ(rtc_test::FolderNames(Project()), sortedNames);
  // Exactly the three tables: the dot file is not copied.
  EXPECT_EQ(
      rtc_test::FolderNames(Project() / "BaseData"),
      (std::vector<std::string>{"Fleets_sim_table.csv", "NOx.csv", "Vehicles_sim_table.csv"}));
  EXPECT_EQ(ReadFile(Project() / "BaseData" / "NOx.csv"), "pollutant\n");
  // Only BaseData received files; every other folder was just made.
  for (const std::string& name : FolderNames) {
    if (name != "BaseData") {
      EXPECT_TRUE(fs::is_empty(Project() / name)) << name;
    }
  }
}

// Seeds once, puts user files in three folders and edits one copied table, then seeds again
// without -delete.
TEST_F(DirSeedTest, SecondRunWithoutDeleteWarnsAndKeepsEveryFile) {
  ASSERT_EQ(Seed().ExitStatus, 0);
  WriteFile(Project() / "BaseInputs" / "Links.csv", "links\n");
  WriteFile(Project() / "BaseWeek" / "Network.json", "{}\n");
  WriteFile(Project() / "BaseData" / "Vehicles_sim_table.csv", "edited\n");
  WriteFile(Project() / "BaseData" / "Mine.csv", "mine\n");

  const ProgramRun run = Seed();
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  std::vector<std::string> expected;
  for (const std::string& name : FolderNames) {
    // All twelve folders now exist, so each gives one warning, in tree order.
    expected.push_back(Line("WARNING!", "AddDirectoryStructure",
                            "'" + Project().string() + "/" + name + "' already exists!"));
  }
  EXPECT_EQ(run.LinesWith("already exists!"), expected);
  // No folder is made anew, and no line mentions deletion.
  EXPECT_TRUE(run.LinesWith("Created '").empty());
  EXPECT_TRUE(run.LinesWith("delete").empty()) << run.Output;

  // Files of the user's survive the second run untouched.
  EXPECT_EQ(ReadFile(Project() / "BaseInputs" / "Links.csv"), "links\n");
  EXPECT_EQ(ReadFile(Project() / "BaseWeek" / "Network.json"), "{}\n");
  EXPECT_EQ(ReadFile(Project() / "BaseData" / "Mine.csv"), "mine\n");
  // The base data are copied over the project's copies.
  EXPECT_EQ(ReadFile(Project() / "BaseData" / "Vehicles_sim_table.csv"), "vehicles\n");
}

// Seeds, then fills folders with awkward entries (read-only file, read-only sub-folder, links) and
// runs with -delete in mixed letter case.
TEST_F(DirSeedTest, DeleteEmptiesElevenFoldersKeepsInputsAndNeverFollowsLinks) {
  ASSERT_EQ(Seed().ExitStatus, 0);
  WriteFile(Project() / "BaseInputs" / "Links.csv", "links\n");
  WriteFile(Project() / "BaseInputs" / "Extra" / "Nodes.csv", "nodes\n");
  // BaseWeek: 2 files, a dot file, a read-only file, a read-only sub-folder
  // with one file: 6 entries with the folder itself.
  WriteFile(Project() / "BaseWeek" / "a.json", "a");
  WriteFile(Project() / "BaseWeek" / ".keep", "");
  WriteFile(Project() / "BaseWeek" / "locked.json", "l");
  // Only read permission on the file; its folder stays writable, so the file can still be removed.
  fs::permissions(Project() / "BaseWeek" / "locked.json", fs::perms::owner_read);
  WriteFile(Project() / "BaseWeek" / "Nested" / "b.json", "b");
  // Read and search only: removing b.json needs write permission on Nested, which the run must get
  // round, since the count below expects 6.
  fs::permissions(Project() / "BaseWeek" / "Nested", fs::perms::owner_read | fs::perms::owner_exec);
  // A link inside a folder and a link in place of a folder: both go, what
  // they point to stays.
  WriteFile(Root() / "outside" / "keep.txt", "outside\n");
  // A link inside a folder: the run must delete the link, not what it leads to.
  fs::create_directory_symlink(Root() / "outside", Project() / "BaselineTraffic" / "Link");
  WriteFile(Root() / "elsewhere" / "keep.txt", "elsewhere\n");
  fs::remove(Project() / "TimeTable");
  // TimeTable's real folder is replaced by a link to another folder.
  fs::create_directory_symlink(Root() / "elsewhere", Project() / "TimeTable");

  // Upper- and mixed-case option words, including -DELETE, are read like their lower-case forms.
  const ProgramRun run = Run({"-PATH", Parent().string(), "-Name", "P1", "-NOPAUSE", "-DELETE"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_TRUE(run.HasLine(
      Line("INFO", "main", "'-delete' set - existing project files will be removed if found.")));

  const std::string project = Project().string();
  std::vector<std::string> starts;
  std::vector<std::string> recreated;
  // Starts at index 1: BaseInputs (index 0) is never emptied, so 11 folders get a start line and a
  // re-created line each.
  for (std::size_t i = 1; i < FolderNames.size(); ++i) {
    const std::string folder = project + "/" + FolderNames[i];
    starts.push_back(Line("WARNING!", "AddDirectoryStructure",
                          "Starting to delete files and sub-directories in '" + folder + "'..."));
    recreated.push_back(Line("INFO", "AddDirectoryStructure", "Re-created '" + folder + "'"));
  }
  EXPECT_EQ(run.LinesWith("Starting to delete"), starts);
  EXPECT_EQ(run.LinesWith("Re-created"), recreated);
  // Every folder, the TimeTable link included, is still reported as existing first.
  EXPECT_EQ(run.LinesWith("already exists!").size(), 12U);

  // counts[i] belongs to FolderNames[i + 1], since BaseInputs has no count line.
  const std::vector<std::string> counts = run.LinesWith(" deleted in ");
  ASSERT_EQ(counts.size(), 11U);
  const std::string prefix = "[WARNING!] : DirSeed::AddDirectoryStructure() - ";
  // BaseData: the three copied tables plus the folder itself gives 4.
  EXPECT_EQ(counts[0].rfind(prefix + "4 files or sub-directories deleted in ", 0), 0U)
      << counts[0];  // BaseData
  // BaseWeek: a.json, .keep, locked.json, Nested and Nested/b.json are five, plus the folder gives
  // 6.
  EXPECT_EQ(counts[1].rfind(prefix + "6 files or sub-directories deleted in ", 0), 0U)
      << counts[1];  // BaseWeek
  // The TimeTable link counts as one entry; what it leads to is not entered.
  EXPECT_EQ(counts[2].rfind(prefix + "1 file or sub-directory deleted in ", 0), 0U)
      << counts[2];  // TimeTable link
  // BaselineTraffic: the link inside (one entry, not followed) plus the folder gives 2.
  EXPECT_EQ(counts[4].rfind(prefix + "2 files or sub-directories deleted in ", 0), 0U)
      << counts[4];  // BaselineTraffic
  // Summary held nothing, so only the folder itself is counted.
  EXPECT_EQ(counts[9].rfind(prefix + "1 file or sub-directory deleted in ", 0), 0U)
      << counts[9];  // Summary
  // A count line ends with its elapsed time and a full stop.
  EXPECT_TRUE(EndsWith(counts[1], "ms.")) << counts[1];

  // BaseInputs keeps its file and its nested sub-folder.
  EXPECT_EQ(ReadFile(Project() / "BaseInputs" / "Links.csv"), "links\n");
  EXPECT_EQ(ReadFile(Project() / "BaseInputs" / "Extra" / "Nodes.csv"), "nodes\n");
  // From index 2 on, each folder is a real folder again (symlink_status does not follow a link)
  // and empty, so TimeTable is no longer a link.
  for (std::size_t i = 2; i < FolderNames.size(); ++i) {
    const fs::path folder = Project() / FolderNames[i];
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << folder;
    EXPECT_TRUE(fs::is_empty(folder)) << folder;
  }
  // BaseData was emptied, then refilled by the copy.
  EXPECT_EQ(
      rtc_test::FolderNames(Project() / "BaseData"),
      (std::vector<std::string>{"Fleets_sim_table.csv", "NOx.csv", "Vehicles_sim_table.csv"}));
  // Both link targets keep their files.
  EXPECT_EQ(ReadFile(Root() / "outside" / "keep.txt"), "outside\n");
  EXPECT_EQ(ReadFile(Root() / "elsewhere" / "keep.txt"), "elsewhere\n");
}

// One command line case: the words given, the exit status expected, lines that must appear and
// folders that must or must not exist afterwards.
struct OptionCase {
  const char* Description;
  std::vector<std::string> Arguments;  // "{A}" and "{B}" stand for two folders of the test
  // Compared with RunProgram's status, so -2 would mean the run timed out.
  int ExitStatus;
  std::vector<std::string> Lines;     // lines that must appear ("{A}", "{B}" replaced)
  std::vector<std::string> Projects;  // folders that must exist afterwards
  std::vector<std::string> Absent;    // folders that must not exist
};

// Adds the {A}/{B} expansion to the fixture; each case comes from the list instantiated below.
class DirSeedOptionTest : public DirSeedTest, public ::testing::WithParamInterface<OptionCase> {
 protected:
  // Replaces every occurrence of each mark, searching again from the start after each replacement,
  // e.g. "{A}/B" becomes "<root>/a/B".
  [[nodiscard]] std::string Expand(std::string text) const {
    for (const auto& [mark, folder] :
         {std::pair{"{A}", Root() / "a"}, std::pair{"{B}", Root() / "b"}}) {
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        // 3 is the length of both marks.
        text.replace(at, 3, folder.string());
      }
    }
    return text;
  }
};

// Expands marks in the words, the lines and the folder names alike, so expected text names the
// same folders the run was given.
TEST_P(DirSeedOptionTest, ReadsTheCommandLine) {
  const OptionCase& option = GetParam();
  std::vector<std::string> arguments;
  for (const std::string& word : option.Arguments) arguments.push_back(Expand(word));
  const ProgramRun run = Run(arguments);
  EXPECT_EQ(run.ExitStatus, option.ExitStatus) << run.Output;
  for (const std::string& line : option.Lines)
    EXPECT_TRUE(run.HasLine(Expand(line))) << Expand(line) << "\n" << run.Output;
  for (const std::string& folder : option.Projects) {
    // Checks for BaseData inside the project, so the run got as far as the tree and not merely the
    // project folder.
    EXPECT_TRUE(fs::is_directory(Expand(folder) + "/BaseData")) << Expand(folder);
  }
  // An absent {A} shows the run ended before making even the project's parent path.
  for (const std::string& path : option.Absent)
    EXPECT_FALSE(fs::exists(Expand(path))) << Expand(path);
}

// Prefix of main's fatal lines, shared by several cases.
const std::string Fatal = "[FATAL!] : DirSeed::main() - ";

// Cases cover word order (a pending -path takes the next word before -name does; a second -path
// and its word are skipped), letter case, a missing or empty name, names that are not a plain
// folder name (".", "..", "/", "\\"), and a path under /proc that cannot be made; each case is
// named after its Description.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirSeedOptionTest,
    ::testing::Values(
        OptionCase{"PendingPathTakesTheNextWordFirst",
                   {"-name", "-path", "{A}", "B", "-nopause"},
                   0,
                   {"[INFO] : DirSeed::main() - '-path' set - '{A}'.",
                    "[INFO] : DirSeed::main() - '-name' set - 'B'."},
                   {"{A}/B"},
                   {}},
        OptionCase{"PathAsLastWordLeavesItUnset",
                   {"-name", "P", "-nopause", "-path"},
                   1,
                   {Fatal + "No project path set!"},
                   {},
                   {}},
        OptionCase{"SecondPathIsIgnoredWithItsWord",
                   {"-path", "{A}", "-path", "{B}", "-name", "P", "-nopause"},
                   0,
                   {"[INFO] : DirSeed::main() - '-path' set - '{A}'."},
                   {"{A}/P"},
                   {"{B}"}},
        OptionCase{"OptionsInAnyLetterCase",
                   {"-PATH", "{A}", "-NAME", "P", "-NoPause", "-verbose"},
                   0,
                   {},
                   {"{A}/P"},
                   {}},
        OptionCase{"MissingName",
                   {"-path", "{A}", "-nopause"},
                   1,
                   {Fatal + "No project name set!"},
                   {},
                   {"{A}"}},
        OptionCase{"EmptyName",
                   {"-path", "{A}", "-name", "", "-nopause"},
                   1,
                   {Fatal + "No project name set!"},
                   {},
                   {"{A}"}},
        OptionCase{
            "DotName",
            {"-path", "{A}", "-name", ".", "-nopause"},
            1,
            {"[FATAL!] : DirSeed::CreateProjectPath() - Project name '.' is not a plain folder name!"},
            {},
            {"{A}"}},
        OptionCase{
            "DotDotName",
            {"-path", "{A}/x", "-name", "..", "-nopause", "-delete"},
            1,
            {"[FATAL!] : DirSeed::CreateProjectPath() - Project name '..' is not a plain folder name!"},
            {},
            {"{A}"}},
        OptionCase{
            "SlashInName",
            {"-path", "{A}", "-name", "x/y", "-nopause"},
            1,
            {"[FATAL!] : DirSeed::CreateProjectPath() - Project name 'x/y' is not a plain folder name!"},
            {},
            {"{A}"}},
        // A project folder that cannot be made is named.
        OptionCase{
            "ProjectFolderThatCannotBeCreated",
            {"-path", "/proc/rtc-none", "-name", "P", "-nopause"},
            1,
            {"[FATAL!] : DirSeed::CreateProjectPath() - Failed to create '/proc/rtc-none/P' - No "
             "such file or directory!"},
            {},
            {"/proc/rtc-none"}},
        OptionCase{
            "BackslashInName",
            {"-path", "{A}", "-name", "x\\y", "-nopause"},
            1,
            {"[FATAL!] : DirSeed::CreateProjectPath() - Project name 'x\\y' is not a plain folder name!"},
            {},
            {"{A}"}}),
    rtc_test::NameByMember<&OptionCase::Description>());

// A single word is too few, whichever word it is.
TEST_F(DirSeedTest, TooFewWordsFailBeforeReadingAnyOption) {
  // -nopause is never read; without a terminal no key can be pressed, so none is asked for.
  const ProgramRun run = Run({"-nopause"});
  // Status 1 with the fatal line, and nothing before it: not even the application path is printed.
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_TRUE(
      run.HasLine(Fatal + "Incorrect number of command line arguments - we expect at least three!"))
      << run.Output;
  EXPECT_EQ(run.Output.find("Application Path"), std::string::npos);
  // The fatal line is the last output.
  EXPECT_TRUE(EndsWith(run.Output, "three!\n")) << run.Output;
}

// RunProgram's standard input is /dev/null, so without -nopause the run still must not ask for a
// key.
TEST_F(DirSeedTest, WithoutNoPauseOrTerminalTheRunEndsWithoutAPrompt) {
  const ProgramRun run = Run({"-path", Parent().string(), "-name", "P1"});
  EXPECT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_TRUE(EndsWith(run.Output, "ms\n")) << run.Output;
  EXPECT_EQ(run.Output.find("Press any key"), std::string::npos);
}

// Marks a file immutable (so that not even its owner can delete it) for the
// life of the object; not every file system or user may do so.
class ImmutableFile {
 public:
  // Records whether the flag was set, so the destructor clears only a flag this object set.
  explicit ImmutableFile(const fs::path& path) : m_path(path) { m_set = SetFlag(true); }
  ~ImmutableFile() {
    // Runs at the end of the case's scope, before the fixture's folder is removed, so the removal
    // is not stopped by an undeletable file.
    if (m_set) SetFlag(false);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  [[nodiscard]] bool IsSet() const { return m_set; }

 private:
  // Works on folders as well as files (a project folder is marked below); any failed step answers
  // false and leaves the flags as they were.
  bool SetFlag(bool on) const {
    const int file = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
    if (file < 0) return false;
    int flags = 0;
    // Reads the current flags first so the set call changes only the immutable bit.
    bool done = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      // Sets or clears FS_IMMUTABLE_FL alone, leaving every other flag of the file as read.
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(file);
    return done;
  }

  fs::path m_path;
  bool m_set = false;
};

// Seeds, makes one BaseWeek file undeletable, then seeds with -delete.
TEST_F(DirSeedTest, FolderThatCannotBeEmptiedIsRetriedFiveTimesThenEndsTheRun) {
  ASSERT_EQ(Seed().ExitStatus, 0);
  WriteFile(Project() / "BaseWeek" / "stuck.json", "{}");
  const ImmutableFile stuck(Project() / "BaseWeek" / "stuck.json");
  // Without the flag the file could be deleted and the case would show nothing.
  if (!stuck.IsSet()) GTEST_SKIP() << "cannot make a file undeletable here";

  const ProgramRun run = Seed({"-delete"});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string folder = Project().string() + "/BaseWeek";
  std::vector<std::string> retries;
  // Attempts are numbered 0 to 4, each "of 5".
  for (int attempt = 0; attempt < 5; ++attempt) {
    retries.push_back(Line("WARNING!", "AddDirectoryStructure",
                           "Fail deleting root '" + folder + "'. Retrying: (" +
                               std::to_string(attempt) + " of 5)..."));
  }
  EXPECT_EQ(run.LinesWith("Fail deleting root"), retries);
  // The fatal line carries the system's code as a number in quotes.
  EXPECT_TRUE(run.HasLine(Line("FATAL!", "AddDirectoryStructure",
                               "Failed to delete files or sub-directory: System Error Code: '1'!")))
      << run.Output;
  // The folders after it are not handled, and nothing is copied.
  EXPECT_TRUE(run.LinesWith("TimeTable").empty());
  EXPECT_TRUE(run.LinesWith("Copying").empty());
  // The file the run failed on is still in place.
  EXPECT_TRUE(fs::exists(Project() / "BaseWeek" / "stuck.json"));
}

// With the source BaseData removed, the tree is still made and the copy step then ends the run.
TEST_F(DirSeedTest, MissingBaseDataFailsAfterTheFolders) {
  fs::remove_all(BaseData());
  const ProgramRun run = Seed();
  EXPECT_EQ(run.ExitStatus, 1);
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 2U);
  // The last two lines name the missing tables and the source folder to check.
  EXPECT_EQ(
      lines[lines.size() - 2],
      "[FATAL!] : DirSeed::CopyRequiredFiles() - No base pollution, fleet or vehicle tables copied!");
  EXPECT_EQ(lines.back(), "[FATAL!] : DirSeed::CopyRequiredFiles() - Check these exist in '" +
                              BaseData().string() + "'!");
  EXPECT_EQ(run.Output.find("PROCESSING COMPLETE"), std::string::npos);
  // Every folder exists: the folders come before the copy.
  for (const std::string& name : FolderNames)
    EXPECT_TRUE(fs::is_directory(Project() / name)) << name;
}

// A base data file that could not be copied is named with its target and the
// reason; the others are still copied, and the run fails.
TEST_F(DirSeedTest, FileThatCannotBeCopiedIsAnErrorAndFailsTheRun) {
  // Seeds once so that the project's BaseData already exists.
  ASSERT_EQ(Seed().ExitStatus, 0);
  // A folder where the copy should go makes that one copy fail.
  fs::remove(Project() / "BaseData" / "NOx.csv");
  // A folder now stands at NOx.csv's copy target.
  fs::create_directory(Project() / "BaseData" / "NOx.csv");
  // Removed so that its fresh copy below shows the other files are still copied after one fails.
  fs::remove(Project() / "BaseData" / "Vehicles_sim_table.csv");
  const ProgramRun run = Seed();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 3U);
  // Three entries, one failed with reason "Is a directory": "2 files copied" and "1 of 3".
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            OneFailedCopyEnding(BaseData() / "NOx.csv", "NOx.csv", "Is a directory", 3))
      << run.Output;
  // The failed copy is an error, never a warning.
  EXPECT_TRUE(run.LinesWith("WARNING!] : DirSeed::CopyRequiredFiles").empty()) << run.Output;
  EXPECT_EQ(run.Output.find("PROCESSING COMPLETE"), std::string::npos);
  // The removed table was copied again despite the failure.
  EXPECT_EQ(ReadFile(Project() / "BaseData" / "Vehicles_sim_table.csv"), "vehicles\n");
}

// When nothing could be copied the run names the folder it could not write,
// not the source folder, which holds every file; the copies, which would all
// fail alike, give one line with the reason.
TEST_F(DirSeedTest, BaseDataFolderThatCannotBeWrittenIsNamed) {
  // Two things that stand where the BaseData folder belongs; each gives its own reason for the
  // copies.
  const struct {
    const char* Description;
    bool Link;  // a link that leads nowhere, else a plain file
    const char* Reason;
  } cases[] = {
      {"a link that leads nowhere", true, "No such file or directory"},
      {"a plain file", false, "Not a directory"},
  };
  // Seeds once so the project and its other folders exist.
  ASSERT_EQ(Seed().ExitStatus, 0);
  const std::string target = Project().string() + "/BaseData";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Description);
    // remove_all removes a link itself, not what it leads to, so each case starts with nothing at
    // that path.
    fs::remove_all(Project() / "BaseData");
    // It stands where the folder was: it exists, so it is not made anew.
    if (c.Link) {
      // The link leads to Root()/gone, which no case makes.
      fs::create_directory_symlink(Root() / "gone", Project() / "BaseData");
    } else {
      WriteFile(Project() / "BaseData", "data\n");
    }
    const ProgramRun run = Seed();
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    // Exactly one error line, from the tree step; the copy step adds no error line of its own.
    EXPECT_EQ(run.LinesWith("ERROR!"),
              std::vector<std::string>{Line("ERROR!", "AddDirectoryStructure",
                                            "'" + target + "' exists but is not a folder!")})
        << run.Output;
    const std::vector<std::string> lines = run.Lines();
    ASSERT_GE(lines.size(), 3U);
    // One fatal line with the reason shared by all three failed copies, instead of a line per
    // file.
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - 3, lines.end()),
        (std::vector<std::string>{
            Line("INFO", "main", "Copying required base files..."),
            Line("FATAL!", "CopyRequiredFiles",
                 "No base pollution, fleet or vehicle tables copied!"),
            Line("FATAL!", "CopyRequiredFiles",
                 "Failed to copy 3 of 3 base data files to '" + target + "' - " + c.Reason + "!"),
        }))
        << run.Output;
    // The source folder is not blamed: it holds every file.
    EXPECT_TRUE(run.LinesWith("Check these exist").empty()) << run.Output;
    // What stood there is left in place, link or file.
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(Project() / "BaseData")), c.Link);
  }
  // The last case was the plain file; its content was not overwritten.
  EXPECT_EQ(ReadFile(Project() / "BaseData"), "data\n");
}

// Everything was written, but a disk that reports an error on the flush may
// not hold it: the run names the folder and the reason and fails.
TEST_F(DirSeedTest, AFlushThatFailsEndsTheRunWithTheFolderAndTheReason) {
  // Every syncfs call fails with EIO and writes a syncfs line.
  const ProgramRun run = SeedWithFailingFlush();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  // One flush of the project folder's file system, after the copies, for all the files
  // (the preloaded syncfs names the folder it was given).
  EXPECT_EQ(run.LinesWith("syncfs '").size(), 1U) << run.Output;
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 3U);
  // The copy line comes before the flush: the flush follows all the copies.
  EXPECT_EQ(lines[lines.size() - 3].rfind(Line("INFO", "CopyRequiredFiles", "3 files copied"), 0),
            0U)
      << run.Output;
  // canonical resolves links in the temporary folder's path, because the preloaded syncfs reads
  // the resolved path through /proc/self/fd.
  EXPECT_EQ(lines[lines.size() - 2], "syncfs '" + fs::canonical(Project()).string() + "'");
  // The program names the folder as given, not resolved.
  EXPECT_EQ(lines.back(),
            Line("ERROR!", "FlushProjectFolder",
                 "Failed to flush '" + Project().string() + "' to disk - Input/output error!"));
  EXPECT_EQ(run.Output.find("PROCESSING COMPLETE"), std::string::npos);
}

// The base data copied through a link onto another file system (here /dev/shm, in memory): that
// file system is flushed too, after the project folder's, and each failed flush is named.
TEST_F(DirSeedTest, EveryFileSystemWrittenToIsFlushed) {
  std::error_code error;
  // The process id keeps runs that share /dev/shm from meeting in one folder.
  const fs::path elsewhere = fs::path("/dev/shm") / ("dirseed-e2e-" + std::to_string(::getpid()));
  // create_directory answers false if the folder exists already or cannot be made; either way the
  // case is skipped.
  if (!fs::create_directory(elsewhere, error)) GTEST_SKIP() << "no /dev/shm here";
  struct stat shm {};
  struct stat root {};
  // Equal st_dev values mean one file system, and then a second flush would not be needed.
  const bool apart = ::stat(elsewhere.c_str(), &shm) == 0 && ::stat(Root().c_str(), &root) == 0 &&
                     shm.st_dev != root.st_dev;
  if (!apart) {
    fs::remove_all(elsewhere, error);
    GTEST_SKIP() << "/dev/shm is on the test folder's file system";
  }
  // The project folder is made first so the link can stand where BaseData belongs.
  fs::create_directories(Project());
  fs::create_directory_symlink(elsewhere, Project() / "BaseData");
  const ProgramRun run = SeedWithFailingFlush();
  // Checked before the removal below, so the copy through the link is seen.
  const bool copied = fs::exists(elsewhere / "NOx.csv");
  // Removed before any check, so a failed expectation leaves nothing in /dev/shm.
  fs::remove_all(elsewhere, error);
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_TRUE(copied);
  // The project's file system is flushed first, then the other one; the /dev/shm path is compared
  // unresolved.
  EXPECT_EQ(run.LinesWith("syncfs '"),
            (std::vector<std::string>{"syncfs '" + fs::canonical(Project()).string() + "'",
                                      "syncfs '" + elsewhere.string() + "'"}))
      << run.Output;
  // The second error names the link's path, Project()/BaseData, not where it leads.
  EXPECT_EQ(run.LinesWith("FlushProjectFolder"),
            (std::vector<std::string>{
                Line("ERROR!", "FlushProjectFolder",
                     "Failed to flush '" + Project().string() + "' to disk - Input/output error!"),
                Line("ERROR!", "FlushProjectFolder",
                     "Failed to flush '" + (Project() / "BaseData").string() +
                         "' to disk - Input/output error!")}));
}

// What a test puts where the program expects a folder or a base data file.
enum class Entry { PlainFile, LinkToAFile, DanglingLink, Pipe, LinkToAFolder };

// Makes `entry` at `path`; links lead into `outside`, which is made as needed.
void MakeEntry(Entry entry, const fs::path& path, const fs::path& outside) {
  // Each kind gives its entry known content or a known target, so the cases can check it was left
  // alone.
  switch (entry) {
    // "mine\n" is the text later checked to be unchanged.
    case Entry::PlainFile: WriteFile(path, "mine\n"); break;
    // The link's target is made inside `outside` so the case can check it is never written to.
    case Entry::LinkToAFile:
      WriteFile(outside / "file.csv", "outside\n");
      fs::create_symlink(outside / "file.csv", path);
      break;
    // outside/nothing is never made, so the link leads nowhere.
    case Entry::DanglingLink: fs::create_symlink(outside / "nothing", path); break;
    // 0600 gives the owner read and write; the fifo is never opened by the test, so nothing waits
    // on it here.
    case Entry::Pipe: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; break;
    // The target folder holds kept.csv, checked later to show nothing was removed through the
    // link.
    case Entry::LinkToAFolder:
      WriteFile(outside / "Folder" / "kept.csv", "outside\n");
      fs::create_directory_symlink(outside / "Folder", path);
      break;
  }
}

// What becomes of a sub-folder path that holds something else than a folder.
enum class Outcome {
  NotAFolder,     // named at ERROR and left; the run fails once the rest was made
  AlreadyExists,  // a link to a folder serves as the folder
  Replaced,       // -delete removes a link, says where it led, and makes the folder
};

// Which folder of the tree gets which entry, whether -delete is given, and the expected outcome.
struct TreeEntryCase {
  const char* Description;
  // One of the FolderNames names.
  const char* Folder;
  Entry What;
  bool Delete;
  Outcome Result;
};

// The cases come from the instantiation below.
class DirSeedTreeEntryTest : public DirSeedTest,
                             public ::testing::WithParamInterface<TreeEntryCase> {};

// Puts one entry where a sub-folder belongs in a project that has no tree yet, seeds, and checks
// every line about the tree, the copy, the status and what the entry still is.
TEST_P(DirSeedTreeEntryTest, IsNamedAndTheRestOfTheProjectIsMade) {
  const TreeEntryCase& c = GetParam();
  const fs::path path = Project() / c.Folder;
  // Only the project folder is made, so every other sub-folder is made by the run.
  fs::create_directories(Project());
  MakeEntry(c.What, path, Root() / "outside");
  // Recorded to show a NotAFolder entry is left as it was.
  const fs::file_type before = fs::symlink_status(path).type();
  // Read before the run, since a Replaced link is gone after it; its target appears in the warning
  // text.
  const std::string destination =
      fs::is_symlink(fs::symlink_status(path)) ? fs::read_symlink(path).string() : "";

  const ProgramRun run =
      Seed(c.Delete ? std::vector<std::string>{"-delete"} : std::vector<std::string>{});

  // The folder lines in the order of the tree, the others all made.
  std::vector<std::string> expected;
  // Tree order throughout; a Replaced folder gives three lines in place of one.
  for (const std::string& name : FolderNames) {
    const std::string folder = Project().string() + "/" + name;
    if (name != c.Folder) {
      expected.push_back(Line("INFO", "AddDirectoryStructure", "Created '" + folder + "'"));
    } else if (c.Result == Outcome::NotAFolder) {
      expected.push_back(
          Line("ERROR!", "AddDirectoryStructure", "'" + folder + "' exists but is not a folder!"));
    } else if (c.Result == Outcome::AlreadyExists) {
      expected.push_back(
          Line("WARNING!", "AddDirectoryStructure", "'" + folder + "' already exists!"));
    } else {
      expected.push_back(Line("WARNING!", "AddDirectoryStructure",
                              "'" + folder + "' already exists! It is a link to '" + destination +
                                  "' and is replaced by an empty folder!"));
      expected.push_back(
          Line("WARNING!", "AddDirectoryStructure",
               "Starting to delete files and sub-directories in '" + folder + "'..."));
      expected.push_back(Line("INFO", "AddDirectoryStructure", "Re-created '" + folder + "'"));
    }
  }
  // Count lines end with a timing, so they are checked apart.
  std::vector<std::string> folderLines;
  for (const std::string& line : run.LinesWith("DirSeed::AddDirectoryStructure()")) {
    if (line.find(" deleted in ") == std::string::npos) folderLines.push_back(line);
  }
  EXPECT_EQ(folderLines, expected) << run.Output;
  const std::vector<std::string> deleted = run.LinesWith(" deleted in ");
  if (c.Result == Outcome::Replaced) {
    ASSERT_EQ(deleted.size(), 1U) << run.Output;
    // The link itself is the one entry deleted.
    EXPECT_EQ(
        deleted[0].rfind(
            Line("WARNING!", "AddDirectoryStructure", "1 file or sub-directory deleted in "), 0),
        0U)
        << deleted[0];
  } else {
    EXPECT_TRUE(deleted.empty()) << run.Output;
  }

  // The base data are copied whatever stands in the tree.
  const std::string copiedLine = Line("INFO", "CopyRequiredFiles",
                                      "3 files copied from '" + BaseData().string() + "' to '" +
                                          Project().string() + "/BaseData'.");
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 2U);
  // The copy line comes before the fatal line: the tree failure ends the run only after the
  // copies; 1 of 12 is the one entry.
  if (c.Result == Outcome::NotAFolder) {
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{
                  copiedLine,
                  Line("FATAL!", "CheckDirectoryStructure",
                       "Failed to create 1 of 12 project folders in '" + Project().string() + "'!"),
              }))
        << run.Output;
    EXPECT_EQ(run.Output.find("PROCESSING COMPLETE"), std::string::npos);
    // What stood there is the user's, and stays as it was.
    EXPECT_EQ(fs::symlink_status(path).type(), before);
    if (c.What == Entry::PlainFile) {
      // A plain file keeps its content.
      EXPECT_EQ(ReadFile(path), "mine\n");
    }
  } else {
    EXPECT_EQ(run.ExitStatus, 0) << run.Output;
    EXPECT_EQ(lines[lines.size() - 2], copiedLine) << run.Output;
    EXPECT_EQ(lines.back().rfind(Line("FINAL", "main", "PROCESSING COMPLETE: "), 0), 0U)
        << run.Output;
    // is_directory follows a link, so for AlreadyExists a link to a folder passes.
    EXPECT_TRUE(fs::is_directory(path));
    // A link remains only where it served as the folder; a Replaced link became a real folder.
    EXPECT_EQ(fs::is_symlink(fs::symlink_status(path)), c.Result == Outcome::AlreadyExists);
    if (c.Result == Outcome::Replaced) {
      EXPECT_TRUE(fs::is_empty(path));
    }
  }
  // Every other sub-folder is a real folder, not a link.
  for (const std::string& name : FolderNames) {
    if (name != c.Folder) {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(Project() / name))) << name;
    }
  }
  // The copy lands in BaseData whatever stood elsewhere in the tree.
  EXPECT_EQ(
      rtc_test::FolderNames(Project() / "BaseData"),
      (std::vector<std::string>{"Fleets_sim_table.csv", "NOx.csv", "Vehicles_sim_table.csv"}));
  // Nothing is written through a link, nor removed where it leads.
  if (c.What == Entry::LinkToAFile) {
    // Nothing was written through the link.
    EXPECT_EQ(ReadFile(Root() / "outside" / "file.csv"), "outside\n");
  }
  if (c.What == Entry::LinkToAFolder) {
    // Nothing was removed where the link led.
    EXPECT_EQ(rtc_test::FolderNames(Root() / "outside" / "Folder"),
              std::vector<std::string>{"kept.csv"});
    EXPECT_EQ(ReadFile(Root() / "outside" / "Folder" / "kept.csv"), "outside\n");
  }
}

// Most cases use Summary; the last two put a plain file at the first and the last folder of the
// tree, so neither end of the tree is handled apart; each case is named after its Description.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirSeedTreeEntryTest,
    ::testing::Values(
        TreeEntryCase{"PlainFile", "Summary", Entry::PlainFile, false, Outcome::NotAFolder},
        TreeEntryCase{"LinkToAFile", "Summary", Entry::LinkToAFile, false, Outcome::NotAFolder},
        TreeEntryCase{"DanglingLink", "Summary", Entry::DanglingLink, false, Outcome::NotAFolder},
        TreeEntryCase{"Pipe", "Summary", Entry::Pipe, false, Outcome::NotAFolder},
        TreeEntryCase{"LinkToAFolder", "Summary", Entry::LinkToAFolder, false,
                      Outcome::AlreadyExists},
        // -delete replaces a link, wherever it leads, but removes no file or pipe of the user's,
        // nor anything a link names.
        TreeEntryCase{"PlainFileWithDelete", "Summary", Entry::PlainFile, true,
                      Outcome::NotAFolder},
        TreeEntryCase{"PipeWithDelete", "Summary", Entry::Pipe, true, Outcome::NotAFolder},
        TreeEntryCase{"LinkToAFileWithDelete", "Summary", Entry::LinkToAFile, true,
                      Outcome::Replaced},
        TreeEntryCase{"DanglingLinkWithDelete", "Summary", Entry::DanglingLink, true,
                      Outcome::Replaced},
        TreeEntryCase{"LinkToAFolderWithDelete", "Summary", Entry::LinkToAFolder, true,
                      Outcome::Replaced},
        // The input folder is never emptied, so a link there is never replaced.
        TreeEntryCase{"InputsAsDanglingLinkWithDelete", "BaseInputs", Entry::DanglingLink, true,
                      Outcome::NotAFolder},
        TreeEntryCase{"FirstOfTheTreeAsPlainFile", "BaseInputs", Entry::PlainFile, false,
                      Outcome::NotAFolder},
        TreeEntryCase{"LastOfTheTreeAsPlainFile", "SiteActiveADMS", Entry::PlainFile, false,
                      Outcome::NotAFolder}),
    rtc_test::NameByMember<&TreeEntryCase::Description>());

// A tree that is not whole still has what was written flushed before the run fails: the flush
// comes first, and here it fails itself, ending the run.
TEST_F(DirSeedTest, ATreeThatIsNotWholeIsStillFlushed) {
  // WriteFile makes the project folder as the file's parent, and Summary is a file, not a folder.
  WriteFile(Project() / "Summary", "mine\n");
  const ProgramRun run = SeedWithFailingFlush();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  EXPECT_TRUE(run.HasLine(Line("ERROR!", "AddDirectoryStructure",
                               "'" + Project().string() + "/Summary' exists but is not a folder!")))
      << run.Output;
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 2U);
  // The flush line and its error are the last two lines: the failed flush ends the run before any
  // line about the incomplete tree.
  EXPECT_EQ(lines[lines.size() - 2], "syncfs '" + fs::canonical(Project()).string() + "'");
  EXPECT_EQ(lines.back(),
            Line("ERROR!", "FlushProjectFolder",
                 "Failed to flush '" + Project().string() + "' to disk - Input/output error!"));
}

// A project folder path taken by something else ends the run before anything is made.
TEST_F(DirSeedTest, ProjectPathThatIsNoFolderIsFatal) {
  // Each entry takes the project folder's own place; none leads to a folder.
  const std::pair<Entry, const char*> entries[] = {{Entry::PlainFile, "a plain file"},
                                                   {Entry::DanglingLink, "a link to nothing"},
                                                   {Entry::LinkToAFile, "a link to a file"}};
  for (const auto& [entry, description] : entries) {
    SCOPED_TRACE(description);
    // Both removed so each iteration starts with only the parent folder and its one entry.
    fs::remove_all(Root() / "outside");
    fs::remove_all(Parent());
    fs::create_directories(Parent());
    // The project path itself is the entry.
    MakeEntry(entry, Project(), Root() / "outside");
    const ProgramRun run = Seed();
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    EXPECT_EQ(run.Lines().back(), Line("FATAL!", "CreateProjectPath",
                                       "'" + Project().string() + "' exists but is not a folder!"))
        << run.Output;
    // No tree line: the run ended before any sub-folder.
    EXPECT_TRUE(run.LinesWith("AddDirectoryStructure").empty()) << run.Output;
    // Nothing was made beside the entry, which still stands.
    EXPECT_EQ(rtc_test::FolderNames(Parent()), std::vector<std::string>{"P1"});
    // is_directory follows links, and no entry here leads to a folder.
    EXPECT_FALSE(fs::is_directory(Project()));
  }
}

// A sub-folder that cannot be made gives the system's reason and ends the run.
TEST_F(DirSeedTest, SubFolderThatCannotBeCreatedGivesTheReason) {
  // The project folder exists; the run must make its first sub-folder there.
  fs::create_directories(Project());
  // Marks the folder itself unchangeable, so no entry can be made in it.
  const ImmutableFile locked(Project());
  // The reason text expected for the immutable folder.
  std::string reason = "Operation not permitted";
  if (!locked.IsSet()) {
    // Without the right to mark it unchangeable, a folder without write permission serves,
    // except for root, who writes there all the same.
    if (::geteuid() == 0) GTEST_SKIP() << "cannot make a folder unchangeable here";
    // Read and search only, so no sub-folder can be made by an ordinary user.
    fs::permissions(Project(), fs::perms::owner_read | fs::perms::owner_exec);
    reason = "Permission denied";
  }
  const ProgramRun run = Seed();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  // BaseInputs is the first sub-folder of the tree, so the run ends there.
  EXPECT_EQ(run.Lines().back(),
            Line("FATAL!", "AddDirectoryStructure",
                 "Failed to create '" + Project().string() + "/BaseInputs' - " + reason + "!"))
      << run.Output;
  // Nothing is copied after the tree fails.
  EXPECT_TRUE(run.LinesWith("Copying").empty()) << run.Output;
}

// How to make one extra base data entry, the reason its copy must give, and whether the case also
// holds for root.
struct BaseDataEntryCase {
  const char* Description;
  // Called with the entry's path and a folder for link targets.
  std::function<void(const fs::path& path, const fs::path& outside)> Make;
  const char* Reason;
  bool AsRootToo;  // false: root reads any file, so the case says nothing there
};

// The cases come from the instantiation below.
class DirSeedBaseDataEntryTest : public DirSeedTest,
                                 public ::testing::WithParamInterface<BaseDataEntryCase> {};

// Every base data entry that is no readable plain file is a failed copy, named with its reason;
// the others are copied and the run fails. A pipe is never opened: the run must not wait for a
// writer (a short limit ends a run that hangs, failing the case).
TEST_P(DirSeedBaseDataEntryTest, IsAFailedCopyThatEndsTheRun) {
  const BaseDataEntryCase& c = GetParam();
  // A file with no permissions is still readable by root, so that case is skipped there.
  if (!c.AsRootToo && ::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  // A fourth base data entry, so the totals below are 4.
  const fs::path entry = BaseData() / "PM10_processed_fleets.json";
  c.Make(entry, Root() / "outside");

  // Ten seconds: a run stuck opening a pipe is killed well within the case.
  const ProgramRun run = Run(SeedArguments({}), std::chrono::seconds(10));
  // -2 is RunProgram's status for a run killed at its limit.
  ASSERT_NE(run.ExitStatus, -2) << "the run hung on the entry:\n" << run.Output;
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 3U);
  // Three files copied, 1 of 4 failed.
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            OneFailedCopyEnding(entry, "PM10_processed_fleets.json", c.Reason, 4))
      << run.Output;
  // Only the one failed entry gives an error line.
  EXPECT_EQ(run.LinesWith("ERROR!").size(), 1U) << run.Output;
  // Nothing is made in the project for the failed entry, not even an empty file.
  EXPECT_EQ(
      rtc_test::FolderNames(Project() / "BaseData"),
      (std::vector<std::string>{"Fleets_sim_table.csv", "NOx.csv", "Vehicles_sim_table.csv"}));
  EXPECT_EQ(ReadFile(Project() / "BaseData" / "NOx.csv"), "pollutant\n");
}

// One entry per case; the reasons "Not a plain file" for a pipe and a device, else the system's
// texts; each case is named after its Description.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirSeedBaseDataEntryTest,
    ::testing::Values(BaseDataEntryCase{"DanglingLink",
                                        [](const fs::path& path, const fs::path& outside) {
                                          // outside/nothing is never made.
                                          fs::create_symlink(outside / "nothing", path);
                                        },
                                        "No such file or directory", true},
                      BaseDataEntryCase{"LinkToItself",
                                        [](const fs::path& path, const fs::path&) {
                                          // A link whose target is its own path, so resolving it
                                          // never ends.
                                          fs::create_symlink(path, path);
                                        },
                                        "Too many levels of symbolic links", true},
                      BaseDataEntryCase{"Pipe",
                                        [](const fs::path& path, const fs::path&) {
                                          // A fifo no process writes to; opening it for reading
                                          // would wait.
                                          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
                                        },
                                        "Not a plain file", true},
                      BaseDataEntryCase{"LinkToADevice",
                                        [](const fs::path& path, const fs::path&) {
                                          // A link to a character device gives the same reason as
                                          // a pipe.
                                          fs::create_symlink("/dev/zero", path);
                                        },
                                        "Not a plain file", true},
                      BaseDataEntryCase{"SubFolder",
                                        [](const fs::path& path, const fs::path&) {
                                          // WriteFile makes the entry as a folder by writing a
                                          // file inside it.
                                          WriteFile(path / "inside.csv", "no\n");
                                        },
                                        "Is a directory", true},
                      BaseDataEntryCase{"LinkToAFolder",
                                        [](const fs::path& path, const fs::path& outside) {
                                          // The target is made first so the link leads to a real
                                          // folder, not nowhere.
                                          fs::create_directories(outside);
                                          fs::create_directory_symlink(outside, path);
                                        },
                                        "Is a directory", true},
                      BaseDataEntryCase{"Unreadable",
                                        [](const fs::path& path, const fs::path&) {
                                          WriteFile(path, "{}\n");
                                          // No permissions at all, so an ordinary user cannot open
                                          // it.
                                          fs::permissions(path, fs::perms::none);
                                        },
                                        "Permission denied", false}),
    rtc_test::NameByMember<&BaseDataEntryCase::Description>());

TEST_F(DirSeedTest, UseLogsAppendsTheRunToTheProjectLog) {
  // Two runs, so the second must append to the log the first wrote.
  ASSERT_EQ(Seed({"-uselogs"}).ExitStatus, 0);
  ASSERT_EQ(Seed({"-uselogs"}).ExitStatus, 0);
  const std::string log = ReadFile(Project() / "log.txt");
  std::vector<std::string> lines;
  std::istringstream in(log);
  // getline drops the line feeds, like ProgramRun::Lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  // Each run: an empty line, the banner, the opening line and the arguments.
  ASSERT_GT(lines.size(), 14U);
  // Each run's block begins with an empty line, then the seven banner lines at 1 to 7.
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(60, '/'));
  EXPECT_EQ(lines[6], "//                Build date: 05/09/2018                  //");
  // The opening line follows the empty line after the banner.
  EXPECT_EQ(lines[8].rfind("LOG OPENED: ", 0), 0U);
  const std::vector<std::string> arguments = {
      "Application Path : '" + Executable().string() + "'.",
      "'-path' set - '" + Parent().string() + "'.",
      "'-name' set - 'P1'.",
      "'-uselogs' set - echoing output to 'log.txt'.",
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& line = lines[9 + i];
    // The marker and the argument text must meet, with nothing between them.
    EXPECT_NE(line.find("] [CMD_ARGS] : " + arguments[i]), std::string::npos) << line;
    EXPECT_TRUE(EndsWith(line, arguments[i])) << line;
  }
  // Two frame lines per banner and two runs give 4, so the second run appended and did not
  // overwrite.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(60, '/')), 4);
  // The folders exist by the second run, so its warnings are in the log.
  EXPECT_NE(log.find("] [WARNING!] : DirSeed::AddDirectoryStructure() - '" + Project().string() +
                     "/BaseInputs' already exists!"),
            std::string::npos);
  // The closing line reaches the log too.
  EXPECT_NE(log.find("] [FINAL] : DirSeed::main() - PROCESSING COMPLETE: Elapsed time: "),
            std::string::npos);
  // No ESC byte, the start of terminal control sequences, reaches the log.
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

// Checks that the BaseData installed beside the built program holds the same plain files as the
// source data folder, with the same bytes.
TEST(DirSeedBuild, BaseDataBesideTheBuiltProgramIsTheSourceBaseData) {
  // Two parents up from RTC_TEST_DATA, then data/BaseData.
  const fs::path source = fs::path(RTC_TEST_DATA).parent_path().parent_path() / "data" / "BaseData";
  const fs::path built = fs::path(RTC_BIN_DIR) / "BaseData";
  // Without the installed folder the comparison would mean nothing.
  ASSERT_TRUE(fs::is_directory(built));
  std::vector<std::string> plainFiles;
  // Keeps only names not starting with "." that are plain files (following links), as the program
  // copies, the dot file of the fixture showing the first rule.
  for (const std::string& name : rtc_test::FolderNames(source)) {
    if (name.front() != '.' && fs::is_regular_file(source / name)) plainFiles.push_back(name);
  }
  ASSERT_FALSE(plainFiles.empty()) << "no base data in " << source;

  // A folder of its own: this case has no fixture.
  TemporaryFolder work("dirseed-built");
  // Runs the built program directly, so the base data beside it are the ones copied; RTC_BIN_DIR
  // must be a string literal for the concatenation.
  const ProgramRun run = RunProgram(
      RTC_BIN_DIR "/DirSeed", {"-path", work.Path().string(), "-name", "Project", "-nopause"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  const fs::path copied = work.Path() / "Project" / "BaseData";
  // The same names, sorted alike.
  EXPECT_EQ(rtc_test::FolderNames(copied), plainFiles);
  // Byte for byte, each copy equals its source.
  for (const std::string& name : plainFiles)
    EXPECT_EQ(ReadFile(copied / name), ReadFile(source / name)) << name;
}

}  // namespace
