#include "core/FileUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/Platform.h"

namespace fs = std::filesystem;

namespace {

// Position of the last "/" or "\", npos when there is none.
std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

}  // namespace

std::string ExtractFileStem(std::string_view path) {
  if (path.empty()) return {};
  const std::size_t separator = LastSeparator(path);
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

std::string ExtractDirectory(std::string_view path) {
  const std::size_t separator = LastSeparator(path);
  if (separator == std::string_view::npos) return std::string(path);
  return std::string(path.substr(0, separator));
}

std::uint32_t ListDirectoryFiles(std::vector<std::string>& files, const std::string& folder) {
  files.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return 0;

  std::vector<std::string> names;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    // Only a folder (or a link to one) is left out: an entry whose kind cannot be told, a link
    // that names nothing, a pipe or a device is listed, and its reader then says what is wrong.
    std::error_code statusError;
    if (it->is_directory(statusError)) continue;
    names.push_back(std::move(name));
  }
  if (ec) return 0;

  // The file system's own order differs between runs and machines.
  std::sort(names.begin(), names.end());
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back(folder + "/" + name);
  return static_cast<std::uint32_t>(files.size());
}

std::string JoinFolderAndName(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

std::vector<std::string> ListDirectoryFiles(const std::string& folder) {
  std::vector<std::string> files;
  ListDirectoryFiles(files, folder);
  return files;
}

PathPresence GetPathPresence(const std::string& path, std::string* reason) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) return PathPresence::Present;
  const int error = errno;
  if (reason != nullptr) *reason = PlatformErrorText(error);
  return error == ENOENT ? PathPresence::Absent : PathPresence::CheckFailed;
}

std::string NotAFolderReason(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    return S_ISDIR(status.st_mode) ? std::string() : "exists but is not a folder";
  }
  const int error = errno;
  if (error != ENOENT) return PlatformErrorText(error);
  // Nothing is there, unless a link names something that is not.
  if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    return "is a link that leads nowhere";
  return {};
}

std::string GetExecutablePath() {
  std::error_code ec;
  const fs::path path = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

bool CreateDirectoryPath(const std::string& path, std::string* reason) {
  if (path.empty()) return false;
  const auto failed = [reason](const std::error_code& error) {
    if (reason != nullptr && error) *reason = error.message();
    return false;
  };

  std::string level;
  std::size_t pos = 0;
  if (path.front() == '/') {
    level = "/";  // the root exists
    pos = 1;
  }
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    const std::string_view part(path.data() + pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;  // "a//b" and a trailing "/"
    if (!level.empty() && level.back() != '/') level += '/';
    level += part;

    std::error_code ec;
    if (fs::is_directory(level, ec)) continue;
    if (fs::exists(fs::symlink_status(level, ec))) {
      // A file (or a broken link) is in the way.
      return failed(std::make_error_code(std::errc::not_a_directory));
    }
    std::error_code createError;
    fs::create_directory(level, createError);
    if (!fs::is_directory(level, ec)) return failed(createError ? createError : ec);
  }
  std::error_code ec;
  return fs::is_directory(path, ec) || failed(ec);
}

std::string ConvertPathSeparators(std::string_view path) {
  std::string converted(path);
  std::replace(converted.begin(), converted.end(), '\\', '/');
  return converted;
}
