#include "loading/ProgramModel.h"

// In dependency order: the objects below may refer to those above.
Network GlobalNetwork;
TimePeriod SimulationPeriod;
Region GlobalRegion;
