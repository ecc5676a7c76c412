// Preloaded into a program under test (LD_PRELOAD) in place of the C
// library's syncfs: every flush of a file system fails as on a disk that
// reports a write error, and each call names the folder it was given on
// standard error ("syncfs '<folder>'"), so that a test can count the flushes.

#include <unistd.h>

#include <cerrno>
#include <string>

extern "C" int syncfs(int descriptor) noexcept {
  char folder[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t size = ::readlink(link.c_str(), folder, sizeof folder);
  const std::string line =
      "syncfs '" + std::string(folder, size > 0 ? static_cast<std::size_t>(size) : 0) + "'\n";
  static_cast<void>(::write(STDERR_FILENO, line.data(), line.size()));
  errno = EIO;
  return -1;
}
