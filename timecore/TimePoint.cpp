/*
 * Converts an instant, held as one signed 64-bit count, to and from calendar fields, FILETIME
 * halves and Julian days, and shifts it by spans. The field setters unpack the count, overwrite
 * some fields and pack them again through SetFromSystemTime, which keeps the old count when they
 * form no valid date. SetJulianDay ends in the same call and so has the same limit. Sums and
 * differences work on the raw count and wrap at 64 bits.
 */
#include "timecore/TimePoint.h"

#include <cmath>

#include "platform/base/systime.h"
#include "timecore/AstroConstants.h"
#include "timecore/CivilCalendar.h"

namespace {

int64_t WrapAdd(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

int64_t WrapSub(int64_t a, int64_t b)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// A plain cast would turn 65537 into month 1. Mapping whatever does not fit to 0xFFFF keeps it an
// invalid month, day or time, which SetFromSystemTime then refuses.
WORD ToWord(int v) { return v < 0 || v > 0xFFFF ? WORD(0xFFFF) : static_cast<WORD>(v); }

}  // namespace

CTimePoint CTimePoint::GetCurrentTime() { return CTimePoint(plat::NowUtc()); }

CTimePoint CTimePoint::GetCurrentLocalTime() { return CTimePoint(plat::NowLocal()); }

SYSTEMTIME CTimePoint::GetAsSystemTime() const { return civil::CountToFields(m_nTime); }

CTimePoint& CTimePoint::SetFromSystemTime(const SYSTEMTIME& st)
{
    civil::FieldsToCount(st, m_nTime);
    return *this;
}

CTimePoint& CTimePoint::SetFromFileTime(const FILETIME& ft)
{
    m_nTime = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) |
                                   ft.dwLowDateTime);
    return *this;
}

FILETIME CTimePoint::GetAsFileTime() const
{
    FILETIME ft;
    const uint64_t v = static_cast<uint64_t>(m_nTime);
    ft.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
    return ft;
}

CTimePoint& CTimePoint::SetMonth(int month)
{
    // The day is not clamped: January 31 with month 2 gives February 31, so the value stays at
    // January 31.
    SYSTEMTIME st = GetAsSystemTime();
    st.wMonth = ToWord(month);
    return SetFromSystemTime(st);
}

CTimePoint& CTimePoint::SetDay(int day)
{
    SYSTEMTIME st = GetAsSystemTime();
    st.wDay = ToWord(day);
    return SetFromSystemTime(st);
}

CTimePoint& CTimePoint::SetDate(int year, int month, int day)
{
    SYSTEMTIME st = GetAsSystemTime();
    st.wYear = ToWord(year);
    st.wMonth = ToWord(month);
    st.wDay = ToWord(day);
    return SetFromSystemTime(st);
}

CTimePoint& CTimePoint::SetTime(int hour, int minute, int second, int millisecond)
{
    SYSTEMTIME st = GetAsSystemTime();
    st.wHour = ToWord(hour);
    st.wMinute = ToWord(minute);
    st.wSecond = ToWord(second);
    st.wMilliseconds = ToWord(millisecond);
    return SetFromSystemTime(st);
}

double CTimePoint::GetJulianDay() const
{
    const SYSTEMTIME st = GetAsSystemTime();
    const double d = st.wDay + st.wHour / 24.0 + st.wMinute / 1440.0 + st.wSecond / 86400.0;
    int y = st.wYear;
    int m = st.wMonth;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m < 3) {
        y -= 1;
        m += 12;
    }
    // The Gregorian correction applies from 1582-10-15 on.
    int b = 0;
    if (st.wYear > 1582 || (st.wYear == 1582 && (st.wMonth > 10 || (st.wMonth == 10 && d > 4.0)))) {
        const int a = y / 100;
        b = a / 4 - a + 2;
    }
    // At 2000-01-01 12:00, y = 1999, m = 13, b = -13 and d = 1.5, so the sum is 2452653 + 428 - 13
    // + 1.5 - 1524.5 = 2451545.
    return IntegerPart(365.25 * (y + 4716)) + IntegerPart(30.6001 * (m + 1)) + b + d - 1524.5;
}

