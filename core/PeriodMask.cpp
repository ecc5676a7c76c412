/*
 * Turns period codes, dates, day numbers and time windows into PeriodMask bits, and reads and
 * writes a mask as integer text. ParsePeriodCodes splits "+"-joined text and ORs in the global
 * masks that the code table points to. SetFromTimeWindow samples instants of the window and passes
 * each through SetFromDayNumber into SetFromDateTime. Each sample goes into a temporary mask that
 * carries this mask's BaseYear and is then ORed in. FromString accepts decimal, hexadecimal and
 * octal text; ToString always writes decimal.
 */
#include "core/PeriodMask.h"

#include <array>
#include <iterator>

#include "core/FileParser.h"
#include "core/StringUtils.h"

namespace {

// Holds a pointer to one of the inline constexpr global masks, so the whole table can still be
// constexpr.
struct PeriodCode {
  const char* Code;
  const PeriodMask* Mask;
};

// Matched in this order; the first match wins.
constexpr std::array<PeriodCode, 50> PeriodCodes = {{
    {"AMPeak", &AMPeakMask},       {"PMPeak", &PMPeakMask},       {"InterPeak", &InterPeakMask},
    {"Interpeak", &InterPeakMask}, {"BothPeaks", &BothPeaksMask}, {"DualPeaks", &BothPeaksMask},
    {"12hDay", &Day12hMask},       {"12hNight", &Night12hMask},   {"LDay", &LDayMask},
    {"LEve", &LEveMask},           {"LNig", &LNigMask},           {"18hDay", &Day18hMask},
    {"6hNig", &Night6hMask},       {"Sun", &SundayMask},          {"Mon", &MondayMask},
    {"Tue", &TuesdayMask},         {"Wed", &WednesdayMask},       {"Thu", &ThursdayMask},
    {"Fri", &FridayMask},          {"Sat", &SaturdayMask},        {"WDay", &WeekdaysMask},
    {"WEnd", &WeekendMask},        {"MonToThu", &MonToThuMask},   {"Mon_Thu", &MonToThuMask},
    {"Week", &AllDaysOfWeekMask},  {"24h", &AllHoursMask},        {"0h", &Hour00Mask},
    {"1h", &Hour01Mask},           {"2h", &Hour02Mask},           {"3h", &Hour03Mask},
    {"4h", &Hour04Mask},           {"5h", &Hour05Mask},           {"6h", &Hour06Mask},
    {"7h", &Hour07Mask},           {"8h", &Hour08Mask},           {"9h", &Hour09Mask},
    {"10h", &Hour10Mask},          {"11h", &Hour11Mask},          {"12h", &Hour12Mask},
    {"13h", &Hour13Mask},          {"14h", &Hour14Mask},          {"15h", &Hour15Mask},
    {"16h", &Hour16Mask},          {"17h", &Hour17Mask},          {"18h", &Hour18Mask},
    {"19h", &Hour19Mask},          {"20h", &Hour20Mask},          {"21h", &Hour21Mask},
    {"22h", &Hour22Mask},          {"23h", &Hour23Mask},
}};

// Each step is no longer than the shortest unit it stands for (28 days for a month, 365 for a
// year), so sampling at these steps cannot skip a unit.
constexpr std::int32_t SecondsPerHour = 3600;
constexpr std::int32_t SecondsPerDay = 86400;
constexpr std::int32_t SecondsPer28Days = 2419200;
constexpr std::int32_t SecondsPer365Days = 31536000;

// Value of a digit in the given radix, -1 when the character is not one.
int DigitValue(char c, unsigned radix) {
  int value = -1;
  if (c >= '0' && c <= '9') {
    value = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    value = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    value = c - 'A' + 10;
  }
  // Both digits and letters are checked against the radix, e.g. 'f' in radix 10 and '8' in radix 8
  // both give -1.
  return value >= 0 && static_cast<unsigned>(value) < radix ? value : -1;
}

}  // namespace

