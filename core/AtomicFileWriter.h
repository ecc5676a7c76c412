#pragma once

// Whole-file writing that never leaves a half-written file where the next
// program reads: the text goes to a temporary name in the target's own folder,
// and only after every byte was written, checked and the file closed does it
// take the target's place. A write that fails anywhere removes the temporary
// file and leaves an earlier file at the target as it was.
//
//   AtomicFileWriter file(path);
//   file.Stream() << text;
//   if (!file.Commit()) report(FailedWriteMessage(path, file.FailureReason()));
//
// or, for a writer that takes a stream:
//
//   return WriteFileAtomically(path, [&](std::ostream& stream) { return WriteToJSON(stream, 1); });
//
// A target that exists as something other than a plain file (a device such as
// /dev/null, a pipe) is written directly; a link at the target keeps pointing
// at the file it names, which is the one replaced (unless the writer is told
// to replace the link itself), and a link that names no file yet gets the new
// file where it points, as a shell's ">" does. Appended files (the run log) are
// not written this way.
//
// The finished file is renamed over the target. A rename replaces the folder
// entry in one step, so the target is at every moment the old or the new whole
// file, and it never touches the old file itself: a reader that holds the old
// file open or mapped goes on reading the old bytes, and nothing of the old file
// (its other extended attributes, other names) passes to the new one but its
// owner and group and its access: its permission bits and its access ACL, so
// that a replacement grants no one more than the old file did. The new file is
// created for its owner alone and given that access before anything is written
// to it. The owner and group are kept where the system allows (root always; an
// owner only a group it belongs to). Where the owner cannot be kept, no class of
// the new file grants more than the old owner had; where the group cannot be
// kept, it gets no rights and the others no more than the old group had: a
// replacement may grant less than the old file, never more to anyone but the
// one who wrote it. The set-ID bits pass only with both owner and group, and
// are given after the last write (which clears them unless root writes). An
// old ACL that cannot be read (an error other than "none" or "not supported")
// fails the write.
//
// A rename reaches the disk in the file system's own time, and not always after
// the new file's bytes: a crash or power cut during a run may leave files of
// that run old, empty or zero-filled, on any file system (the readers refuse
// such files, naming them), and a killed write may leave its temporary file.
// The programs therefore flush each file system they wrote to before they
// report success: once a program has ended with exit status 0, its files are on the disk.

#include <cstddef>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

struct stat;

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

  // Takes an open descriptor (closed again when no buffer can be had), and the set-ID bits that
  // Finish gives the file after its last write (which clears them unless the writer is root).
  void Attach(int descriptor, unsigned setIdBits = 0);
  [[nodiscard]] bool IsOpen() const { return m_descriptor >= 0; }
  // Writes what is buffered, gives the set-ID bits, closes the file and lets the buffer go. False
  // when a write or the close failed (or nothing was open).
  [[nodiscard]] bool Finish();
  // Closes the file without writing what is buffered.
  void Abandon();
  // The errno of the first write or close that failed; 0 when none did.
  [[nodiscard]] int FailedErrno() const { return m_errno; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override { return m_failed ? -1 : 0; }

 private:
  bool WriteBuffer();
  bool WriteAll(const char* data, std::size_t size);
  void Fail(int error);

  int m_descriptor = -1;
  unsigned m_setIdBits = 0;
  bool m_failed = false;
  int m_errno = 0;
  std::unique_ptr<char[]> m_buffer;
};

}  // namespace atomic_file_detail

class AtomicFileWriter {
 public:
  // What a symbolic link at the path stands for: the file it names, which is
  // written (so the link goes on pointing at the new text), or an entry of the
  // folder that the new file takes the place of, never writing through it.
  enum class LinkAtPath { WriteThrough, Replace };

  // Opens a temporary file beside the file that `path` stands for (binary: the text is written
  // as it is).
  explicit AtomicFileWriter(std::string path, LinkAtPath link = LinkAtPath::WriteThrough);
  // Removes the temporary file unless Commit has moved it into place.
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // False when the temporary file could not be created (no folder, no right to write there).
  [[nodiscard]] bool IsOpen() const { return m_buffer.IsOpen(); }
  // The stream to write to; already failed when the file is not open.
  [[nodiscard]] std::ostream& Stream() { return m_stream; }
  // Writes the rest and closes the file; the finished temporary file then waits for Commit (or
  // for the set that holds the writer). False when a write or the close failed: the temporary
  // file is then removed. A file written directly (a device, a pipe) is done here.
  [[nodiscard]] bool Finish();
  // Finish (unless done) and, when every write and the close succeeded, puts the temporary file
  // in the target's place. False otherwise; the target is then left as it was.
  [[nodiscard]] bool Commit();
  // Gives the write up: the temporary file is removed, the target left as it was.
  void Discard();

  [[nodiscard]] const std::string& GetPath() const { return m_path; }
  [[nodiscard]] const std::string& GetTemporaryPath() const { return m_temporaryPath; }
  // What the system said of the first call that failed ("No space left on device"), known as
  // soon as it failed; empty when none failed or the failure was not the system's (the caller's
  // text was refused).
  [[nodiscard]] std::string FailureReason() const;

 private:
  friend class AtomicFileSet;

