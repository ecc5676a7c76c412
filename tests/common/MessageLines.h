#pragma once

// The records a log keeps, as the lines the message printer shows.

#include <string>
#include <vector>

#include "core/ErrorManager.h"

namespace rtc_test {

// "[LEVEL] : Class::Method() - Text" of every record kept by a log.
inline std::vector<std::string> MessageLines(const ErrorManager& log) {
  std::vector<std::string> lines;
  for (const ErrorRecord& record : log.Records) lines.push_back(record.FormatMessage());
  return lines;
}

// True when some kept record's line is exactly `line`.
inline bool HasMessage(const ErrorManager& log, const std::string& line) {
  for (const ErrorRecord& record : log.Records) {
    if (record.FormatMessage() == line) return true;
  }
  return false;
}

}  // namespace rtc_test
