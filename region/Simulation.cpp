/*
 * Reads the simulation settings table on top of the defaults the constructor sets. ReadFromCSV
 * checks the header and the field count of each line, then hands each line to ApplySetting.
 * ApplySetting sets switches, clamped noise values or the traffic state format, or moves a window
 * bound through SetWindowBound. Each change to the window rebuilds Period.Mask so the two stay in
 * step. After a complete read the window must be valid, and the year clamp may then widen it to
 * whole years.
 */
#include "region/Simulation.h"

#include <cctype>
#include <cstdint>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"
#include "core/StringUtils.h"
#include "core/TimeWindow.h"

namespace {

constexpr char ClassName[] = "Simulation";
constexpr char ReadMethod[] = "ReadFromCSV";
// Only the key and the value are used, so extra fields are ignored. The header needs at least two
// fields as well.
constexpr std::uint32_t MinimumFieldCount = 2;

// The switches of the table are set only by the exact word TRUE, in any case.
bool IsTrueText(const std::string& text) {
  // For example, "true" and "True" set the switch, while "yes", "1" and " TRUE" clear it. A switch
  // listed with any other word becomes false rather than keeping its value.
  static constexpr char True[] = "TRUE";
  if (text.size() != sizeof(True) - 1) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != True[i]) return false;
  }
  return true;
}

// Above `upper` gives `upper`, then not above `lower` gives `lower`.
double ClampSetting(double value, double lower, double upper) {
  // The upper bound is applied first, then the lower. For example, a distance of 500 gives 300,
  // and 0 or a value that is not a number gives 1.0.
  if (value > upper) value = upper;
  if (value <= lower) value = lower;
  return value;
}

bool KeyIs(const std::string& key, const char* name) {
  return StringNaturalCompare(key.c_str(), name) == 0;
}

}  // namespace

Simulation::Simulation() {
  TimeWindow& window = Period.Window;
  // The start and end are converted with the window's own base year before the mask is built from
  // them.
  window.SetStart(DateTimeToSeconds(0, 0, 0, 1, 1, 2000, window.BaseYear));
  window.SetEnd(DateTimeToSeconds(23, 59, 59, 31, 12, 2050, window.BaseYear));
  Period.Mask.SetFromTimeWindow(window);
}

void Simulation::Report(const std::string& message, MessageLevel level) {
  AddMessage(message, level, ClassName, ReadMethod);
}

bool Simulation::ReadFromCSV(const std::string& path) {
  ClearMessages(AllLevels);
  const CSVTableFrame frame(*this, ClassName, nullptr, LevelInfo, ReadMethod);
  FileParser parser;
  if (!frame.Open(parser, path)) return false;

  if (parser.ReadLine() <= 0) {
    Report("Failed to read header line!", LevelError);
    return false;
  }
  if (parser.ParseLine() <= 0) {
    Report("Failed to parse header line!", LevelError);
    return false;
  }
  if (parser.GetFieldCount() < MinimumFieldCount) {
    Report(FormatString("Parsed %u fields from header line, but expected at least %u!",
                        parser.GetFieldCount(), MinimumFieldCount),
           LevelError);
    return false;
  }

  std::uint32_t line = 1;
  while (parser.ReadLine() > 0) {
    ++line;
    if (parser.ParseLine() <= 0) {
      Report(FormatString("Failed to parse line %u!", line), LevelError);
      return false;
    }
    if (parser.GetFieldCount() < MinimumFieldCount) {
      Report(FormatString("Line %u, Parsed %u fields, but expected at least %u!", line,
                          parser.GetFieldCount(), MinimumFieldCount),
             LevelError);
      return false;
    }
    if (!ApplySetting(parser, line)) return false;
  }
  // Decides from the state the parser was left in whether the loop ended cleanly.
  if (!frame.ReadToEnd(parser)) return false;

  const TimeWindow& window = Period.Window;
  if (!window.IsValid()) {
    Report(FormatString("Simulation period ['%s'-'%s'] is not valid!",
                        window.GetStartString().c_str(), window.GetEndString().c_str()),
           LevelFatal);
    return false;
  }
  // Runs only after the validity check, so the widening starts from a valid window.
  if (Use_Year_Clamp) ApplyYearClamp();
  return true;
}

