/*
 * Unit tests for the calendar helpers and the TimeWindow class, checked against hand-worked dates.
 * Free functions convert between dates, day numbers and seconds counted from 1 January of a base
 * year. TimeWindow keeps a start and an end second inside a range that ends at the close of the
 * fiftieth year after its base, and -1 marks an unset or rejected bound. Later tests build windows
 * through the string setters, so those setters and the parser behind them are checked first.
 * Weekdays are numbered from 0 for Sunday to 6 for Saturday throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/TimeWindow.h"

namespace {

// Gathers the six out-parameters of the conversion functions so that one comparison checks them
// all; the library reports a rejected input as -1 in every field.
struct DateTime {
  std::int32_t hour;
  std::int32_t minute;
  std::int32_t second;
  std::int32_t day;
  std::int32_t month;
  std::int32_t year;
};

// Equality and printing let EXPECT_EQ compare whole DateTime values and show them readably in
// failure messages.
bool operator==(const DateTime& a, const DateTime& b) {
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.day == b.day &&
         a.month == b.month && a.year == b.year;
}

std::ostream& operator<<(std::ostream& out, const DateTime& d) {
  return out << d.year << "-" << d.month << "-" << d.day << " " << d.hour << ":" << d.minute << ":"
             << d.second;
}

// The window's base year decides which calendar date second 0 stands for.
DateTime ToDateTime(const TimeWindow& window, std::int32_t seconds) {
  DateTime d{};
  window.SecondsToDateTime(seconds, d.hour, d.minute, d.second, d.day, d.month, d.year);
  return d;
}

// EXPECT is used here rather than ASSERT because gtest's fatal assertions only work in functions
// returning void; a rejected string leaves that bound at its default of -1, so the caller's later
// checks fail as well.
TimeWindow MakeWindow(const std::string& start, const std::string& end) {
  TimeWindow window;
  EXPECT_TRUE(window.SetStartString(start)) << start;
  EXPECT_TRUE(window.SetEndString(end)) << end;
  return window;
}

}  // namespace

// Worked case for 2018-03-01 07:00 with base 2000: 18 whole years, five of them leap, give 6575
// days; January and February add 59, and 6634 days times 86400 plus 25200 seconds is 573202800.
TEST(TimeWindowTest, DateTimeToSeconds) {
  struct Case {
    DateTime at;
    std::uint32_t base;
    std::int32_t seconds;
  };
  // The last in-range second for base 2000 comes from 51 years holding 13 leap years, 18628 days,
  // times 86400, minus one. With base 2050, 50 years with 12 leap years plus 59 days give 18321
  // days.
  const std::vector<Case> cases = {
      {{0, 0, 0, 1, 1, 2000}, 2000, 0},
      {{23, 59, 59, 31, 12, 2050}, 2000, 1609459199},
      {{0, 0, 0, 1, 1, 2051}, 2000, -1},
      {{23, 59, 59, 31, 12, 1999}, 2000, -1},
      {{7, 0, 0, 1, 3, 2018}, 2000, 573202800},
      {{0, 0, 0, 1, 3, 2100}, 2050, 1582934400},  // counts 2100 as a common year
      {{0, 0, 0, 1, 1, 1000}, 2000, -1},          // long before the base: out of range, not wrapped
      {{0, 0, 0, 1, 1, 1900}, 3000, -1},
      {{0, 0, 0, 1, 1, -5000000}, 2000, -1},
      {{-1, 0, 0, 1, 1, 2000}, 2000, -1},  // before second 0
      {{0, 0, 0, 1, 1, 3265}, 3265, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.at) + " base " + std::to_string(c.base));
    EXPECT_EQ(DateTimeToSeconds(c.at.hour, c.at.minute, c.at.second, c.at.day, c.at.month,
                                c.at.year, c.base),
              c.seconds);
  }
}

// The loop walks 600 years of dates one day at a time, so any gap or repeat in DayNumber, or any
// date that does not convert back, stops the test at its first occurrence.
TEST(TimeWindowTest, DayNumbersAreJulianDaysAndRoundTrip) {
  EXPECT_EQ(DayNumber(1, 1, 2000), 2451545);
  EXPECT_EQ(DayNumber(1, 3, 2100), 2488129);
  EXPECT_EQ(DayNumber(1, 3, 2100) - DayNumber(28, 2, 2100), 1);  // no 29 February 2100
  EXPECT_EQ(DayNumber(1, 3, 2000) - DayNumber(28, 2, 2000), 2);

  // Every day from 1800 to 2400: consecutive numbers, and back to the same date.
  std::int32_t expected = DayNumber(1, 1, 1800);
  for (std::int32_t year = 1800; year <= 2400; ++year) {
    for (std::int32_t month = 1; month <= 12; ++month) {
      // IsValidDate ends the inner loop after the month's last day, so the walk follows the
      // library's own month lengths, with 29 February in 2000 and 2400 but not in 1900 or 2100.
      for (std::int32_t day = 1; IsValidDate(day, month, year); ++day) {
        ASSERT_EQ(DayNumber(day, month, year), expected) << year << "-" << month << "-" << day;
        DateTime d{};
        DayNumberToDateTime(expected, d.hour, d.minute, d.second, d.day, d.month, d.year);
        ASSERT_EQ(d, (DateTime{0, 0, 0, day, month, year}));
        ++expected;
      }
    }
  }
}

// The fraction after the day number is the time of day from midnight: .5 is 12:00 and 3661/86400
// is 01:01:01. The time is rounded to whole seconds, so 86399.6 becomes 86400 and carries into 2
// January; NaN gives -1 in every field.
TEST(TimeWindowTest, DayNumberFractions) {
  struct Case {
    double dayNumber;
    DateTime at;
  };
  const std::vector<Case> cases = {
      {2451545.5, {12, 0, 0, 1, 1, 2000}},
      {2451545.0 + 3661.0 / 86400.0, {1, 1, 1, 1, 1, 2000}},
      {2451545.0 + 86399.6 / 86400.0, {0, 0, 0, 2, 1, 2000}},  // rounds up into the next day
      {2488129.25, {6, 0, 0, 1, 3, 2100}},
      {std::nan(""), {-1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dayNumber);
    DateTime d{};
    DayNumberToDateTime(c.dayNumber, d.hour, d.minute, d.second, d.day, d.month, d.year);
    EXPECT_EQ(d, c.at);
  }
}

// Weekday 0 is Sunday, as 4 March 2018 shows. Every date that IsValidDate rejects, including day,
// month or year 0, also gets -1 from DayOfWeek.
TEST(TimeWindowTest, LeapYearsValidDatesAndWeekdays) {
  struct Case {
    std::int32_t day;
    std::int32_t month;
    std::int32_t year;
    bool valid;
    std::int32_t weekday;
  };
  const std::vector<Case> cases = {
      {29, 2, 2016, true, 1},   {29, 2, 2017, false, -1}, {29, 2, 2000, true, 2},
      {29, 2, 2100, false, -1}, {1, 1, 2000, true, 6},    {4, 3, 2018, true, 0},
      {1, 3, 2100, true, 1},    {31, 4, 2018, false, -1}, {31, 12, 2050, true, 6},
      {0, 1, 2018, false, -1},  {1, 13, 2018, false, -1}, {1, 0, 2018, false, -1},
      {1, 1, 0, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day));
    EXPECT_EQ(IsValidDate(c.day, c.month, c.year), c.valid);
    EXPECT_EQ(DayOfWeek(c.day, c.month, c.year), c.weekday);
  }
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2016));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_FALSE(IsLeapYear(2017));
}

// Matching ignores case; three-letter abbreviations and longer beginnings of a name such as
// "Satur" are accepted, while two letters or an unknown word give -1.
TEST(TimeWindowTest, DayNames) {
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"Sunday", 0}, {"SUNDAY", 0}, {"sun", 0},    {"Mon", 1}, {"tuesday", 2},
      {"Wed", 3},    {"thu", 4},    {"Friday", 5}, {"Sat", 6}, {"Su", -1},
      {"", -1},      {"Lun", -1},   {"Satur", 6},
  };
  for (const auto& [name, index] : cases) {
    EXPECT_EQ(DayNameToIndex(name), index) << name;
  }
}

// A date and a time separated by white space are both needed, and the time needs at least hour and
// minute. Outputs start at 0, so comparing a rejected case with none shows that a rejection writes
// -1 into every field.
TEST(TimeWindowTest, ParseDateTime) {
  struct Case {
    std::string text;
    bool accepted;
    DateTime at;
  };
  const DateTime none{-1, -1, -1, -1, -1, -1};
  const std::vector<Case> cases = {
      {"2018-03-01 07:00:00", true, {7, 0, 0, 1, 3, 2018}},
      {"2018-3-1 7:00", true, {7, 0, 0, 1, 3, 2018}},
      {"  2018-03-01 \t 07:05:09\t", true, {7, 5, 9, 1, 3, 2018}},
      {"2018-03-01 07:05:09:12", true, {7, 5, 0, 1, 3, 2018}},  // four time parts: second 0
      {"2018-03-01 07:05:", true, {7, 5, 0, 1, 3, 2018}},       // an empty part reads as 0
      {"2016-02-29 23:59:59", true, {23, 59, 59, 29, 2, 2016}},
      // Parts are read like atoi: every standard white-space character before a number goes.
      {"2018-03-01 \r\n07:05:09", true, {7, 5, 9, 1, 3, 2018}},
      {"\v2018-03-01 07:\f05", true, {7, 5, 0, 1, 3, 2018}},
      {"2018-03-01", false, none},
      {"2018-03-01T07:00:00", false, none},
      {"01/03/2018 07:00", false, none},
      {"2018-02-30 00:00:00", false, none},
      {"2018-03-01 24:00:00", false, none},
      {"2018-03-01 23:60:00", false, none},
      {"2018-03-01 23:00:60", false, none},
      {"2018-03-01 -1:00:00", false, none},
      {"2018-03-01 07", false, none},
      {"2018-03-01-02 07:00", false, none},
      {"2018-03-01 07:00 x", false, none},
      {"", false, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DateTime d{};
    EXPECT_EQ(ParseDateTime(c.text, d.hour, d.minute, d.second, d.day, d.month, d.year),
              c.accepted);
    EXPECT_EQ(d, c.at);
  }
}

// A default window uses base 2000, so Limit is the last second of 2050 and both bounds start
// unset.
TEST(TimeWindowTest, WindowRangeAndSetters) {
  TimeWindow window;
  EXPECT_EQ(window.BaseYear, 2000U);
  EXPECT_EQ(window.LowerBound, 0);
  EXPECT_EQ(window.Limit, 1609459199);
  EXPECT_EQ(window.Start, -1);
  EXPECT_EQ(window.End, -1);
  EXPECT_FALSE(window.IsValid());
  EXPECT_EQ(window.GetStartString(), "UNDEFINED!");

  EXPECT_TRUE(window.SetStartString("2000-01-01 00:00:00"));
  EXPECT_EQ(window.Start, 0);
  EXPECT_FALSE(window.SetStartString(""));
  EXPECT_EQ(window.Start, 0);  // kept
  EXPECT_FALSE(window.SetStartString("not a date"));
  EXPECT_EQ(window.Start, 0);
  EXPECT_FALSE(window.SetStartString("2051-01-01 00:00:00"));
  EXPECT_EQ(window.Start, -1);  // parsed but out of range

  EXPECT_TRUE(window.SetStart(100));
  EXPECT_TRUE(window.SetEndString("2050-12-31 23:59:59"));
  EXPECT_EQ(window.End, window.Limit);
  EXPECT_TRUE(window.IsValid());
  // SetStart(100) is 100 seconds after the base, so the text reads 00:01:40.
  EXPECT_EQ(window.GetStartString(), "2000-01-01 00:01:40");
  EXPECT_EQ(window.GetEndString(), "2050-12-31 23:59:59");
  EXPECT_FALSE(window.SetEnd(window.Limit + 1));
  EXPECT_EQ(window.End, -1);
  EXPECT_FALSE(window.SetStart(-5));
  EXPECT_EQ(window.Start, -1);

  // The end is one second past Limit and is stored as -1, while the valid start is kept.
  const TimeWindow constructed(10, 1609459200, 2000);
  EXPECT_EQ(constructed.Start, 10);
  EXPECT_EQ(constructed.End, -1);

  // Limit follows the base year: base 2018 ends at the last second of 2068.
  TimeWindow other(0, 0, 2018);
  EXPECT_EQ(other.Limit, DateTimeToSeconds(23, 59, 59, 31, 12, 2068, 2018));
  EXPECT_EQ(other.GetStartString(), "2018-01-01 00:00:00");
  other.SetBaseYear(3266);  // ignored
  EXPECT_EQ(other.BaseYear, 2018U);
  EXPECT_EQ(other.Start, 0);
  // An accepted base year clears both bounds, so seconds counted from the old base are never read
  // against the new one.
  other.SetBaseYear(2010);
  EXPECT_EQ(other.BaseYear, 2010U);
  EXPECT_EQ(other.Start, -1);
  EXPECT_EQ(other.End, -1);

  // Copy construction and assignment carry the base year and Limit along with the bounds.
  TimeWindow copy(window);
  EXPECT_EQ(copy.Start, window.Start);
  EXPECT_EQ(copy.Limit, window.Limit);
  copy = other;
  EXPECT_EQ(copy.BaseYear, 2010U);
  EXPECT_EQ(copy.Limit, other.Limit);

  EXPECT_EQ(GetYearBoundaryStrings(2018),
            std::make_pair(std::string("2018-01-01 00:00:00"), std::string("2018-12-31 23:59:59")));
}

// Seconds below 0 or above Limit convert to -1 in every field.
TEST(TimeWindowTest, SecondsToDateTimeAndDaysOfYear) {
  TimeWindow window(0, 0, 2000);
  EXPECT_EQ(ToDateTime(window, 0), (DateTime{0, 0, 0, 1, 1, 2000}));
  EXPECT_EQ(ToDateTime(window, 1609459199), (DateTime{23, 59, 59, 31, 12, 2050}));
  EXPECT_EQ(ToDateTime(window, -1), (DateTime{-1, -1, -1, -1, -1, -1}));
  EXPECT_EQ(ToDateTime(window, 1609459200), (DateTime{-1, -1, -1, -1, -1, -1}));

  // Every date-time text of the window reads back to its own second.
  for (std::int32_t s = 0; s < window.Limit - 7919 * 3600; s += 7919 * 3600 + 61) {
    TimeWindow probe;
    ASSERT_TRUE(probe.SetStartString(window.GetDateTimeString(s))) << s;
    ASSERT_EQ(probe.Start, s);
  }

  // Past 28 February 2100 the conversion back stays on the same calendar.
  TimeWindow late(0, 0, 2050);
  const std::int32_t march = DateTimeToSeconds(0, 0, 0, 1, 3, 2100, 2050);
  EXPECT_EQ(ToDateTime(late, march), (DateTime{0, 0, 0, 1, 3, 2100}));
  EXPECT_EQ(late.GetDateTimeString(march - 1), "2100-02-28 23:59:59");

  // Day of year counts from 1: 31 December 2016 is day 366 of a leap year, and 1 March 2018 is 31
  // + 28 + 1 = 60.
  const TimeWindow leap = MakeWindow("2016-12-31 10:00:00", "2018-03-01 00:00:00");
  EXPECT_EQ(leap.GetStartDayOfYear(), 366);
  EXPECT_EQ(leap.GetEndDayOfYear(), 60);
  EXPECT_EQ(leap.GetStartYear(), 2016);
  EXPECT_EQ(TimeWindow().GetStartDayOfYear(), -1);
  EXPECT_EQ(TimeWindow().GetStartYear(), -1);
}

// Weeks are numbered from 1 and begin on Sunday, so Saturday 1 January alone is week 1 and 8 *
// 86400 is the start of Sunday 9 January.
TEST(TimeWindowTest, WeekNumbers) {
  const TimeWindow window(0, 0, 2000);  // 1 January 2000 is a Saturday
  EXPECT_EQ(window.GetDayOfWeek(0), 6);
  EXPECT_EQ(window.GetWeekNumber(0), 1);
  EXPECT_EQ(window.GetWeekNumber(86399), 1);
  EXPECT_EQ(window.GetWeekNumber(86400), 2);          // Sunday 2 January starts week 2
  EXPECT_EQ(window.GetWeekNumber(8 * 86400 - 1), 2);  // Saturday 8 January
  EXPECT_EQ(window.GetWeekNumber(8 * 86400), 3);
  EXPECT_EQ(window.GetDayOfWeek(-1), -1);
}

// first and last are the fractions of a 168-hour week covered by the partial weeks at each end,
// and whole counts only full Sunday-to-Saturday weeks. The hour holding the end counts in full:
// ending at 02:30 on a Monday adds 24 + 3 hours. A window inside one week puts all its hours in
// first.
TEST(TimeWindowTest, WeekCounts) {
  struct Case {
    std::string start;
    std::string end;
    std::int32_t whole;
    double first;
    double last;
  };
  const std::vector<Case> cases = {
      // Wednesday 12:00 to the following Tuesday 11:59: adjacent weeks.
      {"2018-03-07 12:00:00", "2018-03-13 11:59:59", 0, 84.0 / 168, 60.0 / 168},
      // Monday 07:00 to 09:59:59 of the same week.
      {"2018-03-05 07:00:00", "2018-03-05 09:59:59", 0, 3.0 / 168, 0.0},
      // A whole week from Sunday: counted as one whole week.
      {"2018-03-04 00:00:00", "2018-03-10 23:59:59", 1, 0.0, 0.0},
      // Four whole weeks.
      {"2018-03-04 00:00:00", "2018-03-31 23:59:59", 4, 0.0, 0.0},
      // Thursday to the Monday of the third week after: two whole weeks between.
      {"2018-03-01 06:00:00", "2018-03-19 02:30:00", 2, (3 * 24 - 6) / 168.0, (24 + 3) / 168.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " - " + c.end);
    const TimeWindow window = MakeWindow(c.start, c.end);
    double first = -1.0;
    double last = -1.0;
    EXPECT_EQ(window.GetWeekCount(first, last), c.whole);
    EXPECT_NEAR(first, c.first, 1e-12);
    EXPECT_NEAR(last, c.last, 1e-12);
  }
}

// The table has seven entries, index 0 for Sunday; each entry is the covered share of that
// weekday's 24 hours, summed over all weeks. In these cases the return value equals the number of
// fully covered days: 5 for Wednesday noon to Tuesday noon, where both end days are only half
// covered.
TEST(TimeWindowTest, WeekHourTables) {
  struct Case {
    std::string start;
    std::string end;
    std::vector<double> table;
    std::int32_t sum;
  };
  const std::vector<Case> cases = {
      {"2018-03-05 07:00:00", "2018-03-05 09:59:59", {0, 0.125, 0, 0, 0, 0, 0}, 0},
      {"2018-03-04 00:00:00", "2018-03-31 23:59:59", {4, 4, 4, 4, 4, 4, 4}, 28},
      {"2018-03-10 23:00:00", "2018-03-11 00:59:59", {1.0 / 24, 0, 0, 0, 0, 0, 1.0 / 24}, 0},
      {"2018-03-07 12:00:00", "2018-03-13 11:59:59", {1, 1, 0.5, 0.5, 1, 1, 1}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " - " + c.end);
    const TimeWindow window = MakeWindow(c.start, c.end);
    std::vector<double> table;
    EXPECT_EQ(window.GetWeekHourTables(table), c.sum);
    ASSERT_EQ(table.size(), 7U);
    for (std::size_t d = 0; d < 7; ++d) EXPECT_NEAR(table[d], c.table[d], 1e-12) << "day " << d;
  }
}

// Whatever the window, the table counts each hour from the start hour to the end hour once.
TEST(TimeWindowTest, WeekHourTablesCountEveryHourOnce) {
  // A fixed-seed linear congruential generator makes the 500 windows the same on every run;
  // shifting right by 8 drops its weakest low bits.
  std::uint32_t state = 12345;
  const auto next = [&state]() {
    state = state * 1664525U + 1013904223U;
    return state >> 8;
  };
  for (int i = 0; i < 500; ++i) {
    const auto start = static_cast<std::int32_t>(next() % 400000000U);
    // Even passes use lengths under about 17 days and odd passes up to about 463 days, so both
    // short windows and ones spanning many weeks are tested.
    const auto length = static_cast<std::int32_t>(next() % (i % 2 == 0 ? 1500000U : 40000000U));
    const TimeWindow window(start, start + length, 2000);
    ASSERT_TRUE(window.IsValid());
    std::vector<double> table;
    window.GetWeekHourTables(table);
    double total = 0.0;
    for (const double value : table) total += value;
    // Integer division gives the hour index of each bound, so a window from 00:59 to 01:00 counts
    // two hours.
    const std::int32_t hours = window.End / 3600 - window.Start / 3600 + 1;
    EXPECT_NEAR(total * 24.0, hours, 1e-6)
        << window.GetStartString() << " - " << window.GetEndString();
  }
}

// The arguments are hours of the week counted from Sunday 00:00, both inclusive: hours 20 to 30
// give 4 hours of Sunday and 7 of Monday. The table is resized to seven entries and overwritten,
// and a reversed, negative or past-the-week range leaves all zeros.
TEST(TimeWindowTest, SpreadHoursOverWeekdays) {
  std::vector<double> table = {9, 9};
  SpreadHoursOverWeekdays(20, 30, table);
  EXPECT_EQ(table, (std::vector<double>{4.0 / 24, 7.0 / 24, 0, 0, 0, 0, 0}));
  SpreadHoursOverWeekdays(0, 167, table);
  EXPECT_EQ(table, (std::vector<double>(7, 1.0)));
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{{5, 4}, {-1, 3}, {0, 168}}) {
    SpreadHoursOverWeekdays(a, b, table);
    EXPECT_EQ(table, (std::vector<double>(7, 0.0))) << a << ".." << b;
  }
}
