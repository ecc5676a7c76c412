#!/usr/bin/env python3
"""Makes the processed pollutant tables of the base data.

EmitCalc reads, for each pollutant, FleetPolTables/<pollutant>_processed_fleets.json:
one table per fleet, holding a value for every year, road type, loading,
gradient and 5 km/h speed bin. No program of the tool chain writes these
files. This script writes the three that data/BaseData ships (NOx, PM10 and
Noise) for the fleets of the example project, from its vehicle and fleet
tables: a fleet's value in a year is the mean of its vehicles' values,
weighted by the fleet's vehicle mix of that year (each year's shares scaled
to a sum of 1, as the fleet table is read by the programs).

Where the numbers come from
---------------------------
Every coefficient below is an INVENTED, ILLUSTRATIVE value: none is taken from
a published emission or noise model, and the tables must not be used for an
assessment. The values are chosen only to keep the order that measurements
show between the vehicle classes (old diesel lorries and buses far above
Euro VI ones, diesel cars and vans above petrol ones, no exhaust from
electric vehicles, lorries louder than cars).

NOx and PM10 (g/km, the product with flow and link length is the emission):
for a vehicle with hot-exhaust factor E (g/km at its reference speed vr),

    e(v) = E * s(v) * road type factor * gradient factor
    s(v) = 1 + a * (vr / v + (v / vr)^2 / 2 - 3 / 2)

s is 1 and lowest at v = vr, rises as 1/v in slow traffic and as v^2 at high
speed; a sets how steep. PM10 adds non-exhaust particles (tyre, brake and
road wear) with the same form and its own factor and steepness. The speed is
kept within the vehicle's Min_Speed..Max_Speed of the vehicle table (a lorry
on a faster road drives at its top speed).

Noise (dB(A), a sound power level per vehicle): rolling and propulsion
noise, summed as energies,

    L_R(v) = A_R + B_R * log10(v / 70)
    L_P(v) = A_P + B_P * (v - 70) / 70
    L_W(v) = 10 log10(10^(L_R / 10) + 10^(L_P / 10))

with v kept at 20 km/h or above and within the vehicle's speed range; an
electric vehicle's propulsion term is 10 dB lower. A fleet's level is the
energy mean of its vehicles' levels. Road type and gradient do not change it.

Every speed bin holds the curve at its lower speed (bin 5-9 km/h: 5 km/h).

Usage: python3 examples/tools/make_pollutant_tables.py [--out FOLDER]
Reads examples/Town/BaseInputs/Vehicles_sim_table.csv and Fleets_sim_table.csv
and writes NOx_processed_fleets.json, PM10_processed_fleets.json and
Noise_processed_fleets.json into FOLDER (by default data/BaseData).
"""

import argparse
import csv
import math
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
INPUTS = os.path.join(ROOT, "examples", "Town", "BaseInputs")
DEFAULT_OUT = os.path.join(ROOT, "data", "BaseData")

MIN_SPEED, MAX_SPEED, SPEED_STEP = 5, 140, 5
ROAD_TYPES = ["All", "Urban", "Rural", "Motorway"]
LOADINGS = ["All"]
GRADIENTS = ["All", "Flat", "Uphill", "Downhill"]

# ---- Invented coefficients (see the opening comment) ------------------------

