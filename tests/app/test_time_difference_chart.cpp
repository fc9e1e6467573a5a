#include <gtest/gtest.h>

#include <vector>

#include "app/trays/TimeDifferenceChart.h"
#include "platform/ui/gdi/syscolors.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/app/InfoTraySupport.h"
#include "tests/support/FakeNow.h"

namespace {

using clocktest::At;
using clocktest::Canvas;
using infotest::PlacedCity;

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// A chart of a band bandWidth wide from x 20 drawn on canvas; its band.
RECT DrawBand(Canvas& canvas, int bandWidth, PlacedCity& left, PlacedCity& right)
{
    CTimeDifferenceChart chart;
    chart.Create(RECT{20, 0, 20 + bandWidth, 100}, nullptr);
    chart.SetClocks(left.city.m_SiteTime, right.city.m_SiteTime);
    chart.Draw(&canvas.dc);
    return chart.LastGeometry().band;
}

// A 480-pixel band from x 20 in a 520 x 100 image: band top 30, bottom 70.
class ChartTest : public ::testing::Test {
protected:
    ChartTest() : now(At(2026, 3, 20, 12, 0).m_nTime), canvas(520, 100, RGB(1, 2, 3))
    {
        chart.Create(RECT{20, 0, 500, 100}, nullptr);
    }
    const CTimeDifferenceChart::Geometry& Draw(PlacedCity& left, PlacedCity& right)
    {
        chart.SetClocks(left.city.m_SiteTime, right.city.m_SiteTime);
        chart.Draw(&canvas.dc);
        return chart.LastGeometry();
    }
    // A pixel of the band: x from the band's left, y from its top.
    COLORREF Band(int x, int y) const { return canvas.At(20 + x, 30 + y); }

