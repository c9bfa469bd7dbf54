#!/usr/bin/env python3
"""Reads the RESULT lines of the Ardour export check: the latencies must all equal the first
one, and the bounces made after the export (and after toggling Oversampling) must match the
bounce made before it. Standard library only: Ardour's bounce files are WAV (or RF64/CAF)
with 32-bit float samples."""
import math
import struct
import sys


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] not in (b"RIFF", b"RF64") or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos = 12
    fmt = None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size] if size != 0xFFFFFFFF else data[pos + 8:]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            if not fmt or fmt[5] != 32:
                raise ValueError(f"{path}: not 32-bit float")
            n = len(body) // 4
            return list(struct.unpack(f"<{n}f", body[:n * 4]))
        pos += 8 + size + (size & 1)
    raise ValueError(f"{path}: no data")


def main():
    results = {}
    with open(sys.argv[1]) as f:
        for line in f:
            if line.startswith("RESULT "):
                _, key, value = line.rstrip("\n").split(" ", 2)
                results[key] = value
    ok = True
    first = results["latency-before"]
    for key in ("latency-after-export", "latency-after-toggle"):
        if results[key] != first:
            print(f"FAIL {key}: {results[key]} samples, {first} before the export")
            ok = False
    # The bounce after the export follows a reset, like the first; the one after the toggle
    # follows a bounce, like the second.
    for label, reference in (("after-export", "before"), ("after-toggle", "before-again")):
        before = [read_float_wav(p) for p in results["bounce-" + reference].split("|")]
        other = [read_float_wav(p) for p in results["bounce-" + label].split("|")]
        worst = 0.0
        for a, b in zip(before, other):
            n = min(len(a), len(b))
            worst = max(worst, max((abs(a[i] - b[i]) for i in range(n)), default=0.0))
        db = 20 * math.log10(worst) if worst > 0 else float("-inf")
        same = db <= -100.0
        print(f"{'ok  ' if same else 'FAIL'} bounce {label} vs {reference}: largest difference {db:.1f} dBFS")
        ok = ok and same
    print("ardour-export-check: " + ("PASS" if ok else "FAIL"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
