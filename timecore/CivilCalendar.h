// Proleptic Gregorian calendar arithmetic on whole numbers, valid on both
// sides of 1601 (no C library time functions, no time zones).
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

namespace civil {

constexpr int64_t TICKS_PER_MILLISECOND = 10000;
constexpr int64_t TICKS_PER_SECOND = 10000000;
constexpr int64_t TICKS_PER_MINUTE = 600000000;
constexpr int64_t TICKS_PER_HOUR = 36000000000;
constexpr int64_t TICKS_PER_DAY = 864000000000;

// Division rounding down, for b > 0. Kept free of branches so that the
// divisions by constants stay multiplications on the hot path.
constexpr int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - (a % b < 0 ? 1 : 0);
}

constexpr bool IsLeapYear(int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// 28 to 31; 0 for a month outside 1-12.
inline int DaysInMonth(int64_t year, int month)
{
    static constexpr int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kLength[month - 1];
}

// Days from 1601-01-01 to the given date (negative before it), for any
// year within millions of years of it. The date is not checked: month 1-12
// and day 1-31 are expected.
int64_t DaysFromCivil(int64_t year, int month, int day);

// Inverse of DaysFromCivil, for the day of any 64-bit count.
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day);

// 0 = Sunday ... 6 = Saturday.
inline int WeekdayFromDays(int64_t days)
{
    // 1601-01-01 was a Monday.
    const int64_t w = (days + 1) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

// 0000-01-01 00:00, the earliest instant that 16-bit fields can hold.
constexpr int64_t FIRST_DAY_OF_YEAR_0 = -584754;
constexpr int64_t FIRST_COUNT_OF_YEAR_0 = FIRST_DAY_OF_YEAR_0 * TICKS_PER_DAY;

// Fields to a 100-ns count since 1601-01-01. False, with count untouched,
// when the fields are no valid date and time of day, when the year is
// below minYear or when the count would not fit in 64 bits. The day of
// week is ignored.
bool FieldsToCount(const SYSTEMTIME& st, int64_t& count, int minYear = 1601);

// Count to fields with the day of week filled in. Counts before year 0
// have no 16-bit year and give 0000-01-01 00:00:00.000.
SYSTEMTIME CountToFields(int64_t count);

}  // namespace civil
