#pragma once

// Fixture paths, scratch folders and message lists for the tests of the
// static network objects.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "tests/common/TemporaryFolder.h"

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

using rtc_test::ReadWholeFile;
using rtc_test::WriteWholeFile;

// A fresh folder per test under the system's temporary folder, removed afterwards.
class ScratchFolderTest : public ::testing::Test {
 protected:
  // The folder with a trailing separator, as the shapefile writers take it.
  [[nodiscard]] std::string Folder() const { return m_folder.Text() + "/"; }
  [[nodiscard]] std::string PathOf(const std::string& name) const { return m_folder.PathOf(name); }

 private:
  rtc_test::TemporaryFolder m_folder{"rtc_static_network"};
};

}  // namespace static_network_test
