/*
 * Builds a period's folder name from its ID and its window's start and end texts with their
 * separators stripped. MakePeriodFolderName checks HasPeriodFolderName first and gives
 * UndefinedString when that check fails.
 */
#include "emissions/PeriodFolderName.h"

#include <algorithm>

#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "region/SimulationEvent.h"

namespace {

// A date-time text without its separators: "2018-01-07 23:00:00" gives "20180107230000".
std::string DigitsOnly(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [](char c) { return c == ':' || c == '-' || c == ' '; }),
             text.end());
  return text;
}

}  // namespace

bool HasPeriodFolderName(const SimulationPeriod& period) {
  return period.ID > 0 && period.Period.Window.IsValid();
}

std::string MakePeriodFolderName(const SimulationPeriod& period) {
  if (!HasPeriodFolderName(period)) return UndefinedString;
  const TimeWindow& window = period.Period.Window;
  return FormatString("Period_%u_%s_%s", period.ID, DigitsOnly(window.GetStartString()).c_str(),
                      DigitsOnly(window.GetEndString()).c_str());
}
