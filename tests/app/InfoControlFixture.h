// The real world-clock control offscreen, with temporary folders and a
// fake clock, for the dialogs behind the More Information tray's buttons.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/control/ChronovistaCtrl.h"
#include "app/trays/MoreInformationTray.h"
#include "app/widgets/TrayContainer.h"
#include "platform/ui/dialogs/runmodal.h"
#include "tests/support/FakeNow.h"
#include "tests/support/ScopedXdgDirs.h"

namespace infotest {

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
    // Clicks the tray's button with a runner that hands every dialog to
    // act, which gives how it ends (IDCANCEL without act). Gives the titles
    // of the dialogs opened, nested ones too.
    std::vector<std::string> Click(UINT button, const std::function<int(QDialog&)>& act = {})
    {
        std::vector<std::string> titles;
        plat::ScopedModalRunner runner([&](QDialog& d) {
            titles.push_back(d.windowTitle().toStdString());
            return act ? act(d) : IDCANCEL;
        });
        QPushButton* b = Tray()->Button(button);
        EXPECT_NE(b, nullptr);
        if (b)
            b->click();
        return titles;
    }
};

}  // namespace infotest
