/*
 * Converts between calendar dates, Julian day numbers and second counts, and builds TimeWindow on
 * them, whose Start and End are seconds since 00:00:00 on 1 January of its base year. Every date
 * conversion goes through JulianDay and JulianDayToDate, so day differences are integer
 * subtraction. A failed conversion sets all of its outputs to -1, and callers detect that by a
 * negative year. SetBaseYear fixes LowerBound and Limit and unsets both bounds, so a window takes
 * its base year before its bounds. The week functions combine week numbers and days of the week to
 * split a window into whole weeks and partly covered days.
 */
#include "core/TimeWindow.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/NumberText.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"

namespace {

constexpr std::int64_t SecondsPerDay = 86400;

// Julian day number in 64 bits (Fliegel and Van Flandern), exact for every Gregorian date.
std::int64_t JulianDay(std::int64_t day, std::int64_t month, std::int64_t year) {
  // a is -1 for January and February and 0 otherwise, because integer division truncates (-13/12
  // and -12/12 give -1, -11/12 gives 0). Those two months therefore count as months 13 and 14 of
  // the previous year. For 1 January 2000 the terms are 2483334 + 336 - 51 + 1 - 32075 = 2451545.
  const std::int64_t a = (month - 14) / 12;
  return 1461 * (year + 4800 + a) / 4 + 367 * (month - 2 - 12 * a) / 12 -
         3 * ((year + 4900 + a) / 100) / 4 + day - 32075;
}

// Calendar date of a Julian day number (the inverse of JulianDay).
void JulianDayToDate(std::int64_t julianDay, std::int32_t& day, std::int32_t& month,
                     std::int32_t& year) {
  // Splits the day number into 400-year cycles (n, 146097 days each), then years in the cycle (i),
  // then a month index j that runs 1 to 12 from March; l = j / 11 turns j = 11 and 12 back into
  // January and February of the next year.
  std::int64_t l = julianDay + 68569;
  const std::int64_t n = 4 * l / 146097;
  l = l - (146097 * n + 3) / 4;
  const std::int64_t i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const std::int64_t j = 80 * l / 2447;
  day = static_cast<std::int32_t>(l - 2447 * j / 80);
  l = j / 11;
  month = static_cast<std::int32_t>(j + 2 - 12 * l);
  year = static_cast<std::int32_t>(100 * (n - 49) + i + l);
}

void SetUndefined(std::int32_t& hour, std::int32_t& minute, std::int32_t& second, std::int32_t& day,
                  std::int32_t& month, std::int32_t& year) {
  hour = minute = second = day = month = year = -1;
}

// The standard integer conversion of a date or time part: leading white space (any of
// " \t\n\v\f\r", as atoi skips them) and sign, then digits up to the first other character;
// 0 when no digit starts the text, -1 when the digits overflow (so that the range tests
// reject it).
std::int32_t PartToInt(const std::string& text) {
  std::int32_t value = 0;
  return ReadLeadingInt32(text, value) ? value : -1;
}

// Days of the year before the first of each month, indexed by month - 1; the leap table is one
// larger from March on. 1 March gives 59 + 1 = 60 in a common year and 61 in a leap year.
constexpr std::array<std::int32_t, 12> CommonYearDaysBefore = {0,   31,  59,  90,  120, 151,
                                                               181, 212, 243, 273, 304, 334};
constexpr std::array<std::int32_t, 12> LeapYearDaysBefore = {0,   31,  60,  91,  121, 152,
                                                             182, 213, 244, 274, 305, 335};

}  // namespace

