/*
 * Builds the manager's fleets from a fleet table in which each line gives one vehicle type's
 * yearly shares for a fleet, then normalises every year of every fleet. Each CSV line either
 * creates a fleet, the first time its number is seen, or adds another element to the fleet found
 * by its key. The manager's handler is lent to a fleet only for the length of each call into it.
 * The checks run over the loaded fleets: vehicle types through each fleet, periods against a time
 * window with the first fleet as reference, and names against another table's list.
 */
#include "demand/FleetManager.h"

#include <memory>
#include <new>
#include <set>
#include <utility>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/NumberText.h"
#include "demand/VehicleManager.h"

namespace {

// The years of a fleet table: the model's 51-year range.
constexpr std::int32_t FirstYear = 2000;
constexpr std::int32_t LastYear = 2050;

// The calendar year of a second count of a window; -1 when it is not valid.
std::int32_t YearOf(const TimeWindow& window, std::int32_t seconds) {
  return window.GetDateTimeParts(seconds).Year;
}

}  // namespace

void FleetManager::Report(MessageLevel level, const char* method, const std::string& message) {
  AddMessage(message, level, "FleetManager", method);
}

// The fleet's handler is set back to null after the work returns, whether or not the manager has a
// handler, so no fleet holds one between calls; the work's result is handed back unchanged.
template <class Work>
auto FleetManager::WithHandler(Fleet& fleet, Work&& work) {
  if (Handler != nullptr) fleet.SetHandler(Handler);
  auto result = std::forward<Work>(work)();
  fleet.SetHandler(nullptr);
  return result;
}

