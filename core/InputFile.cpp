#include "core/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <unistd.h>

#include "core/Platform.h"
#include "core/StringUtils.h"

namespace {

// The last failure noted on this thread: one is enough, since the message that names a file
// follows its reader's failure before another input is read.
struct NotedFailure {
  std::string Path;
  std::string Reason;
};
thread_local NotedFailure lastFailure;

// Linux reads at most this much at once anyway; a request beyond SSIZE_MAX would be undefined.
constexpr std::size_t LargestRead = 0x7ffff000;

}  // namespace

InputFile::InputFile(const std::string& path) { static_cast<void>(Open(path)); }

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path) {
  Close();
  m_path = path;
  m_reason.clear();
  m_size = 0;
  std::string reason;
  m_descriptor = OpenPlainFileForReading(path, reason, &m_size);
  if (m_descriptor < 0) {
    Fail(std::move(reason));
    return false;
  }
  // A failure noted for this file before is past now.
  if (lastFailure.Path == path) lastFailure = NotedFailure{};
  return true;
}

void InputFile::Close() {
  if (m_descriptor >= 0) ::close(m_descriptor);
  m_descriptor = -1;
}

std::int64_t InputFile::Read(char* buffer, std::size_t size) {
  if (!IsOpen()) {
    Fail(PlatformErrorText(EBADF));
    return -1;
  }
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(m_descriptor, buffer + done, std::min(size - done, LargestRead));
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(PlatformErrorText(errno));
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<std::int64_t>(done);
}

bool InputFile::Rewind() {
  if (IsOpen() && ::lseek(m_descriptor, 0, SEEK_SET) == 0) return true;
  Fail(PlatformErrorText(IsOpen() ? errno : EBADF));
  return false;
}

void InputFile::Fail(std::string reason) {
  m_reason = std::move(reason);
  lastFailure.Path = m_path;
  lastFailure.Reason = m_reason;
}

std::string InputReadFailureReason(const std::string& path) {
  return lastFailure.Path == path ? lastFailure.Reason : std::string();
}

std::string WithInputReadFailureReason(std::string message, const std::string& path) {
  return WithReason(std::move(message), InputReadFailureReason(path));
}
