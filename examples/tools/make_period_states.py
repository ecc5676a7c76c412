#!/usr/bin/env python3
"""Makes the hourly flow and speed states of every timetable period of a project.

EmitCalc and OutShape read, for each period of the timetable, one flow and one
speed state per hour of the week. No program of the tool chain writes them: a
user's traffic model hands them over. This script plays that model for the
example project, after FlowBuild and EventPlan have run.

Reads (paths under the project folder):
  TimeTable/Timetable.json        the periods, and the partial traffic states
                                  in force in each (EventPlan)
  BaseWeek/<day>_<time>_<fleet>.json
                                  the base week's flow states (FlowBuild); the
                                  day code of each weekday comes from the
                                  Day_Type of BaseInputs/Weekly_traffic.csv
  BaseWeek/Network.json           nodes, links and speed-flow curves
  BaseInputs/Region.csv           sites, phases, profiles, route and OD rows
  BaseInputs/Site_duplications.csv  copies of sites and processes, link moves
                                  (applied as EventPlan and EmitCalc apply them)
  BaseInputs/Simulation_settings.csv  the simulation window

Writes, for each period "Period_<ID>_<start>_<end>" of the timetable (start and
end as 14 digits, yyyymmddhhmmss):
  BaselineTraffic/<period>/<d>_<h>_F.json    baseline flows (veh/h)
  BaselineTraffic/<period>/<d>_<h>_S.json    baseline speeds (km/h)
  SiteActiveTraffic/<period>/<d>_<h>_F.json  baseline plus site flows
  SiteActiveTraffic/<period>/<d>_<h>_S.json  speeds of those flows
where d is the day of the week (0 = Sunday) and h the hour, for exactly the
clock hours that the period owns: a clock hour belongs to the period that
holds the earliest second of that hour that any period holds, the rule of
core/ClockHours.h that EmitCalc and OutShape count hours by. Earlier state
files of other hours in those folders are removed.

The model:
- baseline flows of an hour are the base week's flows of its day code and hour;
- a partial traffic state in force in a period adds, in each hour of its
  phase profile's days and hours, its value times its hourly multiplier (one
  over the number of such hours in the phase's window, as EventPlan computes
  it); route rows give link flows as they stand, OD rows are laid on the
  quickest free-flow path between their zones;
- speeds follow each link's speed-flow curve (COBA, BPR or centroid) at the
  link's flow in passenger-car units, for every fleet alike.

Usage: python3 examples/tools/make_period_states.py <project folder>
"""

import argparse
import copy
import csv
import datetime
import glob
import heapq
import json
import os
import re
import sys

BASE = datetime.datetime(2000, 1, 1)  # seconds count from here (a Saturday)
LIMIT = int((datetime.datetime(2050, 12, 31, 23, 59, 59) - BASE).total_seconds())
HOUR = 3600
TIME_FORMAT = "%Y-%m-%d %H:%M:%S"
DAY_CODES = {  # Sunday first
    "All": [0, 1, 2, 3, 4, 5, 6],
    "Single": [0, 0, 0, 0, 0, 0, 0],
    "WDay_WEnd": [1, 0, 0, 0, 0, 0, 1],
    "WDay_Sat_Sun": [2, 0, 0, 0, 0, 0, 1],
    "WDay_Fri_Sat_Sun": [3, 0, 0, 0, 0, 1, 2],
}
EVENT_INBOUND_START, EVENT_OUTBOUND_START = 21, 20


class InputError(Exception):
    pass


# ---- Times ---------------------------------------------------------------------


def seconds(text):
    """Seconds from 2000-01-01 00:00:00, -1 when the text is no date-time of the range."""
    try:
        value = int((datetime.datetime.strptime(text.strip(), TIME_FORMAT) - BASE).total_seconds())
    except ValueError:
        return -1
    return value if 0 <= value <= LIMIT else -1


def time_text(value):
    return (BASE + datetime.timedelta(seconds=value)).strftime(TIME_FORMAT)


