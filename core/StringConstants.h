#pragma once

// The 62 shared constant texts. They are character arrays, not
// std::string: constant-initialised, so every global model object of every
// translation unit can use them in its constructor, and they decay to
// `const char*` for `StringNaturalCompare`, `FormatString` ("%s") and
// `std::string` concatenation (ProjectPath + PathSeparator + LogFileName).

// Markers of the model.
inline constexpr char UndefinedString[] = "UNDEFINED!";
inline constexpr char NotAvailableString[] = "NA";
inline constexpr char CommaSeparator[] = ",";
inline constexpr char AllString[] = "All";

// Project sub-folders.
inline constexpr char BaseInputsDirectory[] = "BaseInputs";
inline constexpr char BaseWeekDirectory[] = "BaseWeek";
inline constexpr char BaseDataDirectory[] = "BaseData";
inline constexpr char BaseWeekSetupDirectory[] = "BaseWeek";
inline constexpr char TimeTableDirectory[] = "TimeTable";
inline constexpr char FleetPolTablesDirectory[] = "FleetPolTables";
inline constexpr char BaselineTrafficDirectory[] = "BaselineTraffic";
inline constexpr char SiteActiveTrafficDirectory[] = "SiteActiveTraffic";
inline constexpr char BaselinePollutionDirectory[] = "BaselinePollution";
inline constexpr char SiteActivePollutionDirectory[] = "SiteActivePollution";
inline constexpr char BaselineADMSDirectory[] = "BaselineADMS";
inline constexpr char SiteActiveADMSDirectory[] = "SiteActiveADMS";
inline constexpr char SummaryDirectory[] = "Summary";
inline constexpr char BinFilesDirectory[] = "BinFiles";  // used by no program
inline constexpr char JSONsDirectory[] = "JSONs";        // used by no program

// Units of traffic states.
inline constexpr char VehicleUnits[] = "veh";
inline constexpr char PCUUnits[] = "pcu";
inline constexpr char SecondsUnits[] = "secs";
inline constexpr char SpeedUnits[] = "km/h";

// File stems.
inline constexpr char FleetsFileName[] = "Fleets";
inline constexpr char LinksFileName[] = "Links";
inline constexpr char NodesFileName[] = "Nodes";
inline constexpr char SpeedFlowCurvesFileName[] = "Speed_flow_curves";
inline constexpr char VehiclesFileName[] = "Vehicles";
inline constexpr char WeeklyTrafficFileName[] = "Weekly_traffic";
inline constexpr char WeeklyScalingFileName[] = "Weekly_scaling";
inline constexpr char MonthlyScalingFileName[] = "Monthly_scaling";
inline constexpr char AnnualScalingFileName[] = "Annual_scaling";
inline constexpr char NetworkFileName[] = "Network";
inline constexpr char RegionFileName[] = "Region";
inline constexpr char SimulationSettingsFileName[] = "Simulation_settings";
inline constexpr char ADMSSettingsFileName[] = "ADMS_settings";
inline constexpr char TimetableFileName[] = "Timetable";
inline constexpr char BaseTrafficTableFileName[] = "Base_traffic_table";
inline constexpr char PollutantUnitsSummaryFileName[] = "Pollutant_units_summary";
inline constexpr char PollutantUnitsHourlyFileName[] = "Pollutant_units_hourly";
inline constexpr char PollutantUnitsADMSFileName[] = "Pollutant_units_ADMS";
inline constexpr char SiteDuplicationsFileName[] = "Site_duplications";

// Suffixes and whole file names.
inline constexpr char BaseTableSuffix[] = "_base_table.csv";  // used by no program
inline constexpr char SimTableSuffix[] = "_sim_table.csv";
inline constexpr char ProcessedFleetsSuffix[] = "_processed_fleets.json";
inline constexpr char SummaryFileName[] = "summary.csv";
inline constexpr char LogFileName[] = "log.txt";

// Extensions.
inline constexpr char ExeExtension[] = ".exe";  // used by no program
inline constexpr char BinExtension[] = ".bin";
inline constexpr char CsvExtension[] = ".csv";
inline constexpr char JsonExtension[] = ".json";
inline constexpr char TxtExtension[] = ".txt";  // used by no program
inline constexpr char EitExtension[] = ".eit";
inline constexpr char GptExtension[] = ".gpt";
inline constexpr char HfcExtension[] = ".hfc";
inline constexpr char SptExtension[] = ".spt";
inline constexpr char TftExtension[] = ".tft";
inline constexpr char VgtExtension[] = ".vgt";
inline constexpr char BdsExtension[] = ".bds";
inline constexpr char ShpExtension[] = ".shp";
inline constexpr char DbfExtension[] = ".dbf";

// Paths are joined with "/" on this platform; a "\" read from an input table is converted.
inline constexpr char PathSeparator[] = "/";
