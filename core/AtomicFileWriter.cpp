#include "core/AtomicFileWriter.h"

#include "core/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>

namespace {

std::atomic<std::uint32_t> TemporaryCounter{0};

// "<folder>/.<name>.tmp<pid>-<n>": in the target's own folder (a rename never crosses file
// systems), hidden from the folder listings, and unique within the machine.
std::string TemporaryNameBeside(const std::string& path) {
  const std::size_t separator = path.find_last_of('/');
  const std::size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
  std::string temporary(path, 0, nameStart);
  temporary += '.';
  temporary.append(path, nameStart);
  temporary += ".tmp";
  temporary += std::to_string(static_cast<long long>(::getpid()));
  temporary += '-';
  temporary += std::to_string(TemporaryCounter.fetch_add(1));
  return temporary;
}

// The access ACL of a file as the system stores it ("system.posix_acl_access": a 4-byte version,
// then 8-byte entries of tag, permissions and id).
constexpr const char* AccessACLName = "system.posix_acl_access";
constexpr std::size_t ACLHeaderSize = 4;
constexpr std::size_t ACLEntrySize = 8;
constexpr unsigned ACLUserObject = 0x01;
constexpr unsigned ACLGroupObject = 0x04;
constexpr unsigned ACLMask = 0x10;
constexpr unsigned ACLOther = 0x20;

// The access ACL of the file at `path` in `acl` (empty when it has none, or its file system keeps
// none). 0, or the errno of a read that failed otherwise: an ACL that cannot be read may grant
// anything, so it is not taken for none.
int ReadAccessACL(const std::string& path, std::string& acl) {
  acl.clear();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t size = ::getxattr(path.c_str(), AccessACLName, nullptr, 0);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
    if (size == 0) return 0;
    acl.resize(static_cast<std::size_t>(size));
    const ssize_t read = ::getxattr(path.c_str(), AccessACLName, acl.data(), acl.size());
    if (read >= 0) {
      acl.resize(static_cast<std::size_t>(read));
      return 0;
    }
    acl.clear();
    if (errno == ENODATA || errno == ENOTSUP) return 0;  // removed meanwhile
    if (errno != ERANGE) return errno;                   // ERANGE: grown meanwhile
  }
  return ERANGE;
}

// Visits the tag and the permission bytes of every entry of a stored ACL (a const text gives
// them to read, a text of one's own to change).
template <class Text, class Visit>
void ForEachACLEntry(Text& acl, Visit&& visit) {
  for (std::size_t at = ACLHeaderSize; at + ACLEntrySize <= acl.size(); at += ACLEntrySize) {
    const auto byte = [&](std::size_t i) {
      return unsigned{static_cast<unsigned char>(acl[at + i])};
    };
    visit(byte(0) | (byte(1) << 8U), &acl[at + 2]);
  }
}

// What the owner and the owning group of a file may do: the mode's bits or, under an ACL, the
// owner's entry and the owning group's own entry within the mask (the mode's group bits then stand
// for the mask).
struct OwnerAndGroupBits {
  unsigned Owner;
  unsigned Group;
};
OwnerAndGroupBits OwnerAndGroupBitsOf(const std::string& acl, unsigned mode) {
  if (acl.empty()) return {(mode >> 6U) & 07U, (mode >> 3U) & 07U};
  OwnerAndGroupBits bits{0, 0};  // every ACL has both entries; none grants nothing
  unsigned mask = 07;
  ForEachACLEntry(acl, [&](unsigned tag, const char* permissions) {
    const unsigned entry = unsigned{static_cast<unsigned char>(*permissions)} & 07U;
    if (tag == ACLUserObject) bits.Owner = entry;
    if (tag == ACLGroupObject) bits.Group = entry;
    if (tag == ACLMask) mask = entry;
  });
  bits.Group &= mask;
  return bits;
}

// The most that each class of a replacement may grant, so that no one but its new owner gains a
// right: an old owner that cannot be kept falls into the new file's group, a named entry (which
// the mask bounds) or the others, so none of them grants more than the old owner had; the members
// of an old group that cannot be kept fall into the others, which then grant no more than that
// group had, and the new file's group, which had no rights, gets none.
struct ClassLimits {
  unsigned Group = 07;  // the owning group's own entry; the mode's group bits without an ACL
  unsigned Mask = 07;
  unsigned Other = 07;
};
ClassLimits LimitsOfReplacement(bool ownerKept, bool groupKept, const OwnerAndGroupBits& old) {
  ClassLimits limits;
  if (!ownerKept) limits.Group = limits.Mask = limits.Other = old.Owner;
  if (!groupKept) {
    limits.Group = 0;
    limits.Other &= old.Group;
  }
  return limits;
}

