// DirSeed run as a program on temporary folders: a copy of the executable sits
// in its own folder beside a small BaseData, so that every case controls the
// base data it copies.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/CaseNames.h"
#include "tests/e2e/common/RunProgram.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace fs = std::filesystem;
using rtc_test::ProgramRun;
using rtc_test::RunProgram;
using rtc_test::TemporaryFolder;

namespace {

const std::vector<std::string> FolderNames = {
    "BaseInputs",          "BaseData",        "BaseWeek",          "TimeTable",
    "FleetPolTables",      "BaselineTraffic", "SiteActiveTraffic", "BaselinePollution",
    "SiteActivePollution", "Summary",         "BaselineADMS",      "SiteActiveADMS",
};

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const fs::path& path) { return rtc_test::ReadWholeFile(path.string()); }

std::string Line(const std::string& level, const std::string& method, const std::string& message) {
  return "[" + level + "] : DirSeed::" + method + "() - " + message;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class DirSeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Install());
    fs::copy_file(fs::path(RTC_BIN_DIR) / "DirSeed", Executable());
    WriteFile(BaseData() / "Vehicles_sim_table.csv", "vehicles\n");
    WriteFile(BaseData() / "Fleets_sim_table.csv", "fleets\n");
    WriteFile(BaseData() / "NOx.csv", "pollutant\n");
    // Neither a sub-folder nor a dot-named file is base data.
    WriteFile(BaseData() / "Extra" / "inside.csv", "no\n");
    WriteFile(BaseData() / ".hidden", "no\n");
  }

  [[nodiscard]] fs::path Root() const { return m_root.Path(); }
  [[nodiscard]] fs::path Install() const { return Root() / "install"; }
  [[nodiscard]] fs::path Executable() const { return Install() / "DirSeed"; }
  [[nodiscard]] fs::path BaseData() const { return Install() / "BaseData"; }
  [[nodiscard]] fs::path Parent() const { return Root() / "work" / "projects"; }
  [[nodiscard]] fs::path Project() const { return Parent() / "P1"; }

  ProgramRun Run(const std::vector<std::string>& arguments) const {
    return RunProgram(Executable().string(), arguments);
  }
  ProgramRun Seed(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> arguments = {"-path", Parent().string(), "-name", "P1", "-nopause"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return Run(arguments);
  }

 private:
  TemporaryFolder m_root{"dirseed-e2e"};
};

TEST_F(DirSeedTest, FreshProjectGetsTwelveFoldersInOrderAndTheBaseData) {
  const ProgramRun run = Seed();
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GT(lines.size(), 8U);

  // The banner: seven framed lines of 60 characters, then an empty line.
  for (std::size_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(lines[i]);
    EXPECT_EQ(lines[i].size(), 60U);
    EXPECT_EQ(lines[i].substr(0, 2), "//");
    EXPECT_EQ(lines[i].substr(58), "//");
  }
  EXPECT_EQ(lines[0], std::string(60, '/'));
  EXPECT_NE(lines[1].find("DirSeed, Version 1.1.0"), std::string::npos);
  EXPECT_EQ(lines[5], "//                Build date: 05/09/2018                  //");
  EXPECT_EQ(lines[6], std::string(60, '/'));
  EXPECT_EQ(lines[7], "");

  const std::string project = Project().string();
  std::vector<std::string> expected = {
      Line("INFO", "main", "Application Path : '" + Executable().string() + "'."),
      Line("INFO", "main", "'-path' set - '" + Parent().string() + "'."),
      Line("INFO", "main", "'-name' set - 'P1'."),
      Line("INFO", "main", "Creating project directories..."),
  };
  for (const std::string& name : FolderNames) {
    expected.push_back(
        Line("INFO", "AddDirectoryStructure", "Created '" + project + "/" + name + "'"));
  }
  expected.push_back(Line("INFO", "main", "Copying required base files..."));
  expected.push_back(
      Line("INFO", "CopyRequiredFiles",
           "3 files copied from '" + BaseData().string() + "' to '" + project + "/BaseData'."));
  ASSERT_EQ(lines.size(), 8 + expected.size() + 1) << run.Output;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[8 + i], expected[i]);
  // No closing full stop after "ms", and no prompt after -nopause.
  const std::string& last = lines.back();
  EXPECT_EQ(last.rfind(Line("FINAL", "main", "PROCESSING COMPLETE: Elapsed time: "), 0), 0U)
      << last;
  EXPECT_TRUE(EndsWith(last, "ms")) << last;
  EXPECT_TRUE(EndsWith(run.Output, "ms\n"));
  EXPECT_EQ(run.Output.find("Press any key"), std::string::npos);

  std::vector<std::string> sortedNames = FolderNames;
  std::sort(sortedNames.begin(), sortedNames.end());
  EXPECT_EQ(rtc_test::FolderNames(Project()), sortedNames);
  EXPECT_EQ(
      rtc_test::FolderNames(Project() / "BaseData"),
      (std::vector<std::string>{"Fleets_sim_table.csv", "NOx.csv", "Vehicles_sim_table.csv"}));
  EXPECT_EQ(ReadFile(Project() / "BaseData" / "NOx.csv"), "pollutant\n");
  for (const std::string& name : FolderNames) {
    if (name != "BaseData") {
      EXPECT_TRUE(fs::is_empty(Project() / name)) << name;
    }
  }
}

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
    expected.push_back(Line("WARNING!", "AddDirectoryStructure",
                            "'" + Project().string() + "/" + name + "' already exists!"));
  }
  EXPECT_EQ(run.LinesWith("already exists!"), expected);
  EXPECT_TRUE(run.LinesWith("Created '").empty());
  EXPECT_TRUE(run.LinesWith("delete").empty()) << run.Output;

  EXPECT_EQ(ReadFile(Project() / "BaseInputs" / "Links.csv"), "links\n");
  EXPECT_EQ(ReadFile(Project() / "BaseWeek" / "Network.json"), "{}\n");
  EXPECT_EQ(ReadFile(Project() / "BaseData" / "Mine.csv"), "mine\n");
  // The base data are copied over the project's copies.
  EXPECT_EQ(ReadFile(Project() / "BaseData" / "Vehicles_sim_table.csv"), "vehicles\n");
}

