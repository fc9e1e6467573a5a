#include "app/sync/SyncAdvancedDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/messagebox.h"

const char* const kSyncWaitTooLongText =
    "All the attempts together may take at most 10 minutes.\n"
    "Please enter fewer reattempts or a shorter time of each attempt.";

int64_t SyncLongestWaitMs(int tries, int timeoutMs)
{
    if (tries < 1)
        return 0;
    return static_cast<int64_t>(tries) * (timeoutMs < 1 ? 1 : timeoutMs);
}

// 26 units wider than the template: the labels, right-aligned against
// their edits, need that much more in this system's sans-serif.
CSyncAdvancedDlg::CSyncAdvancedDlg(QWidget* parent) : CDialog(203, 68, "Advanced Settings", parent) {}

void CSyncAdvancedDlg::BuildControls(plat::DialogTemplate& t)
{
    auto* tries = t.Add(-1, 5, 10, 148, 8, new QLabel(QStringLiteral("Number of reattempts:")));
    tries->setAlignment(Qt::AlignRight | Qt::AlignTop);
    t.Add(IDC_SYNC_TRIES, 156, 7, 40, 14, new QLineEdit);
    auto* timeout = t.Add(-1, 5, 29, 148, 8, new QLabel(QStringLiteral("Time of each attempt (in milliseconds):")));
    timeout->setAlignment(Qt::AlignRight | Qt::AlignTop);
    t.Add(IDC_SYNC_TIMEOUT, 156, 25, 40, 14, new QLineEdit);
    t.Add(IDOK, 92, 47, 50, 14, new QPushButton(QStringLiteral("OK")));
    t.Add(IDCANCEL, 146, 47, 50, 14, new QPushButton(QStringLiteral("Cancel")));
}

void CSyncAdvancedDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SYNC_TRIES, m_nTries);
    DDX_Text(pDX, IDC_SYNC_TIMEOUT, m_nTimeout);
    if (!pDX->m_bSaveAndValidate || SyncLongestWaitMs(m_nTries, m_nTimeout) <= kSyncLongestWaitMs)
        return;
    AfxMessageBox(kSyncWaitTooLongText, MB_OK | MB_ICONEXCLAMATION);
    // The focus goes to the value that is too long by itself, else to the count.
    if (SyncLongestWaitMs(1, m_nTimeout) <= kSyncLongestWaitMs)
        pDX->PrepareEditCtrl(IDC_SYNC_TRIES);
    pDX->Fail();
}
