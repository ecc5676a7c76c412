// A file set replaced where the system refuses hard links (another user's files under protected
// hard links, a file system without them), with a rename that fails part way; and a replacement
// whose old ACL cannot be set on the new file. The system calls are stood in for by this test
// program's own linkat, rename, copy_file_range and fsetxattr, which pass every call on to the C
// library's unless a case arms them.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/AtomicFileWriter.h"
#include "tests/common/TemporaryFolder.h"

namespace fs = std::filesystem;
using rtc_test::ReadWholeFile;
using rtc_test::TemporaryFolder;

namespace {

bool RefuseLinks = false;
bool RefuseCopies = false;
bool RefuseAttributes = false;
int FailingRename = 0;  // the rename (counted from 1) that fails; 0: none
int RenameCount = 0;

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
      folder.Write(name, std::string("old ") + name);
      ::chmod(folder.PathOf(name).c_str(), 0640);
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

  TemporaryFolder folder{"rtc_set_faults"};
  const std::vector<std::string> m_names{"Network.json", "Region.json", "Timetable.json"};
};

constexpr fs::perms OldRights =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;

TEST_F(RefusedLinks, CopiesOfTheOldMembersPutTheSetBack) {
  // The third rename fails after two members were replaced: both come back from their copies,
  // with their bytes and rights, and no hidden name is left.
  EXPECT_EQ(ReplaceTimetable(folder, {true, false, 3}),
            "Failed to write '" + folder.PathOf("Timetable.json") + "' - Input/output error!");
  for (const char* name : {"Network.json", "Region.json", "Timetable.json"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Text(name), std::string("old ") + name);
    EXPECT_EQ(Rights(name), OldRights);
  }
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

TEST(RefusedACL, TheOwningGroupKeepsWhatItsOwnEntryGrantsNotTheMask) {
  TemporaryFolder folder("rtc_set_faults");
  const std::string region = folder.Write("Region.json", "old");
  if (::setxattr(region.c_str(), "system.posix_acl_access", GroupReadsACL.data(),
                 GroupReadsACL.size(), 0) != 0)
    GTEST_SKIP() << "the file system keeps no ACLs";
  ASSERT_EQ(fs::status(region).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write);
  RefuseAttributes = true;
  const bool written = WriteFileAtomically(region, [](std::ostream& stream) {
    stream << "new";
    return stream.good();
  });
  RefuseAttributes = false;
  ASSERT_TRUE(written);
  EXPECT_EQ(ReadWholeFile(region), "new");
  // Without the ACL, the mode's group bits would grant the group the mask's write: they take the
  // group's own read instead, and no one else gains.
  EXPECT_EQ(fs::status(region).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_LT(::getxattr(region.c_str(), "system.posix_acl_access", nullptr, 0), 0);
}

}  // namespace
