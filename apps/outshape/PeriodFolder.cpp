/*
 * Turns a period sub-folder's name into its ID and time window, and lists an input folder's
 * sub-folders in sorted order so the period map can be built from them. SetFromName splits the
 * name on underscores and checks for the four-field "Period" form. It then reads each 14-digit
 * bound through ReadDateTime, which checks the digits, then the calendar date and clock, then the
 * window's range.
 */
#include "apps/outshape/PeriodFolder.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/FileParser.h"
#include "core/FileUtils.h"
#include "core/NumberText.h"
#include "core/StringConstants.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"

namespace {

// The length of YYYYMMDDhhmmss; text of any other length is rejected before any field is read.
constexpr std::size_t DateTimeDigits = 14;

// The seconds of a 14-digit date-time in the window; -1 when the text is not
// 14 digits, not a real date and time, or outside the window's range.
std::int32_t ReadDateTime(const std::string& text, const TimeWindow& window) {
  if (text.size() != DateTimeDigits || !std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      })) {
    return -1;
  }
  const std::string_view digits(text);
  const std::int32_t year = ReadLeadingInt32(digits.substr(0, 4));
  const std::int32_t month = ReadLeadingInt32(digits.substr(4, 2));
  const std::int32_t day = ReadLeadingInt32(digits.substr(6, 2));
  const std::int32_t hour = ReadLeadingInt32(digits.substr(8, 2));
  const std::int32_t minute = ReadLeadingInt32(digits.substr(10, 2));
  const std::int32_t second = ReadLeadingInt32(digits.substr(12, 2));
  // Digits alone would let through values such as hour 24 or minute 60, so each field is checked
  // here.
  if (!IsValidDate(day, month, year) || hour > 23 || minute > 59 || second > 59) return -1;
  const std::int32_t seconds =
      DateTimeToSeconds(hour, minute, second, day, month, year, window.BaseYear);
  // A real date outside the window's range, counted from its BaseYear, also gives -1, which leaves
  // that bound unset.
  return window.IsValidSeconds(seconds) ? seconds : -1;
}

}  // namespace

bool PeriodFolder::SetFromName() {
  // Reset first so that a name of another form never keeps the flag from an earlier call.
  HasPeriodName = false;
  if (Name.empty()) return Period.Window.IsValid();
  FileParser parser;
  parser.Separators = std::string("_");
  parser.SetLine(Name);
  parser.ParseLine();
  // A number whose digits do not fit 32 bits is no period's: the name is of another form.
  std::int32_t id = 0;
  // A name such as "Period_3_20230101000000_20230131235900" has four fields; any other shape
  // returns here before ID or window is touched.
  if (parser.GetFieldCount() != 4 || StringNaturalCompare(parser.GetField(0), "Period") != 0 ||
      !parser.GetFieldAsInt(1, id)) {
    return Period.Window.IsValid();
  }
  TimeWindow& window = Period.Window;
  // Each bound is read on its own, so one bad date leaves only Start or End at -1; IsValid then
  // fails and GetPeriodMapFault names which bound.
  window.Start = ReadDateTime(parser.GetField(2), window);
  window.End = ReadDateTime(parser.GetField(3), window);
  // ID and HasPeriodName are set even when a date is bad, so the map check reports the date rather
  // than the name.
  ID = id;
  HasPeriodName = true;
  return window.IsValid();
}

std::uint32_t ListSubFolders(std::vector<std::string>& folders, const std::string& folder) {
  folders.clear();
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return 0;
  // The error-code increment reports a failed step instead of throwing; the check after the loop
  // then answers 0 for a partly read folder.
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    std::error_code typeError;
    // An entry whose type cannot be read counts as no folder; typeError is kept apart so it does
    // not end the listing.
    if (entries->is_directory(typeError)) names.push_back(name);
  }
  if (error) return 0;
  std::sort(names.begin(), names.end());
  // The speed-flow listing folder ends with a separator: the names take no second one.
  for (const std::string& name : names) folders.push_back(JoinFolderAndName(folder, name));
  return static_cast<std::uint32_t>(folders.size());
}

std::string LastPathComponent(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}
