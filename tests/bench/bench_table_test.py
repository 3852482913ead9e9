#!/usr/bin/env python3
"""Runs the benchmark table on planted runs of a program and checks each figure's verdict, median
ratio and pairs, and the exit status: every pair of every run counts, and a figure that was not
measured somewhere is FAILED, never met."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TABLE = sys.argv.pop(1)


def row(figure, measured, baseline, kind="times", limit=2, verdict="met", baseline_name="bare"):
    return "\t".join(["prog", figure, "seconds", measured, baseline_name, baseline, kind, str(limit), verdict, ""])


def table(runs, statuses=None):
    """The table's rows for the program, by figure, and its exit status, for runs given as lists of rows."""
    with tempfile.TemporaryDirectory() as logs:
        for number, rows in enumerate(runs, start=1):
            Path(logs, f"prog.{number}.tsv").write_text("".join(line + "\n" for line in rows))
            Path(logs, f"prog.{number}.status").write_text(f"{(statuses or {}).get(number, 0)}\n")
        done = subprocess.run([sys.executable, TABLE, logs, str(len(runs)), "prog"], capture_output=True, text=True)
    lines = done.stdout.splitlines()
    header = next(n for n, line in enumerate(lines) if line.startswith("program"))
    starts = [lines[header].index(name) for name in ("figure", "median", "ratio", "spread", "pairs", "target",
                                                      "verdict")]
    cells = {}
    for line in lines[header + 1:]:
        figure = line[starts[0]:starts[1]].strip()
        cells[figure] = dict(ratio=line[starts[2]:starts[3]].strip(), pairs=line[starts[4]:starts[5]].strip(),
                             verdict=line[starts[6]:].split()[0])
    return cells, done.returncode


class BenchTableTest(unittest.TestCase):
    def test_verdicts(self):
        cases = [
            # name, runs, statuses, figure, verdict, ratio, pairs, exit status
            ("the median of every run's pairs decides, a slow pair kept",
             [[row("f", "2,2,10", "1,1,1")], [row("f", "3,2", "2,1")]], None, "f", "met", "2.00x", "5/5", 0),
            ("the pooled median over the target",
             [[row("f", "3,3", "1,1")], [row("f", "1", "1")]], None, "f", "MISSED", "3.00x", "3/3", 1),
            ("a figure missing from one run",
             [[row("f", "2", "1"), row("g", "2", "1")], [row("g", "2", "1")]], None, "f", "FAILED", "-", "1/1", 1),
            ("a pair not measured, whatever the row says",
             [[row("f", "2,nan", "1,1")], [row("f", "2", "1")]], None, "f", "FAILED", "-", "2/3", 1),
            ("a baseline not measured",
             [[row("f", "2,2", "1,nan")]], None, "f", "FAILED", "-", "1/2", 1),
            ("lists of other lengths",
             [[row("f", "2,2", "1")]], None, "f", "FAILED", "-", "1/1", 1),
            ("a run that failed one of its figures",
             [[row("f", "2", "1")], [row("f", "2", "1", verdict="FAILED")]], None, "f", "FAILED", "-", "2/2", 1),
            ("a target in the figure's unit takes its median",
             [[row("f", "0.5,0.6,5", "0,0,0", kind="at-most", limit=1, baseline_name="")]], None, "f", "met", "-",
             "3/3", 0),
            ("a run that exited non-zero",
             [[row("f", "2", "1")], [row("f", "2", "1")]], {2: 1}, "run 2 exited with status 1", "FAILED", "-", "-",
             1),
        ]
        for name, runs, statuses, figure, verdict, ratio, pairs, status in cases:
            with self.subTest(name):
                cells, returncode = table(runs, statuses)
                self.assertIn(figure, cells)
                self.assertEqual(cells[figure]["verdict"], verdict)
                self.assertEqual(cells[figure]["ratio"], ratio)
                self.assertEqual(cells[figure]["pairs"], pairs)
                self.assertEqual(returncode, status)

    def test_a_program_that_measured_nothing_failed(self):
        cells, returncode = table([[]])
        self.assertEqual(cells["(no figure measured)"]["verdict"], "FAILED")
        self.assertEqual(returncode, 1)


if __name__ == "__main__":
    unittest.main()
