#pragma once

#include <boost/multiprecision/cpp_int.hpp>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/TimeWindow.h"

using PeriodMaskValue = boost::multiprecision::uint128_t;

// A 128-bit set of the hours, days of the week, days of the month, months and years at which
// something applies:
//   bits   0-23   hour of the day 0 to 23
//   bits  24-30   day of the week, Sunday (24) to Saturday (30)
//   bits  33-63   day of the month 1 to 31 (bit 32 + day)
//   bits  64-75   month January (64) to December (75) (bit 63 + month)
//   bits 76-126   year BaseYear (76) to BaseYear + 50 (126)
// Bits 31, 32 and 127 are not used.
class PeriodMask {
 public:
  static constexpr std::uint32_t DefaultBaseYear = 2000;

  constexpr explicit PeriodMask(PeriodMaskValue value = 0) : Value(value) {}

  // Mask of "+"-joined period codes such as "AMPeak+WDay" (any case, blanks ignored). The
  // mask becomes 0 first; false for an empty text or an unknown code (mask then 0).
  static bool ParsePeriodCodes(std::string_view text, PeriodMask& mask);

  // Every hour, day of the week, day of the month, month and year that the window touches;
  // false (mask unchanged) for a window that is not valid, false when it reaches past
  // the year bits.
  bool SetFromTimeWindow(const TimeWindow& window);
  // One hour of one date; mask 0 and false when a value is out of range.
  bool SetFromDateTime(std::int32_t hour, std::int32_t day, std::int32_t month, std::int32_t year);
  // SetFromDateTime of the date and time of a day number with a fraction of a day.
  bool SetFromDayNumber(double dayNumber);
  // ORs in every used bit.
  void SetAll();

  [[nodiscard]] bool HasAllHours() const;
  [[nodiscard]] bool HasAllDaysOfMonth() const;
  [[nodiscard]] bool HasAllMonths() const;

  // Decimal, "0x"/"0X" hexadecimal or leading-zero octal text. False (mask unchanged) for an
  // empty or malformed text and for a value of 2^128 or more.
  bool FromString(std::string_view text);
  // Decimal text without leading zeros ("0" for an empty mask).
  [[nodiscard]] std::string ToString() const;

  [[nodiscard]] bool TestBit(std::uint32_t bit) const;
  // True when the two masks share a bit.
  [[nodiscard]] bool Intersects(const PeriodMask& other) const;
  // True when every bit of other is set in this mask.
  [[nodiscard]] bool Contains(const PeriodMask& other) const;

  PeriodMask& operator|=(const PeriodMask& other) {
    Value |= other.Value;
    return *this;
  }
  PeriodMask& operator&=(const PeriodMask& other) {
    Value &= other.Value;
    return *this;
  }
  friend PeriodMask operator|(PeriodMask a, const PeriodMask& b) { return a |= b; }
  friend PeriodMask operator&(PeriodMask a, const PeriodMask& b) { return a &= b; }
  friend bool operator==(const PeriodMask& a, const PeriodMask& b) {
    return a.Value == b.Value && a.BaseYear == b.BaseYear;
  }

  PeriodMaskValue Value;
  std::uint32_t BaseYear = DefaultBaseYear;
};

// A time window together with the mask of the hours, days, months and years it covers.
// The default is the whole range of base year 2000 (End one second short of its Limit) with
// the full mask.
class TimePeriod {
 public:
  TimePeriod();

  TimeWindow Window;
  PeriodMask Mask;
};

namespace PeriodMaskDetail {
constexpr PeriodMaskValue MakeValue(std::uint64_t high, std::uint64_t low) {
  return (PeriodMaskValue(high) << 64) | PeriodMaskValue(low);
}
}  // namespace PeriodMaskDetail

// The global masks (constant-initialised, so usable by other globals before main).

// Hour groups.
inline constexpr PeriodMask AMPeakMask{PeriodMaskValue(0x380)};
inline constexpr PeriodMask PMPeakMask{PeriodMaskValue(0x70000)};
inline constexpr PeriodMask InterPeakMask{PeriodMaskValue(0xfc00)};
inline constexpr PeriodMask BothPeaksMask{PeriodMaskValue(0x70380)};
inline constexpr PeriodMask Day12hMask{PeriodMaskValue(0x3ffc0)};
inline constexpr PeriodMask Night12hMask{PeriodMaskValue(0xfc003f)};
inline constexpr PeriodMask LDayMask{PeriodMaskValue(0x7ff80)};
inline constexpr PeriodMask LEveMask{PeriodMaskValue(0x780000)};
inline constexpr PeriodMask LNigMask{PeriodMaskValue(0x80007f)};
inline constexpr PeriodMask Day18hMask{PeriodMaskValue(0xffffc0)};
inline constexpr PeriodMask Night6hMask{PeriodMaskValue(0x3f)};

