/*
 * Tests the message log from several sides: how a record becomes a one-line message, the level
 * words and console attributes, and how ErrorManager either keeps records or passes them to a
 * handler. Without a handler, AddMessage and AddMessages append to Records, and ClearMessages
 * removes records by level mask. With one, records go out at once, Records stays empty, and
 * records kept before SetHandler leave together with the next message. LogFileTest swaps out the
 * process-wide log state, captures std::cout and works in a temporary folder. It checks that
 * PrintMessages prints bare lines to the console and time-stamped lines, after a banner head, to
 * the log file.
 */
#include "core/ErrorManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "ScopedEnv.h"
#include "core/StringConstants.h"
#include "tests/common/CaseNames.h"

namespace {

namespace fs = std::filesystem;

// ---- Message lines -------------------------------------------------------

struct LineCase {
  // Case name, handed to the suite's name generator at the end of the table.
  const char* name;
  // Braced in the order class, method, message, level, as the expected lines show.
  ErrorRecord record;
  std::string line;
};

class FormatMessageTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FormatMessageTest, GivesTheLine) {
  EXPECT_EQ(GetParam().record.FormatMessage(), GetParam().line);
}

// The rows show the line shape. "Class::Method() - " appears only when both names are set; with
// either one empty the line is just "[WORD] : message".
INSTANTIATE_TEST_SUITE_P(
    Table, FormatMessageTest,
    ::testing::Values(
        LineCase{
            "ErrorWithClassAndMethod",
            {"EmitCalc", "OpenLogFile", "Failed to open logfile 'D:\\proj\\log.txt'!", LevelError},
            "[ERROR!] : EmitCalc::OpenLogFile() - Failed to open logfile 'D:\\proj\\log.txt'!"},
        LineCase{"ClassWithoutMethod",
                 {"EmitCalc", "", "Failed to open logfile 'D:\\proj\\log.txt'!", LevelError},
                 "[ERROR!] : Failed to open logfile 'D:\\proj\\log.txt'!"},
        LineCase{"MethodWithoutClass", {"", "ReadFromCSV", "text", LevelInfo}, "[INFO] : text"},
        LineCase{"NoClassNoMethod", {"", "", "text", LevelInfo}, "[INFO] : text"},
        LineCase{"Warning",
                 {"Fleet", "Normalise", "warned", LevelWarning},
                 "[WARNING!] : Fleet::Normalise() - warned"},
        LineCase{"Final",
                 {"FlowBuild", "DoProcessing", "done", LevelFinal},
                 "[FINAL] : FlowBuild::DoProcessing() - done"},
        LineCase{"Fatal",
                 {"FlowBuild", "LoadAndCheckVehicles", "dead", LevelFatal},
                 "[FATAL!] : FlowBuild::LoadAndCheckVehicles() - dead"},
        // Any other level gives an empty word.
        LineCase{
            "UnknownLevel3", {"A", "B", "odd", static_cast<MessageLevel>(3)}, "[] : A::B() - odd"},
        LineCase{"UnknownLevel0", {"A", "B", "odd", 0}, "[] : A::B() - odd"},
        LineCase{"UnknownLevel31", {"A", "B", "odd", 31}, "[] : A::B() - odd"},
        // An empty message gives an empty line.
        LineCase{"EmptyMessage", {"A", "B", "", LevelError}, ""}),
    rtc_test::NameByMember<&LineCase::name>());

// Each known level is one bit (1, 2, 4, 8, 16) with its own word and console attribute. Any other
// value, including the two-bit 3, and negative values, gets an empty word and attribute 10, the
// same as INFO.
TEST(MessageLevel, WordsAndAttributes) {
  struct Case {
    std::int32_t level;
    const char* word;
    std::uint16_t attribute;
  };
  for (const Case& c : {Case{1, "INFO", 10}, Case{2, "WARNING!", 14}, Case{4, "FINAL", 11},
                        Case{8, "ERROR!", 12}, Case{16, "FATAL!", 192}, Case{0, "", 10},
                        Case{3, "", 10}, Case{31, "", 10}, Case{-1, "", 10}}) {
    SCOPED_TRACE(c.level);
    EXPECT_STREQ(GetLevelWord(c.level), c.word);
    EXPECT_EQ(GetLevelAttribute(c.level), c.attribute);
  }
  // The five bits together make AllLevels, which is 31.
  EXPECT_EQ(LevelInfo | LevelWarning | LevelFinal | LevelError | LevelFatal, AllLevels);
}

