/*
 * Builds a traffic entry from text by looking it up in one table whose rows pair a three-letter
 * action code, a class name and a maker function. Both factories go through MakeFirstMatch, which
 * walks the table in order and builds the first row whose chosen text compares equal to the input.
 * CreateEntryFromCode first turns NotAvailableString away, so it never reaches the table. A failed
 * allocation gives null instead of throwing.
 */
#include "assignment/BaseTrafficEntryManagerAllocationFunction.h"

#include <array>
#include <new>

#include "assignment/BasicAssignmentEntry.h"
#include "assignment/FixedRouteAssignmentEntry.h"
#include "assignment/FrankWolfeAssignmentEntry.h"
#include "assignment/IncrementalAssignmentEntry.h"
#include "assignment/PreloadAssignmentEntry.h"
#include "assignment/ScaledAssignmentEntry.h"
#include "assignment/ZeroAssignmentEntry.h"
#include "core/StringUtils.h"

namespace {

using EntryMaker = std::unique_ptr<BaseTrafficEntry> (*)();

// One instantiation per entry class, so that each table row can hold a plain function pointer.
template <class Entry>
std::unique_ptr<BaseTrafficEntry> Make() {
  return std::make_unique<Entry>();
}

// One row of the lookup table: the text that CreateEntryFromCode matches, the text that the
// allocation function matches, and the maker of that class.
struct EntryKind {
  const char* Code;
  const char* ClassName;
  EntryMaker Maker;
};

// In the order in which the class names are matched.
constexpr std::array<EntryKind, 7> EntryKinds = {{
    {"ZER", "ZeroAssignmentEntry", &Make<ZeroAssignmentEntry>},
    {"SCA", "ScaledAssignmentEntry", &Make<ScaledAssignmentEntry>},
    {"PRE", "PreloadAssignmentEntry", &Make<PreloadAssignmentEntry>},
    {"FIX", "FixedRouteAssignmentEntry", &Make<FixedRouteAssignmentEntry>},
    {"BAS", "BasicAssignmentEntry", &Make<BasicAssignmentEntry>},
    {"INC", "IncrementalAssignmentEntry", &Make<IncrementalAssignmentEntry>},
    {"FWO", "FrankWolfeAssignmentEntry", &Make<FrankWolfeAssignmentEntry>},
}};

template <class Select>
std::unique_ptr<BaseTrafficEntry> MakeFirstMatch(const std::string& text, Select select) {
  for (const EntryKind& kind : EntryKinds) {
    // `select` picks which column to compare, so one loop serves both factories.
    if (StringNaturalCompare(text.c_str(), select(kind)) != 0) continue;
    try {
      // Only the first matching row is ever built; a later row with the same text is never
      // reached.
      return kind.Maker();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<BaseTrafficEntry> CreateEntryFromCode(const std::string& code) {
  if (StringNaturalCompare(code.c_str(), NotAvailableString) == 0) return nullptr;
  return MakeFirstMatch(code, [](const EntryKind& kind) { return kind.Code; });
}

std::unique_ptr<BaseTrafficEntry> BaseTrafficEntryManagerAllocationFunction::operator()(
    const std::string& typeName) const {
  return MakeFirstMatch(typeName, [](const EntryKind& kind) { return kind.ClassName; });
}
