// The lunar information dialog: the moon picture blacked out for the
// phase, the phase and age texts, the event dates, and the site time the
// dialog describes (the present, or a chosen display time).
#include <cmath>
#include <string>

#include <QImage>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/clocks/Clock.h"
#include "app/moreinfo/LunarInfoDialog.h"
#include "app/widgets/TrayFont.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/gdi/convert.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/app/InfoTraySupport.h"
#include "tests/support/FakeNow.h"

using clocktest::At;
using testsupport::FakeNow;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// A site in Tokyo's fixed zone (UTC+9) at the instant.
CSiteTime TokyoAt(CTimeZone& zone, const CTimePoint& utc)
{
    zone.m_nBias = 540;
    CSiteTime site;
    site.Set(utc, &zone, 35.7, 139.7);
    return site;
}

double JulianDay(const CTimePoint& t) { return t.GetJulianDay(); }

// Runs the dialog for the clock; gives its painted surface and its panel.
struct LunarRun {
    QImage surface;
    RECT panel{};
    CSiteTime site;
    std::string title;
    int result = 0;
};

LunarRun RunLunar(CClock* clock)
{
    LunarRun run;
    CLunarInfoDialog dlg;
    dlg.m_pClock = clock;
    plat::ScopedModalRunner runner([&](QDialog& d) {
        auto& lunar = dynamic_cast<CLunarInfoDialog&>(d);
        CDialogPaintArea* area = lunar.PaintArea();
        EXPECT_NE(area, nullptr);
        if (!area)
            return IDCANCEL;
        area->InvalidateRect(nullptr);
        area->UpdateWindow();
        run.surface = area->Surface().copy();
        run.title = lunar.windowTitle().toStdString();
        return IDOK;
    });
    run.result = dlg.DoModal();
    run.panel = dlg.m_Panel.m_rcPanel;
    run.site = dlg.m_Panel.m_SiteTime;
    return run;
}

COLORREF Pixel(const QImage& image, int x, int y) { return plat::FromQRgb(image.pixel(x, y)); }

// The moon picture, drawn onto red for the phase; red where nothing came.
struct MoonCanvas : clocktest::Canvas {
    MoonCanvas() : Canvas(80, 80) {}
    void Draw(double phase)
    {
        CLunarPanel panel;
        ASSERT_TRUE(panel.SetRect(RECT{0, 0, 80, 80}));
        panel.DrawMoonPhase(&dc, 80, 40, 40, 40, 0, 0, phase);
    }
};

TEST(LunarPicture, UnlitPartIsBlackedOutForThePhase)
{
    const COLORREF red = RGB(255, 0, 0);
    struct Case {
        double phase;
        int leftX, rightX;       // probes left and right of the centre
        bool leftLit, rightLit;  // on the middle row and 10 above and below
        bool drawn;
    } cases[] = {
        {0.25, 20, 60, false, true, true},   // first quarter: the right half
        {0.5, 20, 60, true, true, true},     // full
        {0.75, 20, 60, true, false, true},   // last quarter: the left half
        {0.1, 60, 76, false, true, true},    // waxing crescent: a rim on the right
        {0.9, 4, 20, true, false, true},     // waning crescent: a rim on the left
        {0.005, 20, 60, false, false, false},
        {0.995, 20, 60, false, false, false},
        {0.0, 20, 60, false, false, false},
    };
    for (const Case& c : cases) {
        MoonCanvas canvas;
        canvas.Draw(c.phase);
        if (!c.drawn) {
            EXPECT_EQ(canvas.At(40, 40), red) << c.phase;
            EXPECT_EQ(canvas.At(20, 40), red) << c.phase;
            continue;
        }
        // Outside the disc the picture is black; the corners stay black.
        EXPECT_EQ(canvas.At(0, 0), kBlack) << c.phase;
        for (int y : {40, 30, 50}) {
            EXPECT_EQ(canvas.At(c.leftX, y) != kBlack, c.leftLit) << c.phase << " row " << y;
            EXPECT_EQ(canvas.At(c.rightX, y) != kBlack, c.rightLit) << c.phase << " row " << y;
        }
    }
    // At the first quarter the terminator is the middle column.
    MoonCanvas quarter;
    quarter.Draw(0.25);
    EXPECT_EQ(quarter.At(39, 40), kBlack);
    EXPECT_NE(quarter.At(40, 40), kBlack);
}

// A moon record around the instant "now": phases at offsets in days.
CMoonInfo MoonAround(double now, double fraction, double age, double sinceNew)
{
    CMoonInfo m;
    m.julianDay = now;
    m.illuminatedFraction = fraction;
    m.age = age;
    const double start = now - sinceNew;
    for (int i = 0; i < 5; ++i)
        m.phaseDates[i] = start + i * 29.53 / 4;
    m.valid = 1;
    return m;
}

