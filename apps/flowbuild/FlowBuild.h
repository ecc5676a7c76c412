#pragma once

// FlowBuild's own links of its chain, after the loading steps: the base
// traffic processing, the two JSON writers of the BaseWeek folder, and the
// end of a run that succeeded.

// Runs the weekly table through a BaseTrafficProcessor, then writes
// Network.json and Base_traffic_table.json (WriteNetworkToFile,
// WriteBaseTrafficTableToFile) and flushes the project folder to disk
// (FlushProjectFolder). Only when all of these succeeded does it report the
// elapsed time and the folder to look in for outputs, both at FINAL.
[[nodiscard]] bool DoProcessing();

// ProjectPath/BaseWeek/Base_traffic_table.json: the table with its periods and actions.
[[nodiscard]] bool WriteBaseTrafficTableToFile();
