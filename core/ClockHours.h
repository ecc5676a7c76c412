#pragma once

// Which clock hours each period of a timetable counts.
//
// The timetable's periods do not always meet on whole hours: a boundary T
// that is not a whole hour ends one period at T and starts the next at
// T + 60, so an hour can be split between two periods, or (when the earlier
// period ends at hh:59:59) begin in a gap. Every program that walks the
// hours of the periods (the emission sums, the hourly files, the yearly
// tables) uses this one rule so that each clock hour is counted once:
//
//   a clock hour belongs to the period that holds the earliest second of
//   that hour that any period holds.
//
// With periods that do not overlap, that is the period holding hh:00:00
// where one does, and otherwise the period that starts inside the hour.

#include <cstdint>
#include <vector>

class TimeWindow;

inline constexpr std::int64_t SecondsPerClockHour = 3600;

// A period's window in seconds from one common origin that lies on a whole
// hour (the start of a base year); both bounds are held by the period.
struct PeriodSeconds {
  std::int64_t Start = -1;
  std::int64_t End = -1;
};

// The clock hours a period counts, given by the seconds of their hh:00:00.
struct ClockHourSpan {
  std::int64_t FirstHour = 0;
  std::int64_t LastHour = -SecondsPerClockHour;

  [[nodiscard]] bool IsEmpty() const { return LastHour < FirstHour; }
  [[nodiscard]] std::int64_t Count() const {
    return IsEmpty() ? 0 : (LastHour - FirstHour) / SecondsPerClockHour + 1;
  }
};

// A window's Start and End in seconds from one origin for every base year, so that the
// periods of several windows can be compared; an unset or invalid window gives -1 for both.
[[nodiscard]] PeriodSeconds ToPeriodSeconds(const TimeWindow& window);

// The hh:00:00 of the clock hour holding a second (seconds >= 0).
[[nodiscard]] constexpr std::int64_t ClockHourOf(std::int64_t seconds) {
  return seconds - seconds % SecondsPerClockHour;
}

// One span per period, in the order given. A period whose window is not set
// (negative) or inverted counts no hour and takes none from the others. Where
// periods overlap, the one that starts first (then the one listed first)
// keeps the shared hours.
[[nodiscard]] std::vector<ClockHourSpan> AssignClockHours(
    const std::vector<PeriodSeconds>& periods);
