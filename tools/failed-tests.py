#!/usr/bin/env python3
"""Prints, after a CTest run that failed, why each failed test failed: its failure lines, the soak's
seed and the sanitizers' summaries, read from CTest's log of the run. CTest prints a failed test's
output where the test ended, often thousands of lines before the run's end; this puts the reasons
where the end of a run's output (all that some CI pages show) holds them."""
import re
import sys

WHY = re.compile(r"Failure|Expected|Which is|Value of|Actual|[Ss]eed|After step|ERROR: AddressSanitizer|"
                 r"runtime error|SUMMARY:|Subprocess|terminate called|what\(\)|Timeout|timed out")
LINES_PER_TEST = 12
# A failed check's message goes on for this many lines after its "Failure" line at most: what a
# check prints beside its values (a state, a list of what is left) is often the reason.
LINES_PER_FAILURE = 24
WIDTH = 240


def blocks(log):
    name, lines = None, []
    for line in log:
        started = re.match(r"^\d+/\d+ Testing: (.*)$", line)
        if started:
            if name:
                yield name, lines
            name, lines = started.group(1).strip(), []
        elif name:
            lines.append(line.rstrip("\n"))
    if name:
        yield name, lines


def reasons(output):
    """The lines that say why: each failed check's whole message (up to LINES_PER_FAILURE lines, up
    to the test framework's next line), and the other telling lines (up to LINES_PER_TEST)."""
    why, others, in_failure = [], 0, 0
    for line in output:
        if re.search(r": Failure$", line):
            in_failure = LINES_PER_FAILURE
            why.append(line)
        elif in_failure and not line.startswith("["):
            in_failure -= 1
            why.append(line)
        else:
            in_failure = 0
            if WHY.search(line) and others < LINES_PER_TEST:
                others += 1
                why.append(line)
    return why


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "Testing/Temporary/LastTest.log"
    try:
        log = open(path, errors="replace")
    except OSError as error:
        print(f"(no test log to explain the failures: {error})")
        return
    failed = [(name, lines) for name, lines in blocks(log) if "Test Passed." not in lines]
    if not failed:
        return
    print(f"Why the {len(failed)} failed test(s) failed (from {path}):")
    for name, lines in failed:
        output = lines[lines.index("Output:") + 2:] if "Output:" in lines else lines
        if "<end of output>" in output:
            output = output[:output.index("<end of output>")]
        why = reasons(output)
        print(f"- {name}:")
        for line in why or output[-LINES_PER_TEST:]:
            print("    " + (line[:WIDTH] + " ..." if len(line) > WIDTH else line))


main()
