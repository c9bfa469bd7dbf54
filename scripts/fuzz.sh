#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/compiler-cache.sh
SECONDS_PER_TARGET=${1:-30}
DIR=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_FUZZ=ON \
  -DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_BENCH=OFF "${CACHE_LAUNCHER[@]}" >/dev/null
cmake --build "$DIR" -j "$(nproc)" --target fuzz_state fuzz_events

for target in fuzz_state fuzz_events; do
  corpus="$DIR/corpus-$target"
  mkdir -p "$corpus"
  echo "== $target (${SECONDS_PER_TARGET}s) =="
  "$DIR/tests/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" -max_len=4096 -print_final_stats=1 \
    -error_exitcode=1 "$corpus" 2>&1 | grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Done" || true
  # grep hides libFuzzer's progress; its exit status decides.
  test "${PIPESTATUS[0]}" -eq 0
done
echo "fuzz: no crash"
