// OutShape's own globals. None of them refers to another global while it is
// built or destroyed, so their order against the loading steps' model objects
// (loading/ProgramModel.cpp) does not matter.

#include "apps/outshape/OutShapeGlobals.h"

bool DumpLinksRequested = false;
bool DumpNodesRequested = false;
bool DumpBoundsRequested = false;
bool IncludeConnectors = false;
bool LinksAsPolygons = false;
bool SpeedFlowRequested = false;
bool ADMSRequested = false;

std::string BaseADMSOutputPath;
std::string SiteADMSOutputPath;
std::string BaseTrafficOutputPath;
std::string SiteTrafficOutputPath;
std::string BasePollutionInputPath;
std::string SitePollutionInputPath;
std::string BaseTrafficInputPath;
std::string SiteTrafficInputPath;

ADMSExportLists ADMSLists;

AtomicFileSet OutShapeTableFiles;

PollutantUnitManager ADMSPollutantUnits;
ADMSSettings OutShapeADMSSettings;