def weekday(value):
    """0 = Sunday ... 6 = Saturday; 1 January 2000 was a Saturday."""
    return (value // 86400 + 6) % 7


def hour_of_day(value):
    return value % 86400 // HOUR


def clock_hour(value):
    return value - value % HOUR


def assign_clock_hours(periods):
    """The clock hours each period owns, as (first, last) hh:00:00 seconds or None.

    The rule and its tie handling are those of AssignClockHours in
    core/ClockHours.h and core/ClockHours.cpp: a clock hour belongs to the
    period that holds the earliest second of that hour that any period holds;
    periods are taken by start (the one listed first on equal starts), and a
    period without a valid window owns nothing and takes nothing from others.
    """
    spans = [None] * len(periods)
    order = sorted((i for i, (start, end) in enumerate(periods) if start >= 0 and end >= start),
                   key=lambda i: periods[i][0])
    latest_held = -1
    for i in order:
        start, end = periods[i]
        start_hour = clock_hour(start)
        first = clock_hour(latest_held) + HOUR if latest_held >= start_hour else start_hour
        last = clock_hour(end)
        spans[i] = (first, last) if last >= first else None
        latest_held = max(latest_held, end)
    return spans


def week_hours_of(span):
    """The (day, hour) pairs of the clock hours of a span, each once."""
    pairs = set()
    if span is not None:
        for moment in range(span[0], min(span[1], span[0] + 167 * HOUR) + 1, HOUR):
            pairs.add((weekday(moment), hour_of_day(moment)))
    return pairs


# ---- Period codes of the profiles (core/PeriodMask.cpp) -------------------------

DAY_NAMES = {"Sun": [0], "Mon": [1], "Tue": [2], "Wed": [3], "Thu": [4], "Fri": [5], "Sat": [6],
             "WDay": [1, 2, 3, 4, 5], "WEnd": [0, 6], "MonToThu": [1, 2, 3, 4], "Mon_Thu": [1, 2, 3, 4],
             "Week": list(range(7))}
HOUR_NAMES = {"AMPeak": [7, 8, 9], "PMPeak": [16, 17, 18], "InterPeak": list(range(10, 16)),
              "Interpeak": list(range(10, 16)), "BothPeaks": [7, 8, 9, 16, 17, 18],
              "DualPeaks": [7, 8, 9, 16, 17, 18], "12hDay": list(range(6, 18)),
              "12hNight": list(range(0, 6)) + list(range(18, 24)), "LDay": list(range(7, 19)),
              "LEve": [19, 20, 21, 22], "LNig": [23] + list(range(0, 7)), "18hDay": list(range(6, 24)),
              "6hNig": list(range(0, 6)), "24h": list(range(24))}
HOUR_NAMES.update({"%dh" % h: [h] for h in range(24)})


def parse_period_codes(text):
    """(days, hours) named by "+"-joined period codes, without regard to case."""
    days, hours = set(), set()
    for code in text.split("+"):
        code = code.strip().lower()
        day = next((v for k, v in DAY_NAMES.items() if k.lower() == code), None)
        hour = next((v for k, v in HOUR_NAMES.items() if k.lower() == code), None)
        if day is None and hour is None:
            raise InputError("Unknown period code '%s'!" % code)
        days |= set(day or [])
        hours |= set(hour or [])
    return days, hours


# ---- Files ---------------------------------------------------------------------


def read_rows(path):
    with open(path, newline="") as f:
        return [[field.strip() for field in row] for row in csv.reader(f) if row]


def nine_item_lines(items):
    lines = [",".join(items[i:i + 9]) for i in range(0, len(items), 9)]
    return [line + "," for line in lines[:-1]] + lines[-1:]


def state_text(header, fleets, pcu, links, cells, units, precision=4):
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
        ('"PCU_Values"', array(["%.*f" % (precision, pcu[f]) for f in fleets])),
        ('"Link_Count"', str(len(links))), ('"Links"', array(["%d_%d" % key for key in links])),
        ('"Data_Count"', str(len(data))), ('"Data"', array(data)),
    ]
    return "{\n" + ",\n".join("  %s: %s" % member for member in members) + "\n}\n"


def split_items(strings):
    return [item for item in "".join(strings).split(",") if item]


