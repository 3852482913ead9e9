#!/usr/bin/env python3
"""Folds the verdict rows of repeated benchmark runs into one table (see tools/bench.sh).

Each run of a program leaves <program>.<run>.tsv (one row per figure: program, figure, unit, the
figure's measurements, baseline name, the baseline's measurements, target kind, target limit,
verdict, and a note saying what the figure was made of, which may be empty) and
<program>.<run>.status. A program measures a figure and its baseline in pairs, one right after the
other, so the two lists are as long as each other and the n-th values of both form a pair (a value
that was not measured is nan; a figure without a baseline lists zeros).
The pairs of every run count alike: the ratio is the median of all the pairs' ratios, and the
verdict is taken from it (or from the median figure, for a target in the figure's own unit). A
figure FAILED in any run, missing from a run, with a pair not measured, or of a program that
exited non-zero, is FAILED.
"""
import math
import statistics
import sys
from pathlib import Path


def shown(value, unit):
    if value is None:
        return "-"
    if unit == "bytes":
        return f"{value / 1048576:.1f} MiB"
    if value >= 1:
        return f"{value:.3f} s"
    if value >= 1e-3:
        return f"{value * 1e3:.3f} ms"
    return f"{value * 1e6:.3f} us"


def target_text(kind, limit, unit):
    if kind == "times":
        return f"<= {limit:g}x"
    if kind == "at-most":
        return "<= " + shown(limit, unit)
    return "none"


def spread(values):
    """The values' range around their median, in per cent of it."""
    middle = statistics.median(values)
    if len(values) < 2 or middle == 0:
        return "-"
    return f"±{(max(values) - min(values)) / 2 / middle * 100:.0f}%"


def measurements(field):
    return [float(value) for value in field.split(",")]


def sound(value):
    return math.isfinite(value) and value > 0


def main():
    logs = Path(sys.argv[1])
    repetitions = int(sys.argv[2])
    programs = sys.argv[3:]
    rows = []
    failed_any = False
    missed_any = False
    for program in programs:
        figures = {}  # (figure, baseline name) -> list of rows, in order of first appearance
        problems = []
        for run in range(1, repetitions + 1):
            status_file = logs / f"{program}.{run}.status"
            status = int(status_file.read_text().strip() or 1) if status_file.exists() else 1
            if status != 0:
                problems.append(f"run {run} exited with status {status}")
            tsv = logs / f"{program}.{run}.tsv"
            lines = tsv.read_text().splitlines() if tsv.exists() else []
            for line in lines:
                fields = line.split("\t")
                if len(fields) != 10:
                    continue
                _, figure, unit, measured, baseline_name, baseline, kind, limit, verdict, note = fields
                try:
                    row = dict(run=run, unit=unit, measured=measurements(measured), baseline=measurements(baseline),
                               kind=kind, limit=float(limit), verdict=verdict, note=note)
                except ValueError:
                    row = dict(run=run, unit=unit, measured=[], baseline=[], kind=kind, limit=0.0, verdict="FAILED",
                               note=f"unreadable row: {line}")
                figures.setdefault((figure, baseline_name), []).append(row)
        if not figures:
            rows.append([program, "(no figure measured)", "-", "-", "-", "-", "-", "-", "-", "FAILED", ""])
            failed_any = True
        for (figure, baseline_name), runs in figures.items():
            first = runs[0]
            unit, kind, limit = first["unit"], first["kind"], first["limit"]
            pairs = [pair for r in runs for pair in zip(r["measured"], r["baseline"])]
            whole = all(r["measured"] and len(r["measured"]) == len(r["baseline"]) for r in runs) and all(
                sound(m) and (sound(b) or not baseline_name) for m, b in pairs)
            failed = (len({r["run"] for r in runs}) < repetitions or not whole
                      or any(r["verdict"] == "FAILED" for r in runs))
            taken = [(m, b) for m, b in pairs if sound(m) and (sound(b) or not baseline_name)]
            # A failed figure shows no medians: those of the pairs that happened to succeed could pass for it.
            measured = statistics.median(m for m, _ in taken) if taken and not failed else None
            baseline = statistics.median(b for _, b in taken) if measured is not None and baseline_name else None
            ratios = [m / b for m, b in taken] if baseline_name and not failed else []
            ratio = statistics.median(ratios) if ratios else None
            if failed:
                verdict = "FAILED"
            elif kind == "times":
                verdict = "met" if ratio is not None and ratio <= limit else "MISSED"
            elif kind == "at-most":
                verdict = "met" if measured <= limit else "MISSED"
            else:
                verdict = "-"
            failed_any |= verdict == "FAILED"
            missed_any |= verdict == "MISSED"
            if ratios:
                spread_text = f"{spread(ratios)} ({min(ratios):.2f}x-{max(ratios):.2f}x)"
            elif measured is not None:
                spread_text = spread([m for m, _ in taken])
            else:
                spread_text = "-"
            notes = "; ".join(f"run {r['run']}: {r['note']}" for r in runs if r["note"])
            rows.append([program, figure, shown(measured, unit), baseline_name or "(no baseline)",
                         shown(baseline, unit), f"{ratio:.2f}x" if ratio is not None else "-", spread_text,
                         f"{len(taken)}/{len(pairs)}", target_text(kind, limit, unit), verdict, notes])
        for problem in problems:
            rows.append([program, problem, "-", "-", "-", "-", "-", "-", "-", "FAILED", ""])
            failed_any = True

    header = ["program", "figure", "median", "baseline", "median", "ratio", "spread", "pairs", "target", "verdict",
              "note"]
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
    print(f"\n{repetitions} run(s) of each program, each measuring every figure beside its baseline in pairs; "
          "medians of all the pairs, the ratio is the median of the pairs' ratios, the spread is their half range "
          "around it (or the figures', without a baseline) and their lowest and highest; pairs: measured / taken")
    for row in [header] + rows:
        print("  ".join(str(cell).ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
    return 1 if failed_any or missed_any else 0


if __name__ == "__main__":
    sys.exit(main())
