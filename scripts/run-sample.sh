#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the tool chain on a
# fresh copy of the bundled example project (examples/Town).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${RTC_BUILD_DIR:-build}
cmake -S . -B "$build" -DRTC_BUILD_TESTS=OFF -DRTC_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"

mkdir -p sample
project=sample/Town
# A new project folder (an earlier one is emptied), then the example's input tables.
"$build/bin/DirSeed" -path sample -name Town -delete -nopause
rm -rf "$project/BaseInputs"
mkdir -p "$project/BaseInputs"
cp examples/Town/BaseInputs/* "$project/BaseInputs/"

"$build/bin/FlowBuild" -path "$project" -nopause
"$build/bin/EventPlan" -path "$project" -nopause
# The hourly traffic of every timetable period comes from outside the tool chain;
# for the example it is made from the base week.
python3 examples/tools/make_period_states.py "$project"
# The processed pollutant tables of the base data serve the example's fleets.
cp "$project"/BaseData/*_processed_fleets.json "$project/FleetPolTables/"
"$build/bin/EmitCalc" -path "$project" -pols '*' -nopause
"$build/bin/OutShape" -path "$project" -speedflow -ADMS -dumplinks -dumpnodes -dumpbounds -nopause

echo
echo "Project:             $(pwd)/$project"
echo "Base-week states:    $(pwd)/$project/BaseWeek (<day>_<hour>_<fleet>.json)"
echo "Network and table:   $(pwd)/$project/BaseWeek/Network.json, Base_traffic_table.json"
echo "Region and timetable: $(pwd)/$project/TimeTable/Region.json, Timetable.json"
echo "Hourly traffic:      $(pwd)/$project/BaselineTraffic, SiteActiveTraffic (Period_<ID>_<start>_<end>/)"
echo "Emissions and noise: $(pwd)/$project/Summary/summary.csv, BaselinePollution, SiteActivePollution"
echo "ADMS files, tables:  $(pwd)/$project/BaselineADMS, SiteActiveADMS"
