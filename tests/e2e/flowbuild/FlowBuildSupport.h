#pragma once

// FlowBuild run as a program on a copy of a project: the copy, the run, and
// the traffic states it leaves in BaseWeek, read back for checks that the
// tests compute on their own.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "network/TrafficState.h"
#include "tests/common/CSVRows.h"
#include "tests/e2e/common/RunProgram.h"

namespace flowbuild_test {

namespace fs = std::filesystem;

inline std::string FlowBuildExecutable() { return std::string(RTC_BIN_DIR) + "/FlowBuild"; }

inline fs::path ExampleProject() {
  return fs::path(RTC_TEST_DATA) / ".." / ".." / "examples" / "Town";
}

inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadText(const fs::path& path) { return rtc_test::ReadWholeFile(path.string()); }

// The lines of a CSV table split at commas (no quoting in these tables).
using rtc_test::ReadCSVRows;

// A project folder in a temporary folder: a copy of a source project, with
// the BaseWeek output folder that DirSeed would have made.
class ProjectCopy {
 public:
  explicit ProjectCopy(const fs::path& source) {
    fs::copy(source, Path(), fs::copy_options::recursive);
    fs::create_directories(Path() / "BaseWeek");
  }
  ProjectCopy() { fs::create_directories(Path() / "BaseWeek"); }

  [[nodiscard]] fs::path Path() const { return m_folder.Path() / "Project"; }
  [[nodiscard]] fs::path Inputs() const { return Path() / "BaseInputs"; }
  [[nodiscard]] fs::path Outputs() const { return Path() / "BaseWeek"; }

  [[nodiscard]] rtc_test::ProgramRun Run(
      std::vector<std::string> extra = {},
      std::chrono::seconds limit = std::chrono::seconds(300)) const {
    std::vector<std::string> words = {"-path", Path().string(), "-nopause"};
    words.insert(words.end(), extra.begin(), extra.end());
    return rtc_test::RunProgram(FlowBuildExecutable(), words, limit);
  }

  // Names in BaseWeek, sorted.
  [[nodiscard]] std::vector<std::string> OutputNames() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Outputs()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  rtc_test::TemporaryFolder m_folder{"rtc-flowbuild"};
};

// "[LEVEL] : FlowBuild::Method() - text".
inline std::string Line(const std::string& level, const std::string& method,
                        const std::string& text) {
  return "[" + level + "] : FlowBuild::" + method + "() - " + text;
}

// One output traffic state of BaseWeek.
inline TrafficState ReadState(const fs::path& path) {
  TrafficState state;
  EXPECT_TRUE(state.ReadFromFile(path.string())) << path;
  return state;
}

// The values of a one-fleet state by link key.
inline std::map<std::pair<std::uint64_t, std::uint64_t>, double> ColumnByLink(
    const TrafficState& state) {
  std::map<std::pair<std::uint64_t, std::uint64_t>, double> values;
  for (auto link = state.LinkMap.begin(); link != state.LinkMap.end(); ++link) {
    values[link->first] = state.Cell(link->second, 0);
  }
  return values;
}

}  // namespace flowbuild_test
