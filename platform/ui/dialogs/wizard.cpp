/*
 * Runs property pages inside a QWizard, with the pages and not QWizard choosing where to go. Each
 * page sits in a holder QWizardPage; PressNext, PressBack and PressFinish ask the active page, and
 * GoTo carries out a move with QWizard's own back() and next(). Each move returns as
 * currentIdChanged, and OnPageChanged then creates the page if needed and activates it. Pages set
 * m_dwButtons, from which ApplyButtons derives what is visible and enabled. DoModal restarts at
 * the first page added, so pages go in before it.
 */
#include "platform/ui/dialogs/wizard.h"

#include <algorithm>

#include <QAbstractButton>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWizardPage>

#include "platform/ui/dialogs/propertysheet.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"

namespace {
constexpr QWizard::WizardButton kBack = QWizard::CustomButton1;
constexpr QWizard::WizardButton kNext = QWizard::CustomButton2;
constexpr QWizard::WizardButton kFinish = QWizard::CustomButton3;
}  // namespace

CWizard::CWizard(const std::string& caption, QWidget* parent, bool finishButtonShown)
    : QWizard(parent), m_bFinishShown(finishButtonShown)
{
    setWindowTitle(QString::fromStdString(caption));
    setWizardStyle(QWizard::ClassicStyle);
    setWindowModality(Qt::ApplicationModal);
    // The pages steer the buttons; QWizard's own ones stay out of the way.
    setOptions(QWizard::HaveCustomButton1 | QWizard::HaveCustomButton2 | QWizard::HaveCustomButton3 |
               QWizard::NoDefaultButton | QWizard::NoBackButtonOnStartPage);
    setButtonText(kBack, QStringLiteral("< &Back"));
    setButtonText(kNext, QStringLiteral("&Next >"));
    setButtonText(kFinish, QStringLiteral("Finish"));
    setButtonLayout({QWizard::Stretch, kBack, kNext, kFinish, QWizard::CancelButton});
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        plat::Guarded([this, which] {
            if (which == kBack)
                PressBack();
            else if (which == kNext)
                PressNext();
            else if (which == kFinish)
                PressFinish();
        });
    });
    connect(this, &QWizard::currentIdChanged, this,
            [this](int id) { plat::Guarded([this, id] { OnPageChanged(id); }); });
    ApplyButtons();
}

CWizard::~CWizard()
{
    for (Entry& e : m_pages)
        if (e.page) {
            e.page->m_pWizard = nullptr;
            // The layout made the page a child of its holder, which Qt deletes with the wizard.
            // Taking the page out first keeps it alive for its real owner.
            e.page->setParent(nullptr);
        }
}

void CWizard::AddPage(CPropertyPage* page, int id)
{
    if (!page || id <= 0 || IndexOf(id) >= 0)
        return;
    auto* holder = new QWizardPage;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
    page->m_pWizard = this;
    m_pages.push_back(Entry{page, id});
    setPage(id, holder);
    // Without this QWizard would start at the lowest id, which need not be the first page added.
    if (m_pages.size() == 1)
        setStartId(id);
}

// Gives the place in the order of adding, or -1 for an unknown id. Callers use it both to check an
// id and to compare which page comes first.
int CWizard::IndexOf(int id) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].id == id)
            return static_cast<int>(i);
    return -1;
}

CPropertyPage* CWizard::GetActivePage() const
{
    const int index = IndexOf(currentId());
    return index < 0 ? nullptr : m_pages[static_cast<size_t>(index)].page.data();
}

// QWizard::next() asks this for its target. It is -1 except while GoTo is moving forward, so
// QWizard finds no next page by itself.
int CWizard::nextId() const { return m_nPending; }

void CWizard::reject() { QWizard::reject(); }

void CWizard::GoTo(int id)
{
    if (id == currentId() || IndexOf(id) < 0)
        return;
    const auto visited = [this](int which) {
        const QList<int> ids = visitedIds();
        return std::find(ids.begin(), ids.end(), which) != ids.end();
    };
    // QWizard can only return along the path it came by, one page at a time. Each page passed on
    // the way is activated too.
    if (visited(id)) {
        while (currentId() != id && visitedIds().size() > 1)
            back();
        return;
    }
    // A page not on the way so far: go back to the last visited page before
    // it in order, then forward to it.
    const int target = IndexOf(id);
    // With pages 211, 212, 213 and a path of 211, 213, going to 212 steps back to 211 and then
    // forward, so the path becomes 211, 212.
    while (visitedIds().size() > 1 && IndexOf(currentId()) > target)
        back();
    m_nPending = id;
    next();
    m_nPending = -1;
}

