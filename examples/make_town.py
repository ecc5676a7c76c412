#!/usr/bin/env python3
"""Writes the input tables of the bundled example project "Town".

A small town on a 4 x 3 grid of junctions with a dual-carriageway main road
through its middle row, single-carriageway streets above and below it, and
cross streets with BPR curves; four zones (west, east, north, south) joined
to the grid by connectors. Three fleets: everyday traffic ("Baseline"),
lorries and buses ("HGV") and the lorries of the quarry ("Site_HGV").

Usage: python3 examples/make_town.py [--out FOLDER]

Writes every table of the example's BaseInputs folder into FOLDER (by default
examples/Town/BaseInputs beside this script); the vehicle and pollutant unit
tables are copied from data/BaseData.
"""

import argparse
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "Town", "BaseInputs")
DATA = os.path.join(HERE, "..", "data", "BaseData")

YEAR = 2021
ORIGIN_X, ORIGIN_Y = 431000.0, 386000.0
SPACING_X, SPACING_Y = 600.0, 500.0
ROWS, COLS = 3, 4
FLEETS = ["Baseline", "HGV", "Site_HGV"]
ZONES = [1, 2, 3, 4]


def write(name, lines):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


def junction(row, col):
    return row * 10 + col


def position(node):
    return NODES[node][2], NODES[node][3]


# ---- Nodes -----------------------------------------------------------------
NODES = {}
for r in range(1, ROWS + 1):
    for c in range(1, COLS + 1):
        NODES[junction(r, c)] = ("J%d" % junction(r, c), "Junction",
                                 ORIGIN_X + (c - 1) * SPACING_X, ORIGIN_Y + (ROWS - r) * SPACING_Y)
ZONE_LINKS = {1: junction(2, 1), 2: junction(2, 4), 3: junction(1, 2), 4: junction(3, 3)}
ZONE_NAMES = {1: "West", 2: "East", 3: "North", 4: "South"}
ZONE_OFFSETS = {1: (-400.0, 0.0), 2: (400.0, 0.0), 3: (0.0, 400.0), 4: (0.0, -400.0)}
for zone, node in ZONE_LINKS.items():
    x, y = NODES[node][2], NODES[node][3]
    dx, dy = ZONE_OFFSETS[zone]
    NODES[zone] = (ZONE_NAMES[zone], "Centroid", x + dx, y + dy)

# ---- Links -----------------------------------------------------------------
# (A, B, type, curve, pollutant road type)
LINKS = []


def both_ways(a, b, kind, curve, road):
    LINKS.append((a, b, kind, curve, road))
    LINKS.append((b, a, kind, curve, road))


for r in range(1, ROWS + 1):
    for c in range(1, COLS):
        if r == 2:
            both_ways(junction(r, c), junction(r, c + 1), "Link", "R4DM", "Urban")
        else:
            both_ways(junction(r, c), junction(r, c + 1), "Link", "U2SA", "Urban")
for c in range(1, COLS + 1):
    for r in range(1, ROWS):
        curve = {1: "BPR1", 2: "BPR2", 3: "BPR2", 4: "R2SA"}[c]
        road = "Rural" if c == 4 else "Urban"
        both_ways(junction(r, c), junction(r + 1, c), "Link", curve, road)
for zone, node in ZONE_LINKS.items():
    both_ways(zone, node, "Connector", "CENT", "All")
LINKS.sort(key=lambda link: (link[0], link[1]))


