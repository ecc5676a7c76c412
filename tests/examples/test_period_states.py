"""The clock-hour rule and the speed-flow curves of examples/tools/make_period_states.py.

The rule must be the one of core/ClockHours.h (EmitCalc and OutShape count the
hours of the periods by it), so it is held here to the same cases and to the
rule as worded, second by second; the curves to the worked values of the
speed-flow curve definitions.
"""

import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "tools")
sys.path.insert(0, TOOLS)
import make_period_states as states  # noqa: E402

H = 3600


def count(span):
    return 0 if span is None else (span[1] - span[0]) // H + 1


class ClockHoursTest(unittest.TestCase):
    def test_each_boundary_kind_gives_the_hour_to_one_period(self):
        cases = [
            ("whole hours", [(0, 2 * H - 60), (2 * H, 5 * H - 60)], [2, 3]),
            ("gap after hh:59:59", [(0, 17 * H - 1), (17 * H + 59, 20 * H - 60)], [17, 3]),
            ("half past", [(8 * H, 10 * H + 1800), (10 * H + 1860, 12 * H - 60)], [3, 1]),
            ("inside an owned hour", [(0, H + 600), (H + 660, H + 1200), (H + 1260, 3 * H - 60)], [2, 0, 1]),
            ("unset and inverted windows", [(-1, -1), (5 * H, 4 * H), (0, H - 60)], [0, 0, 1]),
            ("overlap keeps the earlier start", [(0, 3 * H), (H + 5, 5 * H - 1)], [4, 1]),
            ("listed out of time order", [(2 * H, 4 * H - 60), (0, 2 * H - 60)], [2, 2]),
            ("equal starts: the one listed first", [(H, 2 * H), (H, 3 * H)], [2, 1]),
        ]
        for name, periods, counts in cases:
            with self.subTest(name):
                self.assertEqual([count(span) for span in states.assign_clock_hours(periods)], counts)
        gap = states.assign_clock_hours([(0, 17 * H - 1), (17 * H + 59, 20 * H - 60)])
        self.assertEqual(gap[1], (17 * H, 19 * H))

    def test_spans_follow_the_earliest_held_second_of_each_hour(self):
        generator = random.Random(7)
        for run in range(500):
            periods = []
            for _ in range(1 + run % 5):
                start = generator.randint(0, 6 * H)
                periods.append((start, start + generator.randint(0, 2 * H)))
            spans = states.assign_clock_hours(periods)
            for hour in range(0, 8 * H + 1, H):
                earliest, owner = -1, None
                for i, (start, end) in enumerate(periods):
                    held = max(start, hour)
                    if held > end or held >= hour + H:
                        continue
                    if earliest < 0 or held < earliest or (held == earliest and start < periods[owner][0]):
                        earliest, owner = held, i
                for i, span in enumerate(spans):
                    owns = span is not None and span[0] <= hour <= span[1]
                    self.assertEqual(owns, i == owner, "run %d, hour %d, period %d" % (run, hour // H, i))

    def test_week_hours_of_a_span(self):
        # 2021-01-04 was a Monday: 16:00 and 17:00 of day 1.
        monday = states.seconds("2021-01-04 16:00:00")
        self.assertEqual(states.week_hours_of((monday, monday + H)), {(1, 16), (1, 17)})
        self.assertEqual(len(states.week_hours_of((monday, monday + 400 * H))), 168)
        self.assertEqual(states.week_hours_of(None), set())


def write(folder, name, lines):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")
    return path


def region_row(*fields):
    return ",".join([str(f) for f in fields] + ["NA"] * (12 - len(fields)))


class SiteTrafficTest(unittest.TestCase):
    """A site with a route and an OD state, copied and moved by the duplication table."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        # Zones 1 and 2; 1 -> 10 -> 11 -> 2 is slow (BPR), 1 -> 10 -> 12 -> 11 -> 2 quick.
        links = [(1, 10, "CENT", 100.0), (10, 11, "SLOW", 1000.0), (10, 12, "FAST", 600.0),
                 (12, 11, "FAST", 600.0), (11, 2, "CENT", 100.0), (2, 11, "CENT", 100.0), (11, 10, "SLOW", 1000.0)]
        network = {
            "Cost_Curves": {"Objects": [{"Type": "CentroidFunction", "Key": "CENT"},
                                        {"Type": "BPRFunction", "Key": "SLOW", "Ta": 200.0, "Ca": 500.0},
                                        {"Type": "BPRFunction", "Key": "FAST", "Ta": 40.0, "Ca": 500.0}]},
            "Nodes": {"Objects": [{"ID1": n, "Node_Type": 0 if n < 10 else 1} for n in (1, 2, 10, 11, 12)]},
            "Links": {"Objects": [{"ID1": a, "ID2": b, "Cost_Curve": c, "Length": length} for a, b, c, length in links]},
        }
        with open(os.path.join(self.folder, "Network.json"), "w") as f:
            json.dump(network, f)
        self.network = states.Network(os.path.join(self.folder, "Network.json"))
        start, end = "2021-01-04 07:00:00", "2021-01-15 16:59:59"  # two weeks, Monday to Friday
        site_end = "2021-02-26 16:59:59"
        self.region = write(self.folder, "Region.csv", [
            region_row("Keyword", "Site", "Process", "Phase", "Name", "Start", "End", "Dir", "A", "B", "V", "D"),
            region_row("Fleet", "NA", "NA", "NA", "Lorries"),
            region_row("Site", 1, "NA", "NA", "Pit", start, site_end, "NA", 10),
            region_row("Process", 1, 1, "NA", "Dig", start, end),
            region_row("Phase", 1, 1, 1, "Haul", start, end),
            region_row("Profile", 1, 1, 1, "Lorries", "WDay", "9h+10h", "In", 0),
            region_row("Profile", 1, 1, 1, "Lorries", "Mon", "7h", "Out", 0),
            region_row("Traffic", 1, 1, 1, "Lorries", start, end, "In"),
            region_row("Traffic", 1, 1, 1, "Lorries", start, end, "Out"),
            region_row("Link", 1, 1, 1, "Lorries", start, end, "In", 1, 10, 40),
            region_row("Link", 1, 1, 1, "Lorries", start, end, "In", 10, 11, 40),
            region_row("Link", 1, 1, 1, "Lorries", start, end, "In", 11, 2, 40),
            region_row("OD", 1, 1, 1, "Lorries", start, end, "Out", 1, 2, 8),
        ])
        self.duplications = write(self.folder, "Site_duplications.csv", [
            "Instruction,Source,New,Name,Start,Node,C7,C8,C9,C10",
            "Duplicate,1,5,Pit,2021-03-01 07:00:00,12,NA,NA,NA,NA",
            "Duplicate,1,5,Other,2021-04-01 07:00:00,12,NA,NA,NA,NA",  # same key: the first stays
            "PTS_Change,NA,5,NA,NA,NA,10,11,10,12",
            "Dup_Process,1,NA,NA,2021-01-11 07:00:00,NA,1,NA,2,NA",
            "Duplicate,1,1,Self,2021-05-01 07:00:00,12,NA,NA,NA,NA",  # incomplete: left out
        ])

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_duplicated_sites_and_processes_carry_the_traffic(self):
        instructions = states.read_duplications(self.duplications)
        self.assertEqual([i["type"] for i in instructions], ["dup_process", "duplicate", "pts_change"])
        sites = states.read_region(self.region)
        simulation = (states.seconds("2021-01-01 00:00:00"), states.seconds("2021-12-31 23:59:59"))
        states.apply_duplications(sites, instructions, self.network, simulation)
        self.assertEqual(sorted(sites), [1, 5])
        self.assertEqual(sorted(sites[1].processes), [1, 2])
        self.assertEqual(states.time_text(sites[1].processes[2].start), "2021-01-11 07:00:00")
        self.assertEqual(sites[5].name, "Pit_5")
        self.assertEqual(states.time_text(sites[5].end), "2021-04-23 16:59:59")
        self.assertEqual(states.time_text(sites[5].processes[1].phases[1].states[0].end), "2021-03-12 16:59:59")

        traffic = states.site_traffic(sites, self.network)
        key_times = (states.seconds("2021-01-04 07:00:00"), states.seconds("2021-01-15 16:59:59"))
        inbound = traffic[(1, 1, 1, "Lorries", False) + key_times]
        outbound = traffic[(1, 1, 1, "Lorries", True) + key_times]
        # 2 hours on 10 weekdays: 40 / 20 an hour; Monday 07:00 twice: 8 / 2 on the quickest path.
        self.assertEqual(inbound[1], {(d, h) for d in range(1, 6) for h in (9, 10)})
        self.assertEqual(inbound[2], {(1, 10): 2.0, (10, 11): 2.0, (11, 2): 2.0})
        self.assertEqual(outbound[2], {(1, 10): 4.0, (10, 12): 4.0, (12, 11): 4.0, (11, 2): 4.0})
        # The copied process and the copied site keep the keys' times and move their routes.
        self.assertIn((1, 2, 1, "Lorries", False) + key_times, traffic)
        moved = traffic[(5, 1, 1, "Lorries", False) + key_times][2]
        self.assertEqual(moved, {(1, 10): 2.0, (10, 12): 2.0, (11, 2): 2.0})


class SpeedFlowCurveTest(unittest.TestCase):
    def test_worked_values(self):
        r2sa = {"Type": "COBASimpleSpeed", "Speed_0": 87.0, "Speed_1": 71.5, "Speed_2": 45.0, "Free_Flow": 880.0,
                "Capacity": 1640.0, "Length": 8.0, "Lane_Count": 2, "Dual": False}
        r2dm = dict(r2sa, Speed_0=112.0, Speed_1=105.5, Free_Flow=1200.0, Capacity=2430.0, Lane_Count=4, Dual=True)
        bpr = {"Type": "BPRFunction", "Ta": 31.0, "Ca": 2520.0}
        cases = [(r2sa, 0, 87.0), (r2sa, 440, 79.25), (r2sa, 880, 71.5), (r2sa, 1260, 58.25), (r2sa, 1640, 45.0),
                 (r2sa, 2460, 33.2948), (r2dm, 2400, 105.5), (r2dm, 4860, 45.0), (bpr, 0, 116.129),
                 (bpr, 2520, 100.982), ({"Type": "CentroidFunction"}, 500, 0.0)]
        for curve, flow, speed in cases:
            with self.subTest(curve=curve["Type"], flow=flow):
                self.assertAlmostEqual(states.curve_speed(curve, flow), speed, places=3)
        self.assertAlmostEqual(states.curve_cost(r2sa, 440, 1000.0), 45.4259, places=3)
        self.assertAlmostEqual(states.curve_cost(bpr, 2520, 1000.0), 35.65, places=2)
        self.assertEqual(states.curve_speed(r2sa, 1e9), 1.0)


class MissingInputTest(unittest.TestCase):
    """A project that an earlier program has not run on: the script names the file and the program."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.project = os.path.join(self.folder, "Project")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def make(self, *paths):
        os.makedirs(os.path.join(self.project, "BaseInputs"))
        for path in paths:
            os.makedirs(os.path.dirname(os.path.join(self.project, path)), exist_ok=True)
            with open(os.path.join(self.project, path), "w") as f:
                f.write("{}\n")

    def test_each_missing_input_names_what_makes_it(self):
        network = os.path.join("BaseWeek", "Network.json")
        cases = [
            ("no project folder", None, "Project folder '%s' not found!" % self.project),
            ("before FlowBuild", [], "'%s' not found - run FlowBuild first." % os.path.join(self.project, network)),
            ("before EventPlan", [network], "'%s' not found - run EventPlan first."
             % os.path.join(self.project, "TimeTable", "Timetable.json")),
        ]
        for name, paths, message in cases:
            with self.subTest(name):
                shutil.rmtree(self.project, ignore_errors=True)
                if paths is not None:
                    self.make(*paths)
                run = subprocess.run([sys.executable, "-B", os.path.join(TOOLS, "make_period_states.py"), self.project],
                                     capture_output=True, text=True)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (1, "", "make_period_states: %s\n" % message))
                for scenario in ("BaselineTraffic", "SiteActiveTraffic"):
                    self.assertFalse(os.path.exists(os.path.join(self.project, scenario)))


if __name__ == "__main__":
    unittest.main()
