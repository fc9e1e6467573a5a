// Wizards: a QWizard (classic style, application-modal) whose pages are
// property pages that steer Back, Next and Finish themselves.
//
// How a wizard uses it:
//
//   class CCountryPage : public CPropertyPage {
//       BOOL OnSetActive() override
//       {
//           GetWizard()->SetWizardButtons(PSWIZB_NEXT | PSWIZB_DISABLEDFINISH);
//           return CPropertyPage::OnSetActive();
//       }
//       LRESULT OnWizardNext() override { return skipStates ? 212 : 0; }  // 0: next in order
//   };
//   CWizard wizard("New City Assistant");
//   wizard.AddPage(&countryPage, 211);   // page ids, for jumps; order = order added
//   ...
//   if (wizard.DoModal() == IDOK) ...    // IDOK after Finish, IDCANCEL after Cancel
//
// The buttons are "< &Back", "&Next >", "Finish" and "Cancel", always shown
// (a wizard made without the Finish button shows Finish in Next's place
// when a page asks for it). A page's controls are built and OnInitDialog
// runs when the page is first shown; OnSetActive runs at every arrival.
// Next: OnWizardNext (-1 stays), then OnKillActive (FALSE stays), then the
// target page. Back: OnWizardBack (-1 stays), then the target page, without
// a data exchange. Finish: OnKillActive, then OnWizardFinish (FALSE stays).
// Under a test runner the runner presses the buttons through PressNext,
// PressBack and PressFinish (they act only while enabled) and answers IDOK
// (the Finish path runs if Finish was not pressed) or IDCANCEL.
#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include <QWizard>

#include "platform/base/wintypes.h"
#include "platform/ui/messagebox.h"

class CPropertyPage;

constexpr DWORD PSWIZB_BACK = 0x1;
constexpr DWORD PSWIZB_NEXT = 0x2;
constexpr DWORD PSWIZB_FINISH = 0x4;
constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;

class CWizard : public QWizard {
public:
    explicit CWizard(const std::string& caption, QWidget* parent = nullptr, bool finishButtonShown = true);
    ~CWizard() override;

    // Pages are not owned. Ids are positive and unique.
    void AddPage(CPropertyPage* page, int id);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetActivePage() const;
    int GetActiveId() const { return currentId(); }

    // PSWIZB_ flags: which buttons are enabled.
    void SetWizardButtons(DWORD flags);
    DWORD GetWizardButtons() const { return m_dwButtons; }

    // The buttons as a user presses them; false when the button is disabled
    // or the page kept the wizard where it was.
    bool PressNext();
    bool PressBack();
    bool PressFinish();

    int DoModal();

protected:
    int nextId() const override;
    void reject() override;

private:
    struct Entry {
        QPointer<CPropertyPage> page;
        int id;
    };
    int IndexOf(int id) const;
    void GoTo(int id);
    void OnPageChanged(int id);
    void ApplyButtons();

    std::vector<Entry> m_pages;
    DWORD m_dwButtons = PSWIZB_NEXT;
    bool m_bFinishShown;
    bool m_bFinished = false;
    int m_nPending = -1;
};