def main():
    global OUT
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=OUT, metavar="FOLDER",
                        help="folder the tables are written into (default: %(default)s)")
    OUT = parser.parse_args().out
    os.makedirs(OUT, exist_ok=True)

    write("Nodes.csv", ["ID,Name,Type,X,Y"] +
          ["%d,%s,%s,%.1f,%.1f" % (n, v[0], v[1], v[2], v[3]) for n, v in sorted(NODES.items())])
    write("Links.csv", ["A_Node,B_Node,Type,Cost_Curve,Pol_Type,Length,Gradient"] +
          ["%d,%d,%s,%s,%s,0,Flat" % (a, b, kind, curve, road) for a, b, kind, curve, road in LINKS])
    write("Speed_flow_curves.csv", [
        "Type,ID1,ID2,Key,Name,Speed_0,Speed_1,Speed_2,Free_Flow,Capacity,Power,Length,Lane_Width,Lane_Count,Dual",
        "COBA,3,1,R4DM,Main_road_dual,80,70,35,1000,1800,3.85,16,3.65,4,TRUE",
        "COBA,10,1,R2SA,Rural_single,87,71.5,45,880,1640,3.5,8,3.65,2,FALSE",
        "COBA,20,2,U2SA,Town_street,48,40,20,500,900,2.0,4,3.25,2,FALSE",
        "BPR,40,0,BPR1,Cross_street,72,700,0,0,0,0,0,0,0,0",
        "BPR,41,0,BPR2,Residential,90,450,0,0,0,0,0,0,0,0",
        "CENT,31,5,CENT,Centroid,0,0,0,0,0,0,0,0,0,0",
    ])

    # Vehicles and pollutant units as the base data has them; fleets made of them.
    for name in ("Vehicles_sim_table.csv", "Pollutant_units_ADMS.csv", "Pollutant_units_hourly.csv",
                 "Pollutant_units_summary.csv"):
        with open(os.path.join(DATA, name)) as f:
            write(name, f.read().strip().split("\n"))
    with open(os.path.join(DATA, "Fleets_sim_table.csv")) as f:
        base = f.read().strip().split("\n")
    fleets = [base[0]]
    for line in base[1:]:
        fields = line.split(",")
        vehicle = fields[3]
        if fields[1] == "Baseline":
            heavy = vehicle.startswith("HGV") or vehicle.startswith("Bus")
            fields[0], fields[1], fields[2] = ("2", "HGV", "Lorries and buses") if heavy else (
                "1", "Baseline", "Cars vans and motorcycles")
        else:
            fields[0], fields[2] = "3", "Quarry lorries"
        fleets.append(",".join(fields))
    write("Fleets_sim_table.csv", fleets)

    days = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]
    weekday = [0.2, 0.1, 0.1, 0.1, 0.2, 0.6, 1.8, 4.0, 5.2, 4.1, 3.6, 3.7,
               3.8, 3.8, 3.9, 4.3, 5.0, 5.4, 4.4, 3.0, 2.2, 1.6, 1.1, 0.6]
    weekend = [0.5, 0.3, 0.2, 0.2, 0.2, 0.4, 0.8, 1.5, 2.5, 3.6, 4.4, 4.8,
               4.9, 4.8, 4.6, 4.4, 4.3, 4.1, 3.7, 3.0, 2.4, 1.9, 1.4, 0.9]
    works = [0.0] * 7 + [6.0] * 10 + [0.0] * 7
    weekly = ["Fleet,Day," + ",".join(str(h) for h in range(24))]
    for fleet in FLEETS:
        for index, day in enumerate(days):
            if fleet == "Site_HGV":
                values = works if 1 <= index <= 5 else [0.0] * 24
            else:
                values = weekend if index in (0, 6) else weekday
            weekly.append("%s,%s,%s" % (fleet, day, ",".join("%g" % v for v in values)))
    write("Weekly_scaling.csv", weekly)
    months = "Jan,Feb,Mar,Apr,May,Jun,Jul,Aug,Sep,Oct,Nov,Dec"
    monthly = {"Baseline": "0.92,0.95,1.0,1.01,1.03,1.04,1.02,0.98,1.03,1.04,1.01,0.97",
               "HGV": "0.95,0.97,1.0,1.0,1.02,1.02,0.99,0.96,1.02,1.03,1.02,1.02",
               "Site_HGV": "0.8,0.9,1.0,1.1,1.1,1.1,1.1,1.1,1.1,1.0,0.9,0.7"}
    write("Monthly_scaling.csv", ["Fleet," + months] + ["%s,%s" % (f, monthly[f]) for f in FLEETS])
    years = list(range(2015, 2036))
    growth = {"Baseline": 0.01, "HGV": 0.015, "Site_HGV": 0.0}
    write("Annual_scaling.csv", ["Fleet," + ",".join(str(y) for y in years)] +
          ["%s,%s" % (f, ",".join("%.4f" % (1.0 + growth[f] * (y - YEAR)) for y in years)) for f in FLEETS])

    write("Simulation_settings.csv", [
        "Keyword,Value",
        "Start,%d-01-01 00:00:00" % YEAR,
        "End,%d-12-31 23:59:59" % YEAR,
        "Use_Annual_Scale_Factors,TRUE",
        "Use_Monthly_Scale_Factors,TRUE",
        "Use_Interpolation,FALSE",
        "Use_Year_Clamp,FALSE",
        "Hourly_Outputs,TRUE",
        "Noise_Distance,10",
        "Noise_Source,0.2",
        "Noise_Receiver,1.5",
        "Noise_Ground,6",
        "Traffic_State_Format,json",
    ])

    # ADMS export: outputs per fleet as well, hours numbered from 1, a 100 m margin round the
    # network; the NOx results feed ADMS's NOx and nothing feeds its NO2.
    write("ADMS_settings.csv", ["Keyword,Value", "Use_Vehicles,TRUE", "Start_Hour,1", "Buffer_Zone,100",
                                "NOx,NOx", "NO2,NA"])

    write_demand()
    write_routes()
    write_weekly_traffic()
    write_region()


