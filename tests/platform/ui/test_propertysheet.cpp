// Property sheets through the dialog runner: pages built on first show,
// refusal to leave a bad page, the Apply button following the modified
// flags, OK and Cancel.
#include <memory>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <gtest/gtest.h>

#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"

namespace {

// The pages share this id; each looks it up among its own controls.
constexpr int IDC_VALUE = 1001;

// A page with one integer edit; a change of the text marks it modified.
class NumberPage : public CPropertyPage {
public:
    // The log is borrowed and shared by the pages of a sheet, so their calls appear in one common
    // order.
    NumberPage(const std::string& caption, std::vector<std::string>* log)
        : CPropertyPage(120, 60, caption), m_pLog(log)
    {
    }
    int m_nValue = 1;
    // Looks the control up on each call. It is there once the page has been built, so tests call
    // this for pages already shown.
    QLineEdit* Edit() const { return GetDlgItemAs<QLineEdit>(IDC_VALUE); }

    BOOL OnInitDialog() override
    {
        Log("init");
        // Has to come before the connection: the base class shows the members in the controls, as
        // in MFC, and a handler connected earlier would hear that first change as an edit.
        CPropertyPage::OnInitDialog();
        // Like an EN_CHANGE handler: any change of the text, by code too.
        QObject::connect(Edit(), &QLineEdit::textChanged, [this] { SetModified(TRUE); });
        return TRUE;
    }
    BOOL OnSetActive() override
    {
        Log("set");
        return CPropertyPage::OnSetActive();
    }
    BOOL OnKillActive() override
    {
        // Logged before the base class validates, so a refused attempt to leave the page is in the
        // log as well.
        Log("kill");
        return CPropertyPage::OnKillActive();
    }
    void OnOK() override { Log("ok"); }
    void OnCancel() override { Log("cancel"); }

protected:
    void BuildControls(plat::DialogTemplate& t) override { t.Add(IDC_VALUE, 7, 7, 40, 14, new QLineEdit); }
    // One function for both directions: it fills the edit from m_nValue and reads it back. The
    // range check follows the exchange of its own control, as MFC requires, so that a failure puts
    // the focus on the right edit. Values 1 to 9 pass.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_VALUE, m_nValue);
        DDV_MinMaxInt(pDX, m_nValue, 1, 9);
    }

private:
    void Log(const char* what) { m_pLog->push_back(GetCaption() + ":" + what); }
    std::vector<std::string>* m_pLog;
};

class TestSheet : public CPropertySheet {
public:
    TestSheet() : CPropertySheet("Test Sheet")
    {
        AddPage(&first);
        AddPage(&second);
        AddPage(&third);
    }
    // Declared before the pages, which keep a pointer to it: members are built in this order and
    // destroyed in reverse, so the log outlives them.
    std::vector<std::string> log;
    NumberPage first{"One", &log};
    NumberPage second{"Two", &log};
    NumberPage third{"Three", &log};
};

class PropertySheet : public ::testing::Test {
protected:
    // Has to stand before scopedSink, which is initialised from it. The tests read the boxes of
    // refused validation here.
    std::shared_ptr<plat::RecordingSink> sink = std::make_shared<plat::RecordingSink>();
    plat::ScopedMessageSink scopedSink{sink};
};

// Setting the text fires textChanged, so this marks the page modified just as typing would.
void Type(NumberPage& page, const char* text)
{
    page.Edit()->setText(text);
}

