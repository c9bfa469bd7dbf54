#!/usr/bin/env bash
# Builds Kestrel in Release and in ASan+UBSan, and runs every test in both.
# Usage: scripts/test.sh [--release-only]
set -euo pipefail
cd "$(dirname "$0")/.."

"$(pwd)/scripts/install-deps.sh"

JOBS=$(nproc)
run_config() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DKESTREL_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure
}

echo "== Release =="
run_config build/release -DCMAKE_BUILD_TYPE=Release
if [ "${1:-}" != "--release-only" ]; then
  echo "== ASan+UBSan =="
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_config build/asan -DCMAKE_BUILD_TYPE=Debug -DKESTREL_SANITIZE=address -DKESTREL_BUILD_BENCH=OFF
fi
