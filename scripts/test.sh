#!/usr/bin/env bash
# Builds Kestrel and runs every test: Release, AddressSanitizer + UndefinedBehaviorSanitizer,
# ThreadSanitizer for the cross-thread code (queues, timers, the graphics caches), and a
# short run of each fuzz target.
# Usage: scripts/test.sh [--quick]   (--quick: the Release configuration only)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
. scripts/compiler-cache.sh

JOBS=$(nproc)
PASSED=0
# Runs ctest, echoing its output, and adds its count to the total (ctest fails the script
# on any failure, so only passes are counted).
run_ctest() {
  local log
  log=$(mktemp)
  ctest "$@" --output-on-failure 2>&1 | tee "$log"
  local n
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  PASSED=$((PASSED + ${n:-0}))
  rm -f "$log"
}
summary() { echo "total: $PASSED passed, 0 failed"; }

configure_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DKESTREL_WERROR=ON "${CACHE_LAUNCHER[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

echo "== Release =="
configure_build build/release -DCMAKE_BUILD_TYPE=Release
run_ctest --test-dir build/release -j "$JOBS"
if [ "${1:-}" = "--quick" ]; then
  summary
  exit 0
fi

echo "== ASan+UBSan =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
configure_build build/asan -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=address -DKESTREL_BUILD_BENCH=OFF
run_ctest --test-dir build/asan -j "$JOBS"

echo "== TSan (queues, timers, main-thread callbacks, bitmap and font caches) =="
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S . -B build/tsan -DKESTREL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=thread \
  -DKESTREL_BUILD_BENCH=OFF "${CACHE_LAUNCHER[@]}" >/dev/null
cmake --build build/tsan -j "$JOBS" --target framework_tests adapter_tests cairo_tests
run_ctest --test-dir build/tsan -j "$JOBS" -R '(SpscQueue|MidiQueue|Timer|IdleTick|HostTraffic|AdapterProcess|AdapterLifecycle|ContextsOnSeveralThreads)'

echo "== Fuzz =="
scripts/fuzz.sh "${KESTREL_FUZZ_SECONDS:-20}"
summary