std::int32_t DateTimeToSeconds(std::int32_t hour, std::int32_t minute, std::int32_t second,
                               std::int32_t day, std::int32_t month, std::int32_t year,
                               std::uint32_t baseYear) {
  const auto base = static_cast<std::int64_t>(baseYear);
  // Years after baseYear + 50 are refused before any day arithmetic; baseYear + 50 itself passes,
  // and SetBaseYear takes Limit from its last second.
  if (year > base + 50) return -1;
  const std::int64_t days = JulianDay(day, month, year) - JulianDay(1, 1, base);
  if (days < 0) return -1;
  const std::int64_t seconds =
      days * SecondsPerDay + (static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second;
  // The total is formed in 64 bits and then tested against the 32-bit range; negative hours or
  // minutes can also push it below 0. With base 2000, 2 January 2000 12:00:00 gives 86400 + 43200
  // = 129600.
  if (seconds < 0 || seconds > std::numeric_limits<std::int32_t>::max()) return -1;
  return static_cast<std::int32_t>(seconds);
}

std::int32_t DayNumber(std::int32_t day, std::int32_t month, std::int32_t year) {
  return static_cast<std::int32_t>(JulianDay(day, month, year));
}

void DayNumberToDateTime(double dayNumber, std::int32_t& hour, std::int32_t& minute,
                         std::int32_t& second, std::int32_t& day, std::int32_t& month,
                         std::int32_t& year) {
  // Far outside any calendar the system handles; also keeps NaN away from the conversions.
  if (!(std::fabs(dayNumber) < 1e9)) {
    SetUndefined(hour, minute, second, day, month, year);
    return;
  }
  // floor, not truncation, so a negative fraction belongs to the earlier day: -0.25 gives day -1
  // at 18:00:00.
  const double whole = std::floor(dayNumber);
  auto julianDay = static_cast<std::int64_t>(whole);
  auto seconds = static_cast<std::int64_t>(std::round((dayNumber - whole) * 86400.0));
  // Rounding can reach a whole day: a fraction of 0.999999999 rounds to 86400 seconds, which
  // becomes 00:00:00 of the next day.
  if (seconds == SecondsPerDay) {
    ++julianDay;
    seconds = 0;
  }
  JulianDayToDate(julianDay, day, month, year);
  if (seconds < 0 || seconds >= SecondsPerDay) {
    hour = minute = second = -1;
    return;
  }
  hour = static_cast<std::int32_t>(seconds / 3600);
  minute = static_cast<std::int32_t>(seconds % 3600 / 60);
  second = static_cast<std::int32_t>(seconds % 60);
}

bool IsLeapYear(std::int32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool IsValidDate(std::int32_t day, std::int32_t month, std::int32_t year) {
  // Month is tested before it indexes monthLengths; negative years pass.
  if (year == 0 || month < 1 || month > 12 || day < 1) return false;
  static constexpr std::array<std::int32_t, 12> monthLengths = {31, 28, 31, 30, 31, 30,
                                                                31, 31, 30, 31, 30, 31};
  std::int32_t length = monthLengths[static_cast<std::size_t>(month - 1)];
  if (month == 2 && IsLeapYear(year)) length = 29;
  return day <= length;
}

std::int32_t DayOfWeek(std::int32_t day, std::int32_t month, std::int32_t year) {
  if (!IsValidDate(day, month, year)) return -1;
  // January and February use the previous year y, so its leap day counts only from March. For 1
  // January 2000: 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, a Saturday.
  static constexpr std::array<std::int64_t, 12> offsets = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const std::int64_t y = month < 3 ? static_cast<std::int64_t>(year) - 1 : year;
  std::int64_t result =
      (y + y / 4 - y / 100 + y / 400 + offsets[static_cast<std::size_t>(month - 1)] + day) % 7;
  if (result < 0) result += 7;  // years before 1 AD
  return static_cast<std::int32_t>(result);
}

std::int32_t DayNameToIndex(std::string_view name) {
  if (name.size() < 3) return -1;
  static constexpr std::array<const char*, 7> names = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
  // Only the first three characters count, so "Monkey" also gives 1.
  const std::string start(name.substr(0, 3));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (StringNaturalCompare(start.c_str(), names[i]) == 0) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool ParseDateTime(std::string_view text, std::int32_t& hour, std::int32_t& minute,
                   std::int32_t& second, std::int32_t& day, std::int32_t& month,
                   std::int32_t& year) {
  SetUndefined(hour, minute, second, day, month, year);
  if (text.empty()) return false;

  // After trimming and collapsing blanks and tabs, exactly one blank must separate date and time;
  // any other layout fails the count of 2.
  const std::string reduced = ReduceWhitespace(std::string(text), " ", " \t");
  std::vector<std::string> parts;
  if (SplitString(parts, reduced, " ") != 2) return false;
  std::vector<std::string> dateParts;
  // Exactly three pieces, so a signed year such as "-5-01-01" (four pieces) is refused.
  if (SplitString(dateParts, parts[0], "-") != 3) return false;
  std::vector<std::string> timeParts;
  const std::uint32_t timeCount = SplitString(timeParts, parts[1], ":");
  if (timeCount < 2) return false;

  year = PartToInt(dateParts[0]);
  month = PartToInt(dateParts[1]);
  day = PartToInt(dateParts[2]);
  hour = PartToInt(timeParts[0]);
  minute = PartToInt(timeParts[1]);
  second = timeCount == 3 ? PartToInt(timeParts[2]) : 0;

  // The unsigned casts reject negatives in the same test: a -1 from an overflowing part becomes
  // 4294967295.
  const bool accepted = IsValidDate(day, month, year) && static_cast<std::uint32_t>(hour) <= 23 &&
                        static_cast<std::uint32_t>(minute) <= 59 &&
                        static_cast<std::uint32_t>(second) <= 59;
  if (!accepted) SetUndefined(hour, minute, second, day, month, year);
  return accepted;
}

std::pair<std::string, std::string> GetYearBoundaryStrings(std::int32_t year) {
  return {FormatString("%04d-01-01 00:00:00", year), FormatString("%04d-12-31 23:59:59", year)};
}

void SpreadHoursOverWeekdays(std::int32_t firstHour, std::int32_t lastHour,
                             std::vector<double>& table) {
  table.assign(7, 0.0);
  if (lastHour < firstHour || firstHour < 0 || lastHour > 167) return;
  for (std::int32_t d = 0; d < 7; ++d) {
    // Day d holds hours 24d to 24d + 23, and its share is the overlap with the range: hours 20 to
    // 30 give 4/24 to Sunday and 7/24 to Monday.
    const std::int32_t from = std::max(firstHour, 24 * d);
    const std::int32_t to = std::min(lastHour, 24 * d + 23);
    if (to >= from) table[static_cast<std::size_t>(d)] += static_cast<double>(to - from + 1) / 24.0;
  }
}

TimeWindow::TimeWindow(std::int32_t start, std::int32_t end, std::uint32_t baseYear) {
  // The base year must come first: SetBaseYear sets the range used by the bound tests below and
  // unsets Start and End.
  SetBaseYear(baseYear <= MaxBaseYear ? baseYear : DefaultBaseYear);
  Start = IsValidSeconds(start) ? start : -1;
  End = IsValidSeconds(end) ? end : -1;
}

TimeWindow::TimeWindow(const TimeWindow& other) { *this = other; }

TimeWindow& TimeWindow::operator=(const TimeWindow& other) {
  // Without this test, SetBaseYear would unset this window's own Start and End before they are
  // copied.
  if (this == &other) return *this;
  // The range always follows from the base year.
  if (other.BaseYear <= MaxBaseYear) SetBaseYear(other.BaseYear);
  // The bounds are copied after SetBaseYear and without a range test; a base year above
  // MaxBaseYear leaves this window's own range in place.
  Start = other.Start;
  End = other.End;
  return *this;
}

bool TimeWindow::IsValid() const { return LowerBound <= Start && Start <= End && End <= Limit; }

bool TimeWindow::IsValidSeconds(std::int32_t seconds) const {
  return LowerBound <= seconds && seconds <= Limit;
}

void TimeWindow::SetBaseYear(std::uint32_t year) {
  if (year > MaxBaseYear) return;
  BaseYear = year;
  LowerBound = 0;
  // For base 2000 this is 18628 days (51 years, 13 of them leap) times 86400, minus 1: 1609459199,
  // which fits 32 bits.
  Limit = DateTimeToSeconds(23, 59, 59, 31, 12, static_cast<std::int32_t>(year) + 50, year);
  Start = -1;
  End = -1;
}

bool TimeWindow::SetStart(std::int32_t seconds) {
  const bool valid = IsValidSeconds(seconds);
  Start = valid ? seconds : -1;
  return valid;
}

bool TimeWindow::SetEnd(std::int32_t seconds) {
  const bool valid = IsValidSeconds(seconds);
  End = valid ? seconds : -1;
  return valid;
}

namespace {

// Seconds of a date-time text on the scale of a base year: false when the text does not parse;
// seconds -1 when it lies outside the base year's range.
bool TextToSeconds(std::string_view text, std::uint32_t baseYear, std::int32_t& seconds) {
  DateTimeParts t;
  if (!ParseDateTime(text, t.Hour, t.Minute, t.Second, t.Day, t.Month, t.Year)) return false;
  seconds = DateTimeToSeconds(t.Hour, t.Minute, t.Second, t.Day, t.Month, t.Year, baseYear);
  return true;
}

}  // namespace

bool TimeWindow::SetStartString(std::string_view text) {
  std::int32_t seconds = -1;
  if (!TextToSeconds(text, BaseYear, seconds)) return false;
  return SetStart(seconds);
}

bool TimeWindow::SetEndString(std::string_view text) {
  std::int32_t seconds = -1;
  if (!TextToSeconds(text, BaseYear, seconds)) return false;
  return SetEnd(seconds);
}

std::string TimeWindow::GetDateTimeString(std::int32_t seconds) const {
  const DateTimeParts t = GetDateTimeParts(seconds);
  if (t.Year < 0) return UndefinedString;
  return FormatString("%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                      t.Second);
}

std::string TimeWindow::GetStartString() const { return GetDateTimeString(Start); }

std::string TimeWindow::GetEndString() const { return GetDateTimeString(End); }

void TimeWindow::SecondsToDateTime(std::int32_t seconds, std::int32_t& hour, std::int32_t& minute,
                                   std::int32_t& second, std::int32_t& day, std::int32_t& month,
                                   std::int32_t& year) const {
  // Because SetBaseYear makes LowerBound 0, valid seconds are never negative, and the division
  // below needs no correction for negatives.
  if (!IsValidSeconds(seconds)) {
    SetUndefined(hour, minute, second, day, month, year);
    return;
  }
  // Whole days and seconds of the day in integers: exact, with no rounding of fractions.
  const std::int64_t days = seconds / SecondsPerDay;
  const std::int64_t rest = seconds % SecondsPerDay;
  // With base 2000, 129600 seconds give day 1 and rest 43200, that is 2 January 2000 at 12:00:00.
  JulianDayToDate(JulianDay(1, 1, BaseYear) + days, day, month, year);
  hour = static_cast<std::int32_t>(rest / 3600);
  minute = static_cast<std::int32_t>(rest % 3600 / 60);
  second = static_cast<std::int32_t>(rest % 60);
}

DateTimeParts TimeWindow::GetDateTimeParts(std::int32_t seconds) const {
  DateTimeParts t;
  SecondsToDateTime(seconds, t.Hour, t.Minute, t.Second, t.Day, t.Month, t.Year);
  return t;
}

std::int32_t TimeWindow::GetDayOfWeek(std::int32_t seconds) const {
  const DateTimeParts t = GetDateTimeParts(seconds);
  return t.Year < 0 ? -1 : DayOfWeek(t.Day, t.Month, t.Year);
}

std::int32_t TimeWindow::GetStartYear() const { return GetDateTimeParts(Start).Year; }

namespace {

std::int32_t DayOfYear(const TimeWindow& window, std::int32_t seconds) {
  const DateTimeParts t = window.GetDateTimeParts(seconds);
  if (t.Year < 0) return -1;
  const auto& before = IsLeapYear(t.Year) ? LeapYearDaysBefore : CommonYearDaysBefore;
  return before[static_cast<std::size_t>(t.Month - 1)] + t.Day;
}

}  // namespace

std::int32_t TimeWindow::GetStartDayOfYear() const { return DayOfYear(*this, Start); }

std::int32_t TimeWindow::GetEndDayOfYear() const { return DayOfYear(*this, End); }

std::int32_t TimeWindow::GetWeekNumber(std::int32_t seconds) const {
  // (days + 7) / 7 numbers the seven-day blocks from second 0, starting at 1. A weekday earlier
  // than that of second 0 means a Sunday was passed inside the block. With base 2000, second 0 is
  // a Saturday (6); 2 January (day 1, Sunday) gives 1 and then 2.
  const std::int32_t days = seconds / static_cast<std::int32_t>(SecondsPerDay);
  std::int32_t week = (days + 7) / 7;
  if (GetDayOfWeek(seconds) < GetDayOfWeek(0)) ++week;
  return week;
}

std::int32_t TimeWindow::GetWeekCount(double& firstFraction, double& lastFraction) const {
  // Only whole hours are used; the minutes and seconds of Start and End are ignored.
  const std::int32_t hs = GetDateTimeParts(Start).Hour;
  const std::int32_t he = GetDateTimeParts(End).Hour;
  const std::int32_t ds = GetDayOfWeek(Start);
  const std::int32_t de = GetDayOfWeek(End);
  std::int32_t ws = GetWeekNumber(Start);
  std::int32_t we = GetWeekNumber(End);
  if (we < ws) std::swap(ws, we);

  const std::int32_t weeks = we - ws;
  std::int32_t whole = weeks >= 1 ? weeks - 1 : 0;
  if (weeks >= 1) {
    // The first week runs from the start hour to the end of Saturday and the last from Sunday
    // 00:00 through the end hour. Inside a single week, the span is from the start hour through
    // the end hour.
    firstFraction = static_cast<double>((7 - ds) * 24 - hs) / 168.0;
    lastFraction = static_cast<double>(de * 24 + he + 1) / 168.0;
  } else {
    firstFraction = static_cast<double>((de - ds) * 24 - hs + he + 1) / 168.0;
    lastFraction = 0.0;
  }
  // A part covering all 168 hours counts as a whole week. For example, Start on Sunday at hour 0
  // and End on a Saturday at hour 23 two weeks later give whole 1, then both fractions 1, so whole
  // becomes 3.
  for (double* fraction : {&firstFraction, &lastFraction}) {
    if (std::fabs(*fraction - 1.0) <= 1e-5) {
      *fraction = 0.0;
      ++whole;
    }
  }
  return whole;
}

std::int32_t TimeWindow::GetWeekHourTables(std::vector<double>& table) const {
  const std::int32_t startHour = GetDateTimeParts(Start).Hour;
  const std::int32_t endHour = GetDateTimeParts(End).Hour;
  const std::int32_t s = 24 * GetDayOfWeek(Start) + startHour;
  const std::int32_t e = 24 * GetDayOfWeek(End) + endHour;
  double first = 0.0;
  double last = 0.0;
  const std::int32_t whole = GetWeekCount(first, last);

  table.assign(7, 0.0);
  std::vector<double> spread;
  const auto add = [&](std::int32_t from, std::int32_t to) {
    SpreadHoursOverWeekdays(from, to, spread);
    for (std::size_t d = 0; d < 7; ++d) table[d] += spread[d];
  };
  if (whole > 0) {
    for (double& value : table) value = whole;
    if (first > 0.0) add(s, 167);
    if (last > 0.0) add(0, e);
  } else if (first > 0.0 && last <= 0.0) {
    add(s, e);
  } else if (first > 0.0 && last > 0.0) {
    add(s, 167);
    add(0, e);
  } else if (first <= 0.0 && last > 0.0) {
    add(0, e);
  }

  std::int32_t sum = 0;
  // Values are truncated before summing, so only fully covered days count: Monday 00 to Wednesday
  // 11 gives 1, 1 and 0.5, which sum to 2.
  for (const double value : table) sum += static_cast<std::int32_t>(value);
  return sum;
}
