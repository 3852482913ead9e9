#!/usr/bin/env bash
# Sets up and builds, then runs the whole test suite through CTest inside a private session bus
# with a throw-away keyring and a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run" "$scratch/data"
export XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/data"
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"

dbus-run-session -- sh -c '
  echo -n quexel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)"
'

# The readers of outside files under the fuzzers, a bounded time each (clang, AddressSanitizer).
FUZZ_SECONDS=${FUZZ_SECONDS:-30} tools/fuzz.sh