    testsupport::FakeNow now;
    Canvas canvas;
    CTimeDifferenceChart chart;
};

TEST_F(ChartTest, OneZoneAndOneLatitudeGiveTwoEqualRows)
{
    PlacedCity a("A", 0, 0.0, 0.0), b("B", 0, 0.0, 0.0);
    const auto& g = Draw(a, b);
    EXPECT_EQ(g.band.left, 20);
    EXPECT_EQ(g.band.top, 30);
    EXPECT_EQ(g.band.bottom, 70);
    EXPECT_EQ(g.hours, 0);
    EXPECT_EQ(g.minutes, 0);
    EXPECT_EQ(g.riseX, g.riseX2);
    EXPECT_EQ(g.setX, g.setX2);
    // Equator at the equinox: sunrise near six and sunset near eighteen.
    EXPECT_NEAR(g.riseX, 120, 4);
    EXPECT_NEAR(g.setX, 360, 4);
    // Noon: the present at the middle.
    EXPECT_EQ(g.nowX, 240);
    EXPECT_EQ(Band(240, 5), kRed);
    EXPECT_EQ(Band(240, 35), kRed);
    // Day white and night grey in both rows, away from digits; cell lines
    // every twentieth pixel.
    EXPECT_EQ(Band(203, 2), kWhite);
    EXPECT_EQ(Band(203, 22), kWhite);
    EXPECT_EQ(Band(23, 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Band(463, 22), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(Band(200, 3), kBlack);
    EXPECT_EQ(Band(200, 23), kBlack);
    // The middle line splits the rows.
    EXPECT_EQ(Band(203, 20), kBlack);
    // The chart's own background and the connector lines.
    EXPECT_EQ(canvas.At(25, 2), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(canvas.At(0, 50), RGB(0xDF, 0xDF, 0xDF));
    EXPECT_EQ(canvas.At(10, 30 + 9), RGB(0xDF, 0xDF, 0xDF));
}

TEST_F(ChartTest, ARightCityAheadShiftsItsCellsLeftWithAnExtraCellAtTheEnd)
{
    PlacedCity a("A", 0, 0.0, 0.0), b("B", 330, 0.0, 82.5);
    const auto& g = Draw(a, b);
    EXPECT_EQ(g.hours, 5);
    EXPECT_EQ(g.minutes, 30);
    // Offset 480 * 30 / 1440 = 10: bottom cell lines at 20 j - 10.
    EXPECT_EQ(Band(110, 23), kBlack);
    EXPECT_EQ(Band(470, 23), kBlack);
    EXPECT_EQ(Band(120, 3), kBlack);
    EXPECT_NE(Band(120, 23), kBlack);
    // Its day runs from about half past midnight to half past noon of the left day.
    EXPECT_NEAR(g.riseX2, 10, 4);
    EXPECT_NEAR(g.setX2, 250, 4);
}

TEST_F(ChartTest, ARightCityBehindShiftsItsCellsRight)
{
    PlacedCity a("A", 0, 0.0, 0.0), b("B", -330, 0.0, -82.5);
    const auto& g = Draw(a, b);
    EXPECT_EQ(g.hours, 19);
    EXPECT_EQ(g.minutes, -30);
    EXPECT_EQ(Band(130, 23), kBlack);
    EXPECT_EQ(Band(10, 23), kBlack);
    EXPECT_NE(Band(120, 23), kBlack);
}

TEST_F(ChartTest, ASunriseBeforeTheChartStartTakesTheNextDay)
{
    // Ten hours ahead: the right city's morning is before the left midnight.
    PlacedCity a("A", 0, 0.0, 0.0), b("B", 600, 0.0, 150.0);
    const auto& g = Draw(a, b);
    EXPECT_EQ(g.hours, 10);
    EXPECT_NEAR(g.riseX2, 400, 4);
    EXPECT_NEAR(g.setX2, 160, 4);
    EXPECT_NE(g.riseText2.find("Saturday"), std::string::npos) << g.riseText2;
}

TEST_F(ChartTest, APolarDayLeftCityIsWhiteThroughoutWithTheSentenceAndNoMarkers)
{
    now.Set(At(2026, 6, 21, 12, 0).m_nTime);
    PlacedCity a("North", 60, 78.2, 15.6), b("B", 0, 0.0, 0.0);
    const auto& g = Draw(a, b);
    EXPECT_TRUE(g.flags & RISESET_ALWAYS_ABOVE);
    EXPECT_TRUE(g.riseText.empty());
    EXPECT_FALSE(g.riseText2.empty());
    for (int x : {3, 63, 303, 463})
        EXPECT_EQ(Band(x, 2), kWhite) << x;
}

TEST(ChartNumbers, AnHourNumberWiderThanItsCellIsLeftOut)
{
    testsupport::FakeNow now(At(2026, 3, 20, 12, 0).m_nTime);
    PlacedCity a("A", 0, 0.0, 0.0), b("B", 0, 0.0, 0.0);
    // Dark pixels of the top row's cell of the hour (day: black digits on
    // white), away from its left line and the band's edges.
    const auto digits = [&](int bandWidth, int hour) {
        Canvas canvas(bandWidth + 40, 100, RGB(1, 2, 3));
        const RECT band = DrawBand(canvas, bandWidth, a, b);
        const int left = band.left + bandWidth * hour / 24 + 1;
        const int right = band.left + bandWidth * (hour + 1) / 24;
        int dark = 0;
        for (int y = band.top + 3; y < band.top + 19; ++y)
            for (int x = left; x < right; ++x)
                dark += canvas.At(x, y) == kBlack ? 1 : 0;
        return dark;
    };
    struct Case {
        int bandWidth;
        int hour;
        bool shown;
    } cases[] = {
        {480, 8, true}, {480, 12, true}, {480, 16, true},
        // Ten pixels a cell: one digit fits, two do not.
        {240, 8, true}, {240, 12, false}, {240, 16, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(digits(c.bandWidth, c.hour) > 0, c.shown) << c.bandWidth << " " << c.hour;
}

TEST(ChartNumbers, ANarrowChartShowsEveryOtherTwoDigitHourWithGapsBetweenNumbers)
{
    // A polar day: the whole top row is black digits on white.
    testsupport::FakeNow now(At(2026, 6, 21, 12, 0).m_nTime);
    PlacedCity a("North", 60, 78.2, 15.6), b("B", 0, 0.0, 0.0);
    // Numbers in the top row: groups of columns holding a dark pixel, the
    // digits of one number one column apart, numbers at least three apart
    // (the cells' one-pixel left lines count as blank).
    const auto numbers = [&](int bandWidth) {
        Canvas canvas(bandWidth + 40, 100, RGB(1, 2, 3));
        const RECT band = DrawBand(canvas, bandWidth, a, b);
        std::vector<bool> line(bandWidth + 1, false);
        for (int j = 0; j <= 24; ++j)
            line[bandWidth * j / 24] = true;
        int count = 0, blank = 3;
        for (int x = 3; x < bandWidth - 3; ++x) {
            bool dark = false;
            for (int y = band.top + 3; y < band.top + 19 && !dark; ++y)
                dark = !line[x] && canvas.At(band.left + x, y) == kBlack;
            if (dark && blank >= 3)
                ++count;
            blank = dark ? 0 : blank + 1;
        }
        return count;
    };
    // Ten pixels a cell: the ten one-digit hours stand in their cells, and
    // every other two-digit one spills over an empty neighbour.
    const int narrow = numbers(240);
    EXPECT_GE(narrow, 10 + 6);
    EXPECT_LE(narrow, 10 + 7);
    // Twenty a cell: every hour.
    EXPECT_EQ(numbers(480), 24);
}

TEST(ChartLabels, PlaceAndSeparate)
{
    const RECT strip{100, 0, 580, 40};
    CDC dc;
    CTimeDifferenceChart chart;
    SIZE s{};
    const int left = chart.PlaceLabel(&dc, 240, "6:00 AM Friday", &strip, &s);
    EXPECT_EQ(left, 100 + 240 + 8 - s.cx / 2);
    EXPECT_EQ(chart.PlaceLabel(&dc, 0, "6:00 AM Friday", &strip, &s), 108);
    EXPECT_EQ(chart.PlaceLabel(&dc, 480, "6:00 AM Friday", &strip, &s), 580 - s.cx - 8);

    struct Case {
        int a, b;
        int wantA, wantB;
    };
    const SIZE w100{100, 14};
    const Case cases[] = {
        {200, 400, 200, 400},  // apart: unchanged
        {200, 250, 200, 326},  // overlapping: pushed 26 past the first
        {250, 200, 326, 200},  // the set label first
        {200, 200, 200, 326},  // equal: the sunrise label first
        {420, 440, 346, 472},  // pushed past the right edge: both move left
    };
    for (const Case& c : cases) {
        int a = c.a, b = c.b;
        CTimeDifferenceChart::SeparateLabels(&a, &b, w100, w100, &strip);
        EXPECT_EQ(a, c.wantA) << c.a << "," << c.b;
        EXPECT_EQ(b, c.wantB) << c.a << "," << c.b;
    }
}

}  // namespace
