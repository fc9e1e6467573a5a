#!/usr/bin/env python3
"""Write the small feature database that the feature tests read.

Usage: gen_feature_data.py [OUT_DIR]

Writes to OUT_DIR (default tests/mapengine/data of the project):
- features.rec: 60-byte feature records, back to back;
- features.blk: the point blocks of the records drawn as curved names.

Every record lies in the region from 30 to 40 degrees east and 28 to 36
degrees north, the map the tests zoom to. The first records are fixed, so
that tests can name them:

  0  "Jerusalem"  capital city (202), every period
  1  "Jericho"    city (205), Canaanite only (0x10)
  2  "Capernaum"  town (206), Roman only (0x100000)
  3  "Tel Aviv"   metropolitan area (204), Modern only (0x400000)
  4  "Jordan"     river (129), every period, with a point block
  5  "Dead Sea"   lake (82), Old Testament periods (0x15550), with a point
                  block
  6  "Mount Hermon" mountain (519), Herodian (0x40000), with a bare (type 0)
                  block: not a point list
  7  "Nameless Ruin" ruins (393), Persian (0x4000), no block
  8  a village whose name fills all 20 bytes with no terminator, as a
     foreign writer might leave it (this program's writer always ends
     names within 19 characters); Modern
  9  "Nowhen"     village (207), period mask 0: it passes no filter
 10  "Oddtime"    village (207), period mask 0x20: no period bit

Then, for each of the nine categories, GENERATED_PER_CATEGORY records with
codes of that category (the named ones first, in turn), names made from
syllables, and periods that cycle so that every period bit occurs in every
category. Records of any category but populated places get a point block
of four control points (longitude, latitude doubles) along a short arc;
populated places have none (block position 0xFFFFFFFF).

Record layout (little-endian): category, code, 0, reserved word, 20 name
bytes, longitude and latitude in millionths of a degree, word, 0, period
mask, block position. Blocks: type (1), size (64), then the 64 bytes; a
bare block is its type word 0 alone.
"""
import math
import os
import struct
import sys

from lcg import Lcg

GENERATED_PER_CATEGORY = 30
REGION = (30.0, 36.0, 40.0, 28.0)  # west, north, east, south
NO_BLOCK = 0xFFFFFFFF
ALL_PERIODS = 0x555550
OT = 0x15550
NT = 0x140000
MODERN = 0x400000
PERIOD_BITS = [0x10, 0x40, 0x100, 0x400, 0x1000, 0x4000, 0x10000, 0x40000, 0x100000, 0x400000]
# Masks the generated records cycle through: each bit alone, the groups and
# every period.
PERIOD_CYCLE = PERIOD_BITS + [OT, NT, ALL_PERIODS, 0x10 | 0x400000, 0x1000 | 0x100000]

# Category bit: (first code, last code, the codes the string table names).
CATEGORIES = {
    1: (1, 17, [4, 12, 15, 16]),
    2: (18, 150, [29, 58, 75, 82, 93, 112, 127, 129, 139, 147]),
    4: (151, 198, [160]),
    8: (199, 214, [201, 202, 203, 204, 205, 206, 207, 208, 211]),
    16: (215, 438, [231, 254, 393]),
    32: (439, 462, []),
    64: (463, 630, [506, 519, 552, 563, 580, 601, 602, 610, 620, 630]),
    128: (631, 701, []),
    256: (702, 718, []),
}

PREFIX = {
    1: ["Land of ", "Province of ", "District of "],
    2: ["Wadi ", "Nahal ", "Ein ", "Brook "],
    4: ["Plain of ", "Coast of ", "Valley of "],
    8: ["", "", "Beth ", "Kiriath "],
    16: ["Khirbet ", "Camp ", "Tell "],
    32: ["Way of ", "Road to "],
    64: ["Mount ", "Jebel ", "Har "],
    128: ["Deep of ", "Shoal of "],
    256: ["Forest of ", "Grove of "],
}
SYLLABLES = ["ar", "bel", "dan", "el", "gib", "hor", "iz", "jab", "kel", "lod", "mar", "nob",
             "on", "pen", "ram", "shi", "tir", "ur", "zeb", "ash", "keph", "mel", "ro", "tal"]


def micro(value):
    return int(round(value * 1e6))


