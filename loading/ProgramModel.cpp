#include "loading/ProgramModel.h"

// In dependency order: the objects below may refer to those above.
Simulation GlobalSimulation;
Network GlobalNetwork;
Region GlobalRegion;
BaseTrafficTable GlobalBaseTrafficTable;
SimulationEventManager GlobalSimulationEventManager;