// The permission bits `mode` within the limits (its group bits the owning group's, as without an
// ACL).
unsigned LimitedMode(unsigned mode, const ClassLimits& limits) {
  return (mode & ~077U) | (mode & (limits.Group << 3U)) | (mode & limits.Other);
}

// A stored ACL within the limits: its owning group's, mask and others' entries.
void LimitACL(std::string& acl, const ClassLimits& limits) {
  ForEachACLEntry(acl, [&](unsigned tag, char* permissions) {
    unsigned limit = 07;
    if (tag == ACLGroupObject) limit = limits.Group;
    if (tag == ACLMask) limit = limits.Mask;
    if (tag == ACLOther) limit = limits.Other;
    permissions[0] = static_cast<char>(static_cast<unsigned char>(permissions[0]) & limit);
  });
}

// Removes an ACL from the open file; 0 when it has none now, else the errno.
int RemoveACL(int descriptor) {
  if (::fremovexattr(descriptor, AccessACLName) == 0) return 0;
  return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
}

// Gives the new file at `descriptor`, created with owner-only rights, the access of the file
// `path` (`old` its status) that it replaces: its owner and group, its permission bits and its
// access ACL, so that a replacement grants no one more than the old file did (nor less, where
// owner and group are kept). 0, or the errno of what failed; the file then still grants only its
// owner.
//
// The owner and group are kept where the system allows (root always; an owner only a group it
// belongs to), before the mode, since a change of owner clears the set-ID bits. Where one cannot
// be kept, the classes that its people fall into are limited to what they had
// (LimitsOfReplacement). The set-ID bits pass only with both owner and group, and not here:
// `setIdBits` takes them for the caller to give after the file's last write, which clears them
// unless the writer is root. An ACL that the folder's default gave the new file goes first; where
// the old ACL then cannot be set, the owning group's bits come from its own entry rather than
// from the mask, which the mode's group bits stand for under an ACL.
int TakeAccessOf(int descriptor, const std::string& path, const struct stat& old,
                 unsigned& setIdBits) {
  std::string acl;
  if (const int error = ReadAccessACL(path, acl); error != 0) return error;
  struct stat own {};
  if (::fstat(descriptor, &own) != 0) return errno;
  bool ownerKept = own.st_uid == old.st_uid;
  bool groupKept = own.st_gid == old.st_gid;
  if (!ownerKept && ::fchown(descriptor, old.st_uid, old.st_gid) == 0) ownerKept = groupKept = true;
  if (!groupKept) groupKept = ::fchown(descriptor, static_cast<uid_t>(-1), old.st_gid) == 0;
  const ClassLimits limits =
      LimitsOfReplacement(ownerKept, groupKept, OwnerAndGroupBitsOf(acl, old.st_mode));
  const unsigned int mode = LimitedMode(old.st_mode & 01777U, limits);
  setIdBits = ownerKept && groupKept ? old.st_mode & (S_ISUID | S_ISGID) : 0U;
  LimitACL(acl, limits);
  if (const int error = RemoveACL(descriptor); error != 0) return error;
  if (acl.empty()) {
    static_cast<void>(::fchmod(descriptor, mode));
    return 0;
  }
  if (::fsetxattr(descriptor, AccessACLName, acl.data(), acl.size(), 0) == 0) {
    // The ACL set the permission bits it stands for; the sticky bit is the mode's.
    if ((mode & S_ISVTX) != 0 && ::fstat(descriptor, &own) == 0)
      static_cast<void>(::fchmod(descriptor, (own.st_mode & 0777U) | S_ISVTX));
    return 0;
  }
  if (const int error = RemoveACL(descriptor); error != 0) return error;
  static_cast<void>(
      ::fchmod(descriptor, (mode & ~070U) | (OwnerAndGroupBitsOf(acl, mode).Group << 3U)));
  return 0;
}

