#!/usr/bin/env bash
# Builds the program, its libraries and every test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan (no benchmarks) and runs the suites under them, then the
# seeded soak through the window for a bounded time. The first report of either sanitizer ends the
# test that made it (halt_on_error), which fails the run. The plain tree in build/ stays what
# tools/run.sh starts.
#   SOAK_SECONDS  how long the soak walks (default 120)
#   SOAK_SEED     the walk to take again (default: a new one each run, printed)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-asan
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
started=$SECONDS
# -O1 and line tables only: what the sanitizers' reports need, built in a good part less time.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DQUEXEL_SANITIZE=ON -DQUEXEL_BUILD_BENCH=OFF -DQUEXEL_WERROR="$werror" >/dev/null
cmake --build "$build" -j "$(nproc)"
echo "Sanitizer tree built in $((SECONDS - started)) s"

started=$SECONDS
tools/in-test-session.sh sh -c "cd $build && ctest --output-on-failure -j \"\$(nproc)\" -LE soak"
echo "Suites under the sanitizers: $((SECONDS - started)) s"

seed=${SOAK_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
seconds=${SOAK_SECONDS:-120}
echo "Soak through the window: seed $seed for ${seconds} s (again: SOAK_SEED=$seed tools/test-sanitized.sh)"
started=$SECONDS
QUEXEL_SOAK_SEED=$seed QUEXEL_SOAK_SECONDS=$seconds \
  tools/in-test-session.sh sh -c "cd $build && ctest --output-on-failure -L soak"
echo "Soak: $((SECONDS - started)) s, seed $seed"