bool FleetManager::ReadFromCSV(const std::string& fileName) {
  Clear();
  ClearMessages(AllLevels);

  // Every failure below goes through this frame, which records the message under the manager's
  // type name and runs the Clear callback on the fleets.
  const CSVTableFrame frame(
      *this, GetTypeName(), [this] { Clear(); }, LevelWarning);
  const auto fail = [&frame](MessageLevel level, const std::string& message) {
    return frame.Fail(level, message);
  };
  FileParser parser;
  if (!frame.OpenWithHeader(parser, fileName)) return false;

  const std::uint32_t headerFields = parser.GetFieldCount();
  const auto firstField = static_cast<std::uint32_t>(HeadFields);
  // An empty header makes the last field 0 instead of wrapping below zero; such a header then
  // fails as too short.
  const std::uint32_t lastField = headerFields == 0 ? 0 : headerFields - 1;
  std::int32_t firstYear = 0;
  std::int32_t lastYear = 0;
  const bool firstFits = parser.GetFieldAsInt(firstField, firstYear);
  const bool lastFits = parser.GetFieldAsInt(lastField, lastYear);
  const std::string tooShortHeader = FormatString(
      "Header line too short - only '%u' fields parsed, but should have at least 7!", headerFields);
  // Years are bounded before any count is derived from them; a last year so
  // far before the first that no field count follows is refused the same way,
  // and so is a year whose digits do not fit 32 bits (it must not read as 0).
  const auto outside = [](std::int32_t year) { return year < FirstYear || year > LastYear; };
  // With years 2015 and 2050 this is 2050 - 2015 + 6 + 1 = 42: six head fields plus 36 yearly
  // shares.
  const std::int32_t implied = lastYear - firstYear + HeadFields + 1;
  // The years are only checked once the header reaches the first-year field; a shorter header
  // falls through to the too-short message.
  if (headerFields > firstField &&
      (!firstFits || !lastFits || outside(firstYear) || outside(lastYear) || implied < 0))
    return fail(
        LevelError,
        FormatString("Invalid year range %s-%s in header line, years must lie "
                     "within %d-%d!",
                     WholeNumberText(firstFits, firstYear, parser.GetField(firstField)).c_str(),
                     WholeNumberText(lastFits, lastYear, parser.GetField(lastField)).c_str(),
                     FirstYear, LastYear));
  if (headerFields <= static_cast<std::uint32_t>(HeadFields))
    return fail(LevelError, tooShortHeader);
  const auto expected = static_cast<std::uint32_t>(implied);
  // Every data line is later held to this same count.
  if (headerFields != expected)
    return fail(LevelError, FormatString("Header line implied %u fields, but %u were parsed from "
                                         "the line!",
                                         expected, headerFields));

  std::set<std::uint32_t> seenFleetNumbers;
  // lineNumber counts data lines from 1, leaving out the header.
  for (std::uint32_t lineNumber = 1; parser.ReadLine() > 0; ++lineNumber) {
    if (parser.ParseLine() <= 0)
      return fail(LevelError, FormatString("Failed to parse line %u!", lineNumber));
    const std::uint32_t fieldCount = parser.GetFieldCount();
    // A line with fewer than seven fields, too short to hold even one share, gets its own message;
    // any other wrong count gets the mismatch message.
    if (fieldCount != expected) {
      if (fieldCount < static_cast<std::uint32_t>(HeadFields) + 1)
        return fail(LevelError,
                    FormatString("Line %u too short - only %u fields parsed, but should "
                                 "have at least 7!",
                                 lineNumber, fieldCount));
      return fail(LevelError, FormatString("Parsed %u fields from line %u, but expected %u fields!",
                                           fieldCount, lineNumber, expected));
    }

    // The fleet number becomes the unsigned ID1: a negative one, or one whose digits do not
    // fit 32 bits, would name another fleet.
    std::uint32_t fleetNumber = 0;
    if (!parser.GetFieldAsUnsigned(0, fleetNumber))
      return fail(LevelError, FormatString("Line %u, Invalid fleet number '%s'!", lineNumber,
                                           parser.GetField(0).c_str()));
    std::int32_t start = 0;
    std::int32_t end = 0;
    const bool startFits = parser.GetFieldAsInt(4, start);
    const bool endFits = parser.GetFieldAsInt(5, end);
    // Each line must repeat the header's years in fields 4 and 5, so every element of every fleet
    // read here spans the same years.
    if (!startFits || !endFits || start != firstYear || end != lastYear)
      return fail(
          LevelError,
          FormatString(
              "Either start (%s) or end (%s) year do not match those expected (%u-%u) at line %u!",
              WholeNumberText(startFits, static_cast<std::uint32_t>(start), parser.GetField(4))
                  .c_str(),
              WholeNumberText(endFits, static_cast<std::uint32_t>(end), parser.GetField(5)).c_str(),
              static_cast<std::uint32_t>(firstYear), static_cast<std::uint32_t>(lastYear),
              lineNumber));

    const std::string fleetKey = parser.GetField(1);
    // Only the first line with a given fleet number creates the fleet, taking its key from field 1
    // and its name from field 2.
    if (seenFleetNumbers.insert(fleetNumber).second) {
      std::unique_ptr<Fleet> fleet;
      try {
        fleet = std::make_unique<Fleet>();
      } catch (const std::bad_alloc&) {
        return fail(LevelFatal,
                    FormatString("Failed to allocate memory for new fleet '%s' at line %u!",
                                 fleetKey.c_str(), lineNumber));
      }
      fleet->ID1 = fleetNumber;
      fleet->ID2 = 0;
      fleet->Key = fleetKey;
      fleet->SetName(parser.GetField(2));
      // After release, the unique pointer no longer owns the fleet; it goes to AddObject as a raw
      // pointer.
      if (!AddObject(fleet.release()))
        return fail(LevelError, FormatString("Failed to add fleet '%s' to manager at line %u!",
                                             fleetKey.c_str(), lineNumber));
    }

    // The lookup is by key, not number, so a line with a known number whose key names no fleet
    // stops here.
    const StrongPtr<Fleet> fleet = FindObject(fleetKey).Lock();
    if (!fleet)
      return fail(LevelFatal, FormatString("Invalid pointer to fleet '%s' at line %u!",
                                           fleetKey.c_str(), lineNumber));

    // Fields 3 onward (vehicle key, first year, last year, shares) are rejoined with commas into
    // one element line, e.g. car,2015,2050,0.6,...
    std::string element;
    for (std::uint32_t i = 3; i < fieldCount; ++i) {
      if (i > 3) element += CommaSeparator;
      element += parser.GetField(i);
    }
    element += "\r\n";

    const bool initialised =
        WithHandler(*fleet, [&] { return fleet->InitialiseElementFromCSV(element); });
    if (!initialised)
      return fail(LevelError,
                  FormatString("Falied to initialise fleet '%s', element '%s', at line %u!",
                               fleetKey.c_str(), parser.GetField(3).c_str(), lineNumber));
  }
  // Normalisation runs only after the whole file is read, so shares that do not sum to 1 are
  // scaled rather than refused.
  if (!frame.ReadToEnd(parser)) return frame.ClearAfterFailure();
  return NormaliseAll();
}

bool FleetManager::NormaliseAll() {
  // Without fleets this fails with no message.
  if (Objects.empty()) return false;
  for (auto& entry : Objects) {
    Fleet& fleet = *entry.second;
    const AnnualDataTable* first = fleet.GetFirstElement();
    if (first == nullptr) {
      Report(LevelError, "NormaliseAll",
             FormatString("Failed to normalise fleet '%s'!", fleet.Key.c_str()));
      return false;
    }
    // The first element's years stand for the whole fleet; in a fleet read from CSV every element
    // shares them.
    const std::uint32_t startYear = first->GetStart();
    const std::uint32_t endYear = first->GetEnd();
    WithHandler(fleet, [&] {
      for (std::uint32_t year = startYear; year <= endYear; ++year)
        static_cast<void>(fleet.Normalise(year));
      return true;
    });
  }
  return true;
}

