/*
 * Holds the open and failure steps that the CSV table readers share; every message goes through
 * the reader's own TableReport callback.
 */
#include "demand/TableRead.h"

#include "core/StringUtils.h"

bool FailTableRead(const TableReport& report, const std::string& typeName, MessageLevel level,
                   const std::string& message, const std::function<void()>& clear) {
  report(level, message);
  // The clearing warning always follows the caller's message, and clear runs last, so contents are
  // emptied only after both messages are reported.
  report(LevelWarning, FormatString("Clearing %s contents after failed load!", typeName.c_str()));
  clear();
  return false;
}

bool OpenTable(FileParser& parser, const std::string& fileName, const TableReport& report,
               const TableReport& fail) {
  parser.UseStandardConfiguration();
  if (!parser.Open(fileName)) {
    report(LevelError, FormatString("Failed to open '%s' file!", fileName.c_str()));
    return false;
  }
  if (parser.ReadLine() <= 0) {
    fail(LevelError, "Failed to read header line!");
    return false;
  }
  if (parser.ParseLine() <= 0) {
    fail(LevelError, "Failed to parse header line!");
    return false;
  }
  return true;
}
