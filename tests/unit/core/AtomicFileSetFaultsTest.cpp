// A file set replaced where the system refuses hard links (another user's files under protected
// hard links, a file system without them), with a rename that fails part way, by root and by an
// ordinary user, whose writes clear the set-ID bits of the copies; a replacement whose
// old ACL cannot be read, or set on the new file, or whose group cannot be kept; and the rights
// every temporary file is created with. The system calls are stood in for by this test program's
// own linkat, rename, copy_file_range, fsetxattr, getxattr, fchown and open, which pass every
// call on to the C library's unless a case arms them (open only notes the rights it creates with).

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AtomicFileWriter.h"
#include "tests/common/OrdinaryUser.h"
#include "tests/common/TemporaryFolder.h"

namespace fs = std::filesystem;
using rtc_test::ReadWholeFile;
using rtc_test::TemporaryFolder;

namespace {

bool RefuseLinks = false;
bool RefuseCopies = false;
bool RefuseAttributes = false;
bool FailACLReads = false;
bool RefuseOwners = false;
int FailingRename = 0;  // the rename (counted from 1) that fails; 0: none
int RenameCount = 0;

// Every file created, by name, with the rights asked for.
struct Creation {
  std::string Name;
  unsigned Mode;
};
std::vector<Creation> Creations;

template <class Function>
Function* Next(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to,
                      int flags) noexcept {
  if (RefuseLinks) {
    errno = EPERM;
    return -1;
  }
  static auto* const next = Next<int(int, const char*, int, const char*, int)>("linkat");
  return next(fromFolder, from, toFolder, to, flags);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  if (++RenameCount == FailingRename) {
    errno = EIO;
    return -1;
  }
  static auto* const next = Next<int(const char*, const char*)>("rename");
  return next(from, to);
}

extern "C" ssize_t copy_file_range(int from, off64_t* fromOffset, int to, off64_t* toOffset,
                                   size_t size, unsigned int flags) {
  if (RefuseCopies) {
    errno = ENOSPC;
    return -1;
  }
  static auto* const next =
      Next<ssize_t(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
  return next(from, fromOffset, to, toOffset, size, flags);
}

extern "C" int fsetxattr(int descriptor, const char* name, const void* value, size_t size,
                         int flags) noexcept {
  if (RefuseAttributes) {
    errno = ENOTSUP;
    return -1;
  }
  static auto* const next = Next<int(int, const char*, const void*, size_t, int)>("fsetxattr");
  return next(descriptor, name, value, size, flags);
}

extern "C" ssize_t getxattr(const char* path, const char* name, void* value, size_t size) noexcept {
  if (FailACLReads && std::strcmp(name, "system.posix_acl_access") == 0) {
    errno = EIO;
    return -1;
  }
  static auto* const next = Next<ssize_t(const char*, const char*, void*, size_t)>("getxattr");
  return next(path, name, value, size);
}

extern "C" int fchown(int descriptor, uid_t owner, gid_t group) noexcept {
  if (RefuseOwners) {
    errno = EPERM;
    return -1;
  }
  static auto* const next = Next<int(int, uid_t, gid_t)>("fchown");
  return next(descriptor, owner, group);
}

extern "C" int open(const char* path, int flags, ...) {
  unsigned mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, unsigned);
    va_end(arguments);
    Creations.push_back({fs::path(path).filename().string(), mode});
  }
  static auto* const next = Next<int(const char*, int, ...)>("open");
  return next(path, flags, mode);
}