def read_state(path):
    """(document, fleets, PCU values by fleet, {link key: [values]}) of a state file."""
    with open(path) as f:
        doc = json.load(f)
    fleets = split_items(doc["Fleets"])
    pcu = dict(zip(fleets, (float(v) for v in split_items(doc.get("PCU_Values", [])))))
    links = [tuple(int(part) for part in key.split("_")) for key in split_items(doc["Links"])]
    values = [float(v) for v in split_items(doc["Data"])]
    width = len(fleets)
    rows = {key: values[i * width:(i + 1) * width] for i, key in enumerate(links)}
    return doc, fleets, pcu, rows


def base_week(project):
    """{(day code, time code): {fleet: {link: flow}}}, a header, the PCU values and the links."""
    week, header, pcu, links = {}, None, {}, set()
    for path in sorted(glob.glob(os.path.join(project, "BaseWeek", "*_*_*.json"))):
        parts = os.path.basename(path)[:-len(".json")].split("_", 2)
        if len(parts) != 3 or not parts[0].isdigit() or not parts[1].isdigit():
            continue
        doc, fleets, state_pcu, rows = read_state(path)
        header = header or doc
        links.update(rows)
        for column, fleet in enumerate(fleets):
            pcu.setdefault(fleet, state_pcu.get(fleet, 1.0))
            flows = week.setdefault((int(parts[0]), int(parts[1])), {}).setdefault(fleet, {})
            for key, values in rows.items():
                flows[key] = flows.get(key, 0.0) + values[column]
    return week, header, pcu, sorted(links)


def day_type(project):
    for row in read_rows(os.path.join(project, "BaseInputs", "Weekly_traffic.csv")):
        if row[0].lower() == "day_type" and len(row) > 1:
            return row[1]
    return "Single"


def simulation_window(project):
    window = {"start": -1, "end": -1}
    for row in read_rows(os.path.join(project, "BaseInputs", "Simulation_settings.csv")):
        if len(row) > 1 and row[0].lower() in window:
            window[row[0].lower()] = seconds(row[1])
    return window["start"], window["end"]


# ---- Network and speed-flow curves ------------------------------------------------


class Network:
    """Nodes, links and curves of BaseWeek/Network.json."""

    def __init__(self, path):
        with open(path) as f:
            doc = json.load(f)
        self.curves = {curve["Key"].lower(): curve for curve in doc["Cost_Curves"].get("Objects", [])}
        self.nodes = {node["ID1"]: node for node in doc["Nodes"].get("Objects", [])}
        self.links = {(link["ID1"], link["ID2"]): link for link in doc["Links"].get("Objects", [])}
        self.centroids = {key for key, node in self.nodes.items() if node["Node_Type"] == 0}
        self.out_links = {}
        for key in sorted(self.links):
            self.out_links.setdefault(key[0], []).append(key)

    def curve(self, key):
        return self.curves[self.links[key]["Cost_Curve"].lower()]

    def free_flow_cost(self, key):
        return curve_cost(self.curve(key), 0.0, self.links[key]["Length"])

    def quickest_path(self, origin, destination):
        """Links of the quickest free-flow path between two zones; it passes through no other zone."""
        if origin == destination:
            return []
        best, via, heap = {origin: 0.0}, {}, [(0.0, origin)]
        while heap:
            cost, node = heapq.heappop(heap)
            if cost > best[node] or node == destination:
                continue
            if node != origin and node in self.centroids:
                continue
            for key in self.out_links.get(node, []):
                total = cost + self.free_flow_cost(key)
                if total < best.get(key[1], float("inf")):
                    best[key[1]], via[key[1]] = total, key
                    heapq.heappush(heap, (total, key[1]))
        if destination not in via:
            raise InputError("No path from zone %d to zone %d!" % (origin, destination))
        path, node = [], destination
        while node != origin:
            path.append(via[node])
            node = via[node][0]
        return path[::-1]


