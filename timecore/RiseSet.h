// Rising, transit and setting of the sun and the moon for a place and a
// local date, from three days' positions with iterative corrections
// (Meeus, Astronomical Algorithms, chapter 15).
#pragma once

#include "platform/base/wintypes.h"
#include "timecore/TimePoint.h"

// Kinds of event: the altitude of the body's centre that defines it.
enum RiseSetKind {
    RISESET_SUN = 0,           // sunrise and sunset
    RISESET_CIVIL = 1,         // civil twilight, -6 degrees
    RISESET_NAUTICAL = 2,      // nautical twilight, -12 degrees
    RISESET_ASTRONOMICAL = 3,  // astronomical twilight, -18 degrees
    RISESET_MOON = 4,          // moonrise and moonset
};

enum RiseSetEvent {
    RISESET_RISE = 0,  // or the beginning of morning twilight
    RISESET_SET = 1,   // or the end of evening twilight
    RISESET_TRANSIT = 2,
    // The sunset that ends the light of the date's sunrise, on the next date
    // where it falls after midnight (the set of another body or altitude is
    // the date's own).
    RISESET_SET_AFTER_RISE = 3,
};

// Flags per altitude.
constexpr DWORD RISESET_ALWAYS_ABOVE = 0x10;  // rise and set replaced by the transit
constexpr DWORD RISESET_ALWAYS_BELOW = 0x20;  // no rise, set or usable transit
// The event falls on another local date: on a day the clocks go forward, or
// past the day's end, as a moonrise can.
constexpr DWORD RISESET_NOT_ON_DATE = 0x40;
// The day has no rise (or no set) of its own: the body stays on its side of
// the altitude through that part of the day, as where it only grazes the
// altitude, or on the last day of light before the first night's start.
constexpr DWORD RISESET_NO_RISE = 0x80;
constexpr DWORD RISESET_NO_SET = 0x100;

// Correction rounds one event may take before its last estimate is kept.
constexpr int RISESET_MAX_ROUNDS = 50;

struct CRiseSetTimes {
    CTimePoint rise;
    CTimePoint set;
};

// The correction loop for count altitudes h0[] (radians). T: the reference
// instant in UT (Julian centuries); deltaT in seconds; ra[] and dec[]: the
// body's place on the day before, the day and the day after; L the longitude
// positive westward and phi the latitude, radians. Results are radians of a
// day (2 pi = 24 hours) from the reference instant, wrapped into one day;
// unwrapped[2k] and [2k + 1], when given, get the rise and set in days
// before that wrap. Where the corrections do not settle on a crossing each,
// the day's crossings are found between the culminations instead; a day
// without a rise or a set gets RISESET_NO_RISE or RISESET_NO_SET (and a day
// fraction that is not a number); when it has neither, the altitude at the
// transit tells whether the body stays above or below all day.
void IterateRiseTransitSet(double T, double deltaT, const double ra[3], const double dec[3],
                           const double* h0, int count, double L, double phi,
                           double* rise, double* transit, double* set, DWORD* flags,
                           double* unwrapped = nullptr);

// One event on the local date of localTime, whose UTC offset is
// offsetMinutes (east positive); latitude and longitude in degrees, east
// positive. Returns that date with the event's time of day, or the date at
// 00:00 when there is no time to show (a moonrise or moonset that falls on
// another date has RISESET_NOT_ON_DATE). dayFraction, when given, gets the
// event in days from the local midnight, not wrapped into the day. For
// RISESET_SET_AFTER_RISE a date the sun is up from its start to a set after
// its end gets RISESET_NO_RISE with that set, one that the sun rises on and
// stays up through RISESET_NO_SET.
CTimePoint ComputeRiseSetAt(const CTimePoint& localTime, int offsetMinutes, double latitude,
                            double longitude, int kind, int event, DWORD* flags,
                            double* dayFraction = nullptr);

// The four sun kinds at once; sets only the time of day of the given points.
void ComputeSunTimesAt(const CTimePoint& localTime, int offsetMinutes, double latitude,
                       double longitude, DWORD flags[4], CRiseSetTimes times[4]);
