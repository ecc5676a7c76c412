#pragma once

// The frame of every CSV table read: the standard parser configuration, the
// messages of a file that does not open or read and of a header line that
// does not read, and the end of a failed read, all reported under the class
// and method names of the reader itself.
//
//   const CSVTableFrame frame(*this, GetTypeName(), [this] { Clear(); });
//   FileParser parser;
//   if (!frame.OpenWithHeader(parser, path)) return false;
//   while (parser.ReadLine() > 0) { ... if (bad) return frame.Fail(LevelError, "..."); }
//   if (!frame.ReadToEnd(parser)) return frame.ClearAfterFailure();

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/ErrorManager.h"
#include "core/FileParser.h"

class CSVTableFrame {
 public:
  // The method name of every table reader's messages.
  static constexpr char ReadMethod[] = "ReadFromCSV";

  // Messages go to `log` under `className` and `method`. After a failure `clear` empties the
  // reader's object and the clearing is reported at `clearingLevel`.
  CSVTableFrame(ErrorManager& log, std::string className, std::function<void()> clear,
                MessageLevel clearingLevel = LevelInfo, const char* method = ReadMethod)
      : m_log(log),
        m_className(std::move(className)),
        m_clear(std::move(clear)),
        m_clearingLevel(clearingLevel),
        m_method(method) {}

  // One message of the read.
  void Report(MessageLevel level, const std::string& message) const {
    m_log.AddMessage(message, level, m_className, m_method);
  }

  // Opens `path` with the standard configuration. When it does not open, "Failed to open
  // '<path>' file!" (ERROR), with the system's reason before the "!" when the system refused
  // ("... file - Not a plain file!"); when its first page does not read, the message of
  // ReadToEnd. Nothing is cleared: nothing was read.
  [[nodiscard]] bool Open(FileParser& parser, const std::string& path) const;
  // After the last line: false, with "Failed to read '<path>' - <reason>!" (ERROR), when a read
  // of the file failed, so that the lines ended early; true otherwise. Nothing is cleared here.
  [[nodiscard]] bool ReadToEnd(const FileParser& parser) const;
  // Reads the header line, and parses it unless `parse` is false; "Failed to read header
  // line!" or "Failed to parse header line!" end the read through Fail.
  [[nodiscard]] bool ReadHeader(FileParser& parser, bool parse = true) const;
  // Open, then ReadHeader.
  [[nodiscard]] bool OpenWithHeader(FileParser& parser, const std::string& path,
                                    bool parse = true) const {
    return Open(parser, path) && ReadHeader(parser, parse);
  }
  // Ends a failed read: `message` at `level`, the object cleared, then "Clearing <className>
  // contents after failed load!" at the clearing level. Always false.
  bool Fail(MessageLevel level, const std::string& message) const;
  // The clearing and its message alone, after the reader has reported its failure itself.
  bool ClearAfterFailure() const;

  // Every further line, parsed, handed to readLine(parser, lineNumber) (the header is line 1)
  // until the file ends (true) or readLine answers false (false; the line's message is the
  // reader's, the clearing the frame's). A read that fails part way ends it through ReadToEnd.
  // An allocation that fails on the way ends the read with "Failed to allocate memory for data
  // block!" (FATAL).
  template <class ReadLine>
  bool ForEachLine(FileParser& parser, ReadLine&& readLine) const {
    try {
      std::uint32_t lineNumber = 1;
      while (parser.ReadLine() > 0) {
        ++lineNumber;
        parser.ParseLine();
        if (!readLine(static_cast<const FileParser&>(parser), lineNumber))
          return ClearAfterFailure();
      }
      if (!ReadToEnd(parser)) return ClearAfterFailure();
    } catch (const std::bad_alloc&) {
      return Fail(LevelFatal, OutOfMemoryMessage);
    } catch (const std::length_error&) {
      return Fail(LevelFatal, OutOfMemoryMessage);
    }
    return true;
  }

  // The message of a read that memory could not hold.
  static constexpr char OutOfMemoryMessage[] = "Failed to allocate memory for data block!";

 private:
  ErrorManager& m_log;
  std::string m_className;
  std::function<void()> m_clear;
  MessageLevel m_clearingLevel;
  const char* m_method;
};

// The table read of a manager: its messages and objects cleared (ObjectCount 0), the file opened
// and its header line read, then each further line parsed and handed to readLine(parser,
// lineNumber) (the header is line 1) until readLine answers false. After a failure the manager
// is emptied again and the clearing reported.
template <class Manager, class ReadLine>
bool ReadManagerTable(Manager& manager, const std::string& className, const std::string& path,
                      ReadLine&& readLine) {
  manager.ClearMessages(AllLevels);
  manager.Clear();
  manager.ObjectCount = 0;
  const CSVTableFrame frame(manager, className, [&manager] { manager.Clear(); });
  FileParser parser;
  if (!frame.OpenWithHeader(parser, path, false)) return false;
  return frame.ForEachLine(parser, std::forward<ReadLine>(readLine));
}
