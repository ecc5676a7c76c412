/*
 * Reads the ADMS settings table: a header line of at least two fields, then keyword and value
 * lines. A line whose keyword is one of the preset ADMS pollutant names goes to
 * ApplyPollutantLine, which keeps the two pollutant maps in step. Any other keyword goes to
 * ApplySettingLine, and an unknown one only warns. After the last line the output window is
 * widened to whole calendar years. The widening works on the window held at that moment, so a
 * period adopted later through AdoptPeriod stays as it was adopted.
 */
#include "apps/outshape/ADMSSettings.h"

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/StringConstants.h"
#include "core/TimeWindow.h"

namespace {

constexpr char ClassName[] = "ADMSSettings";
constexpr char ReadMethod[] = "ReadFromCSV";
constexpr std::uint32_t LeastFields = 2;

bool Matches(const std::string& a, const char* b) {
  return StringNaturalCompare(a.c_str(), b) == 0;
}

// Start or end of a window set through DateTimeToSeconds: -1 outside its range.
std::int32_t WindowSeconds(const TimeWindow& window, std::int32_t hour, std::int32_t minute,
                           std::int32_t day, std::int32_t month, std::int32_t year) {
  const std::int32_t seconds =
      DateTimeToSeconds(hour, minute, 0, day, month, year, window.BaseYear);
  return window.IsValidSeconds(seconds) ? seconds : -1;
}

// The whole number of a setting line's value: -1, which no whole-number setting takes, when its
// digits do not fit 32 bits (it must not read as 0).
std::int32_t WholeSettingValue(const FileParser& parser) {
  // Example: "42" gives 42, while "99999999999" does not fit 32 bits and gives -1, which
  // Start_Hour refuses, so that setting keeps its value.
  std::int32_t value = 0;
  return parser.GetFieldAsInt(1, value) ? value : -1;
}

}  // namespace

