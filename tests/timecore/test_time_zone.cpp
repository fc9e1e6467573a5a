/*
 * Checks how a time zone decides between standard and daylight time, how its yearly rules become
 * dates, and how it is read from and written to an archive. Zones come either from a Record,
 * turned into bytes and read back through Read, or from builders that set the fields directly.
 * ExpectStates then puts a list of UTC instants to each zone and compares state, offset and
 * abbreviation. For whole years the zone's answer is also compared with a plain step-by-step
 * evaluation of the same rules. States are written as numbers: 1 for standard time, 2 for daylight
 * time.
 */
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/archive.h"
#include "tests/support/ArchiveBytes.h"
#include "tests/support/TimeFixtures.h"
#include "timecore/CivilCalendar.h"
#include "timecore/TimeZone.h"

using testsupport::At;
using testsupport::Fields;
using testsupport::NewYork;

namespace {

// The order is that of SYSTEMTIME, with the weekday before the day, and Bytes writes the fields in
// it. In a weekday rule, day is a zero-based occurrence: 0 is the first, and 5 always ends on the
// last. In a fixed-day rule it is the day of the month.
struct Rule {
    uint16_t year, month, weekday, day, hour, minute, second, ms;
};

struct Record {
    int32_t id = 7;
    std::string name = "Europe/London";
    std::string standardName = "GMT";
    std::string daylightName = "BST";
    int32_t bias = 0;
    double latitude = 51.5;
    double longitude = -0.1167;
    uint8_t hasRules = 1;
    int32_t standardBias = 0;
    int32_t daylightBias = 60;
    // Elements 0 and 2 say that a rule is in local time, 1 and 3 that its hour is counted with the
    // standard bias. With 0, 1, 0, 1 neither the zone's bias nor the 60 daylight minutes are
    // subtracted, so both of London's changes fall at 01:00 UTC.
    uint8_t flags[4] = {0, 1, 0, 1};
    Rule standard = {0, 10, 0, 5, 1, 0, 0, 0};  // last Sunday of October, 01:00
    Rule daylight = {0, 3, 0, 5, 1, 0, 0, 0};   // last Sunday of March, 01:00

