// "Advanced Settings" of the clock synchronisation: how many requests the
// query sends and how long each waits. Plain integers, as typed, so long as
// all the waits together stay within kSyncLongestWaitMs: the query blocks
// the window while it runs.
#pragma once

#include <cstdint>

#include "platform/ui/dialogs/dialog.h"

constexpr int IDD_SYNC_ADVANCED = 205;
constexpr int IDC_SYNC_TRIES = 217;
constexpr int IDC_SYNC_TIMEOUT = 218;

// Ten minutes: forty times the longest wait of the defaults.
constexpr int64_t kSyncLongestWaitMs = 10 * 60 * 1000;
extern const char* const kSyncWaitTooLongText;

// How long a query of these values may block, at most: an attempt waits at
// least a millisecond, and no attempt waits nothing.
int64_t SyncLongestWaitMs(int tries, int timeoutMs);

class CSyncAdvancedDlg : public CDialog {
public:
    explicit CSyncAdvancedDlg(QWidget* parent = nullptr);

    int m_nTries = 0;
    int m_nTimeout = 0;  // milliseconds

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;
};
