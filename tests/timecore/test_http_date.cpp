// Dates of HTTP headers: the three header forms, the numeric form, the
// two-digit years, and the banner's reading of "Last-Modified:".
#include <array>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/systime.h"
#include "timecore/HttpDate.h"

namespace {

// 1994-11-06 08:49:37 UTC, worked out from its Unix time 784111777.
constexpr int64_t kSunday1994 = plat::kCountAtUnixEpoch + 784111777LL * plat::kCountsPerSecond;

// Year, month, day, hour, minute, second and millisecond.
using Fields = std::array<int, 7>;

// The weekday is left out, so comparing Fields says nothing about it; a test that cares has to
// check wDayOfWeek itself.
Fields FieldsOf(const SYSTEMTIME& st)
{
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

}  // namespace

TEST(HttpDate, TheThreeHeaderFormsGiveTheSameMoment)
{
    // The third text names no zone and pads its one-digit day with a second blank, yet has to give
    // the same UTC moment. The fourth repeats the first in other letter case.
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994", "sun, 06 NOV 1994 08:49:37 GMT"}) {
        SCOPED_TRACE(text);
        CHttpDate date;
        ASSERT_TRUE(date.Parse(text));
        EXPECT_EQ(FieldsOf(date.m_SystemTime), (Fields{1994, 11, 6, 8, 49, 37, 0}));
        // SYSTEMTIME counts weekdays from Sunday as 0.
        EXPECT_EQ(date.m_SystemTime.wDayOfWeek, 0);
        // Parse fills the broken-down fields; GetTime is read only after ToFileTime has turned
        // them into an instant.
        ASSERT_TRUE(date.ToFileTime());
        EXPECT_EQ(date.GetTime(), kSunday1994);
    }
}

