// The program frame's pieces that every program relies on: option reading,
// the chain of steps, the banner and the loading-step helpers.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "loading/BasePath.h"
#include "loading/LoadingStep.h"
#include "loading/ProgramFrame.h"

namespace {

using Order = CommandLineOptions::PendingValues;

struct OptionCase {
  const char* Description;
  Order PendingOrder;
  std::vector<std::string> Words;
  std::string First;   // value of the first value option ("-path")
  std::string Second;  // value of the second ("-name" / "-pols")
  bool Flag;           // "-uselogs"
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
  for (const auto& report : options.Read(c.Words)) reports.push_back(report.Text);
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
        OptionCase{"InOrderPendingPathFirst", Order::InOptionOrder, {"-name", "-path", "A", "B"}, "A", "B", false,
                   {"'-path' set - 'A'.", "'-name' set - 'B'."}},
        // Tested option by option, "-path" starts a path while a name waits.
        OptionCase{"InOrderPathNameWhileNameWaits", Order::InOptionOrder, {"-name", "-path", "-path", "B"}, "-path", "B",
                   false, {"'-path' set - '-path'.", "'-name' set - 'B'."}},
        // Pending values first: the waiting name takes "-path" itself.
        OptionCase{"PendingFirstTakesOptionNames", Order::BeforeOptionNames, {"-name", "-path", "-path", "P"}, "P",
                   "-path", false, {"'-name' set - '-path'.", "'-path' set - 'P'."}},
        OptionCase{"SecondPathAndItsWordIgnored", Order::InOptionOrder, {"-path", "A", "-path", "B", "-name", "N"}, "A",
                   "N", false, {"'-path' set - 'A'.", "'-name' set - 'N'."}},
        OptionCase{"ValueLastWordIsNotSet", Order::InOptionOrder, {"-uselogs", "-path"}, "", "", true,
                   {"'-uselogs' set - echoing output to 'log.txt'."}},
        OptionCase{"AnyCaseAndUnknownWords", Order::BeforeOptionNames, {"-PATH", "p%sq", "-verbose", "-UseLogs", "-uselogs"},
                   "p%sq", "", true,
                   {"'-path' set - 'p%sq'.", "'-uselogs' set - echoing output to 'log.txt'.",
                    "'-uselogs' set - echoing output to 'log.txt'."}}),
    [](const ::testing::TestParamInfo<OptionCase>& param) { return std::string(param.param.Description); });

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
  EXPECT_FALSE(RunChain({[]() -> bool { throw std::runtime_error("disk gone"); }, [&later] { return later = true; }}));
  EXPECT_FALSE(later);
  ASSERT_EQ(ProgramLog.Records.size(), 1U);
  EXPECT_EQ(ProgramLog.Records[0].FormatMessage(), "[FATAL!] : Tester::main() - disk gone");
}

TEST_F(ChainTest, ReadInputAnnouncesTheFileAndNamesAFailure) {
  const StepLog log("LoadAndCheckVehicles");
  EXPECT_TRUE(log.ReadInput("P/BaseInputs/Vehicles_sim_table.csv", [](const std::string&) { return true; }));
  EXPECT_FALSE(log.ReadInput("P/x.csv", [](const std::string& path) {
    ProgramLog.AddMessage("Failed to open '" + path + "' file!", LevelError, "VehicleManager", "ReadFromCSV");
    return false;
  }));
  std::vector<std::string> lines;
  for (const ErrorRecord& record : ProgramLog.Records) lines.push_back(record.FormatMessage());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "[INFO] : Tester::LoadAndCheckVehicles() - Attempting to read 'P/BaseInputs/Vehicles_sim_table.csv'...",
                       "[INFO] : Tester::LoadAndCheckVehicles() - Attempting to read 'P/x.csv'...",
                       "[ERROR!] : VehicleManager::ReadFromCSV() - Failed to open 'P/x.csv' file!",
                       "[FATAL!] : Tester::LoadAndCheckVehicles() - Failed to read 'P/x.csv'!",
                   }));
}

TEST_F(ChainTest, LentHandlerIsTakenBackOnEveryWayOut) {
  ErrorManager model;
  ProgramLog.SetHandler(PrintMessages);
  {
    const LentMessageHandler lent(model);
    EXPECT_EQ(model.GetHandler(), &PrintMessages);
  }
  ProgramLog.SetHandler(nullptr);
  EXPECT_EQ(model.GetHandler(), nullptr);
}

TEST(Banner, SevenFramedLinesOfSixtyCharacters) {
  const struct {
    ProgramTexts Texts;
    const char* NameLine;
    const char* DateLine;
  } cases[] = {
      {ProgramTexts{.Name = "DirSeed"}, "//                 DirSeed, Version 1.1.0                 //",
       "//                Build date: 05/09/2018                  //"},
      {ProgramTexts{.Name = "EventPlan", .BuildDate = "17/08/2018", .NameLineLeftBlanks = 14},
       "//              EventPlan, Version 1.1.0                  //",
       "//                Build date: 17/08/2018                  //"},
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

TEST(BasePath, IsTheFolderOfTheRunningExecutable) {
  BasePath = "tests/program_frame_tests";  // as invoked
  ASSERT_TRUE(CreateBasePath());
  // The tests are built into the build folder's "tests", beside its "bin".
  const auto expected = std::filesystem::weakly_canonical(std::filesystem::path(RTC_BIN_DIR).parent_path() / "tests");
  EXPECT_EQ(std::filesystem::path(BasePath), expected);
}

}  // namespace