bool Simulation::ApplySetting(const FileParser& parser, std::uint32_t line) {
  const std::string& key = parser.GetField(0);
  const std::string& value = parser.GetField(1);
  // Keys are matched with StringNaturalCompare. A key repeated later in the table overrides the
  // earlier value.
  if (KeyIs(key, "Use_Annual_Scale_Factors")) {
    Use_Annual_Scale_Factors = IsTrueText(value);
  } else if (KeyIs(key, "Use_Monthly_Scale_Factors")) {
    Use_Monthly_Scale_Factors = IsTrueText(value);
  } else if (KeyIs(key, "Use_Interpolation")) {
    Use_Interpolation = IsTrueText(value);
  } else if (KeyIs(key, "Use_Year_Clamp")) {
    Use_Year_Clamp = IsTrueText(value);
  } else if (KeyIs(key, "Hourly_Outputs")) {
    Hourly_Outputs = IsTrueText(value);
  } else if (KeyIs(key, "Start")) {
    return SetWindowBound(value, true, line);
  } else if (KeyIs(key, "End")) {
    return SetWindowBound(value, false, line);
  } else if (KeyIs(key, "Noise_Distance")) {
    // A value that is not a number reads as 0.0 before clamping. That gives 1.0 for distance, 0
    // for ground and 0.01 for receiver and source.
    Noise_Distance = ClampSetting(parser.GetFieldAsDouble(1, 0.0), 1.0, 300.0);
  } else if (KeyIs(key, "Noise_Ground")) {
    Noise_Ground = ClampSetting(parser.GetFieldAsDouble(1, 0.0), -6.0, 6.0);
  } else if (KeyIs(key, "Noise_Receiver")) {
    Noise_Receiver = ClampSetting(parser.GetFieldAsDouble(1, 0.0), 0.01, 50.0);
  } else if (KeyIs(key, "Noise_Source")) {
    Noise_Source = ClampSetting(parser.GetFieldAsDouble(1, 0.0), 0.01, 3.0);
  } else if (KeyIs(key, "Traffic_State_Format")) {
    // An unrecognised format still replaces the current one with UndefinedString. It only warns,
    // so the read goes on.
    if (KeyIs(value, "json")) {
      Traffic_State_Format = JsonExtension;
    } else if (KeyIs(value, "bin")) {
      Traffic_State_Format = BinExtension;
    } else {
      Traffic_State_Format = UndefinedString;
      Report(FormatString("Line %u, Unrecognised file format '%s'!", line, value.c_str()),
             LevelWarning);
    }
  } else {
    // Unknown keys warn and are skipped; only a bad date in SetWindowBound makes this method
    // return false.
    Report(FormatString("Line %u, Unrecognised keyword '%s'!", line, key.c_str()), LevelWarning);
  }
  return true;
}

bool Simulation::SetWindowBound(const std::string& text, bool start, std::uint32_t line) {
  // Set on a copy, so that a refused text leaves the bound as it was.
  TimeWindow window = Period.Window;
  const bool set = start ? window.SetStartString(text) : window.SetEndString(text);
  if (!set) {
    Report(FormatString(start ? "Line %u, Failed to set start date '%s'!"
                              : "Line %u, Failed to set end date '%s'!",
                        line, text.c_str()),
           LevelError);
    return false;
  }
  Period.Window = window;
  // The mask follows only a window that was accepted.
  Period.Mask.SetFromTimeWindow(Period.Window);
  return true;
}

void Simulation::ApplyYearClamp() {
  TimeWindow& window = Period.Window;
  // For example, Start 2010-06-15 and End 2012-03-01 become 2010-01-01 00:00:00 and 2012-12-31
  // 23:59:59.
  const std::int32_t startYear = window.GetDateTimeParts(window.Start).Year;
  const std::int32_t endYear = window.GetDateTimeParts(window.End).Year;
  window.SetStart(DateTimeToSeconds(0, 0, 0, 1, 1, startYear, window.BaseYear));
  window.SetEnd(DateTimeToSeconds(23, 59, 59, 31, 12, endYear, window.BaseYear));
  Period.Mask.SetFromTimeWindow(window);
}
