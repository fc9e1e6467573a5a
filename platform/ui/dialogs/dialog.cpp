#include "platform/ui/dialogs/dialog.h"

#include <QPushButton>

#include "platform/base/exceptions.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/messagebox.h"

CDialogHost::CDialogHost(QWidget* window, int cxDlu, int cyDlu, const std::string& caption)
    : m_pHostWindow(window), m_template(window, cxDlu, cyDlu, caption)
{
}

CDialogHost::~CDialogHost() = default;

void CDialogHost::DoDataExchange(CDataExchange*) {}

void CDialogHost::BuildControls(plat::DialogTemplate&) {}

bool CDialogHost::EnsureControls()
{
    if (m_bControlsBuilt)
        return false;
    m_bControlsBuilt = true;
    BuildControls(m_template);
    // Children made while the window is already on screen (a wizard page
    // builds itself on arrival) are shown unless they were hidden on purpose.
    if (m_pHostWindow && m_pHostWindow->isVisible())
        for (QObject* o : m_pHostWindow->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                w->show();
    return true;
}

BOOL CDialogHost::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(m_pHostWindow, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        // The failing check has reported and placed the focus.
        return FALSE;
    }
    return TRUE;
}

QWidget* CDialogHost::GetDlgItem(int id) const
{
    if (QWidget* w = m_template.Item(id))
        return w;
    return FindDialogItem(m_pHostWindow, id);
}

CDialog::CDialog(int cxDlu, int cyDlu, const std::string& caption, QWidget* parent)
    : QDialog(parent), CDialogHost(this, cxDlu, cyDlu, caption)
{
    // A dialog's frame: a caption with the close box, no sizing buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
}

CDialog::~CDialog() = default;

void CDialog::PrepareModal() {}

int CDialog::DoModal()
{
    m_nEndResult = 0;
    bool started = false;
    plat::ModalHooks hooks;
    hooks.init = [this, &started] {
        started = true;
        EnsureControls();
        ConnectStandardButtons();
        PrepareModal();
        OnInitDialog();
    };
    // The OK button has already run the OK path in a shown dialog; a test
    // runner's IDOK runs it here.
    hooks.ok = [this] {
        if (m_nEndResult == IDOK)
            return true;
        OnOK();
        return m_nEndResult == IDOK;
    };
    const int result = plat::RunModal(*this, hooks);
    // A dialog never started (the program is ending) has nothing to cancel.
    if (started && result != IDOK && m_nEndResult == 0)
        OnCancel();
    return result;
}

void CDialog::EndDialog(int result)
{
    m_nEndResult = result;
    QDialog::done(result == IDOK ? QDialog::Accepted : result);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::accept()
{
    plat::Guarded([this] { OnOK(); });
}

void CDialog::reject()
{
    plat::Guarded([this] { OnCancel(); });
}

void CDialog::ConnectStandardButtons()
{
    if (m_bButtonsConnected)
        return;
    m_bButtonsConnected = true;
    if (auto* ok = qobject_cast<QAbstractButton*>(Template().Item(IDOK))) {
        connect(ok, &QAbstractButton::clicked, this, [this] { accept(); });
        if (auto* push = qobject_cast<QPushButton*>(ok))
            push->setDefault(true);
    }
    if (auto* cancel = qobject_cast<QAbstractButton*>(Template().Item(IDCANCEL)))
        connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
}
