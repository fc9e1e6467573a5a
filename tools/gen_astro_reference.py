#!/usr/bin/python3
"""Compute an independent reference for the rise, set and moon phase tests.

Usage: /usr/bin/python3 tools/gen_astro_reference.py [OUT_FILE]

Needs PyEphem (Debian package python3-ephem, for the system python) and the
system tz database (zoneinfo).  Writes tests/timecore/data/astro_reference.inc
by default: C++ initializer rows that the timecore and app tests include.

Altitudes match the program's: the sun's centre at -0.8333 degrees, the moon's
upper limb (topocentric) at -0.5667 degrees, which is the program's geocentric
0.7275 x parallax - 0.5667 rule; no atmospheric refraction beyond that
(pressure 0).  Times are minutes after the local midnight of the given date,
with the zone's UTC offset of that date; -1 means no such event that day.

The zone rows instead follow the tz database through the day: the local date
runs from one local midnight to the next (23 or 25 hours on a change day) and
each event is given in the wall-clock time in force at its instant.  The
change rows give each change of a zone in a year as the wall-clock time in
force just before it, with the abbreviation taken on.
"""
import datetime
import os
import sys
import zoneinfo

import ephem

CITIES = [
    ("Seattle", 47.5700, -122.3400, "America/Los_Angeles"),
    ("Denver", 39.7392, -104.9840, "America/Denver"),
    ("Chicago", 41.8300, -87.7501, "America/Chicago"),
    ("New York", 40.7500, -73.9800, "America/New_York"),
    ("Sao Paulo", -23.5587, -46.6250, "America/Sao_Paulo"),
    ("London", 51.5000, -0.1167, "Europe/London"),
    ("Berlin", 52.5218, 13.4015, "Europe/Berlin"),
    ("Moscow", 55.7522, 37.6155, "Europe/Moscow"),
    ("Johannesburg", -26.1700, 28.0300, "Africa/Johannesburg"),
    ("Tokyo", 35.6850, 139.7514, "Asia/Tokyo"),
    ("Shanghai", 31.2165, 121.4365, "Asia/Shanghai"),
    ("Sydney", -33.9200, 151.1852, "Australia/Sydney"),
]
DATES = [(1995, 1, 15), (2010, 4, 10), (2024, 6, 21), (2026, 10, 30)]
# Instants (UTC) well inside a lunation, so that its new moon is unambiguous.
PHASE_QUERIES = [(2000, 1, 20), (2000, 2, 1), (2013, 7, 4), (2024, 4, 22),
                 (2025, 11, 10), (1998, 3, 12),
                 # Five lunations a year apart and more, 2025 to 2027.
                 (2025, 2, 10), (2025, 7, 14), (2026, 1, 12), (2026, 6, 4),
                 (2026, 12, 25), (2027, 5, 18), (2027, 11, 9)]

# Places whose clocks change, both hemispheres, and dates on and around the
# changes of 2026 (Bloomington is the one in Indiana).
ZONE_PLACES = [
    ("Seattle", 47.5700, -122.3400, "America/Los_Angeles",
     [(2026, 3, 7), (2026, 3, 8), (2026, 3, 9), (2026, 10, 31), (2026, 11, 1), (2026, 11, 2)]),
    ("Bloomington", 39.1653, -86.5264, "America/Indiana/Indianapolis",
     [(2026, 3, 8), (2026, 6, 24), (2026, 11, 1), (2026, 12, 20)]),
    ("London", 51.5000, -0.1167, "Europe/London",
     [(2026, 3, 29), (2026, 10, 25)]),
    ("Sydney", -33.9200, 151.1852, "Australia/Sydney",
     [(2026, 4, 4), (2026, 4, 5), (2026, 4, 6), (2026, 10, 3), (2026, 10, 4), (2026, 10, 5)]),
    ("Sao Paulo", -23.5587, -46.6250, "America/Sao_Paulo", [(2026, 3, 8), (2026, 11, 1)]),
]
CHANGE_YEARS = [2025, 2026, 2027]

DUBLIN_JD = 2415020.0  # ephem's day 0 as a Julian day


def jd(d):
    return float(d) + DUBLIN_JD