// ---- Records and handlers ------------------------------------------------

std::vector<ErrorRecord> captured;
// Counts handler calls separately from the records, so tests can tell one batch from several.
int captureCalls = 0;
// A handler receives the half-open range [first, last); Capture appends copies of those records.
void Capture(const ErrorRecord* first, const ErrorRecord* last) {
  ++captureCalls;
  captured.insert(captured.end(), first, last);
}

class RecordsTest : public ::testing::Test {
 protected:
  // captured and captureCalls are globals shared by every test, so each test starts from zero.
  void SetUp() override {
    captured.clear();
    captureCalls = 0;
  }
};

TEST_F(RecordsTest, WithoutHandlerRecordsAreKeptInOrder) {
  ErrorManager log;
  EXPECT_EQ(log.Handler, nullptr);
  log.AddMessage("one", LevelInfo, "C", "M");
  log.AddMessage("two", LevelWarning, "C", "M");
  log.AddMessage("three", LevelError, "C", "");
  ASSERT_EQ(log.Records.size(), 3U);
  EXPECT_EQ(log.Records[0].Message, "one");
  EXPECT_EQ(log.Records[1].Message, "two");
  EXPECT_EQ(log.Records[2].Message, "three");
  EXPECT_EQ(log.Records[2].ClassName, "C");
  EXPECT_EQ(log.Records[2].MethodName, "");
  EXPECT_EQ(log.Records[2].Level, LevelError);
  // The mask selects levels: Error | Fatal matches only the single error record.
  EXPECT_EQ(log.CountMessages(LevelError | LevelFatal), 1U);
  EXPECT_EQ(log.CountMessages(AllLevels), 3U);

  // Only records of the cleared level go; the rest keep their order.
  log.ClearMessages(LevelWarning);
  ASSERT_EQ(log.Records.size(), 2U);
  EXPECT_EQ(log.Records[0].Message, "one");
  EXPECT_EQ(log.Records[1].Message, "three");

  log.ClearMessages(AllLevels);
  EXPECT_TRUE(log.Records.empty());
}

TEST_F(RecordsTest, ClearMessagesByMaskTable) {
  struct Case {
    std::uint32_t mask;
    std::vector<std::string> kept;
  };
  // The odd level 3 shares a bit with 1 and with 2.
  const Case cases[] = {{1, {"w", "f", "e", "x"}},
                        {2, {"i", "f", "e", "x"}},
                        {8 | 16, {"i", "w", "f", "odd"}},
                        {31, {}},
                        {0, {"i", "w", "f", "e", "x", "odd"}},
                        {32, {"i", "w", "f", "e", "x", "odd"}},
                        {3, {"f", "e", "x"}}};
  // A record is removed when its level shares any bit with the mask. Mask 3 takes i (1), w (2) and
  // odd (3); masks 0 and 32 take nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    ErrorManager log;
    log.AddMessage("i", LevelInfo, "", "");
    log.AddMessage("w", LevelWarning, "", "");
    log.AddMessage("f", LevelFinal, "", "");
    log.AddMessage("e", LevelError, "", "");
    log.AddMessage("x", LevelFatal, "", "");
    log.AddMessage("odd", static_cast<MessageLevel>(3), "", "");
    log.ClearMessages(c.mask);
    std::vector<std::string> kept;
    for (const auto& r : log.Records) kept.push_back(r.Message);
    EXPECT_EQ(kept, c.kept);
  }
}

