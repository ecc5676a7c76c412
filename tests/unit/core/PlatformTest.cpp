/*
 * Exercises the platform layer: console colours, waiting for a key, the millisecond timer, and the
 * file and folder helpers. CoutCapture redirects std::cout into a string. NullDescriptor, a plain
 * file or a pseudo-terminal stands in for a standard descriptor. Each test restores these before
 * it asserts, so gtest's own report reaches the real output. Tests that change process-wide state
 * (NO_COLOR, ProjectPath, BannerText, CommandArgumentLines, LogStream) put it back afterwards.
 * FilesTest gives each test a fresh temporary folder named from the process id and the test name,
 * and removes it afterwards.
 */
#include "core/Platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "core/ErrorManager.h"
#include "core/StringConstants.h"
#include "tests/common/ScopedPty.h"
#include "tests/common/TerminalSession.h"

namespace {

namespace fs = std::filesystem;

using rtc_test::ScopedPty;

// Captures what goes through std::cout.
class CoutCapture {
 public:
  // m_text is declared before m_saved, so it is already constructed when its buffer is swapped
  // into std::cout here; reversing the two fields would hand std::cout an unconstructed buffer.
  CoutCapture() : m_saved(std::cout.rdbuf(m_text.rdbuf())) {}
  // The destructor body runs before m_text is destroyed, so std::cout never points at a dead
  // buffer.
  ~CoutCapture() { std::cout.rdbuf(m_saved); }
  // A copy would restore the saved buffer twice, and the second restore could put back a buffer
  // that no longer exists.
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;
  [[nodiscard]] std::string Text() const { return m_text.str(); }

