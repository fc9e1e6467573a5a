// Wizards: pages steer Back, Next and Finish, may skip pages and refuse to
// finish.
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/dialogs/wizard.h"

namespace {

// A page that answers with scripted values and records its arrivals.
class StepPage : public CPropertyPage {
public:
    StepPage(const std::string& name, DWORD buttons, std::vector<std::string>* log)
        : CPropertyPage(100, 60, name), m_dwButtons(buttons), m_pLog(log)
    {
    }
    // For both answers 0 goes to the neighbouring page, -1 stays, and a page id jumps to that
    // page. Tests may change them while the wizard runs, as they are read at each press.
    LRESULT next = 0;
    LRESULT back = 0;
    BOOL finish = TRUE;
    BOOL OnSetActive() override
    {
        // One entry per arrival, so a page visited twice is logged twice.
        m_pLog->push_back(GetCaption());
        // The buttons belong to the wizard and are shared by its pages, so each page sets them
        // anew when it becomes active.
        GetWizard()->SetWizardButtons(m_dwButtons);
        return CPropertyPage::OnSetActive();
    }
    LRESULT OnWizardNext() override { return next; }
    void BuildControls(plat::DialogTemplate& t) override { t.Add(1000, 7, 7, 80, 8, new QLabel("Choose:")); }
    LRESULT OnWizardBack() override { return back; }
    BOOL OnWizardFinish() override { return finish; }

private:
    DWORD m_dwButtons;
    std::vector<std::string>* m_pLog;
};

// The log comes first because the pages take its address, and the wizard last, so that it is
// destroyed before the pages it was given by pointer.
struct Assistant {
    std::vector<std::string> log;
    StepPage country{"country", PSWIZB_NEXT | PSWIZB_DISABLEDFINISH, &log};
    StepPage state{"state", PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH, &log};
    StepPage zone{"zone", PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_DISABLEDFINISH, &log};
    StepPage name{"name", PSWIZB_BACK | PSWIZB_FINISH, &log};
    CWizard wizard{"New City Assistant"};
    Assistant()
    {
        // The order of these calls sets the page order, not the ids: 215 comes before 212.
        wizard.AddPage(&country, 211);
        wizard.AddPage(&state, 215);
        wizard.AddPage(&zone, 212);
        wizard.AddPage(&name, 213);
    }
};

TEST(Wizard, PagesGoInOrderAndJumpWhereTheyAnswer)
{
    Assistant a;
    a.country.next = 212;  // no states: straight to the zones
    a.zone.back = 211;
    // The function runs inside DoModal in place of a user, so the runner has to be in place before
    // DoModal is called.
    plat::ScopedModalRunner runner([&](QDialog&) {
        EXPECT_EQ(a.wizard.GetActiveId(), 211);
        EXPECT_FALSE(a.wizard.PressBack());  // not offered on the first page
        // PSWIZB_DISABLEDFINISH shows the button without letting it be pressed.
        EXPECT_FALSE(a.wizard.PressFinish());
        EXPECT_TRUE(a.wizard.PressNext());
        EXPECT_EQ(a.wizard.GetActiveId(), 212);
        EXPECT_FALSE(a.state.WasShown());
        // Back follows the zone page's own answer, 211; by page order it would lead to the state
        // page, which was passed over.
        EXPECT_TRUE(a.wizard.PressBack());
        EXPECT_EQ(a.wizard.GetActiveId(), 211);
        // With 0 the page order applies again, so Next now leads to 215.
        a.country.next = 0;
        EXPECT_TRUE(a.wizard.PressNext());
        EXPECT_EQ(a.wizard.GetActiveId(), 215);
        EXPECT_TRUE(a.wizard.PressNext());
        EXPECT_TRUE(a.wizard.PressNext());
        EXPECT_EQ(a.wizard.GetActiveId(), 213);
        EXPECT_FALSE(a.wizard.PressNext());  // the name page offers no Next
        EXPECT_TRUE(a.wizard.PressFinish());
        return IDOK;
    });
    EXPECT_EQ(a.wizard.DoModal(), IDOK);
    const std::vector<std::string> expected = {"country", "zone", "country", "state", "zone", "name"};
    EXPECT_EQ(a.log, expected);
}

TEST(Wizard, APageBuiltOnArrivalShowsItsControls)
{
    Assistant a;
    plat::ScopedModalRunner runner([&](QDialog& d) {
        // A control counts as visible only when its ancestors are shown, so the dialog must really
        // be on screen for the check of control 1000.
        d.show();
        EXPECT_TRUE(a.wizard.PressNext());
        EXPECT_TRUE(a.state.GetDlgItem(1000)->isVisible());
        d.hide();
        return IDCANCEL;
    });
    a.wizard.DoModal();
}

TEST(Wizard, ButtonsFollowThePage)
{
    Assistant a;
    plat::ScopedModalRunner runner([&](QDialog&) {
        // Back, Next and Finish are the wizard's three custom buttons, in that order.
        QAbstractButton* back = a.wizard.button(QWizard::CustomButton1);
        QAbstractButton* next = a.wizard.button(QWizard::CustomButton2);
        QAbstractButton* finish = a.wizard.button(QWizard::CustomButton3);
        EXPECT_EQ(back->text(), "< &Back");
        EXPECT_EQ(next->text(), "&Next >");
        EXPECT_EQ(finish->text(), "Finish");
        EXPECT_FALSE(back->isEnabled());
        EXPECT_TRUE(next->isEnabled());
        EXPECT_FALSE(finish->isEnabled());
        // Finish is greyed on the first page but keeps its place.
        EXPECT_FALSE(finish->isHidden());
        // Jumps straight to the name page, the one with Finish enabled and no Next.
        a.country.next = 213;
        a.wizard.PressNext();
        EXPECT_TRUE(back->isEnabled());
        EXPECT_FALSE(next->isEnabled());
        EXPECT_TRUE(finish->isEnabled());
        return IDCANCEL;
    });
    EXPECT_EQ(a.wizard.DoModal(), IDCANCEL);
}

TEST(Wizard, APageCanStayOrRefuseToFinish)
{
    Assistant a;
    a.country.next = -1;
    a.name.finish = FALSE;
    plat::ScopedModalRunner runner([&](QDialog&) {
        // An answer of -1 makes the press report FALSE and keeps the page.
        EXPECT_FALSE(a.wizard.PressNext());
        EXPECT_EQ(a.wizard.GetActiveId(), 211);
        a.country.next = 213;
        a.wizard.PressNext();
        a.name.back = -1;
        EXPECT_FALSE(a.wizard.PressBack());
        EXPECT_FALSE(a.wizard.PressFinish());
        EXPECT_EQ(a.wizard.GetActiveId(), 213);
        // Although the function answers IDOK, the page still refuses to finish, so DoModal comes
        // back with IDCANCEL.
        return IDOK;  // the Finish path runs and is refused again
    });
    EXPECT_EQ(a.wizard.DoModal(), IDCANCEL);
}

}  // namespace
