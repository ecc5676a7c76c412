#pragma once

// The static ADMS source files of every scenario, fleet, pollutant and year:
// emission inventory, groups, source parameters, traffic flows, vertices and
// boundaries (with -dumpbounds also the bounds shapefile), each in the folder
// <scenario>/<pollutant>/<fleet>/<year>/ under the name <fleet>_<pollutant>_<year>.
// The fleet and pollutant lists built here are the ones the hourly tables use.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/outshape/ADMSSettings.h"
#include "network/Network.h"

// The combinations for which ADMS files are written.
struct ADMSExportLists {
  // Fleet names (with Use_Vehicles), then always "All".
  std::vector<std::string> Fleets;
  // System pollutants that have an ADMS name.
  std::vector<std::string> Pollutants;
  // Calendar years of the ADMS window, as decimal text.
  std::vector<std::string> Years;
  // Files of one type that one scenario receives.
  std::int32_t FileTotal = 0;
};

class StaticADMSExport {
 public:
  StaticADMSExport(const Network& network, const ADMSSettings& settings, ADMSExportLists& lists,
                   std::string baseFolder, std::string siteFolder, bool dumpBounds);

  // Builds the lists, then runs the six passes in order; stops at the first
  // that fails. Messages go to ProgramLog under ProgramName.
  [[nodiscard]] bool ProcessStaticADMSFiles();

  [[nodiscard]] bool ProcessEITFile();
  [[nodiscard]] bool ProcessGPTFile();
  [[nodiscard]] bool ProcessSPTFile();
  [[nodiscard]] bool ProcessTFTFile();
  [[nodiscard]] bool ProcessVGTFile();
  [[nodiscard]] bool ProcessBDSFile();

  // The three lists and the file total; false (lists as far as filled) when one stays empty.
  [[nodiscard]] bool BuildLists();

 private:
  template <class Writer, class BeforeYears, class AfterWrite>
  bool RunPass(const char* method, const char* extension, Writer& writer, BeforeYears&& beforeYears,
               AfterWrite&& afterWrite, bool withShapefiles);

  const Network& m_network;
  const ADMSSettings& m_settings;
  ADMSExportLists& m_lists;
  std::string m_baseFolder;
  std::string m_siteFolder;
  bool m_dumpBounds;
};

// The fleets of the per-fleet tables: refuses (ERROR under `method`, false) a
// fleet named "All", which is the all-fleet table, and a name that is not a
// plain folder or file-name part.
[[nodiscard]] bool CheckOutputFleetNames(const std::vector<std::string>& fleets,
                                         const char* method);
