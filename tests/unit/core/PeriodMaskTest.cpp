/*
 * Tests PeriodMask, a 128-bit set of time fields, along with the TimeWindow and TimePeriod it is
 * built from. The tables fix the layout: hours 0-23 at bits 0-23, days of the week from Sunday at
 * 24-30, day d of the month at bit 32+d (33-63), month m at 63+m (64-75), and year y at
 * 76+(y-2000) (76-126). Bits 31, 32 and 127 belong to no field. Masks come from period codes
 * joined by '+', from decimal, hexadecimal or octal text, from one date and hour, or from a time
 * window. Two helpers build expected masks from text and from bit lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/PeriodMask.h"

namespace {

// The decimal form of 0x7ffffffffffffffffffffffe7fffffff, every field bit set, as the test below
// checks.
const std::string FullMaskDecimal = "170141183460469231731687303709441654783";

// A text that fails to parse is recorded as a test failure; the mask is returned as FromString
// left it.
PeriodMask FromText(const std::string& text) {
  PeriodMask mask;
  EXPECT_TRUE(mask.FromString(text)) << text;
  return mask;
}

// Starts from an empty mask and ORs in each listed bit, so a repeated bit counts once.
PeriodMask Bits(std::initializer_list<unsigned> bits) {
  PeriodMask mask;
  for (const unsigned bit : bits) mask.Value |= PeriodMaskValue(1) << bit;
  return mask;
}

// Start and end begin as -1 and must both be set from "YYYY-MM-DD hh:mm:ss" text; the base year
// defaults to 2000.
TimeWindow MakeWindow(const std::string& start, const std::string& end, std::uint32_t base = 2000) {
  TimeWindow window(-1, -1, base);
  EXPECT_TRUE(window.SetStartString(start)) << start;
  EXPECT_TRUE(window.SetEndString(end)) << end;
  return window;
}

}  // namespace

// Codes match in any case, a doubled '+' and surrounding quotes are accepted, and overlapping
// codes simply unite (Interpeak twice gives 0xfc00). For example, AMPeak is 0x380, hours 7-9, and
// "Week+0h+23h" is 0x7f000000 | 0x1 | 0x800000 = 0x7f800001. Starting each case from 0x1234 shows
// that success replaces the mask and failure clears it to 0.
TEST(PeriodMaskTest, ParsePeriodCodes) {
  struct Case {
    std::string text;
    bool parsed;
    std::string hex;
  };
  const std::vector<Case> cases = {
      {"AMPeak", true, "0x380"},
      {"ampeak + wday", true, "0x3e000380"},
      {"AMPeak+PMPeak", true, "0x70380"},
      {"AMPeak++PMPeak", true, "0x70380"},
      {"wday + 24h", true, "0x3effffff"},
      {"Interpeak+InterPeak", true, "0xfc00"},
      {"DualPeaks", true, "0x70380"},
      {"12hDay+12hNight", true, "0xffffff"},
      {"LDay+LEve+LNig", true, "0xffffff"},
      {"18hDay+6hNig", true, "0xffffff"},
      {"Sun+Mon+Tue+Wed+Thu+Fri+Sat", true, "0x7f000000"},
      {"WEnd", true, "0x41000000"},
      {"Mon_Thu", true, "0x1e000000"},
      {"MonToThu+Fri", true, "0x3e000000"},
      {"Week+0h+23h", true, "0x7f800001"},
      {"7h", true, "0x80"},
      {"\"AMPeak\"", true, "0x380"},
      {"AMPeak+Lunch", false, "0"},
      {"07h", false, "0"},     // a leading zero compares as a fraction
      {"Monday", false, "0"},  // codes are written whole
      {"24h+25h", false, "0"},
      {"", false, "0"},
      {"+", false, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PeriodMask mask(PeriodMaskValue(0x1234));
    EXPECT_EQ(PeriodMask::ParsePeriodCodes(c.text, mask), c.parsed);
    EXPECT_EQ(mask, FromText(c.hex));
  }
}

// The named masks against their hexadecimal texts.
TEST(PeriodMaskTest, NamedMasks) {
  struct Case {
    const PeriodMask* mask;
    std::string hex;
  };
  // For example Night12hMask 0xfc003f is hours 0-5 (0x3f) and 18-23 (0xfc0000), and WinterMask
  // sets bits 64, 65 and 75: January, February and December.
  const std::vector<Case> cases = {
      {&AMPeakMask, "0x380"},
      {&PMPeakMask, "0x70000"},
      {&InterPeakMask, "0xfc00"},
      {&BothPeaksMask, "0x70380"},
      {&Day12hMask, "0x3ffc0"},
      {&Night12hMask, "0xfc003f"},
      {&LDayMask, "0x7ff80"},
      {&LEveMask, "0x780000"},
      {&LNigMask, "0x80007f"},
      {&Day18hMask, "0xffffc0"},
      {&Night6hMask, "0x3f"},
      {&Hour00Mask, "0x1"},
      {&Hour23Mask, "0x800000"},
      {&SundayMask, "0x1000000"},
      {&SaturdayMask, "0x40000000"},
      {&WeekdaysMask, "0x3e000000"},
      {&WeekendMask, "0x41000000"},
      {&MonToThuMask, "0x1e000000"},
      {&AllHoursMask, "0xffffff"},
      {&AllDaysOfWeekMask, "0x7f000000"},
      {&AllDaysOfMonthMask, "0xfffffffe00000000"},
      {&AllMonthsMask, "0xfff0000000000000000"},
      {&AllYearsMask, "0x7ffffffffffff0000000000000000000"},
      {&JanuaryMask, "0x10000000000000000"},
      {&DecemberMask, "0x8000000000000000000"},
      {&AprToSepMask, "0x1f80000000000000000"},
      {&OctToMarMask, "0xe070000000000000000"},
      {&SpringMask, "0x1c0000000000000000"},
      {&SummerMask, "0xe00000000000000000"},
      {&AutumnMask, "0x7000000000000000000"},
      {&WinterMask, "0x8030000000000000000"},
      {&Years2000sMask, "0x3ff0000000000000000000"},
      {&Years2010sMask, "0xffc000000000000000000000"},
      {&Years2020sMask, "0x3ff000000000000000000000000"},
      {&Years2030sMask, "0xffc00000000000000000000000000"},
      {&Years2040sMask, "0x3ff00000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(*c.mask, FromText(c.hex));
    // Every named mask counts its years from 2000.
    EXPECT_EQ(c.mask->BaseYear, 2000U);
  }
  // Single hours and months are consecutive bits.
  const PeriodMask* hours[] = {&Hour00Mask, &Hour01Mask, &Hour02Mask, &Hour03Mask, &Hour04Mask,
                               &Hour05Mask, &Hour06Mask, &Hour07Mask, &Hour08Mask, &Hour09Mask,
                               &Hour10Mask, &Hour11Mask, &Hour12Mask, &Hour13Mask, &Hour14Mask,
                               &Hour15Mask, &Hour16Mask, &Hour17Mask, &Hour18Mask, &Hour19Mask,
                               &Hour20Mask, &Hour21Mask, &Hour22Mask, &Hour23Mask};
  for (unsigned h = 0; h < 24; ++h) EXPECT_EQ(*hours[h], Bits({h})) << h;
  const PeriodMask* months[] = {&JanuaryMask,   &FebruaryMask, &MarchMask,    &AprilMask,
                                &MayMask,       &JuneMask,     &JulyMask,     &AugustMask,
                                &SeptemberMask, &OctoberMask,  &NovemberMask, &DecemberMask};
  // The index m starts at 0 for January, so January is bit 64 and December bit 75.
  for (unsigned m = 0; m < 12; ++m) EXPECT_EQ(*months[m], Bits({64 + m})) << m;
}

// SetAll sets only field bits: 31, 32 and 127 stay clear while 126, the year 2050, is set.
// FromString takes decimal, 0x or 0X hexadecimal, and octal after a leading 0: 01600 is 1*512 +
// 6*64 = 896 = 0x380.
TEST(PeriodMaskTest, FullMaskAndTextForms) {
  PeriodMask full;
  full.SetAll();
  EXPECT_EQ(full.ToString(), FullMaskDecimal);
  EXPECT_EQ(full, FromText("0x7ffffffffffffffffffffffe7fffffff"));
  EXPECT_EQ(FromText(FullMaskDecimal), full);
  EXPECT_FALSE(full.TestBit(31));
  EXPECT_FALSE(full.TestBit(32));
  EXPECT_FALSE(full.TestBit(127));
  EXPECT_TRUE(full.TestBit(126));
  EXPECT_TRUE(full.HasAllHours());
  EXPECT_TRUE(full.HasAllDaysOfMonth());
  EXPECT_TRUE(full.HasAllMonths());

  EXPECT_EQ(PeriodMask().ToString(), "0");
  EXPECT_EQ(AMPeakMask.ToString(), "896");
  EXPECT_EQ(FromText("0x380"), FromText("896"));
  EXPECT_EQ(FromText("0X380"), AMPeakMask);
  EXPECT_EQ(FromText("01600"), AMPeakMask);  // octal
  EXPECT_EQ(FromText("0"), PeriodMask());

  // Bit 127 and the largest value survive the round trip.
  const PeriodMask top = FromText("0x80000000000000000000000000000000");
  EXPECT_TRUE(top.TestBit(127));
  EXPECT_FALSE(top.TestBit(126));
  EXPECT_EQ(top.ToString(), "170141183460469231731687303715884105728");
  EXPECT_EQ(FromText(top.ToString()), top);
  // 2^128-1 reads the same in decimal, hexadecimal and octal.
  const PeriodMask largest = FromText("340282366920938463463374607431768211455");
  EXPECT_EQ(largest, FromText("0xffffffffffffffffffffffffffffffff"));
  EXPECT_EQ(FromText("03777777777777777777777777777777777777777777"), largest);
  // A bit index past 127 tests false.
  EXPECT_FALSE(largest.TestBit(128));
  EXPECT_EQ(largest.ToString(), "340282366920938463463374607431768211455");
  EXPECT_EQ(PeriodMask().ToString(), "0");
}

// The rejected texts are signs, spaces around the digits, "08" (8 is no octal digit), a binary
// prefix, a fraction and 2^128 in each base. Unlike ParsePeriodCodes, a failure keeps the old
// value 42.
TEST(PeriodMaskTest, FromStringRejectsMalformedTextAndOverflow) {
  for (const char* text :
       {"", "abc", "12a", "0x", "0x12g", "-1", "+1", " 1", "1 ", "08", "0b101", "1.5",
        "340282366920938463463374607431768211456",       // 2^128
        "0x100000000000000000000000000000000",           // 2^128
        "04000000000000000000000000000000000000000000",  // 2^128
        "99999999999999999999999999999999999999999999999"}) {
    SCOPED_TRACE(text);
    PeriodMask mask(PeriodMaskValue(42));
    EXPECT_FALSE(mask.FromString(text));
    EXPECT_EQ(mask.Value, PeriodMaskValue(42));
  }
}

// The arguments are hour, day, month, year. 2018-03-01 at 07h is a Thursday, giving bits 7, 28,
// 33, 66 and 94.
TEST(PeriodMaskTest, SetFromDateTime) {
  PeriodMask mask;
  ASSERT_TRUE(mask.SetFromDateTime(7, 1, 3, 2018));
  EXPECT_EQ(mask, Bits({7, 24 + 4, 32 + 1, 63 + 3, 76 + 18}));
  ASSERT_TRUE(mask.SetFromDateTime(23, 31, 12, 2050));
  EXPECT_EQ(mask, Bits({23, 24 + 6, 32 + 31, 63 + 12, 126}));

  struct Case {
    std::int32_t hour, day, month, year;
  };
  // Valid ranges are hours 0-23, a day that exists in its month, months 1-12 and years 2000-2050;
  // each failure clears the mask, here from 5 to 0.
  for (const Case& c : std::vector<Case>{{24, 1, 1, 2018},
                                         {-1, 1, 1, 2018},
                                         {0, 0, 1, 2018},
                                         {0, 32, 1, 2018},
                                         {0, 1, 13, 2018},
                                         {0, 1, 1, 1999},
                                         {0, 1, 1, 2051},
                                         {0, 31, 4, 2018}}) {  // no such date
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day) + " " + std::to_string(c.hour));
    PeriodMask bad(PeriodMaskValue(5));
    EXPECT_FALSE(bad.SetFromDateTime(c.hour, c.day, c.month, c.year));
    EXPECT_EQ(bad.Value, PeriodMaskValue(0));
  }

  // DayNumber takes day, month, year; adding 7.5/24 gives 07:30 on the same day, so the bits match
  // the 07h case.
  ASSERT_TRUE(mask.SetFromDayNumber(DayNumber(1, 3, 2018) + 7.5 / 24.0));
  EXPECT_EQ(mask, Bits({7, 24 + 4, 32 + 1, 63 + 3, 76 + 18}));
}

TEST(PeriodMaskTest, SetFromTimeWindowExamples) {
  PeriodMask mask;
  // The end at 09:30 falls in hour 9, so hours 7, 8 and 9 are set.
  ASSERT_TRUE(mask.SetFromTimeWindow(MakeWindow("2018-03-01 07:00:00", "2018-03-01 09:30:00")));
  EXPECT_EQ(mask, Bits({7, 8, 9, 24 + 4, 32 + 1, 63 + 3, 76 + 18}));

  // Three days: every hour, the three weekdays and days of the month.
  ASSERT_TRUE(mask.SetFromTimeWindow(MakeWindow("2018-03-01 12:00:00", "2018-03-04 11:00:00")));
  // From Thursday noon to Sunday 11:00 the weekday bits are 28, 29, 30 and 24 (Sunday is 0), the
  // days of the month are 33-36, and March and 2018 give 66 and 94; every hour occurs in a span
  // this long.
  EXPECT_EQ(mask, AllHoursMask | Bits({24 + 4, 24 + 5, 24 + 6, 24 + 0, 33, 34, 35, 36, 66, 94}));

  // The whole range gives the full mask.
  TimePeriod period;
  // A window from 0 to the default TimePeriod's limit yields the full mask.
  ASSERT_TRUE(mask.SetFromTimeWindow(TimeWindow(0, period.Window.Limit, 2000)));
  EXPECT_EQ(mask.ToString(), FullMaskDecimal);

  // A window that is not valid leaves the mask alone.
  PeriodMask kept(PeriodMaskValue(77));
  // Unlike SetFromDateTime, a rejected window (default-built, or start 500 after end 100) keeps
  // the old value 77.
  EXPECT_FALSE(kept.SetFromTimeWindow(TimeWindow()));
  EXPECT_FALSE(kept.SetFromTimeWindow(TimeWindow(500, 100, 2000)));
  EXPECT_EQ(kept.Value, PeriodMaskValue(77));

  // Year bits count from 2000 whatever the window's base year.
  const TimeWindow base2018 = MakeWindow("2018-06-01 00:00:00", "2018-06-01 00:00:00", 2018);
  ASSERT_TRUE(mask.SetFromTimeWindow(base2018));
  EXPECT_TRUE(mask.TestBit(76 + 18));
  // The window runs into 2051, past the last year bit, so the call fails.
  const TimeWindow beyond = MakeWindow("2050-12-31 23:00:00", "2051-01-01 01:00:00", 2040);
  EXPECT_FALSE(mask.SetFromTimeWindow(beyond));
}

// Every hour inside the window has all its bits in the mask, and no bit is set that no
// instant of the window has (checked hour by hour over windows of each step size).
TEST(PeriodMaskTest, SetFromTimeWindowCoversEveryHour) {
  struct Case {
    std::string start;
    std::string end;
  };
  // Each window is long enough to need a different step size: hourly, daily, 28-day or yearly.
  const std::vector<Case> cases = {
      {"2018-03-01 22:10:00", "2018-03-02 03:00:00"},  // hourly steps
      {"2019-02-20 05:00:00", "2019-03-30 04:00:00"},  // daily steps
      {"2019-11-15 13:00:00", "2020-09-02 10:00:00"},  // 28-day steps
      {"2016-02-29 00:00:00", "2021-01-31 23:59:59"},  // yearly steps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " - " + c.end);
    const TimeWindow window = MakeWindow(c.start, c.end);
    PeriodMask mask;
    ASSERT_TRUE(mask.SetFromTimeWindow(window));

    PeriodMask union_;
    const double firstDay = DayNumber(1, 1, 2000);
    // Start and End count seconds from 2000-01-01, so firstDay + t/86400 is the day number of each
    // hourly instant.
    for (std::int64_t t = window.Start; t <= window.End; t += 3600) {
      PeriodMask hour;
      ASSERT_TRUE(hour.SetFromDayNumber(firstDay + static_cast<double>(t) / 86400.0));
      ASSERT_TRUE(mask.Contains(hour)) << window.GetDateTimeString(static_cast<std::int32_t>(t));
      union_ |= hour;
    }
    // The hourly walk from 22:10 stops at 02:10 and misses the end at 03:00, so the end instant is
    // added on its own.
    PeriodMask last;
    ASSERT_TRUE(last.SetFromDayNumber(firstDay + window.End / 86400.0));
    union_ |= last;

    // Only fields the window fills completely may hold more than its instants.
    PeriodMask extra = mask;
    extra.Value &= ~union_.Value;
    extra.Value &= ~(AllHoursMask.Value | AllDaysOfWeekMask.Value | AllDaysOfMonthMask.Value |
                     AllMonthsMask.Value);
    EXPECT_EQ(extra.Value, PeriodMaskValue(0));
  }
}

// OR of the two peaks gives BothPeaksMask; AND with one peak gives that peak back.
TEST(PeriodMaskTest, OperatorsAndTimePeriod) {
  EXPECT_EQ(AMPeakMask | PMPeakMask, BothPeaksMask);
  EXPECT_EQ(BothPeaksMask & AMPeakMask, AMPeakMask);
  EXPECT_TRUE(BothPeaksMask.Intersects(AMPeakMask));
  EXPECT_FALSE(AMPeakMask.Intersects(PMPeakMask));
  EXPECT_TRUE(BothPeaksMask.Contains(PMPeakMask));
  EXPECT_FALSE(AMPeakMask.Contains(BothPeaksMask));

  // The default period starts at 2000-01-01 00:00:00 and ends at 1609459198 seconds. 2000-2050 has
  // 51*365 + 13 leap days = 18628 days = 1609459200 seconds, and two less is 23:59:58 on
  // 2050-12-31.
  const TimePeriod period;
  EXPECT_EQ(period.Window.BaseYear, 2000U);
  EXPECT_EQ(period.Window.Start, 0);
  EXPECT_EQ(period.Window.End, 1609459198);
  EXPECT_EQ(period.Window.GetEndString(), "2050-12-31 23:59:58");
  EXPECT_EQ(period.Mask.ToString(), FullMaskDecimal);

  TimePeriod copy;
  copy.Window.SetBaseYear(2018);
  copy.Mask = AMPeakMask;
  // Assigning over a copy whose base year and mask were changed restores the default's Limit, End
  // and Mask.
  copy = period;
  EXPECT_EQ(copy.Window.Limit, period.Window.Limit);
  EXPECT_EQ(copy.Window.End, period.Window.End);
  EXPECT_EQ(copy.Mask, period.Mask);
}
