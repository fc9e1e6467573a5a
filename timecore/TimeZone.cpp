/*
 * Works out which of a zone's two yearly rules is in force at a UTC instant, derives the offset
 * and abbreviation from that, and reads and writes the zone's record. A rule is checked by
 * IsValidRule, resolved to a day of the month in a given year, and then turned into whole seconds
 * since 1601 in UTC. Comparing the latest change of each rule gives the state. The inner helpers
 * index month tables without a test of their own, so the check has to come first.
 */
#include "timecore/TimeZone.h"

#include "platform/base/archive.h"
#include "timecore/CivilCalendar.h"

namespace {

// The order of the fields is the record format; WriteRule has to keep the same one.
void ReadRule(CArchive& ar, SYSTEMTIME& st)
{
    ar >> st.wYear >> st.wMonth >> st.wDayOfWeek >> st.wDay >> st.wHour >> st.wMinute >>
        st.wSecond >> st.wMilliseconds;
}

bool IsCleared(const SYSTEMTIME& st)
{
    return st.wYear == 0 && st.wMonth == 0 && st.wDayOfWeek == 0 && st.wDay == 0 &&
           st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0 && st.wMilliseconds == 0;
}

void WriteRule(CArchive& ar, const SYSTEMTIME& st)
{
    ar << st.wYear << st.wMonth << st.wDayOfWeek << st.wDay << st.wHour << st.wMinute
       << st.wSecond << st.wMilliseconds;
}

// A calendar year with the day count of its January 1, so that the rule
// dates and the instant asked about share one conversion.
struct CalendarYear {
    int64_t year;
    int64_t jan1;  // days since 1601-01-01
    bool leap;

    explicit CalendarYear(int64_t y)
        : year(y), jan1(civil::DaysFromCivil(y, 1, 1)), leap(civil::IsLeapYear(y))
    {
    }
    CalendarYear Previous() const
    {
        // Steps back by the length of the earlier year: from 2001 the count drops by 366, since
        // 2000 is a leap year.
        CalendarYear p = *this;
        p.year = year - 1;
        p.leap = civil::IsLeapYear(p.year);
        p.jan1 = jan1 - (p.leap ? 366 : 365);
        return p;
    }
    // Month 1-12.
    int64_t FirstOf(int month) const
    {
        static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        return jan1 + kDaysBefore[month - 1] + (leap && month > 2 ? 1 : 0);
    }
    int LengthOf(int month) const
    {
        static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        return month == 2 && leap ? 29 : kLength[month - 1];
    }
};

// Day of the month of a valid rule.
int RuleDayOfMonth(const SYSTEMTIME& rule, const CalendarYear& y, int64_t firstOfMonth)
{
    if (rule.wDayOfWeek == CTimeZone::FIXED_DAY)
        return rule.wDay;
    // Finds the first such weekday, 1 to 7 after the correction. March 1, 2024 is a Friday (5), so
    // Sunday gives 0 - 5 + 1 = -4, then 3; occurrence 1 is therefore the 10th.
    int d = rule.wDayOfWeek - civil::WeekdayFromDays(firstOfMonth) + 1;
    if (d < 1)
        d += 7;
    d += 7 * rule.wDay;
    // Past the month's end: back by whole weeks to its last such weekday.
    const int length = y.LengthOf(rule.wMonth);
    // Rounds the excess up to whole weeks: occurrence 5 gives 38 in that same March, and (38 - 31
    // + 6) / 7 = 1 week back is the 31st.
    if (d > length)
        d -= 7 * ((d - length + 6) / 7);
    return d;
}

// A valid rule's change in that year, as whole seconds since 1601 in UTC.
// The comparisons of the rules ignore milliseconds, so seconds suffice.
int64_t RuleSeconds(const SYSTEMTIME& rule, const CalendarYear& y, int64_t biasMinutes)
{
    const int64_t first = y.FirstOf(rule.wMonth);
    const int64_t day = first + RuleDayOfMonth(rule, y, first) - 1;
    // A change at 02:00 with a bias of 60 minutes falls at 01:00 UTC. The subtraction may carry
    // the result into the day, or even the year, before.
    return day * 86400 + rule.wHour * 3600 + rule.wMinute * 60 + rule.wSecond - biasMinutes * 60;
}

// The change in the year of atSeconds, or in the year before when that one
// lies ahead. Year 0 has no year before it in the fields.
int64_t LatestChange(const SYSTEMTIME& rule, const CalendarYear& y, int64_t biasMinutes,
                     int64_t atSeconds)
{
    const int64_t t = RuleSeconds(rule, y, biasMinutes);
    if (t <= atSeconds || y.year == 0)
        return t;
    return RuleSeconds(rule, y.Previous(), biasMinutes);
}

// Whole seconds since 1601 of valid fields (years 0-65535); false otherwise.
bool FieldSeconds(const SYSTEMTIME& st, const CalendarYear& y, int64_t& seconds)
{
    // The month is tested before the day, since LengthOf indexes a table with it. y has to be the
    // year of st.
    if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > y.LengthOf(st.wMonth) ||
        st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    seconds = (y.FirstOf(st.wMonth) + st.wDay - 1) * 86400 + st.wHour * 3600 + st.wMinute * 60 +
              st.wSecond;
    return true;
}

}  // namespace

