#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/TemporaryFolder.h"

namespace fs = std::filesystem;
using rtc_test::FileSizeLimit;
using rtc_test::ReadWholeFile;
using rtc_test::TemporaryFolder;

namespace {

// Every name in the folder, hidden ones included: a failed write must leave no temporary file.
std::vector<std::string> AllNames(const TemporaryFolder& folder) {
  return rtc_test::FolderNames(folder.Path());
}

}  // namespace

TEST(AtomicFileWriterTest, CommitReplacesTheFileAndLeavesNoTemporary) {
  TemporaryFolder folder("rtc_atomic");
  const std::string path = folder.Write("table.csv", "old text\n");
  AtomicFileWriter file(path);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_NE(file.GetTemporaryPath(), path);
  EXPECT_EQ(fs::path(file.GetTemporaryPath()).parent_path(), fs::path(path).parent_path());
  file.Stream() << "new text\n";
  // Until the commit the reader still finds the old file.
  EXPECT_EQ(ReadWholeFile(path), "old text\n");
  EXPECT_TRUE(file.Commit());
  EXPECT_EQ(ReadWholeFile(path), "new text\n");
  EXPECT_EQ(AllNames(folder), std::vector<std::string>{"table.csv"});
  EXPECT_FALSE(file.Commit());  // once only
}

TEST(AtomicFileWriterTest, FailedOrAbandonedWritesKeepTheOldFile) {
  TemporaryFolder folder("rtc_atomic");
  const std::string path = folder.Write("state.json", "{ \"old\": 1 }");

  // The writer gives up: nothing changes.
  EXPECT_FALSE(WriteFileAtomically(path, [](std::ostream& stream) {
    stream << "half";
    return false;
  }));
  // Destroyed without a commit.
  {
    AtomicFileWriter abandoned(path);
    abandoned.Stream() << "never committed";
  }
  // The device fills up part way: the old file stays whole, not truncated.
  {
    const std::string big(1 << 20, 'x');
    const FileSizeLimit limit(4096);
    EXPECT_FALSE(WriteFileAtomically(path, [&big](std::ostream& stream) {
      stream << big;
      return true;
    }));
  }
  EXPECT_EQ(ReadWholeFile(path), "{ \"old\": 1 }");
  EXPECT_EQ(AllNames(folder), std::vector<std::string>{"state.json"});

  // No folder to write in.
  EXPECT_FALSE(
      WriteFileAtomically(folder.PathOf("missing/state.json"), [](std::ostream&) { return true; }));
  // A folder in place of the file is not replaced.
  fs::create_directories(folder.PathOf("sub"));
  EXPECT_FALSE(WriteFileAtomically(folder.PathOf("sub"), [](std::ostream& stream) {
    stream << "x";
    return true;
  }));
  EXPECT_TRUE(fs::is_directory(folder.PathOf("sub")));
}

TEST(AtomicFileWriterTest, DevicesAreWrittenDirectlyAndLinksKept) {
  if (fs::exists("/dev/full")) {
    // The device accepts the open and refuses the data; it is never replaced by a file.
    EXPECT_FALSE(WriteFileAtomically("/dev/full", [](std::ostream& stream) {
      stream << std::string(1 << 16, 'x');
      return true;
    }));
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
  if (fs::exists("/dev/null")) {
    EXPECT_TRUE(WriteFileAtomically("/dev/null", [](std::ostream& stream) {
      stream << "gone";
      return true;
    }));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }

  TemporaryFolder folder("rtc_atomic");
  const std::string real = folder.Write("real.json", "old");
  fs::create_symlink(real, folder.PathOf("link.json"));
  EXPECT_TRUE(WriteFileAtomically(folder.PathOf("link.json"), [](std::ostream& stream) {
    stream << "new";
    return true;
  }));
  EXPECT_TRUE(fs::is_symlink(folder.PathOf("link.json")));
  EXPECT_EQ(ReadWholeFile(real), "new");

  // Told to replace the link, the writer puts the file in the link's place
  // and leaves the file it named alone.
  AtomicFileWriter replacing(folder.PathOf("link.json"), AtomicFileWriter::LinkAtPath::Replace);
  ASSERT_TRUE(replacing.IsOpen());
  replacing.Stream() << "own";
  EXPECT_TRUE(replacing.Commit());
  EXPECT_FALSE(fs::is_symlink(folder.PathOf("link.json")));
  EXPECT_EQ(ReadWholeFile(folder.PathOf("link.json")), "own");
  EXPECT_EQ(ReadWholeFile(real), "new");
  EXPECT_EQ(AllNames(folder), (std::vector<std::string>{"link.json", "real.json"}));
}

TEST(AtomicFileWriterTest, FileSetsAreRenamedTogether) {
  TemporaryFolder folder("rtc_atomic");
  const std::string stem = folder.PathOf("Links");
  rtc_test::WriteWholeFile(stem + ".shp", "old shp");
  {
    AtomicFileSet files(stem, {".shp", ".dbf"});
    ASSERT_TRUE(files.IsReady());
    // Libraries that cut a stem at its last dot must get the whole temporary stem back.
    EXPECT_EQ(fs::path(files.TemporaryStem()).filename().string().find('.'), std::string::npos);
    rtc_test::WriteWholeFile(files.TemporaryStem() + ".shp", "new shp");
    // The ".dbf" never came: nothing is renamed.
    EXPECT_FALSE(files.Commit());
  }
  EXPECT_EQ(ReadWholeFile(stem + ".shp"), "old shp");
  EXPECT_EQ(AllNames(folder), std::vector<std::string>{"Links.shp"});

  AtomicFileSet files(stem, {".shp", ".dbf"});
  rtc_test::WriteWholeFile(files.TemporaryStem() + ".shp", "new shp");
  rtc_test::WriteWholeFile(files.TemporaryStem() + ".dbf", "new dbf");
  EXPECT_TRUE(files.Commit());
  EXPECT_EQ(ReadWholeFile(stem + ".shp"), "new shp");
  EXPECT_EQ(ReadWholeFile(stem + ".dbf"), "new dbf");
  EXPECT_EQ(AllNames(folder), (std::vector<std::string>{"Links.dbf", "Links.shp"}));
}
