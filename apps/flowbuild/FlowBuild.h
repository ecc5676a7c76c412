#pragma once

// FlowBuild's own links of its chain, after the loading steps: the base
// traffic processing and the two JSON writers of the BaseWeek folder.

// Runs the weekly table through a BaseTrafficProcessor; on success reports the
// elapsed time and the folder to look in for outputs, both at FINAL.
[[nodiscard]] bool DoProcessing();

// ProjectPath/BaseWeek/Base_traffic_table.json: the table with its periods and actions.
[[nodiscard]] bool WriteBaseTrafficTableToFile();
