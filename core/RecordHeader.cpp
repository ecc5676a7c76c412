/*
 * Implements the shared header helpers for records. One bounds a base year by the calendar years
 * of a window, one clamps a PCU value into the range 0 to 10, and one writes the JSON header
 * members in a fixed order.
 */
#include "core/RecordHeader.h"

std::uint32_t KeepYearInWindow(const TimeWindow& window, std::uint32_t year) {
  const auto startYear = static_cast<std::uint32_t>(window.GetDateTimeParts(window.Start).Year);
  const auto endYear = static_cast<std::uint32_t>(window.GetDateTimeParts(window.End).Year);
  // Caps at the end year, then raises to the start year. With a window from 2019 to 2021, year
  // 2030 gives 2021 and 2010 gives 2019. If the start year is after the end year, the start year
  // wins.
  const std::uint32_t capped = year <= endYear ? year : endYear;
  return startYear < capped ? capped : startYear;
}

double ClampPCUValue(double value) {
  if (value > 10.0) value = 10.0;
  if (!(value > 0.0)) value = 0.0;
  return value;
}

void WriteRecordHeader(JSONMemberWriter& writer, const ModelObject& record,
                       const std::string& units, UnitsPlace unitsPlace, const TimePeriod& period,
                       std::uint32_t baseYear, std::uint32_t defaultOp) {
  writer.String("Type", record.GetTypeName());
  writer.Uint64("ID1", record.ID1);
  writer.Uint64("ID2", record.ID2);
  writer.String("Key", record.Key);
  if (unitsPlace == UnitsPlace::BeforePeriod) writer.String("Units", units);
  writer.String("Start", period.Window.GetStartString());
  writer.String("End", period.Window.GetEndString());
  if (unitsPlace == UnitsPlace::AfterPeriod) writer.String("Units", units);
  writer.String("Mask", period.Mask.ToString());
  writer.Uint64("Base_Year", baseYear);
  writer.Uint64("Default_Op", defaultOp);
}
