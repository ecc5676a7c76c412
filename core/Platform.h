#pragma once

// The platform layer in place of the Windows console, counter and file calls:
// console colours as ANSI sequences, the final key wait, a
// monotonic millisecond clock, copying and removing files and folders, and
// flushing a file system to its disk.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Compilers -----------------------------------------------------------

// Program-wide strings are constinit: in place before any dynamic initialiser runs. Clang before
// version 15 cannot evaluate libstdc++'s std::string constructor at compile time; there they are
// plain globals, initialised empty before main like every other (the sanitizer and fuzzing
// builds run no code of their own before main).
#if defined(__clang__) && __clang_major__ < 15
#define RTC_CONSTINIT_STRING
#else
#define RTC_CONSTINIT_STRING constinit
#endif

// ---- Console -------------------------------------------------------------

// The console output "handle": a file descriptor (standard output is 1).
using ConsoleHandleType = int;

// The handle of standard output (what GetStdHandle(STD_OUTPUT_HANDLE) gives on Windows).
ConsoleHandleType GetStdOutputHandle();

// Console text attributes (Windows character attributes).
inline constexpr std::uint16_t ColourBrightGreen = 10;
inline constexpr std::uint16_t ColourBrightCyan = 11;
inline constexpr std::uint16_t ColourBrightRed = 12;
inline constexpr std::uint16_t ColourBrightYellow = 14;
inline constexpr std::uint16_t ColourBrightWhite = 15;
inline constexpr std::uint16_t ColourBlackOnBrightRed = 192;

// The ANSI sequence for a console text attribute (foreground bits 0-3,
// background bits 4-7, Windows colour order). Pure; exposed for the tests.
std::string AnsiSequenceForAttribute(std::uint16_t attribute);

// True when colours are written: standard output is a terminal and NO_COLOR
// is not set. Asked on every colour change.
bool ConsoleColoursEnabled();

// Sets the text attribute of the console: writes the ANSI sequence to
// standard output (through std::cout, so it stays in order with the text)
// when colours are enabled and `console` is standard output; otherwise does
// nothing. The first colour written arranges a reset at process exit.
void SetConsoleTextAttribute(ConsoleHandleType console, std::uint16_t attribute);

// Writes the reset sequence now if any colour was written since the last
// reset. Idempotent; also run automatically at exit.
void ResetConsoleTextAttribute();

// The final "Press any key" wait (_getch): when standard input and standard
// output are both the program's controlling terminal and the program's process
// group holds that terminal's foreground, writes `prompt` (without a line end)
// to standard output, reads one key without echo and answers it. Otherwise
// nobody can press a key, nobody sees the prompt (output into a file), the
// terminal would stop the run until it is brought to the foreground ("&"), or
// the key would be taken from the shell that reads the same terminal (a run
// without a controlling terminal, "setsid"): nothing is written and the answer
// is -1 at once, so that no script's log ends with a prompt and no run waits
// unseen.
int WaitForKey(std::string_view prompt = {});

// ---- Clock ---------------------------------------------------------------

// Elapsed times in milliseconds on the monotonic high-resolution clock
// (in place of QueryPerformanceCounter). Started on construction; always
// valid on this platform.
class HighResolutionTimer {
 public:
  HighResolutionTimer() : m_start(Clock::now()) {}

  // Starts measuring again from now.
  void Restart() { m_start = Clock::now(); }

  // Milliseconds since construction or the last Restart / Lap.
  [[nodiscard]] double GetElapsedMilliseconds() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - m_start).count();
  }

  // Milliseconds since construction or the last Restart / Lap, and restarts:
  // the next call measures from here.
  double Lap() {
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - m_start).count();
    m_start = now;
    return ms;
  }

  [[nodiscard]] static bool IsAvailable() { return true; }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point m_start;
};

// ---- Files and folders ---------------------------------------------------
// Each answers true on success; on failure it answers false and keeps the
// system error code (errno value) for GetLastPlatformError.

// Copies a file (CopyFileA). With `failIfExists` an existing target is kept and
// the copy fails; otherwise the target is replaced. The source's symbolic
// link is followed; the copy is a plain file.
[[nodiscard]] bool CopyFile(const std::string& source, const std::string& target,
                            bool failIfExists = false);

// Opens a plain file, or a link to one, for reading without ever waiting: its
// kind is looked at before it is opened, so that a pipe or a device is never
// opened (opening a pipe waits for a writer), and again on the open file, in
// case the entry was swapped meanwhile. Answers the descriptor, or -1 with
// `reason`: the system's text, "Is a directory" for a folder, "Not a plain
// file" for anything else. `size`, when given, takes the open file's length.
[[nodiscard]] int OpenPlainFileForReading(const std::string& path, std::string& reason,
                                          std::uint64_t* size = nullptr);

// Deletes a file (DeleteFileA); a symbolic link is removed itself, never its
// target. Fails on a folder.
[[nodiscard]] bool DeleteFile(const std::string& path);

// Removes an empty folder (RemoveDirectoryA). Fails on a non-empty folder and
// on a symbolic link.
[[nodiscard]] bool RemoveFolder(const std::string& path);

// Writes every file of the file system that holds `folder` out to its disk
// (syncfs; FlushFileBuffers for a whole volume): once this answers true, what
// was written there survives a power cut. One call serves any number of
// files, and costs little when little is waiting.
[[nodiscard]] bool FlushFileSystem(const std::string& folder);

// Notes that a file was written into `folder`, so that its file system is among
// those that WrittenFileSystemFolders lists. Cheap when the folder is the one
// noted last.
void NoteWrittenFolder(const std::string& folder);

// One folder for each file system that a run wrote to: `first` (the project
// folder), then the first folder noted on each other file system (an output
// folder that is a link onto another disk), in the order noted. Flushing each
// of these flushes everything the run wrote.
[[nodiscard]] std::vector<std::string> WrittenFileSystemFolders(const std::string& first);

// The system error code of the last failed call above on this thread (0 when
// none failed yet), in place of GetLastError.
int GetLastPlatformError();

// The text of a system error code.
std::string PlatformErrorText(int errorCode);

// Sleeps the given number of milliseconds (in place of Sleep).
void SleepMilliseconds(std::uint32_t milliseconds);
