/*
 * Lets the user pick a time server, measures the PC clock's offset from it and sets the clock.
 * FillServerList loads the box and restores the saved choice, and ShowServerLocation keeps the
 * description in step with the selected row. OnOK does the work in a fixed order: check the
 * selection and connection, query, confirm a large step, set the clock, report, save the row and
 * perhaps offer to hang up. A failed query, a declined step or a refused clock change returns
 * early with the dialog still open.
 */
#include "app/sync/TimeSyncDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "app/settings/SettingsTable.h"
#include "app/sync/SyncAdvancedDlg.h"
#include "platform/base/cnum.h"
#include "platform/base/dialup.h"
#include "platform/base/resources.h"
#include "platform/base/systime.h"
#include "platform/ui/dialogs/sortedlists.h"
#include "platform/ui/locale/nls.h"
#include "platform/ui/timedate.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/wnd/waitcursor.h"
#include "timecore/Sntp.h"

namespace {

// An offset has 10000 counts to the millisecond. The integer division drops the rest toward zero:
// 12345678 becomes 1234 ms and gives 1.234, and -12345678 gives -1.234.
double WholeMillisecondsInSeconds(int64_t offset) { return static_cast<double>(offset / 10000) * 0.001; }

}  // namespace

UINT SyncFailureMessageId(int code)
{
    switch (code) {
    case SNTP_HOST_NOT_FOUND: return IDS_SYNC_HOST_NOT_FOUND;
    case SNTP_NO_REPLY: return IDS_SYNC_TIMED_OUT;
    case SNTP_IMPLAUSIBLE_TIME: return IDS_SYNC_IMPLAUSIBLE_TIME;
    case SNTP_UNSYNCHRONISED: return IDS_SYNC_UNSYNCHRONISED;
    case SNTP_REFUSED: return IDS_SYNC_REFUSED;
    default: return IDS_SYNC_NETWORK_ERROR;
    }
}

std::string FormatSyncReport(const std::string& location, int64_t offset)
{
    return plat::FormatC(plat::LoadString(IDS_SYNC_ADJUSTED).c_str(), location.c_str(),
                         WholeMillisecondsInSeconds(offset));
}

std::string FormatSyncRefusal(plat::ClockSetResult why, int64_t offset)
{
    const char* reason = "Your PC clock could not be adjusted.";
    if (why == plat::ClockSetResult::kRefused)
        reason = "Your PC clock could not be adjusted: the system did not allow it. The clock can also be set "
                 "in the system's date and time settings.";
    else if (why == plat::ClockSetResult::kAutomaticSync)
        reason = "Your PC clock was not adjusted: the system sets its clock from the network itself "
                 "(automatic date and time is on). To set it from here, turn off automatic date and time in "
                 "the system's date and time settings, or run \"timedatectl set-ntp false\".";
    // The plus flag prints the sign for either direction, and two decimals remain: 1.234 seconds
    // reads "+1.23".
    return plat::FormatC("%s\n\nThe measured offset is %+0.2f seconds.", reason, WholeMillisecondsInSeconds(offset));
}

std::string FormatStepQuestion(int64_t serverUtc, int64_t pcUtc)
{
    const plat::Nls nls;
    const auto full = [&](int64_t utc) {
        const SYSTEMTIME st = CTimePoint(plat::LocalFromUtc(utc)).GetAsSystemTime();
        return nls.FormatDate(st, DATE_LONGDATE) + " " +
               nls.FormatTime(st, 0, nls.TimePicture(true).c_str());
    };
    return "The time server's clock and your PC clock are far apart (local times):\n\n"
           "Time server:\t" + full(serverUtc) + "\nYour PC:\t" + full(pcUtc) +
           "\n\nDo you want to set your PC clock to the time server's time?";
}

CTimeSyncDialog::CTimeSyncDialog(plat::DialUp* dialUp, QWidget* parent)
    : CDialog(222, 105, "Synchronize PC Clock to Atomic Time", parent), m_pDialUp(dialUp)
{
}

CTimeSyncDialog::~CTimeSyncDialog() = default;

void CTimeSyncDialog::UseServerList(std::vector<TimeServerEntry> list)
{
    // A flag of its own, not a test for an empty list, so that an empty list given here stays
    // empty and the shipped one is not loaded. It has to be set before OnInitDialog fills the box.
    m_bUseOwnList = true;
    m_ownList = std::move(list);
}

