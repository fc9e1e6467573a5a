/*
 * Checks the rows, buttons, scrolling and clock handling of the information tray against known
 * values. The fixture holds time still and registers four cities with a test host; a typical test
 * then builds the tray with Make, paints it and reads the drawn rows as a map from label to value.
 * A test that gives the tray another clock directly also sets the recompute flag before painting,
 * while a new hour or date is noticed by the tray itself. Plain tests at the side cover the text
 * helpers and the city menu.
 */
#include <gtest/gtest.h>

#include "tests/support/TimeFixtures.h"

#include <map>
#include <regex>
#include <string>
#include <vector>

#include <QPushButton>

#include "app/trays/CityMenu.h"
#include "app/trays/MoreInformationTray.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/gdi/syscolors.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/app/InfoTraySupport.h"
#include "tests/support/FakeNow.h"

namespace {

using clocktest::At;
using infotest::PlacedCity;

class MoreInformationTrayTest : public ::testing::Test {
protected:
    // The held instant is 12:00 UT on 15 June 2026. Zone offsets are minutes east of UT, so 540
    // puts Tokyo at 21:00 on the same date.
    MoreInformationTrayTest()
        : now(At(2026, 6, 15, 12, 0).m_nTime), tokyo("Tokyo", 540, 35.5, 139.75, 1),
          berlin("Berlin", 60, 52.5, 13.5, 2), rome("Rome", 60, 41.9, 12.5, 3), tromso("Tromso", 60, 69.65, 18.95, 4)
    {
        // The order of adding fixes the index for GetClock and for the menu ids: Tokyo 0, Berlin
        // 1, Rome 2, Tromso 3.
        for (PlacedCity* c : {&tokyo, &berlin, &rome, &tromso})
            host.Add(&c->city);
    }

    // Host, look and a copy of the first clock are in place before the window is created. The rows
    // are measured at the end so that label and column widths can be read without a paint.
    void Make(int width = 900, int height = 150)
    {
        tray.SetHost(&host);
        tray.SetClockLook(171, 67, 100);
        tray.GetClock().CopyFrom(*host.GetClock(0));
        ASSERT_TRUE(tray.Create(RECT{0, 0, width, height}, nullptr, 1));
        tray.SetClock(host.GetClock(0));
        CDC dc;
        tray.MeasureRows(&dc);
    }

    // UpdateWindow paints before it returns, so the rows read afterwards belong to the present
    // time and clock.
    void Paint()
    {
        tray.InvalidateRect(nullptr, FALSE);
        tray.UpdateWindow();
    }

    // Sun and moon both have a row labelled Transit, and a map would keep just one of them. The
    // moon's row, in column 2, therefore gets its own key. The map is a copy, so it has to be
    // fetched again after each new paint.
    std::map<std::string, std::string> Rows() const
    {
        std::map<std::string, std::string> out;
        for (const auto& r : tray.LastRows())
            out[r.label + (r.column == 2 && r.label == "Transit" ? " (moon)" : "")] = r.value;
        return out;
    }

