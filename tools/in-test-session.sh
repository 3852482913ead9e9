#!/usr/bin/env bash
# Runs a command as the tests need it: a private session bus with a throw-away, unlocked keyring,
# a virtual X display, and the web engine's sandbox off (the tests may run as root).
# Every test program is a client of the display (the offscreen platform's shared GL context), and
# tests start and end side by side: the display must not reset when its last client goes, or it
# drops the clients that connected meanwhile, which then die of SIGPIPE or an X I/O error.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run" "$scratch/data"
export XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/data"
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"

dbus-run-session -- sh -c '
  echo -n quexel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  exec xvfb-run -a -s "-noreset -screen 0 1280x1024x24" "$@"
' sh "$@"