def minutes_after(event, start):
    return (float(event) - float(start)) * 1440.0


def first_event(fn, body, obs, start, end):
    """The first event from start on, or None when there is none before end."""
    obs.date = start
    try:
        t = fn(body)
    except (ephem.AlwaysUpError, ephem.NeverUpError):
        return None
    return t if float(t) < float(end) else None


def event_in_day(fn, body, obs, start, end):
    t = first_event(fn, body, obs, start, end)
    return -1.0 if t is None else minutes_after(t, start)


def observer(lat, lon):
    obs = ephem.Observer()
    obs.lat = str(lat)
    obs.lon = str(lon)
    obs.elevation = 0
    obs.pressure = 0
    obs.horizon = "-0.8333"
    return obs


def local_midnight_utc(tz, y, m, d):
    """The UTC instant of the first moment of the local date (naive UTC)."""
    wall = datetime.datetime(y, m, d)
    for guess in (wall.replace(tzinfo=tz).utcoffset(), wall.replace(tzinfo=tz, fold=1).utcoffset()):
        utc = wall - guess
        back = (utc.replace(tzinfo=datetime.timezone.utc)).astimezone(tz).replace(tzinfo=None)
        if back == wall:
            return utc
    # Midnight falls in a gap: the day starts when the gap ends.
    utc = wall - wall.replace(tzinfo=tz).utcoffset()
    return utc


def wall_minutes(tz, event, day):
    """Minutes after midnight on the wall clock of the event, if it is on day."""
    utc = ephem.Date(event).datetime().replace(tzinfo=datetime.timezone.utc)
    local = utc.astimezone(tz)
    if local.date() != day:
        return -1.0
    return local.hour * 60 + local.minute + local.second / 60.0 + local.microsecond / 6e7


def zone_event(fn, body, obs, tz, start, end, day):
    t = first_event(fn, body, obs, start, end)
    return -1.0 if t is None else wall_minutes(tz, t, day)


def zone_rows():
    rows = []
    sun = ephem.Sun()
    moon = ephem.Moon()
    for name, lat, lon, zone, dates in ZONE_PLACES:
        tz = zoneinfo.ZoneInfo(zone)
        for y, m, d in dates:
            day = datetime.date(y, m, d)
            nxt = day + datetime.timedelta(days=1)
            start = ephem.Date(local_midnight_utc(tz, y, m, d))
            end = ephem.Date(local_midnight_utc(tz, nxt.year, nxt.month, nxt.day))
            obs = observer(lat, lon)
            rise = zone_event(lambda b: obs.next_rising(b, use_center=True), sun, obs, tz, start, end, day)
            sset = zone_event(lambda b: obs.next_setting(b, use_center=True), sun, obs, tz, start, end, day)
            obs.horizon = "-0.5667"
            mrise = zone_event(obs.next_rising, moon, obs, tz, start, end, day)
            mset = zone_event(obs.next_setting, moon, obs, tz, start, end, day)
            rows.append('    {"%s", "%s", %.4f, %.4f, %d, %d, %d, %.3f, %.3f, %.3f, %.3f},'
                        % (name, zone, lat, lon, y, m, d, rise, sset, mrise, mset))
    return rows


