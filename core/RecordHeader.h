#pragma once

// The header that every traffic record (traffic states, partial traffic
// states, OD matrices) carries and reads alike: identity, units and period,
// the base year kept within the period, the PCU value range, the keyword
// lines of their CSV forms and the members of their JSON forms.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/FileParser.h"
#include "core/JSONMemberWriter.h"
#include "core/ModelObject.h"
#include "core/PeriodMask.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"

// The year kept within the calendar years of the window's Start and End (an unset bound counts
// as year 4294967295).
[[nodiscard]] std::uint32_t KeepYearInWindow(const TimeWindow& window, std::uint32_t year);

// A PCU value as the records store it: above 10 gives 10, then not above 0 (NaN included) 0.
[[nodiscard]] double ClampPCUValue(double value);

// Where a record writes its "Units" member: before "Start" (traffic states) or after "End".
enum class UnitsPlace { BeforePeriod, AfterPeriod };

// The header members of a record's JSON form, in this order: "Type", "ID1", "ID2", "Key",
// "Units" (before the period or after it), "Start", "End", "Mask", "Base_Year", "Default_Op".
void WriteRecordHeader(JSONMemberWriter& writer, const ModelObject& record,
                       const std::string& units, UnitsPlace unitsPlace, const TimePeriod& period,
                       std::uint32_t baseYear, std::uint32_t defaultOp);

// Applies a keyword line of a record's CSV form (the keyword in field 0, its value in field 1)
// that sets "Key", "Start", "End", "PCU_Value" or "Units" of the record. False, with the message
// in `error`, for a date that does not set or any other keyword.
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
    record.PCU_Value = ClampPCUValue(parser.GetFieldAsDouble(1, 0.0));
  } else if (StringNaturalCompare(keyword.c_str(), "Units") == 0) {
    record.Units = value;
  } else {
    error = FormatString("Line %u contained an unknown keyword '%s'!", line, keyword.c_str());
    return false;
  }
  return true;
}

// The "Start", "End" and "Mask" members that every record's JSON handler reads into its
// period; true when the current member was one of them.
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
