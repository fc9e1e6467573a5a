#!/usr/bin/env python3
"""Write the Earth's abridged planetary series as two binary resources.

Usage: gen_planets.py DATA_DIR [OUT_DIR]

Reads DATA_DIR/vsop87d-earth.json (full VSOP87D series of the Earth) and writes
OUT_DIR/astro/earth.ndx (the 72-byte index record) and OUT_DIR/astro/earth.dat
(195 terms of 24 bytes).  OUT_DIR defaults to the project's resources folder.

Each series keeps its terms of largest amplitude |A|, ordered by decreasing
amplitude.  The index record gives, for L0..L5, B0..B5, R0..R5, the position of
the series' first term in the full nine-body term file (the Earth's block
starts at term 455 there, after Mercury and Venus) and the term count.
"""
import json
import os
import struct
import sys

COORDS = "LBR"
# Terms kept per series, in the order L0..L5, B0..B5, R0..R5.
COUNTS = [64, 34, 20, 7, 3, 1,
          5, 2, 0, 0, 0, 0,
          40, 10, 6, 2, 1, 0]
# Position of the Earth's first term in the nine-body term file.
EARTH_FIRST_TERM = 455


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: gen_planets.py DATA_DIR [OUT_DIR]\n")
        return 2
    data_dir = argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[2] if len(argv) > 2 else os.path.join(here, "..", "resources")
    with open(os.path.join(data_dir, "vsop87d-earth.json"), encoding="utf-8") as f:
        vsop = json.load(f)

    index = bytearray()
    terms = bytearray()
    first = EARTH_FIRST_TERM
    total = 0
    for c, coord in enumerate(COORDS):
        for k in range(6):
            n = COUNTS[6 * c + k]
            series = vsop[coord].get(str(k), [])
            if n > len(series):
                raise SystemExit("%s%d has only %d terms, %d wanted" % (coord, k, len(series), n))
            # Stable sort keeps the source order among equal amplitudes.
            kept = sorted(series, key=lambda t: -abs(t[0]))[:n]
            for a, b, cc in kept:
                terms += struct.pack("<3d", float(a), float(b), float(cc))
            index += struct.pack("<hh", first, n)
            first += n
            total += n

    assert len(index) == 72
    assert total == 195 and len(terms) == 195 * 24
    os.makedirs(os.path.join(out_dir, "astro"), exist_ok=True)
    with open(os.path.join(out_dir, "astro", "earth.ndx"), "wb") as f:
        f.write(index)
    with open(os.path.join(out_dir, "astro", "earth.dat"), "wb") as f:
        f.write(terms)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
