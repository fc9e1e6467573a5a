// Windows-style date and time pictures over the user's QLocale.
//
// A picture is made of letter runs and literal text: d, dd (day), ddd,
// dddd (weekday name), M, MM (month), MMM, MMMM (month name), y (year
// without century, no leading zero), yy, yyy/yyyy and longer (full year),
// h, hh (12-hour), H, HH (24-hour), m, mm, s, ss, t (first letter of the
// marker) and tt (the marker). Text in single quotes is literal, and '' is
// a quote. The fields of the SYSTEMTIME are shown as they are: no time zone
// is ever applied.
#pragma once

#include <string>

#include <QLocale>

#include "platform/base/wintypes.h"

constexpr DWORD DATE_SHORTDATE = 0x1;
constexpr DWORD DATE_LONGDATE = 0x2;
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x1;
constexpr DWORD TIME_NOSECONDS = 0x2;
constexpr DWORD TIME_NOTIMEMARKER = 0x4;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x8;

constexpr DWORD LOCALE_USER_DEFAULT = 0x400;

namespace plat {

class Nls {
public:
    // The user's locale (QLocale's default).
    Nls();
    explicit Nls(const QLocale& locale);

    // The locale's pictures in Windows form. The short date always shows
    // the year in four digits.
    std::string ShortDatePicture() const;
    std::string LongDatePicture() const;
    // The short time, with ":ss" after the minutes when seconds are asked.
    std::string TimePicture(bool seconds) const;

    // GetDateFormat: the picture, or the short (default) or long date form.
    // Empty when the date is not a calendar date.
    std::string FormatDate(const SYSTEMTIME& st, DWORD flags, const char* picture = nullptr) const;
    // GetTimeFormat: the picture, or the locale's time form; the flags take
    // out seconds, minutes or the marker, or force 24 hours. Empty when the
    // time of day is out of range.
    std::string FormatTime(const SYSTEMTIME& st, DWORD flags, const char* picture = nullptr) const;

    // 0 metric, 1 U.S. (LOCALE_IMEASURE).
    int Measurement() const;
    bool IsMetric() const { return Measurement() == 0; }

    const QLocale& Locale() const { return m_locale; }

private:
    QLocale m_locale;
};

// The same through the user's locale; the locale id is not looked at.
std::string GetDateFormat(DWORD locale, DWORD flags, const SYSTEMTIME& st, const char* picture = nullptr);
std::string GetTimeFormat(DWORD locale, DWORD flags, const SYSTEMTIME& st, const char* picture = nullptr);

// Qt date-time format to Windows picture (AP becomes tt, zone and
// millisecond fields are dropped, h becomes H without a marker).
std::string WindowsPictureFromQt(const QString& qtFormat);
// Windows picture to a Qt date-time format, for date and time edits: the
// marker (t, tt) becomes AP, a year of one or two letters two digits, era
// letters are dropped, and every literal letter is quoted.
QString QtFormatFromWindows(const std::string& picture);

}  // namespace plat
