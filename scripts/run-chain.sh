#!/usr/bin/env bash
# Runs the five programs on a fresh copy of the bundled example project (examples/Town).
# Usage: run-chain.sh <folder of the built programs> <parent folder of the project>
# The project is <parent folder>/Town; an earlier one is emptied first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$1"
parent="$2"
project="$parent/Town"

mkdir -p "$parent"
# A new project folder, then the example's input tables.
"$bin/DirSeed" -path "$parent" -name Town -delete -nopause
rm -rf "$project/BaseInputs"
mkdir -p "$project/BaseInputs"
cp "$root"/examples/Town/BaseInputs/* "$project/BaseInputs/"

"$bin/FlowBuild" -path "$project" -nopause
"$bin/EventPlan" -path "$project" -nopause
# The hourly traffic of every timetable period comes from outside the tool chain;
# for the example it is made from the base week.
python3 "$root/examples/tools/make_period_states.py" "$project"
# The processed pollutant tables of the base data serve the example's fleets.
cp "$project"/BaseData/*_processed_fleets.json "$project/FleetPolTables/"
"$bin/EmitCalc" -path "$project" -pols '*' -nopause
"$bin/OutShape" -path "$project" -speedflow -ADMS -dumplinks -dumpnodes -dumpbounds -nopause
