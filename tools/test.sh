#!/usr/bin/env bash
# Sets up and builds, then runs the whole test suite through CTest inside a private session bus
# with a throw-away keyring and a virtual X display; then the fuzzers. With QUEXEL_TEST_SANITIZED=1
# the same suites and the seeded soak through the window run in the sanitizer tree too
# (tools/test-sanitized.sh); it is not run by default until its build is known to fit the time of a
# run from a clean clone. The run ends with its times and the compiler cache's figures, which say
# how much of the build came from the cache.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
echo "Set-up and plain build: $SECONDS s"
started=$SECONDS

# The soak runs in the sanitizer tree only (its walk differs from run to run).
tools/in-test-session.sh sh -c 'cd build && ctest --output-on-failure -j "$(nproc)" -LE soak'
echo "Plain suite: $((SECONDS - started)) s"

if [ "${QUEXEL_TEST_SANITIZED:-}" = 1 ]; then tools/test-sanitized.sh; fi

# The readers of outside files under the fuzzers, a bounded time each (clang, AddressSanitizer).
FUZZ_SECONDS=${FUZZ_SECONDS:-30} tools/fuzz.sh
echo "Whole run of the tests: $((SECONDS - started)) s after the plain build"
if command -v ccache >/dev/null; then
  echo "Compiler cache ($(nproc) processors):"
  ccache --show-stats | sed -n '/Hits\|Misses\|Cache size/p'
fi