TEST_F(PropertySheet, PagesAreBuiltWhenFirstShownAndOkCommitsTheShownOnes)
{
    TestSheet sheet;
    sheet.first.m_nValue = 3;
    sheet.second.m_nValue = 4;
    sheet.third.m_nValue = 5;
    // The lambda runs in place of the dialog's event loop, and its result is the button taken to
    // be pressed. Checks on the open sheet therefore belong inside it, and checks on the outcome
    // after DoModal.
    plat::ScopedModalRunner runner([&](QDialog&) {
        EXPECT_TRUE(sheet.first.WasShown());
        EXPECT_FALSE(sheet.second.WasShown());
        EXPECT_EQ(sheet.first.Edit()->text(), "3");
        // Leaving page one validates it and writes its edit to the member; only then is page two
        // built.
        EXPECT_TRUE(sheet.SetActivePage(1));
        EXPECT_EQ(sheet.GetActivePage(), &sheet.second);
        Type(sheet.second, "8");
        return IDOK;
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(sheet.second.m_nValue, 8);
    EXPECT_FALSE(sheet.third.WasShown());
    EXPECT_EQ(sheet.third.m_nValue, 5);
    // Opening gives init and set for One, the page change gives kill for One and init and set for
    // Two, and OK gives kill for the active page and ok for both. Three was never shown and is
    // missing; its member keeps the 5.
    const std::vector<std::string> expected = {"One:init", "One:set", "One:kill", "Two:init", "Two:set",
                                               "Two:kill", "One:ok",  "Two:ok"};
    EXPECT_EQ(sheet.log, expected);
}

TEST_F(PropertySheet, ApplyFollowsTheModifiedFlags)
{
    TestSheet sheet;
    plat::ScopedModalRunner runner([&](QDialog&) {
        // Showing the members set the edit's text: no change for Apply.
        EXPECT_FALSE(sheet.IsApplyEnabled());
        sheet.third.SetModified(TRUE);  // never shown: ignored
        EXPECT_FALSE(sheet.IsApplyEnabled());
        // Building a page and filling its edit must not count as a change by the user.
        sheet.SetActivePage(1);
        EXPECT_FALSE(sheet.IsApplyEnabled());
        sheet.SetActivePage(0);
        Type(sheet.first, "6");
        EXPECT_TRUE(sheet.IsApplyEnabled());
        sheet.log.clear();
        sheet.PressApply();
        EXPECT_FALSE(sheet.IsApplyEnabled());
        EXPECT_FALSE(sheet.first.IsModified());
        EXPECT_EQ(sheet.first.m_nValue, 6);
        // Apply first asks the active page to let go, then commits the pages shown so far, changed
        // or not, and at last makes the active page active again, since the sheet stays open.
        EXPECT_EQ(sheet.log, (std::vector<std::string>{"One:kill", "One:ok", "Two:ok", "One:set"}));
        sheet.log.clear();
        sheet.PressApply();  // disabled: nothing happens
        EXPECT_TRUE(sheet.log.empty());
        return IDCANCEL;
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // Cancel reaches the pages that were shown and asks none to validate: there is no kill entry.
    EXPECT_EQ(sheet.log, (std::vector<std::string>{"One:cancel", "Two:cancel"}));
}

// An edit whose change notice is connected before the members are shown.
class NoticingPage : public CPropertyPage {
public:
    explicit NoticingPage(bool countShowing) : CPropertyPage(120, 60, "Noticing")
    {
        // Chooses whether changes made while the members are being shown set the modified flag.
        CountChangesWhileShowing(countShowing);
    }
    int m_nValue = 3;

protected:
    void BuildControls(plat::DialogTemplate& t) override
    {
        auto* edit = t.Add(IDC_VALUE, 7, 7, 40, 14, new QLineEdit);
        // Connected while the controls are being built, so the handler hears the edit go from
        // empty to 3 when the member is first shown.
        QObject::connect(edit, &QLineEdit::textChanged, [this] { SetModified(TRUE); });
    }
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_VALUE, m_nValue); }
};

TEST_F(PropertySheet, APageMayCountTheChangesThatShowingItsMembersCauses)
{
    for (bool count : {false, true}) {
        std::vector<std::string> log;
        CPropertySheet sheet("Noticing");
        NoticingPage page(count);
        // Stands first, so the sheet opens on it and the noticing page is not built until
        // SetActivePage(1). Apply can thus be seen before and after.
        NumberPage other("Other", &log);
        sheet.AddPage(&other);
        sheet.AddPage(&page);
        plat::ScopedModalRunner runner([&](QDialog&) {
            EXPECT_FALSE(sheet.IsApplyEnabled());
            // The edit, empty until shown, reports the text the exchange put there.
            sheet.SetActivePage(1);
            EXPECT_EQ(page.IsModified(), count ? TRUE : FALSE);
            EXPECT_EQ(sheet.IsApplyEnabled(), count);
            return IDCANCEL;
        });
        sheet.DoModal();
    }
}

TEST_F(PropertySheet, APageThatFailsValidationKeepsTheUserAndTheFocus)
{
    TestSheet sheet;
    plat::ScopedModalRunner runner([&](QDialog&) {
        // 12 lies outside 1 to 9, so each attempt to leave or commit the page fails and shows one
        // box.
        Type(sheet.first, "12");
        EXPECT_FALSE(sheet.SetActivePage(2));
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_FALSE(sheet.third.WasShown());
        EXPECT_EQ(sheet.focusWidget(), sheet.first.Edit());
        // A click on the tab is refused the same way.
        sheet.findChild<QTabBar*>()->setCurrentIndex(1);
        EXPECT_EQ(sheet.GetActiveIndex(), 0);
        EXPECT_EQ(sheet.findChild<QTabBar*>()->currentIndex(), 0);
        return IDOK;  // OK refuses too
    });
    // The refused OK does not end the dialog with IDOK. The run is over when the lambda returns,
    // and the result is then IDCANCEL.
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // One box each for SetActivePage, the click on the tab and OK.
    ASSERT_EQ(sink->boxes.size(), 3u);
    for (const auto& box : sink->boxes)
        EXPECT_EQ(box.text, "Please enter an integer between 1 and 9.");
    EXPECT_FALSE(sheet.log.empty());
    // The refused OK stopped at the kill entry, so no page was told to commit.
    EXPECT_NE(sheet.log.back(), "One:ok");
}

TEST_F(PropertySheet, CancelLeavesEveryPageMemberAsItWas)
{
    TestSheet sheet;
    sheet.second.m_nValue = 2;
    plat::ScopedModalRunner runner([&](QDialog&) {
        Type(sheet.first, "7");
        sheet.SetActivePage(1);  // commits page one into its member...
        Type(sheet.second, "9");
        return IDCANCEL;
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
    // ...as the framework does; a caller reads the members only after IDOK.
    EXPECT_EQ(sheet.second.m_nValue, 2);
    EXPECT_EQ(sheet.log.back(), "Two:cancel");
}

TEST_F(PropertySheet, TheActivePageIsKeptForTheNextOpening)
{
    TestSheet sheet;
    // Called before the sheet is open, this just chooses the page to start on; page one is then
    // not built at all.
    sheet.SetActivePage(2);
    plat::ScopedModalRunner opensOnThree([&](QDialog&) {
        EXPECT_EQ(sheet.GetActivePage(), &sheet.third);
        EXPECT_FALSE(sheet.first.WasShown());
        sheet.SetActivePage(1);
        return IDOK;
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    // Made while the first runner is still in scope; the newer one answers the next DoModal.
    plat::ScopedModalRunner opensOnTwo([&](QDialog&) {
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        return IDCANCEL;
    });
    sheet.DoModal();
}

TEST_F(PropertySheet, OverriddenApplyCommitsOnlyTheActivePage)
{
    // The shape of a sheet whose Apply only commits the visible page and
    // tells its owner.
    class NotifyingSheet : public TestSheet {
    public:
        int notices = 0;
        void OnApplyNow() override
        {
            // Reads the edit into the member directly, without the OnKillActive and OnOK calls of
            // the standard Apply.
            GetActivePage()->UpdateData(TRUE);
            ++notices;
            // Clears the flag on all the pages, shown or not; Apply goes grey once none of them is
            // modified.
            for (int i = 0; i < GetPageCount(); ++i)
                GetPage(i)->SetModified(FALSE);
        }
    } sheet;
    plat::ScopedModalRunner runner([&](QDialog&) {
        Type(sheet.first, "4");
        sheet.PressApply();
        EXPECT_EQ(sheet.notices, 1);
        EXPECT_EQ(sheet.first.m_nValue, 4);
        EXPECT_FALSE(sheet.IsApplyEnabled());
        return IDCANCEL;
    });
    sheet.DoModal();
}

}  // namespace
