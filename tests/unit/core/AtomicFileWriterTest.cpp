#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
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
std::vector<std::string> AllNames(const fs::path& folder) { return rtc_test::FolderNames(folder); }

std::uint64_t InodeOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_ino) : 0;
}

// A text of `size` bytes that tells every position apart from its neighbours.
std::string PatternText(std::size_t size, char first) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>(first + i % 23);
  return text;
}

// Writes `text` through the writer's stream in pieces of `piece` bytes (0: one write).
bool WriteInPieces(const std::string& path, const std::string& text, std::size_t piece) {
  return WriteFileAtomically(path, [&](std::ostream& stream) {
    if (piece == 0) {
      stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    } else if (piece == 1) {
      for (const char c : text) stream.put(c);
    } else {
      for (std::size_t at = 0; at < text.size(); at += piece) {
        stream.write(text.data() + at,
                     static_cast<std::streamsize>(std::min(piece, text.size() - at)));
      }
    }
    return stream.good();
  });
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
  EXPECT_EQ(AllNames(folder.Path()), std::vector<std::string>{"table.csv"});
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
  EXPECT_EQ(AllNames(folder.Path()), std::vector<std::string>{"state.json"});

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
  EXPECT_EQ(AllNames(folder.Path()), (std::vector<std::string>{"link.json", "real.json"}));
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
  EXPECT_EQ(AllNames(folder.Path()), std::vector<std::string>{"Links.shp"});

  AtomicFileSet files(stem, {".shp", ".dbf"});
  rtc_test::WriteWholeFile(files.TemporaryStem() + ".shp", "new shp");
  rtc_test::WriteWholeFile(files.TemporaryStem() + ".dbf", "new dbf");
  EXPECT_TRUE(files.Commit());
  EXPECT_EQ(ReadWholeFile(stem + ".shp"), "new shp");
  EXPECT_EQ(ReadWholeFile(stem + ".dbf"), "new dbf");
  EXPECT_EQ(AllNames(folder.Path()), (std::vector<std::string>{"Links.dbf", "Links.shp"}));
}

TEST(AtomicFileWriterTest, EveryLengthAndWritePatternGivesTheTextExactly) {
  // Lengths about the block and buffer sizes, written in one piece, byte by byte and in odd
  // pieces; each one replaces a file of another length, new or reused, longer or shorter.
  const std::vector<std::size_t> sizes = {0,     1,     4095,  4096,   4097, 65535,
                                          65536, 65537, 70000, 200001, 4097, 3};
  const std::vector<std::size_t> pieces = {0, 1, 1000, 65536};
  for (const bool reuse : {false, true}) {
    TemporaryFolder folder("rtc_atomic");
    const std::vector<std::string> paths = {folder.PathOf("a.json"), folder.PathOf("b.json")};
    std::unique_ptr<ReplacedFileReuse> scope;
    if (reuse) scope = std::make_unique<ReplacedFileReuse>();
    std::size_t turn = 0;
    for (const std::size_t piece : pieces) {
      for (const std::size_t size : sizes) {
        SCOPED_TRACE(testing::Message()
                     << "reuse " << reuse << ", piece " << piece << ", size " << size);
        const std::string& path = paths[turn % 2];
        const std::string text = PatternText(size, static_cast<char>('A' + turn % 26));
        ++turn;
        ASSERT_TRUE(WriteInPieces(path, text, piece));
        EXPECT_EQ(ReadWholeFile(path), text);
      }
    }
    scope.reset();
    EXPECT_EQ(AllNames(folder.Path()), (std::vector<std::string>{"a.json", "b.json"}));
  }
}

TEST(AtomicFileWriterTest, UnderReuseTheReplacedFileIsWrittenOverByTheNextWrite) {
  TemporaryFolder folder("rtc_atomic");
  fs::create_directories(folder.PathOf("one"));
  fs::create_directories(folder.PathOf("two"));
  const std::string first = folder.Write("one/NOx_0_7.json", std::string(10000, 'o'));
  const std::string second = folder.Write("two/NOx_0_8.json", "old second");
  const std::string fresh = folder.PathOf("two/NOx_0_9.json");
  ::chmod(second.c_str(), 0640);
  const std::uint64_t firstInode = InodeOf(first);
  {
    const ReplacedFileReuse reuse;
    ASSERT_TRUE(WriteInPieces(first, "new first", 0));
    EXPECT_EQ(ReadWholeFile(first), "new first");
    // The replaced file waits, hidden, beside the file that replaced it.
    const std::vector<std::string> kept = AllNames(folder.Path() / "one");
    ASSERT_EQ(kept.size(), 2U);
    EXPECT_EQ(kept[0].front(), '.');
    EXPECT_EQ(InodeOf(folder.PathOf("one/" + kept[0])), firstInode);

    // The next replacement, in another folder, writes over it: cut to its own length, with the
    // rights of the file it replaces.
    ASSERT_TRUE(WriteInPieces(second, "new second", 0));
    EXPECT_EQ(ReadWholeFile(second), "new second");
    EXPECT_EQ(InodeOf(second), firstInode);
    EXPECT_EQ(fs::status(second).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(AllNames(folder.Path() / "one"), std::vector<std::string>{"NOx_0_7.json"});

    // A new file takes no kept file.
    ASSERT_TRUE(WriteInPieces(fresh, "fresh", 0));
    EXPECT_EQ(ReadWholeFile(fresh), "fresh");
    EXPECT_EQ(AllNames(folder.Path() / "two").size(), 3U);
  }
  // When the reuse ends, the kept file goes.
  EXPECT_EQ(AllNames(folder.Path() / "two"),
            (std::vector<std::string>{"NOx_0_8.json", "NOx_0_9.json"}));
}

TEST(AtomicFileWriterTest, UnderReuseFilesOfOtherNamesAndFailedWritesStayWhole) {
  TemporaryFolder folder("rtc_atomic");
  const std::string linked = folder.Write("linked.json", "linked old");
  fs::create_hard_link(linked, folder.PathOf("other-name.json"));
  const std::string target = folder.Write("target.json", "target old");
  const ReplacedFileReuse reuse;

  // A file with another name is replaced but never written over: the other name keeps it.
  ASSERT_TRUE(WriteInPieces(linked, "linked new", 0));
  ASSERT_TRUE(WriteInPieces(target, "target new", 0));
  EXPECT_EQ(ReadWholeFile(folder.PathOf("other-name.json")), "linked old");
  EXPECT_EQ(ReadWholeFile(linked), "linked new");
  EXPECT_EQ(ReadWholeFile(target), "target new");

  // The device fills up part way through a write over the kept file: the target stays whole and
  // no temporary file is left.
  ASSERT_TRUE(WriteInPieces(linked, std::string(20000, 'k'), 0));  // keeps "target new"'s file
  {
    const FileSizeLimit limit(4096);
    EXPECT_FALSE(WriteInPieces(target, std::string(1 << 20, 'x'), 0));
    EXPECT_FALSE(WriteInPieces(target, std::string(1 << 20, 'y'), 1000));
  }
  EXPECT_EQ(ReadWholeFile(target), "target new");
  // The failed write took the kept file and removed it with its temporary name.
  EXPECT_EQ(AllNames(folder.Path()),
            (std::vector<std::string>{"linked.json", "other-name.json", "target.json"}));
  ASSERT_TRUE(WriteInPieces(target, "target last", 0));
  EXPECT_EQ(ReadWholeFile(target), "target last");
}