// Each AddMessage calls the handler once with its single record and keeps nothing, so the call
// count equals the message count.
TEST_F(RecordsTest, WithHandlerEveryMessageIsHandedOnAtOnce) {
  ErrorManager log;
  log.Handler = Capture;
  log.AddMessage("one", LevelInfo, "C", "M");
  EXPECT_TRUE(log.Records.empty());
  log.AddMessage("two", LevelFatal, "C", "M");
  EXPECT_TRUE(log.Records.empty());
  EXPECT_EQ(captureCalls, 2);
  ASSERT_EQ(captured.size(), 2U);
  EXPECT_EQ(captured[0].Message, "one");
  EXPECT_EQ(captured[1].Level, LevelFatal);
}

// SetHandler alone does not call the handler. The next AddMessage hands the two kept records and
// the new one on in a single call, and Records is left empty.
TEST_F(RecordsTest, HandlerInstalledLaterFlushesEverythingKept) {
  ErrorManager log;
  log.AddMessage("kept 1", LevelInfo, "C", "M");
  log.AddMessage("kept 2", LevelInfo, "C", "M");
  log.SetHandler(Capture);
  EXPECT_EQ(log.GetHandler(), &Capture);
  log.AddMessage("new", LevelInfo, "C", "M");
  EXPECT_EQ(captureCalls, 1);
  ASSERT_EQ(captured.size(), 3U);
  EXPECT_EQ(captured[2].Message, "new");
  EXPECT_TRUE(log.Records.empty());
}

// With a handler, AddMessages hands the whole range on in one call; the source log is only read.
TEST_F(RecordsTest, AddMessagesForwardsInOrder) {
  ErrorManager quiet;
  quiet.AddMessage("a", LevelInfo, "X", "Y");
  quiet.AddMessage("b", LevelError, "X", "Y");
  quiet.AddMessage("c", LevelWarning, "X", "Y");

  ErrorManager loud;
  loud.Handler = Capture;
  loud.AddMessages(quiet.Records.begin(), quiet.Records.end());
  EXPECT_EQ(captureCalls, 1);
  ASSERT_EQ(captured.size(), 3U);
  EXPECT_EQ(captured[0].Message, "a");
  EXPECT_EQ(captured[1].Message, "b");
  EXPECT_EQ(captured[2].Message, "c");
  EXPECT_TRUE(loud.Records.empty());
  // The source keeps its records.
  EXPECT_EQ(quiet.Records.size(), 3U);

  // Without a handler the copies are appended.
  ErrorManager other;
  other.AddMessage("first", LevelInfo, "", "");
  other.AddMessages(quiet.Records.begin() + 1, quiet.Records.end());
  ASSERT_EQ(other.Records.size(), 3U);
  EXPECT_EQ(other.Records[1].Message, "b");
  EXPECT_EQ(other.Records[2].Message, "c");

  // A log may forward its own records.
  other.AddMessages(other.Records.begin(), other.Records.end());
  // Forwarding its own three records doubles them in their original order, so the range is read as
  // it stood before the copies were appended.
  ASSERT_EQ(other.Records.size(), 6U);
  EXPECT_EQ(other.Records[3].Message, "first");
  EXPECT_EQ(other.Records[5].Message, "c");
}

// Handler is a public field: it can be copied from another log and reset to nullptr, after which
// the log keeps records again.
TEST_F(RecordsTest, HandlerCanBeLentAndCopied) {
  ErrorManager owner;
  owner.Handler = Capture;
  ErrorManager worker;
  worker.Handler = owner.Handler;
  worker.AddMessage("lent", LevelInfo, "W", "Work");
  worker.Handler = nullptr;
  worker.AddMessage("kept", LevelInfo, "W", "Work");
  ASSERT_EQ(captured.size(), 1U);
  EXPECT_EQ(captured[0].Message, "lent");
  EXPECT_EQ(worker.Records.size(), 1U);
}

// A derived class can override the three operations.
class CountingLog : public ErrorManager {
 public:
  // Counts the call, then does the base work, so records behave as usual.
  void AddMessage(const std::string& message, const MessageLevel& level,
                  const std::string& className, const std::string& methodName) override {
    ++added;
    ErrorManager::AddMessage(message, level, className, methodName);
  }
  int added = 0;
};

