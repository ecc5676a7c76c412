/*
 * Implements StepLog's messages and the project path helper. Each level function formats its
 * printf arguments with FormatStringV and passes the text to Add. Add files it in ProgramLog under
 * ProgramName and the step's method name.
 */
#include "frame/LoadingStep.h"

#include <cstdarg>

#include "core/StringConstants.h"
#include "core/StringUtils.h"

void StepLog::Add(const std::string& message, MessageLevel level) const {
  ProgramLog.AddMessage(message, level, ProgramName, m_methodName);
}

void StepLog::Info(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatStringV(format, arguments);
  // The argument list is closed once the text is formatted, since Add needs only the finished
  // string.
  va_end(arguments);
  Add(message, LevelInfo);
}

void StepLog::Warning(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatStringV(format, arguments);
  va_end(arguments);
  Add(message, LevelWarning);
}

void StepLog::Final(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatStringV(format, arguments);
  va_end(arguments);
  Add(message, LevelFinal);
}

void StepLog::Error(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatStringV(format, arguments);
  va_end(arguments);
  Add(message, LevelError);
}

void StepLog::Fatal(const char* format, ...) const {
  va_list arguments;
  va_start(arguments, format);
  std::string message = FormatStringV(format, arguments);
  va_end(arguments);
  Add(message, LevelFatal);
}

std::string ProjectFilePath(const std::string& folder, const std::string& stem,
                            const std::string& suffix) {
  // Example: with ProjectPath "/proj" and a "/" separator, folder "BaseInputs", stem
  // "Pollutant_units_summary" and suffix ".csv" give
  // "/proj/BaseInputs/Pollutant_units_summary.csv". The suffix is appended as it is, with no
  // separator before it.
  std::string path = ProjectPath;
  path += PathSeparator;
  path += folder;
  path += PathSeparator;
  path += stem;
  path += suffix;
  return path;
}
