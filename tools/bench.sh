#!/usr/bin/env bash
# Runs every benchmark program in build/bench/ several times in the environment the tests use
# (private session bus, throw-away keyring, virtual X display, the web engine's settings for root)
# and prints one table: each figure beside its baseline, the ratio, the target and the verdict.
# Each program measures every figure and its baseline in pairs, one right after the other; the
# ratio is the median of the pairs' ratios over all runs, shown with their spread.
#
#   tools/bench.sh [program...]       e.g. tools/bench.sh store_bench quadrants_bench
#   BENCH_REPETITIONS=5 tools/bench.sh
#   BENCH_LOGS=/some/folder tools/bench.sh   keeps each run's full output there
#
# Exits non-zero when a figure FAILED (a measurement that did not happen) or MISSED its target.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bench_dir=${BENCH_DIR:-$root/build/bench}
repetitions=${BENCH_REPETITIONS:-3}

if [ "$#" -gt 0 ]; then
  programs=("$@")
else
  programs=()
  for program in "$bench_dir"/*_bench; do
    [ -x "$program" ] && programs+=("$(basename "$program")")
  done
fi
if [ "${#programs[@]}" -eq 0 ]; then
  echo "no benchmark programs in $bench_dir: build first" >&2
  exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run" "$scratch/data" "$scratch/logs"
export XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/data"
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
export BENCH_SCRATCH="$scratch" BENCH_DIR_RESOLVED="$bench_dir" BENCH_REPETITIONS_RESOLVED="$repetitions"
export BENCH_PROGRAMS="${programs[*]}"

# Each run appends its verdicts, one row per figure with every pair's values, to a file of its own;
# a run that exits non-zero or leaves no row for a figure another run printed counts as FAILED.
dbus-run-session -- sh -c '
  echo -n quexel-bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  xvfb-run -a -s "-noreset -screen 0 1280x1024x24" sh -c "
    for run in \$(seq 1 \"\$BENCH_REPETITIONS_RESOLVED\"); do
      for program in \$BENCH_PROGRAMS; do
        log=\"\$BENCH_SCRATCH/logs/\$program.\$run.log\"
        echo \"run \$run of \$BENCH_REPETITIONS_RESOLVED: \$program\" >&2
        status=0
        QUEXEL_BENCH_VERDICTS=\"\$BENCH_SCRATCH/logs/\$program.\$run.tsv\" \
          \"\$BENCH_DIR_RESOLVED/\$program\" >\"\$log\" 2>&1 || status=\$?
        echo \$status >\"\$BENCH_SCRATCH/logs/\$program.\$run.status\"
      done
    done
  "
'

if [ -n "${BENCH_LOGS:-}" ]; then
  mkdir -p "$BENCH_LOGS" && cp "$scratch"/logs/* "$BENCH_LOGS"/
fi
python3 "$root/tools/bench_table.py" "$scratch/logs" "$repetitions" ${programs[*]}
