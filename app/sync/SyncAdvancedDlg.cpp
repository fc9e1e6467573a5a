#include "app/sync/SyncAdvancedDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CSyncAdvancedDlg::CSyncAdvancedDlg(QWidget* parent) : CDialog(177, 68, "Advanced Settings", parent) {}

void CSyncAdvancedDlg::BuildControls(plat::DialogTemplate& t)
{
    t.Add(-1, 57, 10, 70, 8, new QLabel(QStringLiteral("Number of reattempts:")));
    t.Add(IDC_SYNC_TRIES, 130, 7, 40, 14, new QLineEdit);
    t.Add(-1, 7, 29, 120, 8, new QLabel(QStringLiteral("Time of each attempt (in milliseconds):")));
    t.Add(IDC_SYNC_TIMEOUT, 130, 25, 40, 14, new QLineEdit);
    t.Add(IDOK, 66, 47, 50, 14, new QPushButton(QStringLiteral("OK")));
    t.Add(IDCANCEL, 120, 47, 50, 14, new QPushButton(QStringLiteral("Cancel")));
}

void CSyncAdvancedDlg::DoDataExchange(CDataExchange* pDX)
{
    DDX_Text(pDX, IDC_SYNC_TRIES, m_nTries);
    DDX_Text(pDX, IDC_SYNC_TIMEOUT, m_nTimeout);
}
