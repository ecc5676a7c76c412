#pragma once

// Fixture paths, scratch folders and message lists for the emission tests.

#include <string>

#include "tests/common/MessageLines.h"
#include "tests/common/TemporaryFolder.h"

namespace emissions_test {

using rtc_test::MessageLines;
using rtc_test::ReadWholeFile;

// tests/data/emissions/<name>.
inline std::string FixturePath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/emissions/" + name;
}

// data/BaseData/<name>: the base data that DirSeed copies into every project.
inline std::string BaseDataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/../../data/BaseData/" + name;
}

}  // namespace emissions_test
