#include "core/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

std::atomic<std::uint32_t> TemporaryCounter{0};

// "<folder>/.<name>.tmp<pid>-<n>": in the target's own folder (a rename never crosses file
// systems), hidden from the folder listings, and unique within the machine. A stem handed to a
// library that cuts what follows its last dot is "<folder>/<name>_tmp<pid>_<n>" instead.
std::string TemporaryNameBeside(const std::string& path, bool hidden) {
  const std::size_t separator = path.find_last_of('/');
  const std::string_view folder = separator == std::string::npos
                                      ? std::string_view()
                                      : std::string_view(path).substr(0, separator + 1);
  const std::string_view name = separator == std::string::npos
                                    ? std::string_view(path)
                                    : std::string_view(path).substr(separator + 1);
  std::string temporary(folder);
  if (hidden) temporary += '.';
  temporary += name;
  temporary += hidden ? ".tmp" : "_tmp";
  temporary += std::to_string(static_cast<long long>(::getpid()));
  temporary += hidden ? '-' : '_';
  temporary += std::to_string(TemporaryCounter.fetch_add(1));
  return temporary;
}

// Creates a new file under a fresh temporary name beside `path` (never one that exists), open
// for writing, with the rights a new file gets or, when `replaces`, the rights `mode`. Answers
// its descriptor and sets `temporary` to its name; -1 on failure.
int CreateTemporaryBeside(const std::string& path, bool hidden, bool replaces, unsigned int mode,
                          std::string& temporary) {
  if (path.empty() || path.back() == '/') return -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryNameBeside(path, hidden);
    const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    if (replaces) static_cast<void>(::fchmod(descriptor, mode));
    temporary = std::move(name);
    return descriptor;
  }
  return -1;
}

// The same as an empty file, closed, with the rights of the plain file at `path` if there is
// one. Empty on failure.
std::string ReserveTemporaryName(const std::string& path, bool hidden) {
  struct stat existing {};
  const bool replaces = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  std::string temporary;
  const int descriptor =
      CreateTemporaryBeside(path, hidden, replaces, existing.st_mode & 07777, temporary);
  if (descriptor < 0) return {};
  ::close(descriptor);
  return temporary;
}

void RemoveQuietly(const std::string& path) {
  if (!path.empty()) static_cast<void>(std::remove(path.c_str()));
}

// A second, hidden name beside `path` for what stands there (a link is linked itself, not what it
// names). Empty when none could be made (a file system without hard links).
std::string LinkBeside(const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TemporaryNameBeside(path, true);
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), 0) == 0) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

// Puts the finished temporary file in the target's place: a rename, for the reasons the header
// gives (never an exchange with the old file, never a write over it).
bool MoveIntoPlace(const std::string& temporary, const std::string& target) {
  return std::rename(temporary.c_str(), target.c_str()) == 0;
}

}  // namespace

// ---- The stream buffer -------------------------------------------------------------

namespace atomic_file_detail {

namespace {
// Large enough that a write call costs little beside the bytes it carries.
constexpr std::size_t BufferSize = std::size_t{1} << 16;
}  // namespace

FileDescriptorBuffer::~FileDescriptorBuffer() { Abandon(); }

void FileDescriptorBuffer::Attach(int descriptor) {
  Abandon();
  if (!m_buffer) {
    try {
      m_buffer = std::make_unique_for_overwrite<char[]>(BufferSize);
    } catch (const std::bad_alloc&) {
      ::close(descriptor);
      return;
    }
  }
  m_descriptor = descriptor;
  m_failed = false;
  setp(m_buffer.get(), m_buffer.get() + BufferSize);
}

bool FileDescriptorBuffer::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(m_descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      m_failed = true;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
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
  const bool closed = ::close(m_descriptor) == 0;
  m_descriptor = -1;
  setp(nullptr, nullptr);
  return good && closed;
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
  if (exists && isLink) {
    // A link keeps pointing at the file it names: that file is replaced, not the link.
    if (char* resolved = ::realpath(m_path.c_str(), nullptr); resolved != nullptr) {
      m_target = resolved;
      std::free(resolved);
    }
  }
  if (m_target.empty()) m_target = m_path;
  OpenTemporary(exists, status.st_mode & 07777);
  if (!IsOpen()) {
    m_stream.setstate(std::ios::failbit);
    m_done = true;
  }
}

void AtomicFileWriter::OpenDirectly() {
  const int descriptor = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor >= 0) m_buffer.Attach(descriptor);
  if (!IsOpen()) {
    m_stream.setstate(std::ios::failbit);
    m_done = true;
  }
}

