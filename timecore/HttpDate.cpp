/*
 * Reads date texts into calendar fields and turns the fields into a 100-ns count. FindLastModified
 * shows the whole path: it cuts the text out of the headers, tries ParseNumeric and then Parse,
 * calls ToFileTime and reads GetTime. Both parsers first clear the fields and the instant, because
 * ToFileTime leaves an instant that is already set alone. Whether the day exists is checked only
 * in ToFileTime, so TRUE from a parser does not promise a real date.
 */
#include "timecore/HttpDate.h"

#include "platform/base/cnum.h"
#include "platform/base/http/response.h"
#include "timecore/CivilCalendar.h"

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The position of name in the list, compared without case; -1 when absent.
int IndexOf(const char* const* names, int count, const std::string& name)
{
    for (int i = 0; i < count; ++i)
        if (plat::HttpNameEquals(names[i], name))
            return i;
    return -1;
}

bool DigitsAt(const std::string& s, size_t pos, size_t n)
{
    // Comes first so that the loop stays inside the text. NumberAt relies on this check too, as
    // substr throws for a position past the end.
    if (pos + n > s.size())
        return false;
    for (size_t i = pos; i < pos + n; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

WORD NumberAt(const std::string& s, size_t pos, size_t n)
{
    return static_cast<WORD>(plat::AtoiC(s.substr(pos, n)));
}

// Without this test a year of 70000 would be stored as 4464.
bool FitsWord(int v) { return v >= 0 && v <= 0xFFFF; }

}  // namespace

BOOL CHttpDate::ParseNumeric(const std::string& text)
{
    m_SystemTime = SYSTEMTIME{};
    m_FileTime = FILETIME{};
    if (!DigitsAt(text, 0, 4))
        return FALSE;
    m_SystemTime.wYear = NumberAt(text, 0, 4);
    m_SystemTime.wMonth = 1;
    m_SystemTime.wDay = 1;
    struct Part {
        size_t pos;
        char separator;
        WORD SYSTEMTIME::*field;
    };
    static const Part kParts[] = {
        {4, '-', &SYSTEMTIME::wMonth},  {7, '-', &SYSTEMTIME::wDay},     {10, 'T', &SYSTEMTIME::wHour},
        {13, ':', &SYSTEMTIME::wMinute}, {16, ':', &SYSTEMTIME::wSecond},
    };
    for (const Part& p : kParts) {
        // The first part that does not fit ends the reading, and the parts after it keep their
        // defaults: "2024-05" gives 2024-05-01 00:00.
        if (p.pos >= text.size() || text[p.pos] != p.separator || !DigitsAt(text, p.pos + 1, 2))
            return TRUE;
        m_SystemTime.*p.field = NumberAt(text, p.pos + 1, 2);
    }
    // One to three digits of the fraction: hundreds, tens and units of ms.
    if (text.size() > 19 && text[19] == '.') {
        // ".25" gives 2 * 100 + 5 * 10 = 250 ms; digits after the third are ignored.
        WORD ms = 0;
        WORD scale = 100;
        for (size_t i = 20; i < 23 && DigitsAt(text, i, 1); ++i, scale /= 10)
            ms = static_cast<WORD>(ms + (text[i] - '0') * scale);
        m_SystemTime.wMilliseconds = ms;
    }
    return TRUE;
}

BOOL CHttpDate::Parse(const std::string& text)
{
    m_SystemTime = SYSTEMTIME{};
    m_FileTime = FILETIME{};
    // %3c stores no terminating zero, so the zeroed fourth char has to end each name.
    char weekday[4] = {};
    char month[4] = {};
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    const char* s = text.c_str();
    // Only a match of all seven values counts, so whatever a failed form left behind is
    // overwritten by the one that succeeds. In the second form %*s skips the rest of a long
    // weekday name with its comma and is not counted.
    const bool read = plat::ScanC(s, "%3c, %d %3c %d %d:%d:%d", weekday, &day, month, &year, &hour, &minute,
                                  &second) == 7 ||
                      plat::ScanC(s, "%3c%*s %d-%3c-%d %d:%d:%d", weekday, &day, month, &year, &hour, &minute,
                                  &second) == 7 ||
                      plat::ScanC(s, "%3c %3c %d %d:%d:%d %d", weekday, month, &day, &hour, &minute, &second,
                                  &year) == 7;
    if (!read)
        return FALSE;
    if (year >= 0 && year <= 49)
        year += 2000;
    else if (year >= 50 && year <= 99)
        year += 1900;
    const int m = IndexOf(kMonths, 12, month);
    const int w = IndexOf(kWeekdays, 7, weekday);
    // A number that does not fit its field would wrap into another date.
    if (m < 0 || w < 0 || !FitsWord(year) || !FitsWord(day) || !FitsWord(hour) || !FitsWord(minute) ||
        !FitsWord(second))
        return FALSE;
    m_SystemTime.wYear = static_cast<WORD>(year);
    m_SystemTime.wMonth = static_cast<WORD>(m + 1);
    m_SystemTime.wDay = static_cast<WORD>(day);
    m_SystemTime.wHour = static_cast<WORD>(hour);
    m_SystemTime.wMinute = static_cast<WORD>(minute);
    m_SystemTime.wSecond = static_cast<WORD>(second);
    m_SystemTime.wDayOfWeek = static_cast<WORD>(w);
    m_SystemTime.wMilliseconds = 0;
    return TRUE;
}

BOOL CHttpDate::ToFileTime()
{
    if (GetTime() != 0 || m_SystemTime.wYear == 0)
        return GetTime() != 0;
    int64_t count = 0;
    // 1601-01-01 00:00 has the count 0, which means no instant, so it is treated like a date that
    // does not exist.
    if (!civil::FieldsToCount(m_SystemTime, count, 1601) || count == 0) {
        m_SystemTime = SYSTEMTIME{};
        m_FileTime = FILETIME{};
        return FALSE;
    }
    m_FileTime.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(count) & 0xFFFFFFFFu);
    m_FileTime.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(count) >> 32);
    return TRUE;
}

int64_t CHttpDate::GetTime() const
{
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return static_cast<int64_t>((static_cast<uint64_t>(m_FileTime.dwHighDateTime) << 32) | m_FileTime.dwLowDateTime);
}

bool FindLastModified(const std::string& rawHeaders, int64_t* time)
{
    static const std::string kKey = "Last-Modified:";
    *time = 0;
    const size_t pos = rawHeaders.find(kKey);
    if (pos == std::string::npos)
        return false;
    const std::string rest = rawHeaders.substr(pos + kKey.size());
    // Without "GMT" the length comes out as 2, as it always has.
    const size_t gmt = rest.find("GMT");
    // Two characters are too few for any of the forms, so such a header gives true with *time 0.
    const size_t length = gmt == std::string::npos ? 2 : gmt + 3;
    const std::string text = plat::TrimHttpBlanks(rest.substr(0, length));
    CHttpDate date;
    if (!date.ParseNumeric(text))
        date.Parse(text);
    // The result needs no check: after a failure the instant is 0, and that is what *time then
    // reports.
    date.ToFileTime();
    *time = date.GetTime();
    return true;
}
