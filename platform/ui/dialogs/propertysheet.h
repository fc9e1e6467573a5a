// Property sheets: a modal dialog of tabbed pages with OK, Cancel and Apply.
//
// How a sheet and its pages use it:
//
//   class CPPGGrid : public CPropertyPage {
//   public:
//       CPPGGrid() : CPropertyPage(195, 127, "Graticule") {}   // size in dialog units, tab caption
//       BOOL m_bNumbers = FALSE;
//   protected:
//       void BuildControls(plat::DialogTemplate& t) override;   // first time the tab shows
//       void DoDataExchange(CDataExchange* pDX) override { DDX_Check(pDX, 1091, m_bNumbers); }
//       // a handler that changes something: SetModified(TRUE) enables Apply
//   };
//   class CGridScaleProperties : public CPropertySheet {
//       CPPGGrid m_GridPage;                                      // pages are members
//   public:
//       CGridScaleProperties(QWidget* parent) : CPropertySheet("Graticule / Scale Properties", parent)
//       { AddPage(&m_GridPage); }
//   };
//   sheet.m_GridPage.m_bNumbers = ...;  if (sheet.DoModal() == IDOK) read the page members;
//
// The framework's order of events, which pages may override:
// - A page's controls are built, and OnInitDialog shows its members
//   (UpdateData(FALSE)), only when its tab is first shown; WasShown() tells
//   whether that happened. A page never shown keeps exactly the members it
//   was given, and ignores SetModified. Change notices that showing the
//   members causes (an edit's text set by OnInitDialog or OnSetActive) do
//   not mark the page modified, unless the page asked for Windows' own
//   rule (CountChangesWhileShowing): then a single-line edit filled by the
//   exchange reports its change, and the page shows modified at once.
// - OnSetActive runs each time the page becomes the current tab (after the
//   first time it shows the members again); OnKillActive (default:
//   UpdateData(TRUE)) runs when the user leaves it, and FALSE keeps the user
//   on that page with the focus on the failing control.
// - OK: the current page's OnKillActive, then OnApply (default: OnOK) of
//   every page that was shown, in page order; any FALSE keeps the sheet open.
//   Cancel: OnReset (default: OnCancel) of the shown pages; no exchange.
// - Apply (button id ID_APPLY_NOW, 12321) is enabled while a shown page is
//   modified. Its command, OnApplyNow, by default runs the OK path's page
//   work without closing and clears every page's modified flag; a sheet may
//   override it (commit only the current page, notify the owner, ...).
// - The current page is kept: a second DoModal opens on the page that was
//   current when the sheet last closed (or on SetActivePage's choice).
// Under a test runner (plat::RunModal) the runner may call SetActivePage,
// set controls, press Apply (PressApply), and answer IDOK (the OK path runs)
// or IDCANCEL.
#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "platform/ui/dialogs/dialog.h"

class QPushButton;
class QStackedWidget;
class QTabBar;
class CPropertySheet;
class CWizard;

constexpr int ID_APPLY_NOW = 12321;

class CPropertyPage : public QWidget, public CDialogHost {
public:
    CPropertyPage(int cxDlu, int cyDlu, const std::string& caption);
    ~CPropertyPage() override;

    const std::string& GetCaption() const { return m_strCaption; }
    // The page's controls exist: its tab was shown at least once.
    bool WasShown() const { return ControlsBuilt(); }

    // Enables the sheet's Apply button while any shown page is modified.
    // Ignored by a page that was never shown.
    void SetModified(BOOL bChanged = TRUE);
    BOOL IsModified() const { return m_bModified; }
    // Change notices caused by showing the members count as changes (see
    // the header comment); call before the page is first shown.
    void CountChangesWhileShowing(bool on = true) { m_bCountShowingChanges = on; }

    // The sheet or wizard hosting the page (nullptr for the other kind).
    CPropertySheet* GetSheet() const { return m_pSheet; }
    CWizard* GetWizard() const { return m_pWizard; }

    virtual BOOL OnInitDialog();
    virtual BOOL OnSetActive();
    virtual BOOL OnKillActive();
    virtual BOOL OnApply();
    virtual void OnReset();
    virtual void OnOK();
    virtual void OnCancel();

    // Wizard pages (CWizard): Next and Back answer 0 to go on to the next or
    // previous page in order, a page id to go to that page, -1 to stay;
    // Finish answers TRUE to close the wizard with IDOK.
    virtual LRESULT OnWizardNext();
    virtual LRESULT OnWizardBack();
    virtual BOOL OnWizardFinish();

private:
    friend class CPropertySheet;
    friend class CWizard;
    // Builds the controls and runs OnInitDialog the first time.
    void CreatePage();
    // The OnSetActive the framework calls (first time shows nothing more).
    BOOL Activate();

    std::string m_strCaption;
    BOOL m_bModified = FALSE;
    bool m_bFirstSetActive = true;
    bool m_bShowing = false;
    bool m_bCountShowingChanges = false;
    CPropertySheet* m_pSheet = nullptr;
    CWizard* m_pWizard = nullptr;
};

class CPropertySheet : public CDialog {
public:
    explicit CPropertySheet(const std::string& caption, QWidget* parent = nullptr, UINT selectPage = 0);
    ~CPropertySheet() override;

    // Pages are not owned; they must outlive the sheet's use of them.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetPageIndex(const CPropertyPage* page) const;

    // While the sheet runs, switching goes through the current page's
    // OnKillActive and gives FALSE when that refuses; before, it chooses
    // the page the sheet opens on.
    BOOL SetActivePage(int index);
    BOOL SetActivePage(CPropertyPage* page);
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;

    // Hides the Apply button (before DoModal).
    void SetApplyButton(bool shown) { m_bApplyShown = shown; }
    // The Apply button as a user presses it (it does nothing while disabled).
    void PressApply();
    bool IsApplyEnabled() const;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Apply: see the header comment.
    virtual void OnApplyNow();

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void PrepareModal() override;

private:
    friend class CPropertyPage;
    void UpdateApplyButton();
    void OnTabChanged(int index);
    bool ActivatePage(int index);
    // OnApply of the shown pages; false (with that page made current) when
    // one refuses.
    bool ApplyShownPages();

    std::vector<QPointer<CPropertyPage>> m_pages;
    int m_nStartPage = 0;
    int m_nActive = -1;
    bool m_bRunning = false;
    bool m_bApplyShown = true;
    QTabBar* m_pTabs = nullptr;
    QStackedWidget* m_pStack = nullptr;
    QPushButton* m_pApply = nullptr;
};
