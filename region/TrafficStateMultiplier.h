#pragma once

// What a process phase keeps per partial traffic state and direction to turn
// the state's values into hourly flows: the hourly multiplier and the counts
// it comes from.

#include <cstdint>
#include <string>
#include <vector>

struct TrafficStateMultiplier {
  // Whole weeks in the phase period.
  std::uint32_t WeekCount = 0;
  // Week-hours at which the state's fitted profile is above 0.
  std::uint32_t ActiveWeekHours = 0;
  // 1 / ActiveHours, or 0 when ActiveHours is not above 0.
  double HourlyMultiplier = 0.0;
  // Hours of the phase period in which the state's profile is positive.
  double ActiveHours = 0.0;
  // Covered parts of the first and the last, partial week of the period.
  double FirstWeekFraction = 0.0;
  double LastWeekFraction = 0.0;
  // Emptied by every update; nothing fills it.
  std::vector<double> Values;
  // The state's Key (equal to the map key).
  std::string Name;
};