// Gives the open file the set-ID bits that TakeAccessOf let pass, after its last write: a write
// by anyone but root clears them. A file that cannot take them stays without, narrower than the
// old file, not failed.
void GiveSetIdBits(int descriptor, unsigned bits) {
  struct stat own {};
  if (bits != 0 && ::fstat(descriptor, &own) == 0)
    static_cast<void>(::fchmod(descriptor, (own.st_mode & 07777U) | bits));
}

// Creates a new file under a fresh temporary name beside `path` (never one that exists), open
// for writing. A file that replaces nothing (`old` null) gets the rights a new file gets there;
// one that replaces the file at `path` is created for its owner alone, whatever the umask and the
// folder's default ACL, and given the old file's access (`old` its status) before anything is
// written to it, all but the set-ID bits, which `setIdBits` takes for GiveSetIdBits after the
// last write (0 for a file that replaces nothing). Answers its descriptor and sets `temporary` to
// its name; -1 on failure, errno telling why (no file is then left).
int CreateTemporaryBeside(const std::string& path, const struct stat* old, std::string& temporary,
                          unsigned& setIdBits) {
  setIdBits = 0;
  if (path.empty() || path.back() == '/') {
    errno = EISDIR;
    return -1;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryNameBeside(path);
    const int descriptor =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, old != nullptr ? 0600 : 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (old != nullptr) {
      if (const int error = TakeAccessOf(descriptor, path, *old, setIdBits); error != 0) {
        ::close(descriptor);
        static_cast<void>(::unlink(name.c_str()));
        errno = error;
        return -1;
      }
    }
    temporary = std::move(name);
    return descriptor;
  }
  return -1;
}

// The folder part of a path ("" for a bare name, "/" for a file at the root).
std::string FolderOf(const std::string& path) {
  const std::size_t separator = path.find_last_of('/');
  if (separator == std::string::npos) return {};
  return path.substr(0, separator == 0 ? 1 : separator);
}

void RemoveQuietly(const std::string& path) {
  if (!path.empty()) static_cast<void>(std::remove(path.c_str()));
}

// A second, hidden name beside `path` for what stands there (a link is linked itself, not what it
// names). Empty when none could be made (a file system without hard links, a file of another
// user's where the system protects hard links).
std::string LinkBeside(const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryNameBeside(path);
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), 0) == 0) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

// Writes all `size` bytes of `data` to `descriptor`: 0, or the errno of the write that failed.
int WriteWhole(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error is a full device.
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Copies the open file `from` into `to` from its start: in the kernel where it can, else
// through a buffer.
bool CopyBytes(int from, int to) {
  for (;;) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
    if (copied == 0) return true;
    if (copied > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    break;
  }
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(from, buffer.get(), std::size_t{1} << 20);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (WriteWhole(to, buffer.get(), static_cast<std::size_t>(got)) != 0) return false;
  }
}

// A hidden copy beside `path` of the plain file or link that stands there, where no second name
// can be linked to it: the old file as it was, with its owner, group, access and modification
// time, so that putting it back restores the file whole. Empty when none could be made (no room,
// no right to read).
std::string CopyBeside(const std::string& path) {
  struct stat old {};
  if (::lstat(path.c_str(), &old) != 0) return {};
  const timespec times[2] = {old.st_atim, old.st_mtim};
  if (S_ISLNK(old.st_mode)) {
    // The same text: a link beside it names what the link names.
    std::string destination(static_cast<std::size_t>(std::max<off_t>(old.st_size, 255)) + 1, '\0');
    const ssize_t length = ::readlink(path.c_str(), destination.data(), destination.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= destination.size()) return {};
    destination.resize(static_cast<std::size_t>(length));
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = TemporaryNameBeside(path);
      if (::symlink(destination.c_str(), name.c_str()) == 0) {
        // A link has no rights of its own; its owner and time are kept where the system allows.
        static_cast<void>(::lchown(name.c_str(), old.st_uid, old.st_gid));
        static_cast<void>(::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW));
        return name;
      }
      if (errno != EEXIST) return {};
    }
    return {};
  }
  if (!S_ISREG(old.st_mode)) return {};
  const int from = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (from < 0) return {};
  std::string name;
  unsigned setIdBits = 0;
  const int to = CreateTemporaryBeside(path, &old, name, setIdBits);
  // The set-ID bits after the bytes, whose writes clear them, and the time last, since the copy's
  // own writes set it.
  bool copied = to >= 0 && CopyBytes(from, to);
  if (copied) GiveSetIdBits(to, setIdBits);
  copied = copied && ::futimens(to, times) == 0;
  const bool closed = to >= 0 && ::close(to) == 0;
  ::close(from);
  if (copied && closed) return name;
  RemoveQuietly(name);
  return {};
}