TEST_F(DirSeedTest, DeleteEmptiesElevenFoldersKeepsInputsAndNeverFollowsLinks) {
  ASSERT_EQ(Seed().ExitStatus, 0);
  WriteFile(Project() / "BaseInputs" / "Links.csv", "links\n");
  WriteFile(Project() / "BaseInputs" / "Extra" / "Nodes.csv", "nodes\n");
  // BaseWeek: 2 files, a dot file, a read-only file, a read-only sub-folder
  // with one file: 6 entries with the folder itself.
  WriteFile(Project() / "BaseWeek" / "a.json", "a");
  WriteFile(Project() / "BaseWeek" / ".keep", "");
  WriteFile(Project() / "BaseWeek" / "locked.json", "l");
  fs::permissions(Project() / "BaseWeek" / "locked.json", fs::perms::owner_read);
  WriteFile(Project() / "BaseWeek" / "Nested" / "b.json", "b");
  fs::permissions(Project() / "BaseWeek" / "Nested", fs::perms::owner_read | fs::perms::owner_exec);
  // A link inside a folder and a link in place of a folder: both go, what
  // they point to stays.
  WriteFile(Root() / "outside" / "keep.txt", "outside\n");
  fs::create_directory_symlink(Root() / "outside", Project() / "BaselineTraffic" / "Link");
  WriteFile(Root() / "elsewhere" / "keep.txt", "elsewhere\n");
  fs::remove(Project() / "TimeTable");
  fs::create_directory_symlink(Root() / "elsewhere", Project() / "TimeTable");

  const ProgramRun run = Run({"-PATH", Parent().string(), "-Name", "P1", "-NOPAUSE", "-DELETE"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  EXPECT_TRUE(run.HasLine(
      Line("INFO", "main", "'-delete' set - existing project files will be removed if found.")));

  const std::string project = Project().string();
  std::vector<std::string> starts;
  std::vector<std::string> recreated;
  for (std::size_t i = 1; i < FolderNames.size(); ++i) {
    const std::string folder = project + "/" + FolderNames[i];
    starts.push_back(Line("WARNING!", "AddDirectoryStructure",
                          "Starting to delete files and sub-directories in '" + folder + "'..."));
    recreated.push_back(Line("INFO", "AddDirectoryStructure", "Re-created '" + folder + "'"));
  }
  EXPECT_EQ(run.LinesWith("Starting to delete"), starts);
  EXPECT_EQ(run.LinesWith("Re-created"), recreated);
  EXPECT_EQ(run.LinesWith("already exists!").size(), 12U);

  const std::vector<std::string> counts = run.LinesWith(" deleted in ");
  ASSERT_EQ(counts.size(), 11U);
  const std::string prefix = "[WARNING!] : DirSeed::AddDirectoryStructure() - ";
  EXPECT_EQ(counts[0].rfind(prefix + "4 files or sub-directories deleted in ", 0), 0U)
      << counts[0];  // BaseData
  EXPECT_EQ(counts[1].rfind(prefix + "6 files or sub-directories deleted in ", 0), 0U)
      << counts[1];  // BaseWeek
  EXPECT_EQ(counts[2].rfind(prefix + "1 file or sub-directory deleted in ", 0), 0U)
      << counts[2];  // TimeTable link
  EXPECT_EQ(counts[4].rfind(prefix + "2 files or sub-directories deleted in ", 0), 0U)
      << counts[4];  // BaselineTraffic
  EXPECT_EQ(counts[9].rfind(prefix + "1 file or sub-directory deleted in ", 0), 0U)
      << counts[9];  // Summary
  EXPECT_TRUE(EndsWith(counts[1], "ms.")) << counts[1];

  EXPECT_EQ(ReadFile(Project() / "BaseInputs" / "Links.csv"), "links\n");
  EXPECT_EQ(ReadFile(Project() / "BaseInputs" / "Extra" / "Nodes.csv"), "nodes\n");
  for (std::size_t i = 2; i < FolderNames.size(); ++i) {
    const fs::path folder = Project() / FolderNames[i];
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << folder;
    EXPECT_TRUE(fs::is_empty(folder)) << folder;
  }
  EXPECT_EQ(
      rtc_test::FolderNames(Project() / "BaseData"),
      (std::vector<std::string>{"Fleets_sim_table.csv", "NOx.csv", "Vehicles_sim_table.csv"}));
  EXPECT_EQ(ReadFile(Root() / "outside" / "keep.txt"), "outside\n");
  EXPECT_EQ(ReadFile(Root() / "elsewhere" / "keep.txt"), "elsewhere\n");
}

struct OptionCase {
  const char* Description;
  std::vector<std::string> Arguments;  // "{A}" and "{B}" stand for two folders of the test
  int ExitStatus;
  std::vector<std::string> Lines;     // lines that must appear ("{A}", "{B}" replaced)
  std::vector<std::string> Projects;  // folders that must exist afterwards
  std::vector<std::string> Absent;    // folders that must not exist
};

class DirSeedOptionTest : public DirSeedTest, public ::testing::WithParamInterface<OptionCase> {
 protected:
  [[nodiscard]] std::string Expand(std::string text) const {
    for (const auto& [mark, folder] :
         {std::pair{"{A}", Root() / "a"}, std::pair{"{B}", Root() / "b"}}) {
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
        text.replace(at, 3, folder.string());
      }
    }
    return text;
  }
};

TEST_P(DirSeedOptionTest, ReadsTheCommandLine) {
  const OptionCase& option = GetParam();
  std::vector<std::string> arguments;
  for (const std::string& word : option.Arguments) arguments.push_back(Expand(word));
  const ProgramRun run = Run(arguments);
  EXPECT_EQ(run.ExitStatus, option.ExitStatus) << run.Output;
  for (const std::string& line : option.Lines)
    EXPECT_TRUE(run.HasLine(Expand(line))) << Expand(line) << "\n" << run.Output;
  for (const std::string& folder : option.Projects) {
    EXPECT_TRUE(fs::is_directory(Expand(folder) + "/BaseData")) << Expand(folder);
  }
  for (const std::string& path : option.Absent)
    EXPECT_FALSE(fs::exists(Expand(path))) << Expand(path);
}

const std::string Fatal = "[FATAL!] : DirSeed::main() - ";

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
            {"[FATAL!] : DirSeed::CreateProjectPath() - Failed to create '/proc/rtc-none/P'!"},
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

TEST_F(DirSeedTest, TooFewWordsFailBeforeReadingAnyOption) {
  // -nopause is never read; without a terminal no key can be pressed, so none is asked for.
  const ProgramRun run = Run({"-nopause"});
  EXPECT_EQ(run.ExitStatus, 1);
  EXPECT_TRUE(
      run.HasLine(Fatal + "Incorrect number of command line arguments - we expect at least three!"))
      << run.Output;
  EXPECT_EQ(run.Output.find("Application Path"), std::string::npos);
  EXPECT_TRUE(EndsWith(run.Output, "three!\n")) << run.Output;
}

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
  explicit ImmutableFile(const fs::path& path) : m_path(path) { m_set = SetFlag(true); }
  ~ImmutableFile() {
    if (m_set) SetFlag(false);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  [[nodiscard]] bool IsSet() const { return m_set; }

 private:
  bool SetFlag(bool on) const {
    const int file = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
    if (file < 0) return false;
    int flags = 0;
    bool done = ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(file);
    return done;
  }

  fs::path m_path;
  bool m_set = false;
};

TEST_F(DirSeedTest, FolderThatCannotBeEmptiedIsRetriedFiveTimesThenEndsTheRun) {
  ASSERT_EQ(Seed().ExitStatus, 0);
  WriteFile(Project() / "BaseWeek" / "stuck.json", "{}");
  const ImmutableFile stuck(Project() / "BaseWeek" / "stuck.json");
  if (!stuck.IsSet()) GTEST_SKIP() << "cannot make a file undeletable here";

  const ProgramRun run = Seed({"-delete"});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string folder = Project().string() + "/BaseWeek";
  std::vector<std::string> retries;
  for (int attempt = 0; attempt < 5; ++attempt) {
    retries.push_back(Line("WARNING!", "AddDirectoryStructure",
                           "Fail deleting root '" + folder + "'. Retrying: (" +
                               std::to_string(attempt) + " of 5)..."));
  }
  EXPECT_EQ(run.LinesWith("Fail deleting root"), retries);
  EXPECT_TRUE(run.HasLine(Line("FATAL!", "AddDirectoryStructure",
                               "Failed to delete files or sub-directory: System Error Code: '1'!")))
      << run.Output;
  // The folders after it are not handled, and nothing is copied.
  EXPECT_TRUE(run.LinesWith("TimeTable").empty());
  EXPECT_TRUE(run.LinesWith("Copying").empty());
  EXPECT_TRUE(fs::exists(Project() / "BaseWeek" / "stuck.json"));
}

TEST_F(DirSeedTest, MissingBaseDataFailsAfterTheFolders) {
  fs::remove_all(BaseData());
  const ProgramRun run = Seed();
  EXPECT_EQ(run.ExitStatus, 1);
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(
      lines[lines.size() - 2],
      "[FATAL!] : DirSeed::CopyRequiredFiles() - No base pollution, fleet or vehicle tables copied!");
  EXPECT_EQ(lines.back(), "[FATAL!] : DirSeed::CopyRequiredFiles() - Check these exist in '" +
                              BaseData().string() + "'!");
  EXPECT_EQ(run.Output.find("PROCESSING COMPLETE"), std::string::npos);
  for (const std::string& name : FolderNames)
    EXPECT_TRUE(fs::is_directory(Project() / name)) << name;
}

// A base data file that could not be copied is named with its target and the
// reason; the others are still copied, and the run fails.
TEST_F(DirSeedTest, FileThatCannotBeCopiedIsAnErrorAndFailsTheRun) {
  ASSERT_EQ(Seed().ExitStatus, 0);
  // A folder where the copy should go makes that one copy fail.
  fs::remove(Project() / "BaseData" / "NOx.csv");
  fs::create_directory(Project() / "BaseData" / "NOx.csv");
  fs::remove(Project() / "BaseData" / "Vehicles_sim_table.csv");
  const ProgramRun run = Seed();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string target = Project().string() + "/BaseData";
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 3U);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{
                Line("ERROR!", "CopyRequiredFiles",
                     "Failed to copy '" + BaseData().string() + "/NOx.csv' to '" + target +
                         "/NOx.csv' - Is a directory!"),
                Line("INFO", "CopyRequiredFiles",
                     "2 files copied from '" + BaseData().string() + "' to '" + target + "'."),
                Line("FATAL!", "CopyRequiredFiles",
                     "Failed to copy 1 of 3 base data files to '" + target + "'!"),
            }))
      << run.Output;
  EXPECT_TRUE(run.LinesWith("WARNING!] : DirSeed::CopyRequiredFiles").empty()) << run.Output;
  EXPECT_EQ(run.Output.find("PROCESSING COMPLETE"), std::string::npos);
  EXPECT_EQ(ReadFile(Project() / "BaseData" / "Vehicles_sim_table.csv"), "vehicles\n");
}

