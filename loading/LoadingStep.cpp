/*
 * Formats printf-style messages for StepLog and hands each one to ProgramLog, tagged with
 * ProgramName and the step's method name; it also builds project file paths. Each level method
 * formats its arguments once and passes the text to Add with its level.
 */
#include "loading/LoadingStep.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/StringConstants.h"

namespace {

[[gnu::format(printf, 1, 0)]] std::string FormatArguments(const char* format, va_list arguments) {
  va_list measure;
  // vsnprintf consumes a va_list, so the measuring pass uses a copy and the original stays usable
  // for the real write.
  va_copy(measure, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // A formatting error (negative length) or an empty result gives an empty string.
  if (length <= 0) return {};
  // One extra byte holds the terminator that vsnprintf writes. The string is then built from the
  // measured length, so the terminator is dropped.
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, arguments);
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

void StepLog::Add(const std::string& message, MessageLevel level) const {
  ProgramLog.AddMessage(message, level, ProgramName, m_methodName);
}

void StepLog::Info(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatArguments(format, arguments);
  va_end(arguments);
  Add(message, LevelInfo);
}

void StepLog::Warning(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatArguments(format, arguments);
  va_end(arguments);
  Add(message, LevelWarning);
}

void StepLog::Final(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatArguments(format, arguments);
  va_end(arguments);
  Add(message, LevelFinal);
}

void StepLog::Error(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatArguments(format, arguments);
  va_end(arguments);
  Add(message, LevelError);
}

void StepLog::Fatal(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatArguments(format, arguments);
  va_end(arguments);
  Add(message, LevelFatal);
}

// Only the first "%s" is replaced. A format without one comes back unchanged, and other %
// sequences are left as they are.
std::string StepLog::SubstitutePath(const char* format, const std::string& path) {
  std::string text = format;
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, path);
  return text;
}

// Separators are always inserted, even around an empty folder or stem. The suffix is appended with
// no separator, so an empty suffix gives the bare stem, as the nodes and links steps use.
std::string ProjectFilePath(const std::string& folder, const std::string& stem, const std::string& suffix) {
  std::string path = ProjectPath;
  path += PathSeparator;
  path += folder;
  path += PathSeparator;
  path += stem;
  path += suffix;
  return path;
}