bool PeriodMask::ParsePeriodCodes(std::string_view text, PeriodMask& mask) {
  // Zeroing first means that every failure below leaves the mask 0.
  mask.Value = 0;
  if (text.empty()) return false;

  FileParser parser;
  parser.Options = FileParserOptions::Standard;
  parser.Separators = std::string("+");
  parser.SetLine(text);
  const std::int32_t fieldCount = parser.ParseLine();
  if (fieldCount <= 0) return false;

  PeriodMaskValue value = 0;
  for (std::int32_t i = 0; i < fieldCount; ++i) {
    const std::string& field = parser.GetField(static_cast<std::uint32_t>(i));
    const PeriodMask* match = nullptr;
    for (const PeriodCode& code : PeriodCodes) {
      // The table is scanned in order and only the first code comparing equal is taken.
      if (StringNaturalCompare(field.c_str(), code.Code) == 0) {
        match = code.Mask;
        break;
      }
    }
    if (match == nullptr) return false;
    // For example, "AMPeak+WDay" gives 0x380 | 0x3e000000 = 0x3e000380.
    value |= match->Value;
  }
  mask.Value = value;
  return true;
}

bool PeriodMask::SetFromDateTime(std::int32_t hour, std::int32_t day, std::int32_t month,
                                 std::int32_t year) {
  Value = 0;
  const auto base = static_cast<std::int64_t>(BaseYear);
  // Fifty-one years from the base year fit the year bits 76 to 126.
  if (hour < 0 || hour > 23 || day < 1 || day > 31 || month < 1 || month > 12 || year < base ||
      year > base + 50) {
    return false;
  }
  const std::int32_t weekday = DayOfWeek(day, month, year);
  if (weekday < 0) return false;  // 31 April and the like
  const auto bit = [](std::int64_t index) {
    return PeriodMaskValue(1) << static_cast<unsigned>(index);
  };
  // Example with base 2000: 08h on 15 March 2001 sets bit 8, a weekday bit, bit 47 for day 15, bit
  // 66 for March and bit 77 for 2001.
  Value = bit(hour) | bit(24 + weekday) | bit(32 + day) | bit(63 + month) | bit(76 + (year - base));
  return true;
}

bool PeriodMask::SetFromDayNumber(double dayNumber) {
  DateTimeParts t;
  // Minutes and seconds are dropped, because the mask resolves nothing finer than an hour.
  DayNumberToDateTime(dayNumber, t.Hour, t.Minute, t.Second, t.Day, t.Month, t.Year);
  return SetFromDateTime(t.Hour, t.Day, t.Month, t.Year);
}

void PeriodMask::SetAll() {
  // This only ORs, so bits already set stay set; the unused bits 31, 32 and 127 are never set.
  Value |= AllHoursMask.Value | AllDaysOfWeekMask.Value | AllDaysOfMonthMask.Value |
           AllMonthsMask.Value | AllYearsMask.Value;
}

bool PeriodMask::HasAllHours() const { return Contains(AllHoursMask); }

bool PeriodMask::HasAllDaysOfMonth() const { return Contains(AllDaysOfMonthMask); }

bool PeriodMask::HasAllMonths() const { return Contains(AllMonthsMask); }