  void OpenDirectly();
  void OpenTemporary(const struct stat* old);
  void NoteFailure(int error);
  // The file replaced (the path, or the file a link at it names); empty when written directly.
  [[nodiscard]] const std::string& GetTarget() const { return m_target; }
  // Renames the finished temporary file into place; false (the reason noted) when it could not.
  [[nodiscard]] bool MoveIntoPlace();

  std::string m_path;
  std::string m_target;
  std::string m_temporaryPath;  // empty when the path is written directly (a device, a pipe)
  std::string m_reason;
  atomic_file_detail::FileDescriptorBuffer m_buffer;
  std::ostream m_stream;
  // Open: being written; Finished: written and closed, waiting to be put in place; Placed: in
  // place (or written directly); GivenUp: failed or discarded, no temporary file left.
  enum class State { Open, Finished, Placed, GivenUp };
  State m_state = State::Open;
};

// "<lead> '<path>'!" or, with the system's reason, "<lead> '<path>' - <reason>!".
[[nodiscard]] std::string FailedFileMessage(const char* lead, const std::string& path,
                                            const std::string& reason);
// "Failed to write '<path>'!" or, with the system's reason, "Failed to write '<path>' - <reason>!".
[[nodiscard]] inline std::string FailedWriteMessage(const std::string& path,
                                                    const std::string& reason) {
  return FailedFileMessage("Failed to write", path, reason);
}

// Opens `path` through an AtomicFileWriter, calls write(stream) and commits when it answered
// true. False when the file could not be opened, `write` answered false or the commit failed;
// `reason`, when given, then takes the writer's FailureReason.
template <class Write>
[[nodiscard]] bool WriteFileAtomically(const std::string& path, Write&& write,
                                       std::string* reason = nullptr) {
  AtomicFileWriter file(path);
  bool written = file.IsOpen();
  if (written && !std::forward<Write>(write)(file.Stream())) {
    file.Discard();
    written = false;
  }
  written = written && file.Commit();
  if (!written && reason != nullptr) *reason = file.FailureReason();
  return written;
}

// Files that belong together (the three files of a timetable, the members of a shapefile, the
// yearly tables of a run), replaced as one: each member is an AtomicFileWriter, written whole
// and closed before the first of them is renamed into place.
//
//   AtomicFileSet files;
//   files.Add(networkPath).Stream() << network;
//   files.Add(regionPath).Stream() << region;
//   if (!files.Commit()) report(files.FailureMessage());
//
// The members are renamed in turn, so the set is not replaced in one step. Before the first
// rename every old member gets a second, hidden name beside it: a hard link or, where the system
// refuses links (another user's file under protected hard links, a file system without them), a
// copy with the old member's owner, group, access and modification time. When a rename fails part
// way, the members already replaced are put back from those names (a member that had no old file is
// removed), so the old set stands as it was and the commit answers false. Where neither a link nor
// a copy could be made (no room for the copy), the replace goes on; if it then fails part way, the
// set is left mixed and FailureMessage names the members that are new and those that are old. A
// crash or power cut between two renames leaves some members new and the rest old, with the hidden
// names of the old members beside them (".<name>.tmp<pid>-<n>"): the set is then to be written
// again. A member written directly (a device, a pipe at its path) is written when it is finished
// and is not taken back.
class AtomicFileSet {
 public:
  AtomicFileSet() = default;
  // Removes every temporary file unless Commit has moved them into place.
  ~AtomicFileSet();
  AtomicFileSet(const AtomicFileSet&) = delete;
  AtomicFileSet& operator=(const AtomicFileSet&) = delete;

  // A new member, written now and put in place with the others by Commit. The writer stays the
  // set's; the reference stays valid until the set is committed or discarded.
  AtomicFileWriter& Add(std::string path, AtomicFileWriter::LinkAtPath link =
                                              AtomicFileWriter::LinkAtPath::WriteThrough);
  [[nodiscard]] bool IsEmpty() const { return m_members.empty(); }
  // Finishes every member not yet finished, then renames each into place in the order they were
  // added. False when a member could not be written or renamed: the members already renamed are
  // then put back and every temporary file removed. Empties the set.
  [[nodiscard]] bool Commit();
  // Gives every member up: the temporary files are removed, the targets left as they were.
  void Discard();

  // After a failed Commit: the path of the member that failed, as it was added, and what the
  // system said.
  [[nodiscard]] const std::string& FailedPath() const { return m_failedPath; }
  [[nodiscard]] const std::string& FailureReason() const { return m_failureReason; }
  // After a failed Commit: "Failed to write '<path>' - <reason>!" and, when members already
  // replaced could not be put back, " The set is left mixed - new: '<path>', ...; old: '<path>',
  // ... - it must be written again!".
  [[nodiscard]] std::string FailureMessage() const;

 private:
  [[nodiscard]] bool ReplaceMembers();
  void NoteFailure(const AtomicFileWriter& member);

  std::vector<std::unique_ptr<AtomicFileWriter>> m_members;
  std::string m_failedPath;
  std::string m_failureReason;
  // After a commit that left the set mixed: its members by path, as added.
  std::vector<std::string> m_newMembers;
  std::vector<std::string> m_oldMembers;
};
