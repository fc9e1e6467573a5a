#!/usr/bin/env python3
"""Check the shipped zone records against the system's tz database.

Usage: python3 tools/check_zones.py [--year YEAR] [--file TIMEZONES_BIN]

Reads resources/places/timezones.bin, evaluates every record the way the
program does over the rule year and the three years after it, and compares it
hour by hour with zoneinfo.  It prints every zone whose record is off there,
with the hours per year, and ends with status 1 when a zone is off by more
than resources/README.md lists for it (a zone that changed its rules since the
files were made, or a newer tz database): regenerate with tools/gen_places.py
then.  YEAR defaults to the year the committed files were made for.
"""

import argparse
import os
import struct
import sys

import gen_places as gp


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise ValueError("the file ends inside a record")
        values = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return values

    def string(self):
        (n,) = self.take("<B")
        if n == 0xFF:
            (n,) = self.take("<H")
            if n == 0xFFFF:
                (n,) = self.take("<I")
        if self.at + n > len(self.data):
            raise ValueError("the file ends inside a text")
        raw = self.data[self.at:self.at + n]
        self.at += n
        return raw.decode("cp1252", errors="replace")


def read_zone_records(path):
    """The records of a zone table file as the generator's zone dictionaries."""
    with open(path, "rb") as f:
        r = Reader(f.read())
    _, count = r.take("<ii")
    zones = []
    for _ in range(count):
        (zid,) = r.take("<i")
        name, std_name, dst_name = r.string(), r.string(), r.string()
        bias, lat, lon = r.take("<idd")
        _, has_rules = r.take("<BB")
        zone = gp.constant_record({"id": zid, "name": name, "std_name": std_name,
                                   "dst_name": dst_name, "lat": lat, "lon": lon}, bias)
        if has_rules:
            std_bias, dst_bias = r.take("<ii")
            std_local, std_in_std, dst_local, dst_in_std = r.take("<4B")
            std = r.take("<8H")
            dst = r.take("<8H")
            zone.update(rules=True, std_bias=std_bias, dst_bias=dst_bias, std_local=std_local,
                        std_in_std=std_in_std, dst_local=dst_local, dst_in_std=dst_in_std,
                        std_rule=tuple(std[1:6]), dst_rule=tuple(dst[1:6]))
        zones.append(zone)
    return zones


def main(argv):
    parser = argparse.ArgumentParser(prog=os.path.basename(argv[0]),
                                     description="Check the shipped zone records against zoneinfo.")
    year = gp.committed_rule_year()
    parser.add_argument("--year", type=int, default=year, required=year is None,
                        help="the zone-rule year (default %s, that of the committed files)" % year)
    parser.add_argument("--file", default=os.path.join(gp.OUT_DIR, "timezones.bin"))
    args = parser.parse_args(argv[1:])

    try:
        with open(gp.README, encoding="utf-8") as f:
            listed = gp.read_off_table(f.read())
    except OSError:
        listed = {}
    years = list(gp.check_years(args.year))
    start, end = gp.year_bounds(years[0])[0], gp.year_bounds(years[-1])[1]
    print("tz database %s; zone records of %s checked hour by hour over %d..%d"
          % (gp.tz_version(), args.file, years[0], years[-1]))
    try:
        records = read_zone_records(args.file)
    except (OSError, ValueError, struct.error) as e:
        print("%s cannot be read: %s" % (args.file, e), file=sys.stderr)
        return 2
    worse = []
    checked = 0
    for zone in records:
        if not gp.valid_zone(zone["name"]):
            print("  %s: not in the system's tz database" % zone["name"])
            worse.append(zone["name"])
            continue
        checked += 1
        truth = gp.zoneinfo_steps(zone["name"], start, end, 3600)
        off = gp.hours_off_by_year(zone, truth, years)
        if not any(off):
            continue
        known = listed.get(zone["name"], [0.0] * len(years))
        over = any(h > k for h, k in zip(off, known))
        print("  %s: %s hours off (%s)%s" % (zone["name"], gp.hours_text(sum(off)),
                                           " ".join(gp.hours_text(h) for h in off),
                                           "  MORE THAN LISTED" if over else ""))
        if over:
            worse.append(zone["name"])
    print("%d zones checked; %d off by more than resources/README.md lists" % (checked, len(worse)))
    return 1 if worse else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