def curve_speed(curve, flow):
    """km/h at a flow in passenger-car units, as the speed-flow curves give it."""
    kind = curve["Type"]
    if kind == "BPRFunction":
        return 3600.0 / (curve["Ta"] * (1.0 + 0.15 * (flow / curve["Ca"]) ** 4))
    if kind == "COBASimpleSpeed":
        m = curve["Lane_Count"] * 0.5 if curve["Dual"] else 1.0
        f1, f2 = curve["Free_Flow"] * m, curve["Capacity"] * m
        s0, s1, s2 = curve["Speed_0"], curve["Speed_1"], curve["Speed_2"]
        if flow <= f1:
            speed = s0 + (s1 - s0) * flow / f1
        elif flow <= f2:
            speed = s1 + (flow - f1) / (f2 - f1) * (s2 - s1)
        else:
            speed = s2 / ((flow - f2) * s2 / (8.0 * curve["Length"] * f2) + 1.0)
        return max(1.0, speed)
    return 0.0  # centroid connectors


def curve_cost(curve, flow, length):
    """Seconds over a link of the given length in metres."""
    if curve["Type"] == "BPRFunction":
        return curve["Ta"] * (1.0 + 0.15 * (flow / curve["Ca"]) ** 4) * length * 0.001
    if curve["Type"] == "COBASimpleSpeed":
        v = curve_speed(curve, flow) / 3.6
        return length / v if v > 0.0 else 99999999.99
    return 0.0


# ---- Region and site duplications -------------------------------------------------


def identifier(text):
    """A site, process or phase id as the tables read it: "NA" and non-numbers give 0."""
    try:
        return int(text) & 0xFFFF
    except ValueError:
        return 0


def same_word(text, word):
    return text.strip().lower() == word.lower()


class Window:
    def __init__(self, start, end):
        self.start, self.end = start, end

    def can_shift(self, offset):
        return (self.start >= 0 and self.end >= 0 and self.start + offset >= 0
                and self.end + offset <= LIMIT and self.start <= self.end)

    def shift(self, offset):
        self.start += offset
        self.end += offset


class State(Window):
    def __init__(self, fleet, outbound, start, end):
        super().__init__(start, end)
        self.fleet, self.outbound, self.values = fleet, outbound, []
        # The state's key keeps the window it was read with, also in a copy moved to another
        # start: the timetable names the copy's states by these times.
        self.key_times = (start, end)


class Phase(Window):
    def __init__(self, start, end):
        super().__init__(start, end)
        self.policies = {}  # (outbound, fleet) -> (days, hours)
        self.states = []


def windows_of(item):
    """Every window of a site or process, its own first."""
    found = [item]
    for process in getattr(item, "processes", {}).values():
        found += windows_of(process)
    for phase in getattr(item, "phases", {}).values():
        found += [phase] + phase.states
    return found


def shift_to_start(item, start_text):
    start = seconds(start_text)
    if start < 0:
        return False
    offset = start - item.start
    items = windows_of(item)
    if not all(window.can_shift(offset) for window in items):
        return False
    for window in items:
        window.shift(offset)
    return True


def read_region(path):
    """{site id: site} of the region table, each site with its processes, phases and states."""
    sites, states = {}, {}
    for number, row in enumerate(read_rows(path)[1:], start=2):
        row += ["NA"] * (12 - len(row))
        keyword = row[0].lower()
        site_id, process_id, phase_id = identifier(row[1]), identifier(row[2]), identifier(row[3])
        start, end = seconds(row[5]), seconds(row[6])
        site = sites.get(site_id)
        process = site.processes.get(process_id) if site else None
        phase = process.phases.get(phase_id) if process else None
        outbound = same_word(row[7], "Out")
        state_key = (site_id, process_id, phase_id, row[4], outbound, start, end)
        if keyword == "site" and site is None:
            site = sites[site_id] = Window(start, end)
            site.id, site.name, site.processes = site_id, row[4], {}
        elif keyword == "process" and site is not None and process is None:
            process = site.processes[process_id] = Window(start, end)
            process.id, process.phases = process_id, {}
        elif keyword == "phase" and process is not None and phase is None:
            process.phases[phase_id] = Phase(start, end)
        elif keyword == "profile" and phase is not None:
            days, hours = parse_period_codes(row[5])
            more_days, more_hours = parse_period_codes(row[6])
            phase.policies[(outbound, row[4])] = (days | more_days, hours | more_hours)
        elif keyword == "traffic" and phase is not None:
            state = states[state_key] = State(row[4], outbound, start, end)
            phase.states.append(state)
        elif keyword in ("od", "link"):
            if state_key not in states:
                raise InputError("%s line %d: link or OD row without its traffic line!" % (path, number))
            states[state_key].values.append((int(row[8]), int(row[9]), float(row[10]) if row[10] != "NA" else 0.0))
    return sites


