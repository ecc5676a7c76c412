// The program frame's pieces that every program relies on: option reading,
// the chain of steps, the banner and the loading-step helpers.

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "frame/BasePath.h"
#include "frame/LoadingStep.h"
#include "frame/ProgramFrame.h"
#include "tests/common/CaseNames.h"
#include "tests/common/TerminalSession.h"

namespace {

using Order = CommandLineOptions::PendingValues;

struct OptionCase {
  const char* Description;
  Order PendingOrder;
  std::vector<std::string> Words;
  std::string First;   // value of the first value option ("-path")
  std::string Second;  // value of the second ("-name" / "-pols")
  bool Flag;           // "-uselogs"
  // The reports in order; a WARNING report is preceded by "WARNING! ".
  std::vector<std::string> Reports;
};

class OptionReading : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionReading, SetsValuesFlagsAndReportsInOrder) {
  const OptionCase& c = GetParam();
  std::string first;
  std::string second;
  bool flag = false;
  bool quiet = false;
  CommandLineOptions options(c.PendingOrder);
  options.Value("-path", first, "'-path' set - '%s'.")
      .Value("-name", second, "'-name' set - '%s'.")
      .Flag("-nopause", quiet)
      .Flag("-uselogs", flag, "'-uselogs' set - echoing output to 'log.txt'.");
  std::vector<std::string> reports;
  for (const auto& report : options.Read(c.Words)) {
    if (report.Level == LevelInfo) {
      reports.push_back(report.Text);
      continue;
    }
    reports.push_back(std::string(GetLevelWord(report.Level)) + " " + report.Text);
    EXPECT_FALSE(report.KeptForLog) << report.Text;
  }
  EXPECT_EQ(first, c.First);
  EXPECT_EQ(second, c.Second);
  EXPECT_EQ(flag, c.Flag);
  EXPECT_EQ(reports, c.Reports);
  EXPECT_EQ(options.IsSet("-path"), !c.First.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionReading,
    ::testing::Values(
        // A pending path takes the next word before the pending name does.
        OptionCase{"InOrderPendingPathFirst",
                   Order::InOptionOrder,
                   {"-name", "-path", "A", "B"},
                   "A",
                   "B",
                   false,
                   {"'-path' set - 'A'.", "'-name' set - 'B'."}},
        // Tested option by option, "-path" starts a path while a name waits.
        OptionCase{"InOrderPathNameWhileNameWaits",
                   Order::InOptionOrder,
                   {"-name", "-path", "-path", "B"},
                   "-path",
                   "B",
                   false,
                   {"'-path' set - '-path'.", "'-name' set - 'B'."}},
        // Pending values first: the waiting name takes "-path" itself.
        OptionCase{"PendingFirstTakesOptionNames",
                   Order::BeforeOptionNames,
                   {"-name", "-path", "-path", "P"},
                   "P",
                   "-path",
                   false,
                   {"'-name' set - '-path'.", "'-path' set - 'P'."}},
        OptionCase{"SecondPathAndItsWordIgnored",
                   Order::InOptionOrder,
                   {"-path", "A", "-path", "B", "-name", "N"},
                   "A",
                   "N",
                   false,
                   {"'-path' set - 'A'.", "WARNING! '-path' already set - 'B' ignored!",
                    "'-name' set - 'N'."}},
        OptionCase{"ValueLastWordIsNotSet",
                   Order::InOptionOrder,
                   {"-uselogs", "-path"},
                   "",
                   "",
                   true,
                   {"'-uselogs' set - echoing output to 'log.txt'."}},
        OptionCase{"AnyCaseAndUnknownWords",
                   Order::BeforeOptionNames,
                   {"-PATH", "p%sq", "-verbose", "-UseLogs", "-uselogs"},
                   "p%sq",
                   "",
                   true,
                   {"'-path' set - 'p%sq'.", "WARNING! Unknown option '-verbose' ignored!",
                    "'-uselogs' set - echoing output to 'log.txt'.",
                    "'-uselogs' set - echoing output to 'log.txt'."}}),
    rtc_test::NameByMember<&OptionCase::Description>());

// Which words name no option: each is warned about once, in its place.
INSTANTIATE_TEST_SUITE_P(
    UnknownWords, OptionReading,
    ::testing::Values(
        // Near-misses of an option name, an empty word and a word with "%s" in it.
        OptionCase{
            "EveryUnknownWordIsWarnedAbout",
            Order::InOptionOrder,
            {"-ADSM", "-path", "P", "extra", "-pathx", "", "a%sb", "-uselog", "-name", "N",
             "-ADSM"},
            "P",
            "N",
            false,
            {"WARNING! Unknown option '-ADSM' ignored!", "'-path' set - 'P'.",
             "WARNING! Unknown option 'extra' ignored!",
             "WARNING! Unknown option '-pathx' ignored!", "WARNING! Unknown option '' ignored!",
             "WARNING! Unknown option 'a%sb' ignored!",
             "WARNING! Unknown option '-uselog' ignored!", "'-name' set - 'N'.",
             "WARNING! Unknown option '-ADSM' ignored!"}},
        // Option names in any case and with blanks, and the values of value options, even one
        // that looks like an option, are known words; a repeated value option is warned about
        // with the word after it, its ignored value, and the run keeps the first value.
        OptionCase{"OptionsAndTheirValuesAreKnownWords",
                   Order::InOptionOrder,
                   {"-NoPause", "-Path", "-verbose", " -use logs ", "-NAME", "NOx,PM10", "-path",
                    "-ADSM", "-name", "-uselogs"},
                   "-verbose",
                   "NOx,PM10",
                   true,
                   {"'-path' set - '-verbose'.", "'-uselogs' set - echoing output to 'log.txt'.",
                    "'-name' set - 'NOx,PM10'.", "WARNING! '-path' already set - '-ADSM' ignored!",
                    "WARNING! '-name' already set - ignored!",
                    "'-uselogs' set - echoing output to 'log.txt'."}},
        // A value awaited before any option name is tested takes an unknown-looking word.
        OptionCase{"PendingFirstValueIsKnown",
                   Order::BeforeOptionNames,
                   {"-name", "-ADSM", "-path", "P", "-ADSM"},
                   "P",
                   "-ADSM",
                   false,
                   {"'-name' set - '-ADSM'.", "'-path' set - 'P'.",
                    "WARNING! Unknown option '-ADSM' ignored!"}}),
    rtc_test::NameByMember<&OptionCase::Description>());

// A value option named again once it is set: the first value stays, and the
// second is named in a WARNING with the option, in its place among the reports.
INSTANTIATE_TEST_SUITE_P(
    RepeatedValues, OptionReading,
    ::testing::Values(
        // Named in the option's own spelling; the value as given, "%s" and blanks included.
        OptionCase{"SecondValueNamedWithItsOption",
                   Order::InOptionOrder,
                   {"-path", "a1", "-PATH", "a %s 2", "-uselogs"},
                   "a1",
                   "",
                   true,
                   {"'-path' set - 'a1'.", "WARNING! '-path' already set - 'a %s 2' ignored!",
                    "'-uselogs' set - echoing output to 'log.txt'."}},
        OptionCase{"ThirdValueToo",
                   Order::BeforeOptionNames,
                   {"-path", "a1", "-path", "a2", "-path", "", "-name", "N"},
                   "a1",
                   "N",
                   false,
                   {"'-path' set - 'a1'.", "WARNING! '-path' already set - 'a2' ignored!",
                    "WARNING! '-path' already set - '' ignored!", "'-name' set - 'N'."}},
        // A flag after the repeated option is read as the flag; an unset value option starts.
        OptionCase{"AnOptionAfterTheRepeatIsReadAsItself",
                   Order::BeforeOptionNames,
                   {"-path", "a1", "-path", "-uselogs", "-path", "-name", "N"},
                   "a1",
                   "N",
                   true,
                   {"'-path' set - 'a1'.", "WARNING! '-path' already set - ignored!",
                    "'-uselogs' set - echoing output to 'log.txt'.",
                    "WARNING! '-path' already set - ignored!", "'-name' set - 'N'."}},
        // A repeat as the last word has no value to name.
        OptionCase{"RepeatAsLastWord",
                   Order::InOptionOrder,
                   {"-path", "a1", "-path"},
                   "a1",
                   "",
                   false,
                   {"'-path' set - 'a1'.", "WARNING! '-path' already set - ignored!"}}),
    rtc_test::NameByMember<&OptionCase::Description>());

TEST(OptionReading, QuietFlagsReportNothingAndUnkeptReportsAreMarked) {
  bool noPause = false;
  bool connectors = false;
  CommandLineOptions options;
  options.Flag("-nopause", noPause).Flag("-connectors", connectors, "connectors", false);
  const auto reports = options.Read({"-nopause", "-connectors"});
  EXPECT_TRUE(noPause);
  EXPECT_TRUE(connectors);
  ASSERT_EQ(reports.size(), 1U);
  EXPECT_EQ(reports[0].Text, "connectors");
  EXPECT_FALSE(reports[0].KeptForLog);
}

// What each value needs before the run may go on, and the FATAL line of the
// first one, in the order of the table, whose need is not met.
TEST(OptionReading, FirstUnmetNeedNamesItsValue) {
  using Need = CommandLineOptions::Need;
  const struct {
    std::vector<std::string> Words;
    std::string Missing;
  } cases[] = {
      {{}, "No project path set!"},
      {{"-name", "N"}, "No project path set!"},
      // An empty word is a path given but not one the run can use.
      {{"-path", "", "-name", "N"}, "No project path set!"},
      {{"-path", "P"}, "No name set!"},
      // A value still waiting when the words ran out was not given.
      {{"-path", "P", "-name"}, "No name set!"},
      // An empty name is a word, which is all the name needs.
      {{"-path", "P", "-name", ""}, ""},
      {{"-name", "N", "-path", "P", "-pols"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Words));
    std::string path;
    std::string name;
    std::string pollutants;
    CommandLineOptions options;
    options.Path(path, Need::ANonEmptyWord)
        .Value("-name", name, "'-name' set - '%s'.", Need::AWord, "No name set!")
        .Value("-pols", pollutants, "'-pols' set - '%s'.");
    static_cast<void>(options.Read(c.Words));
    EXPECT_EQ(options.FirstMissingValue(), c.Missing);
  }
}

// The command line as a program's main reads it: the word count, the
// application path, the frame's own flags beside the program's options, the
// reports (at INFO, and those kept for the log), and the first unmet need.
class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CommandArguments.clear();
    ProgramLog.ClearMessages(AllLevels);
  }
  void TearDown() override {
    ProgramLog.SetHandler(nullptr);
    ProgramLog.ClearMessages(AllLevels);
    CommandArguments.clear();
    UseShapefiles = false;
  }
  static std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const ErrorRecord& record : ProgramLog.Records) lines.push_back(record.FormatMessage());
    return lines;
  }
  // Runs ReadCommandLine of a frame of `texts` on `words` (the program's own path first).
  static bool Read(const ProgramTexts& texts, std::vector<std::string> words,
                   CommandLineOptions& options, bool& noPause, bool& useLogs) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    ProgramFrame frame(texts);
    ProgramLog.SetHandler(nullptr);  // the records stay for the test
    const bool read = frame.ReadCommandLine(options, static_cast<int>(words.size()), argv.data());
    noPause = frame.NoPause;
    useLogs = frame.UseLogs;
    return read;
  }
};

