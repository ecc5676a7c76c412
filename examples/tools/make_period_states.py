#!/usr/bin/env python3
"""Makes the hourly flow and speed states of every timetable period of a project.

EmitCalc and OutShape read, for each period of TimeTable/Timetable.json, the
hourly states BaselineTraffic/<period>/<d>_<h>_F.json and _S.json (and the
same under SiteActiveTraffic), where <period> is "Period_<ID>_<start>_<end>"
and d is the day of the week (0 = Sunday), h the hour. No program of the tool
chain writes them: a user's traffic model hands them over. This script plays
that model for the example project:

- baseline flows of an hour are the base week's states that FlowBuild wrote
  into BaseWeek/ ("<day code>_<time code>_<fleet>.json", one fleet each),
  the day code taken from the weekly traffic table's Day_Type;
- site-active flows add, while a site's phase is active (its window, its
  profile's weekdays and hours), the phase's link volumes of Region.csv
  spread evenly over the phase's active hours, in the site fleet's column;
- speeds fall with the link's total flow from 50 km/h (30 km/h at least).

Only the hours that start inside a period are written (the hour 10:00 belongs
to the period that holds 10:00:00). Usage:

    python3 examples/tools/make_period_states.py <project folder>
"""

import csv
import datetime
import glob
import json
import os
import sys

DAY_CODES = {  # Sunday first
    "All": [0, 1, 2, 3, 4, 5, 6],
    "Single": [0, 0, 0, 0, 0, 0, 0],
    "WDay_WEnd": [1, 0, 0, 0, 0, 0, 1],
    "WDay_Sat_Sun": [2, 0, 0, 0, 0, 0, 1],
    "WDay_Fri_Sat_Sun": [3, 0, 0, 0, 0, 1, 2],
}
PROFILE_DAYS = {"WDay": {1, 2, 3, 4, 5}, "WEnd": {0, 6}, "All": {0, 1, 2, 3, 4, 5, 6}}
TIME_FORMAT = "%Y-%m-%d %H:%M:%S"


def weekday(moment):
    """0 = Sunday ... 6 = Saturday."""
    return (moment.weekday() + 1) % 7


def read_rows(path):
    with open(path, newline="") as f:
        return [row for row in csv.reader(f) if row]


def nine_item_lines(items):
    lines = [",".join(items[i:i + 9]) for i in range(0, len(items), 9)]
    return [line + "," for line in lines[:-1]] + lines[-1:]


def state_text(header, fleets, links, cells, units, precision=4):
    """A traffic state in the JSON form the tool chain reads and writes."""
    def array(values):
        return "[\n" + ",\n".join('    "%s"' % line for line in nine_item_lines(values)) + "\n  ]"
    data = ["%.*f" % (precision, value) for row in cells for value in row]
    members = [
        ('"Type"', '"TrafficState"'), ('"ID1"', "0"), ('"ID2"', "0"), ('"Key"', '"%s"' % header["Key"]),
        ('"Units"', '"%s"' % units), ('"Start"', '"%s"' % header["Start"]), ('"End"', '"%s"' % header["End"]),
        ('"Mask"', '"%s"' % header["Mask"]), ('"Base_Year"', str(header["Base_Year"])), ('"Default_Op"', "1"),
        ('"Precision"', str(precision)), ('"UseSci"', "false"), ('"Fleet_Count"', str(len(fleets))),
        ('"Fleets"', array(fleets)), ('"PCU_Count"', str(len(fleets))),
        ('"PCU_Values"', array(["%.*f" % (precision, 1.0)] * len(fleets))), ('"Link_Count"', str(len(links))),
        ('"Links"', array(["%d_%d" % key for key in links])), ('"Data_Count"', str(len(data))),
        ('"Data"', array(data)),
    ]
    return "{\n" + ",\n".join("  %s: %s" % member for member in members) + "\n}\n"


def read_state(path):
    """(header, fleets, {link key: [values]}) of a state file."""
    with open(path) as f:
        doc = json.load(f)
    fleets = [name for name in "".join(doc["Fleets"]).split(",") if name]
    links = [tuple(int(part) for part in key.split("_")) for key in "".join(doc["Links"]).split(",") if key]
    values = [float(v) for v in "".join(doc["Data"]).split(",") if v]
    width = len(fleets)
    rows = {key: values[i * width:(i + 1) * width] for i, key in enumerate(links)}
    return doc, fleets, rows