    ArchiveBytes Bytes() const
    {
        ArchiveBytes b;
        b.i32(id).str(name).str(standardName).str(daylightName).i32(bias).f64(latitude)
            .f64(longitude).u8(0).u8(hasRules);
        // A record without rules ends at the hasRules byte: biases, flags and both dates are left
        // out, not written as zeros.
        if (hasRules) {
            b.i32(standardBias).i32(daylightBias).u8(flags[0]).u8(flags[1]).u8(flags[2])
                .u8(flags[3]);
            for (const Rule* r : {&standard, &daylight})
                b.u16(r->year).u16(r->month).u16(r->weekday).u16(r->day).u16(r->hour)
                    .u16(r->minute).u16(r->second).u16(r->ms);
        }
        return b;
    }
};

CTimeZone Read(const ArchiveBytes& bytes)
{
    CArchive ar(bytes.data(), bytes.size());
    CTimeZone zone;
    ar >> zone;
    // Bytes left over would mean that the reader and the layout in Bytes disagree, even if the
    // fields looked right.
    EXPECT_EQ(ar.Remaining(), 0u);
    return zone;
}

CTimeZone London() { return Read(Record().Bytes()); }

// Southern hemisphere: daylight time from the first Sunday of October to the
// last Sunday of March.
CTimeZone Southern()
{
    CTimeZone z;
    z.m_nBias = 600;
    z.m_nDaylightBias = 60;
    z.m_bStandardDateLocal = 1;
    z.m_bDaylightDateLocal = 1;
    z.m_bDaylightDateInStandardTime = 1;
    // The in-standard flag of this rule stays 0, so its 03:00 is daylight time: 03:00 less 60 and
    // 600 minutes is 16:00 UTC the day before. The daylight rule's 02:00 loses only the 600 and
    // also lands on 16:00 UTC.
    CTimeZone::SetRule(z.m_StandardDate, 3, 5, 0, 3, 0);
    CTimeZone::SetRule(z.m_DaylightDate, 10, 0, 0, 2, 0);
    return z;
}

// Changes on a fixed day of the month rather than a weekday, with both
// rules in local standard time.
CTimeZone FixedDayZone(int bias, int standardMonth, int daylightMonth, int hour)
{
    CTimeZone z;
    z.m_nBias = bias;
    z.m_nDaylightBias = 60;
    z.m_bStandardDateLocal = 1;
    z.m_bStandardDateInStandardTime = 1;
    z.m_bDaylightDateLocal = 1;
    z.m_bDaylightDateInStandardTime = 1;
    // With FIXED_DAY in place of a weekday, the 1 is the day of the month and not the second
    // occurrence.
    CTimeZone::SetRule(z.m_StandardDate, standardMonth, 1, CTimeZone::FIXED_DAY, hour, 0);
    CTimeZone::SetRule(z.m_DaylightDate, daylightMonth, 1, CTimeZone::FIXED_DAY, hour, 0);
    return z;
}

// A zone that cannot name its change leaves the result alone.
void ExpectNoChangeDate(const CTimeZone& zone, bool daylight, const SYSTEMTIME& at)
{
    // The 5 is a marker: a failed call must return false and also leave the caller's time point as
    // it was.
    CTimePoint untouched(5);
    EXPECT_FALSE(daylight ? zone.GetDaylightDate(at, untouched) : zone.GetStandardDate(at, untouched))
        << (daylight ? "daylight" : "standard");
    EXPECT_EQ(untouched.m_nTime, 5);
}

struct StateRow {
    CTimePoint utc;
    int state;
    int offset;
};

void ExpectStates(const CTimeZone& zone, const std::vector<StateRow>& rows)
{
    for (const StateRow& r : rows) {
        const SYSTEMTIME st = r.utc.GetAsSystemTime();
        SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " "
                                        << st.wHour << ":" << st.wMinute << ":" << st.wSecond);
        EXPECT_EQ(zone.GetZoneState(st), r.state);
        EXPECT_EQ(zone.GetOffsetAt(st), r.offset);
        EXPECT_EQ(zone.GetUTCOffset(r.utc), r.offset);
        // Addresses are compared, not text, so the right member is required even in zones whose
        // two names are equal or both empty.
        EXPECT_EQ(&zone.GetAbbreviation(r.utc),
                  r.state == TIME_ZONE_ID_DAYLIGHT ? &zone.m_strDaylightName
                                                   : &zone.m_strStandardName);
    }
}

}  // namespace

