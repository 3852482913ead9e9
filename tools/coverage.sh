#!/usr/bin/env bash
# Which functions of the window's code no whole-program journey reaches.
#
# Builds the program with coverage counters in build-coverage/, runs only the journeys: the tests of
# tests/shell that start the whole program (their fixtures come from ProgramInProcess or
# WindowProgram, or they start the real program as a process of its own) and any soak, then lists every function of shell/, ui/, collaboration/ and
# webapps/ that none of them ran, and their number on the last line.
# A developer's tool, not one of the checks: COVERAGE_BUILD picks the build folder, JOBS the
# parallel compiles (4), TESTS_ONLY=1 skips the build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${COVERAGE_BUILD:-$root/build-coverage}
jobs=${JOBS:-4}

if [ "${TESTS_ONLY:-0}" != 1 ]; then
  # Only the measured folders carry the counters (unoptimised, so that every function keeps its
  # own); every other object is built with exactly the plain tree's command line (warnings as
  # errors included), so that the compiler cache has it already: one flag of difference made each
  # of them a fresh compile, and the build took longer than a session. The counters are updated
  # atomically: the counting workers run the same functions on several threads, and lost updates
  # left negative counts that gcov then printed and gcovr refused to read.
  # The launcher's name carries a hash of its text: a changed flag is then a changed compile line,
  # which makes ninja build the measured objects again.
  mkdir -p "$build"
  cache=$(command -v ccache || true)
  launcher_text=$(cat <<LAUNCHER
#!/bin/sh
case "\$*" in
  *" -c $root/shell/"*|*" -c $root/ui/"*|*" -c $root/collaboration/"*|*" -c $root/webapps/"*)
    exec $cache "\$@" --coverage -fprofile-update=atomic -O0 -Wno-error ;;
esac
exec $cache "\$@"
LAUNCHER
)
  launcher="$build/coverage-compiler-$(printf '%s' "$launcher_text" | sha1sum | cut -c1-12).sh"
  printf '%s\n' "$launcher_text" >"$launcher"
  chmod +x "$launcher"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUEXEL_WERROR=ON -DCMAKE_CXX_FLAGS= \
    -DQUEXEL_CCACHE="$launcher" -DCMAKE_EXE_LINKER_FLAGS="--coverage" >/dev/null
  cmake --build "$build" -j "$jobs" --target shell_tests quexel
fi

# The journey fixtures: those two and every fixture made from one of them, as one word per line.
fixtures=$(printf '%s\n' ProgramInProcess WindowProgram)
while :; do
  pattern=$(echo "$fixtures" | paste -sd '|')
  next=$( (echo "$fixtures"; grep -hoE "class [A-Za-z0-9_]+ : public (shelltest::)?($pattern)\b" tests/shell/*.cpp \
    | awk '{print $2}') | sort -u)
  [ "$next" = "$fixtures" ] && break
  fixtures=$next
done
# The real program started as its own process counts too: it writes its counters when it quits. A
# suite qualifies when its file starts the program (ProgramRun) and includes nothing of the measured
# folders, so that what it reaches is the program's own doing.
real_program=$(grep -l 'ProgramRun' tests/shell/*Test.cpp \
  | xargs grep -L '#include "\(shell\|ui\|collaboration\|webapps\)/' \
  | xargs grep -hoE '^TEST(_F)?\([A-Za-z0-9_]+' | sed 's/.*(//' | sort -u)
suites=$( (echo "$fixtures"; echo "$real_program") | grep -vxE 'ProgramInProcess|WindowProgram|' | sort -u | paste -sd '|')
regex="(^|/)(${suites})\.|Soak"

find "$build" -name '*.gcda' -delete
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run" "$scratch/data"
export XDG_RUNTIME_DIR="$scratch/run" XDG_DATA_HOME="$scratch/data"
export QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox --disable-gpu"
# A failing journey still counts for what it reached; the list is what matters here.
dbus-run-session -- sh -c '
  echo -n quexel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1 || true
  cd "$1" && xvfb-run -a -s "-noreset -screen 0 1280x1024x24" ctest -j "$2" -R "$3" --output-on-failure >"$1/coverage-tests.log" 2>&1
' sh "$build" "$jobs" "$regex" || echo "some journeys failed: see $build/coverage-tests.log" >&2

gcovr -r "$root" --object-directory "$build" -j "$jobs" \
  --filter "$root/(shell|ui|collaboration|webapps)/" --json -o "$build/coverage.json"
python3 - "$build/coverage.json" <<'PY'
import json, subprocess, sys
data = json.load(open(sys.argv[1]))
missed = []
for f in data["files"]:
    for fn in f.get("functions", []):
        if fn.get("execution_count", 0) == 0:
            missed.append((f["file"], fn.get("lineno", 0), fn["name"]))
names = subprocess.run(["c++filt"], input="\n".join(m[2] for m in missed), capture_output=True, text=True).stdout.split("\n")
seen = set()
for (path, line, _), name in sorted(zip(missed, names)):
    if (path, line, name) in seen:
        continue
    seen.add((path, line, name))
    print(f"{path}:{line}: {name}")
print(f"{len(seen)} functions never reached")
PY
