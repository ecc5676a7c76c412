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
// A file already at the target is exchanged with the finished temporary file
// in one step, so that the target is at every moment the old or the new whole
// file, and the old file is then deleted; while a ReplacedFileReuse lives it is
// kept instead and the next write that replaces a file writes over it.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace atomic_file_detail {

// The stream buffer of a file being written: whole buffers go to the file at offsets that are
// multiples of the buffer size, the rest when the file is finished. A file that held an earlier
// file's blocks is so written over in whole blocks only (a block that a write covers in part
// would first be read from the disk) and then cut to the length written.
class BlockFileBuffer final : public std::streambuf {
 public:
  BlockFileBuffer() = default;
  ~BlockFileBuffer() override;
  BlockFileBuffer(const BlockFileBuffer&) = delete;
  BlockFileBuffer& operator=(const BlockFileBuffer&) = delete;

  // Takes an open descriptor. `overwrite`: the file holds an earlier file's contents, written
  // over from its start and cut at the end; `blockSize` is then the file system's block.
  void Attach(int descriptor, bool overwrite, std::size_t blockSize);
  [[nodiscard]] bool IsOpen() const { return m_descriptor >= 0; }
  // Writes what is buffered, cuts an overwritten file to the length written and closes the
  // file. False when a write, the cut or the close failed (or nothing was open).
  [[nodiscard]] bool Finish();
  // Closes the file without writing what is buffered.
  void Abandon();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  // Nothing is written before the whole buffer is full: no one reads the file before Finish.
  int sync() override { return m_failed ? -1 : 0; }

 private:
  bool WriteBuffer();
  bool WriteAll(const char* data, std::size_t size);

  int m_descriptor = -1;
  bool m_overwrite = false;
  bool m_failed = false;
  std::size_t m_blockSize = 0;
  std::uint64_t m_written = 0;  // bytes gone to the file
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
  [[nodiscard]] bool OpenKeptFile(unsigned int mode);

  std::string m_path;
  std::string m_target;         // the file replaced: the path, or the file a link at it names
  std::string m_temporaryPath;  // empty when the path is written directly (a device, a pipe)
  atomic_file_detail::BlockFileBuffer m_buffer;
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

// While an object of this class lives, the file that a commit replaces is not deleted: it is
// kept, under a hidden temporary name beside the file that replaced it, and the next write that
// replaces a file on the same file system writes over it rather than into a new file. A run that
// rewrites the files of an earlier run then frees no disk blocks: on a file system mounted with
// online discard (ext4 "discard"), every file deleted waits in the kernel until the device has
// discarded its blocks, which costs far more than writing a small file. The kept file holds no
// other name (a file with further hard links, or another owner, is deleted as before) and is
// deleted when the last object ends. Objects may nest; a program opens one around a run that
// writes many files.
class ReplacedFileReuse {
 public:
  ReplacedFileReuse();
  ~ReplacedFileReuse();
  ReplacedFileReuse(const ReplacedFileReuse&) = delete;
  ReplacedFileReuse& operator=(const ReplacedFileReuse&) = delete;
};

// The same for a library that opens its files by name and writes several files under one stem
// (a shapefile's ".shp", ".shx" and ".dbf"): the library writes under TemporaryStem(), and
// Commit renames every file of the set into place once the library has closed them.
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
  // renamed; the temporary files left are then removed.
  [[nodiscard]] bool Commit();
  void Discard();

 private:
  std::string m_stem;
  std::vector<std::string> m_extensions;
  std::string m_temporaryStem;
  std::string m_reservation;  // the empty file that keeps the temporary stem ours
  bool m_done = false;
};
