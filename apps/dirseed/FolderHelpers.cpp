#include "apps/dirseed/FolderHelpers.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "core/AtomicFileWriter.h"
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

// What a copy says of a source or target entry that is no plain file.
std::string NotAPlainFile(bool isFolder) {
  return isFolder ? PlatformErrorText(EISDIR) : "Not a plain file";
}

// An open file, closed with the object.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : m_descriptor(descriptor) {}
  ~FileDescriptor() {
    if (m_descriptor >= 0) ::close(m_descriptor);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  [[nodiscard]] int Get() const { return m_descriptor; }

 private:
  int m_descriptor;
};

// Copies the plain file `source` to `target` through the atomic writer, so that the target
// changes only once the whole copy was written: a copy that fails part way leaves the earlier
// file as it was. A link at the target is replaced, never written through; any other entry that
// is not a plain file (a folder, a pipe) fails the copy. On failure `reason` takes what the
// system said.
bool CopyFileAtomically(const std::string& source, const std::string& target, std::string& reason) {
  const FileDescriptor input(OpenPlainFileForReading(source, reason));
  if (input.Get() < 0) return false;
  std::error_code error;
  const fs::file_status existing = fs::symlink_status(target, error);
  if (fs::exists(existing) && !fs::is_regular_file(existing) && !fs::is_symlink(existing)) {
    // Opening a pipe to write would wait for a reader; a folder cannot be written at all.
    reason = NotAPlainFile(fs::is_directory(existing));
    return false;
  }
  AtomicFileWriter file(target, AtomicFileWriter::LinkAtPath::Replace);
  std::vector<char> buffer(std::size_t{1} << 16);
  while (file.IsOpen()) {
    const ssize_t got = ::read(input.Get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      reason = PlatformErrorText(errno);
      return false;  // the writer removes what it wrote
    }
    if (got == 0) break;
    // A failed write is named by the commit below, which then fails.
    if (!file.Stream().write(buffer.data(), got)) break;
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

EntryKind KindOfEntry(const std::string& path) {
  std::error_code error;
  const fs::file_status entry = fs::symlink_status(path, error);
  if (!fs::exists(entry)) return EntryKind::None;
  if (FolderError(path) == 0) return EntryKind::Folder;
  return fs::is_symlink(entry) ? EntryKind::OtherLink : EntryKind::Other;
}

bool ReadLinkText(const std::string& path, std::string& destination) {
  std::error_code error;
  const fs::path text = fs::read_symlink(path, error);
  if (error) return false;
  destination = text.string();
  return true;
}

int FolderError(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) return 0;
  if (error) return error.value();
  return fs::exists(status) ? ENOTDIR : ENOENT;
}

std::vector<std::string> ListFolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::vector<std::string> entries;
  if (ListNames(folder, names) != 0) return entries;
  for (const std::string& name : names) {
    if (name.front() != '.') entries.push_back(JoinPath(folder, name));
  }
  return entries;
}

std::uint32_t CopyFolderFiles(const std::string& source, const std::string& target,
                              std::vector<FailedCopy>* failedCopies) {
  std::uint32_t copied = 0;
  for (const std::string& entry : ListFolderEntries(source)) {
    FailedCopy copy{entry, JoinPath(target, ExtractFileName(entry)), {}};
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
