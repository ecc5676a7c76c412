#pragma once

// Whole-file writing that never leaves a half-written file where the next
// program reads: the text goes to a temporary name in the target's own folder,
// and only after the stream was flushed, checked and closed is it renamed over
// the target. A write that fails anywhere removes the temporary file and leaves
// an earlier file at the target as it was.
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

#include <fstream>
#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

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
  [[nodiscard]] bool IsOpen() const { return m_stream.is_open(); }
  // The stream to write to; already failed when the file is not open.
  [[nodiscard]] std::ostream& Stream() { return m_stream; }
  // Flushes and closes the stream and, when every write and the close succeeded, renames the
  // temporary file over the target. False otherwise; the target is then left as it was.
  [[nodiscard]] bool Commit();
  // Gives the write up: the temporary file is removed, the target left as it was.
  void Discard();

  [[nodiscard]] const std::string& GetPath() const { return m_path; }
  [[nodiscard]] const std::string& GetTemporaryPath() const { return m_temporaryPath; }

 private:
  std::string m_path;
  std::string m_target;         // the file replaced: the path, or the file a link at it names
  std::string m_temporaryPath;  // empty when the path is written directly (a device, a pipe)
  std::ofstream m_stream;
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
