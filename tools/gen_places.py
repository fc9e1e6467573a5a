#!/usr/bin/env python3
"""Generate the shipped place tables: time zones, countries, states and cities.

Usage: python3 tools/gen_places.py [DATA_DIR] [--year YEAR]
    DATA_DIR defaults to ../shared/data, YEAR (the zone-rule year) to the year
    the committed files were made for.

Reads zone1970.tab, zone.tab, iso3166.tab, countries.json and cities.json from
DATA_DIR and the system tz database through zoneinfo; writes
resources/places/{timezones,cities,countries,states}.bin, a table of expected
offsets for the C++ tests, and resources/README.md.  The output only depends on
the inputs: run it twice and the files are byte for byte the same.
"""

import argparse
import datetime
import json
import math
import os
import struct
import sys
import unicodedata
import zoneinfo

CHECK_YEARS = 4             # the rule year and the three after it: records are chosen and checked there
HOLD_YEARS = 15             # among records equally right, prefer those that keep holding this long
TZ_NEXT_ID = 343
CITY_NEXT_ID = 551
COUNTRY_NEXT_ID = 280
CITY_TARGET = 540
FILL_CAP = 24               # most cities a country gets from the population fill
STATE_BIT = 0x40000000
FIXED_DAY = 0xFFFF
EXPECT_PER_CITY = 40

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "resources", "places")
README = os.path.join(ROOT, "resources", "README.md")
TZ_DIRS = [d for d in zoneinfo.TZPATH if os.path.isdir(d)]

EPOCH = datetime.datetime(1970, 1, 1)

# The default clocks name these cities by id: (input name, country) -> (id, written name).
FIXED_CITIES = {
    ("Seattle", "US"): (337, "Seattle"),
    ("Denver", "US"): (75, "Denver"),
    ("Chicago", "US"): (68, "Chicago"),
    ("New York", "US"): (116, "New York"),
    ("Sao Paulo", "BR"): (134, "S\u00e3o Paulo"),
    ("London", "GB"): (264, "London"),
    ("Berlin", "DE"): (251, "Berlin"),
    ("Moscow", "RU"): (270, "Moscow"),
    ("Johannesburg", "ZA"): (25, "Johannesburg"),
    ("Tokyo", "JP"): (216, "Tokyo"),
    ("Shanghai", "CN"): (209, "Shanghai"),
    ("Sydney", "AU"): (245, "Sydney"),
}
FIXED_COUNTRIES = {"AU": 13, "CA": 42, "US": 264}
STATE_COUNTRIES = ["US", "CA", "AU"]          # order in which state ids are handed out
STATE_COUNTS = {"US": 51, "CA": 13, "AU": 8}

# cities.json leaves the code empty (or -99) for these; the names tell the country.
COUNTRY_BY_NAME = {"Kosovo": "XK", "Somaliland": "SO"}

# Capitals that cities.json spells differently or knows by the island or district.
CAPITAL_ALIASES = {
    "AD": "Andorra", "CK": "Rarotonga", "GD": "Saint George's", "GS": "Grytviken",
    "GT": "Guatemala", "GU": "Agana", "HK": "Hong Kong", "KI": "Tarawa",
    "KW": "Kuwait", "MN": "Ulaanbaatar", "MO": "Macau", "MP": "Capitol Hill",
    "PW": "Melekeok", "RE": "St.-Denis", "SM": "San Marino", "TC": "Grand Turk",
}

# cities.json still has the zone this city used before it got its own.
TZ_FIXES = {("MX", "Ciudad Ju\u00e1rez"): "America/Ciudad_Juarez"}

# Flag pairs in order of preference: ((standard rule local, in standard time),
# (daylight rule local, in standard time)).  The first is the wall clock of the
# time in force before each change, as the tz sources state it; the second puts
# both rules in UTC.
FLAG_PAIRS = [((1, 0), (1, 1)), ((0, 1), (0, 1)), ((1, 0), (1, 0)), ((1, 1), (1, 1))]
FLAG_PAIRS += [(s, d) for s in ((0, 0), (0, 1), (1, 0), (1, 1))
               for d in ((0, 0), (0, 1), (1, 0), (1, 1)) if (s, d) not in FLAG_PAIRS]


# ---------------------------------------------------------------- texts

def to_1252(text):
    out = []
    for ch in text:
        try:
            out.append(ch.encode("cp1252"))
            continue
        except UnicodeEncodeError:
            pass
        base = b""
        for part in unicodedata.normalize("NFKD", ch):
            if unicodedata.combining(part):
                continue
            try:
                base += part.encode("cp1252")
            except UnicodeEncodeError:
                pass
        out.append(base or b"?")
    return b"".join(out)


def archive_string(text):
    raw = to_1252(text)
    n = len(raw)
    if n < 0xFF:
        head = struct.pack("<B", n)
    elif n < 0xFFFF:
        head = struct.pack("<BH", 0xFF, n)
    else:
        head = struct.pack("<BHI", 0xFF, 0xFFFF, n)
    return head + raw


def sort_key(text):
    plain = unicodedata.normalize("NFKD", text)
    plain = "".join(c for c in plain if not unicodedata.combining(c))
    return (plain.casefold(), text)


def name_key(text):
    plain = unicodedata.normalize("NFKD", text)
    return "".join(c for c in plain.casefold() if c.isalnum())


# ---------------------------------------------------------------- inputs

def parse_iso6709(text):
    """'+DDMM+DDDMM' or '+DDMMSS+DDDMMSS' to (latitude, longitude) in degrees."""
    cut = max(text.rfind("+"), text.rfind("-"))
    result = []
    for part, deg_digits in ((text[:cut], 2), (text[cut:], 3)):
        sign = -1.0 if part[0] == "-" else 1.0
        digits = part[1:]
        deg = int(digits[:deg_digits])
        minutes = int(digits[deg_digits:deg_digits + 2])
        seconds = int(digits[deg_digits + 2:] or 0)
        result.append(sign * (deg + minutes / 60.0 + seconds / 3600.0))
    return tuple(result)


