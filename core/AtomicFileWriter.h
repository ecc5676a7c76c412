#pragma once

// Whole-file writing that never leaves a half-written file where the next
// program reads: the text goes to a temporary name in the target's own folder,
// and only after every byte was written, checked and the file closed does it
// take the target's place. A write that fails anywhere removes the temporary
// file and leaves an earlier file at the target as it was.
//
//   AtomicFileWriter file(path);
//   file.Stream() << text;
//   return file.Commit();
//
// or, for a writer that takes a stream:
//
//   return WriteFileAtomically(path, [&](std::ostream& stream) { return WriteToJSON(stream, 1); });
//
// A target that exists as something other than a plain file (a device such as
// /dev/null, a pipe) is written directly; a link at the target keeps pointing
// at the file it names, which is the one replaced (unless the writer is told
// to replace the link itself). Appended files (the run log) are not written
// this way.
//
// The finished file is renamed over the target. A rename replaces the folder
// entry in one step, so the target is at every moment the old or the new whole
// file, and it never touches the old file itself: a reader that holds the old
// file open or mapped goes on reading the old bytes, and nothing of the old file
// (its extended attributes, ACL, owner or other names) passes to the new one,
// which keeps only the old file's permission bits. ext4 and btrfs write a file
// renamed over another out to the disk before the rename itself, so a crash or
// power cut leaves the old or the new whole file there; on XFS, and for a file
// that replaced nothing, the file may be found empty after a power cut.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace atomic_file_detail {

// The stream buffer of a file being written: the text goes to the descriptor in large pieces,
// whole buffers straight from the caller's text; nothing is written before the buffer is full,
// since no one reads the file before it is finished.
class FileDescriptorBuffer final : public std::streambuf {
 public:
  FileDescriptorBuffer() = default;
  ~FileDescriptorBuffer() override;
  FileDescriptorBuffer(const FileDescriptorBuffer&) = delete;
  FileDescriptorBuffer& operator=(const FileDescriptorBuffer&) = delete;

  // Takes an open descriptor (closed again when no buffer can be had).
  void Attach(int descriptor);
  [[nodiscard]] bool IsOpen() const { return m_descriptor >= 0; }
  // Writes what is buffered and closes the file. False when a write or the close failed (or
  // nothing was open).
  [[nodiscard]] bool Finish();
  // Closes the file without writing what is buffered.
  void Abandon();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override { return m_failed ? -1 : 0; }

 private:
  bool WriteBuffer();
  bool WriteAll(const char* data, std::size_t size);

  int m_descriptor = -1;
  bool m_failed = false;
  std::unique_ptr<char[]> m_buffer;
};

}  // namespace atomic_file_detail

class AtomicFileWriter {
 public:
  // What a symbolic link at the path stands for: the file it names, which is
  // written (so the link goes on pointing at the new text), or an entry of the
  // folder that the new file takes the place of, never writing through it.
  enum class LinkAtPath { WriteThrough, Replace };

  // Opens a temporary file beside `path` (binary: the text is written as it is).
  explicit AtomicFileWriter(std::string path, LinkAtPath link = LinkAtPath::WriteThrough);
  // Removes the temporary file unless Commit has moved it into place.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False when the temporary file could not be created (no folder, no right to write there).
  [[nodiscard]] bool IsOpen() const { return m_buffer.IsOpen(); }
  // The stream to write to; already failed when the file is not open.
  [[nodiscard]] std::ostream& Stream() { return m_stream; }
  // Writes the rest and closes the file and, when every write and the close succeeded, puts
  // the temporary file in the target's place. False otherwise; the target is then left as it
  // was.
  [[nodiscard]] bool Commit();
  // Gives the write up: the temporary file is removed, the target left as it was.
  void Discard();

  [[nodiscard]] const std::string& GetPath() const { return m_path; }
  [[nodiscard]] const std::string& GetTemporaryPath() const { return m_temporaryPath; }

 private:
  void OpenDirectly();
  void OpenTemporary(bool replaces, unsigned int mode);

  std::string m_path;
  std::string m_target;         // the file replaced: the path, or the file a link at it names
  std::string m_temporaryPath;  // empty when the path is written directly (a device, a pipe)
  atomic_file_detail::FileDescriptorBuffer m_buffer;
  std::ostream m_stream;
  bool m_done = false;
};

// Opens `path` through an AtomicFileWriter, calls write(stream) and commits when it answered
// true. False when the file could not be opened, `write` answered false or the commit failed.
template <class Write>
[[nodiscard]] bool WriteFileAtomically(const std::string& path, Write&& write) {
  AtomicFileWriter file(path);
  if (!file.IsOpen()) return false;
  if (!std::forward<Write>(write)(file.Stream())) {
    file.Discard();
    return false;
  }
  return file.Commit();
}

// The same for a library that opens its files by name and writes several files under one stem
// (a shapefile's ".shp", ".shx" and ".dbf"): the library writes under TemporaryStem(), and
// Commit renames every file of the set into place once the library has closed them.
//
// Each member is replaced whole, but the set is not replaced in one step. Before the first
// rename every old member gets a second, hidden name beside it; when a rename fails part way,
// the members already replaced are put back from those names (a member that had no old file is
// removed), so the old set stands as it was and the commit answers false. A crash or power cut
// between two renames leaves some members new and the rest old, with the hidden names of the
// old members beside them: the set is then to be written again.
class AtomicFileSet {
 public:
  AtomicFileSet(std::string stem, std::initializer_list<const char*> extensions);
  ~AtomicFileSet();
  AtomicFileSet(const AtomicFileSet&) = delete;
  AtomicFileSet& operator=(const AtomicFileSet&) = delete;

  // False when no temporary name could be reserved beside the stem.
  [[nodiscard]] bool IsReady() const { return !m_temporaryStem.empty(); }
  [[nodiscard]] const std::string& TemporaryStem() const { return m_temporaryStem; }
  // Renames every temporary file into place. False when one of them is missing or cannot be
  // renamed; the members already renamed are then put back and the temporary files removed.
  [[nodiscard]] bool Commit();
  void Discard();

 private:
  [[nodiscard]] bool ReplaceMembers();

  std::string m_stem;
  std::vector<std::string> m_extensions;
  std::string m_temporaryStem;
  std::string m_reservation;  // the empty file that keeps the temporary stem ours
  bool m_done = false;
};
