#include "core/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// Creates a new empty file under a fresh temporary name beside `path` (never one that exists)
// with the rights a new file gets, or those of the file it will replace. Empty on failure.
std::string ReserveTemporaryName(const std::string& path, bool hidden) {
  if (path.empty() || path.back() == '/') return {};
  struct stat existing {};
  const bool replaces = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temporary = TemporaryNameBeside(path, hidden);
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return {};
    }
    if (replaces) static_cast<void>(::fchmod(descriptor, existing.st_mode & 07777));
    ::close(descriptor);
    return temporary;
  }
  return {};
}

void RemoveQuietly(const std::string& path) {
  if (!path.empty()) static_cast<void>(std::remove(path.c_str()));
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string path, LinkAtPath link) : m_path(std::move(path)) {
  struct stat status {};
  const bool isLink = ::lstat(m_path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
  // Told to, the link itself is the entry replaced, and whatever it names stays as it is.
  const bool replaceLink = isLink && link == LinkAtPath::Replace;
  if (!replaceLink && !m_path.empty() && ::stat(m_path.c_str(), &status) == 0 &&
      !S_ISREG(status.st_mode)) {
    // A device, a pipe or a folder is not replaced: written directly (a folder fails to open).
    m_stream.open(m_path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!m_stream.is_open()) {
      m_stream.setstate(std::ios::failbit);
      m_done = true;
    }
    return;
  }
  if (isLink && !replaceLink) {
    // A link keeps pointing at the file it names: that file is replaced, not the link.
    if (char* resolved = ::realpath(m_path.c_str(), nullptr); resolved != nullptr) {
      m_target = resolved;
      std::free(resolved);
    }
  }
  if (m_target.empty()) m_target = m_path;
  m_temporaryPath = ReserveTemporaryName(m_target, true);
  if (m_temporaryPath.empty()) {
    m_stream.setstate(std::ios::failbit);
    m_done = true;
    return;
  }
  m_stream.open(m_temporaryPath, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!m_stream.is_open()) {
    m_stream.setstate(std::ios::failbit);
    RemoveQuietly(m_temporaryPath);
    m_done = true;
  }
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Commit() {
  if (m_done) return false;
  m_done = true;
  m_stream.flush();
  bool good = m_stream.good();
  m_stream.close();  // a failed close (the last buffer not written) sets failbit
  good = good && !m_stream.fail();
  if (m_temporaryPath.empty()) return good;  // written directly
  if (good && std::rename(m_temporaryPath.c_str(), m_target.c_str()) == 0) return true;
  RemoveQuietly(m_temporaryPath);
  return false;
}

void AtomicFileWriter::Discard() {
  if (m_done) return;
  m_done = true;
  if (m_stream.is_open()) m_stream.close();
  RemoveQuietly(m_temporaryPath);
}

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
    good = std::rename((m_temporaryStem + extension).c_str(), (m_stem + extension).c_str()) == 0;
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