 private:
  std::ostringstream m_text;
  std::streambuf* m_saved;
};

// ---- Console colours -----------------------------------------------------

TEST(ConsoleColours, AttributesMapToAnsi) {
  struct Case {
    std::uint16_t attribute;
    const char* sequence;
  };
  // Each case pairs an attribute value with the exact escape text expected. SCOPED_TRACE names the
  // attribute when a case fails.
  for (const Case& c : {Case{10, "\x1b[0;92m"}, Case{11, "\x1b[0;96m"}, Case{12, "\x1b[0;91m"},
                        Case{14, "\x1b[0;93m"}, Case{15, "\x1b[0;97m"}, Case{192, "\x1b[0;30;101m"},
                        Case{7, "\x1b[0;37m"}, Case{1, "\x1b[0;34m"}, Case{4, "\x1b[0;31m"},
                        Case{0x1F, "\x1b[0;97;44m"}}) {
    SCOPED_TRACE(c.attribute);
    EXPECT_EQ(AnsiSequenceForAttribute(c.attribute), c.sequence);
  }
  // The named constants must equal the table's values so that callers using the names get the same
  // sequences.
  EXPECT_EQ(ColourBrightGreen, 10);
  EXPECT_EQ(ColourBlackOnBrightRed, 192);
  // On this platform the "handle" returned for standard output is simply the stdout descriptor.
  EXPECT_EQ(GetStdOutputHandle(), STDOUT_FILENO);
}

// With NO_COLOR set, colours are off and neither setting nor resetting an attribute writes
// anything.
TEST(ConsoleColours, NothingWrittenWithNoColor) {
  ScopedEnv noColour("NO_COLOR", "1");
  EXPECT_FALSE(ConsoleColoursEnabled());
  CoutCapture out;
  SetConsoleTextAttribute(GetStdOutputHandle(), 14);
  ResetConsoleTextAttribute();
  EXPECT_EQ(out.Text(), "");
}

TEST(ConsoleColours, NothingWrittenWhenStdoutIsNotATerminal) {
  // NO_COLOR is removed so that the only reason for colours to be off is that stdout is not a
  // terminal.
  ScopedEnv noColour("NO_COLOR", nullptr);
  // Standard output becomes a plain file for the test.
  const fs::path file =
      fs::temp_directory_path() / ("rtc_platform_out_" + std::to_string(::getpid()));
  // Flushing first sends any pending text to the real stdout, not to the temporary file.
  std::cout.flush();
  // This duplicate of the real stdout is what dup2 puts back afterwards.
  const int saved = ::dup(STDOUT_FILENO);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDOUT_FILENO);
  // Results are only collected while stdout is the file; they are checked after it is restored, so
  // failure messages are not lost in the file.
  bool enabled = true;
  std::string text;
  {
    // The capture is scoped so std::cout's buffer is restored before the descriptor is.
    CoutCapture out;
    enabled = ConsoleColoursEnabled();
    SetConsoleTextAttribute(GetStdOutputHandle(), 12);
    text = out.Text();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(fd);
  fs::remove(file);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(text, "");
}

// Three sets and two resets on a pseudo-terminal. Only calls on the stdout handle write anything,
// so the call on descriptor 2 adds nothing. The output is 14's sequence, then 10's, then a single
// reset.
TEST(ConsoleColours, TerminalGetsColoursAndOneReset) {
  ScopedEnv noColour("NO_COLOR", nullptr);
  ScopedPty pty(STDOUT_FILENO);
  // Some build machines cannot open a pseudo-terminal; the test is skipped instead of failing
  // there.
  if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  CoutCapture out;
  EXPECT_TRUE(ConsoleColoursEnabled());
  SetConsoleTextAttribute(GetStdOutputHandle(), 14);
  SetConsoleTextAttribute(GetStdOutputHandle(), 10);
  SetConsoleTextAttribute(/*another handle*/ 2, 12);
  ResetConsoleTextAttribute();
  ResetConsoleTextAttribute();  // nothing written since the last reset
  EXPECT_EQ(out.Text(), "\x1b[0;93m\x1b[0;92m\x1b[0m");
}

// NO_COLOR counts when it is present at all, even empty, and it overrides a terminal on stdout.
TEST(ConsoleColours, NoColorSetButEmptyStillDisables) {
  ScopedEnv noColour("NO_COLOR", "");
  ScopedPty pty(STDOUT_FILENO);
  if (!pty.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  EXPECT_FALSE(ConsoleColoursEnabled());
}

// With the log file open, PrintMessages writes coloured lines to the console and the same lines
// without escape bytes to the log.
TEST(ConsoleColours, PrintMessagesColoursConsoleNeverLog) {
  ScopedEnv noColour("NO_COLOR", nullptr);
  {
    // The probe is opened and closed only to decide on skipping. That happens before any global is
    // changed, so a skip leaves nothing altered.
    ScopedPty probe(STDOUT_FILENO);
    if (!probe.Ok()) GTEST_SKIP() << "no pseudo-terminal";
  }
  const fs::path folder =
      fs::temp_directory_path() / ("rtc_platform_log_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // These globals are saved here and restored after the block, so later tests see the original
  // values.
  const std::string savedProject = ProjectPath;
  const std::string savedBanner = BannerText;
  const auto savedArguments = CommandArgumentLines;
  // OpenLogFile places the log under ProjectPath, which is why it is read back from folder /
  // LogFileName below.
  ProjectPath = folder.string();
  // Known values keep the log's content independent of the real run's settings.
  BannerText = "* banner *\n";
  CommandArgumentLines.clear();
  std::string console;
  {
    ScopedPty pty(STDOUT_FILENO);
    CoutCapture out;
    ASSERT_TRUE(OpenLogFile());
    // There is one record per named level, plus level 5, which is outside them.
    const ErrorRecord records[] = {
        {"P", "M", "info", LevelInfo},   {"P", "M", "warn", LevelWarning},
        {"P", "M", "final", LevelFinal}, {"P", "M", "error", LevelError},
        {"P", "M", "fatal", LevelFatal}, {"P", "M", "odd", static_cast<MessageLevel>(5)}};
    PrintMessages(records, records + 6);
    CloseLogFile();
    // This reset after closing the log writes the final "\x1b[0m" seen at the end of the console
    // text.
    ResetConsoleTextAttribute();
    console = out.Text();
  }
  // Dropping the stream object leaves no open log behind for later tests.
  LogStream.reset();
  ProjectPath = savedProject;
  BannerText = savedBanner;
  CommandArgumentLines = savedArguments;

  // Each line starts with its level's colour sequence. Level 5 prints an empty tag and gets the
  // same sequence as info.
  EXPECT_EQ(console,
            "\x1b[0;92m[INFO] : P::M() - info\n"
            "\x1b[0;93m[WARNING!] : P::M() - warn\n"
            "\x1b[0;96m[FINAL] : P::M() - final\n"
            "\x1b[0;91m[ERROR!] : P::M() - error\n"
            "\x1b[0;30;101m[FATAL!] : P::M() - fatal\n"
            "\x1b[0;92m[] : P::M() - odd\n"
            "\x1b[0m");
  std::ifstream in(folder / LogFileName);
  std::ostringstream log;
  log << in.rdbuf();
  EXPECT_NE(log.str().find("[FATAL!] : P::M() - fatal\n"), std::string::npos);
  // No escape byte may reach the log, even though the console got colours at the same time.
  EXPECT_EQ(log.str().find('\x1b'), std::string::npos);
  fs::remove_all(folder);
}

// ---- Key wait ------------------------------------------------------------

// Puts /dev/null on a standard descriptor for the life of the object.
class NullDescriptor {
 public:
  // The original descriptor is duplicated before it is replaced, so the destructor can put it
  // back.
  explicit NullDescriptor(int target) : m_target(target), m_saved(::dup(target)) {
    // The flush sends pending std::cout text to the old descriptor before /dev/null takes its
    // place.
    std::cout.flush();
    const int devNull = ::open("/dev/null", O_RDWR);
    // If /dev/null cannot be opened, the target is left unchanged.
    if (devNull >= 0) {
      ::dup2(devNull, m_target);
      ::close(devNull);
    }
  }
  // The flush sends text written meanwhile to /dev/null rather than to the restored descriptor.
  ~NullDescriptor() {
    std::cout.flush();
    ::dup2(m_saved, m_target);
    ::close(m_saved);
  }
  NullDescriptor(const NullDescriptor&) = delete;
  NullDescriptor& operator=(const NullDescriptor&) = delete;

 private:
  int m_target;
  int m_saved;
};

// There are two cases. Stdin comes from /dev/null, or stdin is a pseudo-terminal with "k\n" typed
// while stdout goes to /dev/null. Either way WaitForKey must return -1 within a second and print
// no prompt.
TEST(WaitForKey, ReturnsAtOnceWhereNoOneCanPressAKeyOrSeeThePrompt) {
  // A script or a pipe (no terminal to type on), and "Program > run.log" typed at a terminal
  // (the prompt would go into the file, unseen, while the run waited).
  for (const bool keyboard : {false, true}) {
    SCOPED_TRACE(keyboard ? "output into a file" : "input from /dev/null");
    // Only the redirection for the current case is created, and each is undone at the end of its
    // iteration.
    std::unique_ptr<ScopedPty> input;
    std::unique_ptr<NullDescriptor> noInput;
    if (keyboard) {
      input = std::make_unique<ScopedPty>(STDIN_FILENO);
      if (!input->Ok()) GTEST_SKIP() << "no pseudo-terminal";
      // Typing into the master side gives stdin unread input, which the test later checks is still
      // there.
      ASSERT_EQ(::write(input->Master(), "k\n", 2), 2);
    } else {
      noInput = std::make_unique<NullDescriptor>(STDIN_FILENO);
    }
    int key = 0;
    std::string prompt;
    HighResolutionTimer timer;
    {
      // Stdout is /dev/null in both cases, so standard output is never a terminal during the wait.
      const NullDescriptor output(STDOUT_FILENO);
      CoutCapture out;
      key = WaitForKey("Press any key to quit...");
      prompt = out.Text();
    }
    // Under a second means it did not wait for input.
    EXPECT_LT(timer.GetElapsedMilliseconds(), 1000.0);
    EXPECT_EQ(key, -1);
    EXPECT_EQ(prompt, "");
    if (keyboard) {
      // The typed key is left for whoever reads the terminal next.
      pollfd typed{STDIN_FILENO, POLLIN, 0};
      // poll returning 1 within 2 seconds means stdin still has the typed bytes to read.
      EXPECT_EQ(::poll(&typed, 1, 2000), 1);
    }
  }
}

// RunInTerminalSession runs the lambda on a pseudo-terminal that it controls in the foreground,
// with "kq" typed. Answer is the lambda's result and Shown is what the terminal displayed. Only
// the first call prints a prompt.
TEST(WaitForKey, ReadsOneKeyFromItsTerminalAndRestoresIt) {
  // "Program" typed at an interactive shell: the terminal is the run's controlling one and the
  // run holds its foreground. Two keys typed, no Enter: each wait takes one.
  const rtc_test::TerminalSessionRun run =
      rtc_test::RunInTerminalSession(rtc_test::TerminalGroup::Foreground, "kq", [] {
        termios before{};
        ::tcgetattr(STDIN_FILENO, &before);
        std::string answer;
        // The returned key code is cast back to the typed character.
        answer += static_cast<char>(WaitForKey("Press any key"));
        answer += static_cast<char>(WaitForKey());
        termios after{};
        ::tcgetattr(STDIN_FILENO, &after);
        // Only the local mode flags are compared, which is where line buffering and echo live.
        answer += before.c_lflag == after.c_lflag ? " restored" : " changed";
        return answer;
      });
  // The helper reports a missing pseudo-terminal as this exact failure text.
  if (run.Failure == "no pseudo-terminal") GTEST_SKIP() << run.Failure;
  EXPECT_EQ(run.Failure, "");
  EXPECT_EQ(run.Answer, "kq restored");
  EXPECT_EQ(run.Shown, "Press any key");
}

TEST(WaitForKey, WaitsOnlyInTheForegroundOfItsOwnTerminal) {
  // "Program &": in the background the terminal would stop the run at its first setting or read
  // until brought to the foreground. "setsid Program": the terminal is on its descriptors but is
  // not its controlling one, so the shell goes on reading it and would lose its next key to the
  // run. Both end at once, without a prompt, and leave the typed key where it was.
  for (const auto group :
       {rtc_test::TerminalGroup::Background, rtc_test::TerminalGroup::NoControllingTerminal}) {
    SCOPED_TRACE(group == rtc_test::TerminalGroup::Background ? "in the background"
                                                              : "without a controlling terminal");
    // The lambda folds the key, the timing and whether the key was left into one string, so a
    // single comparison checks all three.
    const rtc_test::TerminalSessionRun run = rtc_test::RunInTerminalSession(group, "k", [] {
      HighResolutionTimer timer;
      const int key = WaitForKey("Press any key to quit...");
      int waiting = 0;
      // FIONREAD gives the count of unread bytes. Exactly 1 means the typed 'k' was not consumed.
      const bool keyLeft = ::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting == 1;
      return std::to_string(key) +
             (timer.GetElapsedMilliseconds() < 1000.0 ? " at once" : " late") +
             (keyLeft ? " key left" : " key taken");
    });
    if (run.Failure == "no pseudo-terminal") GTEST_SKIP() << run.Failure;
    EXPECT_EQ(run.Failure, "");
    EXPECT_EQ(run.Answer, "-1 at once key left");
    EXPECT_EQ(run.Shown, "");
  }
}

// ---- Clock ---------------------------------------------------------------

TEST(HighResolutionTimer, MeasuresSleepsInMilliseconds) {
  // The timer starts counting at construction.
  HighResolutionTimer timer;
  EXPECT_TRUE(HighResolutionTimer::IsAvailable());
  SleepMilliseconds(20);
  const double first = timer.GetElapsedMilliseconds();
  // After a 20 ms sleep at least 20 ms must have passed. The 5000 ms upper bound only guards
  // against a broken clock on a slow machine.
  EXPECT_GE(first, 20.0);
  EXPECT_LT(first, 5000.0);
  EXPECT_GE(timer.GetElapsedMilliseconds(), first);  // monotonic

  // Lap returns the time so far and starts counting again, so the next reading is smaller than the
  // lap.
  const double lap = timer.Lap();
  EXPECT_GE(lap, first);
  // After a lap the next reading measures only from there.
  EXPECT_LT(timer.GetElapsedMilliseconds(), lap);
  SleepMilliseconds(5);
  // Restart resets the start point, so the 5 ms slept just before does not count.
  timer.Restart();
  EXPECT_LT(timer.GetElapsedMilliseconds(), 5.0);
  // A zero sleep must simply return.
  SleepMilliseconds(0);
}

// ---- Files and folders ---------------------------------------------------

class FilesTest : public ::testing::Test {
 protected:
  // Any leftover folder from an earlier run is removed first, so each test starts empty.
  void SetUp() override {
    m_folder = fs::temp_directory_path() /
               ("rtc_platform_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }
  void TearDown() override {
    std::error_code ignored;
    // The owner's permissions are added back to the folder before removal. Errors are ignored so
    // TearDown never throws.
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_folder, ignored);
  }
  [[nodiscard]] std::string P(const std::string& name) const { return (m_folder / name).string(); }
  static void Write(const std::string& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call.
    std::ofstream(path) << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path m_folder;
};

// By default CopyFile replaces an existing destination. With failIfExists it fails with EEXIST and
// keeps the old content. A missing source gives ENOENT and creates nothing.
TEST_F(FilesTest, CopyFileReplacesOrKeeps) {
  Write(P("a.csv"), "alpha\n");
  Write(P("b.csv"), "beta\n");
  EXPECT_TRUE(CopyFile(P("a.csv"), P("c.csv")));
  EXPECT_EQ(Read(P("c.csv")), "alpha\n");
  EXPECT_TRUE(CopyFile(P("a.csv"), P("b.csv")));  // replaces
  EXPECT_EQ(Read(P("b.csv")), "alpha\n");

  Write(P("d.csv"), "delta\n");
  EXPECT_FALSE(CopyFile(P("a.csv"), P("d.csv"), /*failIfExists*/ true));
  EXPECT_EQ(GetLastPlatformError(), EEXIST);
  EXPECT_EQ(Read(P("d.csv")), "delta\n");

  EXPECT_FALSE(CopyFile(P("missing.csv"), P("e.csv")));
  EXPECT_EQ(GetLastPlatformError(), ENOENT);
  EXPECT_FALSE(fs::exists(P("e.csv")));
  EXPECT_FALSE(PlatformErrorText(ENOENT).empty());
}

// When the destination is a symbolic link, the link itself is replaced by a regular file and the
// file it named is untouched.
TEST_F(FilesTest, CopyFileReplacesALinkWithoutWritingThroughIt) {
  Write(P("a.csv"), "alpha\n");
  Write(P("outside.csv"), "keep\n");
  fs::create_symlink(P("outside.csv"), P("link.csv"));
  EXPECT_TRUE(CopyFile(P("a.csv"), P("link.csv")));
  EXPECT_FALSE(fs::is_symlink(P("link.csv")));
  EXPECT_EQ(Read(P("link.csv")), "alpha\n");
  EXPECT_EQ(Read(P("outside.csv")), "keep\n");
}

TEST_F(FilesTest, FlushFileSystemTakesAFolderAndLeavesNoDescriptorOpen) {
  // Each entry in /proc/self/fd is an open descriptor. The iterator's own descriptor is counted in
  // both readings alike.
  const auto openDescriptors = [] {
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
  };
  Write(P("a.csv"), "alpha\n");
  fs::create_directory_symlink(m_folder, P("link"));
  const auto before = openDescriptors();
  // A folder, or a link to one, succeeds. A file gives ENOTDIR and a missing path gives ENOENT.
  // Every call must close what it opened, failures included.
  EXPECT_TRUE(FlushFileSystem(m_folder.string()));
  EXPECT_TRUE(FlushFileSystem(P("link")));  // the folder a link names
  EXPECT_FALSE(FlushFileSystem(P("a.csv")));
  EXPECT_EQ(GetLastPlatformError(), ENOTDIR);
  EXPECT_FALSE(FlushFileSystem(P("missing")));
  EXPECT_EQ(GetLastPlatformError(), ENOENT);
  EXPECT_EQ(openDescriptors(), before);
}

// DeleteFile removes regular files and links only. A folder gives EISDIR, and a missing path gives
// ENOENT.
TEST_F(FilesTest, DeleteFileRemovesFilesAndLinksOnly) {
  Write(P("a.txt"), "a");
  EXPECT_TRUE(DeleteFile(P("a.txt")));
  EXPECT_FALSE(fs::exists(P("a.txt")));

  EXPECT_FALSE(DeleteFile(P("a.txt")));
  EXPECT_EQ(GetLastPlatformError(), ENOENT);

  fs::create_directory(P("sub"));
  EXPECT_FALSE(DeleteFile(P("sub")));
  EXPECT_EQ(GetLastPlatformError(), EISDIR);
  EXPECT_TRUE(fs::exists(P("sub")));

  // A link goes; what it points to stays.
  Write(P("target.txt"), "keep");
  fs::create_symlink(P("target.txt"), P("link.txt"));
  fs::create_directory_symlink(P("sub"), P("linkdir"));
  EXPECT_TRUE(DeleteFile(P("link.txt")));
  EXPECT_TRUE(DeleteFile(P("linkdir")));
  // symlink_status looks at the link itself, so this checks that the link is gone, not its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(P("link.txt"))));
  EXPECT_FALSE(fs::exists(fs::symlink_status(P("linkdir"))));
  EXPECT_EQ(Read(P("target.txt")), "keep");
  EXPECT_TRUE(fs::is_directory(P("sub")));

  // A read-only file in a writable folder can be deleted (DeleteFileA after SetFileAttributesA).
  Write(P("ro.txt"), "ro");
  // The permissions are replaced by owner read only, which leaves the file not writable.
  fs::permissions(P("ro.txt"), fs::perms::owner_read, fs::perm_options::replace);
  EXPECT_TRUE(DeleteFile(P("ro.txt")));
}

// RemoveFolder deletes only an empty folder. It fails with ENOTEMPTY, ENOENT or ENOTDIR, and it
// refuses a link to a folder without touching the folder.
TEST_F(FilesTest, RemoveFolderOnlyWhenEmpty) {
  fs::create_directory(P("empty"));
  EXPECT_TRUE(RemoveFolder(P("empty")));
  EXPECT_FALSE(fs::exists(P("empty")));

  fs::create_directory(P("full"));
  Write(P("full/x.txt"), "x");
  EXPECT_FALSE(RemoveFolder(P("full")));
  EXPECT_EQ(GetLastPlatformError(), ENOTEMPTY);
  EXPECT_TRUE(fs::exists(P("full/x.txt")));

  EXPECT_FALSE(RemoveFolder(P("missing")));
  EXPECT_EQ(GetLastPlatformError(), ENOENT);

  Write(P("file.txt"), "f");
  EXPECT_FALSE(RemoveFolder(P("file.txt")));
  EXPECT_EQ(GetLastPlatformError(), ENOTDIR);

  // A link to a folder is not followed.
  fs::create_directory(P("real"));
  fs::create_directory_symlink(P("real"), P("link"));
  EXPECT_FALSE(RemoveFolder(P("link")));
  EXPECT_TRUE(fs::is_directory(P("real")));
}

}  // namespace
