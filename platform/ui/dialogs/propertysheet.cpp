/*
 * Runs a set of pages behind tabs with OK, Cancel and Apply, creating a page's controls when it is
 * first activated. Tab clicks and SetActivePage both end in ActivatePage, which asks the page
 * being left to store its controls before the next one is shown. OK and Apply do the same for the
 * current page and then call OnApply on the pages that were shown. m_nActive is the page in use
 * while the sheet runs; m_nStartPage is where it opens and what GetActiveIndex reports when it is
 * not running.
 */
#include "platform/ui/dialogs/propertysheet.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/messagebox.h"

CPropertyPage::CPropertyPage(int cxDlu, int cyDlu, const std::string& caption)
    : QWidget(nullptr), CDialogHost(this, cxDlu, cyDlu, std::string()), m_strCaption(caption)
{
}

CPropertyPage::~CPropertyPage() = default;

// Safe to call on every activation: OnInitDialog runs only when EnsureControls returns true.
// m_bShowing tells SetModified that the controls are being filled by code and not by the user.
void CPropertyPage::CreatePage()
{
    if (!EnsureControls())
        return;
    m_bShowing = true;
    OnInitDialog();
    m_bShowing = false;
}

BOOL CPropertyPage::Activate()
{
    m_bShowing = true;
    const BOOL result = OnSetActive();
    m_bShowing = false;
    return result;
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    // Showing the members is no change, even when an edit reports one.
    if (!WasShown() || (bChanged && m_bShowing && !m_bCountShowingChanges))
        return;
    m_bModified = bChanged ? TRUE : FALSE;
    if (m_pSheet)
        m_pSheet->UpdateApplyButton();
}

BOOL CPropertyPage::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

BOOL CPropertyPage::OnSetActive()
{
    // The first activation follows CreatePage, whose OnInitDialog has just loaded the controls, so
    // only later ones load them again from the members.
    if (m_bFirstSetActive)
        m_bFirstSetActive = false;
    else
        UpdateData(FALSE);
    return TRUE;
}

// A FALSE from UpdateData keeps the page active: ActivatePage, OnOK and OnApplyNow all stop on it.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }

