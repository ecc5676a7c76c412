#include "core/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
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

// The file that the last commit replaced, kept while a ReplacedFileReuse lives.
class KeptFile {
 public:
  constexpr KeptFile() = default;
  // A program that ends with a reuse still open (std::exit) leaves no kept file either.
  ~KeptFile() { RemoveQuietly(m_path); }
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  void OpenReuse() {
    const std::lock_guard<std::mutex> lock(m_lock);
    ++m_reuses;
  }
  void CloseReuse() {
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_reuses > 0 && --m_reuses == 0) RemoveQuietly(std::exchange(m_path, {}));
  }
  // The kept file, handed over; empty when there is none.
  std::string Take() {
    const std::lock_guard<std::mutex> lock(m_lock);
    return std::exchange(m_path, {});
  }
  // Keeps the file at `path` when a reuse is open and no other file is kept; false otherwise.
  bool Keep(const std::string& path) {
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_reuses == 0 || !m_path.empty()) return false;
    m_path = path;
    return true;
  }

 private:
  std::mutex m_lock;
  std::uint32_t m_reuses = 0;
  std::string m_path;
};

constinit KeptFile Kept;

// Puts the finished temporary file in place of `target`. A plain file at the target is exchanged
// with the temporary file in one step rather than renamed over: ext4 (mount option auto_da_alloc,
// on by default) writes the new file's data out to the disk within a rename that replaces a file,
// and the program would wait on the disk for every file it rewrites. Like the rename, the
// exchange leaves at every moment either the old or the new whole file at the target. The old
// file, now under the temporary name, is then kept for reuse or deleted. Without a plain file at
// the target (none, a link, a folder), or on a file system that cannot exchange, it is a rename.
bool MoveIntoPlace(const std::string& temporary, const std::string& target) {
#ifdef RENAME_EXCHANGE
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    // Written over later, the old file must be ours alone: no other name, no other owner.
    const bool reusable =
        existing.st_nlink == 1 && existing.st_uid == ::geteuid() && existing.st_gid == ::getegid();
    if (!reusable || !Kept.Keep(temporary)) static_cast<void>(::unlink(temporary.c_str()));
    return true;
  }
#endif
  return std::rename(temporary.c_str(), target.c_str()) == 0;
}

// Moves the kept file to the free name `temporary`: true when it now stands there; false when the
// name is taken (EEXIST, try another) or the move is impossible (the kept file is then deleted).
bool MoveKeptFile(const std::string& kept, const std::string& temporary, bool& nameTaken) {
  nameTaken = false;
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, temporary.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  nameTaken = errno == EEXIST;
  if (nameTaken) return false;
#endif
  // Another file system, or no way to move without replacing.
  RemoveQuietly(kept);
  return false;
}

}  // namespace

// ---- The stream buffer -------------------------------------------------------------

namespace atomic_file_detail {

namespace {
// A multiple of the block size of every file system in use.
constexpr std::size_t BufferSize = std::size_t{1} << 16;
}  // namespace

BlockFileBuffer::~BlockFileBuffer() { Abandon(); }

void BlockFileBuffer::Attach(int descriptor, bool overwrite, std::size_t blockSize) {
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
  m_overwrite = overwrite;
  m_failed = false;
  m_written = 0;
  m_blockSize = blockSize > 0 && BufferSize % blockSize == 0 ? blockSize : 0;
  setp(m_buffer.get(), m_buffer.get() + BufferSize);
}

bool BlockFileBuffer::WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(m_descriptor, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      m_failed = true;
      return false;
    }
    const auto count = static_cast<std::size_t>(written);
    data += count;
    size -= count;
    m_written += count;
  }
  return true;
}

// The full buffer to the file, at an offset that is a multiple of its size.
bool BlockFileBuffer::WriteBuffer() {
  if (!WriteAll(pbase(), static_cast<std::size_t>(pptr() - pbase()))) return false;
  setp(m_buffer.get(), m_buffer.get() + BufferSize);
  return true;
}