def read_tab(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            rows.append(line.rstrip("\n").split("\t"))
    return rows


def read_links():
    """Link name -> target name, from the compiled tz source when the system has it."""
    links = {}
    for d in TZ_DIRS:
        path = os.path.join(d, "tzdata.zi")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                for line in f:
                    if line.startswith("L "):
                        _, target, name = line.split()
                        links[name] = target
            break
    return links


def resolve_link(name, links):
    seen = set()
    while name in links and name not in seen:
        seen.add(name)
        name = links[name]
    if name not in seen and TZ_DIRS:
        # Without tzdata.zi some systems still make links symbolic.
        base = os.path.realpath(TZ_DIRS[0])
        real = os.path.realpath(os.path.join(TZ_DIRS[0], name))
        if real.startswith(base + os.sep):
            name = os.path.relpath(real, base)
    return name


# ---------------------------------------------------------------- zoneinfo facts

def ts(dt):
    return int((dt - EPOCH).total_seconds())


def from_ts(t):
    return EPOCH + datetime.timedelta(seconds=t)


_tz_cache = {}


def tzinfo(name):
    if name not in _tz_cache:
        _tz_cache[name] = zoneinfo.ZoneInfo(name)
    return _tz_cache[name]


def offset_at(name, t):
    """Seconds east of UTC in zone `name` at UTC second t."""
    return int(datetime.datetime.fromtimestamp(t, tzinfo(name)).utcoffset().total_seconds())


def abbreviation_at(name, t):
    return datetime.datetime.fromtimestamp(t, tzinfo(name)).tzname()


def find_changes(name, start, end, step):
    """Offset changes in [start, end): list of (first second of new offset, old, new)."""
    changes = []
    t = start
    prev = offset_at(name, t)
    while t < end - 1:
        nxt = min(t + step, end - 1)
        if offset_at(name, nxt) == prev:
            t = nxt
            continue
        lo, hi = t, nxt             # offset(lo) == prev, offset(hi) != prev
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if offset_at(name, mid) == prev:
                lo = mid
            else:
                hi = mid
        new = offset_at(name, hi)
        changes.append((hi, prev, new))
        prev = new
        t = hi
    return changes


def year_bounds(year):
    return ts(datetime.datetime(year, 1, 1)), ts(datetime.datetime(year + 1, 1, 1))


# ---------------------------------------------------------------- the record's own arithmetic
# A Python model of how the program evaluates a zone record; the generator keeps
# only records whose model agrees with zoneinfo.

def month_length(year, month):
    if month == 2:
        leap = year % 4 == 0 and (year % 100 != 0 or year % 400 == 0)
        return 29 if leap else 28
    return (31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31)[month - 1]


def weekday_sun0(year, month, day):
    return (datetime.date(year, month, day).weekday() + 1) % 7


def rule_date(rule, year):
    """Local date and time of a rule (month, day of week, day, hour, minute) in a year."""
    month, dow, day, hour, minute = rule
    if dow == FIXED_DAY:
        d = day
    else:
        d = dow - weekday_sun0(year, month, 1) + 1
        if d < 1:
            d += 7
        d += 7 * day
        length = month_length(year, month)
        if d > length:
            d -= 7 * ((d - length + 6) // 7)
    return datetime.datetime(year, month, d, hour, minute)


def rule_instant(zone, rule, local, in_standard, year):
    out = rule_date(rule, year)
    out -= datetime.timedelta(minutes=zone["std_bias"] if in_standard else zone["dst_bias"])
    if local:
        out -= datetime.timedelta(minutes=zone["bias"])
    return out


def get_transition(zone, rule, local, in_standard, at):
    out = rule_instant(zone, rule, local, in_standard, at.year)
    if out <= at:
        return out
    out = rule_instant(zone, rule, local, in_standard, at.year - 1)
    assert out <= at, "%s: transition after the asked instant" % zone["name"]
    return out


def zone_state(zone, at):
    if not zone["rules"]:
        return 1
    ts_ = get_transition(zone, zone["std_rule"], zone["std_local"], zone["std_in_std"], at)
    td_ = get_transition(zone, zone["dst_rule"], zone["dst_local"], zone["dst_in_std"], at)
    return 2 if ts_ < td_ else 1


def model_offset(zone, at):
    if zone_state(zone, at) == 2:
        return zone["bias"] + zone["dst_bias"]
    return zone["bias"] + zone["std_bias"]


# ---------------------------------------------------------------- zone records
# A record holds one offset, or two offsets and one yearly rule for each change
# between them.  Every record is checked against zoneinfo over the check years
# (the rule year and the three after it) and chosen to be right for the most
# hours there; among records equally right, weekday rules, rules that keep
# holding after the check years and the flags of FLAG_PAIRS come first.

def rule_candidates(when):
    """Rules whose date in `when`'s year is `when`: weekday rules first, then the fixed day."""
    cands = []
    length = month_length(when.year, when.month)
    dow = weekday_sun0(when.year, when.month, when.day)
    if (when.day - 1) // 7 <= 3:
        cands.append((when.month, dow, (when.day - 1) // 7, when.hour, when.minute))
    if when.day + 7 > length:
        cands.append((when.month, dow, 5, when.hour, when.minute))
    cands.append((when.month, FIXED_DAY, when.day, when.hour, when.minute))
    return cands


def check_years(year):
    return range(year, year + CHECK_YEARS)


def step_value(steps, t):
    """Value of a step function [(from, value)] sorted by time at t (None before the first)."""
    value = None
    for at, v in steps:
        if at > t:
            break
        value = v
    return value


def seconds_off(truth, model, start, end):
    """Seconds of [start, end) at which two step functions [(from, value)] differ."""
    points = sorted({start} | {t for t, _ in truth if start < t < end}
                    | {t for t, _ in model if start < t < end})
    off = 0
    i = j = 0
    tv = mv = None
    for k, t in enumerate(points):
        while i < len(truth) and truth[i][0] <= t:
            tv = truth[i][1]
            i += 1
        while j < len(model) and model[j][0] <= t:
            mv = model[j][1]
            j += 1
        nxt = points[k + 1] if k + 1 < len(points) else end
        if tv != mv:
            off += nxt - t
    return off


def zoneinfo_steps(name, start, end, step):
    """zoneinfo's offset (minutes) over [start, end) as a step function."""
    steps = [(start, offset_at(name, start) // 60)]
    steps += [(t, new // 60) for t, _, new in find_changes(name, start, end, step)]
    return steps


def model_steps(zone, first_year, last_year):
    """The record's offset (minutes) from the first change of first_year to the end of last_year."""
    if not zone["rules"]:
        return [(ts(datetime.datetime(first_year, 1, 1)), zone["bias"] + zone["std_bias"])]
    std = zone["bias"] + zone["std_bias"]
    dst = zone["bias"] + zone["dst_bias"]
    events = []
    for y in range(first_year - 1, last_year + 1):
        # On a tie the standard rule wins, as zone_state has it.
        events.append((ts(rule_instant(zone, zone["dst_rule"], zone["dst_local"], zone["dst_in_std"], y)),
                       0, dst))
        events.append((ts(rule_instant(zone, zone["std_rule"], zone["std_local"], zone["std_in_std"], y)),
                       1, std))
    events.sort()
    return [(t, v) for t, _, v in events]


def hours_off_by_year(zone, truth, years):
    return [seconds_off(truth, model_steps(zone, y, y), *year_bounds(y)) / 3600.0 for y in years]


def rule_is_sound(zone, rule, local, in_standard, years):
    """The rule exists in every year and its instant stays in that UTC year, so
    that looking back one year finds the previous change."""
    try:
        return all(rule_instant(zone, rule, local, in_standard, y).year == y for y in years)
    except ValueError:          # a fixed 29 February in a common year
        return False


def direction_candidates(zone, changes_by_year, target, year):
    """(rule, local, in_standard) for the changes to offset `target` (minutes).

    A rule per flags for each check year's change; where no rule meets every
    check year, also every fixed day between the earliest and the latest of
    those changes, which may be right for more hours than any single year's."""
    sound_years = range(year - 1, year + HOLD_YEARS)
    found = {}
    frames = {}
    for y, changes in sorted(changes_by_year.items()):
        for t, new in changes:
            if new != target:
                continue
            instant = from_ts(t)
            for local, in_standard in ((0, 0), (0, 1), (1, 0), (1, 1)):
                shift = datetime.timedelta(minutes=(zone["bias"] if local else 0)
                                           + (zone["std_bias"] if in_standard else zone["dst_bias"]))
                when = instant + shift
                if when.second:
                    continue
                frames.setdefault((local, in_standard), []).append(when)
                for rule in rule_candidates(when):
                    if rule_instant(zone, rule, local, in_standard, y) == instant:
                        found[(rule, local, in_standard)] = True
    exact = [c for c in found if all(
        any(rule_instant(zone, c[0], c[1], c[2], y) == from_ts(t) for t, new in changes_by_year.get(y, [])
            if new == target) for y in check_years(year))]
    if not exact:
        for (local, in_standard), whens in frames.items():
            days = sorted({(w.month, w.day) for w in whens})
            times = sorted({(w.hour, w.minute) for w in whens})
            first = datetime.date(2001, *days[0])
            last = datetime.date(2001, *days[-1]) if days[-1] != (2, 29) else datetime.date(2001, 3, 1)
            if (last - first).days > 183:
                continue        # the changes wander across the new year
            d = first
            while d <= last:
                for hour, minute in times:
                    found[((d.month, FIXED_DAY, d.day, hour, minute), local, in_standard)] = True
                d += datetime.timedelta(days=1)
    return [c for c in found if rule_is_sound(zone, c[0], c[1], c[2], sound_years)]


def constant_record(zone, offset):
    zone.update(rules=False, bias=offset, std_bias=0, dst_bias=0, std_local=0, std_in_std=0,
                dst_local=0, dst_in_std=0, std_rule=(0, 0, 0, 0, 0), dst_rule=(0, 0, 0, 0, 0))
    return zone


def abbreviation_for(name, truth, offset):
    t = next(t for t, v in truth if v == offset)
    return abbreviation_at(name, t)


def build_zone(name, lat, lon, zid, year):
    start, end = year_bounds(year)
    w_start, w_end = start, year_bounds(year + CHECK_YEARS - 1)[1]
    zone = constant_record({"id": zid, "name": name, "lat": lat, "lon": lon,
                            "changes": find_changes(name, start, end, 3600)}, 0)
    truth = zoneinfo_steps(name, w_start, w_end, 3600)
    held = {}
    for (t0, v), nxt in zip(truth, [t for t, _ in truth[1:]] + [w_end]):
        held[v] = held.get(v, 0) + nxt - t0
    # The offsets the zone keeps longest; the first when only one.
    main = sorted(held, key=lambda v: (-held[v], v))
    if len(main) == 1:
        constant_record(zone, main[0])
        zone["std_name"] = zone["dst_name"] = abbreviation_at(name, start)
        zone["hours_off"] = [0.0] * CHECK_YEARS
        return zone

    candidates = []             # (sort key, record fields)
    for rank, offset in enumerate(main):
        fields = constant_record({}, offset)
        fields["std_name"] = fields["dst_name"] = abbreviation_for(name, truth, offset)
        off = seconds_off(truth, [(w_start, offset)], w_start, w_end)
        candidates.append(((off, True, 0, len(FLAG_PAIRS) + rank), fields))

    lo, hi = sorted(main[:2])
    ruled = dict(zone, rules=True, bias=lo, std_bias=0, dst_bias=hi - lo)
    changes_by_year = {}
    for t, v in truth[1:]:
        changes_by_year.setdefault(from_ts(t).year, []).append((t, v))
    to_lo = direction_candidates(ruled, changes_by_year, lo, year)
    to_hi = direction_candidates(ruled, changes_by_year, hi, year)
    # After the check years only the ranking looks: daily steps suffice.
    later = None
    flag_rank = {pair: i for i, pair in enumerate(FLAG_PAIRS)}
    scored = []
    for srule, slocal, sstd in to_lo:
        for drule, dlocal, dstd in to_hi:
            record = dict(ruled, std_rule=srule, std_local=slocal, std_in_std=sstd,
                          dst_rule=drule, dst_local=dlocal, dst_in_std=dstd)
            off = seconds_off(truth, model_steps(record, year, year + CHECK_YEARS - 1), w_start, w_end)
            weekday = srule[1] != FIXED_DAY and drule[1] != FIXED_DAY
            scored.append((off, not weekday, flag_rank[((slocal, sstd), (dlocal, dstd))], record))
    if scored:
        best_off = min(s[0] for s in scored)
        for off, fixed_day, rank, record in scored:
            if off != best_off:
                continue
            if later is None:
                later = zoneinfo_steps(name, w_end, year_bounds(year + HOLD_YEARS - 1)[1], 86400)
            steps = [s for s in truth if s[0] < w_end] + later
            kept = 0
            for y in range(year + CHECK_YEARS, year + HOLD_YEARS):
                if seconds_off(steps, model_steps(record, y, y), *year_bounds(y)):
                    break
                kept += 1
            fields = {k: record[k] for k in ("rules", "bias", "std_bias", "dst_bias", "std_local",
                                             "std_in_std", "dst_local", "dst_in_std", "std_rule",
                                             "dst_rule")}
            fields["std_name"] = abbreviation_for(name, truth, lo)
            fields["dst_name"] = abbreviation_for(name, truth, hi)
            candidates.append(((off, fixed_day, -kept, rank), fields))
    candidates.sort(key=lambda c: c[0])
    zone.update(candidates[0][1])
    zone["hours_off"] = hours_off_by_year(zone, truth, check_years(year))
    if zone["rules"]:
        # The program looks back one year for the previous change.
        for rule, loc, ins in ((zone["std_rule"], zone["std_local"], zone["std_in_std"]),
                               (zone["dst_rule"], zone["dst_local"], zone["dst_in_std"])):
            assert rule_is_sound(zone, rule, loc, ins, range(year - 1, year + HOLD_YEARS)), name
        # The step function agrees with the program's own evaluation on
        # both sides of every change.
        steps = model_steps(zone, year, year + CHECK_YEARS - 1)
        for t in (u for at, _ in steps for u in (at - 1, at) if w_start <= u < w_end):
            assert model_offset(zone, from_ts(t)) == step_value(steps, t), (name, t)
    return zone


def systemtime(rule):
    month, dow, day, hour, minute = rule
    return struct.pack("<8H", 0, month, dow, day, hour, minute, 0, 0)


def zone_record(z):
    out = struct.pack("<i", z["id"])
    out += archive_string(z["name"]) + archive_string(z["std_name"]) + archive_string(z["dst_name"])
    out += struct.pack("<idd", z["bias"], z["lat"], z["lon"])
    out += struct.pack("<BB", 0, 1 if z["rules"] else 0)
    if z["rules"]:
        out += struct.pack("<ii", z["std_bias"], z["dst_bias"])
        out += struct.pack("<4B", z["std_local"], z["std_in_std"], z["dst_local"], z["dst_in_std"])
        out += systemtime(z["std_rule"]) + systemtime(z["dst_rule"])
    return out


# ---------------------------------------------------------------- places

def distance(a, b):
    la1, lo1, la2, lo2 = map(math.radians, (a[0], a[1], b[0], b[1]))
    h = (math.sin((la2 - la1) / 2) ** 2
         + math.cos(la1) * math.cos(la2) * math.sin((lo2 - lo1) / 2) ** 2)
    return 2 * math.asin(min(1.0, math.sqrt(h)))


_hourly = {}


def hourly_offsets(name, year):
    if (name, year) not in _hourly:
        start, end = year_bounds(year)
        _hourly[(name, year)] = tuple(offset_at(name, t) for t in range(start, end, 3600))
    return _hourly[(name, year)]


def valid_zone(name):
    try:
        tzinfo(name)
        return True
    except (zoneinfo.ZoneInfoNotFoundError, ValueError, OSError):
        return False


class Places:
    def __init__(self, data_dir, year):
        self.data_dir = data_dir
        self.year = year
        self.links = read_links()
        self.notes = []
        self.zone70 = read_tab(os.path.join(data_dir, "zone1970.tab"))
        self.zonetab = read_tab(os.path.join(data_dir, "zone.tab"))
        self.iso = {r[0]: r[1] for r in read_tab(os.path.join(data_dir, "iso3166.tab"))}
        with open(os.path.join(data_dir, "countries.json"), encoding="utf-8") as f:
            self.countries_json = json.load(f)
        with open(os.path.join(data_dir, "cities.json"), encoding="utf-8") as f:
            self.cities_json = json.load(f)

    # -- zones
    def build_zones(self):
        rows = sorted(self.zone70, key=lambda r: r[2])
        self.zones = {}
        self.zone_by_name = {}
        for i, r in enumerate(rows, 1):
            lat, lon = parse_iso6709(r[1])
            self.add_zone(r[2], lat, lon, i)
        # Where each table zone stands, and what each country's zones are.
        self.zone_places = {}           # (country, zone id) -> [positions]
        self.country_zone_ids = {}      # country -> [zone ids]
        for r in self.zone70:
            zid = self.zone_by_name[r[2]]
            for code in r[0].split(","):
                self.country_zone_ids.setdefault(code, [])
                if zid not in self.country_zone_ids[code]:
                    self.country_zone_ids[code].append(zid)
            self.zone_places.setdefault((r[0].split(",")[0], zid), []).append(parse_iso6709(r[1]))
        # A country shows the zones zone.tab names for it, in its order (most
        # populous first), not the zone of another country that zone1970.tab
        # merges it into or that the name links to (Iceland is
        # Atlantic/Reykjavik, not Africa/Abidjan). Those names get records of
        # their own, with ids after every id handed out before.
        ordered = {}
        for code, name, pos in ((r[0], r[2], parse_iso6709(r[1])) for r in self.zonetab):
            if name not in self.zone_by_name and valid_zone(name):
                self.add_zone(name, pos[0], pos[1], max([TZ_NEXT_ID] + list(self.zones)) + 1)
            zid = self.zone_by_name.get(name)
            if zid is None:
                zid = self.zone_for(code, name, pos)
            if zid is None:
                continue
            ordered.setdefault(code, [])
            if zid not in ordered[code]:
                ordered[code].append(zid)
            self.zone_places.setdefault((code, zid), []).append(pos)
        for code, ids in self.country_zone_ids.items():
            # zone1970.tab's own list only where zone.tab names none.
            self.country_zone_ids[code] = ordered.get(code) or ids
        for code, ids in ordered.items():
            self.country_zone_ids.setdefault(code, ids)

    def add_zone(self, name, lat, lon, zid=None):
        if zid is None:
            zid = max(self.zones) + 1
        zone = build_zone(name, lat, lon, zid, self.year)
        self.zones[zid] = zone
        self.zone_by_name[name] = zid
        return zid

    def zone_for(self, code, tz_name, pos):
        """Table zone of a place in country `code` whose IANA zone is tz_name (may be None)."""
        ids = self.country_zone_ids.get(code, [])
        if tz_name in self.zone_by_name and self.zone_by_name[tz_name] in ids:
            return self.zone_by_name[tz_name]
        if tz_name and valid_zone(tz_name):
            canon = resolve_link(tz_name, self.links)
            if canon in self.zone_by_name and self.zone_by_name[canon] in ids:
                return self.zone_by_name[canon]
            same = [z for z in ids
                    if hourly_offsets(self.zones[z]["name"], self.year) == hourly_offsets(tz_name, self.year)]
            if same:
                return self.nearest(code, same, pos)
            if not ids:
                if canon not in self.zone_by_name:
                    lat, lon = pos
                    for r in self.zonetab:
                        if r[2] == canon:
                            lat, lon = parse_iso6709(r[1])
                    self.add_zone(canon, lat, lon)
                return self.zone_by_name[canon]
        if not ids:
            return None
        return self.nearest(code, ids, pos)

    def nearest(self, code, ids, pos):
        def score(zid):
            places = self.zone_places.get((code, zid)) or [
                (self.zones[zid]["lat"], self.zones[zid]["lon"])]
            return (min(distance(pos, p) for p in places), zid)
        return min(ids, key=score)

    # -- cities
    def city_code(self, c):
        code = c["iso2"]
        if not isinstance(code, str) or not code:
            code = COUNTRY_BY_NAME.get(c["country"])
        return code

    def country_name(self, code):
        if code in self.countries_json:
            return self.countries_json[code]["name"]
        return self.iso.get(code, code)

    def select_cities(self):
        by_country = {}
        for c in self.cities_json:
            code = self.city_code(c)
            if code is None or (code not in self.countries_json and code not in self.iso):
                self.notes.append("skipped city without a known country: %s" % c["city"])
                continue
            by_country.setdefault(code, []).append(c)
        for code in by_country:
            by_country[code].sort(key=lambda c: (-c["pop"], c["city"], c["lat"], c["lng"]))
        chosen = []
        taken = set()

        def take(code, c, why):
            key = (code, c["province"], name_key(c["city"]))
            if key in taken:
                return False
            taken.add(key)
            chosen.append((code, c, why))
            return True

        for (name, code), (cid, written) in sorted(FIXED_CITIES.items()):
            match = [c for c in by_country.get(code, []) if c["city"] == name]
            assert match, "default clock city missing: %s" % name
            take(code, match[0], "fixed")
        # The federal countries also get the largest place of every state.
        for code in STATE_COUNTRIES:
            seen = set()
            for c in by_country[code]:
                if c["province"] and c["province"] not in seen:
                    seen.add(c["province"])
                    take(code, c, "state")
        self.missing_capitals = []
        for code in sorted(by_country):
            cap = CAPITAL_ALIASES.get(code, self.countries_json.get(code, {}).get("capital", ""))
            match = [c for c in by_country[code]
                     if cap and name_key(cap) in (name_key(c["city"]), name_key(c["city_ascii"]))]
            if match:
                take(code, match[0], "capital")
            elif self.countries_json.get(code, {}).get("capital"):
                self.missing_capitals.append(code)
            take(code, by_country[code][0], "largest")
        rest = sorted(((code, c) for code, lst in by_country.items() for c in lst),
                      key=lambda p: (-p[1]["pop"], p[0], p[1]["city"], p[1]["lat"], p[1]["lng"]))
        per_country = {}
        for code, _, _ in chosen:
            per_country[code] = per_country.get(code, 0) + 1
        for code, c in rest:
            if len(chosen) >= CITY_TARGET:
                break
            if per_country[code] >= FILL_CAP:
                continue
            if take(code, c, "large"):
                per_country[code] += 1
        self.chosen_cities = chosen

    def build_states(self):
        self.states = []
        self.state_by_name = {}
        next_id = STATE_BIT
        for code in STATE_COUNTRIES:
            names = sorted({c["province"] for c in self.cities_json
                            if self.city_code(c) == code and c["province"]}, key=sort_key)
            assert len(names) == STATE_COUNTS[code], (code, len(names))
            for n in names:
                next_id += 1
                st = {"id": next_id, "name": n, "country": code, "weights": {}}
                self.states.append(st)
                self.state_by_name[(code, n)] = st
        assert self.state_by_name[("US", "Arizona")]["id"] == STATE_BIT + 3
        self.state_next_id = next_id
        # A state's zones are those of all its places, the most populous first.
        for c in self.cities_json:
            code = self.city_code(c)
            st = self.state_by_name.get((code, c["province"]))
            if st is None:
                continue
            zid = self.zone_for(code, TZ_FIXES.get((code, c["city"]), c["timezone"]),
                                (c["lat"], c["lng"]))
            st["weights"][zid] = st["weights"].get(zid, 0) + c["pop"]
        for st in self.states:
            st["zones"] = sorted(st["weights"], key=lambda z: (-st["weights"][z], z))

    def build_cities(self):
        fixed_ids = {cid for cid, _ in FIXED_CITIES.values()}
        recs = []
        for code, c, why in self.chosen_cities:
            fixed = FIXED_CITIES.get((c["city"], code)) if why == "fixed" else None
            name = fixed[1] if fixed else c["city"]
            if code in STATE_COUNTRIES:
                owner = self.state_by_name[(code, c["province"])]["id"]
            else:
                owner = None        # filled in once the countries have ids
            tz_name = TZ_FIXES.get((code, c["city"]), c["timezone"])
            zid = self.zone_for(code, tz_name, (c["lat"], c["lng"]))
            assert zid is not None, c
            recs.append({"id": fixed[0] if fixed else 0, "name": name, "code": code,
                         "owner": owner, "zone": zid, "lat": float(c["lat"]),
                         "lon": float(c["lng"]), "tz_in": tz_name, "why": why})
        recs.sort(key=lambda r: (sort_key(self.country_name(r["code"])), sort_key(r["name"]),
                                 r["lat"], r["lon"]))
        n = 0
        for r in recs:
            if r["id"]:
                continue
            n += 1
            while n in fixed_ids:
                n += 1
            r["id"] = n
        ids = [r["id"] for r in recs]
        assert len(set(ids)) == len(ids)
        self.city_next_id = max([CITY_NEXT_ID] + ids)
        assert all(i <= self.city_next_id for i in ids)
        self.cities = sorted(recs, key=lambda r: r["id"])

    def build_countries(self):
        codes = sorted({r["code"] for r in self.cities}, key=lambda c: sort_key(self.country_name(c)))
        fixed = set(FIXED_COUNTRIES.values())
        self.countries = []
        n = 0
        for code in codes:
            if code in FIXED_COUNTRIES:
                cid = FIXED_COUNTRIES[code]
            else:
                n += 1
                while n in fixed:
                    n += 1
                cid = n
            zones = [] if code in STATE_COUNTRIES else list(self.country_zone_ids.get(code, []))
            if code not in STATE_COUNTRIES and not zones:
                zones = sorted({r["zone"] for r in self.cities if r["code"] == code})
            self.countries.append({"id": cid, "code": code, "name": self.country_name(code),
                                   "states": code in STATE_COUNTRIES, "zones": zones})
        for code in STATE_COUNTRIES:
            assert code in codes, code
        self.countries.sort(key=lambda c: c["id"])
        ids = [c["id"] for c in self.countries]
        assert len(set(ids)) == len(ids)
        self.country_next_id = max([COUNTRY_NEXT_ID] + ids)
        by_code = {c["code"]: c["id"] for c in self.countries}
        for r in self.cities:
            if r["owner"] is None:
                r["owner"] = by_code[r["code"]]
        for st in self.states:
            st["country_id"] = by_code[st["country"]]


# ---------------------------------------------------------------- output

def table_stream(next_id, records):
    return struct.pack("<ii", next_id, len(records)) + b"".join(records)


def id_list(ids):
    return struct.pack("<i", len(ids)) + b"".join(struct.pack("<i", i) for i in ids)


def expectations(places):
    """40 instants per chosen city: both sides of each change, the rest spread over the year.

    The default-clock cities, then one city for each distinct way a zone record
    behaves (offsets, rules and flags).
    """
    start, end = year_bounds(places.year)
    fixed_ids = {cid for cid, _ in FIXED_CITIES.values()}
    picks = {}
    seen = set()
    for r in sorted(places.cities, key=lambda r: (r["id"] not in fixed_ids, r["id"])):
        z = places.zones[r["zone"]]
        if z["hours_off"][0]:
            continue        # the record knowingly differs from zoneinfo there
        behaviour = (z["bias"], z["rules"], z["dst_bias"], z["std_rule"], z["dst_rule"],
                     z["std_local"], z["std_in_std"], z["dst_local"], z["dst_in_std"])
        if r["id"] in fixed_ids or behaviour not in seen:
            seen.add(behaviour)
            picks[r["id"]] = z["id"]
    lines = []
    for cid in sorted(picks):
        z = places.zones[picks[cid]]
        moments = set()
        for t, _, _ in z["changes"]:
            moments.update((t - 1, t))
        k = 0
        spread = EXPECT_PER_CITY - len(moments)
        while len(moments) < EXPECT_PER_CITY:
            moments.add(start + 3671 + (end - start - 7200) * k // spread)
            k += 1
        assert all(start <= t < end for t in moments)
        for t in sorted(moments):
            lines.append("%d %d %d" % (cid, t, offset_at(z["name"], t) // 60))
    head = ("# cityId utcSecondsSince1970 offsetMinutes (from zoneinfo, %d rules); "
            "%d cities, %d instants each\n" % (places.year, len(picks), EXPECT_PER_CITY))
    return head + "\n".join(lines) + "\n"


README_TEXT = """# Shipped resources

## Place data (`places/`)

Made by `tools/gen_places.py` (run `python3 tools/gen_places.py ../shared/data`
from the project root); the generator and its output are committed together.

| file | resource | holds |
|---|---|---|
| `places/timezones.bin` | `TZDB` 101 | {nzones} time zones, next id {tznext} |
| `places/cities.bin` | `CITYDAT` 208 | {ncities} cities, next id {citynext} |
| `places/countries.bin` | `CITYDAT` 215 | {ncountries} countries, next id {countrynext} |
| `places/states.bin` | `CITYDAT` 216 | {nstates} states and provinces, next id 0x{statenext:08X} |
| `places/expectations.txt` | (tests only) | offsets from zoneinfo for {nexpect} cities, 40 instants each |

- Zones: the zones of `zone1970.tab` in name order (ids 1..{n70}), then the
  further names `zone.tab` gives countries, in its order (ids from {firstextra}),
  each named by its tz name and positioned at its table's representative place. Abbreviations,
  offsets and the two yearly rules are those of **{year}** (the zone-rule
  year), read from the system tz database (Debian `tzdata` {tzversion}, through
  Python's `zoneinfo`); `python3 tools/gen_places.py DATA_DIR --year {year}`
  makes the same files again. Each record was checked hour by hour against
  zoneinfo over {year}..{last} (the rule year and the three years after it) and
  is the one right for the most hours there; `python3 tools/check_zones.py`
  repeats the check against the system's tz database.
  {offnote}
- Countries: ISO 3166 countries that have a shipped city; names from
  `countries.json`, else `iso3166.tab`; zone lists from `zone.tab` (its order,
  the names it gives the country, not the zones they link to), else
  `zone1970.tab`. Australia, Canada and the United States are split into
  states and provinces, which carry the zone lists instead.
- Cities: every capital of `countries.json` found in `cities.json`, the largest
  city of every country and of every state or province of the three federal
  countries, the twelve default-clock cities, then the most populous remaining
  places (at most {cap} per country) up to {ncities}. Texts are Windows-1252; characters
  outside it are transliterated.

## Credits of the inputs

| file | what | from | licence |
|---|---|---|---|
{credits}
"""


def credits_rows(data_dir):
    rows = []
    with open(os.path.join(data_dir, "README.md"), encoding="utf-8") as f:
        in_table = False
        for line in f:
            if line.startswith("| file |"):
                in_table = True
                continue
            if in_table:
                if not line.startswith("|"):
                    break
                if line.startswith("|---"):
                    continue
                rows.append(line.rstrip("\n"))
    return "\n".join(rows)


def tz_version():
    for d in TZ_DIRS:
        path = os.path.join(d, "tzdata.zi")
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                first = f.readline().split()
            if first[:2] == ["#", "version"]:
                return first[2]
    return "unknown"


OUR_SECTIONS = ("Place data (`places/`)", "Credits of the inputs")


OFF_TABLE_HEAD = "| zone |"


def hours_text(hours):
    return "%d" % hours if hours == int(hours) else "%.1f" % hours


def off_zone_note(zones, year):
    """The README's list of the zones that no record follows over the check years."""
    off = [z for z in sorted(zones, key=lambda z: z["name"]) if any(z["hours_off"])]
    if not off:
        return "Every zone follows zoneinfo over those years."
    years = list(check_years(year))
    lines = ["Where one offset or one yearly pair of rules cannot follow a zone",
             "  (Morocco's Ramadan change, Palestine's dates), the record is off for these",
             "  hours:", "",
             "  " + OFF_TABLE_HEAD + " " + " | ".join(str(y) for y in years) + " | hours off |",
             "  |---|" + "---|" * (len(years) + 1)]
    for z in off:
        lines.append("  | %s | %s | %s |" % (z["name"], " | ".join(hours_text(h) for h in z["hours_off"]),
                                             hours_text(sum(z["hours_off"]))))
    return "\n".join(lines)


def read_off_table(text):
    """Zone name -> hours off per check year, from the README's list."""
    out = {}
    in_table = False
    for line in text.splitlines():
        line = line.strip()
        if line.startswith(OFF_TABLE_HEAD):
            in_table = True
            continue
        if not in_table:
            continue
        if not line.startswith("|"):
            break
        if line.startswith("|---"):
            continue
        cells = [c.strip() for c in line.strip("|").split("|")]
        out[cells[0]] = [float(c) for c in cells[1:-1]]
    return out


def write_readme(places, n_expect, data_dir):
    text = README_TEXT.format(
        nzones=len(places.zones), tznext=places.tz_next_id, ncities=len(places.cities),
        citynext=places.city_next_id, ncountries=len(places.countries),
        countrynext=places.country_next_id, nstates=len(places.states),
        statenext=places.state_next_id, nexpect=n_expect, n70=len(places.zone70), firstextra=TZ_NEXT_ID + 1, year=places.year,
        last=places.year + CHECK_YEARS - 1, cap=FILL_CAP, tzversion=tz_version(),
        offnote=off_zone_note(places.zones.values(), places.year), credits=credits_rows(data_dir))
    ours = {}
    for part in text.split("\n## ")[1:]:
        ours[part.split("\n", 1)[0].strip()] = "## " + part.strip("\n") + "\n"
    # Our sections take their old places; the sections others add stay as
    # they are.
    sections = []
    if os.path.exists(README):
        with open(README, encoding="utf-8") as f:
            old = f.read()
        for part in old.split("\n## ")[1:]:
            title = part.split("\n", 1)[0].strip()
            sections.append(ours.pop(title, "## " + part.strip("\n") + "\n"))
    sections += [ours[t] for t in OUR_SECTIONS if t in ours]
    out = text.split("\n## ", 1)[0].rstrip("\n") + "\n\n" + "\n".join(sections)
    with open(README, "w", encoding="utf-8", newline="\n") as f:
        f.write(out)


def write(path, data, mode="wb"):
    with open(path, mode) as f:
        f.write(data)


EXPECTATIONS = os.path.join(OUT_DIR, "expectations.txt")


def committed_rule_year():
    """The rule year the committed files were made for (their first line says it)."""
    try:
        with open(EXPECTATIONS, encoding="ascii") as f:
            head = f.readline()
    except OSError:
        return None
    words = head.replace("(", " ").replace(")", " ").replace(";", " ").split()
    for i, w in enumerate(words[:-1]):
        if w.isdigit() and words[i + 1] == "rules":
            return int(w)
    return None


def parse_arguments(argv, description):
    parser = argparse.ArgumentParser(prog=os.path.basename(argv[0]), description=description)
    parser.add_argument("data_dir", nargs="?", default="../shared/data",
                        help="folder of the inputs (default ../shared/data)")
    year = committed_rule_year()
    parser.add_argument("--year", type=int, default=year, required=year is None,
                        help="the zone-rule year (default %s, that of the committed files)" % year)
    return parser.parse_args(argv[1:])


def main(argv):
    args = parse_arguments(argv, "Generate the shipped place tables.")
    data_dir = args.data_dir
    places = Places(data_dir, args.year)
    places.build_zones()
    places.build_states()
    places.select_cities()
    places.build_cities()
    places.build_countries()
    places.tz_next_id = max([TZ_NEXT_ID] + list(places.zones))

    os.makedirs(OUT_DIR, exist_ok=True)
    zones = [places.zones[k] for k in sorted(places.zones)]
    write(os.path.join(OUT_DIR, "timezones.bin"),
          table_stream(places.tz_next_id, [zone_record(z) for z in zones]))
    write(os.path.join(OUT_DIR, "cities.bin"), table_stream(places.city_next_id, [
        struct.pack("<i", r["id"]) + archive_string(r["name"])
        + struct.pack("<iiddB", r["owner"], r["zone"], r["lat"], r["lon"], 0)
        for r in places.cities]))
    write(os.path.join(OUT_DIR, "countries.bin"), table_stream(places.country_next_id, [
        struct.pack("<i", c["id"]) + archive_string(c["name"])
        + struct.pack("<BB", 0, 1 if c["states"] else 0)
        + (b"" if c["states"] else id_list(c["zones"]))
        for c in places.countries]))
    write(os.path.join(OUT_DIR, "states.bin"), table_stream(places.state_next_id, [
        struct.pack("<i", s["id"]) + archive_string(s["name"])
        + struct.pack("<iB", s["country_id"], 0) + id_list(s["zones"])
        for s in places.states]))
    exp = expectations(places)
    write(os.path.join(OUT_DIR, "expectations.txt"), exp.encode("ascii"))
    n_expect = len({line.split()[0] for line in exp.splitlines()[1:]})
    write_readme(places, n_expect, data_dir)

    # -- summary
    ruled = [z for z in zones if z["rules"]]
    combos = {}
    for z in ruled:
        k = (z["std_local"], z["std_in_std"], z["dst_local"], z["dst_in_std"])
        combos[k] = combos.get(k, 0) + 1
    print("zones: %d (%d with rules, %d without), next id %d"
          % (len(zones), len(ruled), len(zones) - len(ruled), places.tz_next_id))
    for k in sorted(combos):
        print("  flags std(local=%d,inStd=%d) dst(local=%d,inStd=%d): %d zones" % (k + (combos[k],)))
    fixed_day = [z["name"] for z in ruled if FIXED_DAY in (z["std_rule"][1], z["dst_rule"][1])]
    print("  fixed-day rules: %s" % (", ".join(fixed_day) or "none"))
    dst_biases = sorted({z["dst_bias"] for z in ruled})
    for b in dst_biases:
        print("  daylight bias %d: %d zones" % (b, sum(z["dst_bias"] == b for z in ruled)))
    off = [z for z in zones if any(z["hours_off"])]
    print("zones off zoneinfo over %d..%d: %d" % (places.year, places.year + CHECK_YEARS - 1, len(off)))
    for z in off:
        print("  %s: %s hours (%s), %s" % (z["name"], hours_text(sum(z["hours_off"])),
                                          " ".join(hours_text(h) for h in z["hours_off"]),
                                          "rules" if z["rules"] else "kept at %+d min" % z["bias"]))
    print("cities: %d, next id %d, %d in states; capitals not found: %s"
          % (len(places.cities), places.city_next_id,
             sum(r["owner"] & STATE_BIT != 0 for r in places.cities),
             " ".join(places.missing_capitals) or "none"))
    moved = [r for r in places.cities if r["tz_in"] and valid_zone(r["tz_in"]) and
             hourly_offsets(r["tz_in"], places.year)
             != hourly_offsets(places.zones[r["zone"]]["name"], places.year)]
    for r in moved:
        print("  %s (%s): %s -> %s (nearest, other offsets)"
              % (r["name"], r["code"], r["tz_in"], places.zones[r["zone"]]["name"]))
    print("countries: %d, next id %d" % (len(places.countries), places.country_next_id))
    print("states: %d, next id 0x%08X" % (len(places.states), places.state_next_id))
    print("expectations: %d cities x %d instants" % (n_expect, EXPECT_PER_CITY))
    for n in places.notes:
        print("note: " + n)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
