#!/bin/sh
# Runs a test program on a session bus of its own, on which the desktop's calendar service starts
# when first asked, with its settings and calendars in a fresh folder. No network is used.
# Exits 77 (skipped) where the calendar service is not installed.
set -eu
services=
for dir in $(echo "${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" | tr ':' ' '); do
  for file in "$dir"/dbus-1/services/org.gnome.evolution.dataserver.Sources*.service; do
    [ -e "$file" ] && services=$file
  done
done
if [ -z "$services" ]; then
  echo "SKIPPED: Evolution Data Server is not installed (no calendar service to test against)"
  exit 77
fi
if ! command -v dbus-run-session >/dev/null 2>&1; then
  echo "SKIPPED: dbus-run-session is not installed"
  exit 77
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/run" GSETTINGS_BACKEND=memory
dbus-run-session -- "$@"
