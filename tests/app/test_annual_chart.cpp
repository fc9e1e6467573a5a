// The annual sunrise and sunset chart: its geometry and colours, the
// columns of the year, polar days and nights, bands across midnight, the
// daylight-saving labels and lines, and the dialog around it.
#include <iterator>
#include <memory>
#include <string>

#include <QImage>
#include <QLocale>
#include <gtest/gtest.h>

#include "app/clocks/Clock.h"
#include "app/moreinfo/AnnualChartDialog.h"
#include "app/moreinfo/LunarPanel.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/gdi/convert.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/app/InfoTraySupport.h"
#include "tests/support/FakeNow.h"
#include "timecore/PlaceTables.h"

using clocktest::At;
using testsupport::FakeNow;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrid = RGB(0xDF, 0xDF, 0xDF);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kAstronomical = RGB(0x3C, 0x3C, 0x00);
constexpr COLORREF kNautical = RGB(0x78, 0x78, 0x3C);
constexpr COLORREF kCivil = RGB(0xB4, 0xB4, 0x00);
constexpr COLORREF kDaylight = RGB(0xFF, 0xFF, 0xC6);

// The shipped zones, loaded once.
const CTimeZoneTable& Zones()
{
    static const std::unique_ptr<CTimeZoneTable> zones = [] {
        auto t = std::make_unique<CTimeZoneTable>();
        EXPECT_TRUE(t->LoadFromResource("TZDB", 101));
        return t;
    }();
    return *zones;
}

CTimeZone* Zone(const std::string& name)
{
    for (const auto& [id, zone] : Zones().GetMap())
        if (zone->m_strName == name)
            return zone.get();
    ADD_FAILURE() << "no zone " << name;
    return nullptr;
}

CSiteTime Site(CTimeZone* zone, double latitude, double longitude, const CTimePoint& utc)
{
    CSiteTime site;
    site.Set(utc, zone, latitude, longitude);
    return site;
}

// The chart drawn at the top-left of an image of its size.
struct ChartImage {
    clocktest::Canvas canvas{kSunChartWidth, kSunChartHeight, RGB(255, 0, 255)};
    CSunChart chart;
    RECT plot{};

    explicit ChartImage(const CSiteTime& site)
    {
        chart.SetRect(RECT{0, 0, kSunChartWidth, kSunChartHeight});
        chart.m_SiteTime = site;
        chart.Draw(&canvas.dc);
        plot = chart.PlotRect();
    }
    COLORREF At(int x, int y) const { return canvas.At(x, y); }
    // The pixel of a day's column (0 = January 1) at a local time of day.
    COLORREF Day(int column, int hour, int minute = 0) const
    {
        return canvas.At(plot.left + column + 1, plot.top + (hour * 60 + minute) / 10);
    }
    // The leftmost white pixel below the plot from x on; -1 for none.
    int FirstLabelPixel(int fromX) const
    {
        for (int x = fromX; x < plot.right; ++x)
            for (int y = plot.bottom + 1; y < kSunChartHeight - 2; ++y)
                if (canvas.At(x, y) == kWhite)
                    return x;
        return -1;
    }
};

TEST(SunChart, FrameAndPlotGeometry)
{
    const ChartImage c(Site(Zone("Europe/London"), 51.5, -0.13, At(2026, 6, 15, 12)));
    EXPECT_EQ(c.plot.left, 14);
    EXPECT_EQ(c.plot.top, 14);
    EXPECT_EQ(c.plot.right - c.plot.left, 366);
    EXPECT_EQ(c.plot.bottom - c.plot.top, 144);
    // A raised edge round a black frame.
    EXPECT_EQ(c.At(1, 1), kWhite);
    EXPECT_EQ(c.At(kSunChartWidth - 1, kSunChartHeight - 1), kBlack);
    EXPECT_EQ(c.At(kSunChartWidth - 2, kSunChartHeight - 2), RGB(128, 128, 128));
    EXPECT_EQ(c.At(5, kSunChartHeight - 5), kBlack);
    // The plot's left edge and the line one inside its right edge, the
    // bottom line, and the hour grid every three hours over the bands.
    EXPECT_EQ(c.At(c.plot.left, 100), kGrid);
    EXPECT_EQ(c.At(c.plot.right - 1, 100), kGrid);
    EXPECT_EQ(c.At(200, c.plot.bottom), kGrid);
    for (int k = 0; k <= 8; ++k)
        EXPECT_EQ(c.At(200, c.plot.top + 144 * k / 8), kGrid) << k;
    EXPECT_EQ(c.At(c.plot.right, 100), kBlack);
    // A grey line on the 1st of every month but January: March 1 is day 59.
    EXPECT_EQ(c.Day(59, 2, 20), kGrid);
    EXPECT_EQ(c.Day(60, 2, 20), kBlack);
}