// When nothing could be copied the run names the folder it could not write,
// not the source folder, which holds every file.
TEST_F(DirSeedTest, BaseDataFolderThatCannotBeWrittenIsNamed) {
  ASSERT_EQ(Seed().ExitStatus, 0);
  fs::remove_all(Project() / "BaseData");
  // A link that leads nowhere stands where the folder was: it exists, so it is not made anew.
  fs::create_directory_symlink(Root() / "gone", Project() / "BaseData");
  const ProgramRun run = Seed();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  const std::string target = Project().string() + "/BaseData";
  EXPECT_EQ(run.LinesWith("ERROR!").size(), 3U) << run.Output;
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 2U);
  EXPECT_EQ(
      std::vector<std::string>(lines.end() - 2, lines.end()),
      (std::vector<std::string>{
          Line("FATAL!", "CopyRequiredFiles", "No base pollution, fleet or vehicle tables copied!"),
          Line("FATAL!", "CopyRequiredFiles",
               "Failed to copy 3 of 3 base data files to '" + target + "'!"),
      }))
      << run.Output;
  EXPECT_TRUE(run.LinesWith("Check these exist").empty()) << run.Output;
}

// Everything was written, but a disk that reports an error on the flush may
// not hold it: the run names the folder and the reason and fails.
TEST_F(DirSeedTest, AFlushThatFailsEndsTheRunWithTheFolderAndTheReason) {
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  const ProgramRun run =
      RunProgram(Executable().string(), {"-path", Parent().string(), "-name", "P1", "-nopause"},
                 std::chrono::seconds(60),
                 {std::string("LD_PRELOAD=") + RTC_FAILING_SYNCFS,
                  // The sanitizer's run-time would otherwise refuse a library loaded before it.
                  "ASAN_OPTIONS=" + std::string(sanitizer != nullptr ? sanitizer : "") +
                      ":verify_asan_link_order=0"});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output;
  // One flush of the project folder's file system, after the copies, for all the files
  // (the preloaded syncfs names the folder it was given).
  EXPECT_EQ(run.LinesWith("syncfs '").size(), 1U) << run.Output;
  const std::vector<std::string> lines = run.Lines();
  ASSERT_GE(lines.size(), 3U);
  EXPECT_EQ(lines[lines.size() - 3].rfind(Line("INFO", "CopyRequiredFiles", "3 files copied"), 0),
            0U)
      << run.Output;
  EXPECT_EQ(lines[lines.size() - 2], "syncfs '" + fs::canonical(Project()).string() + "'");
  EXPECT_EQ(lines.back(),
            Line("ERROR!", "FlushProjectFolder",
                 "Failed to flush '" + Project().string() + "' to disk - Input/output error!"));
  EXPECT_EQ(run.Output.find("PROCESSING COMPLETE"), std::string::npos);
}

