/*
 * Keeps the program's message log and sends its messages to the console and the log file.
 * AddMessage and AddMessages append records, then Flush hands every pending record to Handler.
 * PrintMessages fits that handler's signature: it colours each line by level, prints it, and
 * copies it with a local time stamp to the log file once OpenLogFile has opened one. Records are
 * kept only while no Handler is set, so ClearMessages and CountMessages see just the records not
 * yet handed over.
 */
#include "core/ErrorManager.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <locale>
#include <sstream>

#include "core/StringConstants.h"
#include "core/StringUtils.h"

// Constant initialisation (all of these have constexpr default constructors)
// puts them in place before any dynamic initialiser of any translation unit.
constinit ErrorManager MessageLog;
RTC_CONSTINIT_STRING std::string ProgramName;
constinit ConsoleHandleType ConsoleHandle = 1;
constinit std::unique_ptr<std::ofstream> LogStream;
RTC_CONSTINIT_STRING std::string BannerText;
constinit std::vector<std::string> CommandArgumentLines;
RTC_CONSTINIT_STRING std::string ProjectPath;

// Any unknown level gives an empty word, so its line starts "[] : ".
const char* GetLevelWord(std::int32_t level) {
  switch (level) {
    case LevelInfo: return "INFO";
    case LevelWarning: return "WARNING!";
    case LevelFinal: return "FINAL";
    case LevelError: return "ERROR!";
    case LevelFatal: return "FATAL!";
    default: return "";
  }
}

std::uint16_t GetLevelAttribute(std::int32_t level) {
  switch (level) {
    case LevelWarning: return ColourBrightYellow;
    case LevelFinal: return ColourBrightCyan;
    case LevelError: return ColourBrightRed;
    case LevelFatal: return ColourBlackOnBrightRed;
    default: return ColourBrightGreen;  // LevelInfo and any other value
  }
}

// For example, LevelError, class "A", method "Read" and message "x" give "[ERROR!] : A::Read() -
// x".
std::string ErrorRecord::FormatMessage() const {
  if (Message.empty()) return {};
  std::string line;
  // The extra 24 covers the longest level word (8) plus the 12 fixed punctuation characters.
  line.reserve(Message.size() + ClassName.size() + MethodName.size() + 24);
  line += '[';
  line += GetLevelWord(Level);
  line += "] : ";
  if (!ClassName.empty() && !MethodName.empty()) {
    line += ClassName;
    line += "::";
    line += MethodName;
    line += "() - ";
  }
  line += Message;
  return line;
}

void ErrorManager::AddMessage(const std::string& message, const MessageLevel& level,
                              const std::string& className, const std::string& methodName) {
  Records.push_back(ErrorRecord{className, methodName, message, level});
  // Each message is flushed at once, so with a handler set the record leaves Records straight
  // away.
  Flush();
}

void ErrorManager::AddMessages(RecordIterator first, RecordIterator last) {
  // Copy first: the run may be part of this log's own Records, which grow.
  std::vector<ErrorRecord> run(first, last);
  Records.insert(Records.end(), std::make_move_iterator(run.begin()),
                 std::make_move_iterator(run.end()));
  Flush();
}

void ErrorManager::ClearMessages(std::uint32_t mask) {
  // The all-levels mask empties the log without testing each record.
  if (mask == static_cast<std::uint32_t>(AllLevels)) {
    Records.clear();
    return;
  }
  // Levels are tested as bit flags against the mask.
  std::erase_if(Records, [mask](const ErrorRecord& record) {
    return (static_cast<std::uint32_t>(record.Level) & mask) != 0;
  });
}

std::size_t ErrorManager::CountMessages(std::uint32_t mask) const {
  return static_cast<std::size_t>(
      std::count_if(Records.begin(), Records.end(), [mask](const ErrorRecord& record) {
        return (static_cast<std::uint32_t>(record.Level) & mask) != 0;
      }));
}

void ErrorManager::Flush() {
  if (Handler == nullptr || Records.empty()) return;
  // The handler may add messages to this very log (it must not, but a
  // re-entrant call must not see half-printed records): hand over a private run.
  std::vector<ErrorRecord> run;
  // Records is left empty, so no record is handed over twice.
  run.swap(Records);
  Handler(run.data(), run.data() + run.size());
}

std::string FormatLocalTime(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  // A time that cannot be converted gives an empty text.
  if (localtime_r(&time, &local) == nullptr) return {};
  std::ostringstream text;
  // The classic locale keeps the "%x" date form the same whatever global locale the program sets.
  text.imbue(std::locale::classic());
  text << std::put_time(&local, "%x %T");
  return text.str();
}

std::string FormatLocalTimeNow() {
  return FormatLocalTime(static_cast<std::int64_t>(std::time(nullptr)));
}

void PrintMessages(const ErrorRecord* first, const ErrorRecord* last) {
  for (; first != last; ++first) {
    SetConsoleTextAttribute(ConsoleHandle, GetLevelAttribute(first->Level));
    const std::string line = first->FormatMessage();
    std::cout << line << '\n' << std::flush;
    // The log copy is written only while the file is open and not bad, and a failing log never
    // stops the console line.
    if (LogStream && LogStream->is_open() && !LogStream->bad()) {
      *LogStream << '[' << FormatLocalTimeNow() << "] " << line << '\n' << std::flush;
    }
  }
}

bool OpenLogFile() {
  const std::string path = ProjectPath + PathSeparator + LogFileName;
  // Opening in append mode keeps earlier runs' lines, and the new stream replaces any earlier one.
  LogStream = std::make_unique<std::ofstream>(path, std::ios::out | std::ios::app);
  if (!LogStream->is_open() || LogStream->bad()) {
    MessageLog.AddMessage(FormatString("Failed to open logfile '%s'!", path.c_str()), LevelError,
                          ProgramName, "OpenLogFile");
    return false;
  }
  std::ofstream& log = *LogStream;
  log << '\n' << std::flush;
  log << BannerText << std::flush;
  log << "LOG OPENED: " << FormatLocalTimeNow() << '\n' << std::flush;
  for (const std::string& line : CommandArgumentLines) {
    log << '[' << FormatLocalTimeNow() << "] [CMD_ARGS] : " << line << '\n' << std::flush;
  }
  return true;
}

bool CloseLogFile() {
  // When no log is open, closing counts as a success.
  if (!LogStream || !LogStream->is_open()) return true;
  LogStream->flush();
  LogStream->close();
  // A flush or close that failed shows in the fail flag and answers false.
  return !LogStream->fail();
}
