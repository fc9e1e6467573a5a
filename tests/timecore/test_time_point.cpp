/*
 * Checks CTimePoint, a signed 64-bit count of 100-nanosecond ticks from 1601-01-01 00:00, and its
 * span type CTimeInterval against fixed tables, limits and worked examples. Conversions run both
 * ways: a count becomes calendar fields, FILETIME halves or a Julian day, and the setters turn
 * these back into a count. Reading works before 1601 too, while setting fields or a Julian day
 * there is refused. A refused set must leave the old value, so those tests start from a
 * recognisable count such as 42 or 1234 and look for it afterwards.
 */
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "tests/support/FakeNow.h"
#include "tests/support/TimeFixtures.h"
#include "timecore/AstroConstants.h"
#include "timecore/CivilCalendar.h"
#include "timecore/TimePoint.h"

using testsupport::At;
using testsupport::Fields;

namespace {

// Leaves wDayOfWeek unchecked, so a caller that cares about the weekday compares it separately.
// The checks are non-fatal: one wrong conversion shows every field that differs.
void ExpectFields(const SYSTEMTIME& st, int y, int mo, int d, int h, int mi, int s, int ms)
{
    EXPECT_EQ(st.wYear, y);
    EXPECT_EQ(st.wMonth, mo);
    EXPECT_EQ(st.wDay, d);
    EXPECT_EQ(st.wHour, h);
    EXPECT_EQ(st.wMinute, mi);
    EXPECT_EQ(st.wSecond, s);
    EXPECT_EQ(st.wMilliseconds, ms);
}

// Counts and weekdays worked out independently of this code.
struct CalendarRow {
    // The fields are in UTC order from year to millisecond; weekday counts from Sunday as 0, and
    // count is in ticks, negative before 1601.
    int y, mo, d, h, mi, s, ms;
    int weekday;
    int64_t count;
    double julianDay;
};

// Rows sit on both sides of count 0 and around leap days. A Julian day begins at noon, so
// 1957-10-04 19:26:24, which is 0.81 of a day after midnight, ends in .31. The rows with 999 ms
// hold the Julian day of the whole second: 2305813.4999884259 is one full second before 2305813.5.
const CalendarRow kCalendarRows[] = {
    {1600, 2, 29, 23, 0, 0, 0, 2, -264420000000000, 2305507.4583333333},
    {1600, 3, 1, 0, 0, 0, 0, 3, -264384000000000, 2305507.5},
    {1600, 12, 31, 23, 59, 59, 999, 0, -10000, 2305813.4999884259},
    {1601, 1, 1, 0, 0, 0, 0, 1, 0, 2305813.5},
    {1900, 1, 1, 0, 0, 0, 0, 1, 94354848000000000, 2415020.5},
    {1957, 10, 4, 19, 26, 24, 0, 5, 112581627840000000, 2436116.31},
    {1970, 1, 1, 0, 0, 0, 0, 4, 116444736000000000, 2440587.5},
    {2000, 1, 1, 12, 0, 0, 0, 6, 125912016000000000, 2451545.0},
    {2000, 2, 29, 23, 59, 59, 999, 2, 125963423999990000, 2451604.499988426},
    {2001, 3, 1, 0, 0, 0, 0, 4, 126278784000000000, 2451969.5},
    {2026, 12, 19, 3, 44, 0, 500, 6, 134421254405000000, 2461393.6555555556},
    {9999, 12, 31, 23, 59, 59, 999, 5, 2650467743999990000, 5373484.4999884255},
};

}  // namespace

TEST(TimePointCalendar, FieldsCountAndJulianDayAgree)
{
    for (const CalendarRow& r : kCalendarRows) {
        SCOPED_TRACE(testing::Message() << r.y << "-" << r.mo << "-" << r.d << " " << r.h << ":"
                                        << r.mi << ":" << r.s << "." << r.ms);
        const SYSTEMTIME st = CTimePoint(r.count).GetAsSystemTime();
        ExpectFields(st, r.y, r.mo, r.d, r.h, r.mi, r.s, r.ms);
        EXPECT_EQ(st.wDayOfWeek, r.weekday);
        // The tolerance of 1e-8 day is about 0.9 ms, tight enough that counting the 999 ms of a
        // row would fail.
        EXPECT_NEAR(CTimePoint(r.count).GetJulianDay(), r.julianDay, 1e-8);

        // Fields set the count from 1601 on; earlier ones leave the value.
        CTimePoint t(42);
        SYSTEMTIME in = Fields(r.y, r.mo, r.d, r.h, r.mi, r.s, r.ms);
        in.wDayOfWeek = 3;  // ignored on the way in
        t.SetFromSystemTime(in);
        EXPECT_EQ(t.m_nTime, r.y >= 1601 ? r.count : 42);
    }
}

