#pragma once

// One timetable period found as a sub-folder of an input folder, named
// "Period_<ID>_<start>_<end>" with 14-digit date-times (YYYYMMDDhhmmss), and
// the folder listing that finds them.

#include <cstdint>
#include <string>
#include <vector>

#include "core/PeriodMask.h"

struct PeriodFolder {
  std::int32_t ID = 0;
  // The sub-folder's own name (the last component of its path).
  std::string Name;
  // Base year 2000; the default TimePeriod until SetFromName reads a window.
  TimePeriod Period;
  // Whether SetFromName found a name of the period form (its dates aside).
  bool HasPeriodName = false;

  // Reads ID and window from Name. A name of another form changes nothing
  // but HasPeriodName; a date-time part that is not 14 digits of a real date
  // and time leaves that bound unset. Answers whether the window is valid.
  bool SetFromName();
};

// The sub-folders of a folder (no names starting with "."), as folder + "/" +
// name, sorted by name. Clears the list first; answers the number listed, 0
// when the folder cannot be read.
std::uint32_t ListSubFolders(std::vector<std::string>& folders, const std::string& folder);

// The last component of a path ("/" or "\" separated).
[[nodiscard]] std::string LastPathComponent(const std::string& path);