TEST(SunChart, BandsOfLondonInWinterAndSummer)
{
    const ChartImage c(Site(Zone("Europe/London"), 51.5, -0.13, At(2026, 6, 15, 12)));
    // January 26 (GMT): night at 01:00, each twilight in turn in the
    // morning (from 05:50, 06:30 and 07:10; sunrise 07:46), daylight.
    EXPECT_EQ(c.Day(25, 1), kBlack);
    EXPECT_EQ(c.Day(25, 6, 10), kAstronomical);
    EXPECT_EQ(c.Day(25, 6, 50), kNautical);
    EXPECT_EQ(c.Day(25, 7, 30), kCivil);
    EXPECT_EQ(c.Day(25, 14), kDaylight);
    // June 20: the sun never goes below -18 degrees, so astronomical
    // twilight fills the night.
    EXPECT_EQ(c.Day(170, 1, 20), kAstronomical);
    EXPECT_EQ(c.Day(170, 14), kDaylight);
}

TEST(SunChart, PolarDayAndPolarNight)
{
    const ChartImage c(Site(Zone("Europe/London"), 78.2, 15.6, At(2026, 3, 1, 12)));
    // June 20: daylight from top to bottom.
    for (int hour : {0, 6, 13, 20})
        EXPECT_EQ(c.Day(170, hour, 30), kDaylight) << hour;
    EXPECT_EQ(c.At(c.plot.left + 171, c.plot.bottom - 1), kDaylight);
    // December 20: no daylight at any hour, nor civil twilight.
    for (int hour = 0; hour < 24; ++hour) {
        EXPECT_NE(c.Day(353, hour, 30), kDaylight) << hour;
        EXPECT_NE(c.Day(353, hour, 30), kCivil) << hour;
    }
}

TEST(SunChart, MonthNamesReadOnThePaleDaylightOfAPolarSummer)
{
    const ChartImage c(Site(Zone("Europe/London"), 78.2, 15.6, At(2026, 3, 1, 12)));
    // "Jun" from June 1 (column 151), over daylight from top to bottom.
    int white = 0, dark = 0;
    for (int y = c.plot.top; y < c.plot.top + 12; ++y)
        for (int x = c.plot.left + 151 + 3; x < c.plot.left + 151 + 24; ++x) {
            white += c.At(x, y) == kWhite ? 1 : 0;
            dark += c.At(x, y) == kBlack ? 1 : 0;
        }
    EXPECT_GT(white, 0);
    // A dark edge round the letters sets them off the pale band.
    EXPECT_GT(dark, white / 2);
}

// Nine hours east of its sun, a place sees the sun set after midnight:
// the band runs from the top to the set time and from the rise to the bottom.
TEST(SunChart, BandAcrossMidnightIsTwoLines)
{
    CTimeZone far;
    far.m_nBias = 540;
    const ChartImage c(Site(&far, 40.0, 0.0, At(2026, 6, 15, 12)));
    EXPECT_EQ(c.Day(170, 0, 10), kDaylight);
    EXPECT_EQ(c.Day(170, 2, 0), kDaylight);
    EXPECT_EQ(c.Day(170, 9, 10), kBlack);  // midnight of the sun
    EXPECT_EQ(c.Day(170, 20, 0), kDaylight);
    EXPECT_EQ(c.Day(170, 23, 50), kDaylight);
}

TEST(SunChart, ColumnsOfTheYearAndTodaysLine)
{
    struct Case {
        CTimePoint now;
        int todayColumn;
        bool leapYear;
    } cases[] = {{At(2026, 6, 15, 12), 165, false}, {At(2028, 3, 10, 12), 69, true}};
    for (const Case& k : cases) {
        const ChartImage c(Site(Zone("Europe/London"), 51.5, -0.13, k.now));
        // December 30 is the last column: in a leap year it lies on the
        // right edge line, else that line stays.
        EXPECT_EQ(c.At(c.plot.left + 364, 98), kDaylight);
        EXPECT_EQ(c.At(c.plot.right - 1, 98), k.leapYear ? kDaylight : kGrid);
        // Today's column in red, over the whole height.
        EXPECT_EQ(c.Day(k.todayColumn, 4, 20), kRed);
        EXPECT_EQ(c.Day(k.todayColumn, 14), kRed);
        EXPECT_NE(c.Day(k.todayColumn + 1, 14), kRed);
    }
}

