#pragma once

// Fixture paths, scratch folders, message lists and capture, and small region
// tables for the tests of the site hierarchy, the simulation settings, the
// event table, the timetable file and the site duplication.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "tests/common/MessageLines.h"
#include "tests/common/TemporaryFolder.h"

namespace region_test {

using rtc_test::HasMessage;
using rtc_test::MessageLines;
using rtc_test::ReadWholeFile;

// tests/data/region/<name>.
inline std::string DataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/region/" + name;
}

// Every record handed to CaptureMessages since the last Captured().clear().
inline std::vector<std::string>& Captured() {
  static std::vector<std::string> lines;
  return lines;
}
inline void CaptureMessages(const ErrorRecord* first, const ErrorRecord* last) {
  for (; first != last; ++first) Captured().push_back(first->FormatMessage());
}

// The header line of the region table followed by `lines`, one per line.
inline std::string RegionTable(const std::vector<std::string>& lines) {
  std::string text = "Keyword,Site,Process,Phase,Name,Start,End,Direction,Node,X,Y,Description\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A fresh scratch folder per test, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  [[nodiscard]] std::string PathOf(const std::string& name) const { return m_folder.PathOf(name); }
  // Writes `text` to a file of the folder and answers its path.
  std::string Write(const std::string& name, const std::string& text) const {
    return m_folder.Write(name, text);
  }

 private:
  rtc_test::TemporaryFolder m_folder{"rtc-region"};
};

}  // namespace region_test
