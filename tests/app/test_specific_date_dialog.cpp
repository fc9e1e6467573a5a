// The specific date and time dialog through the real control: a chosen
// moment fixes the display (the tray's clock, its city's site time and the
// map's day and night), "Now" fixes it at the present, and every way out
// returns the program to the running present.
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include "app/clocks/Clock.h"
#include "app/moreinfo/AnnualChartDialog.h"
#include "app/moreinfo/DateTimeDialog.h"
#include "app/moreinfo/LunarInfoDialog.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/layers/TimeShadeLayer.h"
#include "tests/app/ClockTestSupport.h"
#include "tests/app/InfoControlFixture.h"
#include "timecore/City.h"

using clocktest::At;

namespace {

constexpr int64_t kHour = 36000000000LL;

class SpecificDateTest : public infotest::ControlFixture {
protected:
    CClock& Clock() { return Tray()->GetClock(); }
    CTimeShadeLayer* Shade() const
    {
        return static_cast<CTimeShadeLayer*>(ctrl->GetMapEngine()->FindLayer(MAPLAYER_TIMESHADE));
    }
    // Shows the city of the control's clock in the tray.
    void ShowCity(const std::string& name)
    {
        for (int i = 0; i < ctrl->GetClockCount(); ++i)
            if (ctrl->GetClock(i)->GetCity()->m_strName == name)
                Tray()->SetClock(ctrl->GetClock(i));
        ASSERT_EQ(Clock().GetCity()->m_strName, name);
    }
    // Opens the dialog from the tray; act runs while it is open and gives
    // how it ends; other dialogs go to nested.
    void Open(const std::function<int(CDateTimeDialog&)>& act,
              const std::function<void(QDialog&)>& nested = {})
    {
        const auto titles = Click(ID_INFO_SPECIFIC_DATE, [&](QDialog& d) {
            if (auto* dlg = dynamic_cast<CDateTimeDialog*>(&d))
                return act(*dlg);
            if (nested)
                nested(d);
            return IDCANCEL;
        });
        ASSERT_FALSE(titles.empty());
        EXPECT_EQ(titles.front(), "Display Info for Specific Date and Time");
    }
    // Picks as a user does: the change reaches the dialog's handler.
    static void PickDate(CDateTimeDialog& d, int y, int m, int day) { d.m_DatePicker->setDate(QDate(y, m, day)); }
    static void PickTime(CDateTimeDialog& d, int h, int m, int s) { d.m_TimePicker->setTime(QTime(h, m, s)); }
    // The display runs: the tray's clock and its city follow the present.
    void ExpectRunning()
    {
        EXPECT_EQ(Clock().GetFace().GetFixedTime(), 0);
        EXPECT_EQ(Shade()->m_bFixedTime, 0);
        EXPECT_EQ(ctrl->DisplayClock().Utc().GetTime(), now.Get());
    }
    void ExpectFixedAt(const CTimePoint& utc)
    {
        EXPECT_EQ(Clock().GetFace().GetFixedTime(), 1);
        EXPECT_EQ(ctrl->DisplayClock().Utc(), utc);
        EXPECT_EQ(Shade()->m_bFixedTime, 1);
        EXPECT_EQ(Shade()->m_FixedTime, utc);
    }
};

TEST_F(SpecificDateTest, OpensOnThePresentAndLeavesTheDisplayRunning)
{
    // The city's site time still holds the instant of loading.
    now.AdvanceSeconds(3 * 86400);
    CClock* shownClock = nullptr;
    Open([&](CDateTimeDialog& d) {
        shownClock = d.m_pClock;
        EXPECT_EQ(d.m_pDisplayClock, &ctrl->DisplayClock());
        EXPECT_EQ(d.m_pHost, static_cast<CInfoTrayHost*>(ctrl.get()));
        // Seattle, seven hours behind UTC in June.
        EXPECT_EQ(d.m_SiteTime.GetUTCTime().GetTime(), now.Get());
        EXPECT_EQ(d.m_DatePicker->date(), QDate(2026, 6, 18));
        EXPECT_EQ(d.m_TimePicker->time(), QTime(5, 0, 0));
        EXPECT_EQ(Clock().GetFace().GetFixedTime(), 0);
        return IDCANCEL;
    });
    EXPECT_EQ(shownClock, &Clock());
    ExpectRunning();
    now.AdvanceSeconds(90);
    EXPECT_EQ(Clock().GetClockTime().GetTime(), now.Get() - 7 * kHour);
}

// Digits typed into a field of the date make up its number, whatever the
// weekday before it does to the text's width; Left and Right step between
// the fields.
TEST_F(SpecificDateTest, TypedDigitsMakeUpTheFieldsNumber)
{
    struct Step {
        const char* keys;  // digits, '<' and '>' for Left and Right
        QDate shown;
    };
    struct Case {
        const char* name;
        QDate start;
        int field;  // in "dddd, d MMMM yyyy": 1 the day, 2 the month, 3 the year
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a day, a month, a year",
         QDate(2026, 12, 24),
         1,
         {{"12", QDate(2026, 12, 12)}, {">5", QDate(2026, 5, 12)}, {">2027", QDate(2027, 5, 12)},
          {"<<1", QDate(2027, 5, 1)}}},
        {"a day the month cannot have starts again", QDate(2026, 2, 10), 1,
         {{"3", QDate(2026, 2, 3)}, {"5", QDate(2026, 2, 5)}, {"4", QDate(2026, 2, 4)}}},
        {"a month too short for the day", QDate(2027, 1, 31), 2,
         {{"2", QDate(2027, 2, 28)}, {"1", QDate(2027, 1, 28)}, {"2", QDate(2027, 12, 28)}}},
        {"a year waits for its fourth digit", QDate(2026, 7, 4), 3,
         {{"202", QDate(2026, 7, 4)}, {"8", QDate(2028, 7, 4)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open([&](CDateTimeDialog& d) {
            d.show();
            // The long date of a locale that puts the weekday first, whose
            // width then changes with the date before the day.
            d.m_DatePicker->setDisplayFormat(QStringLiteral("dddd, d MMMM yyyy"));
            PickDate(d, c.start.year(), c.start.month(), c.start.day());
            d.m_DatePicker->setFocus();
            d.m_DatePicker->setCurrentSectionIndex(c.field);
            for (const Step& step : c.steps) {
                for (const char* k = step.keys; *k; ++k) {
                    const int key = *k == '<' ? Qt::Key_Left : *k == '>' ? Qt::Key_Right : Qt::Key_0 + (*k - '0');
                    const QString text = *k == '<' || *k == '>' ? QString() : QString(QChar(*k));
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
                    QApplication::sendEvent(d.m_DatePicker, &press);
                }
                const auto iso = [](const QDate& date) { return date.toString(Qt::ISODate).toStdString(); };
                EXPECT_EQ(iso(d.m_DatePicker->date()), iso(step.shown)) << step.keys;
                const SYSTEMTIME chosen = d.m_DisplayTime.GetAsSystemTime();
                EXPECT_EQ(iso(QDate(chosen.wYear, chosen.wMonth, chosen.wDay)), iso(step.shown)) << step.keys;
            }
            return IDOK;
        });
    }
}

// However the dialog is left after a change, the map and the tray return
// to the present.
TEST_F(SpecificDateTest, EveryWayOutReturnsToThePresent)
{
    const std::pair<const char*, std::function<void(CDateTimeDialog&)>> exits[] = {
        {"Close", [](CDateTimeDialog& d) { d.GetDlgItemAs<QPushButton>(IDOK)->click(); }},
        {"Escape",
         [](CDateTimeDialog& d) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&d, &escape);
         }},
        {"close box", [](CDateTimeDialog& d) { d.close(); }},
    };
    for (const auto& way : exits) {
        SCOPED_TRACE(way.first);
        const auto& leave = way.second;
        Open([&](CDateTimeDialog& d) {
            d.show();
            PickDate(d, 2027, 1, 10);
            ExpectFixedAt(At(2027, 1, 10, 13));  // 05:00 PST
            leave(d);
            EXPECT_NE(d.EndResult(), 0);
            return d.EndResult() == IDOK ? IDOK : IDCANCEL;
        });
        ExpectRunning();
    }
}

TEST_F(SpecificDateTest, ChosenMomentInLondonsGapHour)
{
    ShowCity("London");
    CSiteTime expected = Clock().GetCity()->m_SiteTime;
    CTimePoint gap;
    gap.SetDate(2026, 3, 29).SetTime(1, 30, 0, 0);  // the hour the clocks skip
    expected.SetLocalTime(gap);
    Open([&](CDateTimeDialog& d) {
        PickDate(d, 2026, 3, 29);
        PickTime(d, 1, 30, 0);
        // The zone's rules decide the instant; the picker keeps the choice.
        EXPECT_EQ(d.m_SiteTime.GetUTCTime(), expected.GetUTCTime());
        EXPECT_EQ(d.m_DisplayTime, expected.GetLocalTime());
        EXPECT_EQ(d.m_TimePicker->time(), QTime(1, 30, 0));
        EXPECT_EQ(d.m_DatePicker->date(), QDate(2026, 3, 29));
        ExpectFixedAt(expected.GetUTCTime());
        EXPECT_EQ(Clock().GetClockTime(), expected.GetLocalTime());
        return IDOK;
    });
    ExpectRunning();
}

// "Now" fixes the display at the present: it does not advance while the
// dialog is open, however the clock moves and the control ticks.
TEST_F(SpecificDateTest, NowHoldsThePresentUntilTheDialogCloses)
{
    Open([&](CDateTimeDialog& d) {
        PickDate(d, 2030, 2, 3);
        now.AdvanceSeconds(3600);
        const int64_t pressed = now.Get();
        d.GetDlgItemAs<QPushButton>(IDC_DATETIME_NOW)->click();
        EXPECT_EQ(d.m_DatePicker->date(), QDate(2026, 6, 15));
        EXPECT_EQ(d.m_TimePicker->time(), QTime(6, 0, 0));
        ExpectFixedAt(CTimePoint(pressed));
        for (int i = 0; i < 3; ++i) {
            now.AdvanceSeconds(61);
            plat::SendMessage(ctrl.get(), WM_TIMER, 1, 0);
        }
        ExpectFixedAt(CTimePoint(pressed));
        EXPECT_EQ(Clock().GetClockTime().GetTime(), pressed - 7 * kHour);
        return IDOK;
    });
    ExpectRunning();
}

// The chart and the lunar information opened from the dialog describe the
// chosen moment.
TEST_F(SpecificDateTest, SolarAndLunarDataDescribeTheChosenMoment)
{
    CTimePoint chart, lunar;
    Open(
        [&](CDateTimeDialog& d) {
            PickDate(d, 2028, 3, 10);
            d.GetDlgItemAs<QPushButton>(IDC_DATETIME_SOLAR)->click();
            d.GetDlgItemAs<QPushButton>(IDC_DATETIME_LUNAR)->click();
            return IDOK;
        },
        [&](QDialog& nested) {
            if (auto* c = dynamic_cast<CAnnualChartDialog*>(&nested))
                chart = c->m_Chart.m_SiteTime.GetUTCTime();
            if (auto* l = dynamic_cast<CLunarInfoDialog*>(&nested))
                lunar = l->m_Panel.m_SiteTime.GetUTCTime();
        });
    EXPECT_EQ(chart, At(2028, 3, 10, 13));  // 05:00 PST
    EXPECT_EQ(lunar, At(2028, 3, 10, 13));
    ExpectRunning();
}

// The map's day and night follow the chosen moment: at noon UTC the Sahara
// lies in the sun, at midnight in the dark; closing brings the sun back.
TEST_F(SpecificDateTest, MapShadeShowsTheChosenInstant)
{
    auto* map = dynamic_cast<CWnd*>(ctrl->GetMapEngine()->GetWindow());
    ASSERT_NE(map, nullptr);
    auto brightness = [&] {
        map->Invalidate();
        map->UpdateWindow();
        POINT pt;
        ctrl->GetMapEngine()->GeoToClient(10.0, 20.0, &pt);
        const QRgb c = map->Surface().pixel(pt.x, pt.y);
        return qRed(c) + qGreen(c) + qBlue(c);
    };
    const int noon = brightness();
    EXPECT_GT(noon, 150);
    Open([&](CDateTimeDialog& d) {
        PickTime(d, 17, 0, 0);  // 17:00 PDT in Seattle: midnight UTC
        ExpectFixedAt(At(2026, 6, 16, 0));
        EXPECT_LT(brightness(), noon / 3);
        return IDOK;
    });
    EXPECT_GT(brightness(), 150);
}

}  // namespace