// Late in the evening east of Greenwich the chart is the one of the morning.
// The C locale's short date ("30 Dec 2026") is about 60 pixels wide: on
// the first and last days of the year it stays whole inside the frame.
TEST(SunChart, TodaysDateStaysInsideTheFrameAtTheEndsOfTheYear)
{
    const QLocale old;
    QLocale::setDefault(QLocale::c());
    for (const CTimePoint& now : {At(2026, 1, 1, 12), At(2026, 12, 30, 12)}) {
        const ChartImage c(Site(Zone("Europe/London"), 51.5, -0.13, now));
        int left = kSunChartWidth, right = -1;
        for (int y = 2; y < c.plot.top - 1; ++y)
            for (int x = 2; x < kSunChartWidth - 2; ++x)  // inside the raised edge
                if (c.At(x, y) == kWhite) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        ASSERT_GE(right, 0) << now.GetAsSystemTime().wMonth;
        EXPECT_GE(left, 3) << now.GetAsSystemTime().wMonth;
        EXPECT_LE(right, kSunChartWidth - 4) << now.GetAsSystemTime().wMonth;
        EXPECT_GT(right - left, 40) << now.GetAsSystemTime().wMonth;
    }
    QLocale::setDefault(old);
}

TEST(SunChart, SameColumnsAtAnyHourOfTheDay)
{
    const ChartImage morning(Site(Zone("Asia/Tokyo"), 35.7, 139.7, At(2026, 6, 14, 23)));  // 08:00
    const ChartImage evening(Site(Zone("Asia/Tokyo"), 35.7, 139.7, At(2026, 6, 15, 14, 30)));  // 23:30
    EXPECT_EQ(morning.canvas.image, evening.canvas.image);
}

TEST(SunChart, NewAndFullMoonsOnTheirLocalDays)
{
    const CSiteTime site = Site(Zone("Asia/Tokyo"), 35.7, 139.7, At(2026, 6, 15, 3));
    const ChartImage c(site);
    const CMoonInfo moon = site.GetMoonInfo();
    auto column = [&](double jd) {
        const SYSTEMTIME st = CLunarPanel::EventLocalTime(site, jd);
        CTimePoint day;
        day.SetDate(st.wYear, st.wMonth, st.wDay);
        return day.GetDayOfYear() - 1;
    };
    // The icon's centre pixel stands on the column's left neighbour line,
    // 1 pixel above the plot's middle.
    const int middle = c.plot.top + 72 - 1;
    EXPECT_EQ(c.At(c.plot.left + column(moon.phaseDates[2]), middle), kWhite);
    EXPECT_EQ(c.At(c.plot.left + column(moon.phaseDates[4]), middle), RGB(128, 128, 128));
    EXPECT_EQ(c.At(c.plot.left + column(moon.phaseDates[1]), middle), kDaylight);
}

TEST(SunChart, DaylightSavingLabelsOnTheirLocalDates)
{
    struct Case {
        const char* zone;
        double latitude, longitude;
        int daylightColumn, standardColumn;  // -1: none
    } cases[] = {
        {"Europe/London", 51.5, -0.13, 87, 297},    // March 29 and October 25, 2026
        // 02:00 ten hours east is 16:00 UTC the day before: the labels
        // belong to the local Sunday.
        {"Australia/Sydney", -33.9, 151.2, 276, 94},  // October 4 and April 5
        {"Asia/Tokyo", 35.7, 139.7, -1, -1},
    };
    for (const Case& k : cases) {
        const ChartImage c(Site(Zone(k.zone), k.latitude, k.longitude, At(2026, 6, 15, 12)));
        if (k.daylightColumn < 0) {
            EXPECT_EQ(c.FirstLabelPixel(c.plot.left), -1) << k.zone;
            continue;
        }
        const int first = std::min(k.daylightColumn, k.standardColumn);
        const int second = std::max(k.daylightColumn, k.standardColumn);
        const int a = c.FirstLabelPixel(c.plot.left);
        EXPECT_GE(a, c.plot.left + first) << k.zone;
        EXPECT_LE(a, c.plot.left + first + 2) << k.zone;
        const int b = c.FirstLabelPixel(c.plot.left + first + 40);
        EXPECT_GE(b, c.plot.left + second) << k.zone;
        EXPECT_LE(b, c.plot.left + second + 2) << k.zone;
    }
}

