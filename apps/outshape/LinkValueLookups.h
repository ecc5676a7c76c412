#pragma once

// Look-ups of one link's values in a traffic state by the link's key text
// ("A_B"), for the hourly tables.

#include <string>

#include "network/TrafficState.h"

// The marker of a value that is not set.
inline constexpr double NotSetValue = 99999999.99;

// The cell of the link and fleet; 0.0 for a text that is not a link key;
// NotSetValue when the state has no data or lacks the link or the fleet.
[[nodiscard]] double GetLinkValue(const TrafficState& state, const std::string& linkKey,
                                  const std::string& fleet);
// The sum of the link's row over the fleet columns; 0.0 for a text that is
// not a link key, a link the state lacks or a state without fleets.
[[nodiscard]] double GetLinkTotal(const TrafficState& state, const std::string& linkKey);
// GetLinkTotal divided by the number of fleet columns.
[[nodiscard]] double GetLinkMean(const TrafficState& state, const std::string& linkKey);