// Single hours.
inline constexpr PeriodMask Hour00Mask{PeriodMaskValue(0x1)};
inline constexpr PeriodMask Hour01Mask{PeriodMaskValue(0x2)};
inline constexpr PeriodMask Hour02Mask{PeriodMaskValue(0x4)};
inline constexpr PeriodMask Hour03Mask{PeriodMaskValue(0x8)};
inline constexpr PeriodMask Hour04Mask{PeriodMaskValue(0x10)};
inline constexpr PeriodMask Hour05Mask{PeriodMaskValue(0x20)};
inline constexpr PeriodMask Hour06Mask{PeriodMaskValue(0x40)};
inline constexpr PeriodMask Hour07Mask{PeriodMaskValue(0x80)};
inline constexpr PeriodMask Hour08Mask{PeriodMaskValue(0x100)};
inline constexpr PeriodMask Hour09Mask{PeriodMaskValue(0x200)};
inline constexpr PeriodMask Hour10Mask{PeriodMaskValue(0x400)};
inline constexpr PeriodMask Hour11Mask{PeriodMaskValue(0x800)};
inline constexpr PeriodMask Hour12Mask{PeriodMaskValue(0x1000)};
inline constexpr PeriodMask Hour13Mask{PeriodMaskValue(0x2000)};
inline constexpr PeriodMask Hour14Mask{PeriodMaskValue(0x4000)};
inline constexpr PeriodMask Hour15Mask{PeriodMaskValue(0x8000)};
inline constexpr PeriodMask Hour16Mask{PeriodMaskValue(0x10000)};
inline constexpr PeriodMask Hour17Mask{PeriodMaskValue(0x20000)};
inline constexpr PeriodMask Hour18Mask{PeriodMaskValue(0x40000)};
inline constexpr PeriodMask Hour19Mask{PeriodMaskValue(0x80000)};
inline constexpr PeriodMask Hour20Mask{PeriodMaskValue(0x100000)};
inline constexpr PeriodMask Hour21Mask{PeriodMaskValue(0x200000)};
inline constexpr PeriodMask Hour22Mask{PeriodMaskValue(0x400000)};
inline constexpr PeriodMask Hour23Mask{PeriodMaskValue(0x800000)};

// Days of the week.
inline constexpr PeriodMask SundayMask{PeriodMaskValue(0x1000000)};
inline constexpr PeriodMask MondayMask{PeriodMaskValue(0x2000000)};
inline constexpr PeriodMask TuesdayMask{PeriodMaskValue(0x4000000)};
inline constexpr PeriodMask WednesdayMask{PeriodMaskValue(0x8000000)};
inline constexpr PeriodMask ThursdayMask{PeriodMaskValue(0x10000000)};
inline constexpr PeriodMask FridayMask{PeriodMaskValue(0x20000000)};
inline constexpr PeriodMask SaturdayMask{PeriodMaskValue(0x40000000)};
inline constexpr PeriodMask WeekdaysMask{PeriodMaskValue(0x3e000000)};
inline constexpr PeriodMask WeekendMask{PeriodMaskValue(0x41000000)};
inline constexpr PeriodMask MonToThuMask{PeriodMaskValue(0x1e000000)};

// Whole fields.
inline constexpr PeriodMask AllHoursMask{PeriodMaskValue(0xffffff)};
inline constexpr PeriodMask AllDaysOfWeekMask{PeriodMaskValue(0x7f000000)};
inline constexpr PeriodMask AllDaysOfMonthMask{PeriodMaskValue(0xfffffffe00000000ULL)};
inline constexpr PeriodMask AllMonthsMask{PeriodMaskDetail::MakeValue(0xfff, 0)};
inline constexpr PeriodMask AllYearsMask{PeriodMaskDetail::MakeValue(0x7ffffffffffff000ULL, 0)};

// Months.
inline constexpr PeriodMask JanuaryMask{PeriodMaskDetail::MakeValue(0x1, 0)};
inline constexpr PeriodMask FebruaryMask{PeriodMaskDetail::MakeValue(0x2, 0)};
inline constexpr PeriodMask MarchMask{PeriodMaskDetail::MakeValue(0x4, 0)};
inline constexpr PeriodMask AprilMask{PeriodMaskDetail::MakeValue(0x8, 0)};
inline constexpr PeriodMask MayMask{PeriodMaskDetail::MakeValue(0x10, 0)};
inline constexpr PeriodMask JuneMask{PeriodMaskDetail::MakeValue(0x20, 0)};
inline constexpr PeriodMask JulyMask{PeriodMaskDetail::MakeValue(0x40, 0)};
inline constexpr PeriodMask AugustMask{PeriodMaskDetail::MakeValue(0x80, 0)};
inline constexpr PeriodMask SeptemberMask{PeriodMaskDetail::MakeValue(0x100, 0)};
inline constexpr PeriodMask OctoberMask{PeriodMaskDetail::MakeValue(0x200, 0)};
inline constexpr PeriodMask NovemberMask{PeriodMaskDetail::MakeValue(0x400, 0)};
inline constexpr PeriodMask DecemberMask{PeriodMaskDetail::MakeValue(0x800, 0)};

// Seasons.
inline constexpr PeriodMask AprToSepMask{PeriodMaskDetail::MakeValue(0x1f8, 0)};
inline constexpr PeriodMask OctToMarMask{PeriodMaskDetail::MakeValue(0xe07, 0)};
inline constexpr PeriodMask SpringMask{PeriodMaskDetail::MakeValue(0x1c, 0)};
inline constexpr PeriodMask SummerMask{PeriodMaskDetail::MakeValue(0xe0, 0)};
inline constexpr PeriodMask AutumnMask{PeriodMaskDetail::MakeValue(0x700, 0)};
inline constexpr PeriodMask WinterMask{PeriodMaskDetail::MakeValue(0x803, 0)};

// Decades of years from the base year.
inline constexpr PeriodMask Years2000sMask{PeriodMaskDetail::MakeValue(0x3ff000, 0)};
inline constexpr PeriodMask Years2010sMask{PeriodMaskDetail::MakeValue(0xffc00000ULL, 0)};
inline constexpr PeriodMask Years2020sMask{PeriodMaskDetail::MakeValue(0x3ff00000000ULL, 0)};
inline constexpr PeriodMask Years2030sMask{PeriodMaskDetail::MakeValue(0xffc0000000000ULL, 0)};
inline constexpr PeriodMask Years2040sMask{PeriodMaskDetail::MakeValue(0x3ff0000000000000ULL, 0)};