# Hot-exhaust factor at the reference speed, g/km: (NOx, PM10) by (class, fuel, EURO class).
EXHAUST = {
    ("Car", "Petrol", "Euro4"): (0.060, 0.0015),
    ("Car", "Petrol", "Euro5"): (0.050, 0.0015),
    ("Car", "Petrol", "Euro6"): (0.040, 0.0015),
    ("Car", "Diesel", "Euro4"): (0.600, 0.0300),
    ("Car", "Diesel", "Euro5"): (0.750, 0.0020),
    ("Car", "Diesel", "Euro6"): (0.350, 0.0015),
    ("Car", "Hybrid_Petrol", "Euro6"): (0.020, 0.0010),
    ("LGV", "Diesel", "Euro4"): (0.950, 0.0450),
    ("LGV", "Diesel", "Euro5"): (1.100, 0.0020),
    ("LGV", "Diesel", "Euro6"): (0.550, 0.0015),
    ("HGV", "Diesel", "EuroIV"): (5.500, 0.0700),
    ("HGV", "Diesel", "EuroV"): (4.000, 0.0600),
    ("HGV", "Diesel", "EuroVI"): (0.380, 0.0110),
    ("PSV", "Diesel", "EuroV"): (6.000, 0.0800),
    ("PSV", "Diesel", "EuroVI"): (0.550, 0.0150),
    ("PTW", "Petrol", "Euro4"): (0.150, 0.0100),
}
# Articulated lorries burn more fuel than rigid ones of the same EURO class.
ARTICULATED_FACTOR = 1.3
# Non-exhaust PM10 (tyre, brake and road wear) at the reference speed, g/km, by class.
NON_EXHAUST = {"Car": 0.025, "LGV": 0.035, "HGV": 0.110, "PSV": 0.120, "PTW": 0.012}
# Reference speed vr (km/h) and steepness a of the speed curve, by class:
# (vr, a for NOx, a for exhaust PM10, a for non-exhaust PM10).
SPEED_CURVE = {
    "Car": (70.0, 0.25, 0.20, 0.15),
    "LGV": (70.0, 0.25, 0.20, 0.15),
    "HGV": (60.0, 0.35, 0.30, 0.15),
    "PSV": (60.0, 0.40, 0.30, 0.15),
    "PTW": (70.0, 0.20, 0.15, 0.15),
}
# Factors on the exhaust by road type (driving pattern at the same mean speed).
ROAD_TYPE_FACTOR = {"All": 1.0, "Urban": 1.1, "Rural": 1.0, "Motorway": 0.9}
# Factors on the exhaust by gradient, for light (car, van, motorcycle) and heavy vehicles.
GRADIENT_FACTOR = {
    "light": {"All": 1.0, "Flat": 1.0, "Uphill": 1.2, "Downhill": 0.8},
    "heavy": {"All": 1.0, "Flat": 1.0, "Uphill": 1.5, "Downhill": 0.5},
}
# Noise: (A_R, B_R, A_P, B_P) in dB(A), by class; articulated lorries get ARTIC_NOISE.
NOISE = {
    "Car": (100.0, 32.0, 92.0, 6.0),
    "LGV": (101.0, 32.0, 94.0, 6.0),
    "HGV": (104.0, 30.0, 101.0, 3.0),
    "PSV": (104.0, 30.0, 100.5, 3.0),
    "PTW": (96.0, 30.0, 98.0, 8.0),
}
ARTIC_NOISE = (105.5, 30.0, 102.0, 3.0)
ELECTRIC_PROPULSION = -10.0
NOISE_MIN_SPEED = 20.0

# Per pollutant: units, Add_Mode (2: value x flow x length; 3: noise) and written decimals.
POLLUTANTS = [("NOx", "g/km", 2, 4), ("PM10", "g/km", 2, 5), ("Noise", "dB(A)", 3, 2)]


# ---- Vehicles and fleets -------------------------------------------------------


def read_table(path):
    with open(path, newline="") as f:
        return [row for row in csv.reader(f) if row]


def read_vehicles(path):
    """{vehicle key: vehicle record} of the vehicle table."""
    rows = read_table(path)
    head = rows[0]
    vehicles = {}
    for row in rows[1:]:
        fields = dict(zip(head, row))
        if fields["Class"] not in SPEED_CURVE:
            raise SystemExit("No factors for vehicle class '%s' of vehicle '%s'!" % (fields["Class"], fields["Vehicle"]))
        vehicles[fields["Vehicle"]] = {
            "key": fields["Vehicle"], "class": fields["Class"], "fuel": fields["Fuel"], "euro": fields["EURO"],
            "min_speed": float(fields["Min_Speed"]), "max_speed": float(fields["Max_Speed"]),
        }
    return vehicles