CTimeZone::CTimeZone()
    : m_nId(0),
      m_nBias(0),
      m_nStandardBias(0),
      m_nDaylightBias(0),
      m_bStandardDateLocal(0),
      m_bStandardDateInStandardTime(0),
      m_bDaylightDateLocal(0),
      m_bDaylightDateInStandardTime(0),
      m_dLatitude(0.0),
      m_dLongitude(0.0),
      m_bReserved(0)
{
}

// Clears the year and the fields below the minute, and checks nothing. Month 3, occurrence 1,
// weekday 0 and hour 2 mean the second Sunday of March at 02:00.
void CTimeZone::SetRule(SYSTEMTIME& rule, int month, int occurrence, int weekday, int hour,
                        int minute)
{
    rule = SYSTEMTIME();
    rule.wMonth = static_cast<WORD>(month);
    rule.wDay = static_cast<WORD>(occurrence);
    rule.wDayOfWeek = static_cast<WORD>(weekday);
    rule.wHour = static_cast<WORD>(hour);
    rule.wMinute = static_cast<WORD>(minute);
}

bool CTimeZone::IsValidRule(const SYSTEMTIME& rule)
{
    if (rule.wMonth < 1 || rule.wMonth > 12 || rule.wHour > 23 || rule.wMinute > 59 ||
        rule.wSecond > 59 || rule.wMilliseconds > 999)
        return false;
    // A fixed day must exist in every year, so February 29 does not qualify.
    if (rule.wDayOfWeek == FIXED_DAY)
        return rule.wDay >= 1 && rule.wDay <= civil::DaysInMonth(2001, rule.wMonth);
    // Occurrence 4 is the fifth such weekday or, in a month with only four, the last; 5 is the
    // last in either case.
    return rule.wDayOfWeek <= 6 && rule.wDay <= 5;
}

bool CTimeZone::GetRuleDate(const SYSTEMTIME& rule, int year, SYSTEMTIME& out)
{
    // Filled before the check because GetTransition hands out this result even when the rule is
    // refused. A fixed-day rule leaves FIXED_DAY in the day of week.
    out = rule;
    out.wYear = static_cast<WORD>(year);
    if (!IsValidRule(rule))
        return false;
    const CalendarYear y(year);
    out.wDay = static_cast<WORD>(RuleDayOfMonth(rule, y, y.FirstOf(rule.wMonth)));
    return true;
}

// The flags tell on which clock the rule's time is given. With m_nBias and m_nDaylightBias both
// 60, a local rule in daylight time gets 120 minutes; without local, m_nBias is left out. The
// 64-bit sum cannot overflow.
int64_t CTimeZone::RuleBias(bool local, bool inStandardTime) const
{
    int64_t minutes = inStandardTime ? m_nStandardBias : m_nDaylightBias;
    if (local)
        minutes += m_nBias;
    return minutes;
}

