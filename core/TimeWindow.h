#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Calendar conventions: days of the week 0 = Sunday to 6 = Saturday; the hour of the week is
// 24 x day of week + hour (0 to 167); weeks start on Sunday.

// Seconds from 00:00:00 on 1 January of baseYear to the given date-time; -1 when the date lies
// before the base year, after baseYear + 50, or the result does not fit 32 bits. Hours,
// minutes and seconds are not range-tested.
[[nodiscard]] std::int32_t DateTimeToSeconds(std::int32_t hour, std::int32_t minute,
                                             std::int32_t second, std::int32_t day,
                                             std::int32_t month, std::int32_t year,
                                             std::uint32_t baseYear);

// Julian day number of a Gregorian date (1 January 2000 gives 2451545).
[[nodiscard]] std::int32_t DayNumber(std::int32_t day, std::int32_t month, std::int32_t year);

// Date and time of a day number with a fraction of a day (the inverse of DayNumber).
void DayNumberToDateTime(double dayNumber, std::int32_t& hour, std::int32_t& minute,
                         std::int32_t& second, std::int32_t& day, std::int32_t& month,
                         std::int32_t& year);

[[nodiscard]] bool IsLeapYear(std::int32_t year);
[[nodiscard]] bool IsValidDate(std::int32_t day, std::int32_t month, std::int32_t year);

// 0 (Sunday) to 6 (Saturday); -1 for an invalid date.
[[nodiscard]] std::int32_t DayOfWeek(std::int32_t day, std::int32_t month, std::int32_t year);

// "Sun"/"Sunday"/"SUN" ... give 0 to 6 (first three characters, any case); -1 otherwise.
[[nodiscard]] std::int32_t DayNameToIndex(std::string_view name);

// Reads "YYYY-MM-DD hh:mm[:ss]" (blanks and tabs tolerated around and between the parts).
// All six outputs are -1 unless the text parses; false when it does not or the date-time is
// not valid.
[[nodiscard]] bool ParseDateTime(std::string_view text, std::int32_t& hour, std::int32_t& minute,
                                 std::int32_t& second, std::int32_t& day, std::int32_t& month,
                                 std::int32_t& year);

// "Y-01-01 00:00:00" and "Y-12-31 23:59:59".
[[nodiscard]] std::pair<std::string, std::string> GetYearBoundaryStrings(std::int32_t year);

// Table becomes seven values: for each day of the week, the hours of the week firstHour to
// lastHour (both included) that fall on that day, in 24ths. All zero when the range is not
// within 0 to 167 or is reversed.
void SpreadHoursOverWeekdays(std::int32_t firstHour, std::int32_t lastHour,
                             std::vector<double>& table);

// The six parts of a date-time, to pass as the six outputs of SecondsToDateTime,
// DayNumberToDateTime or ParseDateTime (hour, minute, second, day, month, year).
struct DateTimeParts {
  std::int32_t Hour = 0;
  std::int32_t Minute = 0;
  std::int32_t Second = 0;
  std::int32_t Day = 0;
  std::int32_t Month = 0;
  std::int32_t Year = 0;
};

// A start and an end second counted from 00:00:00 on 1 January of BaseYear over a range of 51
// years; -1 marks a bound that is not set. End is inclusive.
class TimeWindow {
 public:
  static constexpr std::uint32_t DefaultBaseYear = 2000;
  static constexpr std::uint32_t MaxBaseYear = 3265;

  // A base year above MaxBaseYear falls back to DefaultBaseYear.
  explicit TimeWindow(std::int32_t start = -1, std::int32_t end = -1,
                      std::uint32_t baseYear = DefaultBaseYear);
  TimeWindow(const TimeWindow& other);
  TimeWindow& operator=(const TimeWindow& other);
  ~TimeWindow() = default;

  // LowerBound <= Start <= End <= Limit.
  [[nodiscard]] bool IsValid() const;
  // LowerBound <= seconds <= Limit.
  [[nodiscard]] bool IsValidSeconds(std::int32_t seconds) const;

  // Ignored above MaxBaseYear; otherwise sets the range and unsets Start and End.
  void SetBaseYear(std::uint32_t year);

  bool SetStart(std::int32_t seconds);
  bool SetEnd(std::int32_t seconds);
  // An empty or unparsable text returns false and keeps the bound; a date-time outside the
  // range stores -1 and returns false.
  bool SetStartString(std::string_view text);
  bool SetEndString(std::string_view text);

  // "%04d-%02d-%02d %02d:%02d:%02d", or "UNDEFINED!" for a second that is not valid.
  [[nodiscard]] std::string GetDateTimeString(std::int32_t seconds) const;
  [[nodiscard]] std::string GetStartString() const;
  [[nodiscard]] std::string GetEndString() const;

  // All six -1 when the seconds are not valid for the window.
  void SecondsToDateTime(std::int32_t seconds, std::int32_t& hour, std::int32_t& minute,
                         std::int32_t& second, std::int32_t& day, std::int32_t& month,
                         std::int32_t& year) const;
  // SecondsToDateTime as one value.
  [[nodiscard]] DateTimeParts GetDateTimeParts(std::int32_t seconds) const;
  [[nodiscard]] std::int32_t GetDayOfWeek(std::int32_t seconds) const;
  [[nodiscard]] std::int32_t GetStartYear() const;
  // Day of the year (1 for 1 January) of Start or End; -1 when not set.
  [[nodiscard]] std::int32_t GetStartDayOfYear() const;
  [[nodiscard]] std::int32_t GetEndDayOfYear() const;

  // Number of the Sunday-started week holding the second, the week of second 0 being 1.
  [[nodiscard]] std::int32_t GetWeekNumber(std::int32_t seconds) const;
  // Whole weeks between Start and End, and the covered parts (hours / 168) of the first
  // and the last week.
  std::int32_t GetWeekCount(double& firstFraction, double& lastFraction) const;
  // Table becomes seven values: how many times each day of the week occurs in the window
  // (partly covered days by their hours in 24ths); returns the sum of the whole parts.
  std::int32_t GetWeekHourTables(std::vector<double>& table) const;

  std::int32_t Limit = 0;
  std::int32_t LowerBound = 0;
  std::int32_t Start = -1;
  std::int32_t End = -1;
  std::uint32_t BaseYear = DefaultBaseYear;
};
