/*
 * Reports why a CSV table did not open or read, with ReadToEnd checking for a failed read and
 * ReadHeader reading the first line. Every failure after opening ends in ClearAfterFailure, which
 * runs the clear callback and reports the clearing. The methods answer false, so readers can
 * return their result directly.
 */
#include "core/CSVTableFrame.h"

#include "core/AtomicFileWriter.h"
#include "core/InputFile.h"
#include "core/StringUtils.h"

bool CSVTableFrame::Open(FileParser& parser, const std::string& path) const {
  parser.UseStandardConfiguration();
  if (parser.Open(path)) return true;
  if (parser.HasReadFailed()) {
    Report(LevelError, FailedFileMessage("Failed to read", path, parser.GetFailureReason()));
  } else {
    Report(LevelError, WithInputReadFailureReason(
                           FormatString("Failed to open '%s' file!", path.c_str()), path));
  }
  return false;
}

bool CSVTableFrame::ReadToEnd(const FileParser& parser) const {
  if (!parser.HasReadFailed()) return true;
  Report(LevelError,
         FailedFileMessage("Failed to read", parser.GetFileName(), parser.GetFailureReason()));
  return false;
}

bool CSVTableFrame::ReadHeader(FileParser& parser, bool parse) const {
  if (parser.ReadLine() <= 0) {
    // With no line, a failed read reports its own reason through ReadToEnd, so only an empty file
    // that read cleanly gets the header message.
    if (!ReadToEnd(parser)) return ClearAfterFailure();
    return Fail(LevelError, "Failed to read header line!");
  }
  if (parse && parser.ParseLine() <= 0) return Fail(LevelError, "Failed to parse header line!");
  return true;
}

bool CSVTableFrame::Fail(MessageLevel level, const std::string& message) const {
  Report(level, message);
  return ClearAfterFailure();
}

bool CSVTableFrame::ClearAfterFailure() const {
  // An empty callback clears nothing, but the clearing is still reported.
  if (m_clear) m_clear();
  Report(m_clearingLevel,
         FormatString("Clearing %s contents after failed load!", m_className.c_str()));
  return false;
}