TEST(TimePointCalendar, DayCountsMatchAWalkThroughTheCalendar)
{
    // Day by day from 1201 to 2801 the conversion must step exactly like a
    // plain month-length walk, across every century rule.
    int64_t y = 1201;
    // A weekday of -1 means no previous day yet, so the first pass has nothing to compare with.
    int m = 1, d = 1, weekday = -1;
    const int64_t first = civil::DaysFromCivil(1201, 1, 1);
    // The range is 1600 years, four whole 400-year leap cycles. Fatal assertions end the walk at
    // the first wrong day, since later days would mostly repeat the same error.
    for (int64_t n = first; y < 2801; ++n) {
        int64_t cy;
        int cm, cd;
        civil::CivilFromDays(n, cy, cm, cd);
        ASSERT_TRUE(cy == y && cm == m && cd == d) << "day " << n;
        ASSERT_EQ(civil::DaysFromCivil(y, m, d), n);
        const int w = civil::WeekdayFromDays(n);
        if (weekday >= 0) {
            ASSERT_EQ(w, (weekday + 1) % 7);
        }
        weekday = w;
        // Steps the expected date: after 1900-02-28, d becomes 29, exceeds the 28 days of that
        // month and turns into March 1. The walk takes its month lengths from DaysInMonth, so it
        // tests the day conversions against that function.
        if (++d > civil::DaysInMonth(y, m)) {
            d = 1;
            if (++m > 12) {
                m = 1;
                ++y;
            }
        }
    }
}

TEST(TimePointCalendar, CountsOutsideTheFieldRange)
{
    // Before year 0 the 16-bit fields pin at its first instant.
    ExpectFields(CTimePoint(std::numeric_limits<int64_t>::min()).GetAsSystemTime(), 0, 1, 1, 0, 0,
                 0, 0);
    ExpectFields(CTimePoint(civil::FIRST_COUNT_OF_YEAR_0).GetAsSystemTime(), 0, 1, 1, 0, 0, 0, 0);
    // 10000 ticks make one millisecond, so the fields move again directly above the pinned
    // instant.
    ExpectFields(CTimePoint(civil::FIRST_COUNT_OF_YEAR_0 + 10000).GetAsSystemTime(), 0, 1, 1, 0,
                 0, 0, 1);
    // The largest count ends 5.4775807 seconds into the minute; the 5807 ticks beyond 477 ms are
    // dropped.
    ExpectFields(CTimePoint(std::numeric_limits<int64_t>::max()).GetAsSystemTime(), 30828, 9, 14,
                 2, 48, 5, 477);

    // A date whose count would not fit is refused.
    CTimePoint t(7);
    // Second 6 lies just past the largest count, which falls within second 5.
    t.SetFromSystemTime(Fields(30828, 9, 14, 2, 48, 6, 0));
    EXPECT_EQ(t.m_nTime, 7);
    t.SetFromSystemTime(Fields(65535, 12, 31));
    EXPECT_EQ(t.m_nTime, 7);
}

TEST(TimePointCalendar, InvalidFieldsLeaveTheValue)
{
    // Each entry breaks one rule, with 1900 covering the century that is no leap year. The last is
    // a valid date, refused only because it is one millisecond before count 0.
    const SYSTEMTIME bad[] = {
        Fields(2001, 4, 31),          Fields(2001, 2, 29),         Fields(1900, 2, 29),
        Fields(2001, 0, 1),           Fields(2001, 13, 1),         Fields(2001, 1, 0),
        Fields(2001, 1, 1, 24),       Fields(2001, 1, 1, 0, 60),   Fields(2001, 1, 1, 0, 0, 60),
        Fields(2001, 1, 1, 0, 0, 0, 1000), Fields(1600, 12, 31, 23, 59, 59, 999),
    };
    for (const SYSTEMTIME& st : bad) {
        CTimePoint t = At(2001, 4, 30, 10, 0);
        const int64_t before = t.m_nTime;
        t.SetFromSystemTime(st);
        EXPECT_EQ(t.m_nTime, before) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
    }
    CTimePoint leap;
    leap.SetFromSystemTime(Fields(2000, 2, 29));
    ExpectFields(leap.GetAsSystemTime(), 2000, 2, 29, 0, 0, 0, 0);
}

