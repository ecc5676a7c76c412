// DirSeed's folder helpers on small folders of their own.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/dirseed/FolderHelpers.h"
#include "core/FileUtils.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/TemporaryFolder.h"

namespace fs = std::filesystem;
using rtc_test::FileSizeLimit;
using rtc_test::FolderNames;
using rtc_test::ReadWholeFile;
using rtc_test::TemporaryFolder;

namespace {

void WriteFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

TEST(DeleteFolderContents, CountsFilesAndFoldersWithTheFolderItself) {
  TemporaryFolder root("folder-helpers");
  const fs::path folder = root.Path() / "Target";
  WriteFile(folder / "one.csv", "1");
  WriteFile(folder / "two.csv", "2");
  WriteFile(folder / "Sub" / "three.csv", "3");
  std::uint32_t deleted = 0;
  EXPECT_EQ(DeleteFolderContents(folder.string(), deleted, true), 0);
  EXPECT_EQ(deleted, 5U);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(fs::exists(root.Path()));

  // A missing folder is no failure and deletes nothing; the count carries on.
  EXPECT_EQ(DeleteFolderContents(folder.string(), deleted, true), 0);
  EXPECT_EQ(deleted, 5U);
}

TEST(DeleteFolderContents, WithoutRecursionLeavesSubFoldersAndTheFolder) {
  TemporaryFolder root("folder-helpers");
  const fs::path folder = root.Path() / "Target";
  WriteFile(folder / "one.csv", "1");
  WriteFile(folder / "Sub" / "two.csv", "2");
  std::uint32_t deleted = 0;
  EXPECT_EQ(DeleteFolderContents(folder.string(), deleted, false), 0);
  EXPECT_EQ(deleted, 1U);
  EXPECT_FALSE(fs::exists(folder / "one.csv"));
  EXPECT_TRUE(fs::exists(folder / "Sub" / "two.csv"));
}

TEST(DeleteFolderContents, RemovesLinksButNotWhatTheyPointTo) {
  TemporaryFolder root("folder-helpers");
  const fs::path outside = root.Path() / "Outside";
  WriteFile(outside / "keep.csv", "keep");
  const fs::path folder = root.Path() / "Target";
  fs::create_directories(folder);
  fs::create_directory_symlink(outside, folder / "FolderLink");
  fs::create_symlink(outside / "keep.csv", folder / "FileLink");
  fs::create_symlink(root.Path() / "nowhere", folder / "Dangling");
  std::uint32_t deleted = 0;
  EXPECT_EQ(DeleteFolderContents(folder.string(), deleted, true), 0);
  EXPECT_EQ(deleted, 4U);
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::exists(outside / "keep.csv"));

  // A link given as the folder itself is removed, its target kept whole.
  fs::create_directory_symlink(outside, folder);
  deleted = 0;
  EXPECT_EQ(DeleteFolderContents(folder.string(), deleted, true), 0);
  EXPECT_EQ(deleted, 1U);
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
  EXPECT_TRUE(fs::exists(outside / "keep.csv"));
}

// A source and a target folder side by side in a scratch folder of their own.
class CopyFolderFilesTest : public ::testing::Test {
 protected:
  // Copies every file of Source into Target; the files that failed go to Failed.
  std::uint32_t Copy() {
    Failed.clear();
    return CopyFolderFiles(Source.string(), Target.string(), &Failed);
  }
  // The failed copies as "source -> target: reason".
  [[nodiscard]] std::vector<std::string> FailedLines() const {
    std::vector<std::string> lines;
    for (const FailedCopy& copy : Failed)
      lines.push_back(copy.Source + " -> " + copy.Target + ": " + copy.Reason);
    return lines;
  }
  [[nodiscard]] std::string FailedLine(const std::string& name, const std::string& reason) const {
    return (Source / name).string() + " -> " + (Target / name).string() + ": " + reason;
  }

  TemporaryFolder Root{"folder-helpers"};
  const fs::path Source = Root.Path() / "Source";
  const fs::path Target = Root.Path() / "Target";
  std::vector<FailedCopy> Failed;
};

