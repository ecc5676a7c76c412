/*
 * Helpers for periods (window plus mask) and windows: setting from texts, containment, duration,
 * shifting and start offsets. Each helper that changes a period's window rebuilds the mask from it
 * afterwards.
 */
#include "region/RegionPeriods.h"

#include <limits>

namespace region_periods {

void SetFromTexts(TimePeriod& period, const std::string& start, const std::string& end) {
  period.Window.SetStartString(start);
  period.Window.SetEndString(end);
  period.Mask.SetFromTimeWindow(period.Window);
}

bool LiesWithin(const TimeWindow& window, const TimeWindow& parent) {
  // Windows of different base years never contain each other; equal bounds count as within.
  return window.BaseYear == parent.BaseYear && parent.Start <= window.Start &&
         window.End <= parent.End;
}

std::int32_t Duration(const TimeWindow& window) { return window.End - window.Start; }

bool CanShift(const TimeWindow& window, std::int64_t seconds) {
  // A window with a negative (unset) bound cannot be shifted.
  if (window.Start < 0 || window.End < 0) return false;
  // The range of the base year: from its first second to the limit 50 years on.
  const TimeWindow range(-1, -1, window.BaseYear);
  // The sums are 64-bit, so a large shift cannot overflow before the range test.
  const std::int64_t start = std::int64_t{window.Start} + seconds;
  const std::int64_t end = std::int64_t{window.End} + seconds;
  return start >= range.LowerBound && end <= range.Limit && start <= end;
}

void Shift(TimePeriod& period, std::int32_t seconds) {
  period.Window.Start += seconds;
  period.Window.End += seconds;
  period.Mask.SetFromTimeWindow(period.Window);
}

bool OffsetToStart(const TimeWindow& window, const std::string& start, std::int32_t& offset) {
  TimeWindow moved(-1, -1, window.BaseYear);
  if (!moved.SetStartString(start)) return false;
  // The difference is taken in 64 bits; an offset beyond the int32 range is refused, and `offset`
  // is left untouched on any failure.
  const std::int64_t wide = std::int64_t{moved.Start} - window.Start;
  if (wide < std::numeric_limits<std::int32_t>::min() ||
      wide > std::numeric_limits<std::int32_t>::max())
    return false;
  offset = static_cast<std::int32_t>(wide);
  return true;
}

}  // namespace region_periods
