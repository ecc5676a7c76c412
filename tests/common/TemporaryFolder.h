#pragma once

// The scratch folder of every test: a fresh folder under the system's temporary
// folder, removed with the object, and the whole-file helpers that fill and read it.

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace rtc_test {

class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& prefix = "rtc-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "mkdtemp");
    m_path = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    // Read-only folders left by a test would stop the removal.
    for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
      }
    }
    std::filesystem::remove_all(m_path, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  [[nodiscard]] const std::filesystem::path& Path() const { return m_path; }
  // The folder as text, without a trailing "/".
  [[nodiscard]] std::string Text() const { return m_path.string(); }
  // The path of a file of the folder.
  [[nodiscard]] std::string PathOf(const std::string& name) const {
    return (m_path / name).string();
  }
  // Writes `text` to a file of the folder (`name` may hold sub-folders, which
  // are made as needed) and answers its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = m_path / name;
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << text;
    return path.string();
  }

 private:
  std::filesystem::path m_path;
};

// Every name directly inside a folder, hidden ones included, sorted: what a
// failed write must not leave behind shows here.
inline std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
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

}  // namespace rtc_test
