#pragma once

// The period rules that sites, processes and process phases share: setting a
// period from its texts, the test against a parent period, the duration,
// moving a period in time, and the check of every child against its parent.

#include <cstdint>
#include <string>

#include "core/ErrorManager.h"
#include "core/PeriodMask.h"
#include "core/TimeWindow.h"

namespace region_periods {

// Start and End from date-time texts (a text that does not parse keeps the
// bound, a date outside the window's range unsets it), then the mask of the
// window.
void SetFromTexts(TimePeriod& period, const std::string& start, const std::string& end);

// Same base year, and Start and End within the parent's (equal bounds pass).
[[nodiscard]] bool LiesWithin(const TimeWindow& window, const TimeWindow& parent);

// End - Start in seconds.
[[nodiscard]] std::int32_t Duration(const TimeWindow& window);

// Whether both bounds are set and stay within [0, limit of the base year's
// range] when moved by `seconds`.
[[nodiscard]] bool CanShift(const TimeWindow& window, std::int64_t seconds);

// Moves Start and End by `seconds` (CanShift must hold) and rebuilds the mask.
void Shift(TimePeriod& period, std::int32_t seconds);

// The offset that moves the window's Start to the date-time `start`. False
// when the text does not give a moment of the window's range or the offset
// does not fit 32 bits.
[[nodiscard]] bool OffsetToStart(const TimeWindow& window, const std::string& start,
                                 std::int32_t& offset);

// Checks every child in `children` (a map of strong pointers) against the
// parent's `window`, in key order and also after a failure. Each child uses
// the parent's message handler (when there is one) for its own check only,
// and has none afterwards. True when every child passed.
template <class Map>
bool CheckEach(Map& children, MessageHandler handler, const TimeWindow& window) {
  bool passed = true;
  for (auto& entry : children) {
    auto& child = *entry.second;
    if (handler != nullptr) child.SetHandler(handler);
    if (!child.CheckPeriods(window)) passed = false;
    child.SetHandler(nullptr);
  }
  return passed;
}

}  // namespace region_periods