TEST_F(CommandLineTest, ReportsOptionsAndKeepsThemForTheLog) {
  std::string path;
  bool connectors = false;
  CommandLineOptions options;
  options.Path(path, CommandLineOptions::Need::AWord)
      .Shapefiles()
      .Flag("-connectors", connectors, "'-connectors' set.", false);
  bool noPause = false;
  bool useLogs = false;
  // A word that names no option is warned about in its place and read past.
  ASSERT_TRUE(
      Read(ProgramTexts{.Name = "Tester", .ApplicationPathFormat = "App : '%s'."},
           {"bin/Tester", "-NOPAUSE", "-connectors", "-ADSM", "-uselogs", "-path", "P", "-useshps"},
           options, noPause, useLogs));
  EXPECT_TRUE(noPause);
  EXPECT_TRUE(useLogs);
  EXPECT_TRUE(connectors);
  EXPECT_TRUE(UseShapefiles);
  EXPECT_EQ(path, "P");
  EXPECT_EQ(BasePath, "bin/Tester");
  const std::string info = "[INFO] : Tester::main() - ";
  EXPECT_EQ(Lines(), (std::vector<std::string>{
                         info + "App : 'bin/Tester'.",
                         info + "'-connectors' set.",
                         "[WARNING!] : Tester::main() - Unknown option '-ADSM' ignored!",
                         info + "'-uselogs' set - echoing output to 'log.txt'.",
                         info + "'-path' set - 'P'.",
                         info + "'-useshps' set - reading links and nodes from shapefiles.",
                     }));
  EXPECT_EQ(CommandArguments, (std::vector<std::string>{
                                  "App : 'bin/Tester'.",
                                  "'-uselogs' set - echoing output to 'log.txt'.",
                                  "'-path' set - 'P'.",
                                  "'-useshps' set - reading links and nodes from shapefiles.",
                              }));
}

