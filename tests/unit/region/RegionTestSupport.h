#pragma once

// Fixture paths, scratch folders, message capture and small region tables
// for the tests of the site hierarchy.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"

namespace region_test {

inline std::string DataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/region/" + name;
}

// "[LEVEL] : Class::Method() - Text" of every record kept by a log.
inline std::vector<std::string> MessageLines(const ErrorManager& log) {
  std::vector<std::string> lines;
  for (const ErrorRecord& record : log.Records) lines.push_back(record.FormatMessage());
  return lines;
}

// Every record handed to CaptureMessages since the last Captured().clear().
inline std::vector<std::string>& Captured() {
  static std::vector<std::string> lines;
  return lines;
}
inline void CaptureMessages(const ErrorRecord* first, const ErrorRecord* last) {
  for (; first != last; ++first) Captured().push_back(first->FormatMessage());
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// The header line of the region table followed by `lines`, one per line.
inline std::string RegionTable(const std::vector<std::string>& lines) {
  std::string text = "Keyword,Site,Process,Phase,Name,Start,End,Direction,Node,X,Y,Description\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A fresh folder per test under the system's temporary folder, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("rtc_region_") + info->test_suite_name() + "_" + info->name();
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
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = PathOf(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return path;
  }

 private:
  std::filesystem::path m_folder;
};

}  // namespace region_test
