#!/usr/bin/env python3
"""Regenerates the generated files of the tree into a scratch folder and compares them.

    check_generated_files.py <repository folder> <scratch folder>

examples/make_town.py must write exactly the tables of examples/Town/BaseInputs
(no table more, none less), and examples/tools/make_pollutant_tables.py exactly
the *_processed_fleets.json files of data/BaseData. Exit status 0 when every
file is equal byte for byte, 1 otherwise, with the differences listed.
"""

import os
import shutil
import subprocess
import sys


def first_difference(expected, actual):
    """A line that tells where two texts part."""
    expected_lines, actual_lines = expected.split(b"\n"), actual.split(b"\n")
    for number, (want, got) in enumerate(zip(expected_lines, actual_lines), start=1):
        if want != got:
            return "line %d: tree %r, script %r" % (number, want[:120], got[:120])
    return "tree has %d lines, script %d" % (len(expected_lines), len(actual_lines))


def compare(tree, generated, names, label):
    faults = []
    tree_names = {name for name in os.listdir(tree) if names(name)}
    made_names = {name for name in os.listdir(generated) if names(name)}
    for name in sorted(tree_names - made_names):
        faults.append("%s: %s is in the tree but the script does not write it" % (label, name))
    for name in sorted(made_names - tree_names):
        faults.append("%s: the script writes %s, which is not in the tree" % (label, name))
    for name in sorted(tree_names & made_names):
        with open(os.path.join(tree, name), "rb") as f:
            expected = f.read()
        with open(os.path.join(generated, name), "rb") as f:
            actual = f.read()
        if expected != actual:
            faults.append("%s: %s differs, %s" % (label, name, first_difference(expected, actual)))
    return faults


def main(root, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    town = os.path.join(scratch, "Town", "BaseInputs")
    tables = os.path.join(scratch, "BaseData")
    for command in ([os.path.join(root, "examples", "make_town.py"), "--out", town],
                    [os.path.join(root, "examples", "tools", "make_pollutant_tables.py"), "--out", tables]):
        subprocess.run([sys.executable, "-B"] + command, check=True)
    faults = compare(os.path.join(root, "examples", "Town", "BaseInputs"), town, lambda name: True,
                     "examples/Town/BaseInputs")
    faults += compare(os.path.join(root, "data", "BaseData"), tables,
                      lambda name: name.endswith("_processed_fleets.json"), "data/BaseData")
    for fault in faults:
        print(fault)
    if faults:
        print("Run the scripts (examples/make_town.py, examples/tools/make_pollutant_tables.py) and "
              "commit what they write, or change the scripts.")
        return 1
    print("Every generated file matches its script.")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
