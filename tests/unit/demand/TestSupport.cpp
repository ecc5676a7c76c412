/*
 * Implements the demand-test helpers: a process-wide line list that CaptureMessages fills from
 * each handed record range, log formatting, and fixture paths under RTC_TEST_DATA.
 */
#include "TestSupport.h"

namespace demand_test {

std::vector<std::string>& CapturedLines() {
  // One list shared by every caller; it keeps growing until a test clears it.
  static std::vector<std::string> lines;
  return lines;
}

void CaptureMessages(const ErrorRecord* first, const ErrorRecord* last) {
  for (; first != last; ++first) CapturedLines().push_back(first->FormatMessage());
}

std::vector<std::string> RecordLines(const ErrorManager& log) {
  std::vector<std::string> lines;
  for (const ErrorRecord& record : log.Records) lines.push_back(record.FormatMessage());
  return lines;
}

std::string FixturePath(const std::string& name) {
  return std::string(RTC_TEST_DATA) + "/demand/" + name;
}

}  // namespace demand_test
