#pragma once

// Fixture paths, scratch folders and message lists for the tests of the
// simulation settings, the event table, the timetable file and the site
// duplication.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"

namespace timeline_test {

// tests/data/region/<name>.
inline std::string DataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/region/" + name;
}

// "[LEVEL] : Class::Method() - Text" of every record kept by a log.
inline std::vector<std::string> MessageLines(const ErrorManager& log) {
  std::vector<std::string> lines;
  for (const ErrorRecord& record : log.Records) lines.push_back(record.FormatMessage());
  return lines;
}

// True when some kept record's line is exactly `line`.
inline bool HasMessage(const ErrorManager& log, const std::string& line) {
  for (const ErrorRecord& record : log.Records) {
    if (record.FormatMessage() == line) return true;
  }
  return false;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// A fresh folder per test under the system's temporary folder, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("rtc_timeline_") + info->test_suite_name() + "_" + info->name();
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
  // Writes `text` to a file of the folder and answers its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = PathOf(name);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
    return path;
  }

 private:
  std::filesystem::path m_folder;
};

}  // namespace timeline_test
