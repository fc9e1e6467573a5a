// One row of the time-zone table: names, offset from UTC and the two yearly
// rules for the start of daylight saving time and of standard time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/wintypes.h"
#include "timecore/TimePoint.h"

class CArchive;

constexpr int TIME_ZONE_ID_STANDARD = 1;
constexpr int TIME_ZONE_ID_DAYLIGHT = 2;

// A rule is a SYSTEMTIME read as a yearly recurrence: month, weekday
// (0 = Sunday, or FIXED_DAY), occurrence of the weekday counted from 0 (or
// with FIXED_DAY the day of the month), hour and minute. Occurrences past
// the month's end mean its last such weekday.
class CTimeZone {
public:
    static constexpr WORD FIXED_DAY = 0xFFFF;

    CTimeZone();

    static void SetRule(SYSTEMTIME& rule, int month, int occurrence, int weekday, int hour,
                        int minute);
    // Month 1-12, weekday 0-6 with occurrence 0-5 or a fixed day that the
    // month has in every year, hour 0-23, minute 0-59, second 0-59,
    // millisecond 0-999.
    static bool IsValidRule(const SYSTEMTIME& rule);
    // Local date and time of the rule in that year; false (out is the rule
    // with the year set) when the rule is not valid.
    static bool GetRuleDate(const SYSTEMTIME& rule, int year, SYSTEMTIME& out);
    // UTC date and time of the rule's latest change, looking back no further
    // than the year before that of at (UTC). False when the rule is not
    // valid, at is no date or the instant has no fields; out is then the
    // rule date in at's year.
    bool GetTransition(const SYSTEMTIME& rule, bool local, bool inStandardTime,
                       const SYSTEMTIME& at, SYSTEMTIME& out) const;

    bool HasDaylightRules() const { return m_StandardDate.wMonth != 0; }
    // The name as users read it: "America/Sao Paulo", spaces for underscores.
    std::string GetDisplayName() const;
    // TIME_ZONE_ID_STANDARD or TIME_ZONE_ID_DAYLIGHT at a UTC instant. A zone
    // whose rules are out of range has no daylight saving time.
    int GetZoneState(const SYSTEMTIME& at) const;
    // Minutes to add to UTC.
    int GetOffsetAt(const SYSTEMTIME& at) const;
    int GetUTCOffset(const CTimePoint& utc) const;
    const std::string& GetAbbreviation(const CTimePoint& utc) const;

    // UTC instant at which standard, or daylight saving, time begins in the
    // year of at. False, with out unchanged, when there is no such instant.
    bool GetStandardDate(const SYSTEMTIME& at, CTimePoint& out) const;
    bool GetDaylightDate(const SYSTEMTIME& at, CTimePoint& out) const;

    // Moves the fields by whole minutes, in any year from 0 on that the
    // 64-bit count holds (up to 30828); false, fields unchanged, when they
    // are no valid date and time or the result falls outside that range.
    static bool AddMinutes(SYSTEMTIME& st, int64_t minutes);
    static int CompareValues(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
    // Month, day, hour, minute, second.
    static int CompareDayTime(const SYSTEMTIME& a, const SYSTEMTIME& b);
    // Year, then as CompareDayTime.
    static int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b);

    int32_t m_nId;
    std::string m_strName;
    std::string m_strStandardName;
    std::string m_strDaylightName;
    int32_t m_nBias;  // minutes east of UTC
    int32_t m_nStandardBias;
    int32_t m_nDaylightBias;
    uint8_t m_bStandardDateLocal;
    uint8_t m_bStandardDateInStandardTime;
    SYSTEMTIME m_StandardDate;
    uint8_t m_bDaylightDateLocal;
    uint8_t m_bDaylightDateInStandardTime;
    SYSTEMTIME m_DaylightDate;
    double m_dLatitude;  // representative place; (0, 0) is none
    double m_dLongitude;
    uint8_t m_bReserved;

private:
    // Minutes to subtract from a rule's time of day to reach UTC.
    int64_t RuleBias(bool local, bool inStandardTime) const;
    bool GetRuleStart(const SYSTEMTIME& rule, bool local, bool inStandardTime,
                      const SYSTEMTIME& at, CTimePoint& out) const;
};

// Fields to a count and back, which fills in the day of week; any year from
// 0 to 30828. False, fields unchanged, when they are no valid date and time.
bool NormalizeSystemTime(SYSTEMTIME& st);

// One record of the time-zone table stream. A truncated record throws
// CArchiveException(endOfFile) and leaves the zone unchanged; rules that
// are out of range are read as no rules.
CArchive& operator>>(CArchive& ar, CTimeZone& zone);
CArchive& operator<<(CArchive& ar, const CTimeZone& zone);