bool CTimeZone::GetTransition(const SYSTEMTIME& rule, bool local, bool inStandardTime,
                              const SYSTEMTIME& at, SYSTEMTIME& out) const
{
    const CalendarYear y(at.wYear);
    int64_t atSeconds, count;
    if (!IsValidRule(rule) || !FieldSeconds(at, y, atSeconds)) {
        GetRuleDate(rule, at.wYear, out);
        return false;
    }
    const int64_t t = LatestChange(rule, y, RuleBias(local, inStandardTime), atSeconds);
    // Seconds fit for any 16-bit year, but the 100-ns count may not, hence the checked arithmetic.
    // The last test refuses instants before year 0, which a positive bias can produce early on its
    // January 1.
    if (__builtin_mul_overflow(t, civil::TICKS_PER_SECOND, &count) ||
        __builtin_add_overflow(count, rule.wMilliseconds * civil::TICKS_PER_MILLISECOND, &count) ||
        count < civil::FIRST_COUNT_OF_YEAR_0) {
        GetRuleDate(rule, at.wYear, out);
        return false;
    }
    out = civil::CountToFields(count);
    return true;
}

std::string CTimeZone::GetDisplayName() const
{
    std::string name = m_strName;
    for (char& c : name)
        if (c == '_')
            c = ' ';
    return name;
}

int CTimeZone::GetZoneState(const SYSTEMTIME& at) const
{
    // The rule fields are public and may change after reading, so they are checked again before
    // the helpers use them.
    if (m_StandardDate.wMonth == 0 || !IsValidRule(m_StandardDate) ||
        !IsValidRule(m_DaylightDate))
        return TIME_ZONE_ID_STANDARD;
    const CalendarYear y(at.wYear);
    int64_t atSeconds;
    if (!FieldSeconds(at, y, atSeconds))
        return TIME_ZONE_ID_STANDARD;
    // With daylight time from March to October, both changes of 2024 lie ahead on 2024-01-15, so
    // those of 2023 are compared: October is later than March, and standard time holds. With the
    // two rules swapped, the same comparison gives daylight time. A change exactly at the instant
    // counts as made, and a tie gives standard time.
    const int64_t ts =
        LatestChange(m_StandardDate, y,
                     RuleBias(m_bStandardDateLocal != 0, m_bStandardDateInStandardTime != 0),
                     atSeconds);
    const int64_t td =
        LatestChange(m_DaylightDate, y,
                     RuleBias(m_bDaylightDateLocal != 0, m_bDaylightDateInStandardTime != 0),
                     atSeconds);
    // The later of the two changes is the one in force; this holds in both
    // hemispheres.
    return ts < td ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

int CTimeZone::GetOffsetAt(const SYSTEMTIME& at) const
{
    // Outside daylight saving time m_nStandardBias is added too, even in a zone without rules.
    const int32_t extra =
        GetZoneState(at) == TIME_ZONE_ID_DAYLIGHT ? m_nDaylightBias : m_nStandardBias;
    // Biases from a damaged stream wrap like the machine sum instead of
    // being undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(m_nBias) + static_cast<uint32_t>(extra));
}

int CTimeZone::GetUTCOffset(const CTimePoint& utc) const
{
    return GetOffsetAt(utc.GetAsSystemTime());
}

// The reference points into this zone, so it must not outlive the zone.
const std::string& CTimeZone::GetAbbreviation(const CTimePoint& utc) const
{
    return GetZoneState(utc.GetAsSystemTime()) == TIME_ZONE_ID_DAYLIGHT ? m_strDaylightName
                                                                        : m_strStandardName;
}

bool CTimeZone::GetRuleStart(const SYSTEMTIME& rule, bool local, bool inStandardTime,
                             const SYSTEMTIME& at, CTimePoint& out) const
{
    if (!IsValidRule(rule))
        return false;
    // Uses only the year of at. Unlike GetTransition it does not look back a year, so the instant
    // may lie after at.
    const int64_t seconds =
        RuleSeconds(rule, CalendarYear(at.wYear), RuleBias(local, inStandardTime));
    int64_t count;
    // Instants before 1601 cannot be set from fields.
    if (seconds < 0 || __builtin_mul_overflow(seconds, civil::TICKS_PER_SECOND, &count) ||
        __builtin_add_overflow(count, rule.wMilliseconds * civil::TICKS_PER_MILLISECOND, &count))
        return false;
    out.m_nTime = count;
    return true;
}

bool CTimeZone::GetStandardDate(const SYSTEMTIME& at, CTimePoint& out) const
{
    return GetRuleStart(m_StandardDate, m_bStandardDateLocal != 0,
                        m_bStandardDateInStandardTime != 0, at, out);
}

bool CTimeZone::GetDaylightDate(const SYSTEMTIME& at, CTimePoint& out) const
{
    return GetRuleStart(m_DaylightDate, m_bDaylightDateLocal != 0,
                        m_bDaylightDateInStandardTime != 0, at, out);
}

bool CTimeZone::AddMinutes(SYSTEMTIME& st, int64_t minutes)
{
    int64_t count;
    // The 0 admits years from 0 on. st is written only after the last check, which leaves it
    // unchanged on failure.
    if (!civil::FieldsToCount(st, count, 0))
        return false;
    int64_t delta;
    if (__builtin_mul_overflow(minutes, civil::TICKS_PER_MINUTE, &delta) ||
        __builtin_add_overflow(count, delta, &count))
        return false;
    if (count < civil::FIRST_COUNT_OF_YEAR_0)
        return false;
    st = civil::CountToFields(count);
    return true;
}

bool NormalizeSystemTime(SYSTEMTIME& st)
{
    int64_t count;
    if (!civil::FieldsToCount(st, count, 0))
        return false;
    st = civil::CountToFields(count);
    return true;
}

// Milliseconds and the day of week play no part. wDay is compared as a day of the month, so a
// weekday rule has to go through GetRuleDate first; its own wDay is an occurrence.
int CTimeZone::CompareDayTime(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    if (int c = CompareValues(a.wMonth, b.wMonth))
        return c;
    if (int c = CompareValues(a.wDay, b.wDay))
        return c;
    if (int c = CompareValues(a.wHour, b.wHour))
        return c;
    if (int c = CompareValues(a.wMinute, b.wMinute))
        return c;
    return CompareValues(a.wSecond, b.wSecond);
}

int CTimeZone::CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    if (int c = CompareValues(a.wYear, b.wYear))
        return c;
    return CompareDayTime(a, b);
}

