#!/usr/bin/env python3
"""Runs the store pointer check on a planted file and compares what it rejects with the lines the
file marks "<- rejected": every marked line must be named, with its file and line, and no other."""

import re
import subprocess
import sys

checker, model, planted = sys.argv[1:4]
with open(planted, encoding="utf-8") as f:
    expected = {number for number, line in enumerate(f, start=1) if line.rstrip().endswith("<- rejected")}
run = subprocess.run([sys.executable, checker, "--model", model, planted], capture_output=True, text=True)
print(run.stdout, end="")
named = {int(m.group(1)) for m in re.finditer(r"^%s:(\d+): " % re.escape(planted), run.stdout, re.M)}
problems = []
if run.returncode != 1:
    problems.append("the check exited with %d, not 1" % run.returncode)
for line in sorted(expected - named):
    problems.append("%s:%d is not rejected" % (planted, line))
for line in sorted(named - expected):
    problems.append("%s:%d is rejected but allowed" % (planted, line))
for problem in problems:
    print("FAIL: " + problem)
sys.exit(1 if problems else 0)