    // Declared first so that the time is held before the cities, host and tray are built, and
    // until they are gone. The tray is destroyed before the host, and the host before the cities
    // it was given by address.
    testsupport::FakeNow now;
    PlacedCity tokyo, berlin, rome, tromso;
    infotest::Host host;
    CMoreInformationTray tray;
};

TEST_F(MoreInformationTrayTest, RowsOfAFixedCityAndInstant)
{
    Make();
    Paint();
    auto rows = Rows();
    EXPECT_EQ(rows["City"], "Tokyo");
    // The literal is split after the degree sign because a hex escape takes in all hex digits that
    // follow: unsplit, the 30 would become part of the escape.
    EXPECT_EQ(rows["Latitude"], "35\xC2\xB0" "30'0\"N");
    EXPECT_EQ(rows["Longitude"], "139\xC2\xB0" "45'0\"E");
    EXPECT_EQ(rows["Offset"], "UTC +9:00");
    EXPECT_EQ(rows["Local Time"], "9:00:00 PM");
    // January to May have 31 + 28 + 31 + 30 + 31 = 151 days, and the 15th of June makes 166.
    EXPECT_EQ(rows["Day of Year"], "166 / 365");
    // 12:00 UT, whatever the place's clock says.
    EXPECT_EQ(rows["Julian Date"], "2461207.00000");
    // Tokyo in mid June: sunrise before half past four, sunset near seven.
    EXPECT_TRUE(std::regex_match(rows["Sunrise"], std::regex("4:2[0-9] AM"))) << rows["Sunrise"];
    EXPECT_TRUE(std::regex_match(rows["Sunset"], std::regex("(6:5[0-9]|7:0[0-9]) PM"))) << rows["Sunset"];
    EXPECT_TRUE(std::regex_match(rows["Transit"], std::regex("11:4[0-9] AM"))) << rows["Transit"];
    // Sunset less sunrise: from 4:25 AM to 6:59 PM, for example, is 14:34.
    EXPECT_TRUE(std::regex_match(rows["Daylight"], std::regex("14:[2-4][0-9] h:m"))) << rows["Daylight"];
    // Only the form is checked here. The moon rises and sets later from day to day, so a date can
    // pass without one of these events and the row then reads None.
    for (const char* moon : {"Moonrise", "Moonset", "Transit (moon)"})
        EXPECT_TRUE(std::regex_match(rows[moon], std::regex("(1[0-2]|[1-9]):[0-5][0-9] (AM|PM)|None"))) << moon;

    // Labels end at one x in each column, one row height apart.
    const auto& last = tray.LastRows();
    // Columns and lines count from 0, so the last of the 16 rows is the sixth line of the third
    // column.
    ASSERT_EQ(last.size(), 16u);
    EXPECT_EQ(last[0].column, 0);
    EXPECT_EQ(last[15].column, 2);
    EXPECT_EQ(last[15].line, 5);
}

TEST_F(MoreInformationTrayTest, EveryRowEndsInsideItsColumn)
{
    // Labels end at the widest label, so a row with a short label and a
    // long value (the Julian date) reaches furthest right.
    Make();
    Paint();
    CDC dc;
    ASSERT_EQ(tray.LastRows().size(), 16u);
    for (const auto& row : tray.LastRows()) {
        RECT text{};
        // Labels are right-aligned, so a row starts at the label width less its own label. With a
        // label width of 80, a label of 30 and a text 100 wide, it starts at 50 and ends at 150,
        // which must not pass the column width.
        const int label = tray.DrawRow(&dc, &text, row.label, row.value, 0, 0);
        EXPECT_LE(tray.GetLabelWidth() - label + RectWidth(text), tray.GetColumnWidth())
            << row.label << ": " << row.value;
    }
}

TEST_F(MoreInformationTrayTest, PolarDayAndPolarNight)
{
    Make();
    tray.SetClock(host.GetClock(3));
    // The clock was exchanged without a change of hour or date, so the sun and moon values have to
    // be asked for again.
    tray.m_bRecompute = 1;
    Paint();
    auto rows = Rows();
    EXPECT_EQ(rows["Sunrise"], "None");
    EXPECT_EQ(rows["Sunset"], "None");
    EXPECT_EQ(rows["Transit"], "None");
    EXPECT_EQ(rows["Daylight"], "24:00 h:m");

    // No flag is set this time: the new date alone must bring new values. Both seasons give None
    // for rise and set, and just the daylight tells the polar day from the polar night.
    now.Set(At(2026, 12, 15, 11, 0).m_nTime);
    Paint();
    rows = Rows();
    EXPECT_EQ(rows["Sunrise"], "None");
    EXPECT_EQ(rows["Sunset"], "None");
    EXPECT_EQ(rows["Daylight"], "0:00 h:m");
}

TEST_F(MoreInformationTrayTest, SunsetAfterMidnightNearTheMidnightSun)
{
    // Two hours east, as Tromso keeps in summer: the sun sets after
    // midnight, and the daylight runs to the set that ends it.
    tromso.zone.m_nBias = 120;
    // 10:00 UT is noon at two hours east, so the local date is 17 May as well.
    now.Set(At(2026, 5, 17, 10, 0).m_nTime);
    Make();
    tray.SetClock(host.GetClock(3));
    tray.m_bRecompute = 1;
    Paint();
    auto rows = Rows();
    EXPECT_TRUE(std::regex_match(rows["Sunrise"], std::regex("1:1[6-8] AM"))) << rows["Sunrise"];
    EXPECT_TRUE(std::regex_match(rows["Sunset"], std::regex("12:2[7-9] AM"))) << rows["Sunset"];
    // A rise at 1:17 and a set at 0:28 of the next day give 24:28 - 1:17 = 23:11.
    EXPECT_TRUE(std::regex_match(rows["Daylight"], std::regex("23:1[0-2] h:m"))) << rows["Daylight"];

    // Up all day, down at last at 00:37 the next night.
    now.Set(At(2026, 7, 25, 10, 0).m_nTime);
    Paint();
    rows = Rows();
    EXPECT_EQ(rows["Sunrise"], "None");
    EXPECT_TRUE(std::regex_match(rows["Sunset"], std::regex("12:3[6-8] AM"))) << rows["Sunset"];
    EXPECT_EQ(rows["Daylight"], "24:00 h:m");
}

TEST_F(MoreInformationTrayTest, SunAndMoonAreComputedOnlyForANewHourDateOrCity)
{
    Make();
    Paint();
    // Taken after the first paint, so the checks below count increases and don't depend on how
    // often building the tray computed.
    const int first = tray.GetRecomputeCount();
    EXPECT_GE(first, 1);
    // Three ticks go from 9:00:00 to 9:00:03 PM, inside one hour: the time row moves on and the
    // count stays.
    for (int s = 0; s < 3; ++s) {
        now.AdvanceSeconds(1);
        plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0);
    }
    EXPECT_EQ(tray.GetRecomputeCount(), first);
    EXPECT_EQ(Rows()["Local Time"], "9:00:03 PM");