bool IsPlainOutputName(const std::string& name) {
  // The name is joined as one path part, so anything that could name the folder itself, its parent
  // or a deeper or other path is refused; "PM2.5" passes, "a/b" and "C:" fail.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

ADMSSettings::ADMSSettings() {
  TimeWindow& window = Period.Window;
  window.Start = WindowSeconds(window, 0, 0, 1, 1, 2000);
  // The end is checked the same way as the start: outside the window's range it becomes -1.
  const std::int32_t end = DateTimeToSeconds(23, 59, 59, 31, 12, 2050, window.BaseYear);
  window.End = window.IsValidSeconds(end) ? end : -1;
  Period.Mask.SetFromTimeWindow(window);
  // Every ADMS name starts unmapped; these keys are the only keywords that ReadFromCSV sends to
  // ApplyPollutantLine.
  for (const char* name : ADMSPollutantNames) ADMSToPollutant.emplace(name, NotAvailableString);
}

void ADMSSettings::Report(MessageLevel level, const std::string& message) {
  AddMessage(message, level, ClassName, ReadMethod);
}

bool ADMSSettings::AdoptPeriod(const TimePeriod& period) {
  if (!period.Window.IsValid()) return false;
  Period = period;
  return true;
}

bool ADMSSettings::ReadFromCSV(const std::string& path) {
  // Earlier messages are dropped so that the log describes only this read.
  ClearMessages(AllLevels);
  const CSVTableFrame frame(*this, ClassName, nullptr, LevelInfo, ReadMethod);
  FileParser parser;
  if (!frame.Open(parser, path)) return false;
  // A count of 0 or less is treated as a failure, so an empty file fails here.
  if (parser.ReadLine() <= 0) {
    Report(LevelError, "Failed to read header line!");
    return false;
  }
  if (parser.ParseLine() <= 0) {
    Report(LevelError, "Failed to parse header line!");
    return false;
  }
  if (parser.GetFieldCount() < LeastFields) {
    Report(LevelError, FormatString("Parsed %u fields from header line, but expected at least %u!",
                                    parser.GetFieldCount(), LeastFields));
    return false;
  }
  for (std::uint32_t line = 2; parser.ReadLine() > 0; ++line) {
    if (parser.ParseLine() <= 0) {
      Report(LevelError, FormatString("Failed to parse line %u!", line));
      return false;
    }
    if (parser.GetFieldCount() < LeastFields) {
      Report(LevelError, FormatString("Line %u, Parsed %u fields, but expected at least %u!", line,
                                      parser.GetFieldCount(), LeastFields));
      return false;
    }
    const std::string& keyword = parser.GetField(0);
    const auto pollutant = ADMSToPollutant.find(keyword);
    if (pollutant != ADMSToPollutant.end()) {
      ApplyPollutantLine(line, pollutant->first, parser.GetField(1));
    } else if (!ApplySettingLine(line, keyword, parser.GetField(1), parser.GetFieldAsDouble(1),
                                 WholeSettingValue(parser), parser.GetFieldAsBool(1))) {
      Report(LevelWarning,
             FormatString("Line %u, Unrecognised keyword '%s'!", line, keyword.c_str()));
    }
  }
  // A false answer here also skips the widening of the window.
  if (!frame.ReadToEnd(parser)) return false;
  WidenWindowToYears();
  return true;
}

void ADMSSettings::ApplyPollutantLine(std::uint32_t line, const std::string& admsName,
                                      const std::string& value) {
  // An unmapped (NotAvailableString) value still overwrites the ADMS name's entry below, but it
  // never adds anything to PollutantToADMS.
  const bool mapped = !Matches(value, NotAvailableString);
  // The name becomes a folder and a file-name part of every ADMS output.
  if (mapped && !IsPlainOutputName(value)) {
    Report(LevelWarning, FormatString("Line %u, Pollutant name '%s' is not a plain folder name and "
                                      "is ignored!",
                                      line, value.c_str()));
    return;
  }
  std::string& current = ADMSToPollutant[admsName];
  const std::string previous = current;
  current = value;
  // An earlier pair is never taken back: say so when a later line means to.
  if (!Matches(previous, NotAvailableString) && StringNaturalCompare(previous, value) != 0) {
    const auto earlier = PollutantToADMS.find(previous);
    if (earlier != PollutantToADMS.end() && StringNaturalCompare(earlier->second, admsName) == 0) {
      Report(LevelWarning,
             FormatString("Line %u, ADMS pollutant '%s' is mapped again, but pollutant "
                          "'%s' still feeds it!",
                          line, admsName.c_str(), previous.c_str()));
    }
  }
  if (!mapped) return;
  // emplace keeps the first pair. Example: NO2 maps to "X", then NOx maps to "X"; X still feeds
  // NO2, NOx gets the warning, yet ADMSToPollutant[NOx] still reads X.
  const auto inserted = PollutantToADMS.emplace(value, admsName);
  if (!inserted.second && StringNaturalCompare(inserted.first->second, admsName) != 0) {
    Report(LevelWarning,
           FormatString("Line %u, Pollutant '%s' already feeds ADMS pollutant '%s', so "
                        "no ADMS files are written for '%s'!",
                        line, value.c_str(), inserted.first->second.c_str(), admsName.c_str()));
  }
}

bool ADMSSettings::ApplySettingLine(std::uint32_t line, const std::string& keyword,
                                    const std::string& text, double number, std::int32_t integer,
                                    bool flag) {
  struct PositiveSetting {
    const char* Keyword;
    double ADMSSettings::*Member;
  };
  struct TextSetting {
    const char* Keyword;
    std::string ADMSSettings::*Member;
    bool RowField;  // written as one field of a comma-separated row
  };
  static constexpr PositiveSetting Numbers[] = {
      {"Road_Width", &ADMSSettings::Road_Width},
      {"Canyon_Height", &ADMSSettings::Canyon_Height},
      {"Buffer_Zone", &ADMSSettings::Buffer_Zone},
      {"Desired_Grid", &ADMSSettings::Desired_Grid},
  };
  static constexpr TextSetting Texts[] = {
      {"EIT_Version_Header", &ADMSSettings::EIT_Version_Header, false},
      {"GPT_Version_Header", &ADMSSettings::GPT_Version_Header, false},
      {"SPT_Version_Header", &ADMSSettings::SPT_Version_Header, false},
      {"TFT_Version_Header", &ADMSSettings::TFT_Version_Header, false},
      {"VGT_Version_Header", &ADMSSettings::VGT_Version_Header, false},
      {"Emissions_Dataset", &ADMSSettings::Emissions_Dataset, false},
      {"Road_Type", &ADMSSettings::Road_Type, true},
      {"Emitter_Type", &ADMSSettings::Emitter_Type, true},
  };

  if (Matches(keyword, "Use_Vehicles")) {
    Use_Vehicles = flag;
    return true;
  }
  for (const PositiveSetting& setting : Numbers) {
    if (!Matches(keyword, setting.Keyword)) continue;
    // A value not above 0 leaves the default, but the keyword still counts as known, so no
    // unrecognised-keyword warning follows.
    if (number > 0.0) this->*setting.Member = number;
    return true;
  }
  if (Matches(keyword, "Start_Hour")) {
    // Only 0 or 1 are taken; -1 from WholeSettingValue and any other number keep the current
    // Start_Hour.
    if (integer == 0 || integer == 1) Start_Hour = integer;
    return true;
  }
  for (const TextSetting& setting : Texts) {
    if (!Matches(keyword, setting.Keyword)) continue;
    // An empty value keeps the default text.
    if (text.empty()) return true;
    // A quoted value holding the separator would add a field to every row.
    if (setting.RowField && text.find(CommaSeparator) != std::string::npos) {
      Report(LevelWarning,
             FormatString("Line %u, Value '%s' of '%s' holds the field separator '%s' "
                          "and is ignored!",
                          line, text.c_str(), setting.Keyword, CommaSeparator));
      return true;
    }
    this->*setting.Member = text;
    return true;
  }
  // False makes ReadFromCSV warn about an unrecognised keyword.
  return false;
}

void ADMSSettings::WidenWindowToYears() {
  TimeWindow& window = Period.Window;
  if (!window.IsValid()) return;
  // Example: a window from some day of year A to some day of year B becomes 00:00 on 1 January of
  // A through 23:59 on 31 December of B; an invalid window is left alone.
  const std::int32_t firstYear = window.GetDateTimeParts(window.Start).Year;
  const std::int32_t lastYear = window.GetDateTimeParts(window.End).Year;
  window.Start = WindowSeconds(window, 0, 0, 1, 1, firstYear);
  // 23:59:00, not 23:59:59: the last period of a year ends on a whole minute.
  window.End = WindowSeconds(window, 23, 59, 31, 12, lastYear);
}
