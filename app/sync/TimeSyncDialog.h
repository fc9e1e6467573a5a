// "Synchronize PC Clock to Atomic Time": the user picks a time server from
// the shipped list; OK connects if a connection has to be dialled,
// measures the PC clock's offset from the server over SNTP, sets the
// clock, reports the adjustment and remembers the server in "NtpServer".
// A step of more than kConfirmStepSeconds is made only after the user has
// seen both times and agreed. The clock is set through the system's date
// and time service, which may ask for a password; when that is refused,
// or the system sets its clock itself, the dialog says so, stays open and
// stores nothing.
#pragma once

#include <string>
#include <vector>

#include "app/sync/TimeServerList.h"
#include "platform/base/systime.h"
#include "platform/ui/dialogs/dialog.h"
#include "timecore/SiteTime.h"

class QComboBox;
namespace plat {
class DialUp;
}

constexpr int IDD_TIME_SYNC = 204;
constexpr int IDC_SYNC_SERVER = 212;
constexpr int IDC_SYNC_LOCATION = 213;
constexpr int IDC_SYNC_ADVANCED = 216;

constexpr UINT IDS_SYNC_HOST_NOT_FOUND = 546;
constexpr UINT IDS_SYNC_TIMED_OUT = 547;
constexpr UINT IDS_SYNC_NETWORK_ERROR = 548;
constexpr UINT IDS_SYNC_ADJUSTED = 549;
constexpr UINT IDS_SYNC_IMPLAUSIBLE_TIME = 553;
constexpr UINT IDS_SYNC_UNSYNCHRONISED = 554;
constexpr UINT IDS_SYNC_REFUSED = 555;

// Larger steps of the clock are asked about first.
constexpr int64_t kConfirmStepSeconds = 1000;

// The message for a failed query: 546 for a host that was not found, 547
// for no reply, 553 for a server time out of the accepted years, 554 for
// an unsynchronised server, 555 for a refusal (kiss-o'-death), 548 for
// anything else.
UINT SyncFailureMessageId(int code);
// Message 549 with the location and the offset's whole milliseconds.
std::string FormatSyncReport(const std::string& location, int64_t offset);
// What the dialog says when the clock could not be set for the reason
// given (kRefused, kAutomaticSync or kFailed).
std::string FormatSyncRefusal(plat::ClockSetResult why, int64_t offset);
// The question before a large step: the server's time and the PC's, both
// as local dates and times in full.
std::string FormatStepQuestion(int64_t serverUtc, int64_t pcUtc);

class CTimeSyncDialog : public CDialog {
public:
    // dialUp: the connection calls; nullptr when there are none, and then
    // the computer counts as not connected.
    CTimeSyncDialog(plat::DialUp* dialUp, QWidget* parent = nullptr);
    ~CTimeSyncDialog() override;

    // The list the dialog offers instead of the shipped one (tests).
    void UseServerList(std::vector<TimeServerEntry> list);

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnAdvanced();
    void OnSelChangeServer();

    QComboBox* m_ServerCombo = nullptr;
    std::string m_strLocation;
    std::vector<std::string> m_Locations;
    int m_nTries = 5;
    int m_nTimeout = 5000;  // milliseconds
    // The opener puts the clock city's site time here.
    CSiteTime m_SiteTime;

protected:
    void BuildControls(plat::DialogTemplate& t) override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    void FillServerList();
    void ShowServerLocation();
    // After a successful synchronisation on a dialled connection.
    void OfferHangUp();

    plat::DialUp* m_pDialUp;
    bool m_bUseOwnList = false;
    std::vector<TimeServerEntry> m_ownList;
};