BOOL CPropertyPage::OnApply()
{
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset() { OnCancel(); }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
LRESULT CPropertyPage::OnWizardNext() { return 0; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

CPropertySheet::CPropertySheet(const std::string& caption, QWidget* parent, UINT selectPage)
    : CDialog(0, 0, caption, parent), m_nStartPage(static_cast<int>(selectPage))
{
}

CPropertySheet::~CPropertySheet()
{
    // Pages belong to whoever made them, not to the widget tree.
    for (const QPointer<CPropertyPage>& page : m_pages)
        if (page) {
            // A page may outlive the sheet, and its SetModified would otherwise call into a
            // destroyed one. Clearing the parent keeps Qt from deleting the page with the sheet's
            // children. Pages already destroyed read as null through QPointer.
            page->m_pSheet = nullptr;
            page->setParent(nullptr);
        }
}

void CPropertySheet::AddPage(CPropertyPage* page)
{
    if (!page)
        return;
    page->m_pSheet = this;
    m_pages.emplace_back(page);
    // Before BuildControls has run, the page is just recorded and gets its tab there. A page's
    // index is the same in m_pages, the stack and the tab bar, so pages must be added to all three
    // in the same order.
    if (m_pStack) {
        m_pStack->addWidget(page);
        m_pTabs->addTab(QString::fromStdString(page->GetCaption()));
    }
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    // Callers rely on null for -1, the value m_nActive has before the first activation.
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(index)];
}

int CPropertySheet::GetPageIndex(const CPropertyPage* page) const
{
    for (int i = 0; i < GetPageCount(); ++i)
        if (m_pages[static_cast<size_t>(i)] == page)
            return i;
    return -1;
}

void CPropertySheet::BuildControls(plat::DialogTemplate&)
{
    // The buttons come first, so that looking a page's control up by id
    // from the sheet meets the sheet's own buttons first.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pApply = new QPushButton(QStringLiteral("&Apply"), this);
    ok->setProperty("dialogId", IDOK);
    cancel->setProperty("dialogId", IDCANCEL);
    m_pApply->setProperty("dialogId", ID_APPLY_NOW);
    ok->setDefault(true);
    const QSize button(plat::DialogUnitsToPixelsX(50), plat::DialogUnitsToPixelsY(14));
    for (QPushButton* b : {ok, cancel, m_pApply})
        b->setFixedSize(button);
    m_pApply->setVisible(m_bApplyShown);
    m_pApply->setEnabled(false);
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_pApply, &QPushButton::clicked, this, [this] { plat::Guarded([this] { OnApplyNow(); }); });

    m_pTabs = new QTabBar(this);
    m_pTabs->setDrawBase(false);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    m_pStack = new QStackedWidget(frame);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    frameLayout->addWidget(m_pStack);
    for (const QPointer<CPropertyPage>& page : m_pages) {
        m_pStack->addWidget(page);
        m_pTabs->addTab(QString::fromStdString(page->GetCaption()));
    }
    // Connected after the tabs are added, because the first tab added becomes current and would
    // signal a page change before the sheet runs.
    connect(m_pTabs, &QTabBar::currentChanged, this, [this](int index) {
        plat::Guarded([this, index] { OnTabChanged(index); });
    });

    const int margin = plat::DialogUnitsToPixelsX(4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    layout->addWidget(m_pTabs);
    layout->addWidget(frame);
    layout->addSpacing(margin);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(plat::DialogUnitsToPixelsX(4));
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(m_pApply);
    layout->addLayout(buttons);
    // Never narrower than its caption needs.
    const int captionWidth = plat::DialogUnitsToPixelsX(plat::CaptionWidthDlu(windowTitle().toStdString()));
    // An empty item that forces the width. The layout adds a margin on each side, so these are
    // taken off: a 300-pixel caption with 8-pixel margins needs a 284-pixel spacer.
    layout->addItem(new QSpacerItem(std::max(0, captionWidth - 2 * margin), 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    // The sheet's size follows its largest page.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CPropertySheet::PrepareModal()
{
    for (const QPointer<CPropertyPage>& page : m_pages)
        if (page)
            page->m_bModified = FALSE;
    UpdateApplyButton();
    m_bRunning = true;
    // With no active page, the first ActivatePage has nobody to ask for permission to leave. A
    // start page out of range, such as 5 of 3, falls back to the first.
    m_nActive = -1;
    if (m_nStartPage < 0 || m_nStartPage >= GetPageCount())
        m_nStartPage = 0;
    ActivatePage(m_nStartPage);
}

BOOL CPropertySheet::OnInitDialog() { return TRUE; }

bool CPropertySheet::ActivatePage(int index)
{
    CPropertyPage* next = GetPage(index);
    if (!next)
        return false;
    if (m_nActive == index)
        return true;
    // Asked before anything changes, so a refusal leaves the page, the stack and m_nActive as they
    // were.
    if (CPropertyPage* current = GetPage(m_nActive))
        if (!current->OnKillActive())
            return false;
    next->CreatePage();
    m_nActive = index;
    m_pStack->setCurrentWidget(next);
    {
        // Moving the tab from code must not come back as a user's tab change.
        const QSignalBlocker quiet(m_pTabs);
        m_pTabs->setCurrentIndex(index);
    }
    next->Activate();
    return true;
}

void CPropertySheet::OnTabChanged(int index)
{
    if (index == m_nActive)
        return;
    // The tab bar has already moved when this runs, so a refusal has to move it back.
    if (!ActivatePage(index)) {
        // The page being left refused; the user stays on it.
        const QSignalBlocker quiet(m_pTabs);
        m_pTabs->setCurrentIndex(m_nActive);
    }
}

BOOL CPropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return FALSE;
    // Before the sheet runs the index is just remembered for PrepareModal. While it runs, the
    // current page can refuse and the result is FALSE.
    if (!m_bRunning) {
        m_nStartPage = index;
        return TRUE;
    }
    return ActivatePage(index) ? TRUE : FALSE;
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

int CPropertySheet::GetActiveIndex() const { return m_bRunning ? m_nActive : m_nStartPage; }

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

// Goes through the pages in order and stops at the first refusal, bringing that page to the front.
// If the second of three refuses, the first has already been applied and the third is not asked.
// Pages never shown are skipped.
bool CPropertySheet::ApplyShownPages()
{
    for (int i = 0; i < GetPageCount(); ++i) {
        CPropertyPage* page = GetPage(i);
        if (page && page->WasShown() && !page->OnApply()) {
            ActivatePage(i);
            return false;
        }
    }
    return true;
}

void CPropertySheet::OnOK()
{
    if (CPropertyPage* current = GetActivePage())
        if (!current->OnKillActive())
            return;
    if (!ApplyShownPages())
        return;
    m_bRunning = false;
    // The sheet opens on this page next time, and GetActiveIndex still reports it after closing.
    m_nStartPage = m_nActive;
    EndDialog(IDOK);
}

// Tells the shown pages to reset but does not restore their members: values stored by OnKillActive
// on a tab change stay unless a page's OnReset undoes them.
void CPropertySheet::OnCancel()
{
    for (const QPointer<CPropertyPage>& page : m_pages)
        if (page && page->WasShown())
            page->OnReset();
    if (m_bRunning)
        m_nStartPage = m_nActive;
    m_bRunning = false;
    EndDialog(IDCANCEL);
}

void CPropertySheet::OnApplyNow()
{
    CPropertyPage* current = GetActivePage();
    if (current && !current->OnKillActive())
        return;
    if (!ApplyShownPages())
        return;
    // Reached only when every page accepted; after a refusal the flags stay set and Apply remains
    // available.
    for (const QPointer<CPropertyPage>& page : m_pages)
        if (page)
            page->m_bModified = FALSE;
    UpdateApplyButton();
    if (current)
        current->OnSetActive();
}

// Apply is enabled while at least one shown page is modified. SetModified can call this before the
// button exists, hence the null check.
void CPropertySheet::UpdateApplyButton()
{
    if (!m_pApply)
        return;
    bool modified = false;
    for (const QPointer<CPropertyPage>& page : m_pages)
        if (page && page->WasShown() && page->IsModified())
            modified = true;
    m_pApply->setEnabled(modified);
}

// Does nothing unless a user could press the button too: it must be shown and enabled.
void CPropertySheet::PressApply()
{
    if (m_pApply && m_pApply->isVisibleTo(this) && m_pApply->isEnabled())
        m_pApply->click();
}

bool CPropertySheet::IsApplyEnabled() const { return m_pApply && m_pApply->isEnabled(); }