def od_matrix(name, key, hour, cells):
    lines = ["Origin,Destination,Value",
             "Key,%s,x" % key,
             "Start,%d-01-04 %02d:00:00,x" % (YEAR, hour),
             "End,%d-01-04 %02d:59:59,x" % (YEAR, hour),
             "PCU_Value,1,x",
             "Units,veh,x"]
    for o in ZONES:
        for d in ZONES:
            lines.append("%d,%d,%g" % (o, d, cells.get((o, d), 0.0)))
    write(name, lines)


def write_demand():
    # Morning: into town from the west and north, out to the east.
    od_matrix("AM_peak_cars.csv", "Baseline", 8, {
        (1, 2): 1400, (1, 3): 250, (1, 4): 300, (2, 1): 600, (2, 3): 200, (2, 4): 250,
        (3, 1): 300, (3, 2): 700, (3, 4): 350, (4, 1): 200, (4, 2): 450, (4, 3): 250})
    od_matrix("AM_peak_hgv.csv", "HGV", 8, {
        (1, 2): 60, (2, 1): 50, (1, 4): 15, (4, 1): 15, (3, 2): 10, (2, 3): 10})
    od_matrix("Midday_cars.csv", "Baseline", 12, {
        (1, 2): 500, (1, 3): 150, (1, 4): 150, (2, 1): 500, (2, 3): 150, (2, 4): 150,
        (3, 1): 150, (3, 2): 150, (3, 4): 100, (4, 1): 150, (4, 2): 150, (4, 3): 100})
    od_matrix("Midday_hgv.csv", "HGV", 12, {
        (1, 2): 70, (2, 1): 70, (1, 4): 20, (4, 1): 20, (3, 2): 15, (2, 3): 15})
    od_matrix("PM_peak_cars.csv", "Baseline", 17, {
        (1, 2): 700, (1, 3): 200, (1, 4): 250, (2, 1): 1300, (2, 3): 300, (2, 4): 250,
        (3, 1): 250, (3, 2): 300, (3, 4): 250, (4, 1): 400, (4, 2): 300, (4, 3): 200})
    od_matrix("PM_peak_hgv.csv", "HGV", 17, {
        (1, 2): 40, (2, 1): 55, (1, 4): 10, (4, 1): 10, (3, 2): 10, (2, 3): 10})
    od_matrix("Weekend_cars.csv", "Baseline", 12, {
        (1, 2): 350, (1, 3): 200, (1, 4): 200, (2, 1): 350, (2, 3): 200, (2, 4): 200,
        (3, 1): 200, (3, 2): 200, (3, 4): 150, (4, 1): 200, (4, 2): 200, (4, 3): 150})
    od_matrix("Weekend_hgv.csv", "HGV", 12, {(1, 2): 15, (2, 1): 15})