def read_duplications(path):
    """The instructions of the site-duplication table in the order they are applied.

    As SiteDuplicator reads them: an id outside 0..65535 or a node that is no
    number leaves a line out, an incomplete line is left out, and of two lines
    with one key the first stays. The key puts every "Dup_Process" first and a
    "Duplicate" before the "PTS_Change" lines of the site it makes.
    """
    if not os.path.exists(path):
        return []
    instructions = {}
    for row in read_rows(path)[1:]:
        if len(row) != 10:
            raise InputError("%s: every line must have 10 fields!" % path)

        def number(column):
            value = int(row[column - 1]) if re.fullmatch(r"[+-]?\d+", row[column - 1]) else 0
            if not 0 <= value <= 0xFFFF:
                raise ValueError
            return value

        def node(column):
            text = row[column - 1]
            if text.upper() == "NA" or not text:
                return 0
            if not re.fullmatch(r"\d+", text):
                raise ValueError
            return int(text)

        word = row[0].lower()
        try:
            if word == "duplicate":
                item = {"type": word, "source": number(2), "site": number(3), "name": row[3], "start": row[4],
                        "node": node(6)}
                valid = item["source"] and item["site"] and item["source"] != item["site"]
                key = (item["site"], 0, 0)
            elif word == "dup_process":
                item = {"type": word, "site": number(2), "start": row[4], "source": number(7), "target": number(9)}
                valid = item["site"] and item["source"] and item["target"]
                key = (0, item["source"], 0)
            elif word == "pts_change":
                item = {"type": word, "site": number(3), "old": (node(7), node(8)), "new": (node(9), node(10))}
                valid = item["site"] and all(item["old"] + item["new"])
                key = (item["site"],) + item["old"]
            else:
                continue
        except ValueError:
            continue
        if valid and key not in instructions:
            instructions[key] = item
    return [instructions[key] for key in sorted(instructions)]


def apply_duplications(sites, instructions, network, simulation):
    """Edits the region as SiteDuplicator::DoProcessing does; a failing instruction stops the run."""
    for item in instructions:
        site = sites.get(item["site"])
        if item["type"] == "duplicate":
            source = sites.get(item["source"])
            if item["node"] not in network.nodes or source is None or site is not None:
                raise InputError("Cannot duplicate site %d into site %d!" % (item["source"], item["site"]))
            duplicate = copy.deepcopy(source)
            duplicate.id, duplicate.name = item["site"], "%s_%d" % (item["name"], item["site"])
            if (not shift_to_start(duplicate, item["start"])
                    or not simulation[0] <= duplicate.start <= duplicate.end <= simulation[1]):
                raise InputError("Cannot move site %d to '%s'!" % (item["site"], item["start"]))
            sites[duplicate.id] = duplicate
        elif item["type"] == "dup_process":
            source = site.processes.get(item["source"]) if site else None
            if source is None or item["target"] in site.processes:
                raise InputError("Cannot duplicate process %d of site %d!" % (item["source"], item["site"]))
            duplicate = copy.deepcopy(source)
            duplicate.id = item["target"]
            if (not shift_to_start(duplicate, item["start"]) or duplicate.end > simulation[1]
                    or not site.start <= duplicate.start <= duplicate.end <= site.end):
                raise InputError("Cannot move process %d of site %d to '%s'!" % (item["source"], item["site"],
                                                                               item["start"]))
            site.processes[duplicate.id] = duplicate
        else:
            if not all(node in network.nodes for node in item["old"] + item["new"]) or site is None:
                raise InputError("Cannot move the traffic of site %d off link %d_%d!" % ((item["site"],) + item["old"]))
            for process in site.processes.values():
                for phase in process.phases.values():
                    for state in phase.states:
                        state.values = [(item["new"] + (v,)) if (a, b) == item["old"] else (a, b, v)
                                        for a, b, v in state.values]


