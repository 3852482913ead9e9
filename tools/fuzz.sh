#!/usr/bin/env bash
# Builds the fuzzers of the readers of outside bytes and of the store's loader with clang in
# build-fuzz (a separate build that holds only those) and runs each for a bounded time, seeded with
# the test fixtures and the seeds in tests/fuzz/seeds. Fails when a fuzzer finds a crash, a memory
# error or a hang; the failing input is kept in build-fuzz/artifacts/.
#   FUZZ_SECONDS  run time of each fuzzer (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
build=build-fuzz
seed_folders=(tests/exchange/data tests/fuzz/seeds)

cmake -S tests/fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUEXEL_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

# fuzzer name and the names of the files that seed it
declare -A seeds=(
  [ICalendarFuzzer]='*.ics'
  [CsvFuzzer]='*.csv'
  [MailMessageFuzzer]='*.eml'
  [TaskXmlFuzzer]='*.xml *.plist'
  [TransferEnvelopeFuzzer]='envelope.qxgrid'
  [ProjectFileFuzzer]='*.qxgrid'
  [HtmlTitleFuzzer]='*.html'
  [StoreFileFuzzer]='store-*.sql'
)

mkdir -p "$build/artifacts"
# The leaks of the libraries below us that the fuzzers find, each with its reason.
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan-suppressions.txt:print_suppressions=0"

failed=()
for fuzzer in "${!seeds[@]}"; do
  seed_dir="$build/seeds/$fuzzer"
  corpus_dir="$build/corpus/$fuzzer"
  rm -rf "$seed_dir"
  mkdir -p "$seed_dir" "$corpus_dir"
  for pattern in ${seeds[$fuzzer]}; do
    find "${seed_folders[@]}" -maxdepth 1 -name "$pattern" -exec cp {} "$seed_dir/" \;
  done
  echo "== $fuzzer for ${seconds}s"
  if ! "$build/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$fuzzer-" "$corpus_dir" "$seed_dir" 2>"$build/$fuzzer.log"; then
    tail -n 40 "$build/$fuzzer.log"
    failed+=("$fuzzer")
  else
    grep -E "^stat::number_of_executed_units|^Done" "$build/$fuzzer.log" || true
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzers that failed: ${failed[*]} (inputs in $build/artifacts/)" >&2
  exit 1
fi
echo "All fuzzers ran clean."
