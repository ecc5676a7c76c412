"""The clock-hour rule and the speed-flow curves of examples/tools/make_period_states.py.

The rule must be the one of core/ClockHours.h (EmitCalc and OutShape count the
hours of the periods by it), so it is held here to the same cases and to the
rule as worded, second by second; the curves to the worked values of the
speed-flow curve definitions.
"""

import os
import random
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "tools"))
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


if __name__ == "__main__":
    unittest.main()