def change_rows():
    """Every change of offset of the zone places in CHANGE_YEARS."""
    rows = []
    seen = set()
    for _, _, _, zone, _ in ZONE_PLACES:
        if zone in seen:
            continue
        seen.add(zone)
        tz = zoneinfo.ZoneInfo(zone)
        for year in CHANGE_YEARS:
            t = datetime.datetime(year, 1, 1, tzinfo=datetime.timezone.utc)
            stop = datetime.datetime(year + 1, 1, 1, tzinfo=datetime.timezone.utc)
            step = datetime.timedelta(hours=1)
            while t < stop:
                a, b = t.astimezone(tz), (t + step).astimezone(tz)
                if a.utcoffset() != b.utcoffset():
                    lo, hi = t, t + step
                    while hi - lo > datetime.timedelta(seconds=1):
                        mid = lo + (hi - lo) / 2
                        if mid.astimezone(tz).utcoffset() == a.utcoffset():
                            lo = mid
                        else:
                            hi = mid
                    before = (hi - datetime.timedelta(seconds=1)).astimezone(tz)
                    after = hi.astimezone(tz)
                    wall = (hi + a.utcoffset()).replace(tzinfo=None)
                    rows.append('    {"%s", %d, %d, %d, %d, %d, "%s", %d},'
                                % (zone, wall.year, wall.month, wall.day, wall.hour, wall.minute,
                                   after.tzname(), int(after.utcoffset().total_seconds() // 60)))
                    assert before.utcoffset() == a.utcoffset()
                t += step
    return rows


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(
        here, "..", "tests", "timecore", "data", "astro_reference.inc")
    lines = [
        "// Generated by tools/gen_astro_reference.py with PyEphem %s; do not edit." % ephem.__version__,
        "// Rise and set rows: city, latitude, longitude (east positive), year, month, day,",
        "// UTC offset in minutes, then sunrise, sun transit, sunset, moonrise, moonset",
        "// in minutes after the local midnight (-1: no event that day).",
        "#ifdef ASTRO_REFERENCE_RISE_SET",
    ]
    sun = ephem.Sun()
    moon = ephem.Moon()
    for name, lat, lon, zone in CITIES:
        tz = zoneinfo.ZoneInfo(zone)
        for y, m, d in DATES:
            noon = datetime.datetime(y, m, d, 12, tzinfo=tz)
            offset = int(noon.utcoffset().total_seconds() // 60)
            midnight_utc = datetime.datetime(y, m, d) - datetime.timedelta(minutes=offset)
            start = ephem.Date(midnight_utc)
            end = ephem.Date(start + 1)
            obs = observer(lat, lon)
            rise = event_in_day(lambda b: obs.next_rising(b, use_center=True), sun, obs, start, end)
            transit = event_in_day(obs.next_transit, sun, obs, start, end)
            sset = event_in_day(lambda b: obs.next_setting(b, use_center=True), sun, obs, start, end)
            obs.horizon = "-0.5667"
            mrise = event_in_day(obs.next_rising, moon, obs, start, end)
            mset = event_in_day(obs.next_setting, moon, obs, start, end)
            lines.append('    {"%s", %.4f, %.4f, %d, %d, %d, %d, %.3f, %.3f, %.3f, %.3f, %.3f},'
                         % (name, lat, lon, y, m, d, offset, rise, transit, sset, mrise, mset))
    lines += [
        "#endif",
        "// Moon phase rows: Julian day (UT) of the query, then the Julian days (UT) of",
        "// the new moon before it, the first quarter, full moon, last quarter and next new moon.",
        "#ifdef ASTRO_REFERENCE_PHASES",
    ]
    for y, m, d in PHASE_QUERIES:
        q = ephem.Date(datetime.datetime(y, m, d))
        nm = ephem.previous_new_moon(q)
        age = float(q) - float(nm)
        assert 3.0 < age < 26.0, (y, m, d, age)
        fq = ephem.next_first_quarter_moon(nm)
        fm = ephem.next_full_moon(nm)
        lq = ephem.next_last_quarter_moon(nm)
        nn = ephem.next_new_moon(nm)
        lines.append("    {%.6f, {%.6f, %.6f, %.6f, %.6f, %.6f}},"
                     % (jd(q), jd(nm), jd(fq), jd(fm), jd(lq), jd(nn)))
    lines += [
        "#endif",
        "// Zone rows: place, tz name, latitude, longitude, year, month, day, then sunrise,",
        "// sunset, moonrise, moonset in wall-clock minutes after the local midnight, each",
        "// on the clock in force at its instant (-1: no event on that local date).",
        "#ifdef ASTRO_REFERENCE_ZONE_EVENTS",
    ]
    lines += zone_rows()
    lines += [
        "#endif",
        "// Change rows: tz name, the wall-clock date and time in force just before the",
        "// change (year, month, day, hour, minute), the abbreviation and the UTC offset in",
        "// minutes after it.",
        "#ifdef ASTRO_REFERENCE_CHANGES",
    ]
    lines += change_rows()
    lines.append("#endif")
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with open(out, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