TEST(LunarTexts, PhaseLineAndAge)
{
    CTimeZone zone;
    const CSiteTime site = TokyoAt(zone, At(2026, 6, 15, 3));  // 12:00 in Tokyo
    const double now = site.GetUTCTime().GetJulianDay();
    struct Case {
        double fraction, age, sinceNew;
        const char* text;
    } cases[] = {
        // 0.3 days are 7 hours and 12 minutes, not 11 and 59.99.
        {0.004, 0.3, 0.3, "Current moon phase: New\nMoon age: 0 days, 7 hours, and 12 minutes"},
        {1.0, 14.8, 14.8, "Current moon phase: Full\nMoon age: 14 days, 19 hours, and 12 minutes"},
        {0.255, 4.0, 4.0, "Current moon phase: Waxing, crescent, 25%\nMoon age: 4 days, 0 hours, and 0 minutes"},
        {0.75, 10.0, 10.0, "Current moon phase: Waxing, gibbous, 75%\nMoon age: 10 days, 0 hours, and 0 minutes"},
        {0.93, 14.5, 17.0, "Current moon phase: Waning, gibbous, 93%\nMoon age: 14 days, 12 hours, and 0 minutes"},
        // Three days after the last quarter.
        {0.2, 25.1, 22.15 + 3, "Current moon phase: Waning, crescent, 20%\nMoon age: 25 days, 2 hours, and 24 minutes"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLunarPanel::PhaseText(MoonAround(now, c.fraction, c.age, c.sinceNew), site), c.text)
            << c.fraction;
}

// "quarter" belongs to the city's calendar date of the quarter, not to the
// exact instant and not to the UTC date.
TEST(LunarTexts, QuarterOnTheQuartersLocalDate)
{
    CTimeZone zone;
    const CSiteTime site = TokyoAt(zone, At(2026, 6, 15, 12));  // 21:00 on June 15 in Tokyo
    const double now = site.GetUTCTime().GetJulianDay();
    struct Case {
        CTimePoint firstQuarter;
        const char* adjective;
    } cases[] = {
        {At(2026, 6, 15, 13), "quarter"},     // 22:00 the same evening
        {At(2026, 6, 14, 20), "quarter"},     // 05:00 that morning, the UTC date before
        {At(2026, 6, 15, 16), "crescent"},    // 01:00 on June 16: still ahead
        {At(2026, 6, 14, 14), "gibbous"},     // 23:00 on June 14: past
    };
    for (const Case& c : cases) {
        CMoonInfo moon = MoonAround(now, 0.5, 7.0, 7.0);
        moon.phaseDates[1] = JulianDay(c.firstQuarter);
        moon.phaseDates[2] = moon.phaseDates[1] + 7.4;
        moon.phaseDates[3] = moon.phaseDates[1] + 14.8;
        EXPECT_EQ(CLunarPanel::PhaseAdjective(moon, site), c.adjective) << c.adjective;
    }
    // The last quarter's date gives the word too.
    CMoonInfo waning = MoonAround(now, 0.5, 22.0, 22.0);
    waning.phaseDates[3] = JulianDay(At(2026, 6, 15, 1));
    EXPECT_EQ(CLunarPanel::PhaseAdjective(waning, site), "quarter");
    EXPECT_NE(CLunarPanel::PhaseText(waning, site).find("Waning, quarter, 50%"), std::string::npos);
}

TEST(LunarTexts, EventDatesInTheCitysTime)
{
    CTimeZone zone;
    const CSiteTime site = TokyoAt(zone, At(2026, 6, 15, 12));
    std::string out;
    const double jd = JulianDay(At(2026, 6, 15, 12, 4, 30));
    EXPECT_EQ(CLunarPanel::FormatEventDate(out, site, jd, EVENT_DATE_WEEKDAY_SHORT), "Mon, 6/15/2026 at 9:04 PM");
    EXPECT_EQ(out, "Mon, 6/15/2026 at 9:04 PM");
    EXPECT_EQ(CLunarPanel::FormatEventDate(out, site, jd, EVENT_DATE_LONG), "Monday, June 15, 2026 at 9:04 PM");

    const CMoonInfo moon = site.GetMoonInfo();
    const std::string list = CLunarPanel::EventList(moon, site);
    std::string expected;
    const char* labels[5] = {"Last new moon:\t", "First quarter:\t\t", "Full moon:\t\t\t", "Last quarter:\t\t",
                             "Next new moon:\t"};
    for (int i = 0; i < 5; ++i)
        expected += std::string(i ? "\n" : "") + labels[i] +
                    CLunarPanel::FormatEventDate(out, site, moon.phaseDates[i], EVENT_DATE_LONG);
    EXPECT_EQ(list, expected);
}

class LunarDialogTest : public ::testing::Test {
protected:
    LunarDialogTest() : m_city("Tokyo", 540, 35.7, 139.7) { infotest::MakeClock(m_clock, &m_city.city); }

    // Puts the present at the instant of a phase (0 new .. 3 last quarter)
    // of the lunation around mid-June 2026.
    void NowAtPhase(int index)
    {
        CSiteTime probe = m_city.city.m_SiteTime;
        probe.SetUTCTime(At(2026, 6, 20));
        CTimePoint t;
        t.SetJulianDay(probe.GetMoonInfo().phaseDates[index]);
        m_now.Set(t.GetTime());
    }

    FakeNow m_now;
    infotest::PlacedCity m_city;
    CClock m_clock;
};

TEST_F(LunarDialogTest, PictureShowsTheLitSideOfTodaysMoon)
{
    struct Case {
        int phase;
        bool leftLit, rightLit;
    } cases[] = {{0, false, false}, {1, false, true}, {2, true, true}, {3, true, false}};
    for (const Case& c : cases) {
        NowAtPhase(c.phase);
        const LunarRun run = RunLunar(&m_clock);
        EXPECT_EQ(run.title, "Lunar Information");
        // The moon stands 45 pixels in and 15 down in the black box; its
        // disc's centre row is 40 further down.
        const int x = run.panel.left + 45, y = run.panel.top + 15 + 40;
        EXPECT_EQ(Pixel(run.surface, x + 20, y) != kBlack, c.leftLit) << c.phase;
        EXPECT_EQ(Pixel(run.surface, x + 60, y) != kBlack, c.rightLit) << c.phase;
        EXPECT_EQ(Pixel(run.surface, run.panel.left + 300, run.panel.top + 50), kBlack) << "the box";
    }
}

TEST_F(LunarDialogTest, PanelLayoutAndPhaseIcons)
{
    NowAtPhase(2);
    const LunarRun run = RunLunar(&m_clock);
    EXPECT_EQ(run.result, IDOK);
    // The corner frame sits 7 dialog units in: 11 pixels.
    EXPECT_EQ(run.panel.left, 11);
    EXPECT_EQ(run.panel.top, 11);
    EXPECT_EQ(run.panel.right, run.surface.width() - 11);
    EXPECT_EQ(run.panel.bottom, run.surface.height() - 11);
    // A raised edge round the black box, the face colour below it.
    EXPECT_EQ(Pixel(run.surface, run.panel.left + 1, run.panel.top + 1), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(run.surface, run.panel.right - 2, run.panel.top + 108), RGB(128, 128, 128));
    EXPECT_EQ(Pixel(run.surface, run.panel.right - 1, run.panel.top + 109), kBlack);
    EXPECT_EQ(Pixel(run.surface, run.panel.left + 100, run.panel.top + 111), RGB(192, 192, 192));
    EXPECT_EQ(Pixel(run.surface, 2, 2), RGB(192, 192, 192));

    // The icons at the panel's left, one a text line apart, from the top
    // of the list: new moon (dark), first quarter (lit on the right), full
    // moon, last quarter (lit on the left), new moon; probed left and right
    // of the centre.
    CDC measure;
    measure.SelectObject(trays::ArialFont(&measure, 9));
    const int h = measure.GetTextExtent("Current moon phase").cy;
    const int listTop = run.panel.top + 110 + 3 * h;
    const COLORREF dark = RGB(64, 64, 64), light = RGB(255, 255, 192);
    const COLORREF sides[5][2] = {{dark, dark}, {dark, light}, {light, light}, {light, dark}, {dark, dark}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Pixel(run.surface, run.panel.left + 4, listTop + i * h + 7), sides[i][0]) << i;
        EXPECT_EQ(Pixel(run.surface, run.panel.left + 11, listTop + i * h + 7), sides[i][1]) << i;
    }
}

// The city's own site time holds the instant of loading; the dialog
// describes the present instead, unless the clock shows a chosen time.
TEST_F(LunarDialogTest, DescribesThePresentOrTheChosenTime)
{
    m_city.city.m_SiteTime.SetUTCTime(At(2026, 1, 1));
    m_now.Set(At(2026, 6, 20, 5).GetTime());
    CDisplayClock display;
    display.Fix(At(2026, 1, 1));
    m_clock.SetDisplayClock(&display);
    EXPECT_EQ(RunLunar(&m_clock).site.GetUTCTime(), At(2026, 6, 20, 5));

    m_clock.GetFace().SetFixedTime(1);
    EXPECT_EQ(RunLunar(&m_clock).site.GetUTCTime(), At(2026, 1, 1));
}

}  // namespace
