// The operations of WeeklyFlowScaling that reshape its week-hour tables into
// the profiles of the site model and the emission calculation.

#include <algorithm>
#include <vector>

#include "demand/WeeklyFlowScaling.h"

namespace {

// The mask keeps its hour bits first and its day bits after them, so day d is tested at bit 24 +
// d; for example, day 2 is bit 26.
constexpr std::uint32_t DayBitOffset = 24;
constexpr std::uint32_t HoursPerDay = WeeklyFlowScaling::HoursPerDay;

// The week-hour of a second of the period: 24 x day of the week + hour.
std::int32_t WeekHourOf(const TimeWindow& period, std::int32_t seconds) {
  // Counts week-hours from 0 at day 0, hour 0; for example, day 2 at hour 5 gives 24 x 2 + 5 = 53.
  return static_cast<std::int32_t>(HoursPerDay) * period.GetDayOfWeek(seconds) +
         period.GetDateTimeParts(seconds).Hour;
}

// Adds 1 at every week-hour from `first` to `last`, both included.
void AddOne(AnnualDataTable& table, std::int32_t first, std::int32_t last) {
  // A negative `first` is raised to 0, and when `last` is below `first` nothing is added.
  for (std::int32_t index = std::max(first, 0); index <= last; ++index) {
    const auto weekHour = static_cast<std::uint32_t>(index);
    table.SetValueAt(weekHour, table.ValueAt(weekHour) + 1.0);
  }
}

}  // namespace

// Clears the table and then writes 1.0 at each week-hour whose day bit and hour bit are both set;
// hour bits 7 and 8 with day bit 25 give ones at week-hours 31 and 32 only. Returns false only
// when no table has that name.
bool WeeklyFlowScaling::SetProfileMask(const std::string& name, const PeriodMask& mask) {
  const StrongPtr<AnnualDataTable> table = FindObject(name).Lock();
  if (!table) return false;
  table->Fill(0.0);
  for (std::uint32_t day = 0; day < DaysPerWeek; ++day) {
    if (!mask.TestBit(DayBitOffset + day)) continue;
    for (std::uint32_t hour = 0; hour < HoursPerDay; ++hour) {
      if (mask.TestBit(hour)) table->SetValueAt(day * HoursPerDay + hour, 1.0);
    }
  }
  return true;
}

// Each fleet of m_fleetIndex needs a policy and a table; the first one without stops with false,
// which leaves the earlier tables already masked and none of the tables normalised. Every table is
// normalised only after all masks are set, and the results of Normalise are ignored.
bool WeeklyFlowScaling::ApplyPolicies() {
  if (Objects.empty()) return false;
  for (const auto& entry : m_fleetIndex) {
    const auto policy = m_policies.find(entry.first);
    if (policy == m_policies.end()) return false;
    if (!SetProfileMask(entry.first, PeriodMask(policy->second))) return false;
  }
  for (auto& entry : Objects) static_cast<void>(entry.second->Normalise());
  return true;
}

// Counts into table "UC1" how many times each week-hour occurs in the period. The table is zeroed
// before the validity test, so an invalid period leaves it all zero and returns false.
bool WeeklyFlowScaling::BuildHourOccurrenceTable(const TimeWindow& period) {
  const StrongPtr<AnnualDataTable> table = FindObject("UC1").Lock();
  if (!table) return false;
  table->Fill(0.0);
  if (!period.IsValid()) return false;

  double firstFraction = 0.0;
  double lastFraction = 0.0;
  const std::int32_t wholeWeeks = period.GetWeekCount(firstFraction, lastFraction);
  const std::int32_t start = WeekHourOf(period, period.Start);
  const std::int32_t end = WeekHourOf(period, period.End);
  const auto last = static_cast<std::int32_t>(LastWeekHour);

  // Whole weeks give every hour their count, and each partial end adds one more; with 2 whole
  // weeks and a partial first week starting at week-hour 100, hours 100 to the last get 3 and the
  // others get 2.
  if (wholeWeeks > 0) {
    table->Fill(static_cast<double>(wholeWeeks));
    if (firstFraction > 0.0) AddOne(*table, start, last);
    if (lastFraction > 0.0) AddOne(*table, 0, end);
  } else if (firstFraction > 0.0 && lastFraction == 0.0) {
    AddOne(*table, start, end);
  } else {
    AddOne(*table, start, last);
    AddOne(*table, 0, end);
  }
  return true;
}