def route_links(nodes):
    return list(zip(nodes[:-1], nodes[1:]))


# The quarry lorries' fixed routes: south zone to the east zone and back along the main road.
SITE_ROUTE_OUT = [4, 33, 23, 24, 2]
SITE_ROUTE_BACK = [2, 24, 23, 33, 4]
# The early lorries that the morning pre-load carries: south zone to the west zone and back.
PRELOAD_OUT = [4, 33, 32, 22, 21, 1]
PRELOAD_BACK = [1, 21, 22, 32, 33, 4]


def write_routes():
    lines = ["A,B,Value",
             "Key,Site_HGV,x",
             "ID1,1,x",
             "ID2,1,x",
             "Start,%d-01-04 07:00:00,x" % YEAR,
             "End,%d-01-04 17:59:59,x" % YEAR,
             "PCU_Value,1,x",
             "Units,veh,x"]
    values = {}
    for link in route_links(SITE_ROUTE_OUT):
        values[link] = values.get(link, 0.0) + 24.0
    for link in route_links(SITE_ROUTE_BACK):
        values[link] = values.get(link, 0.0) + 22.0
    lines += ["%d,%d,%g" % (a, b, v) for (a, b), v in sorted(values.items())]
    write("Site_routes.csv", lines)

    # A whole traffic state over every link and fleet, in link order: the flow
    # state of the network takes it cell by cell.
    preload = {}
    for link in route_links(PRELOAD_OUT):
        preload[link] = preload.get(link, 0.0) + 12.0
    for link in route_links(PRELOAD_BACK):
        preload[link] = preload.get(link, 0.0) + 8.0
    lines = ["A_Node,B_Node,Fleet,Value",
             "Key,Site_preload,-,-",
             "ID1,0,-,-",
             "ID2,7,-,-",
             "Units,veh,-,-",
             "Start,%d-01-04 07:00:00,-,-" % YEAR,
             "End,%d-01-04 07:59:59,-,-" % YEAR]
    lines += ["Fleet,%s,-,-" % f for f in FLEETS]
    for a, b, _, _, _ in LINKS:
        for fleet in FLEETS:
            value = preload.get((a, b), 0.0) if fleet == "Site_HGV" else 0.0
            lines.append("%d,%d,%s,%g" % (a, b, fleet, value))
    write("Site_preload.csv", lines)