TEST(AnnualChartLines, ChangesOfTimeBeginOrBegan)
{
    const CSiteTime london = Site(Zone("Europe/London"), 51.5, -0.13, At(2026, 3, 1, 12));
    EXPECT_EQ(CAnnualChartDialog::DaylightLine(london), "Daylight Savings Time (BST) begins: Sun, 3/29/2026 at 1:00 AM");
    EXPECT_EQ(CAnnualChartDialog::StandardLine(london), "Standard Time (GMT) begins: Sun, 10/25/2026 at 2:00 AM");
    const CSiteTime summer = Site(Zone("Europe/London"), 51.5, -0.13, At(2026, 6, 1, 12));
    // Each change on the clock in force just before it, whatever the season viewed.
    EXPECT_EQ(CAnnualChartDialog::DaylightLine(summer), "Daylight Savings Time (BST) began: Sun, 3/29/2026 at 1:00 AM");
    EXPECT_EQ(CAnnualChartDialog::StandardLine(summer), "Standard Time (GMT) begins: Sun, 10/25/2026 at 2:00 AM");
    const CSiteTime sydney = Site(Zone("Australia/Sydney"), -33.9, 151.2, At(2026, 6, 15, 12));
    EXPECT_EQ(CAnnualChartDialog::DaylightLine(sydney), "Daylight Savings Time (AEDT) begins: Sun, 10/4/2026 at 2:00 AM");
    EXPECT_EQ(CAnnualChartDialog::StandardLine(sydney), "Standard Time (AEST) began: Sun, 4/5/2026 at 3:00 AM");
    const CSiteTime tokyo = Site(Zone("Asia/Tokyo"), 35.7, 139.7, At(2026, 6, 15, 12));
    EXPECT_EQ(CAnnualChartDialog::DaylightLine(tokyo), "");
    EXPECT_EQ(CAnnualChartDialog::StandardLine(tokyo), "");
}

namespace {

struct ChangeRow {
    const char* zone;
    int year, month, day, hour, minute;  // the wall clock just before the change
    const char* abbreviation;            // taken on
    int offset;
};
const ChangeRow kChanges[] = {
#define ASTRO_REFERENCE_CHANGES
#include "tests/timecore/data/astro_reference.inc"
#undef ASTRO_REFERENCE_CHANGES
};

}  // namespace

TEST(AnnualChartLines, ChangesAgainstTheTzDatabase)
{
    ASSERT_GE(std::size(kChanges), 20u);
    for (const ChangeRow& r : kChanges) {
        CTimeZone* zone = Zone(r.zone);
        ASSERT_NE(zone, nullptr);
        const bool daylight = zone->m_strDaylightName == r.abbreviation;
        ASSERT_TRUE(daylight || zone->m_strStandardName == r.abbreviation) << r.zone << " " << r.abbreviation;
        const std::string when = std::to_string(r.month) + "/" + std::to_string(r.day) + "/" + std::to_string(r.year)
                                 + " at " + std::to_string(r.hour % 12 == 0 ? 12 : r.hour % 12) + ":"
                                 + (r.minute < 10 ? "0" : "") + std::to_string(r.minute) + (r.hour < 12 ? " AM" : " PM");
        // The same line in winter, in summer and in the last days of the year.
        for (const CTimePoint& view : {At(r.year, 1, 15, 12), At(r.year, 6, 24, 12), At(r.year, 12, 20, 12)}) {
            const CSiteTime site = Site(zone, 0.0, 0.0, view);
            const std::string line = daylight ? CAnnualChartDialog::DaylightLine(site) : CAnnualChartDialog::StandardLine(site);
            const std::string name = std::string(r.zone) + " viewed " + std::to_string(view.GetAsSystemTime().wMonth);
            EXPECT_NE(line.find(std::string("(") + r.abbreviation + ")"), std::string::npos) << name << ": " << line;
            ASSERT_GE(line.size(), when.size()) << name;
            EXPECT_EQ(line.substr(line.size() - when.size()), when) << name << ": " << line;
        }
    }
}

class AnnualChartDialogTest : public ::testing::Test {
protected:
    struct Run {
        QImage surface;
        RECT chart{};
        CSiteTime site;
        std::string title;
    };

    void Place(const char* name, CTimeZone* zone, double latitude, double longitude)
    {
        m_city.m_strName = name;
        m_city.m_SiteTime.Set(At(2026, 1, 1), zone, latitude, longitude);
        infotest::MakeClock(m_clock, &m_city);
    }

