#!/usr/bin/env python3
"""Folds the verdict rows of repeated benchmark runs into one table (see tools/bench.sh).

Each run of a program leaves <program>.<run>.tsv (one row per figure: program, figure, unit,
measured, baseline name, baseline, target kind, target limit, verdict, and a note saying what the
figure was made of, which may be empty) and <program>.<run>.status.
The verdict of a figure is taken from the median of its runs; a figure FAILED in any run, missing
from a run, or a program that exited non-zero, is FAILED.
"""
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
    """The runs' range around their median, in per cent of it."""
    middle = statistics.median(values)
    if len(values) < 2 or middle == 0:
        return "-"
    return f"±{(max(values) - min(values)) / 2 / middle * 100:.0f}%"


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
                figures.setdefault((figure, baseline_name), []).append(
                    dict(run=run, unit=unit, measured=float(measured), baseline=float(baseline), kind=kind,
                         limit=float(limit), verdict=verdict, note=note))
        if not figures:
            rows.append([program, "(no figure measured)", "-", "-", "-", "-", "-", "-", "FAILED", ""])
            failed_any = True
        for (figure, baseline_name), runs in figures.items():
            first = runs[0]
            unit, kind, limit = first["unit"], first["kind"], first["limit"]
            failed = len(runs) < repetitions or any(r["verdict"] == "FAILED" for r in runs)
            measured = statistics.median(r["measured"] for r in runs) if not failed else None
            baseline = statistics.median(r["baseline"] for r in runs) if not failed and baseline_name else None
            ratios = [r["measured"] / r["baseline"] for r in runs if r["baseline"] > 0] if baseline_name else []
            ratio = statistics.median(ratios) if not failed and ratios else None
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
            spread_of = ratios if ratios else [r["measured"] for r in runs]
            # Each run's note beside its own figure: the runs may differ in what made their figure.
            notes = "; ".join(f"run {r['run']}: {shown(r['measured'], unit)} {r['note']}" for r in runs if r["note"])
            rows.append([program, figure, shown(measured, unit), baseline_name or "(no baseline)",
                         shown(baseline, unit), f"{ratio:.2f}x" if ratio is not None else "-",
                         spread(spread_of) if not failed else "-", target_text(kind, limit, unit), verdict, notes])
        for problem in problems:
            rows.append([program, problem, "-", "-", "-", "-", "-", "-", "FAILED", ""])
            failed_any = True

    header = ["program", "figure", "median", "baseline", "median", "ratio", "spread", "target", "verdict", "note"]
    widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
    print(f"\n{repetitions} run(s) of each program; medians, the spread is the half range of the runs "
          "around the median ratio (or figure)")
    for row in [header] + rows:
        print("  ".join(str(cell).ljust(widths[i]) for i, cell in enumerate(row)).rstrip())
    return 1 if failed_any or missed_any else 0


if __name__ == "__main__":
    sys.exit(main())