CTimePoint& CTimePoint::SetJulianDay(double jd)
{
    // Far outside the count's range no field would be valid anyway, and the
    // integer conversions below would be undefined.
    if (!(jd > -1e9 && jd < 1e9))
        return *this;
    // Julian days begin at noon; the added half day makes z change at midnight and f the elapsed
    // fraction of the civil day.
    const double jd5 = jd + 0.5;
    const int64_t z = static_cast<int64_t>(std::floor(jd5));
    const double f = jd5 - static_cast<double>(z);
    int64_t a = z;
    // 2299161 is the day number of 1582-10-15. From there on the century leap days that the
    // Gregorian calendar drops are put back, so the steps below serve both calendars.
    if (z >= 2299161) {
        const int64_t alpha = static_cast<int64_t>(IntegerPart((z - 1867216.25) * (1.0 / 36524.25)));
        a = z + 1 + alpha - alpha / 4;
    }
    const int64_t b = a + 1524;
    const int64_t c = static_cast<int64_t>(IntegerPart((b - 122.1) * (1.0 / 365.25)));
    const int64_t d = static_cast<int64_t>(IntegerPart(365.25 * c));
    const int64_t e = static_cast<int64_t>(IntegerPart((b - d) * (1.0 / 30.6001)));
    const int64_t day = static_cast<int64_t>(IntegerPart(b - d - std::floor(30.6001 * e) + f));
    // e is 4 for March, so 14 and 15 are January and February, which belong to the next calendar
    // year.
    const int64_t month = e < 14 ? e - 1 : e - 13;
    const int64_t year = month > 2 ? c - 4716 : c - 4715;

    const double h = 24.0 * f;
    const double mi = 60.0 * (h - std::floor(h));
    const double s = 60.0 * (mi - std::floor(mi));
    const double ms = 1000.0 * (s - std::floor(s));

    // Tested before the casts to WORD, which would wrap a year such as 65536 to 0.
    if (year < 0 || year > 0xFFFF || month < 1 || month > 12 || day < 1 || day > 31)
        return *this;
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(IntegerPart(h));
    st.wMinute = static_cast<WORD>(IntegerPart(mi));
    st.wSecond = static_cast<WORD>(IntegerPart(s));
    st.wMilliseconds = static_cast<WORD>(IntegerPart(ms));
    return SetFromSystemTime(st);
}

int CTimePoint::GetDayOfYear() const
{
    const SYSTEMTIME st = GetAsSystemTime();
    const int y = st.wYear;
    const bool leap = y % 4 == 0 && !(y > 1582 && y % 100 == 0 && y % 400 != 0);
    // k is the number of days by which February falls short of 30, and (m + 9) / 12 is 0 in
    // January and February and 1 afterwards. March 1, 2001 gives 91 - 2 + 1 - 30 = 60.
    const int k = leap ? 1 : 2;
    const int m = st.wMonth;
    return 275 * m / 9 - k * ((m + 9) / 12) + st.wDay - 30;
}

double CTimePoint::GetJ2000Centuries() const
{
    return (GetJulianDay() - 2451545.0) * (1.0 / 36525.0);
}

CTimeInterval CTimePoint::operator-(const CTimePoint& other) const
{
    return CTimeInterval(WrapSub(m_nTime, other.m_nTime));
}

CTimePoint CTimePoint::operator+(const CTimeInterval& span) const
{
    return CTimePoint(WrapAdd(m_nTime, span.m_nSpan));
}

CTimePoint CTimePoint::operator-(const CTimeInterval& span) const
{
    return CTimePoint(WrapSub(m_nTime, span.m_nSpan));
}

CTimePoint& CTimePoint::operator+=(const CTimeInterval& span)
{
    m_nTime = WrapAdd(m_nTime, span.m_nSpan);
    return *this;
}

CTimePoint& CTimePoint::operator-=(const CTimeInterval& span)
{
    m_nTime = WrapSub(m_nTime, span.m_nSpan);
    return *this;
}
