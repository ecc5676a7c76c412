#include "core/ClockHours.h"

#include <algorithm>

#include "core/TimeWindow.h"

PeriodSeconds ToPeriodSeconds(const TimeWindow& window) {
  if (!window.IsValid()) return {};
  // Julian day numbers: the origin lies far before any base year.
  const std::int64_t origin =
      static_cast<std::int64_t>(DayNumber(1, 1, static_cast<std::int32_t>(window.BaseYear))) *
      86400;
  return {origin + window.Start, origin + window.End};
}

std::vector<ClockHourSpan> AssignClockHours(const std::vector<PeriodSeconds>& periods) {
  std::vector<ClockHourSpan> spans(periods.size());
  std::vector<std::size_t> order;
  order.reserve(periods.size());
  for (std::size_t i = 0; i < periods.size(); ++i) {
    const PeriodSeconds& period = periods[i];
    if (period.Start >= 0 && period.End >= period.Start) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&periods](std::size_t a, std::size_t b) {
    return periods[a].Start < periods[b].Start;
  });

  // The latest second held by any period that starts no later than the current one. Every
  // second of an hour up to it that a later-starting period holds is held earlier (or at the
  // same second) by such a period, so the current period starts counting after that hour.
  std::int64_t latestHeld = -1;
  for (const std::size_t i : order) {
    const PeriodSeconds& period = periods[i];
    const std::int64_t startHour = ClockHourOf(period.Start);
    ClockHourSpan& span = spans[i];
    span.FirstHour =
        latestHeld >= startHour ? ClockHourOf(latestHeld) + SecondsPerClockHour : startHour;
    span.LastHour = ClockHourOf(period.End);
    if (span.IsEmpty()) span = ClockHourSpan{};
    latestHeld = std::max(latestHeld, period.End);
  }
  return spans;
}
