// The weekly traffic table (Weekly_traffic.csv): a header line of 13 fields,
// then keyword lines in any order. The first pass reads the table-level
// keywords and creates the periods; the second creates one action per
// "Entry" line. Lines are numbered from 1 at the first line after the header.

#include <memory>
#include <string>
#include <vector>

#include "assignment/BaseTrafficEntryManagerAllocationFunction.h"
#include "assignment/BaseTrafficTable.h"
#include "assignment/ScaledAssignmentEntry.h"
#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/NumberText.h"
#include "core/StringUtils.h"

namespace {

constexpr char Method[] = "ReadFromCSV";
constexpr std::uint32_t MinimumLineFields = 2;

bool IsKeyword(const std::string& field, const char* keyword) {
  return StringNaturalCompare(field.c_str(), keyword) == 0;
}

}  // namespace

bool BaseTrafficTable::ReadFromCSV(const std::string& path) {
  Clear();
  ClearMessages(AllLevels);
  ObjectCount = 0;

  const CSVTableFrame frame(
      *this, GetTypeName(), [this] { Clear(); }, LevelInfo, Method);
  FileParser parser;
  if (!frame.Open(parser, path)) return false;

  bool read = false;
  if (parser.ReadLine() <= 0) {
    Report(LevelError, Method, "Failed to read header line!");
  } else if (parser.ParseLine() <= 0) {
    Report(LevelError, Method, "Failed to parse header line!");
  } else if (parser.GetFieldCount() != HeaderFieldCount) {
    Report(LevelError, Method,
           FormatString("Header line contained %u fields, but %u fields were expected!",
                        parser.GetFieldCount(), HeaderFieldCount));
  } else {
    read = ReadTableLines(parser) && ReadEntryLines(parser);
  }
  // Both passes stop without a word where a read failed part way: the frame names the file.
  if (!read) static_cast<void>(frame.ReadToEnd(parser));
  parser.Close();
  if (read) return true;
  return frame.ClearAfterFailure();
}

bool BaseTrafficTable::ReadTableLines(FileParser& parser) {
  std::vector<std::string> fleets;
  std::uint32_t expectedFleets = 0;
  for (std::uint32_t line = 1; parser.ReadLine() > 0; ++line) {
    if (parser.ParseLine() <= 0) {
      Report(LevelError, Method, FormatString("Failed to parse line %u!", line));
      return false;
    }
    const std::uint32_t fieldCount = parser.GetFieldCount();
    if (fieldCount < MinimumLineFields) {
      Report(LevelError, Method,
             FormatString("Line %u contained %u fields, but at least %u fields were expected!",
                          line, fieldCount, MinimumLineFields));
      return false;
    }
    const std::string& keyword = parser.GetField(0);
    const std::string& value = parser.GetField(1);
    if (IsKeyword(keyword, "Day_Type")) {
      if (!SetDayType(ParseDayType(value))) {
        Report(LevelError, Method, FormatString("Failed to set day type from line %u!", line));
        return false;
      }
    } else if (IsKeyword(keyword, "Time_Type")) {
      if (!SetTimeType(ParseTimeType(value))) {
        Report(LevelError, Method, FormatString("Failed to set time type from line %u!", line));
        return false;
      }
    } else if (IsKeyword(keyword, "Start_Date")) {
      if (!Window.SetStartString(value)) {
        Report(LevelError, Method, FormatString("Failed to set period start from line %u!", line));
        return false;
      }
    } else if (IsKeyword(keyword, "End_Date")) {
      if (!Window.SetEndString(value)) {
        Report(LevelError, Method, FormatString("Failed to set period end from line %u!", line));
        return false;
      }
    } else if (IsKeyword(keyword, "Fleet_Count")) {
      if (!parser.GetFieldAsUnsigned(1, expectedFleets)) {
        Report(LevelError, Method,
               FormatString("Line %u, Invalid fleet count '%s'!", line, value.c_str()));
        return false;
      }
    } else if (IsKeyword(keyword, "Fleet")) {
      // The name becomes part of file names, the JSON fleet list and the
      // scaled actions' source keys.
      if (!IsValidFleetName(value)) {
        Report(LevelError, Method,
               FormatString("Line %u, Invalid fleet name '%s'!", line, value.c_str()));
        return false;
      }
      fleets.push_back(value);
    }
  }
  if (parser.HasReadFailed()) return false;

  bool complete = true;
  if (!Window.IsValid()) {
    Report(LevelError, Method, "Invalid time period!");
    complete = false;
  }
  if (fleets.empty()) {
    Report(LevelError, Method, "No fleets defined!");
    complete = false;
  }
  if (!complete) return false;
  const auto fleetLines = static_cast<std::uint32_t>(fleets.size());
  if (fleetLines != expectedFleets) {
    Report(LevelError, Method,
           FormatString("Fleet count (%u) does not match expected count (%u)!", fleetLines,
                        expectedFleets));
    return false;
  }
  if (!SetFleets(fleets)) {
    Report(LevelFatal, Method, "Failed to create fleet mappings!");
    return false;
  }
  if (!CreateTablePeriods()) {
    Report(LevelFatal, Method, "Failed to allocate memory for table periods!");
    return false;
  }
  return true;
}

