#pragma once

// Scratch folders, region tables written from lines, date-time texts and
// message lists for the tests of EventPlan's checks, raw events and periods.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "core/TimeWindow.h"
#include "region/Region.h"

namespace eventplan_test {

// Seconds from 2000-01-01 00:00:00 of a "YYYY-MM-DD hh:mm:ss" text.
inline std::int32_t Seconds(const std::string& text) {
  TimeWindow window;
  EXPECT_TRUE(window.SetStartString(text)) << text;
  return window.Start;
}

// The text form of a second on the scale of base year 2000.
inline std::string Text(std::int32_t seconds) { return TimeWindow().GetDateTimeString(seconds); }

// "[LEVEL] : Class::Method() - Text" of every record kept by a log.
inline std::vector<std::string> MessageLines(const ErrorManager& log) {
  std::vector<std::string> lines;
  for (const ErrorRecord& record : log.Records) lines.push_back(record.FormatMessage());
  return lines;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

inline void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << text;
}

// The header of the region table.
inline constexpr char RegionHeader[] =
    "Keyword,Site,Process,Phase,Name,Start,End,Direction,Node_or_A,X_or_B,Y_or_Value,Description\n";

// A fresh folder per test under the system's temporary folder, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("rtc_eventplan_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    m_folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  [[nodiscard]] std::string PathOf(const std::string& name) const {
    return (m_folder / name).string();
  }
  [[nodiscard]] const std::filesystem::path& Folder() const { return m_folder; }
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = PathOf(name);
    WriteWholeFile(path, text);
    return path;
  }
  // Reads a region table made of the header and `lines` into `region`.
  void ReadRegion(Region& region, const std::string& lines) const {
    const std::string path = Write("Region.csv", std::string(RegionHeader) + lines);
    ASSERT_TRUE(region.ReadFromCSV(path)) << ::testing::PrintToString(MessageLines(region));
  }

 private:
  std::filesystem::path m_folder;
};

}  // namespace eventplan_test