// Calling through an ErrorManager reference reaches the override, which shows that AddMessage is
// virtual.
TEST_F(RecordsTest, OperationsAreVirtual) {
  CountingLog counting;
  ErrorManager& base = counting;
  base.AddMessage("x", LevelInfo, "", "");
  EXPECT_EQ(counting.added, 1);
}

// ---- Time stamps ---------------------------------------------------------

TEST(FormatLocalTime, LocalTimeInCLocaleFormat) {
  // ScopedEnv sets TZ for this scope. The stamp reads month/day/two-digit year followed by 24-hour
  // time; the third case is leap day 2000.
  ScopedEnv tz("TZ", "UTC0");
  EXPECT_EQ(FormatLocalTime(1536156207), "09/05/18 14:03:27");
  EXPECT_EQ(FormatLocalTime(0), "01/01/70 00:00:00");
  EXPECT_EQ(FormatLocalTime(951782400), "02/29/00 00:00:00");
  {
    // CET-1 is one hour ahead of UTC, so the same instant reads an hour later; leaving the block
    // restores UTC0.
    ScopedEnv tz2("TZ", "CET-1");
    EXPECT_EQ(FormatLocalTime(1536156207), "09/05/18 15:03:27");
  }
  // The current time can only be checked for its shape.
  const std::regex stamp(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)");
  EXPECT_TRUE(std::regex_match(FormatLocalTimeNow(), stamp));
}

// ---- PrintMessages and the log file --------------------------------------

// Saves and restores the process-wide log objects, captures std::cout, and
// works in a fresh temporary project folder.
class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // cout is redirected first, so every console line in the test lands in m_console.
    m_savedCout = std::cout.rdbuf(m_console.rdbuf());
    m_savedHandler = MessageLog.Handler;
    m_savedRecords = MessageLog.Records;
    MessageLog.Records.clear();
    m_savedProgramName = ProgramName;
    m_savedBanner = BannerText;
    m_savedArguments = CommandArgumentLines;
    m_savedProjectPath = ProjectPath;
    // Closes any log left open, so each test starts without a file.
    LogStream.reset();

    // The folder name carries the process id and test name, so separate processes and tests never
    // share files; any leftover folder is removed first.
    m_folder = fs::temp_directory_path() /
               ("rtc_errormanager_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_folder);
    fs::create_directories(m_folder);
  }

  // cout is restored and the log file closed before its folder is removed. Passing an error_code
  // keeps remove_all from throwing during teardown.
  void TearDown() override {
    std::cout.rdbuf(m_savedCout);
    LogStream.reset();
    MessageLog.Handler = m_savedHandler;
    MessageLog.Records = m_savedRecords;
    ProgramName = m_savedProgramName;
    BannerText = m_savedBanner;
    CommandArgumentLines = m_savedArguments;
    ProjectPath = m_savedProjectPath;
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Every time stamp becomes <T>, so that lines compare exactly.
  static std::string MaskTimes(const std::string& text) {
    // Matches the MM/DD/YY HH:MM:SS shape that FormatLocalTime produces.
    static const std::regex stamp(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)");
    return std::regex_replace(text, stamp, "<T>");
  }

  // One program run: the start-up of main, then a few messages, then the end.
  void Run(const std::string& programName) {
    // Sets the globals that the log head reads, then opens the log, sends an INFO and a FATAL
    // message through PrintMessages, and closes it. An ASSERT failure here returns only from Run.
    ProgramName = programName;
    BannerText = "****************\n* " + programName + " *\n* Version 1.1.0 *\n****************\n";
    CommandArgumentLines = {"Application Path : '/opt/rtc/bin'.",
                            "'-path' set - '" + m_folder.string() + "'.",
                            "'-uselogs' set - echoing output to 'log.txt'."};
    ProjectPath = m_folder.string();
    MessageLog.Handler = PrintMessages;
    ASSERT_TRUE(OpenLogFile());
    MessageLog.AddMessage("Loading vehicles...", LevelInfo, ProgramName, "LoadAndCheckVehicles");
    MessageLog.AddMessage("No fleets!", LevelFatal, ProgramName, "LoadAndCheckFleets");
    EXPECT_TRUE(CloseLogFile());
  }

  // A member so that it is set before SetUp and restored after TearDown; with NO_COLOR set,
  // console output is compared as plain text.
  ScopedEnv m_noColour{"NO_COLOR", "1"};
  std::ostringstream m_console;
  std::streambuf* m_savedCout = nullptr;
  MessageHandler m_savedHandler = nullptr;
  std::vector<ErrorRecord> m_savedRecords;
  std::string m_savedProgramName, m_savedBanner, m_savedProjectPath;
  std::vector<std::string> m_savedArguments;
  fs::path m_folder;
};