def write_weekly_traffic():
    lines = ["Keyword,Day,Time,Fleet,Action,Scale,File,In_Type,Out_Type,Option_1,Option_2,Option_3,Option_4",
             "Day_Type,WDay_WEnd",
             "Time_Type,Hourly",
             "Start_Date,%d-01-01 00:00:00" % YEAR,
             "End_Date,%d-12-31 23:59:59" % YEAR,
             "Fleet_Count,%d" % len(FLEETS)]
    lines += ["Fleet,%s" % f for f in FLEETS]

    def zero(d, t, fleet):
        return "Entry,%d,%d,%s,ZER,NA,NA,NA,JSON" % (d, t, fleet)

    def scaled(d, t, fleet, factor, sd, st):
        return "Entry,%d,%d,%s,SCA,%g,NA,JSON,JSON,%d,%d,%s" % (d, t, fleet, factor, sd, st, fleet)

    def route(d, t, fleet, code, name):
        return "Entry,%d,%d,%s,%s,1.0,%s,CSV,JSON,ADD" % (d, t, fleet, code, name)

    def assign(d, t, fleet, code, name, factor=1.0):
        return "Entry,%d,%d,%s,%s,%g,%s,CSV,JSON" % (d, t, fleet, code, factor, name)

    def frank_wolfe(d, t, fleet, name, factor=1.0):
        return "Entry,%d,%d,%s,FWO,%g,%s,CSV,JSON,200,30,0.0001,0.0001" % (d, t, fleet, factor, name)

    # Weekdays (day code 0).
    night = {0: 0.12, 1: 0.08, 2: 0.06, 3: 0.06, 4: 0.1}
    midday = {9: 0.9, 10: 0.8, 11: 0.9, 13: 1.0, 14: 1.0, 15: 1.1, 16: 1.2}
    evening = {18: 0.8, 19: 0.55, 20: 0.4, 21: 0.3, 22: 0.2, 23: 0.15}
    for t in range(24):
        if t in night:
            lines += [scaled(0, t, "Baseline", night[t], 0, 12), scaled(0, t, "HGV", night[t] * 2, 0, 12),
                      zero(0, t, "Site_HGV")]
        elif t in (5, 6):
            factor = 0.35 if t == 5 else 0.7
            lines += [scaled(0, t, "Baseline", factor, 0, 7), scaled(0, t, "HGV", factor, 0, 7),
                      zero(0, t, "Site_HGV")]
        elif t == 7:
            lines += [frank_wolfe(0, 7, "Baseline", "AM_peak_cars", 0.8), assign(0, 7, "HGV", "INC", "AM_peak_hgv"),
                      route(0, 7, "Site_HGV", "PRE", "Site_preload")]
        elif t == 8:
            lines += [frank_wolfe(0, 8, "Baseline", "AM_peak_cars"), assign(0, 8, "HGV", "INC", "AM_peak_hgv"),
                      scaled(0, 8, "Site_HGV", 1.5, 0, 7)]
        elif t == 12:
            lines += [assign(0, 12, "Baseline", "BAS", "Midday_cars"), assign(0, 12, "HGV", "BAS", "Midday_hgv"),
                      route(0, 12, "Site_HGV", "FIX", "Site_routes")]
        elif t in midday:
            lines += [scaled(0, t, f, midday[t], 0, 12) for f in FLEETS]
        elif t == 17:
            lines += [frank_wolfe(0, 17, "Baseline", "PM_peak_cars"), assign(0, 17, "HGV", "INC", "PM_peak_hgv"),
                      route(0, 17, "Site_HGV", "FIX", "Site_routes")]
        else:
            lines += [scaled(0, t, "Baseline", evening[t], 0, 17), scaled(0, t, "HGV", evening[t], 0, 17),
                      scaled(0, t, "Site_HGV", 0.5, 0, 17) if t == 18 else zero(0, t, "Site_HGV")]
    # Weekends (day code 1): one assigned hour, the others scaled from it; no quarry traffic.
    for t in range(24):
        if t == 12:
            lines += [assign(1, 12, "Baseline", "BAS", "Weekend_cars"), assign(1, 12, "HGV", "BAS", "Weekend_hgv"),
                      zero(1, 12, "Site_HGV")]
        else:
            factor = [0.1, 0.06, 0.04, 0.04, 0.04, 0.08, 0.16, 0.3, 0.5, 0.73, 0.9, 0.98,
                      1.0, 0.98, 0.94, 0.9, 0.88, 0.84, 0.76, 0.61, 0.49, 0.39, 0.29, 0.18][t]
            lines += [scaled(1, t, "Baseline", factor, 1, 12), scaled(1, t, "HGV", factor, 1, 12),
                      zero(1, t, "Site_HGV")]
    write("Weekly_traffic.csv", lines)


QUARRY_ROUTE_IN = [2, 24, 23, 33, 4]
QUARRY_ROUTE_OUT = [4, 33, 23, 24, 2]