CArchive& operator>>(CArchive& ar, CTimeZone& zone)
{
    // Read into a copy so that a truncated record changes nothing.
    CTimeZone z;
    uint8_t hasRules = 0;
    ar >> z.m_nId >> z.m_strName >> z.m_strStandardName >> z.m_strDaylightName >> z.m_nBias >>
        z.m_dLatitude >> z.m_dLongitude >> z.m_bReserved >> hasRules;
    if (hasRules) {
        ar >> z.m_nStandardBias >> z.m_nDaylightBias >> z.m_bStandardDateLocal >>
            z.m_bStandardDateInStandardTime >> z.m_bDaylightDateLocal >>
            z.m_bDaylightDateInStandardTime;
        ReadRule(ar, z.m_StandardDate);
        ReadRule(ar, z.m_DaylightDate);
        // A zone with a rule out of range has no daylight saving time; clearing
        // both rules keeps every user of the month test consistent with that.
        if (z.m_StandardDate.wMonth != 0 &&
            (!CTimeZone::IsValidRule(z.m_StandardDate) || !CTimeZone::IsValidRule(z.m_DaylightDate))) {
            // The biases stay as read, so m_nStandardBias still counts toward the offset.
            z.m_StandardDate = SYSTEMTIME();
            z.m_DaylightDate = SYSTEMTIME();
        }
    }
    zone = std::move(z);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CTimeZone& zone)
{
    // One nonzero value is enough to write the whole optional block, even when the months are 0,
    // so that a bias without rules is not lost.
    const bool hasRules = zone.m_nStandardBias != 0 || zone.m_nDaylightBias != 0 ||
                          zone.m_bStandardDateLocal || zone.m_bStandardDateInStandardTime ||
                          zone.m_bDaylightDateLocal || zone.m_bDaylightDateInStandardTime ||
                          !IsCleared(zone.m_StandardDate) || !IsCleared(zone.m_DaylightDate);
    ar << zone.m_nId << zone.m_strName << zone.m_strStandardName << zone.m_strDaylightName
       << zone.m_nBias << zone.m_dLatitude << zone.m_dLongitude << zone.m_bReserved
       << static_cast<uint8_t>(hasRules ? 1 : 0);
    if (hasRules) {
        ar << zone.m_nStandardBias << zone.m_nDaylightBias << zone.m_bStandardDateLocal
           << zone.m_bStandardDateInStandardTime << zone.m_bDaylightDateLocal
           << zone.m_bDaylightDateInStandardTime;
        WriteRule(ar, zone.m_StandardDate);
        WriteRule(ar, zone.m_DaylightDate);
    }
    return ar;
}