# ---- Hourly multipliers and site flows -----------------------------------------------


def occurrences(window):
    """{(day, hour): how often that hour of the week occurs in the window} (its first and last hour count)."""
    counts = {}
    if 0 <= window.start <= window.end:
        for moment in range(clock_hour(window.start), clock_hour(window.end) + 1, HOUR):
            pair = (weekday(moment), hour_of_day(moment))
            counts[pair] = counts.get(pair, 0) + 1
    return counts


def active_week_hours(phase, state, counts):
    """The hours of the week at which the state's profile is positive, fitted to the phase window."""
    if (state.outbound, state.fleet) not in phase.policies:
        raise InputError("No %s profile for fleet '%s'!" % ("Out" if state.outbound else "In", state.fleet))
    days, hours = phase.policies[(state.outbound, state.fleet)]
    if not hours:
        days = set()
    window_days = {day for day, _ in counts}
    if days and not days & window_days:
        # No profiled day lies in the window: the hours of the first profiled day after Sunday on
        # every day of the window (WeeklyFlowScaling::AdaptProfileToPeriod).
        if not [day for day in days if day >= 1]:
            return set()
        days = window_days
    return {(day, hour) for day in days for hour in hours}


def site_traffic(sites, network):
    """{(site, process, phase, fleet, outbound, start, end): (fleet, active week-hours, {link: hourly flow})}."""
    traffic = {}
    for site in sites.values():
        for process in site.processes.values():
            for phase_id, phase in process.phases.items():
                counts = occurrences(phase)
                for state in phase.states:
                    active = active_week_hours(phase, state, counts)
                    total = sum(counts.get(pair, 0) for pair in active)
                    multiplier = 1.0 / total if total > 0 else 0.0
                    links = {}
                    all_zones = all(a in network.centroids and b in network.centroids for a, b, _ in state.values)
                    for a, b, value in state.values:
                        route = network.quickest_path(a, b) if all_zones else [(a, b)]
                        for link in route:
                            links[link] = links.get(link, 0.0) + value * multiplier
                    key = (site.id, process.id, phase_id, state.fleet, state.outbound) + state.key_times
                    traffic[key] = (state.fleet, active, links)
    return traffic


def period_states(period, traffic):
    """The site traffic of the partial traffic states in force in a period."""
    found = []
    for event in period.get("Objects", []):
        if event.get("TypeID") not in (EVENT_INBOUND_START, EVENT_OUTBOUND_START):
            continue
        id1, id2 = event["ID1"], event["ID2"]
        start, end = [-1 if value == 0xFFFFFFFF else value for value in (id2 >> 32, id2 & 0xFFFFFFFF)]
        key = ((id1 >> 32) & 0xFFFF, (id1 >> 16) & 0xFFFF, id1 & 0xFFFF, event["Key"],
               event["TypeID"] == EVENT_OUTBOUND_START, start, end)
        if key not in traffic:
            raise InputError("Period %u holds a partial traffic state that the region lacks: %s!"
                             % (period["ID"], key))
        found.append(traffic[key])
    return found


# ---- Writing ---------------------------------------------------------------------------


def natural_key(text):
    """Case-insensitive, with runs of digits compared as numbers."""
    return [(0, int(part), "") if part.isdigit() else (1, 0, part.lower()) for part in re.split(r"(\d+)", text) if part]


def folder_name(period):
    start, end = seconds(period["Start"]), seconds(period["End"])
    if period["ID"] == 0 or start < 0 or end < start:
        return "UNDEFINED!"
    return "Period_%u_%s_%s" % (period["ID"], period["Start"].translate(str.maketrans("", "", ":- ")),
                               period["End"].translate(str.maketrans("", "", ":- ")))


