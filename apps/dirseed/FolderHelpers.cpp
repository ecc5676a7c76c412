#include "apps/dirseed/FolderHelpers.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

#include "core/AtomicFileWriter.h"
#include "core/FileUtils.h"
#include "core/StringConstants.h"

namespace fs = std::filesystem;

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + PathSeparator + name;
}

// The names in a folder, "." and ".." aside, sorted so that every run works
// in the same order. Answers the error code when the folder cannot be read.
int ListNames(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return error.value();
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    names.push_back(entries->path().filename().string());
  }
  if (error) return error.value();
  std::sort(names.begin(), names.end());
  return 0;
}

// Copies the file `source` to `target` through the atomic writer, so that the
// target changes only once the whole copy was written: a copy that fails part
// way leaves the earlier file as it was. A link at the target is replaced,
// never written through; any other entry that is not a plain file (a folder,
// a pipe) fails the copy. On failure `reason` takes what the system said.
bool CopyFileAtomically(const std::string& source, const std::string& target, std::string& reason) {
  std::error_code error;
  const fs::file_status existing = fs::symlink_status(target, error);
  if (fs::exists(existing) && !fs::is_regular_file(existing) && !fs::is_symlink(existing)) {
    // Opening a pipe to write would wait for a reader; a folder cannot be written at all.
    reason = fs::is_directory(existing) ? PlatformErrorText(EISDIR) : "Not a plain file";
    return false;
  }
  std::ifstream input(source, std::ios::binary);
  if (!input.is_open()) {
    reason = PlatformErrorText(errno);
    return false;
  }
  AtomicFileWriter file(target, AtomicFileWriter::LinkAtPath::Replace);
  std::vector<char> buffer(std::size_t{1} << 16);
  while (file.IsOpen() && (input.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
                           input.gcount() > 0)) {
    // A failed write is named by the commit below, which then fails.
    if (!file.Stream().write(buffer.data(), input.gcount())) break;
  }
  if (input.bad()) {
    reason = PlatformErrorText(errno);
    return false;
  }
  if (file.Commit()) return true;
  reason = file.FailureReason();
  return false;
}

}  // namespace

int DeleteFolderContents(const std::string& folder, std::uint32_t& deletedCount, bool recursive) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  if (status.type() == fs::file_type::not_found) return 0;  // nothing there, nothing to delete
  if (error) return error.value();
  if (fs::is_symlink(status)) {
    // A link in place of the folder goes itself; what it points to is not ours.
    if (!DeleteFile(folder)) return GetLastPlatformError();
    ++deletedCount;
    return 0;
  }
  if (!fs::is_directory(status)) return 0;

  // A folder without write permission could not be emptied; the owner's
  // rights are lifted as a read-only attribute would be cleared.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, error);

  std::vector<std::string> names;
  if (const int listError = ListNames(folder, names); listError != 0) return listError;

  bool subFolderLeft = false;
  for (const std::string& name : names) {
    const std::string path = JoinPath(folder, name);
    const fs::file_status entry = fs::symlink_status(path, error);
    if (entry.type() == fs::file_type::not_found) continue;  // gone meanwhile
    if (error) return error.value();
    if (fs::is_directory(entry)) {  // a real folder: symlink_status never reports a link as one
      if (!recursive) {
        subFolderLeft = true;
        continue;
      }
      if (const int result = DeleteFolderContents(path, deletedCount, true); result != 0)
        return result;
      continue;
    }
    if (!DeleteFile(path)) return GetLastPlatformError();
    ++deletedCount;
  }

  if (!subFolderLeft) {
    if (!RemoveFolder(folder)) return GetLastPlatformError();
    ++deletedCount;
  }
  return 0;
}

std::uint32_t CopyFolderFiles(const std::string& source, const std::string& target,
                              std::vector<FailedCopy>* failedCopies) {
  std::vector<std::string> files;
  ListDirectoryFiles(files, source);
  std::uint32_t copied = 0;
  for (const std::string& file : files) {
    FailedCopy copy{file, JoinPath(target, ExtractFileName(file)), {}};
    if (CopyFileAtomically(copy.Source, copy.Target, copy.Reason)) {
      ++copied;
    } else if (failedCopies != nullptr) {
      failedCopies->push_back(std::move(copy));
    }
  }
  return copied;
}

std::string ExtractFileName(const std::string& path) {
  if (path.empty()) return UndefinedString;
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

double GetElapsedMilliseconds(HighResolutionTimer& timer) { return timer.Lap(); }
