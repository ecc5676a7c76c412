#pragma once

// The steps of OutShape's chain that are its own: the scenario folders, the
// shapefile dumps, the static ADMS files, the hourly ADMS tables and the flow
// and speed tables. Each reports under ProgramName to ProgramLog and answers
// whether it succeeded.

// Reads BaseInputs/ADMS_settings.csv into the ADMS settings, whose window
// starts as the simulation's.
[[nodiscard]] bool LoadAndCheckADMSSettings();
// Reads BaseInputs/Pollutant_units_ADMS.csv into the ADMS units.
[[nodiscard]] bool LoadAndCheckADMSPollutantUnitManager();
// BaselineADMS and SiteActiveADMS under the project (the last level is created).
[[nodiscard]] bool CreateOutputDirectories();
// BaselineTraffic and SiteActiveTraffic under the project (the last level is created).
[[nodiscard]] bool CreateOutputTrafficDirectories();
// The scenario's pollution folder must exist and hold a sub-folder for every
// pollutant that feeds an ADMS pollutant (names matched exactly).
[[nodiscard]] bool CreateAndCheckInputPollutantDirectories(bool site);
// The scenario's traffic folder must exist.
[[nodiscard]] bool CreateAndCheckInputTrafficDirectories(bool site);
// "Links" (lines) or "Link_Polygons" in the project folder.
[[nodiscard]] bool DumpLinks(double scale, bool asPolygons);
// "Nodes" in the project folder.
[[nodiscard]] bool DumpNodes();
// The six static ADMS file types for both scenarios.
[[nodiscard]] bool ProcessStaticADMSFiles();
// The hourly ADMS emission tables of both scenarios, into OutShapeTableFiles.
[[nodiscard]] bool DoADMSProcessing();
// The flow and speed tables of both scenarios, into OutShapeTableFiles.
[[nodiscard]] bool DoTrafficProcessing();
// Puts every table of the run in place, after every other step has succeeded; an ERROR naming
// the table and the system's reason when one cannot be, and the old tables stay.
[[nodiscard]] bool CommitTableFiles();