    now.AdvanceSeconds(3600);
    plat::SendMessage(&tray, WM_CLOCK_TICK, 0, 0);
    EXPECT_EQ(tray.GetRecomputeCount(), first + 1);

    // Another city in the same zone from the tray's own menu.
    tray.SetClock(host.GetClock(1));
    tray.m_bRecompute = 1;
    Paint();
    EXPECT_EQ(tray.GetRecomputeCount(), first + 2);
    // The third menu entry by clock order is Rome. It shares Berlin's offset, so neither hour nor
    // date changes, and the choice of city alone must cause the recompute, without the test
    // setting the flag.
    plat::SendMessage(&tray, WM_COMMAND, ID_CITY_MENU_FIRST + 2, 0);
    Paint();
    EXPECT_EQ(Rows()["City"], "Rome");
    EXPECT_EQ(tray.GetRecomputeCount(), first + 3);
}

TEST_F(MoreInformationTrayTest, AChosenDateShowsItsOwnZoneAbbreviationAndJulianDate)
{
    // Today is in winter; the clock holds an instant of June (daylight time).
    now.Set(At(2026, 12, 15, 12, 0).m_nTime);
    CTimeZone newYork = testsupport::NewYork();
    CCity city;
    city.m_strName = "Boston";
    city.m_SiteTime.Set(At(2026, 12, 15, 12, 0), &newYork, 42.36, -71.06);
    CDisplayClock display;
    display.Fix(At(2026, 6, 24, 16, 0));
    Make();
    CClock& clock = *host.GetClock(0);
    clock.SetCity(&city);
    clock.SetDisplayClock(&display);
    // With the fixed flag on, the face shows the instant held by the display clock and not the
    // present one. Offset, abbreviation and Julian date must all follow that June instant.
    clock.GetFace().SetFixedTime(1);
    tray.SetClock(&clock);
    tray.m_bRecompute = 1;
    Paint();
    auto rows = Rows();
    EXPECT_EQ(rows["Offset"], "UTC -4:00");
    EXPECT_EQ(rows["Time Zone"], "EDT");
    // 24 June 16:00 is nine days and four hours after the noon of 15 June, 2461207: 2461216 + 4/24
    // = 2461216.16667.
    EXPECT_EQ(rows["Julian Date"], "2461216.16667");
    // Running again, on today's clock.
    infotest::ReportClockChange(tray, clock, &city, 0);
    tray.m_bRecompute = 1;
    Paint();
    rows = Rows();
    EXPECT_EQ(rows["Offset"], "UTC -5:00");
    EXPECT_EQ(rows["Time Zone"], "EST");
    EXPECT_EQ(rows["Julian Date"], "2461390.00000");
}

TEST_F(MoreInformationTrayTest, LeapDayIsDaySixtyOfThreeHundredSixtySix)
{
    now.Set(At(2028, 2, 29, 3, 0).m_nTime);
    Make();
    Paint();
    // 31 days of January and 29 of February make 60. 3:00 UT is noon in Tokyo, still on the leap
    // day.
    EXPECT_EQ(Rows()["Day of Year"], "60 / 366");
}