def speeds_of(network, links, fleets, pcu, flows):
    rows = []
    for key, row in zip(links, flows):
        pcu_flow = sum(value * pcu.get(fleet, 1.0) for fleet, value in zip(fleets, row))
        rows.append([curve_speed(network.curve(key), pcu_flow)] * len(fleets))
    return rows


def clear_states(folder):
    for name in os.listdir(folder):
        if re.fullmatch(r"\d_\d{1,2}_[FS]\.json", name):
            os.remove(os.path.join(folder, name))


# The files of earlier steps, each with the program that makes it, in the order they run.
MADE_INPUTS = [
    (("BaseWeek", "Network.json"), "FlowBuild"),
    (("TimeTable", "Timetable.json"), "EventPlan"),
]


def check_made_inputs(project):
    """Fails before anything is read or written when the project or a file of an earlier step is missing."""
    if not os.path.isdir(project):
        raise InputError("Project folder '%s' not found!" % project)
    for parts, program in MADE_INPUTS:
        path = os.path.join(project, *parts)
        if not os.path.isfile(path):
            raise InputError("'%s' not found - run %s first." % (path, program))


def make_states(project):
    check_made_inputs(project)
    network = Network(os.path.join(project, "BaseWeek", "Network.json"))
    week, header, pcu, links = base_week(project)
    if not week:
        raise InputError("No base week states in %s - run FlowBuild first." % os.path.join(project, "BaseWeek"))
    fleets = sorted(pcu, key=natural_key)
    codes = DAY_CODES.get(day_type(project), DAY_CODES["Single"])
    inputs = os.path.join(project, "BaseInputs")
    sites = read_region(os.path.join(inputs, "Region.csv"))
    apply_duplications(sites, read_duplications(os.path.join(inputs, "Site_duplications.csv")), network,
                       simulation_window(project))
    traffic = site_traffic(sites, network)
    for fleet, _, _ in traffic.values():
        if fleet not in pcu:
            raise InputError("Site fleet '%s' has no base week state!" % fleet)
    with open(os.path.join(project, "TimeTable", "Timetable.json")) as f:
        periods = json.load(f)["Objects"]
    spans = assign_clock_hours([(seconds(p["Start"]), seconds(p["End"])) for p in periods])
    written = 0
    for period, span in zip(periods, spans):
        in_force = period_states(period, traffic)
        name = folder_name(period)
        hour_header = dict(header, Start=period["Start"], End=period["End"])
        for scenario in ("BaselineTraffic", "SiteActiveTraffic"):
            os.makedirs(os.path.join(project, scenario, name), exist_ok=True)
            clear_states(os.path.join(project, scenario, name))
        for day, hour in sorted(week_hours_of(span)):
            base = week.get((codes[day], hour), {})
            site = {}
            for fleet, active, flows in in_force:
                if (day, hour) in active:
                    fleet_links = site.setdefault(fleet, {})
                    for link, flow in flows.items():
                        fleet_links[link] = fleet_links.get(link, 0.0) + flow
            for scenario, extra in (("BaselineTraffic", {}), ("SiteActiveTraffic", site)):
                flows = [[base.get(f, {}).get(key, 0.0) + extra.get(f, {}).get(key, 0.0) for f in fleets]
                         for key in links]
                speeds = speeds_of(network, links, fleets, pcu, flows)
                folder = os.path.join(project, scenario, name)
                for kind, cells, units, key in (("F", flows, "veh", "Flows"), ("S", speeds, "km/h", "Speeds")):
                    with open(os.path.join(folder, "%d_%d_%s.json" % (day, hour, kind)), "w", newline="\n") as f:
                        f.write(state_text(dict(hour_header, Key=key), fleets, pcu, links, cells, units))
                    written += 1
    print("Wrote %d hourly states for %d period(s)." % (written, len(periods)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("project", help="the project folder (after FlowBuild and EventPlan)")
    args = parser.parse_args()
    try:
        make_states(args.project)
    except (InputError, OSError, KeyError, ValueError) as error:
        sys.exit("make_period_states: %s" % error)


if __name__ == "__main__":
    main()