TEST_F(LogFileTest, ConsoleOnlyWithoutLogFile) {
  const ErrorRecord records[] = {{"EmitCalc", "OpenLogFile", "Failed!", LevelError},
                                 {"", "", "plain", LevelInfo},
                                 {"A", "B", "", LevelWarning},
                                 {"A", "B", "odd", static_cast<MessageLevel>(64)}};
  // PrintMessages can be called directly on a range. An empty message prints an empty line, and
  // level 64 gets an empty word.
  PrintMessages(records, records + 4);
  EXPECT_EQ(m_console.str(),
            "[ERROR!] : EmitCalc::OpenLogFile() - Failed!\n[INFO] : plain\n\n[] : A::B() - odd\n");
  // Without -uselogs no log file is made.
  EXPECT_FALSE(fs::exists(m_folder / LogFileName));
}

TEST_F(LogFileTest, MessageLogWithPrintMessagesPrintsForwardedRecordsInOrder) {
  ErrorManager quiet;
  quiet.AddMessage("first", LevelInfo, "Fleet", "Normalise");
  quiet.AddMessage("second", LevelError, "Fleet", "Normalise");
  MessageLog.Handler = PrintMessages;
  // The forwarded batch prints in source order, and MessageLog keeps none of it.
  MessageLog.AddMessages(quiet.Records.begin(), quiet.Records.end());
  EXPECT_EQ(m_console.str(),
            "[INFO] : Fleet::Normalise() - first\n[ERROR!] : Fleet::Normalise() - second\n");
  EXPECT_TRUE(MessageLog.Records.empty());
}

TEST_F(LogFileTest, HeadAndLinesAfterTwoRuns) {
  // Each opening appends a blank line, the banner, a LOG OPENED stamp and the command-argument
  // lines. Every later line starts with a bracketed time stamp, so two runs give the same masked
  // block twice.
  Run("EmitCalc");
  Run("EmitCalc");
  const std::string path = m_folder.string();
  const std::vector<std::string> oneRun = {
      "",
      "****************",
      "* EmitCalc *",
      "* Version 1.1.0 *",
      "****************",
      "LOG OPENED: <T>",
      "[<T>] [CMD_ARGS] : Application Path : '/opt/rtc/bin'.",
      "[<T>] [CMD_ARGS] : '-path' set - '" + path + "'.",
      "[<T>] [CMD_ARGS] : '-uselogs' set - echoing output to 'log.txt'.",
      "[<T>] [INFO] : EmitCalc::LoadAndCheckVehicles() - Loading vehicles...",
      "[<T>] [FATAL!] : EmitCalc::LoadAndCheckFleets() - No fleets!",
  };
  std::vector<std::string> expected = oneRun;
  expected.insert(expected.end(), oneRun.begin(), oneRun.end());

  const std::string text = ReadFile(m_folder / LogFileName);
  EXPECT_EQ(text.find('\r'), std::string::npos);    // LF line ends only
  EXPECT_EQ(text.find('\x1b'), std::string::npos);  // never colours in the log
  EXPECT_EQ(Lines(MaskTimes(text)), expected);
  // The file ends with a newline after the last message.
  EXPECT_EQ(text.back(), '\n');

  // The console got the message lines without time stamps.
  EXPECT_EQ(m_console.str(),
            "[INFO] : EmitCalc::LoadAndCheckVehicles() - Loading vehicles...\n"
            "[FATAL!] : EmitCalc::LoadAndCheckFleets() - No fleets!\n"
            "[INFO] : EmitCalc::LoadAndCheckVehicles() - Loading vehicles...\n"
            "[FATAL!] : EmitCalc::LoadAndCheckFleets() - No fleets!\n");
}

