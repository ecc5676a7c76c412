/*
 * Lets Shapelib build a shapefile in memory and then puts its members on disk in one step. Each
 * create call installs the output's member list in a thread-local while Shapelib runs, so the open
 * hook files every member under this output; later reads, writes, seeks and closes reach a member
 * through its handle alone. Commit follows the closing of the handles, and the output must outlive
 * them.
 */
#include "network/ShapeFileOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/AtomicFileWriter.h"

namespace shape_file_output_detail {

// One member as Shapelib sees it: bytes, a position, and whether it is open.
struct MemoryFile {
  std::string Path;
  std::vector<char> Bytes;
  // May lie past the end after a seek; a write there grows Bytes and fills the gap with zeros.
  std::size_t Position = 0;
  // Set by an open and cleared by a close; Commit refuses while any member is open.
  bool Open = false;
};

}  // namespace shape_file_output_detail

namespace {

using shape_file_output_detail::MemoryFile;

// Shapelib's hooks carry no context of their own: the files of the output whose Create call
// runs, and the last thing Shapelib reported.
thread_local std::vector<std::unique_ptr<MemoryFile>>* OpeningFiles = nullptr;
thread_local std::string ShapelibMessage;

MemoryFile* FileOf(SAFile file) { return reinterpret_cast<MemoryFile*>(file); }

SAFile OpenMemoryFile(const char* path, const char* access) {
  // Outside a create call no list is installed, so every open fails.
  if (OpeningFiles == nullptr || path == nullptr || access == nullptr) return nullptr;
  auto found = std::find_if(OpeningFiles->begin(), OpeningFiles->end(),
                            [path](const auto& file) { return file->Path == path; });
  const bool creates = access[0] == 'w';
  if (found == OpeningFiles->end()) {
    // Shapelib reads back what it created; it never reads a member it did not make here.
    if (!creates) return nullptr;
    // Held by unique_ptr so that a member's address, which Shapelib keeps as its handle, survives
    // the vector growing.
    OpeningFiles->push_back(std::make_unique<MemoryFile>());
    found = std::prev(OpeningFiles->end());
    (*found)->Path = path;
  }
  MemoryFile& file = **found;
  // A create open starts the member over, as truncating a file would.
  if (creates) file.Bytes.clear();
  file.Position = 0;
  file.Open = true;
  return reinterpret_cast<SAFile>(&file);
}

SAOffset ReadMemoryFile(void* target, SAOffset size, SAOffset count, SAFile handle) {
  MemoryFile& file = *FileOf(handle);
  if (size == 0 || file.Position >= file.Bytes.size()) return 0;
  // Only whole items are copied: with 10 bytes left, size 4 and count 3, two items (8 bytes) are
  // read and 2 is returned.
  const std::size_t items =
      std::min<std::size_t>(count, (file.Bytes.size() - file.Position) / size);
  std::memcpy(target, file.Bytes.data() + file.Position, items * size);
  file.Position += items * size;
  return items;
}

SAOffset WriteMemoryFile(void* source, SAOffset size, SAOffset count, SAFile handle) {
  MemoryFile& file = *FileOf(handle);
  const std::size_t bytes = size * count;
  // Writing 8 bytes at Position 96 of a 100-byte member grows it to 104.
  if (file.Bytes.size() < file.Position + bytes) file.Bytes.resize(file.Position + bytes);
  if (bytes > 0) std::memcpy(file.Bytes.data() + file.Position, source, bytes);
  file.Position += bytes;
  return count;
}

SAOffset SeekMemoryFile(SAFile handle, SAOffset offset, int whence) {
  MemoryFile& file = *FileOf(handle);
  std::size_t base = 0;
  if (whence == SEEK_CUR) base = file.Position;
  if (whence == SEEK_END) base = file.Bytes.size();
  file.Position = base + offset;
  return 0;
}

SAOffset TellMemoryFile(SAFile handle) { return FileOf(handle)->Position; }

int FlushMemoryFile(SAFile) { return 0; }

int CloseMemoryFile(SAFile handle) {
  FileOf(handle)->Open = false;
  return 0;
}

// Shapelib removes a stale code-page file beside a new table: there is none in memory.
int RemoveMemoryFile(const char*) { return 0; }

void KeepShapelibMessage(const char* message) {
  ShapelibMessage = message != nullptr ? message : "";
}

SAHooks MemoryHooks() {
  SAHooks hooks{};
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = OpenMemoryFile;
  hooks.FRead = ReadMemoryFile;
  hooks.FWrite = WriteMemoryFile;
  hooks.FSeek = SeekMemoryFile;
  hooks.FTell = TellMemoryFile;
  hooks.FFlush = FlushMemoryFile;
  hooks.FClose = CloseMemoryFile;
  hooks.Remove = RemoveMemoryFile;
  hooks.Error = KeepShapelibMessage;
  return hooks;
}

// The output's files are the ones the hooks open while it creates a member.
class OpeningScope {
 public:
  explicit OpeningScope(std::vector<std::unique_ptr<MemoryFile>>& files) {
    OpeningFiles = &files;
    // Clearing the message keeps an earlier output's report on this thread from being blamed on
    // this one.
    ShapelibMessage.clear();
  }
  ~OpeningScope() { OpeningFiles = nullptr; }
  OpeningScope(const OpeningScope&) = delete;
  OpeningScope& operator=(const OpeningScope&) = delete;
};

}  // namespace

ShapeFileOutput::ShapeFileOutput(std::string stem) : m_stem(std::move(stem)) {}

ShapeFileOutput::~ShapeFileOutput() = default;

ShapeFileHandle ShapeFileOutput::CreateShapes(int shapeType) {
  const OpeningScope scope(m_files);
  SAHooks hooks = MemoryHooks();
  return ShapeFileHandle(SHPCreateLL(m_stem.c_str(), shapeType, &hooks));
}

DBFFileHandle ShapeFileOutput::CreateTable() {
  const OpeningScope scope(m_files);
  SAHooks hooks = MemoryHooks();
  return DBFFileHandle(DBFCreateLL((m_stem + ".dbf").c_str(), "LDID/87", &hooks));
}

bool ShapeFileOutput::Commit(bool recordsWritten) {
  m_failureMessage.clear();
  // No members means nothing was created, which counts as a failure just like a member left open.
  const bool closed = !m_files.empty() && std::none_of(m_files.begin(), m_files.end(),
                                                       [](const auto& file) { return file->Open; });
  if (!recordsWritten || !closed) {
    // The reason is the last message Shapelib gave, which may be empty.
    m_failureMessage = FailedWriteMessage(m_stem + ".shp", ShapelibMessage);
    return false;
  }
  AtomicFileSet members;
  for (const std::unique_ptr<MemoryFile>& file : m_files) {
    // Each member's bytes go to the stream of its own path in the set.
    members.Add(file->Path)
        .Stream()
        .write(file->Bytes.data(), static_cast<std::streamsize>(file->Bytes.size()));
  }
  if (members.Commit()) return true;
  m_failureMessage = members.FailureMessage();
  return false;
}
