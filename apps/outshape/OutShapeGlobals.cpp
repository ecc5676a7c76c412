// Every global of OutShape, constructed here in dependency order (the network
// and settings before the processors that keep references to them) and
// destroyed in the reverse order.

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

PollutantUnitManager ADMSPollutantUnits;
Network OutShapeNetwork;
Simulation OutShapeSimulation;
ADMSSettings OutShapeADMSSettings;
ADMSProcessor OutShapeADMSProcessor(OutShapeNetwork, OutShapeADMSSettings,
                                    [](const std::string& admsPollutant, ADMSValueFormat& format) {
                                      const StrongPtr<PollutantUnit> unit(ADMSPollutantUnits.FindObject(admsPollutant));
                                      if (!unit) return false;
                                      format = ADMSValueFormat{unit->Precision, unit->UseSci, unit->ScaleFactor};
                                      return true;
                                    });
SpeedFlowPostProcessor OutShapeSpeedFlowProcessor(OutShapeNetwork);
