#!/usr/bin/env python3
"""Checks the example project after the whole tool chain ran on it.

Every yearly table (flow and speed tables, hourly ADMS emission tables) holds one row for
every hour of the years the simulation covers, each (day, hour) once and in time order;
every whole-run total of summary.csv equals the sum of its period rows, and its Hours
column counts the same hours as the tables.

Usage: check_example_outputs.py <project folder>
"""

import calendar
import csv
import glob
import os
import sys
from collections import defaultdict

failures = []


def fail(message):
    failures.append(message)


def hour_rows(path):
    """The (year, day, hour) of each hour line of a yearly table, up to its end section."""
    rows = []
    with open(path, newline="") as table:
        next(table)  # header
        for line in table:
            if line.strip() == "":
                break  # the .hfc end section follows an empty line
            year, day, hour = line.split(",", 3)[:3]
            rows.append((int(year), int(day), int(hour)))
    return rows


def check_table(path, year, first_hour):
    rows = hour_rows(path)
    hours = 366 * 24 if calendar.isleap(year) else 365 * 24
    expected = [(year, 1 + h // 24, first_hour + h % 24) for h in range(hours)]
    if rows != expected:
        missing = sorted(set(expected) - set(rows))[:5]
        extra = sorted(set(rows) - set(expected))[:5]
        fail(f"{path}: {len(rows)} hour rows, expected {hours}; missing {missing}, unexpected {extra}")
    return len(rows)


def start_hour(project):
    with open(os.path.join(project, "BaseInputs", "ADMS_settings.csv"), newline="") as settings:
        for row in csv.reader(settings):
            if row and row[0].strip().lower() == "start_hour":
                return int(row[1])
    return 0


def main():
    project = sys.argv[1]
    tables = 0
    year_hours = {}
    for scenario in ("BaselineTraffic", "SiteActiveTraffic"):
        for path in sorted(glob.glob(os.path.join(project, scenario, "*_*_*.csv"))):
            year = int(os.path.splitext(path)[0].rsplit("_", 1)[1])
            year_hours[year] = check_table(path, year, 0)
            tables += 1
    for scenario in ("BaselineADMS", "SiteActiveADMS"):
        for path in sorted(glob.glob(os.path.join(project, scenario, "*", "*", "*", "*.hfc"))):
            year = int(os.path.splitext(path)[0].rsplit("_", 1)[1])
            check_table(path, year, start_hour(project))
            tables += 1
    if tables == 0:
        fail("no yearly table was written")

    # summary.csv: the whole-run rows (Period NA) against the sums of the period rows.
    sums = defaultdict(float)
    period_rows = defaultdict(int)
    period_hours = defaultdict(float)
    totals = {}
    with open(os.path.join(project, "Summary", "summary.csv"), newline="") as summary:
        for row in csv.DictReader(summary):
            key = (row["Pollutant"], row["Scenario"], row["Fleet"])
            if row["Period"] == "NA":
                totals[key] = (float(row["Value"]), float(row["Hours"]))
            else:
                sums[key] += float(row["Value"])
                period_rows[key] += 1
                if row["Fleet"] == "TOTAL":
                    period_hours[key] += float(row["Hours"])
    if not totals:
        fail("summary.csv holds no whole-run total")
    for key, (value, hours) in totals.items():
        # Each row is rounded to 4 decimals.
        tolerance = 0.0001 * (period_rows[key] + 1) + 1e-9 * abs(value)
        if abs(sums[key] - value) > tolerance:
            fail(f"summary {key}: whole-run {value:.4f}, sum of periods {sums[key]:.4f}")
        if hours != period_hours[key]:
            fail(f"summary {key}: whole-run Hours {hours}, periods' Hours {period_hours[key]}")
        covered = sum(year_hours.values())
        if year_hours and hours != covered:
            fail(f"summary {key}: Hours {hours}, yearly tables {covered}")

    for message in failures:
        print("FAILED:", message)
    print(f"{tables} yearly tables and {len(totals)} whole-run totals checked, {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