TEST(MoreInformationTexts, OffsetAndDaylight)
{
    // The sign belongs to the whole offset. For -30 the hours are 0 and cannot carry it, so it has
    // to be written apart from them.
    const std::pair<int, const char*> offsets[] = {
        {-210, "UTC -3:30"}, {330, "UTC +5:30"}, {0, "UTC +0:00"}, {-600, "UTC -10:00"}, {345, "UTC +5:45"}, {-30, "UTC -0:30"}};
    for (const auto& o : offsets)
        EXPECT_EQ(CMoreInformationTray::OffsetText(o.first), o.second) << o.first;

    // The set at 0:30 bears the same date as the rise at 5:00. The plain difference is -4:30, and
    // a day more gives 19:30.
    const CTimePoint rise = At(2026, 6, 20, 5, 0), set = At(2026, 6, 20, 0, 30);
    EXPECT_EQ(CMoreInformationTray::DaylightText(rise, At(2026, 6, 20, 21, 15), 0, 0), "16:15 h:m");
    // A sunset after local midnight: one day longer than the plain difference.
    EXPECT_EQ(CMoreInformationTray::DaylightText(rise, set, 0, 0), "19:30 h:m");
    EXPECT_EQ(CMoreInformationTray::DaylightText(At(2026, 12, 20), At(2026, 12, 20), 0, RISESET_ALWAYS_BELOW),
              "0:00 h:m");
    EXPECT_EQ(CMoreInformationTray::WidestDegreesSample(), "179\xC2\xB0" "59'59\"W");
}

TEST_F(MoreInformationTrayTest, ButtonsAtTheBottomCentreAndTheirDialogs)
{
    Make(900, 150);
    // 450 - 165 = 285, so the buttons start at 285, 395 and 505, with 10 pixels between them.
    const int x = 900 / 2 - 165;
    const UINT ids[] = {ID_INFO_SOLAR_DATA, ID_INFO_LUNAR_DATA, ID_INFO_SPECIFIC_DATE};
    const char* labels[] = {"Solar Data", "Lunar Data", "Specific Date"};
    for (int k = 0; k < 3; ++k) {
        QPushButton* b = tray.Button(ids[k]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text().toStdString(), labels[k]);
        EXPECT_EQ(b->geometry(), QRect(x + 110 * k, 150 - 26, 100, 22));
        EXPECT_FALSE(b->isHidden());
        b->click();
    }
    // The clicks go from left to right, so Solar Data asks for 1007 and Lunar Data for 1006. The
    // dialogs get the tray's own clock, not the host's.
    EXPECT_EQ(host.dialogs, (std::vector<UINT>{1007, 1006, 1008}));
    EXPECT_EQ(host.dialogClock, &tray.GetClock());
}

TEST_F(MoreInformationTrayTest, WithoutTheDatePickerOnlyTwoButtons)
{
    // Set before Make, as the tray is built there. The third button must not exist at all, which
    // differs from being hidden.
    host.datePicker = FALSE;
    Make();
    EXPECT_NE(tray.Button(ID_INFO_SOLAR_DATA), nullptr);
    EXPECT_NE(tray.Button(ID_INFO_LUNAR_DATA), nullptr);
    EXPECT_EQ(tray.Button(ID_INFO_SPECIFIC_DATE), nullptr);
}

TEST_F(MoreInformationTrayTest, ANarrowTrayScrollsTheOverflowAndHidesItsButtonsWhileSliding)
{
    Make(400, 150);
    // Measuring the rows leaves the column width as the step; the next
    // layout scrolls by the whole overflow.
    EXPECT_EQ(tray.GetScrollStep(), tray.GetColumnWidth());
    EXPECT_EQ(tray.GetContentRect().right, tray.GetClock().GetRect().right + 3 * tray.GetColumnWidth());
    tray.RecalcLayout(CTray::kDirectLayout, 0, 0);
    const LONG contentWidth = tray.GetClock().GetRect().right + 3 * tray.GetColumnWidth() + 10;
    EXPECT_EQ(tray.GetContentRect().right, contentWidth);
    // The contents end 10 pixels past the third column, and the step is what doesn't fit in the
    // 400 pixels of the tray.
    EXPECT_EQ(tray.GetScrollStep(), contentWidth - 400);
    EXPECT_EQ(tray.GetContentRight(), contentWidth);
    EXPECT_GT(tray.GetLabelWidth(), 0);
    EXPECT_LT(tray.GetLabelWidth(), tray.GetColumnWidth());

    tray.OnBeginSlide();
    EXPECT_TRUE(tray.Button(ID_INFO_SOLAR_DATA)->isHidden());
    tray.SlideLeft(-1, nullptr);
    tray.ScrollContents(-tray.GetScrollStep());
    EXPECT_EQ(tray.GetScrollOffset(), 400 - contentWidth);
    EXPECT_FALSE(tray.Button(ID_INFO_SOLAR_DATA)->isHidden());
    // The buttons are centred on the tray and not on the scrolled contents: they stand at x 35
    // whatever the offset.
    EXPECT_EQ(tray.Button(ID_INFO_SOLAR_DATA)->geometry().topLeft(), QPoint(400 / 2 - 165, 150 - 26));

    // The fill shows at the offset: the far right is content, shadow coloured
    // below the columns.
    Paint();
    // Row 122 lies just above the buttons, which begin at 124.
    EXPECT_EQ(plat::FromQRgb(tray.Surface().pixel(399, 150 - 28)), GetSysColor(COLOR_BTNSHADOW));
}

