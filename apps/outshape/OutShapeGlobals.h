#pragma once

// OutShape's program-wide state: the option flags, the scenario folders that
// the folder steps set, the lists of the ADMS combinations, and OutShape's own
// model objects. The network and the simulation settings are the loading
// steps' GlobalNetwork and GlobalSimulation (loading/ProgramModel.h); the ADMS
// and traffic processors, which keep references to the network, are built by
// the processing steps that use them.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/outshape/ADMSSettings.h"
#include "apps/outshape/StaticADMSExport.h"
#include "emissions/PollutantUnitManager.h"
#include "loading/ProgramModel.h"

// ---- Options ----
extern bool DumpLinksRequested;
extern bool DumpNodesRequested;
extern bool DumpBoundsRequested;
extern bool IncludeConnectors;
extern bool LinksAsPolygons;
extern bool SpeedFlowRequested;
extern bool ADMSRequested;

// ---- Scenario folders (no trailing separator) ----
extern std::string BaseADMSOutputPath;
extern std::string SiteADMSOutputPath;
extern std::string BaseTrafficOutputPath;
extern std::string SiteTrafficOutputPath;
extern std::string BasePollutionInputPath;
extern std::string SitePollutionInputPath;
extern std::string BaseTrafficInputPath;
extern std::string SiteTrafficInputPath;

// ---- What the static ADMS files were written for; the hourly tables follow it ----
extern ADMSExportLists ADMSLists;

// ---- Model objects ----
// The units of the hourly ADMS tables, by ADMS pollutant name.
extern PollutantUnitManager ADMSPollutantUnits;
extern ADMSSettings OutShapeADMSSettings;