TEST(TimePointCalendar, FieldSetters)
{
    CTimePoint t = At(2001, 4, 30, 10, 20, 30, 400);
    const int64_t april30 = t.m_nTime;
    // The resulting date is checked as a whole: April 31 does not exist, so the day stays 30.
    t.SetDay(31);
    EXPECT_EQ(t.m_nTime, april30);
    t.SetDate(2001, 2, 29);
    EXPECT_EQ(t.m_nTime, april30);
    t.SetMonth(-1);
    EXPECT_EQ(t.m_nTime, april30);

    // The order matters: the month must be May before day 31 is acceptable. Each setter returns
    // the point, so the second call sees the new month.
    t.SetMonth(5).SetDay(31);
    ExpectFields(t.GetAsSystemTime(), 2001, 5, 31, 10, 20, 30, 400);
    t.SetDate(2004, 2, 29);
    ExpectFields(t.GetAsSystemTime(), 2004, 2, 29, 10, 20, 30, 400);
    t.SetTime(0, 0, 0, 0);
    EXPECT_EQ(t, At(2004, 2, 29));
    t.SetTime(23, 59, 59, 999);
    ExpectFields(t.GetAsSystemTime(), 2004, 2, 29, 23, 59, 59, 999);
    t.SetTime(24, 0, 0, 0);
    ExpectFields(t.GetAsSystemTime(), 2004, 2, 29, 23, 59, 59, 999);

    // The fields of a count before 1601 cannot be set back.
    CTimePoint early(-10000);
    // This count is 1600-12-31 23:59:59.999, and midnight of that day is still before 1601.
    early.SetTime(0, 0, 0, 0);
    EXPECT_EQ(early.m_nTime, -10000);
}

TEST(TimePointCalendar, FileTimeHalves)
{
    FILETIME ft;
    // The low half has its top bit set, so joining the halves with sign extension would overwrite
    // the high half with ones.
    ft.dwLowDateTime = 0x89ABCDEFu;
    ft.dwHighDateTime = 0x01234567u;
    CTimePoint t;
    t.SetFromFileTime(ft);
    EXPECT_EQ(t.m_nTime, 0x0123456789ABCDEFll);
    const FILETIME back = t.GetAsFileTime();
    EXPECT_EQ(back.dwLowDateTime, ft.dwLowDateTime);
    EXPECT_EQ(back.dwHighDateTime, ft.dwHighDateTime);
}

TEST(TimePointCalendar, DayOfYear)
{
    EXPECT_EQ(At(2000, 12, 31).GetDayOfYear(), 366);
    EXPECT_EQ(At(1900, 12, 31).GetDayOfYear(), 365);
    // 31 + 28 + 1 gives 60; the leap day of 2000 makes the same date 61.
    EXPECT_EQ(At(2001, 3, 1).GetDayOfYear(), 60);
    EXPECT_EQ(At(2000, 3, 1).GetDayOfYear(), 61);
    EXPECT_EQ(At(2001, 1, 1).GetDayOfYear(), 1);
}

TEST(TimePointJulian, Epochs)
{
    EXPECT_DOUBLE_EQ(At(2000, 1, 1, 12).GetJulianDay(), 2451545.0);
    EXPECT_DOUBLE_EQ(At(2000, 1, 1, 12).GetJ2000Centuries(), 0.0);
    // From noon to noon these 100 years hold 25 leap days, 36525 days in all, exactly one Julian
    // century.
    EXPECT_NEAR(At(2100, 1, 1, 12).GetJ2000Centuries(), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(CTimePoint().GetJulianDay(), 2305813.5);
    // Milliseconds do not count.
    EXPECT_DOUBLE_EQ(At(2001, 6, 1, 12, 0, 0, 999).GetJulianDay(),
                     At(2001, 6, 1, 12).GetJulianDay());
}

TEST(TimePointJulian, SetJulianDayTruncatesEachField)
{
    CTimePoint t;
    t.SetJulianDay(2436116.31);
    ExpectFields(t.GetAsSystemTime(), 1957, 10, 4, 19, 26, 24, 0);
    // 1e-7 day before noon is 8.64 ms, giving 11:59:59.991; rounding the seconds would jump to
    // 12:00:00.
    t.SetJulianDay(2451544.9999999);
    ExpectFields(t.GetAsSystemTime(), 2000, 1, 1, 11, 59, 59, 991);
    t.SetJulianDay(2451545.0);
    ExpectFields(t.GetAsSystemTime(), 2000, 1, 1, 12, 0, 0, 0);
}

TEST(TimePointJulian, SetJulianDayRoundTripsWithinAMillisecond)
{
    // Whole seconds from 1601 to 2400, stepping by an odd number of seconds
    // so that every time of day and month comes up.
    const CTimePoint from = At(1601, 1, 1);
    // The step is 8021947 seconds, or 92 days 20:19:07, so the time of day shifts with each pass.
    const int64_t step = 7919 * civil::TICKS_PER_SECOND * 1013;
    for (CTimePoint t = from; t < At(2400, 1, 1); t += CTimeInterval(step)) {
        CTimePoint back(-1);
        back.SetJulianDay(t.GetJulianDay());
        // A double near 2.4 million resolves about 0.04 ms of a day, so truncating the fields can
        // land one millisecond low.
        ASSERT_LE(std::llabs((back - t).GetTotalMilliseconds()), 1)
            << "JD " << t.GetJulianDay();
    }
}

TEST(TimePointJulian, UnusableJulianDaysLeaveTheValue)
{
    // NaN, infinities and 1e300 have no integer day number, and converting them to an integer is
    // undefined in C++, so they must be rejected first. 2305813.4 is only a tenth of a day before
    // 1601.
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e300, -1e300,
                          2305813.4,  // 1600
                          0.0};
    for (double jd : bad) {
        CTimePoint t(1234);
        t.SetJulianDay(jd);
        EXPECT_EQ(t.m_nTime, 1234) << jd;
    }
}