TEST_F(CopyFolderFilesTest, CopiesPlainFilesOnlyAndReplacesThem) {
  WriteFile(Source / "c.csv", "c");
  WriteFile(Source / "a.csv", "a");
  WriteFile(Source / "b.csv", "b");
  WriteFile(Source / "sub" / "d.csv", "d");
  WriteFile(Source / ".hidden", "h");
  fs::create_directories(Target);

  std::vector<std::string> files;
  EXPECT_EQ(ListDirectoryFiles(files, Source.string()), 3U);
  EXPECT_EQ(files, (std::vector<std::string>{Source.string() + "/a.csv", Source.string() + "/b.csv",
                                             Source.string() + "/c.csv"}));
  // The entries to copy hold the sub-folder too; only dot names are left out.
  EXPECT_EQ(ListFolderEntries(Source.string()),
            (std::vector<std::string>{Source.string() + "/a.csv", Source.string() + "/b.csv",
                                      Source.string() + "/c.csv", Source.string() + "/sub"}));

  EXPECT_EQ(CopyFolderFiles(Source.string(), Target.string()), 3U);
  WriteFile(Target / "a.csv", "old");
  EXPECT_EQ(Copy(), 3U);
  // A sub-folder is no base data file: a failed copy, never copied as a folder.
  EXPECT_EQ(FailedLines(), std::vector<std::string>{FailedLine("sub", "Is a directory")});
  EXPECT_EQ(ReadWholeFile((Target / "a.csv").string()), "a");
  EXPECT_FALSE(fs::exists(Target / "sub"));
  EXPECT_FALSE(fs::exists(Target / ".hidden"));

  // Without a target folder nothing is copied, and every file is named with the reason.
  Failed.clear();
  EXPECT_EQ(CopyFolderFiles(Source.string(), (Root.Path() / "Missing").string(), &Failed), 0U);
  ASSERT_EQ(Failed.size(), 4U);
  EXPECT_EQ(Failed[0].Source, (Source / "a.csv").string());
  EXPECT_EQ(Failed[0].Target, (Root.Path() / "Missing" / "a.csv").string());
  EXPECT_EQ(Failed[0].Reason, "No such file or directory");
  EXPECT_EQ(ListDirectoryFiles(files, (Root.Path() / "Missing").string()), 0U);
  EXPECT_TRUE(files.empty());
  EXPECT_TRUE(ListFolderEntries((Root.Path() / "Missing").string()).empty());
}

TEST_F(CopyFolderFilesTest, CopiesGiveTheSourceBytesAndReplaceALinkItself) {
  // Every byte value, line ends of both kinds and NULs, longer than one read of the copy.
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes += static_cast<char>((i * 7 + i / 256) % 256);
  bytes += "\r\n\n";
  WriteFile(Source / "binary.bin", bytes);
  WriteFile(Source / "empty.csv", "");
  WriteFile(Source / "linked.csv", "fresh\n");
  WriteFile(Root.Path() / "Outside" / "shared.csv", "shared\n");
  WriteFile(Target / "binary.bin", "old");
  fs::create_symlink(Root.Path() / "Outside" / "shared.csv", Target / "linked.csv");

  EXPECT_EQ(Copy(), 3U);
  EXPECT_TRUE(Failed.empty());
  EXPECT_EQ(ReadWholeFile((Target / "binary.bin").string()), bytes);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Target / "empty.csv")));
  EXPECT_EQ(fs::file_size(Target / "empty.csv"), 0U);
  // The link's own entry takes the copy; the file it named is not written through it.
  EXPECT_FALSE(fs::is_symlink(Target / "linked.csv"));
  EXPECT_EQ(ReadWholeFile((Target / "linked.csv").string()), "fresh\n");
  EXPECT_EQ(ReadWholeFile((Root.Path() / "Outside" / "shared.csv").string()), "shared\n");
  EXPECT_EQ(FolderNames(Target),
            (std::vector<std::string>{"binary.bin", "empty.csv", "linked.csv"}));
}

TEST_F(CopyFolderFilesTest, ACopyThatFailsPartWayLeavesTheEarlierFile) {
  WriteFile(Source / "large.csv", std::string(1 << 20, 'x'));
  WriteFile(Target / "large.csv", "earlier\n");
  {
    // The device fills up part way through the copy.
    const FileSizeLimit limit(4096);
    EXPECT_EQ(Copy(), 0U);
  }
  // The system's reason for the write that failed (RLIMIT_FSIZE: "File too large").
  EXPECT_EQ(FailedLines(), std::vector<std::string>{FailedLine("large.csv", "File too large")});
  EXPECT_EQ(ReadWholeFile((Target / "large.csv").string()), "earlier\n");
  EXPECT_EQ(FolderNames(Target), std::vector<std::string>{"large.csv"});
}

