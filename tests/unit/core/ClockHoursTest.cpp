#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "core/ClockHours.h"

namespace {

constexpr std::int64_t H = SecondsPerClockHour;

// How many periods count each clock hour, by hh:00:00.
std::map<std::int64_t, int> CountHours(const std::vector<ClockHourSpan>& spans) {
  std::map<std::int64_t, int> counts;
  for (const ClockHourSpan& span : spans) {
    if (span.IsEmpty()) continue;
    for (std::int64_t hour = span.FirstHour; hour <= span.LastHour; hour += H) ++counts[hour];
  }
  return counts;
}

// The timetable's periods from sorted, distinct boundary times: one period from each boundary
// to the next, trimmed as the timetable trims them (a whole-hour end moves back a minute,
// periods of 59 seconds or less go, and a period that starts where the one before ends starts
// a minute later).
std::vector<PeriodSeconds> TrimmedTimeline(const std::vector<std::int64_t>& boundaries) {
  std::vector<PeriodSeconds> periods;
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i)
    periods.push_back({boundaries[i], boundaries[i + 1]});
  for (PeriodSeconds& period : periods) {
    if (period.End % H == 0) {
      period.End -= 60;
      if (period.End < period.Start) period.Start = period.End;
    }
  }
  std::erase_if(periods, [](const PeriodSeconds& p) { return p.End - p.Start <= 59; });
  for (std::size_t i = 1; i < periods.size(); ++i) {
    if (periods[i - 1].End == periods[i].Start) periods[i].Start += 60;
  }
  return periods;
}

struct SpanCase {
  const char* name;
  std::vector<PeriodSeconds> periods;
  std::vector<std::int64_t> counts;  // hours each period counts
};

TEST(ClockHoursTest, EachBoundaryKindGivesTheHourToOnePeriod) {
  const std::vector<SpanCase> cases = {
      {"whole hours", {{0, 2 * H - 60}, {2 * H, 5 * H - 60}}, {2, 3}},
      // The earlier period ends at hh:59:59, the next starts at hh+1:00:59: hour hh+1 lies
      // partly in a gap and belongs to the period that starts inside it.
      {"gap after hh:59:59", {{0, 17 * H - 1}, {17 * H + 59, 20 * H - 60}}, {17, 3}},
      // A boundary at 10:30: the earlier period holds 10:00:00.
      {"half past", {{8 * H, 10 * H + 1800}, {10 * H + 1860, 12 * H - 60}}, {3, 1}},
      // A period inside one hour that another holds the start of counts nothing.
      {"inside an owned hour",
       {{0, H + 600}, {H + 660, H + 1200}, {H + 1260, 3 * H - 60}},
       {2, 0, 1}},
      {"unset and inverted windows", {{-1, -1}, {5 * H, 4 * H}, {0, H - 60}}, {0, 0, 1}},
      {"overlap keeps the earlier start", {{0, 3 * H}, {H + 5, 5 * H - 1}}, {4, 1}},
      {"listed out of time order", {{2 * H, 4 * H - 60}, {0, 2 * H - 60}}, {2, 2}},
  };
  for (const SpanCase& c : cases) {
    const std::vector<ClockHourSpan> spans = AssignClockHours(c.periods);
    ASSERT_EQ(spans.size(), c.counts.size()) << c.name;
    for (std::size_t i = 0; i < spans.size(); ++i)
      EXPECT_EQ(spans[i].Count(), c.counts[i]) << c.name << ", period " << i;
  }
  const std::vector<ClockHourSpan> gap =
      AssignClockHours({{0, 17 * H - 1}, {17 * H + 59, 20 * H - 60}});
  EXPECT_EQ(gap[1].FirstHour, 17 * H);
  EXPECT_EQ(gap[1].LastHour, 19 * H);
}

// Over many generated timelines (boundaries on whole hours, at hh:59:59, at odd seconds, and
// short periods that the trimming absorbs) every clock hour from the first period's to the last
// period's is counted by exactly one period.
TEST(ClockHoursTest, GeneratedTimelinesCountEveryHourOnce) {
  std::mt19937_64 random(20211231);
  std::uniform_int_distribution<int> kind(0, 5);
  std::uniform_int_distribution<std::int64_t> hours(0, 30);
  std::uniform_int_distribution<std::int64_t> second(1, H - 1);
  std::uniform_int_distribution<std::int64_t> shortStep(1, 90);
  for (int run = 0; run < 3000; ++run) {
    std::vector<std::int64_t> boundaries{H * hours(random)};
    const int count = 2 + run % 12;
    for (int i = 0; i < count; ++i) {
      std::int64_t next = boundaries.back();
      switch (kind(random)) {
        case 0: next = ClockHourOf(next) + H * (1 + hours(random)); break;
        case 1: next = ClockHourOf(next) + H * (1 + hours(random)) - 1; break;
        case 2: next = ClockHourOf(next) + H * hours(random) + second(random); break;
        case 3: next += shortStep(random); break;
        case 4: next = ClockHourOf(next) + H * (1 + hours(random)) + shortStep(random) % 60; break;
        default: next = ClockHourOf(next) + H * (1 + hours(random)) - shortStep(random); break;
      }
      if (next > boundaries.back()) boundaries.push_back(next);
    }
    const std::vector<PeriodSeconds> periods = TrimmedTimeline(boundaries);
    if (periods.empty()) continue;
    const std::map<std::int64_t, int> counts = CountHours(AssignClockHours(periods));
    const std::int64_t first = ClockHourOf(periods.front().Start);
    const std::int64_t last = ClockHourOf(periods.back().End);
    ASSERT_EQ(static_cast<std::int64_t>(counts.size()), (last - first) / H + 1) << "run " << run;
    for (const auto& [hour, times] : counts) {
      ASSERT_GE(hour, first) << "run " << run;
      ASSERT_LE(hour, last) << "run " << run;
      ASSERT_EQ(times, 1) << "run " << run << ", hour starting at " << hour;
    }
  }
}

// The rule as it is worded, second by second, against the spans, on arbitrary (also
// overlapping) windows.
TEST(ClockHoursTest, SpansFollowTheEarliestHeldSecondOfEachHour) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> at(0, 6 * H);
  std::uniform_int_distribution<std::int64_t> length(0, 2 * H);
  for (std::size_t run = 0; run < 500; ++run) {
    std::vector<PeriodSeconds> periods(1 + run % 5);
    for (PeriodSeconds& period : periods) {
      period.Start = at(random);
      period.End = period.Start + length(random);
    }
    const std::vector<ClockHourSpan> spans = AssignClockHours(periods);
    for (std::int64_t hour = 0; hour <= 8 * H; hour += H) {
      std::int64_t earliest = -1;
      std::size_t owner = periods.size();
      for (std::size_t i = 0; i < periods.size(); ++i) {
        const std::int64_t held = std::max(periods[i].Start, hour);
        if (held > periods[i].End || held >= hour + H) continue;
        const bool better = earliest < 0 || held < earliest ||
                            (held == earliest && periods[i].Start < periods[owner].Start);
        if (better) {
          earliest = held;
          owner = i;
        }
      }
      for (std::size_t i = 0; i < periods.size(); ++i) {
        const bool counts =
            !spans[i].IsEmpty() && spans[i].FirstHour <= hour && hour <= spans[i].LastHour;
        ASSERT_EQ(counts, i == owner) << "run " << run << ", hour " << hour / H << ", period " << i;
      }
    }
  }
}

}  // namespace