    Run Open()
    {
        Run run;
        CAnnualChartDialog dlg;
        dlg.m_pClock = &m_clock;
        plat::ScopedModalRunner runner([&](QDialog& d) {
            auto& chart = dynamic_cast<CAnnualChartDialog&>(d);
            chart.PaintArea()->InvalidateRect(nullptr);
            chart.PaintArea()->UpdateWindow();
            run.surface = chart.PaintArea()->Surface().copy();
            run.title = chart.windowTitle().toStdString();
            return IDOK;
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        run.chart = dlg.m_Chart.m_rcChart;
        run.site = dlg.m_Chart.m_SiteTime;
        return run;
    }

    static COLORREF Pixel(const Run& r, int x, int y) { return plat::FromQRgb(r.surface.pixel(x, y)); }
    // Whether anything but the face colour lies in the rectangle.
    static bool Drawn(const Run& r, const RECT& rc)
    {
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x)
                if (Pixel(r, x, y) != RGB(192, 192, 192))
                    return true;
        return false;
    }

    FakeNow m_now{At(2026, 6, 15, 12).GetTime()};
    CCity m_city;
    CClock m_clock;
};

TEST_F(AnnualChartDialogTest, ChartLegendAndTitle)
{
    Place("London", Zone("Europe/London"), 51.5, -0.13);
    const Run r = Open();
    EXPECT_EQ(r.title, "Annual Sunrise/Sunset Chart For London");
    // The chart's corner is the hidden frame's, 7 dialog units in.
    EXPECT_EQ(r.chart.left, 11);
    EXPECT_EQ(r.chart.top, 11);
    EXPECT_EQ(r.chart.right - r.chart.left, kSunChartWidth);
    EXPECT_EQ(r.chart.bottom - r.chart.top, kSunChartHeight);
    EXPECT_EQ(Pixel(r, r.chart.left + 5, r.chart.top + 5), kBlack);
    // Four swatches 16 pixels apart below the chart, in band order.
    const COLORREF swatches[4] = {kAstronomical, kNautical, kCivil, kDaylight};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Pixel(r, r.chart.left + 15, r.chart.bottom + 14 + 16 * i + 8), swatches[i]) << i;
    EXPECT_EQ(Pixel(r, r.chart.left + 31, r.chart.bottom + 20), RGB(192, 192, 192));
    // The moon legend from the chart's middle: the full moon's light dot,
    // 16 pixels lower the new moon's dark one.
    const int moonX = r.chart.left + kSunChartWidth / 2;
    EXPECT_EQ(Pixel(r, moonX + 7, r.chart.bottom + 14 + 7), kWhite);
    EXPECT_EQ(Pixel(r, moonX + 7, r.chart.bottom + 30 + 7), RGB(128, 128, 128));
    // The two lines on the changes of time are written.
    EXPECT_TRUE(Drawn(r, RECT{r.chart.left, r.chart.bottom + 92, r.chart.right, r.chart.bottom + 126}));
}

TEST_F(AnnualChartDialogTest, NoDaylightSavingLinesForTokyo)
{
    Place("Tokyo", Zone("Asia/Tokyo"), 35.7, 139.7);
    const Run r = Open();
    EXPECT_FALSE(Drawn(r, RECT{r.chart.left, r.chart.bottom + 92, r.chart.right, r.chart.bottom + 126}));
    EXPECT_FALSE(Drawn(r, RECT{r.chart.left, r.chart.bottom + 80, r.chart.left + 150, r.chart.bottom + 92}));
}

// The city's site time still holds the instant of loading (January); the
// chart is of the present, unless the clock shows a chosen time.
TEST_F(AnnualChartDialogTest, ChartsThePresentOrTheChosenTime)
{
    Place("London", Zone("Europe/London"), 51.5, -0.13);
    EXPECT_EQ(Open().site.GetUTCTime(), At(2026, 6, 15, 12));
    CDisplayClock display;
    m_clock.SetDisplayClock(&display);
    display.Fix(At(2027, 2, 1, 12));
    m_clock.GetFace().SetFixedTime(1);
    const Run r = Open();
    EXPECT_EQ(r.site.GetUTCTime(), At(2027, 2, 1, 12));
    // Today's red line on February 2 of that year.
    display.Fix(At(2027, 2, 2, 12));
    const Run next = Open();
    EXPECT_EQ(Pixel(next, next.chart.left + 14 + 32 + 1, next.chart.top + 14 + 100), kRed);
}

}  // namespace
