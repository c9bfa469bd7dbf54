#!/usr/bin/env bash
# Builds Kestrel against a CLAP header tree other than the project's own declarations
# and runs the tests there, to prove the project uses only names the published
# interface headers declare.
#
# Usage: scripts/check-external-clap.sh <dir-containing-clap/clap.h>
#        scripts/check-external-clap.sh --self
# --self copies the project's own clap/include tree to a temporary directory and uses
# that copy, which exercises the switch itself when no official tree is at hand.
# Build directory: build/external-clap. Extra arguments after the first are passed
# to the CMake configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)

if [ $# -lt 1 ]; then
  echo "usage: $0 <dir-containing-clap/clap.h> | --self" >&2
  exit 2
fi

tmp=""
cleanup() { if [ -n "$tmp" ]; then rm -rf "$tmp"; fi; }
trap cleanup EXIT

if [ "$1" = "--self" ]; then
  tmp=$(mktemp -d)
  cp -R "$SRC/clap/include/clap" "$tmp/clap"
  CLAP_DIR="$tmp"
else
  CLAP_DIR=$(cd "$1" 2>/dev/null && pwd) || { echo "check-external-clap: no directory $1" >&2; exit 2; }
fi
shift
if [ ! -f "$CLAP_DIR/clap/clap.h" ]; then
  echo "check-external-clap: $CLAP_DIR holds no clap/clap.h" >&2
  exit 2
fi

BUILD=build/external-clap
JOBS=${JOBS:-2}
echo "check-external-clap: CLAP headers from $CLAP_DIR"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DKESTREL_WERROR=ON -DKESTREL_BUILD_BENCH=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKESTREL_CLAP_INCLUDE_DIR="$CLAP_DIR" "$@" >/dev/null

# The project's own declarations must not be reachable in this build.
if grep -q -- "-I$SRC/clap/include\b\|-isystem $SRC/clap/include\b" "$BUILD/compile_commands.json"; then
  echo "check-external-clap: $SRC/clap/include is still on an include path" >&2
  exit 1
fi

cmake --build "$BUILD" -j "$JOBS"
ctest --test-dir "$BUILD" -j "$JOBS" --output-on-failure
echo "check-external-clap: passed with $CLAP_DIR"
