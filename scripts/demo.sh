#!/usr/bin/env bash
# From a fresh Debian 12 machine to a compressed demo in one command: installs the
# packages that are missing, builds Kestrel (Release), installs Kestrel.clap and its
# resources into ~/.clap, generates a drum loop with bass and renders it through the
# installed plug-in with kestrel-render.
#
# Usage: scripts/demo.sh [OUTPUT_DIR]
# Writes demo-in.wav, demo-out.wav, demo-report.txt and demo-plot.png into OUTPUT_DIR
# (default: the repository's top directory). KESTREL_BUILD_DIR picks another build
# directory than build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$(pwd)
OUT=${1:-$SRC}
mkdir -p -- "$OUT"
OUT=$(cd -- "$OUT" && pwd)

"$SRC/scripts/install-deps.sh"

# The same configuration as scripts/test.sh, so running both builds once.
BUILD=${KESTREL_BUILD_DIR:-build/release}
JOBS=$(nproc)
cmake -S . -B "$BUILD" -DKESTREL_WERROR=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target kestrel_module kestrel-render

CLAP_DIR="$HOME/.clap"
mkdir -p -- "$CLAP_DIR"
install -m 0644 "$BUILD/Kestrel.clap" "$CLAP_DIR/Kestrel.clap"
# The skin bitmaps and the font travel inside the module.
echo "demo: installed $CLAP_DIR/Kestrel.clap"

RENDER="$BUILD/kestrel-render"
"$RENDER" --generate-demo "$OUT/demo-in.wav" --seconds 8
# Threshold -20 dB, 3:1 with a soft knee and RMS detection: the body of the loop is
# held down while the drum hits keep their attack.
"$RENDER" --plugin "$CLAP_DIR/Kestrel.clap" \
  --set Threshold=-20 --set Ratio=-3 --set Softknee=On --set "Det. Level=RMS" \
  --compensate-latency --report --plot "$OUT/demo-plot.png" \
  "$OUT/demo-in.wav" "$OUT/demo-out.wav" | tee "$OUT/demo-report.txt"

echo
echo "demo: wrote $OUT/demo-in.wav, demo-out.wav, demo-report.txt and demo-plot.png"
