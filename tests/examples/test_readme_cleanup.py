#!/usr/bin/env python3
"""The README's command that removes the temporary files of killed runs, run as a user would:
the line copied from the README, its placeholder filled in, over a project folder with an output
folder linked onto another folder, a link of the user's own to a folder outside the project, and
links with the writer's names."""

import os
import pathlib
import shlex
import subprocess
import tempfile
import unittest

README = pathlib.Path(__file__).resolve().parents[2] / "README.md"
PLACEHOLDER = "<project folder>"


def cleanup_command():
    """The one README line that removes the writer's temporary files."""
    lines = [line.strip() for line in README.read_text(encoding="utf-8").splitlines()
             if line.startswith("    ") and PLACEHOLDER in line and "find" in line]
    if len(lines) != 1:
        raise AssertionError("expected one cleanup command in the README, found %d" % len(lines))
    return lines[0]


class ReadmeCleanup(unittest.TestCase):
    def run_over_tree(self, project_name):
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            project = root / project_name
            outside = root / "outside"
            disk2 = root / "disk2" / "Summary"
            for folder in (project / "BaseWeek", project / "Extra2" / "deep", outside / "deep",
                           disk2 / "sub", root / "other"):
                folder.mkdir(parents=True)
            removed = [project / ".Links.shp.tmp55-0",
                       project / "BaseWeek" / ".HGV_Flow_2021.csv.tmp1234-17",
                       project / "Extra2" / "deep" / ".y.tmp3-3",
                       disk2 / ".summary.csv.tmp55-0",
                       disk2 / "sub" / ".s.tmp1-1"]
            kept = [project / "BaseWeek" / ".plan.tmp2021-05-backup",
                    project / "BaseWeek" / ".x.tmp1-2x",
                    project / "BaseWeek" / "0_8_Baseline.json",
                    outside / ".important.tmp42-7",
                    outside / "deep" / ".db.tmp9-9",
                    outside / ".a.tmp1-1",
                    root / "other" / ".o.tmp5-5",
                    root / "other" / "target.txt"]
            for path in removed + kept:
                path.write_text("x")
            (project / "Extra").symlink_to(outside)
            (project / "Summary").symlink_to(disk2)
            (project / "BaseWeek" / "linkdir").symlink_to(root / "other")
            (disk2 / "sublink").symlink_to(root / "other")
            # Links with the writer's names go themselves; what they name stays.
            links_removed = [project / "BaseWeek" / ".link.tmp7-7",
                             project / "BaseWeek" / ".dangling.tmp8-8",
                             project / "BaseWeek" / ".dirlink.tmp9-9"]
            links_removed[0].symlink_to(root / "other" / "target.txt")
            links_removed[1].symlink_to(root / "nothing")
            links_removed[2].symlink_to(root / "other")

            command = cleanup_command().replace(PLACEHOLDER, shlex.quote(str(project)))
            result = subprocess.run(["bash", "-c", command], capture_output=True, text=True,
                                    timeout=60)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, "")
            for path in removed + links_removed:
                self.assertFalse(os.path.lexists(path), "%s is still there" % path)
            for path in kept:
                self.assertTrue(path.is_file(), "%s was removed" % path)
            for link in (project / "Extra", project / "Summary",
                         project / "BaseWeek" / "linkdir", disk2 / "sublink"):
                self.assertTrue(link.is_symlink(), "%s was removed" % link)

    def test_removes_the_writers_names_and_nothing_behind_other_links(self):
        self.run_over_tree("Town")

    def test_a_project_folder_whose_name_holds_a_space(self):
        self.run_over_tree("My Town (copy)")


if __name__ == "__main__":
    unittest.main()