bool PeriodMask::SetFromTimeWindow(const TimeWindow& window) {
  // This test comes before Value is cleared, so an invalid window leaves the mask unchanged.
  if (!window.IsValid()) return false;

  Value = 0;
  // Year bits count from this mask's base year whatever the window's base year is.
  const double firstDay = DayNumber(1, 1, static_cast<std::int32_t>(window.BaseYear));
  const auto orInstant = [&](std::int32_t seconds) {
    PeriodMask instant;
    // Copying BaseYear makes the year bits of each sample line up with this mask.
    instant.BaseYear = BaseYear;
    if (!instant.SetFromDayNumber(firstDay + static_cast<double>(seconds) / SecondsPerDay)) {
      return false;
    }
    Value |= instant.Value;
    return true;
  };

  // A window covering its whole range gets every bit; End is still sampled so that a year past the
  // bits returns false.
  if (window.Start <= window.LowerBound && window.End >= window.Limit) {
    SetAll();
    return orInstant(window.End);
  }

  // Sample the window at steps no longer than its finest field that is not yet full, so
  // that no hour, day, month or year that it touches is missed.
  const std::int64_t span = static_cast<std::int64_t>(window.End) - window.Start;
  std::int64_t step = SecondsPerHour;
  // A span longer than two days touches every hour, so the hours are filled at once and sampling
  // moves to daily steps.
  if (span > 2 * SecondsPerDay) {
    Value |= AllHoursMask.Value;
    step = SecondsPerDay;
  }
  // A span longer than 56 days touches every weekday and every day of the month.
  if (span > 56 * SecondsPerDay) {
    Value |= AllHoursMask.Value | AllDaysOfWeekMask.Value | AllDaysOfMonthMask.Value;
    step = SecondsPer28Days;
  }
  // A span longer than 730 days touches every month, so only the years still need samples.
  if (span > 730 * static_cast<std::int64_t>(SecondsPerDay)) {
    Value |= AllMonthsMask.Value;
    step = SecondsPer365Days;
  }

  for (std::int64_t t = window.Start; t < window.End; t += step) {
    if (!orInstant(static_cast<std::int32_t>(t))) return false;
    // The step widens once the finer field is full. For example, in a 36-hour window the 24 hourly
    // samples fill the hours, and from then on one sample per day is taken.
    if (step == SecondsPerHour && HasAllHours()) step = SecondsPerDay;
    if (step == SecondsPerDay && HasAllDaysOfMonth()) step = SecondsPer28Days;
    if (step == SecondsPer28Days && HasAllMonths()) step = SecondsPer365Days;
  }
  // The loop stops before End, so the last instant is added here.
  return orInstant(window.End);
}

bool PeriodMask::FromString(std::string_view text) {
  if (text.empty()) return false;

  unsigned radix = 10;
  std::string_view digits = text;
  // A lone "0" stays decimal because of the size test; "0x" alone leaves no digits and fails.
  if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    radix = 16;
    digits = text.substr(2);
  } else if (text.size() > 1 && text[0] == '0') {
    radix = 8;
    digits = text.substr(1);
  }
  if (digits.empty()) return false;

  // Overflow test before each step: the value must stay below 2^128.
  const PeriodMaskValue largest = ~PeriodMaskValue(0);
  PeriodMaskValue value = 0;
  for (const char c : digits) {
    const int digit = DigitValue(c, radix);
    if (digit < 0) return false;
    const auto digitValue = PeriodMaskValue(static_cast<unsigned>(digit));
    // value * radix + digit fits only if value <= (largest - digit) / radix, so the test runs
    // before the multiplication that could wrap.
    if (value > (largest - digitValue) / radix) return false;
    value = value * radix + digitValue;
  }
  Value = value;
  return true;
}

std::string PeriodMask::ToString() const {
  // Decimal digits by hand: at most 39, and it keeps Boost's string code (which
  // g++ 12 warns about falsely once inlined) out of optimised builds.
  char digits[40];
  std::size_t count = 0;
  PeriodMaskValue rest = Value;
  do {
    // Digits are produced lowest first and reversed below; the do-while loop gives "0" for an
    // empty mask.
    digits[count++] = static_cast<char>('0' + static_cast<unsigned>(rest % 10U));
    rest /= 10U;
  } while (rest != 0U);
  return std::string(std::make_reverse_iterator(digits + count),
                     std::make_reverse_iterator(digits));
}

// Bits from 128 up report false instead of being shifted past the value's width.
bool PeriodMask::TestBit(std::uint32_t bit) const { return bit < 128 && ((Value >> bit) & 1) != 0; }

bool PeriodMask::Intersects(const PeriodMask& other) const { return (Value & other.Value) != 0; }

bool PeriodMask::Contains(const PeriodMask& other) const {
  // An empty other is always contained.
  return (Value & other.Value) == other.Value;
}

TimePeriod::TimePeriod() : Window(0, -1, TimeWindow::DefaultBaseYear) {
  // The window is built first and End is then moved to one second before Limit, as the class
  // comment gives for the default.
  Window.End = Window.Limit - 1;
  Mask.SetAll();
}
