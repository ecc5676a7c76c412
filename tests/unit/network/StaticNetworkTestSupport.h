#pragma once

// Fixture paths, scratch folders and message lists for the tests of the
// static network objects.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"

namespace static_network_test {

inline std::string DataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/network/static/" + name;
}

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

// A fresh folder per test under the system's temporary folder, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("rtc_static_network_") + info->test_suite_name() + "_" + info->name();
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
  // The folder with a trailing separator, as the shapefile writers take it.
  [[nodiscard]] std::string Folder() const { return m_folder.string() + "/"; }
  [[nodiscard]] std::string PathOf(const std::string& name) const { return (m_folder / name).string(); }

 private:
  std::filesystem::path m_folder;
};

}  // namespace static_network_test