// Returns 0 when the table is missing or no profiled day other than day 0 exists, 1 when the
// profile is kept (factor 1), 2 when it is scaled by factor, and 3 when it is rebuilt from a
// reference day. The factor stays 0 in cases 0 and 3.
std::uint32_t WeeklyFlowScaling::AdaptProfileToPeriod(const std::string& name,
                                                      const TimeWindow& period, double& factor) {
  factor = 0.0;
  const StrongPtr<AnnualDataTable> table = FindObject(name).Lock();
  if (!table) return 0;

  std::vector<double> weights;
  period.GetWeekHourTables(weights);
  // Days that GetWeekHourTables did not fill get weight 0, and extra entries are dropped.
  weights.resize(DaysPerWeek, 0.0);

  std::uint32_t profiledDays = 0;
  std::uint32_t profiledInPeriod = 0;
  std::uint32_t referenceDay = 0;
  // A day counts as profiled when any of its 24 hours is positive. The reference day is the first
  // profiled day from day 1 on.
  for (std::uint32_t day = 0; day < DaysPerWeek; ++day) {
    bool profiled = false;
    for (std::uint32_t hour = 0; hour < HoursPerDay; ++hour)
      profiled = profiled || table->ValueAt(day * HoursPerDay + hour) > 0.0;
    if (!profiled) continue;
    ++profiledDays;
    if (weights[day] > 0.0) ++profiledInPeriod;
    // Sunday is never the reference day.
    if (referenceDay == 0 && day >= 1) referenceDay = day;
  }

  // No profiled day falls in the period. The reference day's positive hours are copied onto every
  // day that has weight in the period, and the result is then normalised.
  if (profiledInPeriod == 0) {
    if (referenceDay == 0) return 0;
    PeriodMask mask;
    for (std::uint32_t hour = 0; hour < HoursPerDay; ++hour) {
      if (GetValue(name, referenceDay, hour) > 0.0) mask.Value |= PeriodMaskValue(1) << hour;
    }
    for (std::uint32_t day = 0; day < DaysPerWeek; ++day) {
      if (weights[day] > 0.0) mask.Value |= PeriodMaskValue(1) << (DayBitOffset + day);
    }
    SetProfileMask(name, mask);
    static_cast<void>(table->Normalise());
    return 3;
  }
  // Some profiled days fall outside the period. For example, 5 profiled days with 4 of them in the
  // period give a factor of 5 / 4 = 1.25, and the table is multiplied by that.
  if (profiledInPeriod < profiledDays) {
    factor = static_cast<double>(profiledDays) / static_cast<double>(profiledInPeriod);
    table->Multiply(factor);
    return 2;
  }
  factor = 1.0;
  return 1;
}

// Works only when this object holds exactly one table. That table is zeroed and then gets the
// source's values over the overlap of the two index ranges; outside the overlap it stays zero.
bool WeeklyFlowScaling::AccumulateTable(const std::string& name, const WeeklyFlowScaling& other) {
  if (Objects.size() != 1) return false;
  const StrongPtr<AnnualDataTable> source = other.FindObject(name).Lock();
  if (!source) return false;
  AnnualDataTable& target = *Objects.begin()->second;
  target.Fill(0.0);
  const std::uint32_t first = std::max(target.GetStart(), source->GetStart());
  const std::uint32_t last = std::min(target.GetEnd(), source->GetEnd());
  // The test first <= last makes an empty overlap add nothing. The break at last keeps ++index
  // from wrapping when last is the largest uint32.
  for (std::uint32_t index = first; index <= last && first <= last; ++index) {
    target.SetValueAt(index, target.ValueAt(index) + source->ValueAt(index));
    if (index == last) break;  // last may be the largest index
  }
  return true;
}

// The reference is the first table of `other`. Each own table with the same start, end and count
// takes the reference's value wherever its own value is positive, while zero and negative cells
// keep theirs. Tables that do not match are skipped, yet the result is still true.
bool WeeklyFlowScaling::ReplacePositiveValues(const WeeklyFlowScaling& other) {
  if (Objects.empty()) return false;
  // Without a reference table nothing can be taken over.
  if (other.Objects.empty()) return false;
  const AnnualDataTable& reference = *other.Objects.begin()->second;
  for (auto& entry : Objects) {
    AnnualDataTable& table = *entry.second;
    if (table.GetValueCount() == 0 || table.GetStart() != reference.GetStart() ||
        table.GetEnd() != reference.GetEnd() || table.GetValueCount() != reference.GetValueCount())
      continue;
    for (std::uint32_t index = table.GetStart(); index <= table.GetEnd(); ++index) {
      if (table.ValueAt(index) > 0.0) table.SetValueAt(index, reference.ValueAt(index));
      if (index == table.GetEnd()) break;
    }
  }
  return true;
}
