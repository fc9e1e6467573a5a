// "Advanced Settings" of the clock synchronisation: how many requests the
// query sends and how long each waits. Plain integers, as typed.
#pragma once

#include "platform/ui/dialogs/dialog.h"

constexpr int IDD_SYNC_ADVANCED = 205;
constexpr int IDC_SYNC_TRIES = 217;
constexpr int IDC_SYNC_TIMEOUT = 218;

class CSyncAdvancedDlg : public CDialog {
public:
    explicit CSyncAdvancedDlg(QWidget* parent = nullptr);

    int m_nTries = 0;
    int m_nTimeout = 0;  // milliseconds

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
