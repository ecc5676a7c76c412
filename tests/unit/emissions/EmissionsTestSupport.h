#pragma once

// Fixture paths, scratch folders and message lists for the emission tests.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/ErrorManager.h"

namespace emissions_test {

// tests/data/emissions/<name>.
inline std::string FixturePath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/emissions/" + name;
}

// data/BaseData/<name>: the base data that DirSeed copies into every project.
inline std::string BaseDataPath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/../../data/BaseData/" + name;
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

// A fresh folder of its own, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() {
    static int counter = 0;
    m_folder = std::filesystem::temp_directory_path() /
               ("rtc_emissions_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  [[nodiscard]] std::string Path() const { return m_folder.string(); }
  [[nodiscard]] std::string Path(const std::string& name) const {
    return (m_folder / name).string();
  }

  // Writes `text` to `name` (folders created as needed) and answers its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = m_folder / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
    return path.string();
  }

 private:
  std::filesystem::path m_folder;
};

}  // namespace emissions_test