def record(category, code, name, lon, lat, periods, block, raw_name=None):
    if raw_name is None:
        data = name.encode("cp1252")[:19]
        raw_name = data + b"\0" * (20 - len(data))
    assert len(raw_name) == 20
    return (struct.pack("<iiiI", category, code, 0, 0) + raw_name +
            struct.pack("<iiIiII", micro(lon), micro(lat), 0, 0, periods, block))


class Blocks:
    def __init__(self):
        self.data = bytearray()

    def points(self, lon, lat, rnd):
        """Four control points along a gentle arc that starts at the point."""
        angle = rnd.between(-0.6, 0.6)
        length = rnd.between(1.2, 2.0)
        bend = rnd.between(-0.3, 0.3)
        pts = []
        for i in range(4):
            t = i / 3.0
            x = lon + length * t * math.cos(angle) - bend * math.sin(math.pi * t) * math.sin(angle)
            y = lat + length * t * math.sin(angle) + bend * math.sin(math.pi * t) * math.cos(angle)
            pts.append((x, y))
        position = len(self.data)
        payload = b"".join(struct.pack("<dd", x, y) for x, y in pts)
        self.data += struct.pack("<ii", 1, len(payload)) + payload
        return position

    def bare(self):
        position = len(self.data)
        self.data += struct.pack("<i", 0)
        return position


def fixed_records(blocks, rnd):
    out = [
        record(8, 202, "Jerusalem", 35.2137, 31.7683, ALL_PERIODS, NO_BLOCK),
        record(8, 205, "Jericho", 35.4444, 31.8711, 0x10, NO_BLOCK),
        record(8, 206, "Capernaum", 35.5733, 32.8806, 0x100000, NO_BLOCK),
        record(8, 204, "Tel Aviv", 34.7818, 32.0853, MODERN, NO_BLOCK),
        record(2, 129, "Jordan", 35.55, 32.3, ALL_PERIODS, blocks.points(35.55, 32.3, rnd)),
        record(2, 82, "Dead Sea", 35.45, 31.5, OT, blocks.points(35.45, 31.5, rnd)),
        record(64, 519, "Mount Hermon", 35.8575, 33.4164, 0x40000, blocks.bare()),
        record(16, 393, "Nameless Ruin", 35.0, 31.0, 0x4000, NO_BLOCK),
        record(8, 207, "", 34.9, 32.9, MODERN, NO_BLOCK, raw_name=b"TwentyByteNameNoZero"),
        record(8, 207, "Nowhen", 33.5, 30.5, 0, NO_BLOCK),
        record(8, 207, "Oddtime", 33.6, 30.6, 0x20, NO_BLOCK),
    ]
    return out


def generated_name(category, rnd):
    parts = 1 + int(rnd.next() * 2)
    word = "".join(rnd.pick(SYLLABLES) for _ in range(parts + 1))
    return (rnd.pick(PREFIX[category]) + word.capitalize())[:19]


def generated_records(blocks, rnd):
    out = []
    west, north, east, south = REGION
    for category, (first, last, named) in CATEGORIES.items():
        for i in range(GENERATED_PER_CATEGORY):
            if named and i < 2 * len(named):
                code = named[i % len(named)]
            else:
                code = first + int(rnd.next() * (last - first + 1))
            lon = rnd.between(west + 0.2, east - 2.2)
            lat = rnd.between(south + 0.2, north - 0.5)
            periods = PERIOD_CYCLE[(i + category) % len(PERIOD_CYCLE)]
            block = NO_BLOCK if category == 8 else blocks.points(lon, lat, rnd)
            out.append(record(category, code, generated_name(category, rnd), lon, lat, periods, block))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "mapengine", "data")
    rnd = Lcg(34)
    blocks = Blocks()
    records = fixed_records(blocks, rnd) + generated_records(blocks, rnd)
    for r in records:
        assert len(r) == 60
    with open(os.path.join(out_dir, "features.rec"), "wb") as f:
        f.write(b"".join(records))
    with open(os.path.join(out_dir, "features.blk"), "wb") as f:
        f.write(bytes(blocks.data))
    print("%d records, %d block bytes" % (len(records), len(blocks.data)))


if __name__ == "__main__":
    main()