// An empty message gives an empty console line, but in the file it still gets its stamp prefix
// "[<T>] " with nothing after it.
TEST_F(LogFileTest, EmptyMessageWritesBareTimeStamp) {
  ProjectPath = m_folder.string();
  ASSERT_TRUE(OpenLogFile());
  MessageLog.Handler = PrintMessages;
  MessageLog.AddMessage("", LevelInfo, "P", "M");
  CloseLogFile();
  EXPECT_EQ(m_console.str(), "\n");
  const auto lines = Lines(MaskTimes(ReadFile(m_folder / LogFileName)));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "[<T>] ");
}

TEST_F(LogFileTest, OpenFailsForMissingProjectFolder) {
  // OpenLogFile reports its own failure through MessageLog at ERROR level, naming ProjectPath plus
  // "/log.txt". It returns false and creates no folder.
  ProgramName = "EmitCalc";
  ProjectPath = (m_folder / "missing").string();
  // This fixture's SetUp does not reset captured, so it is cleared here.
  captured.clear();
  MessageLog.Handler = Capture;
  EXPECT_FALSE(OpenLogFile());
  ASSERT_EQ(captured.size(), 1U);
  EXPECT_EQ(
      captured[0].FormatMessage(),
      "[ERROR!] : EmitCalc::OpenLogFile() - Failed to open logfile '" + ProjectPath + "/log.txt'!");
  EXPECT_EQ(captured[0].Level, LevelError);
  // The printer ignores the failed stream.
  MessageLog.Handler = PrintMessages;
  MessageLog.AddMessage("still printed", LevelInfo, "", "");
  EXPECT_EQ(m_console.str(), "[INFO] : still printed\n");
  EXPECT_FALSE(fs::exists(ProjectPath));
}

// After CloseLogFile, lines reach only the console, and a second close still returns true.
TEST_F(LogFileTest, ClosedLogGetsNothingMore) {
  ProjectPath = m_folder.string();
  ASSERT_TRUE(OpenLogFile());
  MessageLog.Handler = PrintMessages;
  MessageLog.AddMessage("inside", LevelInfo, "", "");
  EXPECT_TRUE(CloseLogFile());
  MessageLog.AddMessage("after close", LevelInfo, "", "");
  const std::string text = ReadFile(m_folder / LogFileName);
  EXPECT_NE(text.find("inside"), std::string::npos);
  EXPECT_EQ(text.find("after close"), std::string::npos);
  EXPECT_TRUE(CloseLogFile());  // closing twice is harmless
}

// Once the stream is bad, it gets no more lines, while the console keeps printing and nothing
// throws.
TEST_F(LogFileTest, BadLogIsSkippedAndConsoleGoesOn) {
  ProjectPath = m_folder.string();
  ASSERT_TRUE(OpenLogFile());
  MessageLog.Handler = PrintMessages;
  MessageLog.AddMessage("before", LevelInfo, "", "");
  LogStream->setstate(std::ios::badbit);  // the file went bad during the run
  MessageLog.AddMessage("after", LevelError, "", "");
  LogStream.reset();  // closes the file
  const std::string text = ReadFile(m_folder / LogFileName);
  EXPECT_NE(text.find("before"), std::string::npos);
  EXPECT_EQ(text.find("after"), std::string::npos);
  EXPECT_EQ(m_console.str(), "[INFO] : before\n[ERROR!] : after\n");
}

}  // namespace
