#pragma once

// The two factories of the table's action entries: by the three-letter
// action code of the weekly traffic table, and by the class name that the
// JSON form and the period's copy name them by.

#include <memory>
#include <string>

#include "assignment/BaseTrafficEntry.h"

// A new entry for an action code: "PRE", "FIX", "FWO", "INC", "BAS", "ZER" or
// "SCA", in any case. Null for "NA", any other text and a failed allocation.
[[nodiscard]] std::unique_ptr<BaseTrafficEntry> CreateEntryFromCode(const std::string& code);

// The allocation function of a period's entries: a new entry of the class
// named "ZeroAssignmentEntry", "ScaledAssignmentEntry",
// "PreloadAssignmentEntry", "FixedRouteAssignmentEntry",
// "BasicAssignmentEntry", "IncrementalAssignmentEntry" or
// "FrankWolfeAssignmentEntry" (any case); null for any other name.
struct BaseTrafficEntryManagerAllocationFunction {
  std::unique_ptr<BaseTrafficEntry> operator()(const std::string& typeName) const;
};