void CTimeSyncDialog::BuildControls(plat::DialogTemplate& t)
{
    // The labels end where the controls begin, right-aligned: the wider
    // sans-serif of this system needs 4 units more than the template's
    // font, which the controls give up at their right.
    // A dialog made wider for its caption gives the room to the server
    // box and keeps its buttons at the right.
    const int dx = t.ExtraWidth();
    t.Add(-1, 7, 7, 208 + dx, 71, new QGroupBox(QStringLiteral("Internet SNTP Server:")));
    auto* serverLabel = t.Add(-1, 9, 23, 62, 8, new QLabel(QStringLiteral("&Time Server:")));
    serverLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_ServerCombo = t.Add(IDC_SYNC_SERVER, 73, 20, 120 + dx, 13, new QComboBox);
    // The template's 130 units are the open list's height.
    m_ServerCombo->setMaxVisibleItems((130 - 13) / 8);
    serverLabel->setBuddy(m_ServerCombo);
    auto* locationLabel = t.Add(-1, 9, 38, 62, 8, new QLabel(QStringLiteral("Server Location:")));
    locationLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    auto* location = t.Add(IDC_SYNC_LOCATION, 73, 38, 135 + dx, 33, new QLabel(QStringLiteral("Description")));
    location->setWordWrap(true);
    location->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* advanced = t.Add(IDC_SYNC_ADVANCED, 7, 84, 50, 14, new QPushButton(QStringLiteral("&Advanced...")));
    // Otherwise the button would become the default on getting the focus, and Enter would open the
    // advanced settings.
    advanced->setAutoDefault(false);
    t.Add(IDOK, 111 + dx, 84, 50, 14, new QPushButton(QStringLiteral("OK")));
    t.Add(IDCANCEL, 165 + dx, 84, 50, 14, new QPushButton(QStringLiteral("Cancel")));

    connect(advanced, &QPushButton::clicked, this, [this] { plat::Guarded([this] { OnAdvanced(); }); });
    // QComboBox emits activated only when the user chooses a row, not on setCurrentIndex. That is
    // why FillServerList calls ShowServerLocation itself after restoring the saved row.
    connect(m_ServerCombo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { plat::Guarded([this] { OnSelChangeServer(); }); });
}

void CTimeSyncDialog::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_SYNC_LOCATION, m_strLocation); }

BOOL CTimeSyncDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // FillServerList uses m_ServerCombo unchecked, so BuildControls must have run by now.
    FillServerList();
    return TRUE;
}

void CTimeSyncDialog::FillServerList()
{
    m_ServerCombo->clear();
    m_Locations.clear();
    const std::vector<TimeServerEntry> list = m_bUseOwnList ? m_ownList : LoadTimeServerList();
    if (list.empty())
        return;
    for (const TimeServerEntry& e : list) {
        // Sorting separates a row's position from its place in the list, so each row carries its
        // index into m_Locations as item data. If the second host sorts to row 0, that row still
        // holds 1 and finds its own location. The index is taken before the push_back below, so it
        // names the element about to be added.
        plat::InsertSorted(m_ServerCombo, e.host, static_cast<int>(m_Locations.size()));
        m_Locations.push_back(e.location);
    }

    // The setting holds a row of the sorted box, not a host name or a list index. Changing the
    // list or its sort order therefore changes which server a saved number selects.
    const CRegistryKey general = appsettings::OpenSettingsKey(appsettings::kGeneralKey);
    const DWORD index =
        appsettings::ReadDword(general, appsettings::SettingId::NtpServer, appsettings::SettingsContext{})
            .value_or(appsettings::kDefaultNtpServer);
    // The comparison is unsigned, so a huge stored value fails it like any other row beyond the
    // end.
    if (index < static_cast<DWORD>(m_ServerCombo->count())) {
        m_ServerCombo->setCurrentIndex(static_cast<int>(index));
        ShowServerLocation();
    } else {
        // With no row selected, OnOK asks the user to pick a server instead of querying one.
        m_ServerCombo->setCurrentIndex(-1);
    }
}

void CTimeSyncDialog::ShowServerLocation()
{
    const int entry = m_ServerCombo->currentIndex();
    if (entry < 0)
        return;
    const int location = m_ServerCombo->itemData(entry).toInt();
    if (location < 0 || location >= static_cast<int>(m_Locations.size()))
        return;
    m_strLocation = m_Locations[static_cast<size_t>(location)];
    UpdateData(FALSE);
}

void CTimeSyncDialog::OnSelChangeServer()
{
    if (m_ServerCombo->currentIndex() >= 0)
        ShowServerLocation();
}

void CTimeSyncDialog::OnAdvanced()
{
    CSyncAdvancedDlg dlg(this);
    dlg.m_nTries = m_nTries;
    dlg.m_nTimeout = m_nTimeout;
    if (dlg.DoModal() != IDOK)
        return;
    // The sub-dialog edits copies, so Cancel leaves both values alone. They are not written to the
    // settings and last only as long as this dialog object.
    m_nTries = dlg.m_nTries;
    m_nTimeout = dlg.m_nTimeout;
}

