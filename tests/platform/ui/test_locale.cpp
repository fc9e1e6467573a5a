/*
 * Formats dates and times through Windows picture strings and compares the text with literals.
 * Make builds the SYSTEMTIME values, which go to plat::GetDateFormat and GetTimeFormat under the
 * user locale, while the German, British and one US case ask a plat::Nls object directly. The last
 * two tests translate pictures between Qt's notation and the Windows one and then format one
 * moment both ways to compare the texts. The literals of the user locale are US English, so the
 * test process has to run under that locale.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QLocale>

#include "platform/ui/locale/nls.h"
#include "tests/support/TimeFixtures.h"

namespace {

// Passes the fields on unchecked, so the range test can ask for month 13 or hour 24. The time
// defaults to midnight for cases that look at the date alone.
SYSTEMTIME Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    SYSTEMTIME st = testsupport::Fields(y, mo, d, h, mi, s);
    // SYSTEMTIME counts from Sunday as 0, so 3 is Wednesday; a formatter that trusted it would
    // print Wed for 7 March 2026, a Saturday.
    st.wDayOfWeek = 3;  // deliberately wrong: the weekday comes from the date
    return st;
}

TEST(Locale, UsPicturesOfTheUserLocale)
{
    plat::Nls nls;
    EXPECT_EQ(nls.ShortDatePicture(), "M/d/yyyy");
    EXPECT_EQ(nls.LongDatePicture(), "dddd, MMMM d, yyyy");
    EXPECT_EQ(nls.TimePicture(true), "h:mm:ss tt");
    EXPECT_EQ(nls.TimePicture(false), "h:mm tt");
    EXPECT_EQ(nls.Measurement(), 1);
}

TEST(Locale, DatePictures)
{
    const SYSTEMTIME st = Make(2026, 3, 7, 15, 4, 9);  // a Saturday
    // The length of a run picks the form: d gives 7, dd gives 07, ddd and dddd give the short and
    // full name. Quoted text is copied, and a doubled quote gives one apostrophe, so ''yy prints
    // '26.
    struct Case {
        const char* picture;
        const char* expected;
    } cases[] = {
        {"d dd ddd dddd", "7 07 Sat Saturday"},
        {"M MM MMM MMMM", "3 03 Mar March"},
        {"y yy yyyy", "26 26 2026"},
        {"dddd", "Saturday"},
        {"'day' d 'of' M, ''yy", "day 7 of 3, '26"},
        {"h:mm", "h:mm"},  // time letters are text in a date
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::GetDateFormat(LOCALE_USER_DEFAULT, 0, st, c.picture), c.expected) << c.picture;
    EXPECT_EQ(plat::GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, st), "3/7/2026");
    // Neither a flag nor a picture: the short date is the default.
    EXPECT_EQ(plat::GetDateFormat(LOCALE_USER_DEFAULT, 0, st), "3/7/2026");
    EXPECT_EQ(plat::GetDateFormat(LOCALE_USER_DEFAULT, DATE_LONGDATE, st), "Saturday, March 7, 2026");
    // yyyy pads to four digits, so the year 5 comes out as 0005.
    EXPECT_EQ(plat::GetDateFormat(LOCALE_USER_DEFAULT, 0, Make(5, 1, 1), "yyyy"), "0005");
}

TEST(Locale, TimePicturesAndFlags)
{
    // A null picture takes the locale's own, and the flags then cut it down: 23:59:59 with
    // TIME_NOSECONDS gives 11:59 PM. Hours 0 and 12 both print as 12, and a single t is the first
    // letter of the marker.
    struct Case {
        SYSTEMTIME st;
        DWORD flags;
        const char* picture;
        const char* expected;
    } cases[] = {
        {Make(2026, 1, 1, 0, 0, 0), 0, nullptr, "12:00:00 AM"},
        {Make(2026, 1, 1, 12, 0, 5), 0, nullptr, "12:00:05 PM"},
        {Make(2026, 1, 1, 23, 59, 59), TIME_NOSECONDS, nullptr, "11:59 PM"},
        {Make(2026, 1, 1, 9, 5, 7), 0, "HH:mm:ss", "09:05:07"},
        {Make(2026, 1, 1, 21, 5, 7), 0, "hh 'h' m t", "09 h 5 P"},
        {Make(2026, 1, 1, 21, 5, 7), TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, nullptr, "21:05:07"},
        {Make(2026, 1, 1, 21, 5, 7), TIME_NOMINUTESORSECONDS, nullptr, "9 PM"},
        {Make(2026, 1, 1, 21, 5, 7), 0, "d/M", "d/M"},  // date letters are text in a time
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::GetTimeFormat(LOCALE_USER_DEFAULT, c.flags, c.st, c.picture), c.expected)
            << (c.picture ? c.picture : "(locale)") << " flags " << c.flags;
}

TEST(Locale, OutOfRangeFieldsGiveNoText)
{
    // Months 13 and 0, 29 February outside a leap year, 31 April and the year 0. A day past the
    // end of its month must give no text, not roll over into the next month.
    const SYSTEMTIME bad[] = {Make(2026, 13, 1), Make(2026, 2, 29), Make(2026, 4, 31), Make(0, 1, 1),
                              Make(2026, 0, 1)};
    for (const SYSTEMTIME& st : bad)
        EXPECT_EQ(plat::GetDateFormat(LOCALE_USER_DEFAULT, 0, st), "");
    EXPECT_EQ(plat::GetDateFormat(LOCALE_USER_DEFAULT, 0, Make(2024, 2, 29)), "2/29/2024");
    EXPECT_EQ(plat::GetTimeFormat(LOCALE_USER_DEFAULT, 0, Make(2026, 1, 1, 24, 0, 0)), "");
    EXPECT_EQ(plat::GetTimeFormat(LOCALE_USER_DEFAULT, 0, Make(2026, 1, 1, 1, 60, 0)), "");
    // An open quote runs to the end of the picture: the quote mark is dropped and the d and m
    // after it stay plain letters.
    EXPECT_EQ(plat::GetDateFormat(LOCALE_USER_DEFAULT, 0, Make(2026, 1, 1), "'unterminated"), "unterminated");
}

TEST(Locale, OtherLocalesWidenTheYearAndKeepTheirOrder)
{
    const SYSTEMTIME st = Make(2026, 3, 7, 15, 4, 9);
    plat::Nls de(QLocale(QLocale::German, QLocale::Germany));
    // The year takes four digits here, and day and month keep the German order and dots.
    EXPECT_EQ(de.ShortDatePicture(), "dd.MM.yyyy");
    EXPECT_EQ(de.FormatDate(st, DATE_SHORTDATE), "07.03.2026");
    EXPECT_EQ(de.TimePicture(true), "HH:mm:ss");
    // Cutting the seconds takes their separator too: HH:mm:ss becomes HH:mm.
    EXPECT_EQ(de.FormatTime(st, TIME_NOSECONDS), "15:04");
    EXPECT_TRUE(de.IsMetric());
    plat::Nls gb(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(gb.FormatDate(st, DATE_SHORTDATE), "07/03/2026");
    // 0 is metric and 1 is the US system, which the user locale reports in the first test.
    EXPECT_EQ(gb.Measurement(), 0);
}

TEST(Locale, QtFormatsBecomeWindowsPictures)
{
    // Qt's AP becomes tt. The zone letter t and the milliseconds have no place in a Windows time
    // picture and go together with the space or point beside them.
    struct Case {
        const char* qt;
        const char* windows;
    } cases[] = {
        {"h:mm:ss AP t", "h:mm:ss tt"},
        {"HH:mm:ss.zzz", "HH:mm:ss"},
        {"h:mm", "H:mm"},  // no marker: Qt's h is the 24-hour clock
        {"d 'de' MMMM", "d 'de' MMMM"},
        {"t HH:mm", "HH:mm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::WindowsPictureFromQt(QString::fromUtf8(c.qt)), c.windows) << c.qt;
}

// The date and time edits show what the pictures show.
TEST(Locale, WindowsPicturesBecomeQtFormats)
{
    // Literal text is gathered into one quoted run, spaces included, so d 'de' MMMM becomes d' de
    // 'MMMM. The era letter g is dropped, but the space before it stays.
    struct Case {
        const char* windows;
        const char* qt;
    } cases[] = {
        {"h:mm:ss tt", "h:mm:ss AP"},
        {"HH:mm", "HH:mm"},
        {"dddd, MMMM d, yyyy", "dddd, MMMM d, yyyy"},
        {"d 'de' MMMM 'de' yyyy", "d' de 'MMMM' de 'yyyy"},
        {"yy/M/d g", "yy/M/d "},
        {"h 'o''clock'", "h' o''clock'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::QtFormatFromWindows(c.windows).toStdString(), c.qt) << c.windows;
    // The picture of the user's locale shows the same text through Qt.
    const plat::Nls nls(QLocale(QLocale::English, QLocale::UnitedStates));
    const QDateTime at(QDate(2026, 3, 7), QTime(15, 4, 5));
    // wDayOfWeek stays 0, a Sunday, yet the long date must say Saturday as Qt does; the two texts
    // agree because the weekday is worked out from the date.
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 3;
    st.wDay = 7;
    st.wHour = 15;
    st.wMinute = 4;
    st.wSecond = 5;
    for (const std::string& pic : {nls.LongDatePicture(), nls.TimePicture(true)})
        EXPECT_EQ(nls.Locale().toString(at, plat::QtFormatFromWindows(pic)).toStdString(),
                  pic == nls.LongDatePicture() ? nls.FormatDate(st, 0, pic.c_str()) : nls.FormatTime(st, 0, pic.c_str()))
            << pic;
}

}  // namespace