// A new file under a fresh temporary name beside the target, with the rights a new file gets or
// those of the file it replaces.
void AtomicFileWriter::OpenTemporary(bool replaces, unsigned int mode) {
  std::string temporary;
  const int descriptor = CreateTemporaryBeside(m_target, true, replaces, mode, temporary);
  if (descriptor < 0) return;
  m_temporaryPath = std::move(temporary);
  m_buffer.Attach(descriptor);
  if (!IsOpen()) RemoveQuietly(m_temporaryPath);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Commit() {
  if (m_done) return false;
  m_done = true;
  const bool streamGood = m_stream.good();
  const bool good = m_buffer.Finish() && streamGood;
  if (m_temporaryPath.empty()) return good;  // written directly
  if (good && MoveIntoPlace(m_temporaryPath, m_target)) return true;
  RemoveQuietly(m_temporaryPath);
  return false;
}

void AtomicFileWriter::Discard() {
  if (m_done) return;
  m_done = true;
  m_buffer.Abandon();
  RemoveQuietly(m_temporaryPath);
}

// ---- File sets ---------------------------------------------------------------------

AtomicFileSet::AtomicFileSet(std::string stem, std::initializer_list<const char*> extensions)
    : m_stem(std::move(stem)) {
  for (const char* extension : extensions) m_extensions.emplace_back(extension);
  m_reservation = ReserveTemporaryName(m_stem, false);
  m_temporaryStem = m_reservation;
  if (m_reservation.empty()) m_done = true;
}

AtomicFileSet::~AtomicFileSet() { Discard(); }

bool AtomicFileSet::Commit() {
  if (m_done) return false;
  bool good = true;
  for (const std::string& extension : m_extensions) {
    const std::string temporary = m_temporaryStem + extension;
    struct stat written {};
    good = good && ::stat(temporary.c_str(), &written) == 0 && S_ISREG(written.st_mode);
  }
  good = good && ReplaceMembers();
  Discard();
  return good;
}

// Renames the members into place in turn. Each old member is first given a second name beside
// it, through which a failed rename puts the members already replaced back.
bool AtomicFileSet::ReplaceMembers() {
  struct Member {
    std::string target;
    bool hadOld = false;
    std::string oldName;  // the old member's second name; empty when it has none
  };
  std::vector<Member> members;
  members.reserve(m_extensions.size());
  for (const std::string& extension : m_extensions) {
    Member& member = members.emplace_back();
    member.target = m_stem + extension;
    struct stat old {};
    member.hadOld = ::lstat(member.target.c_str(), &old) == 0;
    if (member.hadOld && !S_ISDIR(old.st_mode)) member.oldName = LinkBeside(member.target);
  }
  std::size_t placed = 0;
  while (placed < members.size() &&
         MoveIntoPlace(m_temporaryStem + m_extensions[placed], members[placed].target)) {
    ++placed;
  }
  const bool good = placed == members.size();
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Member& member = members[i];
    if (good || i >= placed) {
      RemoveQuietly(member.oldName);
    } else if (!member.oldName.empty()) {
      if (!MoveIntoPlace(member.oldName, member.target)) RemoveQuietly(member.oldName);
    } else if (!member.hadOld) {
      RemoveQuietly(member.target);
    }
  }
  return good;
}

void AtomicFileSet::Discard() {
  if (m_done) return;
  m_done = true;
  for (const std::string& extension : m_extensions) RemoveQuietly(m_temporaryStem + extension);
  RemoveQuietly(m_reservation);
}
