// The date of an HTTP header such as "Last-Modified:", in the three forms
// servers send (RFC 1123, RFC 850, asctime) and the numeric ISO 8601 form,
// as calendar fields and as an instant.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/wintypes.h"

class CHttpDate {
public:
    // Both the fields and the instant start at zero.
    CHttpDate() = default;

    // "yyyy-mm-ddThh:mm:ss.fff" without a zone, with digits at fixed places:
    // four digits give the year (month and day 1); every further part is
    // taken while its separator and digits stand where they belong. TRUE
    // when a year was read.
    BOOL ParseNumeric(const std::string& text);
    // "Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT" or
    // "Sun Nov  6 08:49:37 1994", tried in that order. Two-digit years 0-49
    // are 2000-2049 and 50-99 are 1950-1999. The fields are stored only when
    // month and weekday are known names and every number fits its field.
    BOOL Parse(const std::string& text);
    // Converts the fields when the instant is still zero and a year was read;
    // a date that does not exist zeroes both. TRUE when an instant is set.
    BOOL ToFileTime();

    // The instant as a 100-ns count since 1601 (0 when none).
    int64_t GetTime() const;

    SYSTEMTIME m_SystemTime;
    FILETIME m_FileTime;
};

// The instant of the "Last-Modified:" header in raw response headers, found
// as the program always has: the first exact "Last-Modified:", its text up
// to and including the first "GMT" after it, trimmed, read in the numeric
// form and then in the header forms. False when there is no such header;
// *time is 0 when its date cannot be read.
bool FindLastModified(const std::string& rawHeaders, int64_t* time);