TEST(TimeIntervalTest, PartsCarryTheSign)
{
    struct Row {
        CTimeInterval span;
        int64_t days, totalHours, totalMinutes, totalMs;
        int hours, minutes;
    };
    // Parts truncate toward zero: -90 minutes are -1 hour and -30 minutes, and -1 ms gives zero
    // for all larger units. In the mixed row, one day less an hour, plus a minute, less a second,
    // plus 1 ms is 82859001 ms, or 23:00:59.001.
    const Row rows[] = {
        {CTimeInterval(0, 0, -90, 0, 0), 0, -1, -90, -5400000, -1, -30},
        {At(2001, 1, 2, 12) - At(2001, 1, 1), 1, 36, 2160, 129600000, 12, 0},
        {At(2001, 1, 1) - At(2001, 1, 2, 12), -1, -36, -2160, -129600000, -12, 0},
        {CTimeInterval(0, 0, -300, 0, 0), 0, -5, -300, -18000000, -5, 0},
        {CTimeInterval(1, -1, 1, -1, 1), 0, 23, 1380, 82859001, 23, 0},
        {CTimeInterval(0, 0, 0, 0, -1), 0, 0, 0, -1, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.span.m_nSpan);
        EXPECT_EQ(r.span.GetDays(), r.days);
        EXPECT_EQ(r.span.GetTotalHours(), r.totalHours);
        EXPECT_EQ(r.span.GetTotalMinutes(), r.totalMinutes);
        EXPECT_EQ(r.span.GetTotalMilliseconds(), r.totalMs);
        EXPECT_EQ(r.span.GetHours(), r.hours);
        EXPECT_EQ(r.span.GetMinutes(), r.minutes);
    }
    EXPECT_EQ(CTimeInterval().SetInterval(0, 1, 30, 0, 0).m_nSpan, 54000000000);
    // Wide arguments are widened before multiplying.
    EXPECT_EQ(CTimeInterval(100000, 0, 0, 0, 0).m_nSpan, 100000 * civil::TICKS_PER_DAY);
}

TEST(TimePointArithmetic, PointsAndSpans)
{
    const CTimePoint a = At(2001, 3, 25, 1, 30);
    const CTimeInterval span(0, 0, -90, 0, 0);
    EXPECT_EQ(a + span, At(2001, 3, 25, 0, 0));
    // Subtracting a negative span moves forward: 1:30 becomes 3:00. This is plain tick arithmetic
    // with no time zone involved.
    EXPECT_EQ(a - span, At(2001, 3, 25, 3, 0));
    EXPECT_EQ((a + span) - a, span);
    CTimePoint b = a;
    b += CTimeInterval(1, 0, 0, 0, 0);
    b -= CTimeInterval(0, 24, 0, 0, 0);
    EXPECT_EQ(b, a);
}

TEST(AstroConstantsTest, DerivedValues)
{
    EXPECT_DOUBLE_EQ(TWO_PI, 2.0 * M_PI);
    EXPECT_DOUBLE_EQ(DEG_TO_RAD * RAD_TO_DEG, 1.0);
    EXPECT_DOUBLE_EQ(RAD_TO_HOURS, 12.0 / M_PI);
    EXPECT_DOUBLE_EQ(ARCSEC_TO_RAD * 3600.0, DEG_TO_RAD);
    EXPECT_NEAR(AU_KM, 149598022.29, 0.01);
    // Truncates toward zero, where floor would give -3.
    EXPECT_EQ(IntegerPart(-2.7), -2.0);
    EXPECT_EQ(IntegerPart(2.7), 2.0);
}

TEST(TimePointNow, ComesFromTheClockSeam)
{
    const int64_t fixed = 126278784000000000;  // 2001-03-01 00:00 UTC
    // A fixed clock permits exact equality; the fake must stay in scope for both reads below.
    testsupport::FakeNow now(fixed);
    EXPECT_EQ(CTimePoint::GetCurrentTime().m_nTime, fixed);
    // The test main pins TZ to UTC.
    EXPECT_EQ(CTimePoint::GetCurrentLocalTime().m_nTime, fixed);
}