BlockFileBuffer::int_type BlockFileBuffer::overflow(int_type c) {
  if (m_descriptor < 0 || m_failed) return traits_type::eof();
  if (pptr() == epptr() && !WriteBuffer()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize BlockFileBuffer::xsputn(const char* text, std::streamsize count) {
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

bool BlockFileBuffer::Finish() {
  if (m_descriptor < 0) return false;
  bool good = !m_failed;
  const auto rest = static_cast<std::size_t>(pptr() - pbase());
  const std::uint64_t length = m_written + rest;
  if (good && rest > 0) {
    std::size_t size = rest;
    if (m_overwrite && m_blockSize > 0) {
      // Up to a whole block: the cut below drops the padding again.
      size = (rest + m_blockSize - 1) / m_blockSize * m_blockSize;
      std::memset(pptr(), 0, size - rest);
    }
    good = WriteAll(pbase(), size);
  }
  if (good && m_overwrite) good = ::ftruncate(m_descriptor, static_cast<off_t>(length)) == 0;
  const bool closed = ::close(m_descriptor) == 0;
  m_descriptor = -1;
  setp(nullptr, nullptr);
  return good && closed;
}

void BlockFileBuffer::Abandon() {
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
  if (descriptor >= 0) m_buffer.Attach(descriptor, false, 0);
  if (!IsOpen()) {
    m_stream.setstate(std::ios::failbit);
    m_done = true;
  }
}

// A new file under a fresh temporary name beside the target, with the rights a new file gets or
// those of the file it replaces; when it replaces a file, the kept file of an earlier commit, if
// any, is moved to that name and written over instead.
void AtomicFileWriter::OpenTemporary(bool replaces, unsigned int mode) {
  if (m_target.empty() || m_target.back() == '/') return;
  if (replaces && OpenKeptFile(mode)) return;
  std::string temporary;
  const int descriptor = CreateTemporaryBeside(m_target, true, replaces, mode, temporary);
  if (descriptor < 0) return;
  m_temporaryPath = std::move(temporary);
  m_buffer.Attach(descriptor, false, 0);
  if (!IsOpen()) RemoveQuietly(m_temporaryPath);
}

// Moves the kept file, if there is one, to a fresh temporary name beside the target and opens it
// to be written over. False when there is none or it cannot serve (it is then deleted).
bool AtomicFileWriter::OpenKeptFile(unsigned int mode) {
  const std::string kept = Kept.Take();
  if (kept.empty()) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryNameBeside(m_target, true);
    bool nameTaken = false;
    if (!MoveKeptFile(kept, temporary, nameTaken)) {
      if (nameTaken) continue;
      return false;  // MoveKeptFile deleted it
    }
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
      static_cast<void>(::fchmod(descriptor, mode));
      m_temporaryPath = std::move(temporary);
      m_buffer.Attach(descriptor, true, static_cast<std::size_t>(status.st_blksize));
      if (!IsOpen()) RemoveQuietly(m_temporaryPath);
      return true;
    }
    if (descriptor >= 0) ::close(descriptor);
    RemoveQuietly(temporary);
    return false;
  }
  RemoveQuietly(kept);
  return false;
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

ReplacedFileReuse::ReplacedFileReuse() { Kept.OpenReuse(); }

ReplacedFileReuse::~ReplacedFileReuse() { Kept.CloseReuse(); }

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
  for (const std::string& extension : m_extensions) {
    if (!good) break;
    good = MoveIntoPlace(m_temporaryStem + extension, m_stem + extension);
  }
  Discard();
  return good;
}

void AtomicFileSet::Discard() {
  if (m_done) return;
  m_done = true;
  for (const std::string& extension : m_extensions) RemoveQuietly(m_temporaryStem + extension);
  RemoveQuietly(m_reservation);
}