TEST(HttpDate, TwoDigitYearsAndTextsThatAreNoDate)
{
    // Two-digit years split at 50: 49 gives 2049, 50 gives 1950. A three-digit year is taken as it
    // stands. The weekday must be a known name but need not fit the date: 1 January 2000 was a
    // Saturday, and "Mon" passes. wYear has 16 bits, so 67600 would be stored as 67600 - 65536 =
    // 2064 if it were not refused.
    struct Case {
        const char* text;
        int year;  // 0: nothing stored
    } cases[] = {
        {"Mon, 01-Jan-00 00:00:00 GMT", 2000},
        {"Mon, 01-Jan-49 00:00:00 GMT", 2049},
        {"Mon, 01-Jan-50 00:00:00 GMT", 1950},
        {"Mon, 01-Jan-99 00:00:00 GMT", 1999},
        {"Mon, 01 Jan 100 00:00:00 GMT", 100},
        {"Mon, 01 Jan 2026 00:00:00 GMT", 2026},
        {"Sun, 06 Foo 1994 08:49:37 GMT", 0},   // unknown month
        {"Xyz, 06 Nov 1994 08:49:37 GMT", 0},   // unknown weekday
        {"Sun, 06 Nov 1994 08:49 GMT", 0},      // no seconds
        {"Sun, 06 Nov 67600 08:49:37 GMT", 0},  // would wrap into 2064
        {"Sun, 06 Nov -1 08:49:37 GMT", 0},
        {"", 0},
        {"Sun", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new object for each case, so that a year left by an earlier text can't pass for this
        // one's result.
        CHttpDate date;
        EXPECT_EQ(date.Parse(c.text), c.year != 0);
        EXPECT_EQ(date.m_SystemTime.wYear, c.year);
    }
}

TEST(HttpDate, NumericFormKeepsWhatStandsAtItsPlaces)
{
    // `year` is the expected answer of ParseNumeric, which is true once four year digits are read,
    // even if later parts are missing or misplaced. Month and day then default to 1 and the time
    // to 0. The fraction is read as milliseconds: ".5" gives 500, ".12" gives 120, and ".1234" is
    // cut to 123.
    struct Case {
        const char* text;
        bool year;
        Fields f;
    } cases[] = {
        {"1994", true, {1994, 1, 1, 0, 0, 0, 0}},
        {"1994-11", true, {1994, 11, 1, 0, 0, 0, 0}},
        {"1994-11-06T08:49:37", true, {1994, 11, 6, 8, 49, 37, 0}},
        {"1994-11-06T08:49:37.5", true, {1994, 11, 6, 8, 49, 37, 500}},
        {"1994-11-06T08:49:37.12", true, {1994, 11, 6, 8, 49, 37, 120}},
        {"1994-11-06T08:49:37.1234", true, {1994, 11, 6, 8, 49, 37, 123}},
        {"1994-11-06 08:49:37", true, {1994, 11, 6, 0, 0, 0, 0}},  // a blank is no "T"
        {"1994-1-06", true, {1994, 1, 1, 0, 0, 0, 0}},
        {"1994-11-06T08", true, {1994, 11, 6, 8, 0, 0, 0}},
        {"94-11-06", false, {0, 0, 0, 0, 0, 0, 0}},
        {"Sun, 06 Nov 1994", false, {0, 0, 0, 0, 0, 0, 0}},
        {"", false, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CHttpDate date;
        EXPECT_EQ(date.ParseNumeric(c.text), c.year);
        // Without a year the defaults of 1 for month and day must not appear either: all fields
        // stay 0.
        EXPECT_EQ(FieldsOf(date.m_SystemTime), c.f);
    }
}

TEST(HttpDate, ToFileTimeConvertsOnceAndZeroesADateThatDoesNotExist)
{
    // One object serves all the steps, which also shows that a failed conversion does not keep the
    // next date from being converted.
    CHttpDate date;
    EXPECT_FALSE(date.ToFileTime());  // no year

    // ParseNumeric does not check the day against the month; 30 February is only turned down by
    // ToFileTime.
    ASSERT_TRUE(date.ParseNumeric("1994-02-30T00:00:00"));
    EXPECT_FALSE(date.ToFileTime());
    EXPECT_EQ(date.m_SystemTime.wYear, 0);
    EXPECT_EQ(date.GetTime(), 0);

    ASSERT_TRUE(date.ParseNumeric("1500"));  // before the instants begin
    EXPECT_FALSE(date.ToFileTime());
    EXPECT_EQ(date.m_SystemTime.wYear, 0);

    ASSERT_TRUE(date.ParseNumeric("1994-11-06T08:49:37"));
    ASSERT_TRUE(date.ToFileTime());
    EXPECT_EQ(date.GetTime(), kSunday1994);
    date.m_SystemTime.wYear = 2000;  // a set instant is not converted again
    EXPECT_TRUE(date.ToFileTime());
    EXPECT_EQ(date.GetTime(), kSunday1994);
}

TEST(HttpDate, LastModifiedOfRawHeaders)
{
    // `found` tells whether the label, matched with its exact case, is there, not whether a date
    // could be read: "yesterday GMT" is found with time 0. The date's text has to be closed by a
    // "GMT", so the "+0000" line gives 0 too.
    struct Case {
        const char* name;
        std::string headers;
        bool found;
        int64_t time;
    } cases[] = {
        {"header form", "HTTP/1.1 200 OK\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n", true, kSunday1994},
        {"numeric form", "HTTP/1.1 200 OK\r\nLast-Modified:   1994-11-06T08:49:37 GMT\r\n\r\n", true, kSunday1994},
        {"asctime form", "HTTP/1.1 200 OK\r\nLast-Modified: Sun Nov  6 08:49:37 1994 GMT\r\n\r\n", true, kSunday1994},
        {"first of two", "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\nLast-Modified: Mon, 01 Jan 2024 00:00:00 GMT\r\n",
         true, kSunday1994},
        {"no GMT", "HTTP/1.1 200 OK\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 +0000\r\n\r\n", true, 0},
        // The text runs on to a "GMT" further down; the date still leads it.
        {"GMT only on a later line", "Last-Modified: Sun, 06 Nov 1994 08:49:37\r\nX-Zone: GMT\r\n", true,
         kSunday1994},
        {"not a date", "Last-Modified: yesterday GMT\r\n", true, 0},
        {"other case", "HTTP/1.1 200 OK\r\nlast-modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\n", false, 0},
        {"none", "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n\r\n", false, 0},
        {"at the very end", "Last-Modified:", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from -1 shows that FindLastModified itself stores the 0, also when it finds no
        // header.
        int64_t time = -1;
        EXPECT_EQ(FindLastModified(c.headers, &time), c.found);
        EXPECT_EQ(time, c.time);
    }
}