TEST_F(CommandLineTest, TooFewWordsOrAMissingValueEndWithTheirFatalLine) {
  const ProgramTexts texts{
      .Name = "Tester", .MinimumWordCount = 3, .WordCountMessage = "Too few words!"};
  bool noPause = false;
  bool useLogs = false;
  {
    std::string path;
    CommandLineOptions options;
    options.Path(path, CommandLineOptions::Need::AWord);
    EXPECT_FALSE(Read(texts, {"bin/Tester", "-path"}, options, noPause, useLogs));
    // Nothing is read after too few words: not even the application path.
    EXPECT_EQ(Lines(), std::vector<std::string>{"[FATAL!] : Tester::main() - Too few words!"});
    EXPECT_TRUE(CommandArguments.empty());
  }
  ProgramLog.ClearMessages(AllLevels);
  {
    std::string path;
    CommandLineOptions options;
    options.Path(path, CommandLineOptions::Need::AWord);
    EXPECT_FALSE(Read(texts, {"bin/Tester", "-nopause", "-path"}, options, noPause, useLogs));
    EXPECT_TRUE(noPause);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "[INFO] : Tester::main() - Application Path : 'bin/Tester'.",
                           "[FATAL!] : Tester::main() - No project path set!",
                       }));
  }
}

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ProgramName = "Tester";
    ProgramLog.SetHandler(nullptr);
    ProgramLog.ClearMessages(AllLevels);
  }
  void TearDown() override { ProgramLog.ClearMessages(AllLevels); }
};

