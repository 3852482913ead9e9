#!/usr/bin/env bash
# Sets up and builds, then runs the whole test suite through CTest inside a private session bus
# with a throw-away keyring and a virtual X display; then the sanitizer tree (tools/test-sanitized.sh:
# the suites again under AddressSanitizer and UndefinedBehaviorSanitizer, a slice of the journeys
# through the window, and the seeded soak); then the fuzzers. QUEXEL_TEST_SANITIZED=0 leaves the
# sanitizer tree out, for a quicker run on a developer's machine. The run ends with its times and
# the compiler cache's figures, which say how much of the build came from the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
# The sanitizer tree's build is bounded from here (tools/test-sanitized.sh).
export QUEXEL_RUN_STARTED=${QUEXEL_RUN_STARTED:-$(date +%s)}
tools/setup.sh
echo "Set-up and plain build: $SECONDS s"
started=$SECONDS

# The soak runs in the sanitizer tree only (its walk differs from run to run).
tools/in-test-session.sh sh -c 'cd build && ctest --output-on-failure -j "$(nproc)" -LE soak' ||
  { status=$?; python3 tools/failed-tests.py build/Testing/Temporary/LastTest.log; exit "$status"; }
echo "Plain suite: $((SECONDS - started)) s"

if [ "${QUEXEL_TEST_SANITIZED:-1}" != 0 ]; then tools/test-sanitized.sh; fi

# The readers of outside files under the fuzzers, a bounded time each (clang, AddressSanitizer).
FUZZ_SECONDS=${FUZZ_SECONDS:-30} tools/fuzz.sh
echo "Whole run of the tests: $((SECONDS - started)) s after the plain build"
if command -v ccache >/dev/null; then
  echo "Compiler cache ($(nproc) processors):"
  ccache --show-stats | sed -n '/Hits\|Misses\|Cache size/p'
fi
