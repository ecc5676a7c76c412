#pragma once

// The one way the programs open and read an input file (a table, the settings, a traffic state,
// the timetable, the network). Only a plain file, or a link to one, is opened, and never with a
// wait (OpenPlainFileForReading): a pipe, a device or a folder where an input belongs is a
// failed read with the system's reason, not a run that waits for a writer.
//
//   InputFile file(path);
//   if (!file.IsOpen()) return false;
//   std::string text(file.Size(), '\0');
//   const std::int64_t count = file.Read(text.data(), text.size());
//   if (count < 0) return false;
//
// The message that names a file is mostly written a layer or two above its reader, which answers
// only true or false. So every failure, of the open or of a later read, is also noted for the
// path on the calling thread, and that message asks for it:
//
//   log.Fatal(WithInputReadFailureReason(FormatString("Failed to read '%s'!", path), path));
//
// gives "Failed to read '<path>' - Not a plain file!", or the message as it was when the system
// did not fail (the reader refused the text).

#include <cstddef>
#include <cstdint>
#include <string>

class InputFile {
 public:
  InputFile() = default;
  // Opens `path`; IsOpen tells whether it did.
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path`, closing the file open before. False when it is not a plain file or did not
  // open; FailureReason then says why.
  [[nodiscard]] bool Open(const std::string& path);
  // Closes the file; the path and a failure's reason stay until the next Open.
  void Close();

  [[nodiscard]] bool IsOpen() const { return m_descriptor >= 0; }
  [[nodiscard]] const std::string& Path() const { return m_path; }
  // The file's length when it was opened.
  [[nodiscard]] std::uint64_t Size() const { return m_size; }

  // Reads from the current position until `size` bytes are in `buffer` or the file ends: the
  // number of bytes read (fewer than `size` only at the end of the file), or -1 when a read
  // failed.
  [[nodiscard]] std::int64_t Read(char* buffer, std::size_t size);
  // Goes back to the first byte; false when the system refused.
  [[nodiscard]] bool Rewind();

  // True once the open or a read failed.
  [[nodiscard]] bool HasFailed() const { return !m_reason.empty(); }
  // What the system said of the open or the read that failed ("No such file or directory", "Not
  // a plain file", "Input/output error"); empty while none did.
  [[nodiscard]] const std::string& FailureReason() const { return m_reason; }

 private:
  void Fail(std::string reason);

  int m_descriptor = -1;
  std::uint64_t m_size = 0;
  std::string m_path;
  std::string m_reason;
};

// Why the last open or read of the input file `path` on this thread failed, as its InputFile's
// FailureReason said; empty when none failed, when the file has opened again since, or when a
// failure of another input was noted after it.
[[nodiscard]] std::string InputReadFailureReason(const std::string& path);

// `message`, which names the input file `path` and ends in "!", with " - <reason>" put before the
// "!" when the last open or read of `path` failed (InputReadFailureReason); otherwise `message`
// as it is.
[[nodiscard]] std::string WithInputReadFailureReason(std::string message, const std::string& path);