TEST_F(ChainTest, StopsAtTheFirstFalseAndSkipsDisabledLinks) {
  std::vector<int> ran;
  const auto step = [&ran](int id, bool result) {
    return [&ran, id, result] {
      ran.push_back(id);
      return result;
    };
  };
  EXPECT_TRUE(RunChain({step(1, true), When(false, step(2, false)), step(3, true)}));
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));

  ran.clear();
  EXPECT_FALSE(RunChain({step(1, true), When(true, step(2, false)), step(3, true)}));
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));

  EXPECT_TRUE(RunChain({When(false, step(4, false))}));
}

TEST_F(ChainTest, AThrowingStepEndsTheChainWithAFatalLine) {
  bool later = false;
  EXPECT_FALSE(RunChain({[]() -> bool { throw std::runtime_error("disk gone"); },
                         [&later] { return later = true; }}));
  EXPECT_FALSE(later);
  ASSERT_EQ(ProgramLog.Records.size(), 1U);
  EXPECT_EQ(ProgramLog.Records[0].FormatMessage(), "[FATAL!] : Tester::main() - disk gone");
}

TEST_F(ChainTest, AProgramsChainStartsWithTheBasePathAndTheLog) {
  std::vector<std::string> ran;
  const auto step = [&ran](std::string name, bool result) {
    return [&ran, name, result] {
      ran.push_back(name);
      return result;
    };
  };
  ProgramFrame frame(ProgramTexts{.Name = "Tester"});
  ProgramLog.SetHandler(nullptr);
  BasePath = "as invoked";
  EXPECT_FALSE(frame.RunChain({step("one", true), step("two", false), step("three", true)}));
  EXPECT_EQ(ran, (std::vector<std::string>{"one", "two"}));
  EXPECT_NE(BasePath, "as invoked");  // CreateBasePath ran first

  // With -uselogs the log is opened before any step; a log that cannot be
  // opened ends the chain there.
  ran.clear();
  frame.UseLogs = true;
  ProjectPath = "/nonexistent-project-folder";
  EXPECT_FALSE(frame.RunChain({step("one", true)}));
  EXPECT_TRUE(ran.empty());
  ProjectPath.clear();
}

TEST_F(ChainTest, ReadInputAnnouncesTheFileAndNamesAFailure) {
  const StepLog log("LoadAndCheckVehicles");
  EXPECT_TRUE(log.ReadInput("P/BaseInputs/Vehicles_sim_table.csv",
                            [](const std::string&) { return true; }));
  EXPECT_FALSE(log.ReadInput("P/x.csv", [](const std::string& path) {
    ProgramLog.AddMessage("Failed to open '" + path + "' file!", LevelError, "VehicleManager",
                          "ReadFromCSV");
    return false;
  }));
  std::vector<std::string> lines;
  for (const ErrorRecord& record : ProgramLog.Records) lines.push_back(record.FormatMessage());
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "[INFO] : Tester::LoadAndCheckVehicles() - Attempting to read 'P/BaseInputs/Vehicles_sim_table.csv'...",
          "[INFO] : Tester::LoadAndCheckVehicles() - Attempting to read 'P/x.csv'...",
          "[ERROR!] : VehicleManager::ReadFromCSV() - Failed to open 'P/x.csv' file!",
          "[FATAL!] : Tester::LoadAndCheckVehicles() - Failed to read 'P/x.csv'!",
      }));
}