def base_week(project):
    """{(day code, time code): {fleet: {link: flow}}} and the common header and links."""
    week, header, links = {}, None, set()
    for path in glob.glob(os.path.join(project, "BaseWeek", "*_*_*.json")):
        parts = os.path.basename(path)[:-len(".json")].split("_", 2)
        if len(parts) != 3 or not parts[0].isdigit() or not parts[1].isdigit():
            continue
        doc, fleets, rows = read_state(path)
        header = header or doc
        links.update(rows)
        for column, fleet in enumerate(fleets):
            flows = week.setdefault((int(parts[0]), int(parts[1])), {}).setdefault(fleet, {})
            for key, values in rows.items():
                flows[key] = flows.get(key, 0.0) + values[column]
    return week, header, sorted(links)


def site_phases(project):
    """The site phases of Region.csv: window, profile days and hours, fleet and link volumes."""
    phases = {}
    for row in read_rows(os.path.join(project, "BaseInputs", "Region.csv"))[1:]:
        keyword, key = row[0], tuple(row[1:4])
        if keyword == "Phase":
            phases[key] = {"start": datetime.datetime.strptime(row[5], TIME_FORMAT),
                           "end": datetime.datetime.strptime(row[6], TIME_FORMAT),
                           "days": set(), "hours": set(), "links": {}, "fleet": None}
        elif keyword == "Profile" and key in phases:
            phases[key]["days"] |= PROFILE_DAYS.get(row[5], set())
            phases[key]["hours"] |= {int(h[:-1]) for h in row[6].split("+") if h.endswith("h")}
        elif keyword == "Link" and key in phases:
            phases[key]["fleet"] = row[4]
            link = (int(row[8]), int(row[9]))
            phases[key]["links"][link] = phases[key]["links"].get(link, 0.0) + float(row[10])
    for phase in phases.values():
        phase["active"] = set()
        moment = phase["start"].replace(minute=0, second=0)
        if moment < phase["start"]:
            moment += datetime.timedelta(hours=1)
        while moment <= phase["end"]:
            if weekday(moment) in phase["days"] and moment.hour in phase["hours"]:
                phase["active"].add(moment)
            moment += datetime.timedelta(hours=1)
    return [phase for phase in phases.values() if phase["active"] and phase["fleet"]]


def day_type(project):
    for row in read_rows(os.path.join(project, "BaseInputs", "Weekly_traffic.csv")):
        if row[0].lower() == "day_type" and len(row) > 1:
            return row[1]
    return "Single"


def main(project):
    fleets = sorted({row[1] for row in read_rows(os.path.join(project, "BaseInputs", "Fleets_sim_table.csv"))[1:]},
                    key=str.lower)
    week, header, links = base_week(project)
    if not week:
        sys.exit("No base week states in %s - run FlowBuild first." % os.path.join(project, "BaseWeek"))
    codes = DAY_CODES.get(day_type(project), DAY_CODES["Single"])
    phases = site_phases(project)
    with open(os.path.join(project, "TimeTable", "Timetable.json")) as f:
        periods = json.load(f)["Objects"]
    written = 0
    for period in periods:
        start = datetime.datetime.strptime(period["Start"], TIME_FORMAT)
        end = datetime.datetime.strptime(period["End"], TIME_FORMAT)
        name = "Period_%u_%s_%s" % (period["ID"], start.strftime("%Y%m%d%H%M%S"), end.strftime("%Y%m%d%H%M%S"))
        moment = start.replace(minute=0, second=0)
        if moment < start:
            moment += datetime.timedelta(hours=1)
        done = set()
        while moment <= end:
            day, hour = weekday(moment), moment.hour
            if (day, hour) not in done:  # a period longer than a week repeats its week
                done.add((day, hour))
                base = week.get((codes[day], hour), {})
                site = {}
                for phase in phases:
                    if moment in phase["active"]:
                        fleet_links = site.setdefault(phase["fleet"], {})
                        for link, volume in phase["links"].items():
                            fleet_links[link] = fleet_links.get(link, 0.0) + volume / len(phase["active"])
                for scenario, extra in (("BaselineTraffic", {}), ("SiteActiveTraffic", site)):
                    flows = [[base.get(f, {}).get(key, 0.0) + extra.get(f, {}).get(key, 0.0) for f in fleets]
                             for key in links]
                    speeds = [[max(30.0, 50.0 * (1.0 - sum(row) / 3000.0))] * len(fleets) for row in flows]
                    folder = os.path.join(project, scenario, name)
                    os.makedirs(folder, exist_ok=True)
                    hour_header = dict(header, Key="Flows", Start=period["Start"], End=period["End"])
                    for kind, cells, units in (("F", flows, "veh"), ("S", speeds, "km/h")):
                        with open(os.path.join(folder, "%d_%d_%s.json" % (day, hour, kind)), "w", newline="\n") as f:
                            f.write(state_text(dict(hour_header, Key="Flows" if kind == "F" else "Speeds"),
                                               fleets, links, cells, units))
                        written += 1
            moment += datetime.timedelta(hours=1)
    print("Wrote %d hourly states for %d period(s)." % (written, len(periods)))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