def read_fleets(path):
    """[(fleet, start year, end year, {year: {vehicle: share}})] in file order; shares sum to 1."""
    rows = read_table(path)
    years = [int(y) for y in rows[0][6:]]
    fleets = {}
    for row in rows[1:]:
        fleet = fleets.setdefault(row[1], {"start": int(row[4]), "end": int(row[5]), "mix": {}})
        for year, share in zip(years, row[6:]):
            fleet["mix"].setdefault(year, {})[row[3]] = float(share)
    result = []
    for name, fleet in fleets.items():
        for year, mix in fleet["mix"].items():
            total = sum(mix.values())
            if total > 0.0:
                fleet["mix"][year] = {vehicle: share / total for vehicle, share in mix.items()}
        result.append((name, fleet["start"], fleet["end"], fleet["mix"]))
    return result


# ---- Curves ----------------------------------------------------------------------


def clamp(value, low, high):
    return max(low, min(high, value))


def speed_shape(v, vr, a):
    return 1.0 + a * (vr / v + 0.5 * (v / vr) ** 2 - 1.5)


def heavy(vehicle):
    return vehicle["class"] in ("HGV", "PSV")


def exhaust_factors(vehicle):
    """(NOx, PM10) hot-exhaust factors at the reference speed; 0 for electric vehicles."""
    if vehicle["fuel"] == "Electric":
        return 0.0, 0.0
    kind = (vehicle["class"], vehicle["fuel"], vehicle["euro"])
    if kind not in EXHAUST:
        raise SystemExit("No exhaust factors for vehicle '%s' (%s, %s, %s)!" % ((vehicle["key"],) + kind))
    nox, pm = EXHAUST[kind]
    if "_Artic_" in vehicle["key"]:
        nox, pm = nox * ARTICULATED_FACTOR, pm * ARTICULATED_FACTOR
    return nox, pm


def emission(pollutant, vehicle, road_type, gradient, speed):
    """g/km of one vehicle."""
    v = clamp(speed, vehicle["min_speed"], vehicle["max_speed"])
    vr, a_nox, a_pm, a_wear = SPEED_CURVE[vehicle["class"]]
    nox, pm = exhaust_factors(vehicle)
    factor = ROAD_TYPE_FACTOR[road_type] * GRADIENT_FACTOR["heavy" if heavy(vehicle) else "light"][gradient]
    if pollutant == "NOx":
        return nox * speed_shape(v, vr, a_nox) * factor
    wear = NON_EXHAUST[vehicle["class"]] * speed_shape(v, vr, a_wear)
    return pm * speed_shape(v, vr, a_pm) * factor + wear


def sound_power(vehicle, speed):
    """dB(A) of one vehicle."""
    v = clamp(speed, max(NOISE_MIN_SPEED, vehicle["min_speed"]), vehicle["max_speed"])
    a_r, b_r, a_p, b_p = ARTIC_NOISE if "_Artic_" in vehicle["key"] else NOISE[vehicle["class"]]
    rolling = a_r + b_r * math.log10(v / 70.0)
    propulsion = a_p + b_p * (v - 70.0) / 70.0
    if vehicle["fuel"] == "Electric":
        propulsion += ELECTRIC_PROPULSION
    return 10.0 * math.log10(10.0 ** (rolling / 10.0) + 10.0 ** (propulsion / 10.0))


def fleet_value(pollutant, mix, vehicles, road_type, gradient, speed):
    if pollutant == "Noise":
        energy = sum(share * 10.0 ** (sound_power(vehicles[key], speed) / 10.0) for key, share in mix.items())
        return 10.0 * math.log10(energy) if energy > 0.0 else 0.0
    return sum(share * emission(pollutant, vehicles[key], road_type, gradient, speed) for key, share in mix.items())


