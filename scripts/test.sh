#!/usr/bin/env bash
# Builds Kestrel and runs every test: Release, AddressSanitizer + UndefinedBehaviorSanitizer,
# ThreadSanitizer for the cross-thread code, and a short run of each fuzz target.
# Usage: scripts/test.sh [--quick]   (--quick: the Release configuration only)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

JOBS=$(nproc)
configure_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DKESTREL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

echo "== Release =="
configure_build build/release -DCMAKE_BUILD_TYPE=Release
ctest --test-dir build/release -j "$JOBS" --output-on-failure
[ "${1:-}" = "--quick" ] && exit 0

echo "== ASan+UBSan =="
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
configure_build build/asan -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=address -DKESTREL_BUILD_BENCH=OFF
ctest --test-dir build/asan -j "$JOBS" --output-on-failure

echo "== TSan (queues, timers, main-thread callbacks) =="
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S . -B build/tsan -DKESTREL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTREL_SANITIZE=thread \
  -DKESTREL_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j "$JOBS" --target framework_tests adapter_tests
ctest --test-dir build/tsan -j "$JOBS" --output-on-failure -R '(SpscQueue|MidiQueue|Timer|IdleTick|HostTraffic|AdapterProcess|AdapterLifecycle)'

echo "== Fuzz =="
scripts/fuzz.sh "${KESTREL_FUZZ_SECONDS:-20}"
