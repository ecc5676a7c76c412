#include "TestSupport.h"

#include <atomic>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace demand_test {

std::vector<std::string>& CapturedLines() {
  static std::vector<std::string> lines;
  return lines;
}

void CaptureMessages(const ErrorRecord* first, const ErrorRecord* last) {
  for (; first != last; ++first) CapturedLines().push_back(first->FormatMessage());
}

std::vector<std::string> RecordLines(const ErrorManager& log) {
  std::vector<std::string> lines;
  for (const ErrorRecord& record : log.Records) lines.push_back(record.FormatMessage());
  return lines;
}

std::string FixturePath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/demand/" + name;
}

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  m_folder = std::filesystem::temp_directory_path() /
             ("rtc_demand_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(m_folder);
  std::filesystem::create_directories(m_folder);
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  std::filesystem::remove_all(m_folder, error);
}

std::string ScratchFolder::Path(const std::string& name) const { return (m_folder / name).string(); }

std::string ScratchFolder::Write(const std::string& name, const std::string& text) const {
  const std::string path = Path(name);
  std::ofstream stream(path, std::ios::binary);
  stream << text;
  return path;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

}  // namespace demand_test
