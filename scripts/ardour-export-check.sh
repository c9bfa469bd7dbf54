#!/usr/bin/env bash
# Checks Kestrel.lv2 in Ardour around a free-wheeling export, by hand (not part of CI:
# ardour7-lua's own export crashes now and then, with or without plug-ins, so a crashed run
# is retried).
#
# Ardour 7 (Debian's `ardour`) runs headless through ardour7-lua with its dummy backend, in
# private configuration, cache and data folders, with LV2_PATH holding only the given bundle
# and the LV2 schema bundles. One stereo track plays generated tone bursts through
# Kestrel with Oversampling on. The script prints the latency Ardour reports before an
# export, after it and after turning Oversampling off and on again, and compares real-time
# bounces made before the export with those made after it.
#
# Usage: scripts/ardour-export-check.sh [path/to/Kestrel.lv2]   (default: build/release/Kestrel.lv2)
# Exit status 0 when every latency equals the first one and the bounces match.
# KESTREL_CHECK_KEEP=1 keeps the work folder (session, logs, bounces) for a closer look.
set -euo pipefail
cd "$(dirname "$0")/.."
HERE=$(pwd)
BUNDLE=$(realpath "${1:-build/release/Kestrel.lv2}")
ATTEMPTS=${KESTREL_CHECK_ATTEMPTS:-5}

command -v ardour7-lua >/dev/null || { echo "ardour-export-check: ardour7-lua is missing (apt-get install ardour)" >&2; exit 2; }
[ -f "$BUNDLE/manifest.ttl" ] || { echo "ardour-export-check: no LV2 bundle at $BUNDLE" >&2; exit 2; }

WORK=$(mktemp -d /tmp/kestrel-ardour-check-XXXXXX)
if [ -z "${KESTREL_CHECK_KEEP:-}" ]; then trap 'rm -rf "$WORK"' EXIT; else echo "ardour-export-check: keeping $WORK"; fi
export XDG_CONFIG_HOME="$WORK/config" XDG_CACHE_HOME="$WORK/cache" XDG_DATA_HOME="$WORK/data" HOME="$WORK/home"
mkdir -p "$WORK/lv2" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export" "$HOME"
ln -s "$BUNDLE" "$WORK/lv2/Kestrel.lv2"
# The LV2 schema bundles (lv2-dev's), no other vendors' plug-ins.
for manifest in $(dpkg -L lv2-dev | grep '\.lv2/manifest\.ttl$'); do
  ln -s "$(dirname "$manifest")" "$WORK/lv2/"
done
export LV2_PATH="$WORK/lv2"
cp scripts/ardour/kestrel-check-bursts.lua "$XDG_CONFIG_HOME/ardour7/scripts/"

# 32-bit float WAV without dither, so exports are exact.
cat > "$XDG_CONFIG_HOME/ardour7/export/kestrel-check.format" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="Kestrel check" id="5d0a2b8e-7f31-4c55-9a77-2c1e4b6d9f10" analyse="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="SR_Session"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
  </Processing>
</ExportFormatSpecification>
XML
cat > "$XDG_CONFIG_HOME/ardour7/export/kestrel-check.preset" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="0b6c6e53-3e61-4a1f-9f0a-4b1d8c3e7a21" name="Kestrel check">
  <ExportFormat id="5d0a2b8e-7f31-4c55-9a77-2c1e4b6d9f10"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="0"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="1"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

run_step() { # step dir log
  KESTREL_CHECK_STEP=$1 KESTREL_CHECK_DIR=$2 timeout 300 ardour7-lua "$HERE/scripts/ardour/export-check.lua" >"$3" 2>&1
}

echo "ardour-export-check: creating the session"
run_step setup "$WORK/session" "$WORK/setup.log" || true
grep -q "^RESULT setup ok" "$WORK/setup.log" || { cat "$WORK/setup.log" >&2; echo "ardour-export-check: setup failed" >&2; exit 1; }

for attempt in $(seq 1 "$ATTEMPTS"); do
  rm -rf "$WORK/run"
  cp -a "$WORK/session" "$WORK/run"
  if run_step check "$WORK/run" "$WORK/check.log" && grep -q "^RESULT bounce-after-toggle" "$WORK/check.log"; then
    break
  fi
  echo "ardour-export-check: attempt $attempt failed (ardour7-lua's export crashes now and then); retrying" >&2
  tail -n 5 "$WORK/check.log" >&2 || true
  [ "$attempt" -lt "$ATTEMPTS" ] || { cat "$WORK/check.log" >&2; exit 1; }
done

grep -E "^RESULT (latency|freewheeling)" "$WORK/check.log" | sed 's/^RESULT /  /'
python3 scripts/ardour/compare-bounces.py "$WORK/check.log"