bool BaseTrafficTable::ReadEntryLines(FileParser& parser) {
  parser.Rewind();
  if (parser.ReadLine() <= 0) return !parser.HasReadFailed();  // the header, read before
  for (std::uint32_t line = 1; parser.ReadLine() > 0; ++line) {
    if (parser.ParseLine() <= 0 || !IsKeyword(parser.GetField(0), "Entry")) continue;

    // A code whose digits do not fit 32 bits names no period (it must not read as code 0).
    std::int32_t day = 0;
    std::int32_t time = 0;
    const bool dayFits = parser.GetFieldAsInt(1, day);
    const bool timeFits = parser.GetFieldAsInt(2, time);
    StrongPtr<PeriodTrafficEntry> period;
    if (dayFits && timeFits && day >= 0 && time >= 0 &&
        static_cast<std::uint32_t>(day) < m_dayCodeCount &&
        static_cast<std::uint32_t>(time) < m_timeCodeCount) {
      period =
          FindObject(PeriodKey(static_cast<std::uint64_t>(day), static_cast<std::uint64_t>(time)))
              .Lock();
    }
    if (!period) {
      const std::string dayText =
          WholeNumberText(dayFits, static_cast<std::uint32_t>(day), parser.GetField(1));
      const std::string timeText =
          WholeNumberText(timeFits, static_cast<std::uint32_t>(time), parser.GetField(2));
      Report(LevelFatal, Method,
             FormatString("Line %u, Failed to access period with day code '%s' and time code '%s'!",
                          line, dayText.c_str(), timeText.c_str()));
      return false;
    }

    const std::string& fleetField = parser.GetField(3);
    const auto fleet = m_fleets.find(fleetField);
    if (fleet == m_fleets.end()) {
      Report(LevelFatal, Method,
             FormatString("Line %u, Fleet '%s' not found!", line, fleetField.c_str()));
      return false;
    }

    std::unique_ptr<BaseTrafficEntry> action = CreateEntryFromCode(parser.GetField(4));
    if (!action) {
      Report(
          LevelFatal, Method,
          FormatString("Line %u, Invalid action code '%s', or failed to allocate memory to action!",
                       line, parser.GetField(4).c_str()));
      return false;
    }
    if (!action->InitialiseFromCSV(parser.GetLine())) {
      // The entry's own message names the field it refused; the line number follows.
      AddMessages(action->Records.cbegin(), action->Records.cend());
      Report(LevelFatal, Method, FormatString("Line %u, Failed to initialise action entry!", line));
      return false;
    }
    // The action takes the table's spelling of its fleet, so that the names
    // of the files it writes and reads do not depend on the letter case of
    // a line (file names are case-sensitive here).
    // (A valid scaled action reads its own fleet's output.)
    action->Key = fleet->first;
    if (auto* scaled = dynamic_cast<ScaledAssignmentEntry*>(action.get()))
      scaled->SetUCID(fleet->first);
    if (!period->AddObject(action.release())) {
      Report(LevelFatal, Method,
             FormatString("Line %u, Failed to add action entry to period %d_%d!", line, day, time));
      return false;
    }
  }
  return !parser.HasReadFailed();
}