void CTimeSyncDialog::OnOK()
{
    const int selected = m_ServerCombo->currentIndex();
    if (selected < 0) {
        plat::MessageBox(this, "Please select a time server to which to sync.", "No Time Server",
                         MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    DWORD flags = 0;
    // Without connection calls this stays FALSE, which keeps every later use of m_pDialUp in this
    // method, and the call to OfferHangUp, from running on a null pointer.
    const BOOL initialState = m_pDialUp ? m_pDialUp->InternetGetConnectedState(&flags, 0) : FALSE;
    if (initialState && !m_pDialUp->InternetAutodial(INTERNET_AUTODIAL_FORCE_ONLINE, nullptr)) {
        EndDialog(IDOK);
        return;
    }

    const std::string host = m_ServerCombo->currentText().toStdString();
    int64_t offset = 0;
    int code;
    {
        // The inner scope ends the wait cursor before a message box can open.
        CWaitCursor wait;
        // The defaults of 5 tries at 5000 ms each allow a wait of up to 25 seconds.
        code = m_SiteTime.QueryTimeServer(host, &offset, m_nTries, m_nTimeout);
    }
    if (code != SNTP_SUCCESS) {
        AfxMessageBox(SyncFailureMessageId(code), MB_OK | MB_ICONERROR);
        return;
    }

    const int64_t confirmStep = kConfirmStepSeconds * plat::kCountsPerSecond;
    // Both directions are tested, and the limit itself passes: an offset of exactly 1000 seconds
    // is applied without a question, one count more is asked about.
    if (offset > confirmStep || offset < -confirmStep) {
        // The offset is server time minus PC time, so subtracting it gives back the PC's reading
        // at the same moment. With the server at 12:00:00 and an offset of +1200 seconds, the
        // question shows the PC at 11:40:00.
        const int64_t serverAtReply = m_SiteTime.GetUTCTime().m_nTime;
        if (plat::MessageBox(this, FormatStepQuestion(serverAtReply, serverAtReply - offset), "Chronovista",
                             MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    // The question may have stood open a while: the clock goes to the
    // server's time of now, not of the moment its reply came.
    const int64_t serverNow = plat::NowUtc() + offset;

    // The system reports the change of its clock to the main window itself.
    // The password question of the system may take a while: meanwhile the
    // dialog paints but takes no input.
    setEnabled(false);
    const plat::ClockSetResult set = plat::SetPcClock(serverNow);
    setEnabled(true);
    if (set != plat::ClockSetResult::kSet) {
        AfxMessageBox(FormatSyncRefusal(set, offset), MB_OK | MB_ICONERROR);
        return;
    }

    const int location = m_ServerCombo->itemData(selected).toInt();
    const std::string where =
        location >= 0 && location < static_cast<int>(m_Locations.size()) ? m_Locations[static_cast<size_t>(location)]
                                                                         : std::string();
    const std::string report = FormatSyncReport(where, offset);
    // The code below still uses this dialog as a parent window and reads its members, so EndDialog
    // must not destroy the object.
    EndDialog(IDOK);
    plat::MessageBox(this, report, "PC Clock Adjusted", MB_OK | MB_ICONINFORMATION);

    // Saves the row number that FillServerList reads back. It is reached only once the clock has
    // been set, so a failed attempt leaves the earlier choice stored.
    appsettings::WriteDword(appsettings::CreateSettingsKey(appsettings::kGeneralKey),
                            appsettings::SettingId::NtpServer, selected);

    if (initialState)
        OfferHangUp();
}

// Needs a non-null m_pDialUp; OnOK ensures that by calling it only when the first connection check
// succeeded.
void CTimeSyncDialog::OfferHangUp()
{
    DWORD flags = 0;
    // The state is read afresh, since the connection may have dropped during the query and the
    // message boxes. Without the modem flag there is no dialled line to hang up, and nothing is
    // asked.
    if (!m_pDialUp->InternetGetConnectedState(&flags, 0) || !(flags & INTERNET_CONNECTION_MODEM))
        return;
    // Only an explicit No disconnects; any other result keeps the connection.
    if (plat::MessageBox(this, "Do you wish to remain connected to the internet?", "Connected",
                         MB_YESNO | MB_ICONQUESTION) != IDNO)
        return;
    if (!m_pDialUp->InternetAutodialHangup(0))
        AfxMessageBox("Unable to disconnect from the internet.", MB_OK);
}
