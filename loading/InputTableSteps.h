#pragma once

// The start-up steps that load the user's input tables from the project's
// BaseInputs folder into the program's network and check them against each
// other. Each step takes no arguments, reports under ProgramName and its own
// name, lends the program's message handler to the objects it fills while
// it runs, and answers false (after its FATAL line, or the checked object's
// own messages) when the chain must stop. They run in the order below.

// BaseInputs/Simulation_settings.csv into the simulation settings; the
// reader reports its own failures.
[[nodiscard]] bool LoadAndCheckSimulationSettings();

// BaseInputs/Vehicles_sim_table.csv into the network's vehicles.
[[nodiscard]] bool LoadAndCheckVehicles();

// BaseInputs/Fleets_sim_table.csv into the network's fleets, then checked
// against the vehicles and the simulation window.
[[nodiscard]] bool LoadAndCheckFleets();

// BaseInputs/Speed_flow_curves.csv into the network's curves.
[[nodiscard]] bool LoadAndCheckSpeedFlowCurves();

// BaseInputs/Nodes.csv, or Nodes.shp with UseShapefiles.
[[nodiscard]] bool LoadAndCheckNodes();

// BaseInputs/Links.csv, or Links.shp with UseShapefiles; then every link is
// bound to its curve and nodes, and its end points are checked against the
// node positions.
[[nodiscard]] bool LoadAndCheckLinks();

// The network's own tables in the order above: vehicles, fleets, speed-flow
// curves, nodes and links; stops at the first step that fails.
[[nodiscard]] bool LoadAndCheckNetworkTables();

// BaseInputs/Weekly_scaling.csv, Monthly_scaling.csv and Annual_scaling.csv,
// in that order, each of whose fleets must be the fleet table's.
[[nodiscard]] bool LoadAndCheckScalings();
