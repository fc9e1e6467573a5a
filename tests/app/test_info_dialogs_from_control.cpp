// The More Information tray's buttons open their dialogs through the real
// control, each for the tray's clock.
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include "FakeNow.h"
#include "ScopedXdgDirs.h"
#include "app/control/ChronovistaCtrl.h"
#include "app/moreinfo/AnnualChartDialog.h"
#include "app/moreinfo/LunarInfoDialog.h"
#include "app/trays/MoreInformationTray.h"
#include "app/trays/TrayContainer.h"
#include "platform/ui/dialogs/runmodal.h"
#include "timecore/City.h"

namespace {

struct ControlFixture : ::testing::Test {
    testsupport::ScopedXdgDirs dirs;
    testsupport::FakeNow now;
    CWnd parent;
    std::unique_ptr<CChronovistaCtrl> ctrl;

    void SetUp() override
    {
        parent.Create(RECT{0, 0, 800, 600});
        ctrl = std::make_unique<CChronovistaCtrl>();
        ASSERT_TRUE(ctrl->Create(RECT{0, 0, 800, 600}, &parent, 1001));
        ASSERT_NE(Tray(), nullptr);
    }
    CMoreInformationTray* Tray() const
    {
        CTrayContainer* strip = ctrl->GetTrayContainer();
        return strip ? dynamic_cast<CMoreInformationTray*>(strip->GetTray(2)) : nullptr;
    }
    // Clicks the tray's button; gives the titles of the dialogs it opened.
    std::vector<std::string> Click(UINT button, const std::function<void(QDialog&)>& look = {})
    {
        std::vector<std::string> titles;
        plat::ScopedModalRunner runner([&](QDialog& d) {
            titles.push_back(d.windowTitle().toStdString());
            if (look)
                look(d);
            return IDCANCEL;
        });
        QPushButton* b = Tray()->Button(button);
        EXPECT_NE(b, nullptr);
        if (b)
            b->click();
        return titles;
    }
};

TEST_F(ControlFixture, LunarDataOpensTheLunarInformationForTheTraysClock)
{
    CClock* shown = nullptr;
    const auto titles = Click(ID_INFO_LUNAR_DATA, [&](QDialog& d) {
        auto& lunar = dynamic_cast<CLunarInfoDialog&>(d);
        shown = lunar.m_pClock;
        EXPECT_EQ(lunar.m_Panel.m_SiteTime.GetUTCTime().GetTime(), now.Get());
    });
    EXPECT_EQ(titles, std::vector<std::string>{"Lunar Information"});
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
    });
    EXPECT_EQ(titles, std::vector<std::string>{"Annual Sunrise/Sunset Chart For Seattle"});
    EXPECT_EQ(shown, &Tray()->GetClock());
}

}  // namespace
