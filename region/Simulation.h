#pragma once

// The simulation settings of a program: the simulation window, the switches
// that pick scale factors and outputs, the noise parameters and the file
// format of traffic states, read from the settings table
// (BaseInputs/Simulation_settings.csv).

#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "core/PeriodMask.h"
#include "core/StringConstants.h"

class FileParser;

class Simulation : public ErrorManager {
 public:
  // Every setting at its default; the window runs from 2000-01-01 00:00:00
  // to 2050-12-31 23:59:59 in base year 2000, the mask built from it.
  Simulation();

  // Overlays the settings table on the current values (keys that do not
  // occur keep theirs). Line errors stop the read with false; an unknown
  // key or file format only warns. After a complete read the window must
  // be valid (FATAL otherwise), and the year clamp widens it to whole
  // years when asked for.
  [[nodiscard]] bool ReadFromCSV(const std::string& path);

  bool Hourly_Outputs = false;
  bool Use_Annual_Scale_Factors = false;
  bool Use_Monthly_Scale_Factors = false;
  bool Use_Interpolation = false;
  bool Use_Year_Clamp = false;
  double Noise_Distance = 10.0;
  double Noise_Source = 0.2;
  double Noise_Receiver = 1.5;
  double Noise_Ground = 6.0;
  TimePeriod Period;
  // Filled by the fleet separation step.
  std::vector<std::string> BaselineFleets;
  std::vector<std::string> SiteFleets;
  // ".json", ".bin", or "UNDEFINED!" after a value that is neither.
  std::string Traffic_State_Format = JsonExtension;

 private:
  // One data line (at least two fields); false stops the read.
  bool ApplySetting(const FileParser& parser, std::uint32_t line);
  // Start or End from a date-time text; false, with a line error, when the
  // text is not a date-time inside the window's range.
  bool SetWindowBound(const std::string& text, bool start, std::uint32_t line);
  // Start to 1 January 00:00:00 of its year, End to 31 December 23:59:59 of
  // its year, and the mask rebuilt from the widened window.
  void ApplyYearClamp();
  void Report(const std::string& message, MessageLevel level);
};