TEST_F(ChainTest, ReadInputWithTheTextsOfItsStep) {
  const StepLog log("LoadAndCheckNodes");
  // The node step announces the path without extension and names the full path on failure.
  EXPECT_FALSE(log.ReadInput("P/BaseInputs/Nodes", "P/BaseInputs/Nodes.csv", "Failed to read '%s'!",
                             [](const std::string& path) { return path == "never"; }));
  // The fleet step says "open"; the settings step adds nothing of its own.
  EXPECT_FALSE(log.ReadInput("P/Fleets.csv", "P/Fleets.csv", "Failed to open '%s'!",
                             [](const std::string&) { return false; }));
  EXPECT_FALSE(
      log.ReadInput("P/S.csv", "P/S.csv", nullptr, [](const std::string&) { return false; }));
  std::string readPath;
  EXPECT_TRUE(log.ReadInput("P/BaseInputs/Links", "P/BaseInputs/Links.shp", "Failed to read '%s'!",
                            [&readPath](const std::string& path) {
                              readPath = path;
                              return true;
                            }));
  EXPECT_EQ(readPath, "P/BaseInputs/Links.shp");
  std::vector<std::string> lines;
  for (const ErrorRecord& record : ProgramLog.Records) lines.push_back(record.FormatMessage());
  const std::string head = "[INFO] : Tester::LoadAndCheckNodes() - ";
  const std::string fatal = "[FATAL!] : Tester::LoadAndCheckNodes() - ";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       head + "Attempting to read 'P/BaseInputs/Nodes'...",
                       fatal + "Failed to read 'P/BaseInputs/Nodes.csv'!",
                       head + "Attempting to read 'P/Fleets.csv'...",
                       fatal + "Failed to open 'P/Fleets.csv'!",
                       head + "Attempting to read 'P/S.csv'...",
                       head + "Attempting to read 'P/BaseInputs/Links'...",
                   }));
}

void QuietHandler(const ErrorRecord*, const ErrorRecord*) {}

TEST_F(ChainTest, LentHandlerIsTakenBackOnEveryWayOut) {
  ErrorManager model;
  ProgramLog.SetHandler(PrintMessages);
  {
    const LentMessageHandler lent(model);
    EXPECT_EQ(model.GetHandler(), &PrintMessages);
  }
  ProgramLog.SetHandler(nullptr);
  EXPECT_EQ(model.GetHandler(), nullptr);

  // With no handler on ProgramLog there is nothing to lend: the object keeps
  // its own for the call, and has none afterwards.
  model.SetHandler(QuietHandler);
  {
    const LentMessageHandler lent(model);
    EXPECT_EQ(model.GetHandler(), &QuietHandler);
  }
  EXPECT_EQ(model.GetHandler(), nullptr);
}

TEST(Banner, SevenFramedLinesOfSixtyCharacters) {
  const struct {
    ProgramTexts Texts;
    const char* NameLine;
    const char* DateLine;
  } cases[] = {
      {ProgramTexts{.Name = "DirSeed"},
       "//                 DirSeed, Version 1.1.0                 //",
       "//                Build date: 05/09/2018                  //"},
      {ProgramTexts{.Name = "EventPlan", .BuildDate = "17/08/2018", .NameLineLeftBlanks = 14},
       "//              EventPlan, Version 1.1.0                  //",
       "//                Build date: 17/08/2018                  //"},
      // A program may centre its build date instead.
      {ProgramTexts{.Name = "FlowBuild", .BuildDateLineLeftBlanks = -1},
       "//                FlowBuild, Version 1.1.0                //",
       "//                 Build date: 05/09/2018                 //"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Texts.Name);
    const std::string banner = BuildBanner(c.Texts);
    ASSERT_EQ(banner.size(), 7 * 61U);
    for (std::size_t line = 0; line < 7; ++line) {
      const std::string text = banner.substr(line * 61, 61);
      EXPECT_EQ(text.substr(0, 2), "//");
      EXPECT_EQ(text.substr(58), "//\n");
    }
    EXPECT_EQ(banner.substr(0, 61), std::string(60, '/') + "\n");
    EXPECT_EQ(banner.substr(61, 60), c.NameLine);
    EXPECT_EQ(banner.substr(5 * 61, 60), c.DateLine);
    EXPECT_EQ(banner.substr(6 * 61), std::string(60, '/') + "\n");
  }
}