bool FleetManager::CheckFleets(const VehicleManager& vehicles) {
  ClearMessages(AllLevels);
  if (Objects.empty()) {
    Report(LevelError, "CheckFleets", "No fleets defined!");
    return false;
  }
  for (auto& entry : Objects) {
    Fleet& fleet = *entry.second;
    if (!WithHandler(fleet, [&] { return fleet.CheckFleet(vehicles); })) return false;
  }
  return true;
}

bool FleetManager::CheckPeriods(const TimeWindow& window) {
  const char* method = "CheckPeriods";
  ClearMessages(AllLevels);
  if (Objects.empty()) return false;

  // The first fleet's period replaces this reference before any comparison is made.
  TimeWindow reference(-1, -1, TimeWindow::DefaultBaseYear);
  bool first = true;
  for (const auto& entry : Objects) {
    const Fleet& fleet = *entry.second;
    const char* key = fleet.Key.c_str();
    const AnnualDataTable* element = fleet.GetFirstElement();
    // A fleet without elements gives -1 for both years, so it reports both messages and fails.
    const std::int32_t startYear =
        element == nullptr ? -1 : static_cast<std::int32_t>(element->GetStart());
    const std::int32_t endYear =
        element == nullptr ? -1 : static_cast<std::int32_t>(element->GetEnd());

    bool passed = true;
    if (startYear == -1) {
      Report(LevelError, method, FormatString("Invalid start year for fleet '%s'!", key));
      passed = false;
    }
    if (endYear == -1) {
      Report(LevelError, method, FormatString("Invalid end year for fleet '%s'!", key));
      passed = false;
    }
    if (!passed) return false;

    // The period runs from the first second of the first year to the last
    // second of the last year, so that a table ending in 2018 serves 2018.
    const TimeWindow period(
        DateTimeToSeconds(0, 0, 0, 1, 1, startYear, TimeWindow::DefaultBaseYear),
        DateTimeToSeconds(23, 59, 59, 31, 12, endYear, TimeWindow::DefaultBaseYear),
        TimeWindow::DefaultBaseYear);
    // The first fleet in key order sets the period that every later fleet must match year for
    // year.
    if (first) {
      reference = period;
      first = false;
    } else {
      // The reference years are recovered from its seconds, which give back the first fleet's
      // start and end years.
      const std::int32_t referenceStart = YearOf(reference, reference.Start);
      const std::int32_t referenceEnd = YearOf(reference, reference.End);
      if (startYear != referenceStart) {
        Report(LevelError, method,
               FormatString("Mis-matched start year %d for fleet '%s' - should be %d!", startYear,
                            key, referenceStart));
        passed = false;
      }
      if (endYear != referenceEnd) {
        Report(LevelError, method,
               FormatString("Mis-matched end year %d for fleet '%s' - should be %d!", endYear, key,
                            referenceEnd));
        passed = false;
      }
      if (!passed) return false;
    }

    // The window must use the default base year and lie inside the period: a period of 2015 to
    // 2050 covers a window within 2018, but not one that starts in 2014.
    if (window.BaseYear != TimeWindow::DefaultBaseYear || period.Start > window.Start ||
        window.End > period.End) {
      Report(LevelError, method,
             FormatString("Time period defined for fleet '%s' (%d - %d) does not fully cover the "
                          "required range (%d - %d)!",
                          key, YearOf(period, period.Start), YearOf(period, period.End),
                          YearOf(window, window.Start), YearOf(window, window.End)));
      return false;
    }
  }
  return true;
}

bool FleetManager::IsCompatibleWith(const std::vector<std::string>& names, bool strict) {
  // An empty name list or an empty manager fails without a message.
  if (Objects.empty() || names.empty()) return false;
  std::vector<std::string> keys;
  GetKeys(keys);

  bool compatible = true;
  if (strict) {
    // Strict comparison needs the same names in the same natural key order and the same count, so
    // a repeated name or an unnamed fleet fails.
    compatible = names == keys;
  } else {
    // Relaxed comparison ignores order, repeats and fleets that are not named; each name is
    // compared against every key.
    for (const std::string& name : names) {
      bool found = false;
      for (const std::string& key : keys) found = found || key == name;
      if (!found) {
        compatible = false;
        break;
      }
    }
  }
  if (!compatible)
    Report(LevelError, "IsCompatibleWith",
           strict ? "Fleet names not compatible (using strict comparison)!"
                  : "Fleet names not compatible (using relaxed comparison)!");
  return compatible;
}

bool FleetManager::ReadFromFile(const std::string& fileName) {
  Clear();
  ClearMessages(AllLevels);
  // Zeroed so that a count left from an earlier read does not carry into this one.
  ObjectCount = 0;
  FleetManagerJSONHandler<FleetManager> handler(this);
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return HasDeclaredCount();
}
