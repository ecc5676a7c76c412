// DirSeed's folder helpers on small folders of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/dirseed/FolderHelpers.h"
#include "core/FileUtils.h"
#include "tests/e2e/common/RunProgram.h"

namespace fs = std::filesystem;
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

TEST(CopyFolderFiles, CopiesPlainFilesOnlyAndReplacesThem) {
  TemporaryFolder root("folder-helpers");
  const fs::path source = root.Path() / "Source";
  const fs::path target = root.Path() / "Target";
  WriteFile(source / "c.csv", "c");
  WriteFile(source / "a.csv", "a");
  WriteFile(source / "b.csv", "b");
  WriteFile(source / "Sub" / "d.csv", "d");
  WriteFile(source / ".hidden", "h");
  fs::create_directories(target);

  std::vector<std::string> files;
  EXPECT_EQ(ListDirectoryFiles(files, source.string()), 3U);
  EXPECT_EQ(files, (std::vector<std::string>{source.string() + "/a.csv", source.string() + "/b.csv",
                                             source.string() + "/c.csv"}));

  EXPECT_EQ(CopyFolderFiles(source.string(), target.string()), 3U);
  WriteFile(target / "a.csv", "old");
  std::vector<std::string> failed;
  EXPECT_EQ(CopyFolderFiles(source.string(), target.string(), &failed), 3U);
  EXPECT_TRUE(failed.empty());
  std::ifstream in(target / "a.csv");
  std::string text;
  in >> text;
  EXPECT_EQ(text, "a");
  EXPECT_FALSE(fs::exists(target / "Sub"));
  EXPECT_FALSE(fs::exists(target / ".hidden"));

  // Without a target folder nothing is copied, and every file is named.
  EXPECT_EQ(CopyFolderFiles(source.string(), (root.Path() / "Missing").string(), &failed), 0U);
  EXPECT_EQ(failed.size(), 3U);
  EXPECT_EQ(ListDirectoryFiles(files, (root.Path() / "Missing").string()), 0U);
  EXPECT_TRUE(files.empty());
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
