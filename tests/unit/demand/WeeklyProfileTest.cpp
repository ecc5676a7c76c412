/*
 * Checks WeeklyFlowScaling, a set of named 168-value tables indexed by week-hour, day × 24 + hour
 * with day 0 as Sunday, as 2018-03-04 (a Sunday) shows. Tables come either from SetUserClasses,
 * named UC1, UC2 and so on, or from SetFleetList, and names are matched without case. The tests
 * cover filling tables from day-and-hour masks, even spreads from policies, counting how often
 * each week-hour falls in a period, adapting a profile to the days a period holds, and copying or
 * replacing table values across sets.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/PeriodMask.h"
#include "core/TimeWindow.h"
#include "demand/WeeklyFlowScaling.h"

namespace {

// EXPECT rather than ASSERT: a bad string fails the test, but the window is still returned.
TimeWindow Period(const char* start, const char* end) {
  TimeWindow period;
  EXPECT_TRUE(period.SetStartString(start));
  EXPECT_TRUE(period.SetEndString(end));
  return period;
}

// Locks without a null check, so the name must exist.
std::vector<double> Table(const WeeklyFlowScaling& scaling, const std::string& name) {
  return scaling.GetObject(name).Lock()->GetData();
}

// 168 values from a rule over the week-hour.
std::vector<double> Week(const std::function<double(std::uint32_t)>& rule) {
  std::vector<double> values(168);
  for (std::uint32_t index = 0; index < 168; ++index) values[index] = rule(index);
  return values;
}

// Days 1 to 5 are Monday to Friday, and hours 7 to 9 inclusive are what these tests take
// AMPeakMask to cover.
bool IsWeekdayMorningPeak(std::uint32_t index) {
  const std::uint32_t day = index / 24;
  const std::uint32_t hour = index % 24;
  return day >= 1 && day <= 5 && hour >= 7 && hour <= 9;
}

TEST(WeeklyProfileTest, ProfileMaskMarksTheMaskedHoursOfTheMaskedDays) {
  WeeklyFlowScaling profile;
  ASSERT_TRUE(profile.SetUserClasses(1));
  // Index 31 is Monday 07:00 and 129 is Friday 09:00.
  ASSERT_TRUE(profile.SetProfileMask("uc1", WeekdaysMask | AMPeakMask));
  const std::vector<double> values = Table(profile, "UC1");
  EXPECT_EQ(values, Week([](std::uint32_t i) { return IsWeekdayMorningPeak(i) ? 1.0 : 0.0; }));
  EXPECT_EQ(values[31], 1.0);
  EXPECT_EQ(values[129], 1.0);

  // A mask of hours with no day bits marks nothing.
  ASSERT_TRUE(profile.SetProfileMask("UC1", AMPeakMask));
  EXPECT_EQ(Table(profile, "UC1"), std::vector<double>(168, 0.0));
  // With one user class there is no UC2.
  EXPECT_FALSE(profile.SetProfileMask("UC2", AMPeakMask));
}

TEST(WeeklyProfileTest, PoliciesBecomeEvenSpreads) {
  WeeklyFlowScaling profile;
  // With no tables yet, applying policies fails.
  EXPECT_FALSE(profile.ApplyPolicies());
  ASSERT_TRUE(profile.SetUserClasses(2));
  profile.GetObject("UC2").Lock()->Fill(5.0);
  ASSERT_TRUE(profile.SetPolicy("UC1", WeekdaysMask | AMPeakMask));
  ASSERT_TRUE(profile.ApplyPolicies());
  // Five days by three hours gives 15 hours, each set to 1/15, so the spread sums to 1.
  EXPECT_EQ(Table(profile, "UC1"),
            Week([](std::uint32_t i) { return IsWeekdayMorningPeak(i) ? 1.0 / 15.0 : 0.0; }));
  // The default policy 0 leaves no hour.
  EXPECT_EQ(Table(profile, "UC2"), std::vector<double>(168, 0.0));
}

TEST(WeeklyProfileTest, HourOccurrenceCountsEachHourOfThePeriod) {
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    std::function<double(std::uint32_t)> expected;
  };
  // Wednesday noon to the next Tuesday noon misses Tuesday 12:00 to Wednesday 11:59, week-hours 60
  // to 83. February 2020 is four weeks plus its Saturday the 29th, so Saturday's hours, from 144,
  // count 5. A quarter hour on Tuesday counts index 2 × 24 + 7 = 55 as a whole hour.
  const Case cases[] = {
      {"two whole weeks", "2018-03-04 00:00:00", "2018-03-17 23:59:59",
       [](std::uint32_t) { return 2.0; }},
      {"one Monday", "2018-03-05 00:00:00", "2018-03-05 23:59:59",
       [](std::uint32_t i) { return i >= 24 && i <= 47 ? 1.0 : 0.0; }},
      {"Wednesday noon to Tuesday noon", "2018-03-07 12:00:00", "2018-03-13 11:59:59",
       [](std::uint32_t i) { return i >= 60 && i <= 83 ? 0.0 : 1.0; }},
      {"whole weeks with partial weeks at both ends", "2018-03-07 12:00:00", "2018-03-27 11:59:59",
       [](std::uint32_t i) { return i >= 60 && i <= 83 ? 2.0 : 3.0; }},
      {"February of a leap year", "2020-02-01 00:00:00", "2020-02-29 23:59:59",
       [](std::uint32_t i) { return i >= 144 ? 5.0 : 4.0; }},
      {"a week across the leap day", "2020-02-26 00:00:00", "2020-03-03 23:59:59",
       [](std::uint32_t) { return 1.0; }},
      {"one hour, counted whole", "2018-03-06 07:30:00", "2018-03-06 07:45:00",
       [](std::uint32_t i) { return i == 55 ? 1.0 : 0.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeeklyFlowScaling occurrences;
    ASSERT_TRUE(occurrences.SetUserClasses(1));
    ASSERT_TRUE(occurrences.BuildHourOccurrenceTable(Period(c.start, c.end)));
    EXPECT_EQ(Table(occurrences, "UC1"), Week(c.expected));
  }

  WeeklyFlowScaling other;
  ASSERT_TRUE(other.SetFleetList({"Car"}));
  // Tables made from a fleet list are refused here.
  EXPECT_FALSE(
      other.BuildHourOccurrenceTable(Period("2018-03-04 00:00:00", "2018-03-17 23:59:59")));
  WeeklyFlowScaling unset;
  ASSERT_TRUE(unset.SetUserClasses(1));
  // An unset window fails and leaves the table at zeros.
  EXPECT_FALSE(unset.BuildHourOccurrenceTable(TimeWindow()));
  EXPECT_EQ(Table(unset, "UC1"), std::vector<double>(168, 0.0));
}

TEST(WeeklyProfileTest, ProfilesAdaptToTheDaysOfThePeriod) {
  const auto weekdayPeak = [](std::uint32_t i) { return IsWeekdayMorningPeak(i) ? 1.0 : 0.0; };
  struct Case {
    const char* name;
    PeriodMask profile;
    const char* start;
    const char* end;
    std::uint32_t code;
    double factor;
    std::function<double(std::uint32_t)> expected;
  };
  // Monday to Wednesday holds 3 of the profile's 5 days, so the factor is 5/3 and the table is
  // scaled by it. With none of the profile days present, code 3 moves the shape onto Saturday and
  // Sunday, 6 hours at 1/6 each. Code 0 leaves the table as it was.
  const Case cases[] = {
      {"every day in the period", WeekdaysMask | AMPeakMask, "2018-03-04 00:00:00",
       "2018-03-10 23:59:59", 1, 1.0, weekdayPeak},
      {"Monday to Wednesday", WeekdaysMask | AMPeakMask, "2018-03-05 00:00:00",
       "2018-03-07 23:59:59", 2, 5.0 / 3.0,
       [&](std::uint32_t i) { return weekdayPeak(i) * (5.0 / 3.0); }},
      {"a weekend", WeekdaysMask | AMPeakMask, "2018-03-10 00:00:00", "2018-03-11 23:59:59", 3, 0.0,
       [](std::uint32_t i) {
         const std::uint32_t day = i / 24;
         const std::uint32_t hour = i % 24;
         return (day == 0 || day == 6) && hour >= 7 && hour <= 9 ? 1.0 / 6.0 : 0.0;
       }},
      {"a Sunday profile and a Saturday", SundayMask | AMPeakMask, "2018-03-10 00:00:00",
       "2018-03-10 23:59:59", 0, 0.0, [](std::uint32_t i) { return i >= 7 && i <= 9 ? 1.0 : 0.0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WeeklyFlowScaling profile;
    ASSERT_TRUE(profile.SetUserClasses(1));
    ASSERT_TRUE(profile.SetProfileMask("UC1", c.profile));
    // Starts at -1 to prove the call writes the factor.
    double factor = -1.0;
    EXPECT_EQ(profile.AdaptProfileToPeriod("UC1", Period(c.start, c.end), factor), c.code);
    EXPECT_DOUBLE_EQ(factor, c.factor);
    const std::vector<double> values = Table(profile, "UC1");
    const std::vector<double> expected = Week(c.expected);
    for (std::size_t i = 0; i < values.size(); ++i)
      EXPECT_DOUBLE_EQ(values[i], expected[i]) << "week-hour " << i;
  }

  WeeklyFlowScaling profile;
  double factor = -1.0;
  // A missing table also gives code 0 with a factor of 0.
  EXPECT_EQ(profile.AdaptProfileToPeriod(
                "UC1", Period("2018-03-04 00:00:00", "2018-03-10 23:59:59"), factor),
            0U);
  EXPECT_EQ(factor, 0.0);
}

TEST(WeeklyProfileTest, AccumulateTableCopiesOneNamedTable) {
  WeeklyFlowScaling source;
  ASSERT_TRUE(source.SetFleetList({"Car", "HGV"}));
  ASSERT_TRUE(source.SetProfileMask("HGV", MondayMask | Hour08Mask));
  // Index 32 is Monday 08:00, so after multiplying, the HGV table holds 3.0 there.
  source.GetObject("HGV").Lock()->Multiply(3.0);

  WeeklyFlowScaling target;
  EXPECT_FALSE(target.AccumulateTable("HGV", source));
  ASSERT_TRUE(target.SetUserClasses(1));
  target.GetObject("UC1").Lock()->Fill(9.0);
  EXPECT_FALSE(target.AccumulateTable("Bus", source));
  // The name is matched without case, and the 9.0 fill is gone, so this copies values rather than
  // adding them.
  ASSERT_TRUE(target.AccumulateTable("hgv", source));
  EXPECT_EQ(Table(target, "UC1"), Week([](std::uint32_t i) { return i == 32 ? 3.0 : 0.0; }));
  // Fails here, where target has no table named Car.
  EXPECT_FALSE(source.AccumulateTable("Car", target));
}

TEST(WeeklyProfileTest, ReplacePositiveValuesTakesTheReferenceValues) {
  WeeklyFlowScaling reference;
  ASSERT_TRUE(reference.SetFleetList({"Ref"}));
  const StrongPtr<AnnualDataTable> values = reference.GetObject("Ref").Lock();
  // Reference values are 7 + index, so index 1 holds 8 and index 2 holds 9.
  for (std::uint32_t i = 0; i < 168; ++i) values->SetValueAt(i, 7.0 + i);

  WeeklyFlowScaling profile;
  EXPECT_FALSE(profile.ReplacePositiveValues(reference));
  ASSERT_TRUE(profile.SetUserClasses(2));
  const StrongPtr<AnnualDataTable> first = profile.GetObject("UC1").Lock();
  first->SetValueAt(1, 2.0);
  first->SetValueAt(2, 0.5);
  first->SetValueAt(3, -1.0);
  // Only values above zero are replaced by the reference value at the same index; 0 and -1 stay.
  ASSERT_TRUE(profile.ReplacePositiveValues(reference));
  EXPECT_EQ(first->ValueAt(0), 0.0);
  EXPECT_EQ(first->ValueAt(1), 8.0);
  EXPECT_EQ(first->ValueAt(2), 9.0);
  EXPECT_EQ(first->ValueAt(3), -1.0);
  EXPECT_EQ(Table(profile, "UC2"), std::vector<double>(168, 0.0));
  // An empty reference set fails.
  EXPECT_FALSE(profile.ReplacePositiveValues(WeeklyFlowScaling()));
}

}  // namespace