def write_region():
    def row(*fields):
        fields = [str(f) for f in fields] + ["NA"] * (12 - len(fields))
        return ",".join(fields)

    lines = [row("Keyword", "Site", "Process", "Phase", "Name", "Start", "End", "Direction", "Node_or_A",
                 "X_or_B", "Y_or_Value", "Description"),
             row("Region", "NA", "NA", "NA", "Town", "NA", "NA", "NA", "NA", "NA", "NA", "Town_quarry_and_depot"),
             row("Fleet", "NA", "NA", "NA", "Site_HGV")]
    start, end = "%d-01-04 07:00:00" % YEAR, "%d-06-25 16:59:59" % YEAR
    quarry_x, quarry_y = position(33)
    lines += [row("Site", 1, "NA", "NA", "Quarry", start, end, "NA", 33, quarry_x, quarry_y - 50, "Sand_quarry"),
              row("Process", 1, 1, "NA", "Extraction", start, end, "NA", "NA", "NA", "NA", "Sand_extraction"),
              row("Phase", 1, 1, 1, "Haulage", start, end, "NA", "NA", "NA", "NA", "Sand_haulage"),
              row("Profile", 1, 1, 1, "Site_HGV", "WDay", "7h+8h+9h+10h+11h+12h+13h+14h+15h+16h", "In", "0"),
              row("Profile", 1, 1, 1, "Site_HGV", "WDay", "7h+8h+9h+10h+11h+12h+13h+14h+15h+16h", "Out", "100"),
              row("Traffic", 1, 1, 1, "Site_HGV", start, end, "In"),
              row("Traffic", 1, 1, 1, "Site_HGV", start, end, "Out")]
    # Fixed routes run from centroid to centroid: in from the east zone past
    # the quarry to the south zone, out along the same roads the other way.
    for a, b in route_links(QUARRY_ROUTE_IN):
        lines.append(row("Link", 1, 1, 1, "Site_HGV", start, end, "In", a, b, 2400))
    for a, b in route_links(QUARRY_ROUTE_OUT):
        lines.append(row("Link", 1, 1, 1, "Site_HGV", start, end, "Out", a, b, 2400))
    depot_start, depot_end = "%d-03-01 06:00:00" % YEAR, "%d-10-29 18:59:59" % YEAR
    depot_x, depot_y = position(14)
    lines += [row("Site", 2, "NA", "NA", "Depot", depot_start, depot_end, "NA", 14, depot_x + 50, depot_y,
                  "Building_depot"),
              row("Process", 2, 1, "NA", "Deliveries", depot_start, depot_end, "NA", "NA", "NA", "NA",
                  "Material_deliveries"),
              row("Phase", 2, 1, 1, "Deliveries", depot_start, depot_end, "NA", "NA", "NA", "NA", "Deliveries"),
              row("Profile", 2, 1, 1, "Site_HGV", "Mon+Tue+Wed+Thu+Fri", "12hDay", "In", "100"),
              row("Profile", 2, 1, 1, "Site_HGV", "Mon+Tue+Wed+Thu+Fri", "12hDay", "Out", "0"),
              row("Traffic", 2, 1, 1, "Site_HGV", depot_start, depot_end, "In"),
              row("Traffic", 2, 1, 1, "Site_HGV", depot_start, depot_end, "Out"),
              row("OD", 2, 1, 1, "Site_HGV", depot_start, depot_end, "In", 1, 3, 900),
              row("OD", 2, 1, 1, "Site_HGV", depot_start, depot_end, "Out", 3, 1, 900)]
    write("Region.csv", lines)
    # The quarry opens a second pit at the west end of town in July: a copy of
    # site 1 at node 31.
    write("Site_duplications.csv", [
        "Instruction,Source_Site,New_Site,Name,Start,Node,Option_1,Option_2,Option_3,Option_4",
        "Duplicate,1,3,Quarry,%d-07-05 07:00:00,31,NA,NA,NA,NA" % YEAR,
    ])


if __name__ == "__main__":
    main()
