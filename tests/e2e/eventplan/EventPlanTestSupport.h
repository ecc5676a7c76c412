#pragma once

// Scratch folders, region tables written from lines, date-time texts and
// message lists for the tests of EventPlan's checks, raw events and periods.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/TimeWindow.h"
#include "region/Region.h"
#include "tests/common/MessageLines.h"
#include "tests/common/TemporaryFolder.h"

namespace eventplan_test {

using rtc_test::MessageLines;
using rtc_test::ReadWholeFile;
using rtc_test::WriteWholeFile;

// Seconds from 2000-01-01 00:00:00 of a "YYYY-MM-DD hh:mm:ss" text.
inline std::int32_t Seconds(const std::string& text) {
  TimeWindow window;
  EXPECT_TRUE(window.SetStartString(text)) << text;
  return window.Start;
}

// The text form of a second on the scale of base year 2000.
inline std::string Text(std::int32_t seconds) { return TimeWindow().GetDateTimeString(seconds); }

// The header of the region table.
inline constexpr char RegionHeader[] =
    "Keyword,Site,Process,Phase,Name,Start,End,Direction,Node_or_A,X_or_B,Y_or_Value,Description\n";

// A fresh scratch folder per test, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::string PathOf(const std::string& name) const { return m_folder.PathOf(name); }
  [[nodiscard]] const std::filesystem::path& Folder() const { return m_folder.Path(); }
  std::string Write(const std::string& name, const std::string& text) const {
    return m_folder.Write(name, text);
  }
  // Reads a region table made of the header and `lines` into `region`.
  void ReadRegion(Region& region, const std::string& lines) const {
    const std::string path = Write("Region.csv", std::string(RegionHeader) + lines);
    ASSERT_TRUE(region.ReadFromCSV(path)) << ::testing::PrintToString(MessageLines(region));
  }

 private:
  rtc_test::TemporaryFolder m_folder{"rtc-eventplan"};
};

}  // namespace eventplan_test