TEST(FrameEnd, LineEndColourAndPromptInEachProgramsOrder) {
  const std::string white = AnsiSequenceForAttribute(ColourBrightWhite);
  const struct {
    ProgramTexts Texts;
    bool NoPause;
    std::string Ending;  // what follows the last message, the prompt aside
  } cases[] = {
      {ProgramTexts{.Name = "EventPlan"}, false, white + "\n"},
      {ProgramTexts{.Name = "EmitCalc", .KeepHandlerAtEnd = true}, true, white + "\n"},
      {ProgramTexts{.Name = "FlowBuild", .FinalLineEnd = ProgramTexts::LineEndAtEnd::BeforeColour},
       false, "\n" + white},
      {ProgramTexts{.Name = "DirSeed",
                    .KeyPrompt = "Press any key to quit",
                    .FinalLineEnd = ProgramTexts::LineEndAtEnd::None},
       false, white},
  };
  for (const auto& c : cases) {
    // The prompt only when a key can be pressed and is awaited; the line end and colour always.
    // The run is typed at a terminal, as its controlling one, with a key typed ahead; without a
    // keyboard its input comes from /dev/null.
    for (const bool keyboard : {true, false}) {
      SCOPED_TRACE(std::string(c.Texts.Name) + (keyboard ? " on a terminal" : " without one"));
      const bool prompted = keyboard && !c.NoPause;
      const rtc_test::TerminalSessionRun run = rtc_test::RunInTerminalSession(
          rtc_test::TerminalGroup::Foreground, keyboard ? "k" : "", [&] {
            ::unsetenv("NO_COLOR");
            if (!keyboard) {
              const int devNull = ::open("/dev/null", O_RDONLY);
              ::dup2(devNull, STDIN_FILENO);
            }
            ProgramFrame frame(c.Texts);
            frame.Final("PROCESSING COMPLETE");
            frame.NoPause = c.NoPause;
            const int status = frame.Finish(true);
            std::cout.flush();
            int waiting = 0;
            const bool keyLeft = ::ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0;
            const bool handler = ProgramLog.GetHandler() == &PrintMessages;
            return "status " + std::to_string(status) +
                   (!keyboard ? ""
                    : keyLeft ? ", key left"
                              : ", key taken") +
                   (handler ? ", handler kept" : ", no handler");
          });
      if (run.Failure == "no pseudo-terminal") GTEST_SKIP() << run.Failure;
      EXPECT_EQ(run.Failure, "");
      // The key typed is taken exactly when the prompt asked for it.
      const std::string keyState = !keyboard ? "" : prompted ? ", key taken" : ", key left";
      EXPECT_EQ(run.Answer, "status 0" + keyState +
                                (c.Texts.KeepHandlerAtEnd ? ", handler kept" : ", no handler"));
      const std::string& output = run.Shown;
      // The banner in colour 14, then colour 10 before the first message.
      EXPECT_EQ(output.rfind(
                    AnsiSequenceForAttribute(ColourBrightYellow) + std::string(60, '/') + "\n", 0),
                0U);
      const std::string lastMessage =
          "[FINAL] : " + std::string(c.Texts.Name) + "::main() - PROCESSING COMPLETE\n";
      const std::size_t at = output.find(lastMessage);
      ASSERT_NE(at, std::string::npos) << output;
      EXPECT_EQ(output.substr(at + lastMessage.size()),
                c.Ending + (prompted ? c.Texts.KeyPrompt : ""));
    }
  }
}

TEST(BasePath, IsTheFolderOfTheRunningExecutable) {
  BasePath = "tests/program_frame_tests";  // as invoked
  ASSERT_TRUE(CreateBasePath());
  // The tests are built into the build folder's "tests", beside its "bin".
  const auto expected =
      std::filesystem::weakly_canonical(std::filesystem::path(RTC_BIN_DIR).parent_path() / "tests");
  EXPECT_EQ(std::filesystem::path(BasePath), expected);
}

}  // namespace
