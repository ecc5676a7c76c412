#include "core/Platform.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char ResetSequence[] = "\x1b[0m";

// Set once a colour went out; the reset at exit and ResetConsoleTextAttribute look at it.
bool coloursWritten = false;
bool resetRegistered = false;

thread_local int lastError = 0;

bool Fail(int errorCode) {
  lastError = errorCode;
  return false;
}

void ResetAtExit() { ResetConsoleTextAttribute(); }

// Windows colour bits are blue 1, green 2, red 4; ANSI colour numbers are red 1, green 2, blue 4.
int AnsiColourIndex(unsigned windowsColour) {
  return static_cast<int>(((windowsColour & 1U) << 2) | (windowsColour & 2U) |
                          ((windowsColour & 4U) >> 2));
}

}  // namespace

ConsoleHandleType GetStdOutputHandle() { return STDOUT_FILENO; }

std::string AnsiSequenceForAttribute(std::uint16_t attribute) {
  const unsigned foreground = attribute & 0x0FU;
  const unsigned background = (attribute >> 4) & 0x0FU;
  std::string sequence = "\x1b[0;";
  const int foregroundBase = (foreground & 8U) != 0 ? 90 : 30;
  sequence += std::to_string(foregroundBase + AnsiColourIndex(foreground & 7U));
  // Background 0 (black) is left as the terminal's own background.
  if (background != 0) {
    const int backgroundBase = (background & 8U) != 0 ? 100 : 40;
    sequence += ';';
    sequence += std::to_string(backgroundBase + AnsiColourIndex(background & 7U));
  }
  sequence += 'm';
  return sequence;
}

bool ConsoleColoursEnabled() {
  return std::getenv("NO_COLOR") == nullptr && ::isatty(STDOUT_FILENO) == 1;
}

void SetConsoleTextAttribute(ConsoleHandleType console, std::uint16_t attribute) {
  if (console != STDOUT_FILENO || !ConsoleColoursEnabled()) return;
  std::cout << AnsiSequenceForAttribute(attribute) << std::flush;
  coloursWritten = true;
  if (!resetRegistered) {
    resetRegistered = std::atexit(ResetAtExit) == 0;
  }
}

void ResetConsoleTextAttribute() {
  if (!coloursWritten) return;
  std::cout << ResetSequence << std::flush;
  coloursWritten = false;
}

int WaitForKey(std::string_view prompt) {
  // A prompt that goes to a file or a pipe is seen by no one, and nobody then knows to press a
  // key: wait only when the prompt is shown on a terminal and the key comes from one.
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) return -1;
  // And only when that terminal is the run's own and the run holds its foreground. A run in the
  // background ("Program &") would be stopped by the terminal as soon as it set the terminal up
  // or read from it, until brought to the foreground. A run without a controlling terminal
  // ("setsid Program", a daemon handed a terminal) has no foreground to hold: the shell it came
  // from reads the same terminal, and its next key would be taken from it. tcgetpgrp answers only
  // for the caller's controlling terminal.
  const pid_t group = ::getpgrp();
  for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO}) {
    if (::tcgetpgrp(descriptor) != group) return -1;
  }
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
  std::cout << prompt << std::flush;
  termios raw = saved;
  // One key, no echo, no line buffering: what _getch does.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return -1;
  unsigned char key = 0;
  ssize_t got = 0;
  do {
    got = ::read(STDIN_FILENO, &key, 1);
  } while (got < 0 && errno == EINTR);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return got == 1 ? static_cast<int>(key) : -1;
}

bool CopyFile(const std::string& source, const std::string& target, bool failIfExists) {
  std::error_code error;
  const auto options = failIfExists ? std::filesystem::copy_options::none
                                    : std::filesystem::copy_options::overwrite_existing;
  // Overwriting replaces a symbolic link at the target instead of writing
  // through it to whatever it points at.
  struct stat status {};
  if (!failIfExists && ::lstat(target.c_str(), &status) == 0 && S_ISLNK(status.st_mode) &&
      ::unlink(target.c_str()) != 0) {
    return Fail(errno);
  }
  if (!std::filesystem::copy_file(source, target, options, error)) {
    return Fail(error ? error.value() : EEXIST);
  }
  return true;
}

int OpenPlainFileForReading(const std::string& path, std::string& reason, std::uint64_t* size) {
  const auto notPlain = [&reason](mode_t mode) {
    reason = S_ISDIR(mode) ? PlatformErrorText(EISDIR) : "Not a plain file";
    return -1;
  };
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    reason = PlatformErrorText(errno);
    return -1;
  }
  if (!S_ISREG(status.st_mode)) return notPlain(status.st_mode);
  // O_NONBLOCK keeps a pipe swapped in meanwhile from holding the open; a plain file's reads
  // ignore it.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0 || ::fstat(descriptor, &status) != 0) {
    reason = PlatformErrorText(errno);
    if (descriptor >= 0) ::close(descriptor);
    return -1;
  }
  if (S_ISREG(status.st_mode)) {
    if (size != nullptr) *size = static_cast<std::uint64_t>(status.st_size);
    return descriptor;
  }
  ::close(descriptor);
  return notPlain(status.st_mode);
}

bool DeleteFile(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return Fail(errno);
  if (S_ISDIR(status.st_mode)) return Fail(EISDIR);
  // unlink removes a symbolic link itself, never what it points to.
  if (::unlink(path.c_str()) != 0) return Fail(errno);
  return true;
}

bool RemoveFolder(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return Fail(errno);
  if (!S_ISDIR(status.st_mode)) return Fail(ENOTDIR);
  if (::rmdir(path.c_str()) != 0) return Fail(errno);
  return true;
}

bool FlushFileSystem(const std::string& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return Fail(errno);
  const bool flushed = ::syncfs(descriptor) == 0;
  const int flushError = errno;
  ::close(descriptor);
  return flushed || Fail(flushError);
}

namespace {

// The file systems written to, by device, each with the first folder noted on it.
struct WrittenFileSystem {
  dev_t Device;
  std::string Folder;
};
std::vector<WrittenFileSystem> writtenFileSystems;
std::string lastWrittenFolder;

bool DeviceOf(const std::string& folder, dev_t& device) {
  struct stat status {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &status) != 0) return false;
  device = status.st_dev;
  return true;
}

}  // namespace

void NoteWrittenFolder(const std::string& folder) {
  if (folder == lastWrittenFolder) return;
  lastWrittenFolder = folder;
  dev_t device{};
  if (!DeviceOf(folder, device)) return;
  for (const WrittenFileSystem& known : writtenFileSystems)
    if (known.Device == device) return;
  writtenFileSystems.push_back(WrittenFileSystem{device, folder.empty() ? "." : folder});
}

std::vector<std::string> WrittenFileSystemFolders(const std::string& first) {
  std::vector<std::string> folders{first};
  dev_t firstDevice{};
  const bool known = DeviceOf(first, firstDevice);
  for (const WrittenFileSystem& written : writtenFileSystems)
    if (!known || written.Device != firstDevice) folders.push_back(written.Folder);
  return folders;
}

int GetLastPlatformError() { return lastError; }

std::string PlatformErrorText(int errorCode) { return std::system_category().message(errorCode); }

void SleepMilliseconds(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
