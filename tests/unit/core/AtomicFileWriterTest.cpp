#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/Platform.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/HeldFile.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TemporaryFolder.h"

namespace fs = std::filesystem;
using rtc_test::FileSizeLimit;
using rtc_test::HeldFile;
using rtc_test::ReadWholeFile;
using rtc_test::TemporaryFolder;

namespace {

// Every name in the folder, hidden ones included: a failed write must leave no temporary file.
std::vector<std::string> AllNames(const fs::path& folder) { return rtc_test::FolderNames(folder); }

// A text of `size` bytes that tells every position apart from its neighbours.
std::string PatternText(std::size_t size, char first) {
  std::string text(size, ' ');
  for (std::size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(first + static_cast<int>(i % 23));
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

// The entries of an ACL: the owner's, one named user's, the owning group's, the mask (which
// bounds the named user and the group; its bits show as the mode's group bits) and the others'.
struct ACLBits {
  unsigned Owner;
  std::uint32_t User;
  unsigned UserBits;
  unsigned Group;
  unsigned Mask;
  unsigned Other;
};
// The owner may read and write, the user "nobody" too, the owning group only read.
constexpr ACLBits GroupReads{6, 65534, 6, 4, 6, 0};

// A POSIX ACL as the system stores it: version 2, then (tag, permissions, id) entries.
std::string StoredACL(const ACLBits& bits) {
  struct Entry {
    std::uint16_t Tag;
    std::uint16_t Permissions;
    std::uint32_t Id;
  };
  const auto permissions = [](unsigned value) { return static_cast<std::uint16_t>(value); };
  const Entry entries[] = {{0x01, permissions(bits.Owner), 0xFFFFFFFFU},
                           {0x02, permissions(bits.UserBits), bits.User},
                           {0x04, permissions(bits.Group), 0xFFFFFFFFU},
                           {0x10, permissions(bits.Mask), 0xFFFFFFFFU},
                           {0x20, permissions(bits.Other), 0xFFFFFFFFU}};
  std::string acl("\x02\0\0\0", 4);
  for (const Entry& entry : entries) {
    for (const std::uint32_t field : {std::uint32_t{entry.Tag}, std::uint32_t{entry.Permissions}})
      for (int shift = 0; shift < 16; shift += 8) acl += static_cast<char>((field >> shift) & 0xFF);
    for (int shift = 0; shift < 32; shift += 8)
      acl += static_cast<char>((entry.Id >> shift) & 0xFF);
  }
  return acl;
}

std::string AttributeOf(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  value.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return value;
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
    std::string reason;
    EXPECT_FALSE(WriteFileAtomically(
        path,
        [&big](std::ostream& stream) {
          stream << big;
          return true;
        },
        &reason));
    EXPECT_EQ(reason, "File too large");
    // The reason is known as soon as the write failed, before the file is given up.
    AtomicFileWriter open(path);
    open.Stream() << big;
    EXPECT_FALSE(open.Stream().good());
    EXPECT_EQ(open.FailureReason(), "File too large");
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

TEST(AtomicFileWriterTest, FileSetsAreWrittenWholeBeforeAnyMemberIsReplaced) {
  TemporaryFolder folder("rtc_atomic");
  const std::string shp = folder.Write("Links.shp", "old shp");
  const std::string dbf = folder.PathOf("Links.dbf");
  {
    // The second member cannot be written (no such folder): nothing is replaced.
    AtomicFileSet files;
    files.Add(shp).Stream() << "new shp";
    files.Add(folder.PathOf("missing/Links.dbf")).Stream() << "new dbf";
    EXPECT_FALSE(files.Commit());
    EXPECT_EQ(files.FailedPath(), folder.PathOf("missing/Links.dbf"));
    EXPECT_EQ(files.FailureReason(), "No such file or directory");
  }
  {
    // Given up: nothing is replaced either.
    AtomicFileSet files;
    files.Add(shp).Stream() << "new shp";
    files.Add(dbf).Stream() << "new dbf";
  }
  EXPECT_EQ(ReadWholeFile(shp), "old shp");
  EXPECT_EQ(AllNames(folder.Path()), std::vector<std::string>{"Links.shp"});

  AtomicFileSet files;
  AtomicFileWriter& first = files.Add(shp);
  first.Stream() << "new shp";
  // A member finished early keeps no descriptor and waits for the set.
  ASSERT_TRUE(first.Finish());
  files.Add(dbf).Stream() << "new dbf";
  EXPECT_EQ(ReadWholeFile(shp), "old shp");
  EXPECT_TRUE(files.Commit());
  EXPECT_TRUE(files.IsEmpty());
  EXPECT_EQ(ReadWholeFile(shp), "new shp");
  EXPECT_EQ(ReadWholeFile(dbf), "new dbf");
  EXPECT_EQ(AllNames(folder.Path()), (std::vector<std::string>{"Links.dbf", "Links.shp"}));
}

TEST(AtomicFileWriterTest, AFileSetThatFailsPartWayPutsItsEarlierMembersBack) {
  TemporaryFolder folder("rtc_atomic");
  const std::string stem = folder.PathOf("Nodes");
  rtc_test::WriteWholeFile(stem + ".shp", "old shp");
  {
    AtomicFileSet files;
    for (const char* extension : {".shp", ".shx", ".dbf"})
      files.Add(stem + extension).Stream() << "new" << extension;
    ASSERT_TRUE(files.Add(stem + ".cpg").Finish());
    // No ".shx" before; once every member is written, the ".dbf" can no longer be replaced: a
    // folder that holds a file stands there.
    folder.Write("Nodes.dbf/kept.txt", "kept");
    EXPECT_FALSE(files.Commit());
    EXPECT_EQ(files.FailedPath(), stem + ".dbf");
    EXPECT_EQ(files.FailureReason(), "Is a directory");
  }
  // The ".shp" is the old one again and the ".shx" that had no old file is gone.
  EXPECT_EQ(ReadWholeFile(stem + ".shp"), "old shp");
  EXPECT_EQ(ReadWholeFile(folder.PathOf("Nodes.dbf/kept.txt")), "kept");
  EXPECT_EQ(AllNames(folder.Path()), (std::vector<std::string>{"Nodes.dbf", "Nodes.shp"}));
}

TEST(AtomicFileWriterTest, ALinkThatNamesNoFileYetGetsTheFileWhereItPoints) {
  TemporaryFolder folder("rtc_atomic");
  fs::create_directories(folder.PathOf("elsewhere"));
  // Relative and absolute links, and a link to a link, none of whose files exists yet.
  fs::create_symlink("elsewhere/summary.csv", folder.PathOf("summary.csv"));
  fs::create_symlink(folder.PathOf("elsewhere/Timetable.json"), folder.PathOf("Timetable.json"));
  fs::create_symlink("Timetable.json", folder.PathOf("again.json"));
  for (const char* name : {"summary.csv", "again.json"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(WriteInPieces(folder.PathOf(name), name, 0));
    EXPECT_TRUE(fs::is_symlink(folder.PathOf(name)));
  }
  EXPECT_EQ(ReadWholeFile(folder.PathOf("elsewhere/summary.csv")), "summary.csv");
  EXPECT_EQ(ReadWholeFile(folder.PathOf("elsewhere/Timetable.json")), "again.json");
  EXPECT_TRUE(fs::is_symlink(folder.PathOf("Timetable.json")));

  // A link into a folder that does not exist: the write fails with the system's reason.
  fs::create_symlink("nowhere/Region.json", folder.PathOf("Region.json"));
  AtomicFileWriter file(folder.PathOf("Region.json"));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(FailedWriteMessage(file.GetPath(), file.FailureReason()),
            "Failed to write '" + folder.PathOf("Region.json") + "' - No such file or directory!");
  EXPECT_TRUE(fs::is_symlink(folder.PathOf("Region.json")));
}

TEST(AtomicFileWriterTest, EveryLengthAndWritePatternGivesTheTextExactly) {
  // Lengths about the buffer size, written in one piece, byte by byte and in odd pieces; each
  // one replaces a file of another length, longer or shorter.
  const std::vector<std::size_t> sizes = {0,     1,     4095,  4096,   4097, 65535,
                                          65536, 65537, 70000, 200001, 4097, 3};
  const std::vector<std::size_t> pieces = {0, 1, 1000, 65536};
  TemporaryFolder folder("rtc_atomic");
  const std::vector<std::string> paths = {folder.PathOf("a.json"), folder.PathOf("b.json")};
  std::size_t turn = 0;
  for (const std::size_t piece : pieces) {
    for (const std::size_t size : sizes) {
      SCOPED_TRACE(testing::Message() << "piece " << piece << ", size " << size);
      const std::string& path = paths[turn % 2];
      const std::string text = PatternText(size, static_cast<char>('A' + turn % 26));
      ++turn;
      ASSERT_TRUE(WriteInPieces(path, text, piece));
      EXPECT_EQ(ReadWholeFile(path), text);
    }
  }
  EXPECT_EQ(AllNames(folder.Path()), (std::vector<std::string>{"a.json", "b.json"}));
}

TEST(AtomicFileWriterTest, ReadersOfTheOldFilesKeepTheirBytesAcrossARunOfWrites) {
  // A folder of hourly files, each held open and mapped by a reader (and one with a second
  // name), then written again twice over, shorter and longer, in turn as a program's run does.
  TemporaryFolder folder("rtc_atomic");
  std::vector<std::string> paths;
  for (int hour = 0; hour < 12; ++hour) {
    const std::string name = "NOx_0_" + std::to_string(hour) + ".json";
    paths.push_back(folder.Write(name, PatternText(3000 + 700 * static_cast<std::size_t>(hour),
                                                   static_cast<char>('a' + hour))));
  }
  fs::create_hard_link(paths[5], folder.PathOf("other-name.json"));
  std::vector<std::unique_ptr<HeldFile>> readers;
  for (const std::string& path : paths) {
    readers.push_back(std::make_unique<HeldFile>(path));
    ASSERT_TRUE(readers.back()->IsHeld()) << path;
  }
  std::vector<std::string> last(paths.size());
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const std::size_t size = round == 0 ? 100 + 10 * i : 70000 + 3 * i;
      last[i] = PatternText(
          size, static_cast<char>('A' + (i + 7 * static_cast<std::size_t>(round)) % 26));
      ASSERT_TRUE(WriteInPieces(paths[i], last[i], 1000));
    }
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(readers[i]->ReadThroughDescriptor(), readers[i]->FirstBytes());
    EXPECT_EQ(readers[i]->ReadThroughMapping(), readers[i]->FirstBytes());
    EXPECT_EQ(ReadWholeFile(paths[i]), last[i]);
  }
  EXPECT_EQ(ReadWholeFile(folder.PathOf("other-name.json")), readers[5]->FirstBytes());
}

TEST(AtomicFileWriterTest, NothingOfAReplacedFileButItsRightsPassesToAnotherFile) {
  TemporaryFolder folder("rtc_atomic");
  const std::string first = folder.Write("NOx_0_7.json", "first old");
  const std::string second = folder.Write("NOx_0_8.json", "second old");
  if (!rtc_test::SetUserAttribute(first, "origin", "first")) {
    GTEST_SKIP() << "the file system keeps no extended attributes";
  }
  ::chmod(first.c_str(), 0640);
  // Replaced in turn, the first file's attribute goes with the old file and shows on neither
  // the new first file nor the file written after it; only the rights of each path stay.
  ASSERT_TRUE(WriteInPieces(first, "first new", 0));
  ASSERT_TRUE(WriteInPieces(second, "second new", 0));
  ASSERT_TRUE(WriteInPieces(folder.PathOf("NOx_0_9.json"), "fresh", 0));
  for (const char* name : {"NOx_0_7.json", "NOx_0_8.json", "NOx_0_9.json"}) {
    EXPECT_FALSE(rtc_test::HasUserAttribute(folder.PathOf(name), "origin")) << name;
  }
  EXPECT_EQ(fs::status(first).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ReadWholeFile(first), "first new");
  EXPECT_EQ(ReadWholeFile(second), "second new");
}

TEST(AtomicFileWriterTest, AReplacementGrantsNoOneMoreAccessThanTheOldFile) {
  TemporaryFolder folder("rtc_atomic");
  const std::string region = folder.Write("Region.json", "old");
  const std::string acl = StoredACL(GroupReads);
  if (::setxattr(region.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "the file system keeps no ACLs";
  // Under the ACL the mode's group bits are the mask's, rw-, though the owning group may only read.
  ASSERT_EQ(fs::status(region).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write);
  ASSERT_TRUE(WriteInPieces(region, "new", 0));
  EXPECT_EQ(ReadWholeFile(region), "new");
  EXPECT_EQ(AttributeOf(region, "system.posix_acl_access"), acl);

  // A folder whose default ACL gives "nobody" access to every new file: a file replaced there
  // keeps the old file's access, which had no ACL, and grants "nobody" nothing.
  fs::create_directories(folder.PathOf("shared"));
  const std::string summary = folder.Write("shared/summary.csv", "old");
  ::chmod(summary.c_str(), 0640);
  const std::string sharing = StoredACL(GroupReads);
  ASSERT_EQ(::setxattr(folder.PathOf("shared").c_str(), "system.posix_acl_default", sharing.data(),
                       sharing.size(), 0),
            0);
  ASSERT_TRUE(WriteInPieces(summary, "new", 0));
  EXPECT_EQ(AttributeOf(summary, "system.posix_acl_access"), "");
  EXPECT_EQ(fs::status(summary).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A new file there is the folder owner's to share: it takes the default.
  ASSERT_TRUE(WriteInPieces(folder.PathOf("shared/fresh.csv"), "fresh", 0));
  EXPECT_EQ(AttributeOf(folder.PathOf("shared/fresh.csv"), "system.posix_acl_access"), sharing);
}

TEST(AtomicFileWriterTest, AReplacementKeepsTheOldOwnerGroupAndSetIdBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root writes over another user's file";
  // Outputs of another user in a folder whose set-group-ID bit gives every new file the group
  // "users": each replacement is the old file's again, never root's nor the folder group's.
  struct Case {
    const char* Name;
    unsigned Owner;
    unsigned Group;
    unsigned Mode;
  };
  const Case cases[] = {{"summary.csv", 65534, 65534, 0640},
                        {"tool", 65534, 65534, 04755},
                        {"shared", 65534, 100, 02750},
                        {"own.csv", 0, 0, 0600}};
  TemporaryFolder folder("rtc_atomic");
  const std::string summary = folder.PathOf("Summary");
  fs::create_directories(summary);
  ASSERT_EQ(::chown(summary.c_str(), 0, 100), 0);
  ASSERT_EQ(::chmod(summary.c_str(), 02775), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder.Write(std::string("Summary/") + c.Name, "old");
    ASSERT_EQ(::chown(path.c_str(), c.Owner, c.Group), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.Mode), 0);
    ASSERT_TRUE(WriteInPieces(path, "new", 0));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(ReadWholeFile(path), "new");
    EXPECT_EQ(status.st_uid, c.Owner);
    EXPECT_EQ(status.st_gid, c.Group);
    EXPECT_EQ(status.st_mode & 07777U, c.Mode);
  }
  // A new file there takes the folder's group, as any new file does.
  const std::string fresh = folder.PathOf("Summary/fresh.csv");
  ASSERT_TRUE(WriteInPieces(fresh, "new", 0));
  struct stat status {};
  ASSERT_EQ(::stat(fresh.c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, 100U);
}

namespace {

// Files of other users and of "nobody" in a folder that everyone may write, replaced by "nobody"
// (a member of the group "users", 100, as well) with a text longer than the writer's buffer.
class OrdinaryUserReplacement : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can stand in for other users";
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  }
  // A file of the folder with old text, its owner, group and mode as given.
  [[nodiscard]] std::string Prepare(const char* name, uid_t owner, gid_t group,
                                    unsigned mode) const {
    const std::string path = folder.Write(name, "old");
    EXPECT_EQ(::chown(path.c_str(), owner, group), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);  // after the owner, whose change clears set-ID bits
    return path;
  }
  // Replaces each file as "nobody"; true when every write succeeded.
  [[nodiscard]] bool ReplaceAsNobody(const std::vector<std::string>& paths) const {
    return rtc_test::RunAsUser(rtc_test::NobodyUser, rtc_test::NobodyGroup, {UsersGroup}, [&] {
      bool written = true;
      for (const std::string& path : paths)
        written = WriteInPieces(path, m_newText, 1000) && written;
      return written;
    });
  }
  // The new text, its owner "nobody", its group and its mode.
  void ExpectReplaced(const std::string& path, gid_t group, unsigned mode) const {
    EXPECT_EQ(ReadWholeFile(path), m_newText);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, rtc_test::NobodyUser);
    EXPECT_EQ(status.st_gid, group);
    EXPECT_EQ(status.st_mode & 07777U, mode) << std::oct << (status.st_mode & 07777U);
  }

  static constexpr gid_t UsersGroup = 100;
  TemporaryFolder folder{"rtc_atomic"};

 private:
  const std::string m_newText = PatternText(70001, 'a');
};

TEST_F(OrdinaryUserReplacement, GrantsNoOneARightTheyLackedAndKeepsItsOwnSetIdBits) {
  struct Case {
    const char* Name;
    uid_t Owner;
    gid_t Group;
    unsigned Mode;
    gid_t NewGroup;
    unsigned NewMode;
  };
  const gid_t nobody = rtc_test::NobodyGroup;
  const Case cases[] = {
      // Root's, of the group "daemon", which may not read while the others may: owner and group
      // not kept, daemon's members are others now, who may no more than daemon could.
      {"Network.json", 0, 1, 0604, nobody, 0600},
      // Another user's that its owner may not read: as one of the others, it may not now either.
      {"Region.json", 2, 2, 0004, nobody, 0000},
      // Root's of the group "users": the group is kept, but root, now in it or among the others,
      // may only read; so may they, no more.
      {"0_8_HGV.json", 0, UsersGroup, 0475, UsersGroup, 0444},
      // Nobody's own of the group "daemon", which may not read: daemon's members, now others,
      // may not either.
      {"summary.csv", rtc_test::NobodyUser, 1, 0606, nobody, 0600},
      // Nobody's own, owner and group kept: the set-ID bits outlast the writes, which clear them.
      {"tool", rtc_test::NobodyUser, nobody, 04644, nobody, 04644},
      {"shared", rtc_test::NobodyUser, UsersGroup, 02775, UsersGroup, 02775}};
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(Prepare(c.Name, c.Owner, c.Group, c.Mode));
  ASSERT_TRUE(ReplaceAsNobody(paths));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    ExpectReplaced(paths[i], cases[i].NewGroup, cases[i].NewMode);
  }
  EXPECT_EQ(AllNames(folder.Path()).size(), paths.size());
}

TEST_F(OrdinaryUserReplacement, LimitsTheACLsGroupMaskAndOthersAlike) {
  struct Case {
    const char* Name;
    gid_t Group;
    ACLBits Old;
    gid_t NewGroup;
    ACLBits New;
  };
  const Case cases[] = {
      // Root's of the group "users", root itself only reading: the group is kept, and the group,
      // the mask (and with it the user "daemon") and the others grant no more than reading.
      {"Region.json", UsersGroup, {4, 1, 6, 6, 6, 6}, UsersGroup, {4, 1, 6, 4, 4, 4}},
      // Root's of the group "daemon", which may only read within the mask: the group gets nothing,
      // the others no more than daemon's read.
      {"Timetable.json", 1, {6, 2, 6, 6, 4, 6}, rtc_test::NobodyGroup, {6, 2, 6, 0, 4, 4}}};
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    paths.push_back(Prepare(c.Name, 0, c.Group, 0600));
    const std::string acl = StoredACL(c.Old);
    if (::setxattr(paths.back().c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
      GTEST_SKIP() << "the file system keeps no ACLs";
  }
  ASSERT_TRUE(ReplaceAsNobody(paths));
  for (std::size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    const ACLBits& bits = cases[i].New;
    ExpectReplaced(paths[i], cases[i].NewGroup, bits.Owner << 6U | bits.Mask << 3U | bits.Other);
    EXPECT_EQ(AttributeOf(paths[i], "system.posix_acl_access"), StoredACL(bits));
  }
}

}  // namespace

TEST(AtomicFileWriterTest, EveryFileSystemWrittenToIsListedForTheFlushOnce) {
  // The project on one file system, an output folder linked onto another (/dev/shm, memory).
  TemporaryFolder project("rtc_atomic");
  std::error_code error;
  const fs::path elsewhere = fs::path("/dev/shm") / fs::path(project.Path()).filename();
  if (!fs::create_directory(elsewhere, error)) GTEST_SKIP() << "no second file system here";
  struct stat first {};
  struct stat second {};
  ASSERT_EQ(::stat(project.Path().c_str(), &first), 0);
  ASSERT_EQ(::stat(elsewhere.c_str(), &second), 0);
  if (first.st_dev == second.st_dev) {
    fs::remove_all(elsewhere, error);
    GTEST_SKIP() << "/dev/shm is on the temporary folder's file system";
  }
  fs::create_symlink(elsewhere, project.PathOf("Summary"));
  fs::create_directories(project.PathOf("BaseWeek"));
  for (const char* name : {"BaseWeek/a.json", "Summary/summary.csv", "BaseWeek/b.json",
                           "Summary/again.csv", "Network.json"}) {
    ASSERT_TRUE(WriteInPieces(project.PathOf(name), name, 0)) << name;
  }
  const std::vector<std::string> folders = WrittenFileSystemFolders(project.Path());
  fs::remove_all(elsewhere, error);
  // The project folder first, then the linked folder's file system once, by the folder first
  // written there.
  EXPECT_EQ(folders, (std::vector<std::string>{project.Path(), project.PathOf("Summary")}));
}
