#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>

#include <string>
#include <vector>

#include "app/clocks/Clock.h"
#include "platform/ui/gdi/fontmap.h"
#include "platform/ui/gdi/syscolors.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/support/FakeNow.h"

namespace {

using clocktest::At;
using clocktest::Canvas;
using clocktest::ZonedCity;

constexpr COLORREF kRed = RGB(255, 0, 0);

void MakeClock(CClock& clock, CCity& city, DWORD flags = CLOCKFACE_DEFAULT_FLAGS)
{
    clock.SetCity(&city);
    ASSERT_TRUE(clock.Create(nullptr, 700, 171, 67, flags));
}

// Width of the name in the caption's bold font.
int NameWidth(const std::string& name)
{
    Canvas c(1, 1);
    LOGFONTA lf;
    lf.lfHeight = -12;
    lf.lfWeight = 700;
    plat::SetFaceName(lf, "Arial");
    c.dc.SelectObject(CFont(lf));
    return c.dc.GetTextExtent(name).cx;
}

TEST(Clock, AnalogLayoutPutsTheFaceAboveTheCaption)
{
    testsupport::FakeNow now(At(2026, 6, 15, 3, 0).m_nTime);
    ZonedCity tokyo;
    CClock clock;
    MakeClock(clock, tokyo.city);
    Canvas canvas(200, 240);
    RECT size;
    clock.CalcSize(&canvas.dc, &size);
    const RECT caption = clock.GetCaptionRect();
    const int ch = caption.bottom - caption.top;
    EXPECT_EQ(size.left, 0);
    EXPECT_EQ(size.top, 0);
    EXPECT_EQ(size.right, std::max<LONG>(67, caption.right));
    EXPECT_EQ(size.bottom, ch + 67);

    clock.SetRect(RECT{10, 20, 110, 220});
    const RECT face = clock.GetFaceRect();
    EXPECT_EQ(face.left, 10 + (50 - 33));
    EXPECT_EQ(face.top, 20 + (100 - (ch + 67) / 2));
    EXPECT_EQ(face.right - face.left, 67);
    EXPECT_EQ(clock.GetFace().GetRect().top, face.top);
    EXPECT_EQ(clock.GetCaptionRect().top, face.bottom + 2);
    EXPECT_EQ(clock.GetCaptionRect().bottom, face.bottom + 2 + ch);

    // Draw fills the clock rectangle and puts the dial in the face rectangle.
    clock.Draw(&canvas.dc);
    EXPECT_EQ(canvas.At(10, 20), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas.At(109, 219), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas.At(110, 20), kRed);
    EXPECT_EQ(canvas.At(face.left + 33, face.top + 1), RGB(255, 0, 0));  // the dial's red rim
    EXPECT_EQ(canvas.At(face.left + 15, face.top + 33), RGB(255, 255, 255));
}

TEST(Clock, DigitalFaceSitsBelowItsMarkerStrip)
{
    testsupport::FakeNow now(At(2026, 6, 15, 3, 0).m_nTime);
    ZonedCity tokyo;
    CClock clock;
    MakeClock(clock, tokyo.city, CLOCKFACE_DIGITAL);
    Canvas canvas(200, 200);
    RECT size;
    clock.CalcSize(&canvas.dc, &size);
    const RECT face = clock.GetFaceRect();
    const int fh = face.bottom - face.top;
    const int ch = clock.GetCaptionRect().bottom - clock.GetCaptionRect().top;
    EXPECT_EQ(size.bottom, ch + fh);  // the strip is not counted
    clock.SetRect(RECT{0, 0, 120, 140});
    EXPECT_EQ(clock.GetFaceRect().top, (70 - (ch + fh) / 2) + 16);
}

TEST(Clock, CaptionIsAsWideAsALongName)
{
    testsupport::FakeNow now(At(2026, 6, 15, 3, 0).m_nTime);
    const std::string name = "Llanfairpwllgwyngyll Station Road";
    ZonedCity city(name.c_str());
    CClock clock;
    MakeClock(clock, city.city);
    Canvas canvas(10, 10);
    RECT size;
    clock.CalcSize(&canvas.dc, &size);
    EXPECT_EQ(size.right, NameWidth(name) + 10);

    // Under a short name the date wraps to the width of its longest word.
    ZonedCity shortName("Oz");
    CClock small;
    MakeClock(small, shortName.city);
    small.CalcSize(&canvas.dc, &size);
    EXPECT_EQ(size.right, 67);  // the face is wider than the caption
    EXPECT_GT(small.GetCaptionRect().right, NameWidth("Oz") + 10);
}

// Ticks across the city's midnight; true for each tick that drew the
// caption.
std::vector<bool> CaptionDraws(CClock& clock, testsupport::FakeNow& now, int ticks)
{
    Canvas canvas(120, 160);
    std::vector<bool> drawn;
    for (int i = 0; i < ticks; ++i) {
        canvas.Fill(kRed);
        clock.OnTick(&canvas.dc, 0, 0);
        drawn.push_back(canvas.At(0, 0) == GetSysColor(COLOR_BTNSHADOW));
        now.AdvanceSeconds(1);
    }
    return drawn;
}

TEST(Clock, CaptionIsRedrawnOnlyWhenTheDateChanges)
{
    // 14:59:58 UTC is 23:59:58 in Tokyo.
    testsupport::FakeNow now(At(2026, 6, 15, 14, 59, 58).m_nTime);
    ZonedCity tokyo;
    CClock clock;
    MakeClock(clock, tokyo.city);
    Canvas measure(1, 1);
    RECT size;
    clock.CalcSize(&measure.dc, &size);
    clock.SetRect(RECT{0, 0, 120, 160});

    EXPECT_EQ(CaptionDraws(clock, now, 5), (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(clock.GetFace().GetTime(), At(2026, 6, 16, 0, 0, 2));

    // A copy draws its caption at its first tick although the date is the
    // same.
    CClock copy;
    copy.CopyFrom(clock);
    EXPECT_EQ(copy.GetCity(), &tokyo.city);
    EXPECT_EQ(copy.GetRect().right, 120);
    copy.SetRect(copy.GetRect());  // owners lay a copy out before it draws
    EXPECT_EQ(CaptionDraws(copy, now, 2), (std::vector<bool>{true, false}));
    // The city's own instant is not moved by the ticks.
    EXPECT_EQ(tokyo.city.m_SiteTime.GetUTCTime(), At(2026, 6, 15, 12));
}

// The date under a clock follows the user's locale as it changes, here two
// whose weekday names are the same and whose short dates are not.
TEST(Clock, CaptionDateFollowsTheLocale)
{
    testsupport::FakeNow now(At(2026, 6, 21, 3, 0).m_nTime);
    ZonedCity tokyo;
    CClock clock;
    MakeClock(clock, tokyo.city);
    Canvas measure(1, 1);
    RECT size;
    clock.CalcSize(&measure.dc, &size);
    clock.SetRect(RECT{0, 0, 120, 160});
    const QLocale before;
    const auto drawnIn = [&](QLocale::Country country) {
        QLocale::setDefault(QLocale(QLocale::English, country));
        Canvas canvas(120, 160);
        clock.Draw(&canvas.dc);
        return canvas.image;
    };
    const QImage british = drawnIn(QLocale::UnitedKingdom);
    const QImage american = drawnIn(QLocale::UnitedStates);
    const QImage britishAgain = drawnIn(QLocale::UnitedKingdom);
    QLocale::setDefault(before);
    EXPECT_NE(american, british);
    EXPECT_EQ(britishAgain, british);
}

TEST(Clock, FixedTimeShowsTheHeldInstant)
{
    testsupport::FakeNow now(At(2026, 6, 15, 12, 0).m_nTime);
    ZonedCity tokyo;
    CDisplayClock display;
    display.Fix(At(2020, 2, 29, 20, 30));
    CClock clock;
    MakeClock(clock, tokyo.city);
    clock.SetDisplayClock(&display);
    EXPECT_EQ(clock.GetClockTime(), At(2026, 6, 15, 21, 0));
    clock.GetFace().SetFixedTime(1);
    EXPECT_EQ(clock.GetClockTime(), At(2020, 3, 1, 5, 30));
    Canvas canvas(120, 160);
    clock.OnTick(&canvas.dc, 0, 0);
    EXPECT_EQ(clock.GetFace().GetTime(), At(2020, 3, 1, 5, 30));
}

TEST(Clock, MarkersLiveInTheFace)
{
    ZonedCity tokyo;
    CClock clock;
    MakeClock(clock, tokyo.city, CLOCKFACE_ANALOG | CLOCKFACE_SUNKEN);
    clock.SetHomeMarker();
    EXPECT_EQ(clock.GetFace().GetFlags(), CLOCKFACE_ANALOG | CLOCKFACE_SUNKEN | CLOCKFACE_HOME);
    clock.SetLocalMarker();
    clock.ClearFaceFlags(CLOCKFACE_HOME);
    EXPECT_EQ(clock.GetFace().GetFlags(), CLOCKFACE_ANALOG | CLOCKFACE_SUNKEN | CLOCKFACE_LOCAL);
    clock.SetHomeMarker();
    clock.ClearFaceFlags(0xFFFFFFFF);
    EXPECT_EQ(clock.GetFace().GetFlags(), CLOCKFACE_ANALOG | CLOCKFACE_SUNKEN);
}

}  // namespace