namespace {

struct Faults {
  bool Links;
  bool Copies;
  int Rename;
};

// EventPlan's three files, each with old text and its own rights, replaced as a set under
// `faults`. Answers the set's message ("" when it was committed).
std::string ReplaceTimetable(const TemporaryFolder& folder, const Faults& faults) {
  AtomicFileSet files;
  for (const char* name : {"Network.json", "Region.json", "Timetable.json"})
    files.Add(folder.PathOf(name)).Stream() << "new " << name;
  RefuseLinks = faults.Links;
  RefuseCopies = faults.Copies;
  FailingRename = faults.Rename;
  RenameCount = 0;
  const bool committed = files.Commit();
  RefuseLinks = RefuseCopies = false;
  FailingRename = 0;
  return committed ? std::string() : files.FailureMessage();
}

class RefusedLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Network.json", "Region.json", "Timetable.json"}) {
      const std::string path = folder.Write(name, std::string("old ") + name);
      ::chmod(path.c_str(), 0640);
      // Another user's old files, as where the system protects hard links.
      if (::geteuid() == 0) {
        ASSERT_EQ(::chown(path.c_str(), Nobody, Nobody), 0);
      }
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), OldTimes, 0), 0);
    }
  }
  // Bytes, rights, owner and modification time: the whole old file.
  void ExpectOld(const char* name) const {
    SCOPED_TRACE(name);
    EXPECT_EQ(Text(name), std::string("old ") + name);
    EXPECT_EQ(Rights(name), OldRights);
    struct stat status {};
    ASSERT_EQ(::stat(folder.PathOf(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, OldTimes[1].tv_sec);
    if (::geteuid() == 0) {
      EXPECT_EQ(status.st_uid, Nobody);
      EXPECT_EQ(status.st_gid, Nobody);
    }
  }
  [[nodiscard]] std::string Text(const char* name) const {
    return ReadWholeFile(folder.PathOf(name));
  }
  [[nodiscard]] std::vector<std::string> Names() const {
    return rtc_test::FolderNames(folder.Path());
  }
  [[nodiscard]] fs::perms Rights(const char* name) const {
    return fs::status(folder.PathOf(name)).permissions() & fs::perms::all;
  }

  static constexpr fs::perms OldRights =
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  static constexpr unsigned Nobody = 65534;
  // 2020-01-01 00:00 UTC.
  static constexpr timespec OldTimes[2] = {{1577836800, 0}, {1577836800, 0}};

  TemporaryFolder folder{"rtc_set_faults"};
  const std::vector<std::string> m_names{"Network.json", "Region.json", "Timetable.json"};
};

TEST_F(RefusedLinks, CopiesOfTheOldMembersPutTheSetBack) {
  // The third rename fails after two members were replaced: both come back from their copies,
  // with their bytes, rights, owner and time, and no hidden name is left.
  EXPECT_EQ(ReplaceTimetable(folder, {true, false, 3}),
            "Failed to write '" + folder.PathOf("Timetable.json") + "' - Input/output error!");
  for (const char* name : {"Network.json", "Region.json", "Timetable.json"}) ExpectOld(name);
  EXPECT_EQ(Names(), m_names);

  // Without a failure the set is replaced and the copies go.
  EXPECT_EQ(ReplaceTimetable(folder, {true, false, 0}), "");
  for (const char* name : {"Network.json", "Region.json", "Timetable.json"})
    EXPECT_EQ(Text(name), std::string("new ") + name);
  EXPECT_EQ(Names(), m_names);
}

TEST_F(RefusedLinks, ASetThatCannotBePutBackNamesItsNewAndOldMembers) {
  // Neither links nor copies (no room): the replace goes on, and when the third rename fails the
  // two members already replaced stay new; the message says which are new and which old.
  EXPECT_EQ(ReplaceTimetable(folder, {true, true, 3}),
            "Failed to write '" + folder.PathOf("Timetable.json") +
                "' - Input/output error! The set is left mixed - new: '" +
                folder.PathOf("Network.json") + "', '" + folder.PathOf("Region.json") +
                "'; old: '" + folder.PathOf("Timetable.json") + "' - it must be written again!");
  EXPECT_EQ(Text("Network.json"), "new Network.json");
  EXPECT_EQ(Text("Region.json"), "new Region.json");
  EXPECT_EQ(Text("Timetable.json"), "old Timetable.json");
  EXPECT_EQ(Names(), m_names);

  // The first rename failing leaves nothing new: the set stands as it was, and says no more.
  EXPECT_EQ(ReplaceTimetable(folder, {true, true, 1}),
            "Failed to write '" + folder.PathOf("Network.json") + "' - Input/output error!");
  EXPECT_EQ(Text("Timetable.json"), "old Timetable.json");
}

TEST_F(RefusedLinks, AnOrdinaryUsersSetIdMembersKeepTheirBitsPutBackOrReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can stand in for another user";
  // Nobody's own members, replaced by nobody: the writes of the copies and of the new members
  // clear their set-ID bits, which they get back after them.
  const unsigned modes[] = {04644, 02775, 06755};
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0777), 0);
  for (std::size_t i = 0; i < m_names.size(); ++i)
    ASSERT_EQ(::chmod(folder.PathOf(m_names[i]).c_str(), modes[i]), 0);
  const auto expectModes = [&](const char* text) {
    for (std::size_t i = 0; i < m_names.size(); ++i) {
      SCOPED_TRACE(m_names[i]);
      EXPECT_EQ(Text(m_names[i].c_str()), text + m_names[i]);
      struct stat status {};
      ASSERT_EQ(::stat(folder.PathOf(m_names[i]).c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777U, modes[i]);
      EXPECT_EQ(status.st_uid, Nobody);
    }
  };
  // The third rename fails: the first two members come back from their copies.
  const std::string failure =
      "Failed to write '" + folder.PathOf("Timetable.json") + "' - Input/output error!";
  ASSERT_TRUE(rtc_test::RunAsUser(Nobody, Nobody, {}, [&] {
    return ReplaceTimetable(folder, {true, false, 3}) == failure;
  }));
  expectModes("old ");
  for (const char* name : {"Network.json", "Region.json"}) {
    struct stat status {};
    ASSERT_EQ(::stat(folder.PathOf(name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mtim.tv_sec, OldTimes[1].tv_sec) << name;
  }
  EXPECT_EQ(Names(), m_names);
  ASSERT_TRUE(rtc_test::RunAsUser(Nobody, Nobody, {}, [&] {
    return ReplaceTimetable(folder, {true, false, 0}).empty();
  }));
  expectModes("new ");
  EXPECT_EQ(Names(), m_names);
}

}  // namespace

namespace {

// The owner may read and write, the user "nobody" too, the owning group only read; the mask
// (rw-) shows as the mode's group bits. Stored as the system keeps it: version 2, then (tag,
// permissions, id) entries.
const std::string GroupReadsACL(
    "\x02\0\0\0"
    "\x01\0\x06\0\xff\xff\xff\xff"
    "\x02\0\x06\0\xfe\xff\0\0"
    "\x04\0\x04\0\xff\xff\xff\xff"
    "\x10\0\x06\0\xff\xff\xff\xff"
    "\x20\0\0\0\xff\xff\xff\xff",
    44);
constexpr const char* AccessACLName = "system.posix_acl_access";

// Gives the file GroupReadsACL; false where the file system keeps no ACLs.
bool SetGroupReadsACL(const std::string& path) {
  return ::setxattr(path.c_str(), AccessACLName, GroupReadsACL.data(), GroupReadsACL.size(), 0) ==
         0;
}

// The access ACL of a file as the system stores it; empty when it has none.
std::string ACLOf(const std::string& path) {
  std::string acl(256, '\0');
  const ssize_t size = ::getxattr(path.c_str(), AccessACLName, acl.data(), acl.size());
  acl.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return acl;
}

// Replaces the file at `path` with the text "new"; false when the write failed, `reason` (when
// given) then saying why.
bool WriteNew(const std::string& path, std::string* reason = nullptr) {
  return WriteFileAtomically(
      path,
      [](std::ostream& stream) {
        stream << "new";
        return stream.good();
      },
      reason);
}

TEST(RefusedACL, TheOwningGroupKeepsWhatItsOwnEntryGrantsNotTheMask) {
  TemporaryFolder folder("rtc_set_faults");
  const std::string region = folder.Write("Region.json", "old");
  if (!SetGroupReadsACL(region)) GTEST_SKIP() << "the file system keeps no ACLs";
  ASSERT_EQ(fs::status(region).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write);
  RefuseAttributes = true;
  const bool written = WriteNew(region);
  RefuseAttributes = false;
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadWholeFile(region), "new");
  // Without the ACL, the mode's group bits would grant the group the mask's write: they take the
  // group's own read instead, and no one else gains.
  EXPECT_EQ(fs::status(region).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ACLOf(region), "");
}

TEST(PrivateTemporaries, AFileThatReplacesAnotherIsCreatedForItsOwnerAlone) {
  // Under a umask that takes nothing away, a replacement's temporary file and the copies of a
  // set's old members are created for the owner alone, and take the old rights only afterwards;
  // a file that replaces nothing is created as any new file is.
  TemporaryFolder folder("rtc_set_faults");
  for (const char* name : {"Network.json", "Region.json", "Timetable.json", "summary.csv"}) {
    const std::string path = folder.Write(name, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  }
  const mode_t umask = ::umask(0);
  Creations.clear();
  const bool written = WriteNew(folder.PathOf("summary.csv"));
  const bool fresh = WriteNew(folder.PathOf("fresh.csv"));
  const std::string setMessage = ReplaceTimetable(folder, {true, false, 0});
  const std::vector<Creation> creations = Creations;
  ::umask(umask);
  ASSERT_TRUE(written && fresh);
  ASSERT_EQ(setMessage, "");
  // The summary, then the new file, then per member of the set its temporary file and its copy.
  ASSERT_EQ(creations.size(), 8U);
  for (const Creation& creation : creations) {
    SCOPED_TRACE(creation.Name);
    EXPECT_NE(creation.Name.find(".tmp"), std::string::npos);
    EXPECT_EQ(creation.Mode, creation.Name.rfind(".fresh.csv", 0) == 0 ? 0666U : 0600U);
  }
  for (const char* name : {"Network.json", "Region.json", "Timetable.json", "summary.csv"})
    EXPECT_EQ(fs::status(folder.PathOf(name)).permissions() & fs::perms::all, fs::perms(0644))
        << name;
}

TEST(UnreadableACL, FailsTheWriteAndLeavesTheOldFile) {
  // Only "no ACL" and "not supported" mean none: an ACL that cannot be read may grant anything,
  // and a new file without it could grant the owning group the mask's rights.
  TemporaryFolder folder("rtc_set_faults");
  const std::string summary = folder.Write("summary.csv", "old");
  if (!SetGroupReadsACL(summary)) GTEST_SKIP() << "the file system keeps no ACLs";
  FailACLReads = true;
  std::string reason;
  const bool written = WriteNew(summary, &reason);
  AtomicFileSet set;
  set.Add(folder.PathOf("fresh.csv")).Stream() << "new";
  set.Add(summary).Stream() << "new";
  const bool committed = set.Commit();
  FailACLReads = false;
  EXPECT_FALSE(written);
  EXPECT_EQ(reason, "Input/output error");
  EXPECT_FALSE(committed);
  EXPECT_EQ(set.FailureMessage(), "Failed to write '" + summary + "' - Input/output error!");
  EXPECT_EQ(ReadWholeFile(summary), "old");
  EXPECT_EQ(ACLOf(summary), GroupReadsACL);
  EXPECT_EQ(rtc_test::FolderNames(folder.Path()), std::vector<std::string>{"summary.csv"});
}

TEST(RefusedOwners, AGroupThatCannotBeKeptGetsNoRightsAndNoSetIdBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file another user's group";
  TemporaryFolder folder("rtc_set_faults");
  const std::string plain = folder.Write("plain.csv", "old");
  const std::string shared = folder.Write("shared.csv", "old");
  for (const std::string& path : {plain, shared}) ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(plain.c_str(), 02664), 0);
  if (!SetGroupReadsACL(shared)) GTEST_SKIP() << "the file system keeps no ACLs";
  // The new files stay root's: the old group's rights would go to root's group.
  RefuseOwners = true;
  bool written = true;
  for (const std::string& path : {plain, shared}) written = written && WriteNew(path);
  RefuseOwners = false;
  ASSERT_TRUE(written);
  struct stat status {};
  ASSERT_EQ(::stat(plain.c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, 0U);
  EXPECT_EQ(status.st_mode & 07777U, 0604U);
  // Under the ACL the owning group's own entry grants nothing; "nobody" keeps its entry.
  std::string expected = GroupReadsACL;
  expected[4 + 2 * 8 + 2] = '\0';
  EXPECT_EQ(ACLOf(shared), expected);
  EXPECT_EQ(rtc_test::FolderNames(folder.Path()),
            (std::vector<std::string>{"plain.csv", "shared.csv"}));
}

}  // namespace