# ---- The table file, as the table's own JSON writer lays it out ----------------


def nine_item_lines(items):
    lines = [",".join(items[i:i + 9]) for i in range(0, len(items), 9)]
    return [line + "," for line in lines[:-1]] + lines[-1:]


def table_text(pollutant, units, add_mode, precision, fleet, start, end, values):
    def array(items):
        return "[\n" + ",\n".join('        "%s"' % line for line in nine_item_lines(items)) + "\n    ]"

    members = [
        ("Type", '"PollutantTable"'), ("ID1", "0"), ("ID2", "0"), ("Key", '"%s"' % fleet),
        ("Pollutant", '"%s"' % pollutant), ("Add_Mode", str(add_mode)), ("Units", '"%s"' % units),
        ("Start_Year", str(start)), ("End_Year", str(end)), ("Min_Speed", str(MIN_SPEED)),
        ("Max_Speed", str(MAX_SPEED)), ("Speed_Step", str(SPEED_STEP)),
        ("Speed_Bins", str(len(speed_bins()))), ("Precision", str(precision)), ("UseSci", "false"),
        ("Vehicle_Count", "1"), ("Vehicles", array([fleet])),
        ("Road_Type_Count", str(len(ROAD_TYPES))), ("Road_Types", array(ROAD_TYPES)),
        ("Loading_Count", str(len(LOADINGS))), ("Loadings", array(LOADINGS)),
        ("Gradient_Count", str(len(GRADIENTS))), ("Gradients", array(GRADIENTS)),
        ("Data_Count", str(len(values))), ("Data", array(["%.*f" % (precision, v) for v in values])),
    ]
    return "  {\n" + ",\n".join('    "%s": %s' % member for member in members) + "\n  }"


def speed_bins():
    return list(range(MIN_SPEED, MAX_SPEED + 1, SPEED_STEP))


def table_values(pollutant, mix_by_year, start, end, vehicles):
    # Year slowest, then vehicle (the fleet itself), road type, loading, gradient, speed fastest.
    values = []
    for year in range(start, end + 1):
        mix = mix_by_year[year]
        for road_type in ROAD_TYPES:
            for _ in LOADINGS:
                for gradient in GRADIENTS:
                    for speed in speed_bins():
                        values.append(fleet_value(pollutant, mix, vehicles, road_type, gradient, float(speed)))
    return values


def natural_key(text):
    """Case-insensitive, with runs of digits compared as numbers."""
    return [(0, int(part), "") if part.isdigit() else (1, 0, part.lower()) for part in re.split(r"(\d+)", text) if part]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=DEFAULT_OUT, metavar="FOLDER",
                        help="folder the <pollutant>_processed_fleets.json files are written into "
                             "(default: %(default)s)")
    parser.add_argument("--inputs", default=INPUTS, metavar="FOLDER",
                        help="folder holding Vehicles_sim_table.csv and Fleets_sim_table.csv "
                             "(default: %(default)s)")
    args = parser.parse_args()
    vehicles = read_vehicles(os.path.join(args.inputs, "Vehicles_sim_table.csv"))
    # The manager writes its tables in the natural order of their keys.
    fleets = sorted(read_fleets(os.path.join(args.inputs, "Fleets_sim_table.csv")), key=lambda f: natural_key(f[0]))
    os.makedirs(args.out, exist_ok=True)
    for pollutant, units, add_mode, precision in POLLUTANTS:
        tables = [table_text(pollutant, units, add_mode, precision, name, start, end,
                             table_values(pollutant, mix, start, end, vehicles))
                  for name, start, end, mix in fleets]
        text = '{\n  "Object_Count": %d,\n  "Objects": [\n%s\n  ]\n}' % (len(tables), ",\n".join(tables))
        with open(os.path.join(args.out, "%s_processed_fleets.json" % pollutant), "w", newline="\n") as f:
            f.write(text)


if __name__ == "__main__":
    main()
