#pragma once

// A copy of a fixture project in a temporary folder, the program globals
// pointed at it, and every message line the steps print, captured in order.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "frame/BasePath.h"
#include "tests/e2e/common/RunProgram.h"

namespace loading_test {

namespace fs = std::filesystem;

// The lines that the program's printer would show, without colours.
inline std::vector<std::string>& CapturedLines() {
  static std::vector<std::string> lines;
  return lines;
}

inline void CaptureMessages(const ErrorRecord* first, const ErrorRecord* last) {
  for (const ErrorRecord* record = first; record != last; ++record) {
    CapturedLines().push_back(record->FormatMessage());
  }
}

inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Replaces every "{P}" with the project folder.
inline std::string WithProject(std::string text, const std::string& project) {
  for (std::size_t at = text.find("{P}"); at != std::string::npos;
       at = text.find("{P}", at + project.size())) {
    text.replace(at, 3, project);
  }
  return text;
}

// Runs the steps in order until one fails; answers the last result.
inline bool RunSteps(const std::vector<std::function<bool()>>& steps) {
  for (const auto& step : steps) {
    if (!step()) return false;
  }
  return true;
}

class ProjectTest : public ::testing::Test {
 protected:
  // Copies tests/data/loading/<fixture> into a fresh folder and makes it the project.
  void UseProject(const std::string& fixture) {
    UseProjectFrom(fs::path(RTC_TEST_DATA) / "loading" / fixture);
  }

  // Copies a project folder (its BaseInputs and whatever else it holds).
  void UseProjectFrom(const fs::path& source) {
    fs::copy(source, Project(), fs::copy_options::recursive);
    ProjectPath = Project().string();
  }

  // The bundled example project of the repository.
  [[nodiscard]] static fs::path ExampleProject() {
    return fs::path(RTC_TEST_DATA) / ".." / ".." / "examples" / "Town";
  }

  void SetUp() override {
    ProgramName = "FlowBuild";
    UseShapefiles = false;
    CapturedLines().clear();
    ProgramLog.ClearMessages(AllLevels);
    ProgramLog.SetHandler(CaptureMessages);
  }

  void TearDown() override {
    ProgramLog.SetHandler(nullptr);
    ProjectPath.clear();
    UseShapefiles = false;
  }

  [[nodiscard]] fs::path Project() const { return m_folder.Path() / "Project"; }
  [[nodiscard]] fs::path Inputs() const { return Project() / "BaseInputs"; }

  // Fails the test unless every expected line ({P} = project) appears, in this order.
  void ExpectLinesInOrder(const std::vector<std::string>& expected) const {
    const std::vector<std::string>& lines = CapturedLines();
    std::size_t from = 0;
    for (const std::string& raw : expected) {
      const std::string line = WithProject(raw, ProjectPath);
      std::size_t at = from;
      while (at < lines.size() && lines[at] != line) ++at;
      if (at == lines.size()) {
        ADD_FAILURE() << "missing (in this order): " << line << "\n" << Dump();
        return;
      }
      from = at + 1;
    }
  }

  void ExpectNoLineWith(const std::string& text) const {
    for (const std::string& line : CapturedLines()) {
      EXPECT_EQ(line.find(WithProject(text, ProjectPath)), std::string::npos) << line;
    }
  }

  [[nodiscard]] static std::string Dump() {
    std::string all = "captured:\n";
    for (const std::string& line : CapturedLines()) all += "  " + line + "\n";
    return all;
  }

 private:
  rtc_test::TemporaryFolder m_folder{"rtc-loading"};
};

}  // namespace loading_test
