#pragma once

// OutShape's program-wide state: the option flags, the scenario folders that
// the folder steps set, the lists of the ADMS combinations, and OutShape's own
// model objects. The network and the simulation settings are the loading
// steps' GlobalNetwork and GlobalSimulation (loading/ProgramModel.h); the ADMS
// and traffic processors, which keep references to the network, are built by
// the processing steps that use them, and write their tables into the one set
// of the run.

#include <cstdint>
#include <string>
#include <vector>

#include "apps/outshape/ADMSSettings.h"
#include "apps/outshape/StaticADMSExport.h"
#include "core/AtomicFileWriter.h"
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

// ---- The yearly flow, speed and ADMS tables of the run ----
// Written under temporary names by the table steps and put in place together by the last step
// of the chain, so that a run that fails anywhere leaves every table as it was before the run.
// Given up (the temporary files removed) when a table step fails, and otherwise when the program
// ends without committing it.
extern AtomicFileSet OutShapeTableFiles;

// ---- Model objects ----
// The units of the hourly ADMS tables, by ADMS pollutant name.
extern PollutantUnitManager ADMSPollutantUnits;
extern ADMSSettings OutShapeADMSSettings;
