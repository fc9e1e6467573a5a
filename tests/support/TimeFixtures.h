// Calendar fields, instants and a daylight-saving zone built in code, for the
// tests and benchmarks of anything that works with times.
#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "platform/base/wintypes.h"
#include "timecore/TimePoint.h"
#include "timecore/TimeZone.h"

namespace testsupport {

// The weekday is left at 0; whatever reads the fields works it out itself.
inline SYSTEMTIME Fields(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

// The instant of the fields read as UTC. A date that does not exist is a
// mistake in the fixture, not something to test with: it throws.
inline CTimePoint At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    CTimePoint t;
    t.m_nTime = std::numeric_limits<int64_t>::min();
    t.SetFromSystemTime(Fields(y, mo, d, h, mi, s, ms));
    if (t.m_nTime == std::numeric_limits<int64_t>::min())
        throw std::invalid_argument("fixture date is invalid");
    return t;
}

// Five hours west; daylight time from the first Sunday of April to the last
// Sunday of October, both changes at 02:00 local daylight time.
inline CTimeZone NewYork()
{
    CTimeZone z;
    z.m_strName = "America/New_York";
    z.m_strStandardName = "EST";
    z.m_strDaylightName = "EDT";
    z.m_nBias = -300;
    z.m_nDaylightBias = 60;
    z.m_bStandardDateLocal = 1;
    z.m_bDaylightDateLocal = 1;
    CTimeZone::SetRule(z.m_StandardDate, 10, 5, 0, 2, 0);
    CTimeZone::SetRule(z.m_DaylightDate, 4, 0, 0, 2, 0);
    return z;
}

}  // namespace testsupport