TEST_F(CopyFolderFilesTest, AnEntryThatIsNoFileIsLeftAndNamed) {
  WriteFile(Source / "a.csv", "a");
  WriteFile(Source / "folder.csv", "f");
  WriteFile(Source / "pipe.csv", "p");
  fs::create_directories(Target / "folder.csv");
  // Opening a pipe to write would wait for a reader.
  ASSERT_EQ(::mkfifo((Target / "pipe.csv").c_str(), 0600), 0);
  EXPECT_EQ(Copy(), 1U);
  EXPECT_EQ(FailedLines(), (std::vector<std::string>{FailedLine("folder.csv", "Is a directory"),
                                                     FailedLine("pipe.csv", "Not a plain file")}));
  EXPECT_TRUE(fs::is_fifo(Target / "pipe.csv"));
  EXPECT_TRUE(fs::is_empty(Target / "folder.csv"));
  EXPECT_EQ(ReadWholeFile((Target / "a.csv").string()), "a");
}

// What stands where a folder belongs, looked at without opening it; a folder can be made only
// where nothing stands, and nothing else is touched by trying.
TEST(KindOfEntry, TellsFoldersFromWhatStandsInTheirWay) {
  TemporaryFolder root("folder-helpers");
  const fs::path base = root.Path();
  WriteFile(base / "file.csv", "f");
  fs::create_directories(base / "folder");
  ASSERT_EQ(::mkfifo((base / "pipe").c_str(), 0600), 0);
  fs::create_directory_symlink(base / "folder", base / "folderLink");
  fs::create_symlink(base / "file.csv", base / "fileLink");
  fs::create_symlink(base / "nothing", base / "dangling");
  fs::create_symlink(base / "loop", base / "loop");
  const struct {
    const char* Name;
    EntryKind Kind;
    int Error;
  } cases[] = {
      {"missing", EntryKind::None, ENOENT},       {"folder", EntryKind::Folder, 0},
      {"folderLink", EntryKind::Folder, 0},       {"file.csv", EntryKind::Other, ENOTDIR},
      {"pipe", EntryKind::Other, ENOTDIR},        {"fileLink", EntryKind::OtherLink, ENOTDIR},
      {"dangling", EntryKind::OtherLink, ENOENT}, {"loop", EntryKind::OtherLink, ELOOP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = (base / c.Name).string();
    EXPECT_EQ(KindOfEntry(path), c.Kind);
    EXPECT_EQ(FolderError(path), c.Error);
    if (c.Kind == EntryKind::None) continue;
    // A folder is there already; anything else stays as it was.
    const fs::file_type before = fs::symlink_status(path).type();
    EXPECT_EQ(CreateDirectoryPath(path), c.Kind == EntryKind::Folder);
    EXPECT_EQ(fs::symlink_status(path).type(), before);
  }
  EXPECT_EQ(ReadWholeFile((base / "file.csv").string()), "f");

  // Every missing level is made; a file in the way of a level is named by the reason.
  EXPECT_TRUE(CreateDirectoryPath((base / "missing" / "a" / "b").string()));
  EXPECT_TRUE(fs::is_directory(base / "missing" / "a" / "b"));
  std::string reason;
  EXPECT_FALSE(CreateDirectoryPath((base / "file.csv" / "a").string(), &reason));
  EXPECT_EQ(reason, "Not a directory");
}

TEST(ExtractFileName, TakesThePartAfterTheLastSeparator) {
  const struct {
    const char* Path;
    const char* Name;
  } cases[] = {
      {"D:/data/base/vehicles.csv", "vehicles.csv"},
      {"D:\\data\\base\\vehicles.csv", "vehicles.csv"},
      {"vehicles.csv", "vehicles.csv"},
      {"/data/folder/", ""},
      {"", "UNDEFINED!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(ExtractFileName(c.Path), c.Name);
  }
}

}  // namespace