// Where a link that names no file yet points: its destination, followed through further links,
// each read relative to the folder of the link that names it. Empty when the chain does not end.
std::string LinkDestination(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    std::string destination(static_cast<std::size_t>(std::max<off_t>(status.st_size, 255)) + 1,
                            '\0');
    const ssize_t length = ::readlink(current.c_str(), destination.data(), destination.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= destination.size()) return {};
    destination.resize(static_cast<std::size_t>(length));
    if (destination.front() != '/') {
      const std::size_t separator = current.find_last_of('/');
      if (separator != std::string::npos) destination.insert(0, current, 0, separator + 1);
    }
    current = std::move(destination);
  }
  return {};
}

}  // namespace

// ---- The stream buffer -------------------------------------------------------------

namespace atomic_file_detail {

namespace {
// Large enough that a write call costs little beside the bytes it carries.
constexpr std::size_t BufferSize = std::size_t{1} << 16;
}  // namespace

FileDescriptorBuffer::~FileDescriptorBuffer() { Abandon(); }

void FileDescriptorBuffer::Attach(int descriptor, unsigned setIdBits) {
  Abandon();
  if (!m_buffer) {
    try {
      m_buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    } catch (const std::bad_alloc&) {
      ::close(descriptor);
      m_errno = ENOMEM;
      return;
    }
  }
  m_descriptor = descriptor;
  m_setIdBits = setIdBits;
  m_failed = false;
  m_errno = 0;
  setp(m_buffer.get(), m_buffer.get() + BufferSize);
}

void FileDescriptorBuffer::Fail(int error) {
  if (!m_failed) m_errno = error;
  m_failed = true;
}

bool FileDescriptorBuffer::WriteAll(const char* data, std::size_t size) {
  const int error = WriteWhole(m_descriptor, data, size);
  if (error != 0) Fail(error);
  return error == 0;
}

bool FileDescriptorBuffer::WriteBuffer() {
  if (!WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()))) return false;
  setp(m_buffer.get(), m_buffer.get() + BufferSize);
  return true;
}

