#include "core/CSVTableFrame.h"

#include "core/StringUtils.h"

bool CSVTableFrame::Open(FileParser& parser, const std::string& path) const {
  parser.UseStandardConfiguration();
  if (parser.Open(path)) return true;
  Report(LevelError, FormatString("Failed to open '%s' file!", path.c_str()));
  return false;
}

bool CSVTableFrame::ReadHeader(FileParser& parser, bool parse) const {
  if (parser.ReadLine() <= 0) return Fail(LevelError, "Failed to read header line!");
  if (parse && parser.ParseLine() <= 0) return Fail(LevelError, "Failed to parse header line!");
  return true;
}

bool CSVTableFrame::Fail(MessageLevel level, const std::string& message) const {
  Report(level, message);
  return ClearAfterFailure();
}

bool CSVTableFrame::ClearAfterFailure() const {
  if (m_clear) m_clear();
  Report(m_clearingLevel,
         FormatString("Clearing %s contents after failed load!", m_className.c_str()));
  return false;
}
