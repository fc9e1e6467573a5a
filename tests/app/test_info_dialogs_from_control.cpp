// The More Information tray's buttons open their dialogs through the real
// control, each for the tray's clock.
#include <string>
#include <vector>

#include "app/moreinfo/AnnualChartDialog.h"
#include "app/moreinfo/LunarInfoDialog.h"
#include "tests/app/InfoControlFixture.h"
#include "timecore/City.h"

namespace {

using infotest::ControlFixture;

TEST_F(ControlFixture, LunarDataOpensTheLunarInformationForTheTraysClock)
{
    CClock* shown = nullptr;
    // The dialog exists only while the callback runs, so its site time is checked there. Only the
    // clock pointer is carried out, for comparison afterwards.
    const auto titles = Click(ID_INFO_LUNAR_DATA, [&](QDialog& d) {
        auto& lunar = dynamic_cast<CLunarInfoDialog&>(d);
        shown = lunar.m_pClock;
        EXPECT_EQ(lunar.m_Panel.m_SiteTime.GetUTCTime().GetTime(), now.Get());
        return IDCANCEL;
    });
    // Comparing with a one-element list also demands that the click opened exactly one dialog.
    EXPECT_EQ(titles, std::vector<std::string>{"Lunar Information"});
    // Addresses are compared, so a copy of the clock with equal contents would fail.
    EXPECT_EQ(shown, &Tray()->GetClock());
    EXPECT_EQ(shown->GetCity()->m_strName, "Seattle");
}

TEST_F(ControlFixture, SolarDataOpensTheAnnualChartForTheTraysClock)
{
    CClock* shown = nullptr;
    const auto titles = Click(ID_INFO_SOLAR_DATA, [&](QDialog& d) {
        auto& chart = dynamic_cast<CAnnualChartDialog&>(d);
        shown = chart.m_pClock;
        EXPECT_EQ(chart.m_Chart.m_SiteTime.GetUTCTime().GetTime(), now.Get());
        return IDCANCEL;
    });
    // The caption carries the city's name, so this also shows that the chart was titled for the
    // tray's city.
    EXPECT_EQ(titles, std::vector<std::string>{"Annual Sunrise/Sunset Chart For Seattle"});
    EXPECT_EQ(shown, &Tray()->GetClock());
}

}  // namespace