void CWizard::OnPageChanged(int id)
{
    const int index = IndexOf(id);
    // An id without an entry, such as the -1 that stands for no current page, is passed over.
    if (index < 0)
        return;
    CPropertyPage* page = m_pages[static_cast<size_t>(index)].page;
    if (!page)
        return;
    // Creation comes first because OnSetActive may use controls and values that OnInitDialog sets
    // up. Activate's answer is not used, so a page cannot refuse an arrival here.
    page->CreatePage();
    page->Activate();
}

void CWizard::SetWizardButtons(DWORD flags)
{
    // The flags replace the earlier ones and stay in force across page changes until set again, so
    // a page that needs its own set does it in OnSetActive.
    m_dwButtons = flags;
    ApplyButtons();
}

void CWizard::ApplyButtons()
{
    QAbstractButton* backButton = button(kBack);
    QAbstractButton* nextButton = button(kNext);
    QAbstractButton* finishButton = button(kFinish);
    const bool finishAsked = (m_dwButtons & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    // Without a permanent Finish button the two share one place: PSWIZB_BACK | PSWIZB_FINISH hides
    // Next and shows Finish, and PSWIZB_DISABLEDFINISH shows Finish greyed.
    nextButton->setVisible(m_bFinishShown || !finishAsked);
    finishButton->setVisible(m_bFinishShown || finishAsked);
    backButton->setEnabled((m_dwButtons & PSWIZB_BACK) != 0);
    nextButton->setEnabled((m_dwButtons & PSWIZB_NEXT) != 0);
    finishButton->setEnabled((m_dwButtons & PSWIZB_FINISH) != 0);
    auto* next = qobject_cast<QPushButton*>(nextButton);
    auto* finish = qobject_cast<QPushButton*>(finishButton);
    // isHidden() and not isVisible(), because before the wizard is on screen no button counts as
    // visible. Next takes the Enter key when it can be used, otherwise an enabled Finish does.
    const bool nextDefault = nextButton->isEnabled() && !nextButton->isHidden();
    if (next)
        next->setDefault(nextDefault);
    if (finish)
        finish->setDefault(!nextDefault && finishButton->isEnabled());
}

bool CWizard::PressNext()
{
    CPropertyPage* page = GetActivePage();
    const int index = IndexOf(currentId());
    if (!page || !(m_dwButtons & PSWIZB_NEXT) || button(kNext)->isHidden())
        return false;
    const LRESULT answer = page->OnWizardNext();
    if (answer == -1)
        return false;
    // On the second of three pages 0 gives the third page's id; on the last page it gives -1, and
    // Next does nothing.
    const int target = answer == 0 ? (index + 1 < GetPageCount() ? m_pages[static_cast<size_t>(index + 1)].id : -1)
                                   : static_cast<int>(answer);
    // The target is checked first, so OnKillActive does not run its data exchange when there is
    // nowhere to go.
    if (IndexOf(target) < 0 || !page->OnKillActive())
        return false;
    GoTo(target);
    return true;
}

bool CWizard::PressBack()
{
    CPropertyPage* page = GetActivePage();
    const int index = IndexOf(currentId());
    if (!page || !(m_dwButtons & PSWIZB_BACK))
        return false;
    const LRESULT answer = page->OnWizardBack();
    if (answer == -1)
        return false;
    // 0 means the previous page in order, not the one visited before: after a jump from 211 to
    // 213, Back leads to 212.
    const int target = answer == 0 ? (index > 0 ? m_pages[static_cast<size_t>(index - 1)].id : -1)
                                   : static_cast<int>(answer);
    if (IndexOf(target) < 0)
        return false;
    GoTo(target);
    return true;
}

bool CWizard::PressFinish()
{
    CPropertyPage* page = GetActivePage();
    if (!page || !(m_dwButtons & PSWIZB_FINISH) || button(kFinish)->isHidden())
        return false;
    if (!page->OnKillActive() || !page->OnWizardFinish())
        return false;
    // Set before closing, so that the ok hook in DoModal sees Finish has already run and does not
    // run the page's work twice.
    m_bFinished = true;
    done(QDialog::Accepted);
    return true;
}

int CWizard::DoModal()
{
    m_bFinished = false;
    m_dwButtons = PSWIZB_NEXT;
    plat::ModalHooks hooks;
    hooks.init = [this] {
        // The buttons are set before restart(), which activates the start page; flags chosen in
        // its OnSetActive therefore win over the default.
        ApplyButtons();
        restart();
    };
    hooks.ok = [this] { return m_bFinished || PressFinish(); };
    return plat::RunModal(*this, hooks);
}