FileDescriptorBuffer::int_type FileDescriptorBuffer::overflow(int_type c) {
  if (m_descriptor < 0 || m_failed) return traits_type::eof();
  if (pptr() == epptr() && !WriteBuffer()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize FileDescriptorBuffer::xsputn(const char* text, std::streamsize count) {
  if (m_descriptor < 0 || m_failed || count <= 0) return 0;
  const auto total = static_cast<std::size_t>(count);
  std::size_t done = 0;
  while (done < total) {
    const std::size_t left = total - done;
    if (pptr() == pbase() && left >= BufferSize) {
      // Whole buffers straight from the caller's text, without a copy.
      const std::size_t whole = left - left % BufferSize;
      if (!WriteAll(text + done, whole)) return static_cast<std::streamsize>(done);
      done += whole;
      continue;
    }
    const std::size_t take = std::min(static_cast<std::size_t>(epptr() - pptr()), left);
    std::memcpy(pptr(), text + done, take);
    pbump(static_cast<int>(take));
    done += take;
    if (pptr() == epptr() && !WriteBuffer()) return static_cast<std::streamsize>(done - take);
  }
  return count;
}

bool FileDescriptorBuffer::Finish() {
  if (m_descriptor < 0) return false;
  const bool good = !m_failed && WriteBuffer();
  if (good) GiveSetIdBits(m_descriptor, m_setIdBits);
  if (::close(m_descriptor) != 0) Fail(errno);
  m_descriptor = -1;
  setp(nullptr, nullptr);
  // A finished file may wait long for its set: it keeps no buffer meanwhile.
  m_buffer.reset();
  return good && !m_failed;
}

void FileDescriptorBuffer::Abandon() {
  if (m_descriptor >= 0) ::close(m_descriptor);
  m_descriptor = -1;
  setp(nullptr, nullptr);
}

}  // namespace atomic_file_detail

// ---- The writer --------------------------------------------------------------------

AtomicFileWriter::AtomicFileWriter(std::string path, LinkAtPath link)
    : m_path(std::move(path)), m_stream(&m_buffer) {
  struct stat own {};
  const bool isLink = ::lstat(m_path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
  // Told to, the link itself is the entry replaced, and whatever it names stays as it is: the new
  // file takes a new file's rights and is renamed over the link.
  const bool replaceLink = isLink && link == LinkAtPath::Replace;
  struct stat status {};
  const bool exists = !replaceLink && !m_path.empty() && ::stat(m_path.c_str(), &status) == 0;
  if (exists && !S_ISREG(status.st_mode)) {
    // A device, a pipe or a folder is not replaced: written directly (a folder fails to open).
    OpenDirectly();
    return;
  }
  if (isLink && !replaceLink) {
    // A link keeps pointing at the file it names: that file is replaced, not the link. A link
    // that names no file yet gets the new file where it points.
    if (!exists) {
      m_target = LinkDestination(m_path);
      if (m_target.empty()) {
        NoteFailure(ELOOP);
        m_stream.setstate(std::ios::failbit);
        m_state = State::GivenUp;
        return;
      }
    } else if (char* resolved = ::realpath(m_path.c_str(), nullptr); resolved != nullptr) {
      m_target = resolved;
      std::free(resolved);
    }
  }
  if (m_target.empty()) m_target = m_path;
  OpenTemporary(exists ? &status : nullptr);
}

void AtomicFileWriter::NoteFailure(int error) {
  if (m_reason.empty() && error != 0) m_reason = std::system_category().message(error);
}

void AtomicFileWriter::OpenDirectly() {
  const int descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) NoteFailure(errno);
  if (descriptor >= 0) m_buffer.Attach(descriptor);
  if (!IsOpen()) {
    NoteFailure(m_buffer.FailedErrno());
    m_stream.setstate(std::ios::failbit);
    m_state = State::GivenUp;
  }
}

// A new file under a fresh temporary name beside the target, with the rights a new file gets or,
// when it replaces the file whose status is `old`, that file's owner and access.
void AtomicFileWriter::OpenTemporary(const struct stat* old) {
  std::string temporary;
  unsigned setIdBits = 0;
  const int descriptor = CreateTemporaryBeside(m_target, old, temporary, setIdBits);
  if (descriptor < 0) {
    NoteFailure(errno);
  } else {
    m_temporaryPath = std::move(temporary);
    m_buffer.Attach(descriptor, setIdBits);
  }
  if (!IsOpen()) {
    NoteFailure(m_buffer.FailedErrno());
    RemoveQuietly(m_temporaryPath);
    m_temporaryPath.clear();
    m_stream.setstate(std::ios::failbit);
    m_state = State::GivenUp;
  }
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Finish() {
  if (m_state == State::Finished) return true;
  if (m_state != State::Open) return false;
  const bool streamGood = m_stream.good();
  const bool closed = m_buffer.Finish();
  if (!closed) NoteFailure(m_buffer.FailedErrno());
  if (!streamGood || !closed) {
    RemoveQuietly(m_temporaryPath);
    m_state = State::GivenUp;
    return false;
  }
  m_state = State::Finished;
  return true;
}

bool AtomicFileWriter::MoveIntoPlace() {
  if (m_state != State::Finished) return false;
  if (!m_temporaryPath.empty() && std::rename(m_temporaryPath.c_str(), m_target.c_str()) != 0) {
    NoteFailure(errno);
    return false;
  }
  m_state = State::Placed;
  // Its file system is flushed before the program reports success.
  if (!m_temporaryPath.empty()) NoteWrittenFolder(FolderOf(m_target));
  return true;
}

bool AtomicFileWriter::Commit() {
  if (!Finish()) return false;
  if (MoveIntoPlace()) return true;
  Discard();
  return false;
}

void AtomicFileWriter::Discard() {
  if (m_state != State::Open && m_state != State::Finished) return;
  m_state = State::GivenUp;
  m_buffer.Abandon();
  RemoveQuietly(m_temporaryPath);
}

std::string AtomicFileWriter::FailureReason() const {
  if (!m_reason.empty()) return m_reason;
  // A write of a file still open: the buffer holds what the system said.
  const int error = m_buffer.FailedErrno();
  return error != 0 ? std::system_category().message(error) : std::string();
}

std::string FailedFileMessage(const char* lead, const std::string& path,
                              const std::string& reason) {
  std::string message = std::string(lead) + " '" + path + "'";
  if (!reason.empty()) message += " - " + reason;
  message += '!';
  return message;
}

// ---- File sets ---------------------------------------------------------------------

AtomicFileSet::~AtomicFileSet() { Discard(); }

AtomicFileWriter& AtomicFileSet::Add(std::string path, AtomicFileWriter::LinkAtPath link) {
  return *m_members.emplace_back(std::make_unique<AtomicFileWriter>(std::move(path), link));
}

void AtomicFileSet::NoteFailure(const AtomicFileWriter& member) {
  m_failedPath = member.GetPath();
  m_failureReason = member.FailureReason();
}

bool AtomicFileSet::Commit() {
  m_failedPath.clear();
  m_failureReason.clear();
  m_newMembers.clear();
  m_oldMembers.clear();
  bool good = true;
  for (const std::unique_ptr<AtomicFileWriter>& member : m_members) {
    if (!member->Finish()) {
      NoteFailure(*member);
      good = false;
      break;
    }
  }
  good = good && ReplaceMembers();
  Discard();
  return good;
}

// Renames the members into place in turn. Each old member is first given a second name beside
// it (a hard link, else a copy), through which a failed rename puts the members already replaced
// back. A member that could be given neither stays new when a later rename fails: the set is then
// mixed, and the members new and old are noted for the message.
bool AtomicFileSet::ReplaceMembers() {
  struct OldMember {
    bool existed = false;
    std::string secondName;  // empty when it has none
  };
  std::vector<OldMember> olds(m_members.size());
  for (std::size_t i = 0; i < m_members.size(); ++i) {
    const AtomicFileWriter& member = *m_members[i];
    if (member.GetTemporaryPath().empty()) continue;  // written directly
    struct stat old {};
    olds[i].existed = ::lstat(member.GetTarget().c_str(), &old) == 0;
    if (!olds[i].existed || S_ISDIR(old.st_mode)) continue;
    olds[i].secondName = LinkBeside(member.GetTarget());
    if (olds[i].secondName.empty()) olds[i].secondName = CopyBeside(member.GetTarget());
  }
  std::size_t placed = 0;
  while (placed < m_members.size() && m_members[placed]->MoveIntoPlace()) ++placed;
  const bool good = placed == m_members.size();
  if (!good) NoteFailure(*m_members[placed]);
  bool mixed = false;
  std::vector<bool> leftNew(m_members.size(), false);
  for (std::size_t i = 0; i < m_members.size(); ++i) {
    const OldMember& old = olds[i];
    const std::string& target = m_members[i]->GetTarget();
    if (good || i >= placed || m_members[i]->GetTemporaryPath().empty()) {
      RemoveQuietly(old.secondName);
    } else if (!old.secondName.empty()) {
      leftNew[i] = std::rename(old.secondName.c_str(), target.c_str()) != 0;
      if (leftNew[i]) RemoveQuietly(old.secondName);
    } else {
      leftNew[i] = old.existed || std::remove(target.c_str()) != 0;
    }
    mixed = mixed || leftNew[i];
  }
  if (mixed) {
    for (std::size_t i = 0; i < m_members.size(); ++i) {
      if (m_members[i]->GetTemporaryPath().empty())
        continue;  // written directly, not a member kept
      (leftNew[i] ? m_newMembers : m_oldMembers).push_back(m_members[i]->GetPath());
    }
  }
  return good;
}

std::string AtomicFileSet::FailureMessage() const {
  std::string message = FailedWriteMessage(m_failedPath, m_failureReason);
  if (m_newMembers.empty()) return message;
  const auto list = [](const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& path : paths) text += (text.empty() ? "'" : ", '") + path + "'";
    return text;
  };
  message += " The set is left mixed - new: " + list(m_newMembers);
  if (!m_oldMembers.empty()) message += "; old: " + list(m_oldMembers);
  message += " - it must be written again!";
  return message;
}

void AtomicFileSet::Discard() {
  for (const std::unique_ptr<AtomicFileWriter>& member : m_members) member->Discard();
  m_members.clear();
}