TEST(TimeZoneState, ChangesToTheSecond)
{
    struct Case {
        const char* what;
        CTimeZone zone;
        std::vector<StateRow> rows;
    };
    // Around a change the rows come in pairs, one second before it and the instant itself, which
    // already belongs to the new state.
    const Case cases[] = {
        {"London changes at 01:00 UTC",
         London(),
         {
             {At(2001, 1, 15, 12), 1, 0},
             {At(2001, 3, 25, 0, 59, 59), 1, 0},
             {At(2001, 3, 25, 1, 0, 0), 2, 60},
             {At(2001, 7, 1), 2, 60},
             {At(2001, 10, 28, 0, 59, 59), 2, 60},
             {At(2001, 10, 28, 1, 0, 0), 1, 0},
             {At(2001, 12, 31, 23, 59, 59), 1, 0},
         }},
        {"New York as stated changes at 06:00 UTC",
         NewYork(),
         {
             {At(2001, 4, 1, 5, 59, 59), 1, -300},
             {At(2001, 4, 1, 6, 0, 0), 2, -240},
             {At(2001, 10, 28, 5, 59, 59), 2, -240},
             {At(2001, 10, 28, 6, 0, 0), 1, -300},
         }},
        {"southern zone",
         Southern(),
         {
             {At(2001, 1, 15), 2, 660},
             {At(2001, 7, 1), 1, 600},
             {At(2001, 12, 15), 2, 660},
             // 2001-10-07 02:00 local standard time.
             {At(2001, 10, 6, 15, 59, 59), 1, 600},
             {At(2001, 10, 6, 16, 0, 0), 2, 660},
             // 2001-03-25 03:00 local daylight time.
             {At(2001, 3, 24, 15, 59, 59), 2, 660},
             {At(2001, 3, 24, 16, 0, 0), 1, 600},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectStates(c.zone, c.rows);
    }
}

TEST(TimeZoneState, ZoneWithoutRules)
{
    Record r;
    // The Record still holds a daylight bias of 60, but Bytes no longer writes it, so the zone
    // must show 0. The offset is then the bias of 765 alone, in January as in July.
    r.hasRules = 0;
    r.bias = 765;
    const CTimeZone zone = Read(r.Bytes());
    EXPECT_FALSE(zone.HasDaylightRules());
    EXPECT_EQ(zone.m_nStandardBias, 0);
    EXPECT_EQ(zone.m_nDaylightBias, 0);
    EXPECT_EQ(zone.m_bDaylightDateLocal, 0);
    ExpectStates(zone, {{At(2001, 1, 1), 1, 765}, {At(2001, 7, 1), 1, 765}});
}

TEST(TimeZoneState, TransitionEarlyIn1601NeedsYear1600)
{
    // Daylight time starts on January 1 at 05:00 local standard time, ten
    // hours east of UTC: 1600-12-31 19:00 UTC.
    const CTimeZone z = FixedDayZone(600, 7, 1, 5);
    ExpectStates(z, {{At(1601, 1, 1, 3), 2, 660}, {At(1601, 6, 30, 19), 1, 600}});

    SYSTEMTIME out;
    // The rule date for 1601 lies in 1600 once the ten hours are subtracted. It is already past at
    // 03:00 on January 1, so the search stops there and does not go back another year.
    ASSERT_TRUE(z.GetTransition(z.m_DaylightDate, true, true, Fields(1601, 1, 1, 3), out));
    EXPECT_EQ(CTimeZone::CompareSystemTimes(out, Fields(1600, 12, 31, 19)), 0);
    // Not yet in 1601 at that instant: the year before.
    ASSERT_TRUE(z.GetTransition(z.m_StandardDate, true, true, Fields(1601, 1, 1, 3), out));
    // Standard time for 1601 begins on June 30 at 19:00 UTC, which is still ahead, so the 1600
    // date counts. It is older than the daylight change of December 31, and that makes the state
    // daylight.
    EXPECT_EQ(CTimeZone::CompareSystemTimes(out, Fields(1600, 6, 30, 19)), 0);
}

TEST(TimeZoneState, FlagCombinationsAsStored)
{
    // The rule's 02:00 in a zone one hour east with a daylight bias of 60.
    struct Row {
        uint8_t local, inStandard;
        int utcHour;
    };
    // The zone's 60 minutes come off when the rule is local, the daylight 60 when it is not in
    // standard time. So 02:00 becomes 00:00 with both subtracted, 02:00 with neither, and 01:00
    // with either one.
    const Row rows[] = {{1, 0, 0}, {0, 1, 2}, {1, 1, 1}, {0, 0, 1}};
    for (const Row& r : rows) {
        CTimeZone z;
        z.m_nBias = 60;
        z.m_nDaylightBias = 60;
        z.m_bDaylightDateLocal = r.local;
        z.m_bDaylightDateInStandardTime = r.inStandard;
        CTimeZone::SetRule(z.m_StandardDate, 10, 5, 0, 2, 0);
        CTimeZone::SetRule(z.m_DaylightDate, 3, 5, 0, 2, 0);
        CTimePoint out;
        ASSERT_TRUE(z.GetDaylightDate(Fields(2001, 6, 1), out));
        EXPECT_EQ(out, At(2001, 3, 25, r.utcHour)) << int(r.local) << int(r.inStandard);
    }
}

namespace {

// The rule evaluated step by step on calendar fields, as the yearly rule is
// described: rule date, biases subtracted, then the year before when that
// lies ahead of at.
SYSTEMTIME StepwiseTransition(const CTimeZone& z, const SYSTEMTIME& rule, bool local,
                              bool inStandard, const SYSTEMTIME& at)
{
    SYSTEMTIME out;
    // wYear is a 16-bit field while wYear - 1 is an int; the cast gives both list elements one
    // type, without which the loop would not compile.
    for (int year : {int(at.wYear), at.wYear - 1}) {
        CTimeZone::GetRuleDate(rule, year, out);
        CTimeZone::AddMinutes(out, -(inStandard ? z.m_nStandardBias : z.m_nDaylightBias));
        if (local)
            CTimeZone::AddMinutes(out, -z.m_nBias);
        // The biases must be off before this comparison, because the rule is on the zone's clock
        // and at is in UTC. If the first year's date is still ahead, the second pass overwrites
        // out with the year before.
        if (CTimeZone::CompareSystemTimes(out, at) <= 0)
            break;
    }
    return out;
}

int StepwiseState(const CTimeZone& z, const SYSTEMTIME& at)
{
    const SYSTEMTIME ts = StepwiseTransition(z, z.m_StandardDate, z.m_bStandardDateLocal,
                                             z.m_bStandardDateInStandardTime, at);
    const SYSTEMTIME td = StepwiseTransition(z, z.m_DaylightDate, z.m_bDaylightDateLocal,
                                             z.m_bDaylightDateInStandardTime, at);
    // The later of the two most recent changes decides. For London on 2001-01-15 they are
    // 2000-10-29 for standard and 2000-03-26 for daylight, so the state is 1. A tie counts as
    // standard time.
    return CTimeZone::CompareSystemTimes(ts, td) < 0 ? 2 : 1;
}

}  // namespace

TEST(TimeZoneState, AgreesWithTheStepwiseRuleAllYear)
{
    // The four zones cover UTC rules, a zone west of Greenwich, daylight time across the new year,
    // and fixed days.
    const CTimeZone zones[] = {London(), NewYork(), Southern(), FixedDayZone(180, 10, 4, 0)};
    for (const CTimeZone& z : zones) {
        // Every 2 h 59 min 59 s over four years, 1999 to 2002, and the
        // seconds around each change.
        for (CTimePoint t = At(1999, 1, 1); t < At(2003, 1, 1);
             t += CTimeInterval(0, 2, 59, 59, 0)) {
            // Eight steps fall 8 seconds short of a day, so the sampled times of day slide. Over
            // 1461 days that adds up to 11688 seconds, more than one whole step, and the samples
            // do not keep hitting the same clock times.
            const SYSTEMTIME at = t.GetAsSystemTime();
            ASSERT_EQ(z.GetZoneState(at), StepwiseState(z, at))
                << z.m_nBias << " " << at.wYear << "-" << at.wMonth << "-" << at.wDay << " "
                << at.wHour << ":" << at.wMinute << ":" << at.wSecond;
        }
        for (int year = 1999; year <= 2002; ++year) {
            for (bool standard : {false, true}) {
                CTimePoint change;
                // Any instant of the year would do, since the change dates asked for are those of
                // the calendar year of mid.
                const SYSTEMTIME mid = Fields(year, 6, 1);
                ASSERT_TRUE(standard ? z.GetStandardDate(mid, change) : z.GetDaylightDate(mid, change));
                for (int ds : {-1, 0, 1}) {
                    const SYSTEMTIME at = (change + CTimeInterval(0, 0, 0, ds, 0)).GetAsSystemTime();
                    ASSERT_EQ(z.GetZoneState(at), StepwiseState(z, at));
                    // This check does not rely on the stepwise code: one second before a change to
                    // standard time the state is 2, from the change on it is 1, and for a change
                    // to daylight time the reverse.
                    ASSERT_EQ(z.GetZoneState(at), (ds < 0) == standard ? 2 : 1);
                }
            }
        }
    }
}

TEST(TimeZoneRules, RuleDates)
{
    struct Row {
        int month, occurrence, weekday, year;
        int day;
    };
    // Occurrences count from 0. April 1, 2001 is a Sunday, so occurrence 1 gives April 8 and
    // occurrence 4 gives April 29. February 2001 has Sundays on 4, 11, 18 and 25, so both 4 and 5
    // end on the 25th.
    const Row rows[] = {
        {2, 5, 0, 2001, 25},   // four Sundays: "last" is the fourth
        {2, 4, 0, 2001, 25},   // a fifth that does not exist falls back
        {4, 4, 0, 2001, 29},   // five Sundays: the fifth
        {4, 0, 0, 2001, 1},    // the 1st is a Sunday
        {4, 0, 1, 2001, 2},    // first Monday
        {4, 0, 6, 2001, 7},    // first Saturday
        {4, 1, 0, 2001, 8},    // second Sunday
        {3, 5, 0, 2001, 25},
        {10, 5, 0, 2001, 28},
        {2, 5, 0, 2004, 29},   // leap February ending on a Sunday
        {2, 5, 0, 2000, 27},
        {12, 5, 5, 2001, 28},  // last Friday of December
        {9, 1, CTimeZone::FIXED_DAY, 2001, 1},
        {3, 1, CTimeZone::FIXED_DAY, 2001, 1},
    };
    for (const Row& r : rows) {
        SYSTEMTIME rule, out;
        CTimeZone::SetRule(rule, r.month, r.occurrence, r.weekday, 2, 30);
        ASSERT_TRUE(CTimeZone::GetRuleDate(rule, r.year, out));
        EXPECT_EQ(out.wYear, r.year);
        EXPECT_EQ(out.wMonth, r.month);
        EXPECT_EQ(out.wDay, r.day) << r.month << "/" << r.occurrence << "/" << r.weekday << " "
                                   << r.year;
        EXPECT_EQ(out.wHour, 2);
        EXPECT_EQ(out.wMinute, 30);
        if (r.weekday != CTimeZone::FIXED_DAY) {
            // NormalizeSystemTime works the weekday out again from the date, which confirms the
            // day without trusting the table above. It runs on a copy, and fixed-day rules are
            // left out because they name no weekday.
            SYSTEMTIME check = out;
            ASSERT_TRUE(NormalizeSystemTime(check));
            EXPECT_EQ(check.wDayOfWeek, r.weekday);
        }
    }
}

TEST(TimeZoneRules, FixedDayChangesWhateverTheWeekday)
{
    // Daylight time from October 1, standard time from April 1, both at 00:00
    // local standard time, three hours east.
    const CTimeZone z = FixedDayZone(180, 10, 4, 0);
    // The month of standard time is passed first, so the clock goes forward on April 1 and back on
    // October 1. Midnight less 180 minutes is 21:00 UTC on the evening before. April 1 is a
    // Sunday, a Monday and a Tuesday in these three years.
    for (int year : {2001, 2002, 2003}) {
        ExpectStates(z, {{At(year, 3, 31, 20, 59, 59), 1, 180},
                         {At(year, 3, 31, 21), 2, 240},
                         {At(year, 9, 30, 20, 59, 59), 2, 240},
                         {At(year, 9, 30, 21), 1, 180}});
    }
}

TEST(TimeZoneRules, YearStartsAreTheSameAllYear)
{
    const CTimeZone ny = NewYork();
    // Unlike GetTransition, these calls do not fall back to the year before: asked on January 1,
    // they still name the changes of 2001 that lie ahead.
    for (const SYSTEMTIME& at : {Fields(2001, 1, 1), Fields(2001, 6, 1), Fields(2001, 12, 31, 23, 59, 59)}) {
        CTimePoint daylightStart, standardStart;
        ASSERT_TRUE(ny.GetDaylightDate(at, daylightStart));
        ASSERT_TRUE(ny.GetStandardDate(at, standardStart));
        EXPECT_EQ(daylightStart, At(2001, 4, 1, 6));
        EXPECT_EQ(standardStart, At(2001, 10, 28, 6));
    }
    ExpectNoChangeDate(CTimeZone(), true, Fields(2001, 1, 1));
}

TEST(TimeZoneHelpers, AddMinutesAndNormalize)
{
    SYSTEMTIME st = Fields(1601, 1, 1, 5);
    // Ten hours back from 05:00 crosses the start of 1601. The weekday has to follow the date,
    // here to Sunday.
    ASSERT_TRUE(CTimeZone::AddMinutes(st, -600));
    EXPECT_EQ(CTimeZone::CompareSystemTimes(st, Fields(1600, 12, 31, 19)), 0);
    EXPECT_EQ(st.wDayOfWeek, 0);
    // The 600 minutes undo the step above. 1601 has 365 days, so 366 more days end on January 2,
    // 1602.
    ASSERT_TRUE(CTimeZone::AddMinutes(st, 600 + 366 * 24 * 60));
    EXPECT_EQ(CTimeZone::CompareSystemTimes(st, Fields(1602, 1, 2, 5)), 0);

    st = Fields(2004, 2, 28, 23, 30);
    st.wMilliseconds = 250;
    ASSERT_TRUE(CTimeZone::AddMinutes(st, 60));
    EXPECT_EQ(CTimeZone::CompareSystemTimes(st, Fields(2004, 2, 29, 0, 30)), 0);
    EXPECT_EQ(st.wMilliseconds, 250);

    // Invalid fields and results before year 0 change nothing.
    for (SYSTEMTIME bad : {Fields(2001, 2, 30), Fields(2001, 13, 1), Fields(2001, 1, 1, 25)}) {
        // The copy shows that a refused call is all or nothing: no field may be changed before the
        // input is found valid.
        const SYSTEMTIME before = bad;
        EXPECT_FALSE(CTimeZone::AddMinutes(bad, 60));
        EXPECT_FALSE(NormalizeSystemTime(bad));
        EXPECT_EQ(CTimeZone::CompareSystemTimes(bad, before), 0);
    }
    // Half past midnight less 31 minutes would fall in the year before 0, which the unsigned wYear
    // cannot hold.
    st = Fields(0, 1, 1, 0, 30);
    EXPECT_FALSE(CTimeZone::AddMinutes(st, -31));
    EXPECT_EQ(CTimeZone::CompareSystemTimes(st, Fields(0, 1, 1, 0, 30)), 0);
    // So many minutes cannot even be turned into seconds in 64 bits, so the size must be checked
    // before any multiplication.
    EXPECT_FALSE(CTimeZone::AddMinutes(st, INT64_MAX / 2));

    st = Fields(1600, 2, 29);
    // A wrong weekday on input is not an error; it is replaced by the one that belongs to the
    // date.
    st.wDayOfWeek = 6;
    ASSERT_TRUE(NormalizeSystemTime(st));
    EXPECT_EQ(st.wDayOfWeek, 2);
}

TEST(TimeZoneHelpers, Comparisons)
{
    SYSTEMTIME a = Fields(2001, 3, 25, 1, 0, 0);
    SYSTEMTIME b = Fields(1999, 3, 25, 1, 0, 0);
    // Weekday and milliseconds are made to differ on purpose: CompareDayTime must ignore them
    // along with the year and still report equality.
    b.wDayOfWeek = 4;
    b.wMilliseconds = 999;
    EXPECT_EQ(CTimeZone::CompareDayTime(a, b), 0);
    EXPECT_EQ(CTimeZone::CompareSystemTimes(a, b), 1);
    EXPECT_EQ(CTimeZone::CompareSystemTimes(b, a), -1);
    b.wYear = 2001;
    b.wSecond = 1;
    EXPECT_EQ(CTimeZone::CompareSystemTimes(a, b), -1);
    // The month outranks the day: December 1 comes after November 30, although 1 is less than 30.
    EXPECT_EQ(CTimeZone::CompareDayTime(Fields(2001, 12, 1), Fields(2001, 11, 30, 23)), 1);
    EXPECT_EQ(CTimeZone::CompareValues(-5, 3), -1);
    EXPECT_EQ(CTimeZone::CompareValues(3, 3), 0);
}

TEST(TimeZoneStream, ReadsEveryField)
{
    Record r;
    r.name = "America/Sao_Paulo \xE3";  // 1252 byte, UTF-8 in memory
    // Together with the defaults for elements 1 and 3, all four flags are now set. The negative
    // standard bias below checks that the sign survives.
    r.flags[0] = 1;
    r.flags[2] = 1;
    r.standardBias = -15;
    const CTimeZone z = Read(r.Bytes());
    EXPECT_EQ(z.m_nId, 7);
    EXPECT_EQ(z.m_strName, "America/Sao_Paulo \xC3\xA3");
    EXPECT_EQ(z.m_strStandardName, "GMT");
    EXPECT_EQ(z.m_strDaylightName, "BST");
    EXPECT_EQ(z.m_nBias, 0);
    EXPECT_EQ(z.m_nStandardBias, -15);
    EXPECT_EQ(z.m_nDaylightBias, 60);
    EXPECT_EQ(z.m_bStandardDateLocal, 1);
    EXPECT_EQ(z.m_bStandardDateInStandardTime, 1);
    EXPECT_EQ(z.m_bDaylightDateLocal, 1);
    EXPECT_EQ(z.m_bDaylightDateInStandardTime, 1);
    EXPECT_EQ(z.m_StandardDate.wMonth, 10);
    EXPECT_EQ(z.m_StandardDate.wDay, 5);
    EXPECT_EQ(z.m_DaylightDate.wMonth, 3);
    EXPECT_EQ(z.m_DaylightDate.wHour, 1);
    EXPECT_DOUBLE_EQ(z.m_dLatitude, 51.5);
    EXPECT_DOUBLE_EQ(z.m_dLongitude, -0.1167);
    EXPECT_EQ(z.m_bReserved, 0);
}

TEST(TimeZoneStream, WriterRoundTrips)
{
    for (uint8_t hasRules : {uint8_t(0), uint8_t(1)}) {
        Record r;
        r.hasRules = hasRules;
        // The bytes are compared, not the fields, so the writer must also choose the short form
        // for a zone without rules.
        const std::vector<uint8_t> original = r.Bytes().bytes();
        CTimeZone zone = Read(r.Bytes());
        CArchive out;
        out << zone;
        EXPECT_EQ(out.GetBuffer(), original) << int(hasRules);
    }
}

TEST(TimeZoneStream, TruncatedRecordThrowsAndLeavesTheZone)
{
    Record r;
    // A length of 300 does not fit in the one-byte form, so some of the cuts below fall inside the
    // longer prefix itself.
    r.name = std::string(300, 'x');  // the three-byte string prefix
    const ArchiveBytes full = r.Bytes();
    for (size_t n = 0; n < full.size(); ++n) {
        CArchive ar(full.data(), n);
        CTimeZone zone;
        zone.m_nId = 99;
        try {
            ar >> zone;
            ADD_FAILURE() << "read " << n << " of " << full.size() << " bytes";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        // From n = 4 on the id is complete in the stream, yet the zone must keep 99. The reader
        // therefore has to hold back what it has read until the whole record has arrived.
        EXPECT_EQ(zone.m_nId, 99);
        EXPECT_TRUE(zone.m_strName.empty());
    }
}

TEST(TimeZoneStream, HostileStringLengthsThrow)
{
    // The first stream widens its length prefix from 8 to 16 to 32 bits and then ends. The last
    // has two empty strings and a third that claims 200 characters where 3 follow.
    const std::vector<ArchiveBytes> streams = {
        ArchiveBytes().i32(1).u8(0xFF).u16(0xFFFF).u32(0xFFFFFFFFu),
        ArchiveBytes().i32(1).u8(0xFF).u16(0xFFFE).raw(std::string(10, 'a')),
        ArchiveBytes().i32(1).u8(0).u8(0).u8(200).raw("abc"),
    };
    for (const ArchiveBytes& b : streams) {
        CArchive ar(b.data(), b.size());
        CTimeZone zone;
        EXPECT_THROW(ar >> zone, CArchiveException);
    }
}

TEST(TimeZoneStream, OutOfRangeRulesReadAsNoRules)
{
    struct Row {
        const char* what;
        bool daylight;
        Rule rule;
    };
    const uint16_t fixed = CTimeZone::FIXED_DAY;
    // Each row spoils one field of one rule. A fixed February 29 is refused as well, since it
    // would give no date in most years.
    const Row rows[] = {
        {"standard month 13", false, {0, 13, 0, 5, 1, 0, 0, 0}},
        {"daylight month 0", true, {0, 0, 0, 5, 1, 0, 0, 0}},
        {"daylight month 0xFFFF", true, {0, 0xFFFF, 0, 5, 1, 0, 0, 0}},
        {"weekday 7", false, {0, 10, 7, 5, 1, 0, 0, 0}},
        {"weekday 0xFFFE", true, {0, 3, 0xFFFE, 5, 1, 0, 0, 0}},
        {"occurrence 6", true, {0, 3, 0, 6, 1, 0, 0, 0}},
        {"occurrence 0xFFFF", false, {0, 10, 0, 0xFFFF, 1, 0, 0, 0}},
        {"fixed day 0", true, {0, 3, fixed, 0, 1, 0, 0, 0}},
        {"fixed April 31", true, {0, 4, fixed, 31, 1, 0, 0, 0}},
        {"fixed February 29", false, {0, 2, fixed, 29, 1, 0, 0, 0}},
        {"hour 24", false, {0, 10, 0, 5, 24, 0, 0, 0}},
        {"minute 60", true, {0, 3, 0, 5, 1, 60, 0, 0}},
        {"second 60", true, {0, 3, 0, 5, 1, 0, 60, 0}},
        {"millisecond 1000", false, {0, 10, 0, 5, 1, 0, 0, 1000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Record r;
        (row.daylight ? r.daylight : r.standard) = row.rule;
        // The spoiled record is still read to its end without an exception; only its rules are
        // disregarded.
        const CTimeZone zone = Read(r.Bytes());
        EXPECT_FALSE(zone.HasDaylightRules());
        EXPECT_EQ(zone.m_nDaylightBias, 60);
        ExpectStates(zone, {{At(2001, 1, 1), 1, 0}, {At(2001, 7, 1), 1, 0}});
        // One bad rule disables both: neither date can be asked for, even where the other rule is
        // valid. The daylight bias is kept as read but has no effect on the offset.
        ExpectNoChangeDate(zone, false, Fields(2001, 1, 1));
        ExpectNoChangeDate(zone, true, Fields(2001, 1, 1));
    }
}

TEST(TimeZoneStream, HostileBiasesStayDefined)
{
    Record r;
    r.bias = INT32_MAX;
    r.standardBias = 1;
    const CTimeZone wrapped = Read(r.Bytes());
    // In January the standard bias applies, and INT32_MAX + 1 has to wrap to INT32_MIN. Plain
    // signed addition would be undefined here.
    EXPECT_EQ(wrapped.GetUTCOffset(At(2001, 1, 1)), INT32_MIN);

    // Local rules more than 4000 years west: the change lies past the last
    // instant a count can hold.
    r.bias = INT32_MIN;
    r.flags[0] = r.flags[2] = 1;
    const CTimeZone far = Read(r.Bytes());
    SYSTEMTIME out;
    // 2^31 minutes are about 4083 years, so the change for 30000 moves to about the year 34083 and
    // cannot be held, while that for 2001 moves to about 6084 and can.
    EXPECT_FALSE(far.GetTransition(far.m_StandardDate, true, true, Fields(30000, 6, 1), out));
    EXPECT_TRUE(far.GetTransition(far.m_StandardDate, true, true, Fields(2001, 6, 1), out));
    ExpectNoChangeDate(far, false, Fields(30000, 6, 1));
    const int state = far.GetZoneState(Fields(30000, 6, 1));
    // Which state is returned is left open; the call only has to come back with one of the two.
    EXPECT_TRUE(state == 1 || state == 2);
}

TEST(TimeZoneRules, OutOfRangeRulesBuiltInCodeAreNoRules)
{
    CTimeZone z = London();
    // Weekday 9 is set directly, past the archive reader, so the range check must also work on the
    // fields when they are used. London would otherwise be on daylight time in July.
    CTimeZone::SetRule(z.m_DaylightDate, 3, 5, 9, 1, 0);
    SYSTEMTIME out;
    EXPECT_FALSE(CTimeZone::GetRuleDate(z.m_DaylightDate, 2001, out));
    ExpectStates(z, {{At(2001, 7, 1), 1, 0}});
    ExpectNoChangeDate(z, true, Fields(2001, 1, 1));
}
