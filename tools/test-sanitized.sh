#!/usr/bin/env bash
# Builds the program, its libraries and every test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan (no benchmarks) and runs the suites under them, the
# seeded soak through the window among them (it walks for a bounded time). The first report of
# either sanitizer ends the test that made it (halt_on_error), which fails the run. The plain tree
# in build/ stays what tools/run.sh starts.
#   SANITIZED_BUILD_MINUTES  the build must end this long after the run started (QUEXEL_RUN_STARTED,
#                    set by tools/test.sh; default 25 there, no limit when this script is called on
#                    its own). A build that does not end in time is stopped and the suites are left
#                    out, which does not fail the run: a cold compiler cache must not take the whole
#                    run's time, and what was compiled stays cached for the next run.
#   SOAK_SECONDS     how long the soak walks (default 120)
#   SOAK_SEED        the walk to take again (default: a new one each run, printed)
#   JOURNEY_SLICES   the journeys through the whole window (shell_tests) are dealt into this many
#                    slices and one of them runs (default 4; 1 runs them all)
#   JOURNEY_SLICE    the slice to run (default: chosen by the commit, so a re-run of a commit runs
#                    the same journeys and as many commits in a row as there are slices run all of
#                    them; printed)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
started=$SECONDS
# -O1 and line tables only: what the sanitizers' reports need, built in a good part less time.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DQUEXEL_SANITIZE=ON -DQUEXEL_BUILD_BENCH=OFF -DQUEXEL_WERROR="$werror" >/dev/null
limit=()
if [ -n "${QUEXEL_RUN_STARTED:-}${SANITIZED_BUILD_MINUTES:-}" ]; then
  minutes=${SANITIZED_BUILD_MINUTES:-25}
  left=$(( ${QUEXEL_RUN_STARTED:-$(date +%s)} + minutes * 60 - $(date +%s) ))
  limit=(timeout "$(( left > 0 ? left : 1 ))")
fi
status=0
"${limit[@]}" cmake --build "$build" -j "$(nproc)" || status=$?
if [ "$status" = 124 ]; then
  echo "Sanitized suites NOT run: the sanitizer tree's build did not finish within $minutes min of the run's start" \
    "(cold compiler cache); the objects built so far are cached for the next run (SANITIZED_BUILD_MINUTES sets the limit)"
  exit 0
fi
[ "$status" = 0 ] || exit "$status"
echo "Sanitizer tree built in $((SECONDS - started)) s"

# Every test but the journeys of the other slices, by their numbers in CTest. The commit's number in
# the history picks the slice, so consecutive commits take turns.
slices=${JOURNEY_SLICES:-4}
slice=${JOURNEY_SLICE:-$(( $(git rev-list --count HEAD 2>/dev/null || echo 0) % slices ))}
selection=$(mktemp)
trap 'rm -f "$selection"' EXIT
(cd "$build" && ctest -N -L '^shell_tests$') | sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p' >"$selection"
(cd "$build" && ctest -N) | sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p' |
  awk -v slices="$slices" -v slice="$slice" -v journeys="$selection" '
    BEGIN { while ((getline number <journeys) > 0) journey[number] = n++ }
    !($1 in journey) || journey[$1] % slices == slice { numbers = numbers "," $1 }
    END { print "0,0,0" numbers }' >"$selection.next"
mv "$selection.next" "$selection"
echo "Journeys through the window: slice $slice of $slices (again: JOURNEY_SLICE=$slice tools/test-sanitized.sh)"

seed=${SOAK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
seconds=${SOAK_SECONDS:-120}
echo "Soak through the window: seed $seed for ${seconds} s (again: SOAK_SEED=$seed tools/test-sanitized.sh)"

started=$SECONDS
QUEXEL_SOAK_SEED=$seed QUEXEL_SOAK_SECONDS=$seconds \
  tools/in-test-session.sh sh -c "cd $build && ctest --output-on-failure -j \"\$(nproc)\" -I '$selection'" ||
  { status=$?; echo "Soak seed $seed, journey slice $slice of $slices"
    python3 tools/failed-tests.py "$build/Testing/Temporary/LastTest.log"; exit "$status"; }
echo "Suites and soak under the sanitizers: $((SECONDS - started)) s, soak seed $seed, journey slice $slice of $slices"