TEST_F(DirSeedTest, UseLogsAppendsTheRunToTheProjectLog) {
  ASSERT_EQ(Seed({"-uselogs"}).ExitStatus, 0);
  ASSERT_EQ(Seed({"-uselogs"}).ExitStatus, 0);
  const std::string log = ReadFile(Project() / "log.txt");
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);

  // Each run: an empty line, the banner, the opening line and the arguments.
  ASSERT_GT(lines.size(), 14U);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], std::string(60, '/'));
  EXPECT_EQ(lines[6], "//                Build date: 05/09/2018                  //");
  EXPECT_EQ(lines[8].rfind("LOG OPENED: ", 0), 0U);
  const std::vector<std::string> arguments = {
      "Application Path : '" + Executable().string() + "'.",
      "'-path' set - '" + Parent().string() + "'.",
      "'-name' set - 'P1'.",
      "'-uselogs' set - echoing output to 'log.txt'.",
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& line = lines[9 + i];
    EXPECT_NE(line.find("] [CMD_ARGS] : " + arguments[i]), std::string::npos) << line;
    EXPECT_TRUE(EndsWith(line, arguments[i])) << line;
  }
  EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(60, '/')), 4);
  EXPECT_NE(log.find("] [WARNING!] : DirSeed::AddDirectoryStructure() - '" + Project().string() +
                     "/BaseInputs' already exists!"),
            std::string::npos);
  EXPECT_NE(log.find("] [FINAL] : DirSeed::main() - PROCESSING COMPLETE: Elapsed time: "),
            std::string::npos);
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

TEST(DirSeedBuild, BaseDataBesideTheBuiltProgramIsTheSourceBaseData) {
  const fs::path source = fs::path(RTC_TEST_DATA).parent_path().parent_path() / "data" / "BaseData";
  const fs::path built = fs::path(RTC_BIN_DIR) / "BaseData";
  ASSERT_TRUE(fs::is_directory(built));
  std::vector<std::string> plainFiles;
  for (const std::string& name : rtc_test::FolderNames(source)) {
    if (name.front() != '.' && fs::is_regular_file(source / name)) plainFiles.push_back(name);
  }
  ASSERT_FALSE(plainFiles.empty()) << "no base data in " << source;

  TemporaryFolder work("dirseed-built");
  const ProgramRun run = RunProgram(
      RTC_BIN_DIR "/DirSeed", {"-path", work.Path().string(), "-name", "Project", "-nopause"});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output;
  const fs::path copied = work.Path() / "Project" / "BaseData";
  EXPECT_EQ(rtc_test::FolderNames(copied), plainFiles);
  for (const std::string& name : plainFiles)
    EXPECT_EQ(ReadFile(copied / name), ReadFile(source / name)) << name;
}

}  // namespace
