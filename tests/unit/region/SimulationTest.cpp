/*
 * Checks how Simulation takes its run settings from a two-column keyword/value CSV. It covers the
 * defaults a fresh object holds, key matching regardless of letter case, and the parsing of
 * booleans, bounded numbers, dates and the traffic state format. It also covers which problems
 * only warn and which stop the read, and the year clamp that widens the period once the file is
 * read. Each case writes a small file into a scratch folder, reads it into one Simulation, and
 * compares fields and the text of the messages left in Records. A failed read keeps whatever
 * earlier lines set, so several tests check that partial state as well as the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RegionTestSupport.h"
#include "core/TimeWindow.h"
#include "region/Simulation.h"
#include "tests/common/CaseNames.h"

namespace {

using region_test::DataPath;
using region_test::HasMessage;
using region_test::MessageLines;

// Owns one Simulation, so several Read calls in one test overlay onto the same object; each call
// rewrites the same scratch file name.
class SimulationReadTest : public region_test::ScratchFolderTest {
 protected:
  bool Read(const std::string& text) {
    return settings.ReadFromCSV(Write("Simulation_settings.csv", text));
  }
  Simulation settings;
};

PeriodMask MaskOf(const TimeWindow& window) {
  PeriodMask mask;
  mask.SetFromTimeWindow(window);
  return mask;
}

// The default window runs from the start of base year 2000 to the last second of 2050, with End
// sitting exactly at Limit, the upper edge of the allowed range.
TEST(SimulationTest, DefaultsSpanTheWholeRangeOfBaseYear2000) {
  const Simulation settings;
  EXPECT_FALSE(settings.Hourly_Outputs);
  EXPECT_FALSE(settings.Use_Annual_Scale_Factors);
  EXPECT_FALSE(settings.Use_Monthly_Scale_Factors);
  EXPECT_FALSE(settings.Use_Interpolation);
  EXPECT_FALSE(settings.Use_Year_Clamp);
  EXPECT_DOUBLE_EQ(settings.Noise_Distance, 10.0);
  EXPECT_DOUBLE_EQ(settings.Noise_Source, 0.2);
  EXPECT_DOUBLE_EQ(settings.Noise_Receiver, 1.5);
  EXPECT_DOUBLE_EQ(settings.Noise_Ground, 6.0);
  EXPECT_EQ(settings.Traffic_State_Format, ".json");
  EXPECT_TRUE(settings.BaselineFleets.empty());
  EXPECT_TRUE(settings.SiteFleets.empty());
  const TimeWindow& window = settings.Period.Window;
  EXPECT_EQ(window.BaseYear, 2000U);
  EXPECT_EQ(window.GetStartString(), "2000-01-01 00:00:00");
  EXPECT_EQ(window.GetEndString(), "2050-12-31 23:59:59");
  EXPECT_EQ(window.End, window.Limit);
  EXPECT_EQ(settings.Period.Mask, MaskOf(window));
}

// On success not even an info message is allowed, since Records must be empty; on failure the
// streamed message lines show why.
TEST(SimulationTest, ReadsEverySettingOfTheFixtureWhateverTheCaseOfItsKeys) {
  Simulation settings;
  ASSERT_TRUE(settings.ReadFromCSV(DataPath("Simulation_settings.csv")))
      << ::testing::PrintToString(MessageLines(settings));
  EXPECT_TRUE(settings.Records.empty()) << ::testing::PrintToString(MessageLines(settings));
  EXPECT_TRUE(settings.Use_Annual_Scale_Factors);
  EXPECT_TRUE(settings.Use_Monthly_Scale_Factors);
  EXPECT_TRUE(settings.Use_Interpolation);
  EXPECT_FALSE(settings.Use_Year_Clamp);
  EXPECT_TRUE(settings.Hourly_Outputs);
  EXPECT_EQ(settings.Period.Window.GetStartString(), "2018-03-15 08:00:00");
  EXPECT_EQ(settings.Period.Window.GetEndString(), "2019-02-01 00:00:00");
  EXPECT_EQ(settings.Period.Mask, MaskOf(settings.Period.Window));
  EXPECT_DOUBLE_EQ(settings.Noise_Distance, 25.5);
  EXPECT_DOUBLE_EQ(settings.Noise_Source, 0.5);
  EXPECT_DOUBLE_EQ(settings.Noise_Receiver, 4.0);
  EXPECT_DOUBLE_EQ(settings.Noise_Ground, -2.5);
  EXPECT_EQ(settings.Traffic_State_Format, ".bin");
}

// A header with no data lines is a successful read that changes nothing, so the result is compared
// against a fresh object.
TEST_F(SimulationReadTest, HeaderOnlyKeepsEveryDefault) {
  ASSERT_TRUE(Read("Keyword,Value\n"));
  const Simulation defaults;
  EXPECT_EQ(settings.Period.Window.Start, defaults.Period.Window.Start);
  EXPECT_EQ(settings.Period.Window.End, defaults.Period.Window.End);
  EXPECT_EQ(settings.Period.Mask, defaults.Period.Mask);
  EXPECT_DOUBLE_EQ(settings.Noise_Distance, 10.0);
  EXPECT_EQ(settings.Traffic_State_Format, ".json");
}

// One setting line each: the value stored, and the warning when one is due.
struct SettingCase {
  const char* line;
  // Turns the field under test into text so that booleans, doubles and strings share one
  // comparison.
  std::function<std::string(const Simulation&)> stored;
  std::string expected;
  const char* warning;  // nullptr: no message at all
};

// std::to_string prints six decimals, so Number(300.0) is "300.000000" and clamped values are
// compared to six places.
std::string Number(double value) { return std::to_string(value); }

class SimulationSettingLineTest : public region_test::ScratchFolderTest,
                                  public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SimulationSettingLineTest, StoresTheValue) {
  const SettingCase& c = GetParam();
  Simulation settings;
  ASSERT_TRUE(settings.ReadFromCSV(
      Write("Simulation_settings.csv", std::string("Keyword,Value\n") + c.line + "\n")));
  EXPECT_EQ(c.stored(settings), c.expected);
  // A null warning demands an empty record list; otherwise the warning must be the only message
  // recorded.
  if (c.warning == nullptr) {
    EXPECT_TRUE(settings.Records.empty()) << ::testing::PrintToString(MessageLines(settings));
  } else {
    EXPECT_EQ(MessageLines(settings), std::vector<std::string>{c.warning});
  }
}

// Booleans are rendered as "1"/"0" so they go through the same string comparison as numbers and
// formats.
const auto hourly = [](const Simulation& s) { return std::string(s.Hourly_Outputs ? "1" : "0"); };
const auto clamp = [](const Simulation& s) { return std::string(s.Use_Year_Clamp ? "1" : "0"); };
const auto distance = [](const Simulation& s) { return Number(s.Noise_Distance); };
const auto ground = [](const Simulation& s) { return Number(s.Noise_Ground); };
const auto receiver = [](const Simulation& s) { return Number(s.Noise_Receiver); };
const auto source = [](const Simulation& s) { return Number(s.Noise_Source); };
const auto format = [](const Simulation& s) { return s.Traffic_State_Format; };

// Only the word true, in any letter case, sets a flag; yes, T and other text give false without a
// warning. Out-of-range numbers are clamped rather than refused: distance to 1..300, ground to
// -6..6, receiver to 0.01..50, source to 0.01..3, and unparsable distance or source text lands on
// the lower bound. The format takes bin or json in any case and stores it with a leading dot;
// anything else stores UNDEFINED! and warns, and an unknown keyword warns with the format left at
// its default.
INSTANTIATE_TEST_SUITE_P(
    Lines, SimulationSettingLineTest,
    ::testing::Values(
        SettingCase{"hourly_outputs,true", hourly, "1", nullptr},
        SettingCase{"Hourly_Outputs,yes", hourly, "0", nullptr},
        SettingCase{"Hourly_Outputs,T", hourly, "0", nullptr},
        SettingCase{"Hourly_Outputs,NOT TRUE", hourly, "0", nullptr},
        SettingCase{"USE_YEAR_CLAMP,tRuE", clamp, "1", nullptr},
        SettingCase{"Noise_Distance,0", distance, Number(1.0), nullptr},
        SettingCase{"Noise_Distance,1000", distance, Number(300.0), nullptr},
        SettingCase{"Noise_Distance,NA", distance, Number(1.0), nullptr},
        SettingCase{"Noise_Ground,-10", ground, Number(-6.0), nullptr},
        SettingCase{"Noise_Ground,7", ground, Number(6.0), nullptr},
        SettingCase{"Noise_Receiver,60", receiver, Number(50.0), nullptr},
        SettingCase{"Noise_Receiver,0.001", receiver, Number(0.01), nullptr},
        SettingCase{"Noise_Source,NA", source, Number(0.01), nullptr},
        SettingCase{"Noise_Source,abc", source, Number(0.01), nullptr},
        SettingCase{"Noise_Source,3.5", source, Number(3.0), nullptr},
        SettingCase{"Traffic_State_Format,BIN", format, ".bin", nullptr},
        SettingCase{"Traffic_State_Format,Json", format, ".json", nullptr},
        SettingCase{"Traffic_State_Format,csv", format, "UNDEFINED!",
                    "[WARNING!] : Simulation::ReadFromCSV() - Line 2, Unrecognised file format "
                    "'csv'!"},
        SettingCase{"Colour,blue", format, ".json",
                    "[WARNING!] : Simulation::ReadFromCSV() - Line 2, Unrecognised keyword "
                    "'Colour'!"}),
    rtc_test::NameByMember<&SettingCase::line>());

// A later line for the same key overwrites the earlier one, and fields past the second are
// ignored. The two warnings (unknown keyword, csv format) are recorded without stopping the read
// or making it fail.
TEST_F(SimulationReadTest, LaterLinesWinAndWarningsDoNotStopTheRead) {
  ASSERT_TRUE(
      Read("Keyword,Value\nNoise_Distance,20\nMystery,1\nTraffic_State_Format,csv\n"
           "Noise_Distance,30,ignored,fields\nTraffic_State_Format,bin\n"));
  EXPECT_DOUBLE_EQ(settings.Noise_Distance, 30.0);
  EXPECT_EQ(settings.Traffic_State_Format, ".bin");
  EXPECT_EQ(settings.Records.size(), 2U);
}

// Failures that stop the read: the message, and what the settings hold after it.
struct FailureCase {
  const char* name;
  const char* text;  // nullptr: no file at all
  const char* message;
};

class SimulationFailureTest : public region_test::ScratchFolderTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SimulationFailureTest, ReportsAndFails) {
  const FailureCase& c = GetParam();
  Simulation settings;
  // A null text points at a scratch path that was never written, so opening it fails.
  const std::string path =
      c.text == nullptr ? PathOf("missing.csv") : Write("Simulation_settings.csv", c.text);
  EXPECT_FALSE(settings.ReadFromCSV(path));
  std::string expected = c.message;
  const std::size_t at = expected.find("<path>");
  // The expected text may quote the file path; 6 is the length of "<path>". HasMessage only needs
  // the message among the records, not alone.
  if (at != std::string::npos) expected.replace(at, 6, path);
  EXPECT_TRUE(HasMessage(settings, expected)) << ::testing::PrintToString(MessageLines(settings));
}

// Every case returns false. Dates must be real calendar dates between the base-year start and the
// range limit, and the header and each line need at least two fields. An end before the start
// passes line by line but fails the final period check with a FATAL message naming both bounds.
INSTANTIATE_TEST_SUITE_P(
    Files, SimulationFailureTest,
    ::testing::Values(
        FailureCase{"Missing", nullptr,
                    "[ERROR!] : Simulation::ReadFromCSV() - Failed to open '<path>' file - No such "
                    "file or directory!"},
        FailureCase{"OneFieldHeader", "Keyword\nHourly_Outputs,TRUE\n",
                    "[ERROR!] : Simulation::ReadFromCSV() - Parsed 1 fields from header line, "
                    "but expected at least 2!"},
        FailureCase{"OneFieldLine", "Keyword,Value\nNoise_Distance,20\nHourly_Outputs\n",
                    "[ERROR!] : Simulation::ReadFromCSV() - Line 3, Parsed 1 fields, but "
                    "expected at least 2!"},
        FailureCase{"StartNotADate", "Keyword,Value\nStart,2018-02-30 00:00:00\n",
                    "[ERROR!] : Simulation::ReadFromCSV() - Line 2, Failed to set start date "
                    "'2018-02-30 00:00:00'!"},
        FailureCase{"StartBeforeBaseYear", "Keyword,Value\nStart,1999-12-31 23:00:00\n",
                    "[ERROR!] : Simulation::ReadFromCSV() - Line 2, Failed to set start date "
                    "'1999-12-31 23:00:00'!"},
        FailureCase{"EndBeyondRange", "Keyword,Value\nEnd,2051-01-01 00:00:00\n",
                    "[ERROR!] : Simulation::ReadFromCSV() - Line 2, Failed to set end date "
                    "'2051-01-01 00:00:00'!"},
        FailureCase{"EndBeforeStart",
                    "Keyword,Value\nStart,2020-01-01 00:00:00\nEnd,2019-01-01 00:00:00\n",
                    "[FATAL!] : Simulation::ReadFromCSV() - Simulation period "
                    "['2020-01-01 00:00:00'-'2019-01-01 00:00:00'] is not valid!"}),
    rtc_test::NameByMember<&FailureCase::name>());

TEST_F(SimulationReadTest, ALineErrorKeepsEarlierValuesAndSkipsLaterLinesAndTheClamp) {
  EXPECT_FALSE(
      Read("Keyword,Value\nUse_Year_Clamp,TRUE\nStart,2018-03-15 08:00:00\n"
           "Noise_Distance\nNoise_Source,2\n"));
  EXPECT_TRUE(settings.Use_Year_Clamp);
  EXPECT_EQ(settings.Period.Window.GetStartString(), "2018-03-15 08:00:00");
  EXPECT_DOUBLE_EQ(settings.Noise_Source, 0.2);
}

// The second start, before the base year, is refused, and the start accepted on the line before
// remains.
TEST_F(SimulationReadTest, ARefusedDateLeavesTheBoundSet) {
  EXPECT_FALSE(Read("Keyword,Value\nStart,2010-05-01 00:00:00\nStart,1990-01-01 00:00:00\n"));
  EXPECT_EQ(settings.Period.Window.GetStartString(), "2010-05-01 00:00:00");
}

// The window is widened to 1 January of its start year and the last second of its end year, and
// the mask is rebuilt for the widened window.
TEST(SimulationTest, YearClampWidensToWholeYearsAndRebuildsTheMask) {
  Simulation settings;
  ASSERT_TRUE(settings.ReadFromCSV(DataPath("Simulation_settings_clamp.csv")));
  const TimeWindow& window = settings.Period.Window;
  EXPECT_EQ(window.GetStartString(), "2018-01-01 00:00:00");
  EXPECT_EQ(window.GetEndString(), "2019-12-31 23:59:59");
  EXPECT_EQ(settings.Period.Mask, MaskOf(window));
}

// The clamp flag follows the dates yet still applies, so it acts once the whole file is read. The
// end 2018-05-01 becomes 2018-12-31 23:59:59, and the mask then takes in both January and
// December.
TEST_F(SimulationReadTest, TheMaskFollowsTheClampedWindow) {
  ASSERT_TRUE(
      Read("Keyword,Value\nStart,2018-03-15 08:00:00\nEnd,2018-05-01 00:00:00\n"
           "Use_Year_Clamp,TRUE\n"));
  EXPECT_EQ(settings.Period.Window.GetEndString(), "2018-12-31 23:59:59");
  EXPECT_EQ(settings.Period.Mask, MaskOf(settings.Period.Window));
  EXPECT_TRUE(settings.Period.Mask.Contains(JanuaryMask));
  EXPECT_TRUE(settings.Period.Mask.Contains(DecemberMask));
}

// When the period check fails, neither bound is widened even though the clamp flag was read first.
TEST_F(SimulationReadTest, AFailedWindowIsNotClamped) {
  EXPECT_FALSE(
      Read("Keyword,Value\nUse_Year_Clamp,TRUE\nStart,2020-03-01 00:00:00\n"
           "End,2019-06-01 00:00:00\n"));
  EXPECT_EQ(settings.Period.Window.GetStartString(), "2020-03-01 00:00:00");
  EXPECT_EQ(settings.Period.Window.GetEndString(), "2019-06-01 00:00:00");
}

// A second read does not reset the object; keys absent from the second file keep the values from
// the first.
TEST_F(SimulationReadTest, ASecondFileIsOverlaidOnTheFirst) {
  ASSERT_TRUE(Read("Keyword,Value\nHourly_Outputs,TRUE\nStart,2021-01-01 00:00:00\n"));
  ASSERT_TRUE(Read("Keyword,Value\nNoise_Ground,1\n"));
  EXPECT_TRUE(settings.Hourly_Outputs);
  EXPECT_EQ(settings.Period.Window.GetStartString(), "2021-01-01 00:00:00");
  EXPECT_DOUBLE_EQ(settings.Noise_Ground, 1.0);
}

}  // namespace
