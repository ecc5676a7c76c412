#pragma once

// Message log: records with levels, the handler that prints
// them, the program's global log and the log file.

#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/Platform.h"

// Single-bit levels, combined into masks for ClearMessages. Unscoped with a
// fixed 32-bit type so that the names (LevelError) work unqualified and a
// record's Level can hold any value.
enum MessageLevel : std::int32_t {
  LevelInfo = 1,
  LevelWarning = 2,
  LevelFinal = 4,
  LevelError = 8,
  LevelFatal = 16,
  AllLevels = 31
};

// One message.
struct ErrorRecord {
  std::string ClassName;   // may be empty
  std::string MethodName;  // may be empty
  std::string Message;     // already formatted
  std::int32_t Level = LevelInfo;

  // "[LEVEL] : Class::Method() - Message"; the "Class::Method() - " part only
  // when both names are set; an empty line for an empty message.
  [[nodiscard]] std::string FormatMessage() const;
};

// The level word of a line ("INFO", "WARNING!", "FINAL", "ERROR!", "FATAL!"),
// empty for any other value.
const char* GetLevelWord(std::int32_t level);

// The console text attribute of a level (10, 14, 11, 12, 192; 10 for any other value).
std::uint16_t GetLevelAttribute(std::int32_t level);

// A handler receives the first and one-past-last record of a contiguous run,
// synchronously; it must not keep the pointers.
using MessageHandler = void (*)(const ErrorRecord* first, const ErrorRecord* last);

// The message log that every reporting class derives from. Without a handler
// it keeps its records; with one it hands every record on at once and forgets it.
class ErrorManager {
 public:
  using RecordIterator = std::vector<ErrorRecord>::const_iterator;

  ErrorManager() = default;
  ErrorManager(const ErrorManager&) = default;
  ErrorManager(ErrorManager&&) = default;
  ErrorManager& operator=(const ErrorManager&) = default;
  ErrorManager& operator=(ErrorManager&&) = default;
  // Virtual so that the -Wnon-virtual-dtor build stays clean for the many
  // derived classes.
  virtual ~ErrorManager() = default;

  // Appends {className, methodName, message, level}; then, with a handler
  // set, hands all records to it and empties Records.
  virtual void AddMessage(const std::string& message, const MessageLevel& level,
                          const std::string& className, const std::string& methodName);
  // Appends copies of [first, last) (another log's records, or a part of this
  // one's), then flushes to the handler as AddMessage does.
  virtual void AddMessages(RecordIterator first, RecordIterator last);
  // Mask 31 removes every record; any other mask removes the records whose
  // Level shares a bit with it, keeping the others in order.
  virtual void ClearMessages(std::uint32_t mask);

  // Number of kept records whose Level shares a bit with the mask.
  [[nodiscard]] std::size_t CountMessages(std::uint32_t mask) const;

  [[nodiscard]] MessageHandler GetHandler() const { return Handler; }
  void SetHandler(MessageHandler handler) { Handler = handler; }

  // Public on purpose: managers lend their Handler to the objects they work
  // on, and callers count or forward Records.
  std::vector<ErrorRecord> Records;
  MessageHandler Handler = nullptr;

 private:
  void Flush();
};

// ---- Process-wide objects (defined once in the core library) -------------
// Constant-initialised, so they exist before any global model object of any
// translation unit is constructed and outlive them.

// The program's own log; main installs PrintMessages on it first thing.
extern ErrorManager MessageLog;
// The program's name: class name of the messages of main and the start-up steps.
extern std::string ProgramName;
// Standard output; main sets it with GetStdOutputHandle().
extern ConsoleHandleType ConsoleHandle;
// The open "log.txt"; empty until OpenLogFile. While empty no log is written.
extern std::unique_ptr<std::ofstream> LogStream;
// The start-up banner: framed lines, each ending with "\n".
extern std::string BannerText;
// The application-path and option reports of main, copied into the log by OpenLogFile.
extern std::vector<std::string> CommandArgumentLines;
// The project folder (DirSeed: the new project folder).
extern std::string ProjectPath;

// The programs' own names for the message log and the argument lines.
inline ErrorManager& ProgramLog = MessageLog;
inline std::vector<std::string>& CommandArguments = CommandArgumentLines;

// The MessageHandler of every program: each record as one coloured console
// line and, while LogStream is open and good, as a time-stamped line in the log.
void PrintMessages(const ErrorRecord* first, const ErrorRecord* last);

// A calendar time as local time "%x %T" in the "C" locale, e.g. "09/05/18 14:03:27".
std::string FormatLocalTime(std::int64_t seconds);
// FormatLocalTime of now.
std::string FormatLocalTimeNow();

// Opens ProjectPath + PathSeparator + LogFileName for appending and writes its
// head (empty line, banner, "LOG OPENED: <time>", one "[CMD_ARGS]" line per
// CommandArgumentLines text). False, with an ERROR on MessageLog, when the
// file does not open.
[[nodiscard]] bool OpenLogFile();

// Flushes and closes the log file when it is open (end of every run). False
// when the close failed.
bool CloseLogFile();
