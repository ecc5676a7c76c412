#pragma once

// What the ADMS files need beyond the network and the pollutant states: road
// geometry defaults, the grid of the source boundaries, the first-hour
// convention, the version line of each file type, a few fixed texts, the time
// window of the output and the mapping between ADMS and system pollutants.
// Read from the table ADMS_settings.csv of the project's input folder.

#include <cstdint>
#include <map>
#include <string>

#include "core/ErrorManager.h"
#include "core/PeriodMask.h"
#include "core/StringUtils.h"

using PollutantNameMap = std::map<std::string, std::string, StringNaturalSortCriterion>;

class ADMSSettings : public ErrorManager {
 public:
  // The ADMS pollutant names, the fixed keys of ADMSToPollutant.
  static constexpr const char* ADMSPollutantNames[] = {
      "NO2", "NOx", "VOC", "O3", "SO2", "PM2.5", "PM10", "CO", "BENZENE", "BUTADIENE", "TSP"};

  ADMSSettings();

  // Reads the settings table; the window is widened to whole calendar years
  // after a complete read. Reports on the object's own log.
  [[nodiscard]] bool ReadFromCSV(const std::string& path);

  // Takes the window and mask of a simulation period when its window is valid;
  // otherwise keeps Period as it is. Answers whether it took them.
  bool AdoptPeriod(const TimePeriod& period);

  bool Use_Vehicles = false;
  std::int32_t Start_Hour = 0;
  double Road_Width = 10.0;
  double Canyon_Height = 0.0;
  double Buffer_Zone = 0.0;
  double Desired_Grid = 50.0;
  TimePeriod Period;
  std::string EIT_Version_Header = "EITVersion1";
  std::string GPT_Version_Header = "GPTVersion1";
  std::string SPT_Version_Header = "SPTVersion1";
  std::string TFT_Version_Header = "TFTVersion1";
  std::string VGT_Version_Header = "VGTVersion2";
  std::string Emissions_Dataset = "Traffic dataset name | EFT v6.0.1 (2 VC)";
  std::string Emitter_Type = "Road";
  std::string Road_Type = "England (rural)";
  // ADMS pollutant -> system pollutant ("NA" for none).
  PollutantNameMap ADMSToPollutant;
  // System pollutant -> ADMS pollutant, for the mapped ones; a system
  // pollutant keeps the first ADMS name it was given.
  PollutantNameMap PollutantToADMS;

 private:
  // A line whose keyword is an ADMS pollutant name.
  void ApplyPollutantLine(std::uint32_t line, const std::string& admsName,
                          const std::string& value);
  // A setting line, its value as text, number, integer and flag; false when
  // the keyword names no setting.
  [[nodiscard]] bool ApplySettingLine(std::uint32_t line, const std::string& keyword,
                                      const std::string& text, double number, std::int32_t integer,
                                      bool flag);
  void WidenWindowToYears();
  void Report(MessageLevel level, const std::string& message);
};

// A name that can be used as one folder or file-name part below an output
// folder: not empty, not "." or "..", and without "/", "\" or ":".
[[nodiscard]] bool IsPlainOutputName(const std::string& name);
