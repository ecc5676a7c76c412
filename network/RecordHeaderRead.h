#pragma once

// What the OD matrices and the partial traffic states read alike into the
// header of their records: the base year kept within the period, the PCU
// value range, and the keyword lines of their CSV forms.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/FileParser.h"
#include "core/StringUtils.h"
#include "core/PeriodMask.h"
#include "core/TimeWindow.h"

namespace record_header {

// The year kept within the calendar years of the window's Start and End (an
// unset bound counts as year 4294967295).
[[nodiscard]] inline std::uint32_t KeepYearInWindow(const TimeWindow& window, std::uint32_t year) {
  const auto startYear = static_cast<std::uint32_t>(window.GetDateTimeParts(window.Start).Year);
  const auto endYear = static_cast<std::uint32_t>(window.GetDateTimeParts(window.End).Year);
  const std::uint32_t capped = year <= endYear ? year : endYear;
  return startYear < capped ? capped : startYear;
}

// A PCU value as the readers store it: 0 for NaN, else kept within 0 to 10.
[[nodiscard]] inline double ClampPCUValueRange(double value) {
  if (std::isnan(value)) return 0.0;
  return value < 0.0 ? 0.0 : (value > 10.0 ? 10.0 : value);
}

// Applies a keyword line of a record's CSV form (the keyword in field 0, its
// value in field 1) that sets "Key", "Start", "End", "PCU_Value" or "Units"
// of the record. False, with the message in `error`, for a date that does not
// set or any other keyword.
template <class Record>
bool ApplyKeywordLine(Record& record, const FileParser& parser, std::uint32_t line,
                      std::string& error) {
  const std::string& keyword = parser.GetField(0);
  const std::string& value = parser.GetField(1);
  if (StringNaturalCompare(keyword.c_str(), "Key") == 0) {
    record.Key = value;
  } else if (StringNaturalCompare(keyword.c_str(), "Start") == 0) {
    if (!record.Period.Window.SetStartString(value)) {
      error = FormatString("Line %u, Failed to set start date '%s'!", line, value.c_str());
      return false;
    }
  } else if (StringNaturalCompare(keyword.c_str(), "End") == 0) {
    if (!record.Period.Window.SetEndString(value)) {
      error = FormatString("Line %u, Failed to set end date '%s'!", line, value.c_str());
      return false;
    }
  } else if (StringNaturalCompare(keyword.c_str(), "PCU_Value") == 0) {
    record.PCU_Value = ClampPCUValueRange(parser.GetFieldAsDouble(1, 0.0));
  } else if (StringNaturalCompare(keyword.c_str(), "Units") == 0) {
    record.Units = value;
  } else {
    error = FormatString("Line %u contained an unknown keyword '%s'!", line, keyword.c_str());
    return false;
  }
  return true;
}

// The "Start", "End" and "Mask" members that every traffic record's JSON
// handler reads into its period; true when the current member was one of them.
template <class Handler>
bool ReadPeriodMember(const Handler& handler, TimePeriod& period, std::string_view text) {
  if (handler.MemberIs("Start")) {
    period.Window.SetStartString(text);
  } else if (handler.MemberIs("End")) {
    period.Window.SetEndString(text);
  } else if (handler.MemberIs("Mask")) {
    static_cast<void>(period.Mask.FromString(text));
  } else {
    return false;
  }
  return true;
}

}  // namespace record_header