TEST_F(MoreInformationTrayTest, ALongCityNameLeavesEveryColumnWithinReachOfTheArrows)
{
    // The name widens the clock's caption and every column far past the
    // tray: the arrows must still bring each column's start into view,
    // where stepping over the whole overflow at once showed the moon
    // column alone.
    PlacedCity longName("Taumatawhakatangihangakoauauotamateaturipukakapikimaungahoronukupokaiwhenuakitanatahu", 720,
                        -40.35, 176.55, 5);
    host.Add(&longName.city);
    Make(400, 150);
    tray.SetClock(host.GetClock(4));
    const int column = tray.GetColumnWidth();
    const LONG clockRight = tray.GetClock().GetRect().right;
    ASSERT_GT(column, 400);
    std::vector<bool> seen(3, false);
    // The bound ends the test if the arrow never brings the end of the contents into view.
    for (int step = 0; step < 100; ++step) {
        for (int k = 0; k < 3; ++k) {
            // Where the column starts on screen; the offset is negative once scrolled. A column
            // counts as seen when its first 200 pixels lie inside the tray.
            const LONG left = clockRight + k * column + tray.GetScrollOffset();
            if (left >= 0 && left + 200 <= 400)
                seen[static_cast<size_t>(k)] = true;
        }
        // Tested after the columns, so that the final position is looked at too before the loop
        // ends.
        if (tray.GetContentRight() <= 400)
            break;
        ASSERT_GT(clocktest::ClickRightArrow(tray), 0);
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, true, true}));
    // The last step ends at the end of the contents.
    EXPECT_EQ(tray.GetContentRight(), 400);
}

TEST_F(MoreInformationTrayTest, ClockChangesOfItsCityAreCopied)
{
    Make();
    CClock changed;
    infotest::MakeClock(changed, &tokyo.city);
    infotest::ReportClockChange(tray, changed, &tokyo.city, 1);
    EXPECT_EQ(tray.GetClock().GetFace().GetFixedTime(), 1);
    // A change reported for another city must leave both the city and the fixed flag of the tray's
    // clock as they were.
    infotest::ReportClockChange(tray, changed, &berlin.city, 0);
    EXPECT_EQ(tray.GetClock().GetCity(), &tokyo.city);
    EXPECT_EQ(tray.GetClock().GetFace().GetFixedTime(), 1);
}

TEST_F(MoreInformationTrayTest, AFixedDisplayTimeShowsTheHeldInstant)
{
    Make();
    CDisplayClock display;
    display.Fix(At(2026, 1, 1, 0, 30));
    tray.GetClock().SetDisplayClock(&display);
    tray.GetClock().GetFace().SetFixedTime(1);
    Paint();
    // 0:30 UT is 9:30 in Tokyo on 1 January, though the present time is in June.
    EXPECT_EQ(Rows()["Local Time"], "9:30:00 AM");
    EXPECT_EQ(Rows()["Day of Year"], "1 / 365");
}

TEST(CityMenuTest, SortedByNameWithEqualNamesInClockOrder)
{
    PlacedCity a("Tokyo", 540, 0, 0), b("Berlin", 60, 0, 0), c("Zurich", 60, 0, 0), d("Berlin", 60, 1, 1);
    infotest::Host host;
    // With no cities the menu still has one entry, greyed so that it can't be chosen.
    EXPECT_EQ(infotray::BuildCityMenu(&host).GetMenuItemCount(), 1);
    EXPECT_TRUE(infotray::BuildCityMenu(&host).GetItem(0).IsGrayed());
    for (PlacedCity* p : {&a, &b, &c, &d})
        host.Add(&p->city);
    const auto items = infotray::BuildCityMenu(&host);
    std::vector<std::pair<UINT, std::string>> got;
    for (const auto& i : items.Items())
        got.emplace_back(i.id, i.text);
    // The ids count from 32783 in clock order and stay with their city through the sort. The two
    // Berlins, added second and fourth, keep 32784 and 32786, so a choice finds the right one.
    const std::vector<std::pair<UINT, std::string>> want{
        {32784, "Berlin"}, {32786, "Berlin"}, {32783, "Tokyo"}, {32785, "Zurich"}};
    EXPECT_EQ(got, want);
}

}  // namespace
