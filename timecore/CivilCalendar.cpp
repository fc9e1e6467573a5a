/*
 * Turns calendar dates into day numbers counted from 1601-01-01 and back, and builds 100-ns counts
 * from SYSTEMTIME fields on top of that. Both directions work in years that start on 1 March and
 * in 400-year eras, so DaysFromMarchZero and CivilFromDays have to stay exact inverses.
 * FieldsToCount checks its input before calculating, while CountToFields takes any count and
 * clamps what lies before year 0.
 */
#include "timecore/CivilCalendar.h"

namespace civil {

namespace {

constexpr int64_t DAYS_PER_ERA = 146097;  // 400 Gregorian years
// Days from 0000-03-01 to 1601-01-01.
constexpr int64_t EPOCH_SHIFT = 584694;

// Days since 0000-03-01. Years that start in March put the leap day last,
// so the day of the year follows from the month by one linear formula.
// Within a 400-year era everything fits 32 bits, which keeps it quick.
constexpr int64_t DaysFromMarchZero(int64_t y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(y, 400);
    const uint32_t yoe = static_cast<uint32_t>(y - era * 400);               // 0-399
    const uint32_t mp = static_cast<uint32_t>(m > 2 ? m - 3 : m + 9);        // 0-11
    // (153 * mp + 2) / 5 is the number of days before month mp: 0 for March, 31 for April, 61 for
    // May. 2000-02-29 has yoe 399 and mp 11, so doy is 337 + 28 = 365 and doe is 146096, the last
    // day of its era.
    const uint32_t doy = (153 * mp + 2) / 5 + static_cast<uint32_t>(d) - 1;  // 0-365
    const uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;             // 0-146096
    return era * DAYS_PER_ERA + doe;
}

static_assert(DaysFromMarchZero(0, 1, 1) - EPOCH_SHIFT == FIRST_DAY_OF_YEAR_0,
              "year 0 starts where the header says");
static_assert(DaysFromMarchZero(1601, 1, 1) == EPOCH_SHIFT, "the count starts in 1601");

}  // namespace

int64_t DaysFromCivil(int64_t year, int month, int day)
{
    return DaysFromMarchZero(year, month, day) - EPOCH_SHIFT;
}

void CivilFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    const int64_t z = days + EPOCH_SHIFT;
    const int64_t era = FloorDiv(z, DAYS_PER_ERA);
    const uint32_t doe = static_cast<uint32_t>(z - era * DAYS_PER_ERA);          // 0-146096
    // Takes the leap days out so that dividing by 365 gives the year. For doe 146096 this is
    // 146096 - 100 + 4 - 1 = 145999, hence 399; without the last term 146000 would give 400, a
    // year outside the era.
    const uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // 0-399
    const uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // 0-365
    const uint32_t mp = (5 * doy + 2) / 153;                                     // 0-11
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

bool FieldsToCount(const SYSTEMTIME& st, int64_t& count, int minYear)
{
    if (st.wYear < minYear || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > DaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 ||
        st.wSecond > 59 || st.wMilliseconds > 999)
        return false;
    const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
    const int64_t inDay = st.wHour * TICKS_PER_HOUR + st.wMinute * TICKS_PER_MINUTE +
                          st.wSecond * TICKS_PER_SECOND +
                          st.wMilliseconds * TICKS_PER_MILLISECOND;
    int64_t result;
    // A 16-bit year reaches 65535, but 64 bits of ticks end in year 30828, so both steps are
    // checked before count is written.
    if (__builtin_mul_overflow(days, TICKS_PER_DAY, &result) ||
        __builtin_add_overflow(result, inDay, &result))
        return false;
    count = result;
    return true;
}

SYSTEMTIME CountToFields(int64_t count)
{
    SYSTEMTIME st;
    int64_t days = FloorDiv(count, TICKS_PER_DAY);
    int64_t rest = count % TICKS_PER_DAY;
    // Matches the remainder to the rounded-down day: count -1 is day -1 with 863999999999 ticks,
    // shown as 1600-12-31 23:59:59.999.
    if (rest < 0)
        rest += TICKS_PER_DAY;
    // Milliseconds of the day fit 32 bits.
    uint32_t ms = static_cast<uint32_t>(rest / TICKS_PER_MILLISECOND);
    if (days < FIRST_DAY_OF_YEAR_0) {
        days = FIRST_DAY_OF_YEAR_0;
        ms = 0;
    }
    int64_t year;
    int month, day;
    CivilFromDays(days, year, month, day);
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wDayOfWeek = static_cast<WORD>(WeekdayFromDays(days));
    st.wHour = static_cast<WORD>(ms / 3600000u);
    ms %= 3600000u;
    st.wMinute = static_cast<WORD>(ms / 60000u);
    ms %= 60000u;
    st.wSecond = static_cast<WORD>(ms / 1000u);
    st.wMilliseconds = static_cast<WORD>(ms % 1000u);
    return st;
}

}  // namespace civil
