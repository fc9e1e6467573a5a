// The clock synchronisation dialog through the dialog runner, against the
// loopback time server, with the program's clock and the system clock set
// to fakes.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "app/settings/SettingsTable.h"
#include "app/sync/SyncAdvancedDlg.h"
#include "app/sync/TimeSyncDialog.h"
#include "platform/base/codepage.h"
#include "platform/base/dialup.h"
#include "platform/ui/dialogs/runmodal.h"
#include "platform/ui/locale/nls.h"
#include "platform/ui/messagebox.h"
#include "tests/support/FakeNow.h"
#include "tests/support/ScopedXdgDirs.h"
#include "tests/support/SntpResponder.h"
#include "timecore/Sntp.h"
#include "timecore/TimePoint.h"

using testsupport::FakeNow;
using testsupport::ScopedXdgDirs;
using testsupport::SntpResponder;

namespace {

// Time values here count 100 ns units, 10000 to the millisecond: an offset of 250 ms is 2500000.
constexpr int64_t kMs = 10000;

// A connection whose answers the test sets, counting the calls.
class FakeDialUp : public plat::DialUp {
public:
    BOOL state = TRUE;
    DWORD flags = INTERNET_CONNECTION_LAN;
    // Reported from the second state query on, so a test can tell the connection found before
    // dialling from the one dialling made.
    DWORD flagsAfterDial = INTERNET_CONNECTION_LAN;
    BOOL dialResult = TRUE;
    BOOL hangUpResult = TRUE;
    int states = 0, dials = 0, hangUps = 0;

    // The counter also picks the answer: the first call gives flags, later ones flagsAfterDial. A
    // fake that serves several runs keeps counting, so a test that needs the first answer again
    // must use a new object.
    BOOL InternetGetConnectedState(DWORD* out, DWORD) override
    {
        *out = states++ == 0 ? flags : flagsAfterDial;
        return state;
    }
    BOOL InternetAutodial(DWORD how, void*) override
    {
        EXPECT_EQ(how, INTERNET_AUTODIAL_FORCE_ONLINE);
        ++dials;
        return dialResult;
    }
    BOOL InternetAutodialHangup(DWORD) override
    {
        ++hangUps;
        return hangUpResult;
    }
};

// Empty when the general key cannot be opened; otherwise the value is interpreted through the
// settings table's entry for the server.
std::optional<DWORD> StoredServer()
{
    const CRegistryKey general = appsettings::OpenSettingsKey(appsettings::kGeneralKey);
    if (!general.IsOpen())
        return std::nullopt;
    const CRegistryValue v = general.QueryValue(appsettings::kNtpServer);
    return appsettings::StoredNumber(appsettings::Setting(appsettings::SettingId::NtpServer), v);
}

// Writes any number unchecked, so that tests can store positions past the end of the list.
void StoreServer(DWORD index)
{
    appsettings::CreateSettingsKey(appsettings::kGeneralKey)
        .SetValue(appsettings::kNtpServer, CRegistryValue(index, REG_DWORD));
}

// Each test gets its own settings directories, a fake program and system clock, a local time
// server, a fake connection and a sink that records message boxes and supplies the answers to
// them. The sink is created before the scoped object that installs it.
class TimeSyncDialogTest : public ::testing::Test {
protected:
    TimeSyncDialogTest() : m_sink(std::make_shared<plat::RecordingSink>()), m_scopedSink(m_sink) {}

    // Three servers, the responder's in the middle of the sorted order.
    std::vector<TimeServerEntry> List() const
    {
        // Positions in this list differ from positions in the sorted combo: the responder's
        // "127..." comes first there, then aa.example, then zz.example, so combo entries 0, 1, 2
        // lead to list entries 1, 2, 0.
        return {{"zz.example", "Last place"}, {m_server.Server(), "Loopback, this machine"},
                {"aa.example", "First place"}};
    }

    // Opens the dialog; during the run, act gets it and says how it ends.
    int Run(CTimeSyncDialog& dlg, std::function<int(CTimeSyncDialog&)> act)
    {
        // The runner receives each modal dialog opened during DoModal, including the advanced one
        // opened from inside act, so the type decides who handles it. The returned id stands for
        // the button pressed. When the dialog refuses OK and stays open, the run ends with
        // IDCANCEL, which is how the tests below recognise a refusal.
        plat::ScopedModalRunner runner([&](QDialog& d) {
            if (auto* advanced = dynamic_cast<CSyncAdvancedDlg*>(&d))
                return m_advanced ? m_advanced(*advanced) : IDCANCEL;
            return act(dynamic_cast<CTimeSyncDialog&>(d));
        });
        return dlg.DoModal();
    }

    // Opens the dialog on the three servers, picks the responder and
    // presses OK.
    int SyncWithResponder(CTimeSyncDialog& dlg)
    {
        // The list has to be replaced before DoModal, since the combo is filled when the dialog
        // opens.
        dlg.UseServerList(List());
        return Run(dlg, [&](CTimeSyncDialog& d) {
            // Looks the entry up by its text because sorting decides its index. Setting the index
            // from code does not send the signal of a user's choice, so the handler is called by
            // hand.
            d.m_ServerCombo->setCurrentIndex(d.m_ServerCombo->findText(QString::fromStdString(m_server.Server())));
            d.OnSelChangeServer();
            return IDOK;
        });
    }

    static std::string Label(CTimeSyncDialog& d)
    {
        return d.GetDlgItemAs<QLabel>(IDC_SYNC_LOCATION)->text().toStdString();
    }

    ScopedXdgDirs m_dirs;
    // A time the responder's clock may truthfully show.
    FakeNow m_now{SntpResponder::PlausibleInstant()};
    SntpResponder m_server;
    std::shared_ptr<plat::RecordingSink> m_sink;
    plat::ScopedMessageSink m_scopedSink;
    // By default a LAN connection on which each call succeeds, so tests about other things see no
    // question about staying connected.
    FakeDialUp m_dialUp;
    // While this is empty, an advanced dialog is answered with Cancel.
    std::function<int(CSyncAdvancedDlg&)> m_advanced;
};

// Opens the dialog on the built-in list and leaves it with Cancel. Three things have to agree: the
// combo is sorted, m_Locations keeps the order of the file, and each combo item carries the index
// that joins the two.
TEST_F(TimeSyncDialogTest, OpensWithTheShippedListSorted)
{
    const std::vector<TimeServerEntry> shipped = LoadTimeServerList();
    ASSERT_EQ(shipped.size(), 120u);
    CTimeSyncDialog dlg(&m_dialUp);
    std::vector<std::string> hosts;
    std::string title, location;
    Run(dlg, [&](CTimeSyncDialog& d) {
        title = d.windowTitle().toStdString();
        for (int i = 0; i < d.m_ServerCombo->count(); ++i)
            hosts.push_back(d.m_ServerCombo->itemText(i).toStdString());
        location = Label(d);
        return IDCANCEL;
    });
    EXPECT_EQ(title, "Synchronize PC Clock to Atomic Time");
    ASSERT_EQ(hosts.size(), 120u);
    // The comparison works on Windows-1252 text while Qt hands out UTF-8, so both sides are
    // converted first.
    EXPECT_TRUE(std::is_sorted(hosts.begin(), hosts.end(), [](const std::string& a, const std::string& b) {
        return plat::Cp1252CompareNoCase(plat::Utf8ToCp1252(a), plat::Utf8ToCp1252(b)) < 0;
    }));
    ASSERT_EQ(dlg.m_Locations.size(), 120u);
    for (size_t i = 0; i < shipped.size(); ++i)
        EXPECT_EQ(dlg.m_Locations[i], shipped[i].location);
    // Each entry leads to its own location, shown without its line end.
    for (int i = 0; i < dlg.m_ServerCombo->count(); ++i) {
        // The item's data is the index in the unsorted list; using the combo row instead would
        // show another server's location.
        const size_t k = static_cast<size_t>(dlg.m_ServerCombo->itemData(i).toInt());
        ASSERT_LT(k, shipped.size());
        EXPECT_EQ(shipped[k].host, hosts[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(hosts[98], "time.nist.gov");
    EXPECT_EQ(location, "Gaithersburg and Boulder, United States, NIST");
    EXPECT_EQ(location.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(dlg.m_nTries, 5);
    EXPECT_EQ(dlg.m_nTimeout, 5000);
    // The preselected entry 98 is not written to the settings when the dialog is cancelled.
    EXPECT_FALSE(StoredServer());
}

// The stored number is a position in the sorted combo, not in the file. A missing value or one of
// the wrong type falls back to 98, but a number past the last entry, 119, selects nothing and
// leaves the location blank.
TEST_F(TimeSyncDialogTest, PreselectsTheStoredServer)
{
    const std::vector<TimeServerEntry> shipped = LoadTimeServerList();
    struct Row {
        const char* what;
        std::function<void()> store;
        int selected;  // -1: none
    } rows[] = {
        {"nothing stored", [] {}, 98},
        {"key without the value", [] { appsettings::CreateSettingsKey(appsettings::kGeneralKey); }, 98},
        {"0", [] { StoreServer(0); }, 0},
        {"17", [] { StoreServer(17); }, 17},
        {"the last", [] { StoreServer(119); }, 119},
        {"past the end", [] { StoreServer(120); }, -1},
        {"all bits set", [] { StoreServer(0xFFFFFFFF); }, -1},
        {"a text value",
         [] {
             appsettings::CreateSettingsKey(appsettings::kGeneralKey)
                 .SetValue(appsettings::kNtpServer, CRegistryValue(std::string("3"), REG_SZ));
         },
         98},
    };
    for (const Row& r : rows) {
        // New directories for each row, made before the row stores its value, so no earlier row's
        // number is found.
        ScopedXdgDirs dirs;
        r.store();
        CTimeSyncDialog dlg(&m_dialUp);
        // Neither a valid index nor Qt's -1 for no selection, so a run in which the callback was
        // never called cannot pass.
        int selected = -2;
        std::string location = "unset", host;
        Run(dlg, [&](CTimeSyncDialog& d) {
            selected = d.m_ServerCombo->currentIndex();
            host = d.m_ServerCombo->currentText().toStdString();
            location = Label(d);
            return IDCANCEL;
        });
        EXPECT_EQ(selected, r.selected) << r.what;
        if (r.selected < 0) {
            EXPECT_EQ(location, "") << r.what;
        } else {
            const auto it = std::find_if(shipped.begin(), shipped.end(),
                                         [&](const TimeServerEntry& e) { return e.host == host; });
            // Must stop here on a miss, because the iterator is dereferenced next.
            ASSERT_NE(it, shipped.end()) << r.what;
            EXPECT_EQ(location, it->location) << r.what;
        }
    }
}

TEST_F(TimeSyncDialogTest, ChoosingAServerShowsItsLocation)
{
    CTimeSyncDialog dlg(&m_dialUp);
    dlg.UseServerList(List());
    std::vector<std::string> shown;
    Run(dlg, [&](CTimeSyncDialog& d) {
        shown.push_back(Label(d));  // 98 is past this short list: none
        // Visits the combo rows out of order, so that a location taken by combo row, or simply the
        // next one in the list, would show up as wrong.
        for (int i : {0, 2, 1}) {
            d.m_ServerCombo->setCurrentIndex(i);
            // Qt sends activated only for a choice made by the user, so the test sends it itself.
            emit d.m_ServerCombo->activated(i);
            shown.push_back(Label(d));
        }
        return IDCANCEL;
    });
    // Sorted: the responder ("127..."), aa.example, zz.example.
    const std::vector<std::string> expected = {"", "Loopback, this machine", "Last place", "First place"};
    EXPECT_EQ(shown, expected);
}

// OK without a selection must be refused both for an empty list, where nothing can be chosen, and
// for a filled one.
TEST_F(TimeSyncDialogTest, WithoutASelectionOkAsksForOne)
{
    for (bool emptyList : {true, false}) {
        CTimeSyncDialog dlg(&m_dialUp);
        dlg.UseServerList(emptyList ? std::vector<TimeServerEntry>{} : List());
        int count = -1;
        EXPECT_EQ(Run(dlg,
                      [&](CTimeSyncDialog& d) {
                          count = d.m_ServerCombo->count();
                          d.m_ServerCombo->setCurrentIndex(-1);
                          return IDOK;
                      }),
                  IDCANCEL);
        EXPECT_EQ(count, emptyList ? 0 : 3);
        ASSERT_EQ(m_sink->boxes.size(), 1u);
        EXPECT_EQ(m_sink->boxes[0].title, "No Time Server");
        EXPECT_EQ(m_sink->boxes[0].text, "Please select a time server to which to sync.");
        EXPECT_EQ(m_sink->boxes[0].type, MB_OK | MB_ICONEXCLAMATION);
        // The check comes before any network work: no request has been sent and the connection
        // state has not even been queried.
        EXPECT_EQ(m_server.RequestCount(), 0);
        EXPECT_EQ(m_dialUp.states, 0);
        m_sink->Clear();
    }
}

// First checks the mapping from result code to message id, then provokes the failures for real and
// compares the whole text shown. Codes without a message of their own share the general network
// error, 548.
TEST_F(TimeSyncDialogTest, MessagesForResultCodes)
{
    const std::pair<int, UINT> table[] = {
        {SNTP_HOST_NOT_FOUND, 546}, {SNTP_NO_REPLY, 547}, {SNTP_SHORT_REPLY, 548}, {SNTP_NO_SOCKET, 548},
        {SNTP_NO_SOCKETS_LIBRARY, 548}, {WSAEMSGSIZE, 548}, {10054, 548}, {10022, 548},
        {SNTP_IMPLAUSIBLE_TIME, 553}, {SNTP_UNSYNCHRONISED, 554}, {SNTP_REFUSED, 555},
    };
    for (const auto& row : table)
        EXPECT_EQ(SyncFailureMessageId(row.first), row.second) << row.first;

    const std::string notFound =
        "The selected time server could not be located.\nIt may be offline. Please select another server.";
    const std::string timedOut =
        "The synchronization operation timed out.\nPlease try again or select another server.\nYou may also "
        "increase the number of tries or timeout times via the Advanced options.";
    const std::string network = "A network error was encountered attempting to synchronize your PC clock.";
    const std::string implausible = "The time server sent a time that cannot be right.\nPlease select another server.";
    const std::string unsynchronised =
        "The time server is not synchronised.\nPlease try again later or select another server.";
    const std::string refused = "The time server refused the request.\nPlease select another server.";
    SntpResponder::Reply lost;
    lost.answer = false;
    SntpResponder::Reply truncated;
    // An SNTP reply has 48 bytes, so 40 is too short and the 68 below too long; both count as
    // network errors, not as timeouts.
    truncated.size = 40;
    SntpResponder::Reply oversized;
    oversized.size = 68;
    // Differs from the unsynchronised reply below only in its reference id. That code alone turns
    // the message from "not synchronised, try again later" into "refused, select another server".
    SntpResponder::Reply kissOfDeath;
    kissOfDeath.leap = 3;
    kissOfDeath.stratum = 0;
    kissOfDeath.refId = "RATE";
    SntpResponder::Reply unsynced;
    unsynced.leap = 3;
    unsynced.stratum = 0;
    struct Row {
        const char* what;
        SntpResponder::Reply reply;
        int tries;
        bool badHost;
        std::string text;
        // In 100 ns units. The row for 68 years multiplies 36525 * 864 = 31557600, the seconds in
        // a year of 365.25 days, by 10000000 units a second; its LL suffix keeps the product in 64
        // bits.
        int64_t serverOffset = 0;
    } rows[] = {
        {"host not found", {}, 5, true, notFound},
        {"no reply", lost, 2, false, timedOut},
        {"kiss-o'-death", kissOfDeath, 2, false, refused},
        {"unsynchronised server", unsynced, 2, false, unsynchronised},
        {"a time 68 years back", {}, 2, false, implausible, -68LL * 36525 * 864 * 10000000},
        {"no tries", {}, 0, false, timedOut},
        {"negative tries", {}, -4, false, timedOut},
        {"short reply", truncated, 5, false, network},
        {"oversized reply", oversized, 5, false, network},
    };
    // The rows with zero and negative tries use a server that would answer properly, so the
    // timeout message shows that no request was made rather than that a reply was lost.
    for (const Row& r : rows) {
        // A server for each row, since offset and reply both change.
        SntpResponder server(r.serverOffset);
        server.SetDefaultReply(r.reply);
        CTimeSyncDialog dlg(&m_dialUp);
        // Port 0 cannot be reached, which the dialog reports as a host not found.
        const std::string host = r.badHost ? "127.0.0.1:0" : server.Server();
        dlg.UseServerList({{host, "Somewhere"}});
        const int result = Run(dlg, [&](CTimeSyncDialog& d) {
            d.m_ServerCombo->setCurrentIndex(0);
            d.m_nTries = r.tries;
            // A short wait keeps the rows without an answer quick.
            d.m_nTimeout = 50;
            return IDOK;
        });
        EXPECT_EQ(result, IDCANCEL) << r.what << ": the dialog stays for another try";
        // Exactly one box, checked before it is read: a failure is reported once, after the last
        // try, and not once for each try.
        ASSERT_EQ(m_sink->boxes.size(), 1u) << r.what;
        EXPECT_EQ(m_sink->boxes[0].title, "Chronovista") << r.what;
        EXPECT_EQ(m_sink->boxes[0].text, r.text) << r.what;
        EXPECT_EQ(m_sink->boxes[0].type, MB_OK | MB_ICONERROR) << r.what;
        // After a failure the clock must not have been touched and the server must not be
        // remembered.
        EXPECT_EQ(m_now.SystemTimeSets(), 0) << r.what;
        EXPECT_FALSE(StoredServer()) << r.what;
        m_sink->Clear();
    }
}

// A successful run does three things: it sets the system clock to the server's time, reports the
// change with its sign and two decimals, and stores the chosen combo position. The rows of exactly
// 1000 seconds either way also show that the bound itself is still accepted without a question, as
// only one box appears.
TEST_F(TimeSyncDialogTest, SuccessSetsTheClockReportsAndRemembersTheServer)
{
    struct Row {
        int64_t offsetMs;
        const char* adjusted;
    } rows[] = {{250, "+0.25"}, {-1500, "-1.50"}, {-1234, "-1.23"}, {0, "+0.00"},
                {1000 * 1000, "+1000.00"}, {-1000 * 1000, "-1000.00"}};
    for (const Row& r : rows) {
        ScopedXdgDirs dirs;
        // Takes the place of the fixture's fake for this row, so the count of clock sets starts at
        // zero.
        FakeNow now(SntpResponder::PlausibleInstant());
        m_server.SetOffsetMs(r.offsetMs);
        CTimeSyncDialog dlg(&m_dialUp);
        EXPECT_EQ(SyncWithResponder(dlg), IDOK) << r.offsetMs;
        EXPECT_EQ(now.SystemTimeSets(), 1);
        // The clock gets the exact offset: for 250 ms that is 2500000 units past the start.
        EXPECT_EQ(now.LastSystemTimeSet(), SntpResponder::PlausibleInstant() + r.offsetMs * kMs);
        ASSERT_EQ(m_sink->boxes.size(), 1u);
        EXPECT_EQ(m_sink->boxes[0].title, "PC Clock Adjusted");
        EXPECT_EQ(m_sink->boxes[0].text, std::string("Using \"Loopback, this machine\" as a time standard,\n"
                                                     "your PC clock has been adjusted ") +
                                             r.adjusted + " seconds.");
        EXPECT_EQ(m_sink->boxes[0].type, MB_OK | MB_ICONINFORMATION);
        // The responder's "127.0.0.1:port" sorts before the letters.
        EXPECT_EQ(StoredServer(), std::optional<DWORD>(0));
        m_sink->Clear();
    }
    // Here -1235.9999 ms loses its fraction towards zero and becomes -1235 ms; -1.235 seconds is
    // then printed as -1.24.
    EXPECT_EQ(FormatSyncReport("Here", -1235 * kMs - 9999), "Using \"Here\" as a time standard,\n"
                                                              "your PC clock has been adjusted -1.24 seconds.");
}

// Cutting to whole milliseconds comes before rounding to hundredths, and it works towards zero, so
// an offset and its negative give the same digits. Only the report is shortened; the clock itself
// is set to the full offset.
TEST_F(TimeSyncDialogTest, TheReportCountsWholeMillisecondsOnly)
{
    // 15.8999 ms: its whole 15 ms round to 0.01 where the exact value would
    // give 0.02.
    const int64_t offset = 15 * kMs + 8999;
    EXPECT_EQ(FormatSyncReport("Here", offset), "Using \"Here\" as a time standard,\n"
                                                "your PC clock has been adjusted +0.01 seconds.");
    EXPECT_EQ(FormatSyncReport("Here", -offset), "Using \"Here\" as a time standard,\n"
                                                 "your PC clock has been adjusted -0.01 seconds.");
    // Through the dialog, with the clock set to the exact offset: 15.8 ms,
    // which the packet's fraction carries unchanged.
    const int64_t measured = 15 * kMs + 8000;
    // SetOffset takes 100 ns units, unlike SetOffsetMs: 15 * 10000 + 8000 = 158000.
    m_server.SetOffset(measured);
    CTimeSyncDialog dlg(&m_dialUp);
    EXPECT_EQ(SyncWithResponder(dlg), IDOK);
    EXPECT_EQ(m_now.LastSystemTimeSet(), SntpResponder::PlausibleInstant() + measured);
    ASSERT_EQ(m_sink->boxes.size(), 1u);
    EXPECT_EQ(m_sink->boxes[0].text, "Using \"Loopback, this machine\" as a time standard,\n"
                                     "your PC clock has been adjusted +0.01 seconds.");
}

// A difference beyond 1000 seconds in either direction brings up a Yes/No question showing both
// times before anything is changed. Yes goes on as usual and adds the report as a second box; No
// leaves the clock and the settings alone and keeps the dialog open.
TEST_F(TimeSyncDialogTest, AStepOfMoreThan1000SecondsIsAskedFirst)
{
    struct Row {
        const char* what;
        int64_t offsetMs;
        int answer;
    } rows[] = {
        {"an hour ahead, yes", 3600 * 1000, IDYES},
        {"a second past the bound, behind, yes", -1001 * 1000, IDYES},
        {"an hour ahead, no", 3600 * 1000, IDNO},
        {"the PC ten years behind, no", 10LL * 365 * 86400 * 1000, IDNO},
    };
    for (const Row& r : rows) {
        ScopedXdgDirs dirs;
        // The server's time stays one it may claim however far off the PC is.
        const int64_t pcStart = SntpResponder::PlausibleInstant() - std::max<int64_t>(r.offsetMs, 0) * kMs;
        FakeNow now(pcStart);
        m_server.SetOffsetMs(r.offsetMs);
        m_sink->Clear();
        // Queued before the run, because the question is answered as soon as it is shown.
        m_sink->Answer(r.answer);
        CTimeSyncDialog dlg(&m_dialUp);
        const int result = SyncWithResponder(dlg);
        ASSERT_GE(m_sink->boxes.size(), 1u) << r.what;
        const auto& question = m_sink->boxes[0];
        EXPECT_EQ(question.type, MB_YESNO | MB_ICONQUESTION) << r.what;
        // Both times in full, the server's and the PC's.
        const SYSTEMTIME server = CTimePoint(pcStart + r.offsetMs * kMs).GetAsSystemTime();
        const SYSTEMTIME pc = CTimePoint(pcStart).GetAsSystemTime();
        // Formats the expected times with the program's own locale code, so the check does not
        // depend on one fixed spelling of date and time.
        const plat::Nls nls;
        for (const SYSTEMTIME& st : {server, pc}) {
            const std::string full = nls.FormatDate(st, DATE_LONGDATE) + " " +
                                     nls.FormatTime(st, 0, nls.TimePicture(true).c_str());
            EXPECT_NE(question.text.find(full), std::string::npos) << r.what << ": " << full << " in\n"
                                                                   << question.text;
        }
        // The server's time must be listed before the PC's, so the two cannot be confused.
        EXPECT_LT(question.text.find("Time server:"), question.text.find("Your PC:")) << r.what;
        if (r.answer == IDYES) {
            EXPECT_EQ(result, IDOK) << r.what;
            EXPECT_EQ(now.SystemTimeSets(), 1) << r.what;
            EXPECT_EQ(now.LastSystemTimeSet(), pcStart + r.offsetMs * kMs) << r.what;
            ASSERT_EQ(m_sink->boxes.size(), 2u) << r.what;
            EXPECT_EQ(m_sink->boxes[1].title, "PC Clock Adjusted") << r.what;
            EXPECT_EQ(StoredServer(), std::optional<DWORD>(0)) << r.what;
        } else {
            EXPECT_EQ(result, IDCANCEL) << r.what << ": the dialog stays";
            EXPECT_EQ(now.SystemTimeSets(), 0) << r.what;
            EXPECT_EQ(now.Get(), pcStart) << r.what;
            EXPECT_EQ(m_sink->boxes.size(), 1u) << r.what;
            EXPECT_FALSE(StoredServer()) << r.what;
        }
    }
    // A last run for the text of the report after a confirmed step: 3600 seconds are printed in
    // full, without changing to hours.
    FakeNow now(SntpResponder::PlausibleInstant());
    m_server.SetOffsetMs(3600 * 1000);
    m_sink->Clear();
    m_sink->Answer(IDYES);
    CTimeSyncDialog dlg(&m_dialUp);
    EXPECT_EQ(SyncWithResponder(dlg), IDOK);
    ASSERT_EQ(m_sink->boxes.size(), 2u);
    EXPECT_EQ(m_sink->boxes[1].text, "Using \"Loopback, this machine\" as a time standard,\n"
                                     "your PC clock has been adjusted +3600.00 seconds.");
}

// The user may take a while over the question; the clock is set to the
// server's time when the answer comes, not when the reply came.
TEST_F(TimeSyncDialogTest, TheClockIsSetToTheServersTimeWhenTheQuestionIsAnswered)
{
    // Lets 40 seconds pass on the fake clock while the question is open. The type is tested so
    // that the report box shown afterwards does not add another 40.
    class SlowAnswer : public plat::RecordingSink {
    public:
        explicit SlowAnswer(FakeNow& now) : m_now(now) {}
        int Show(QWidget* owner, const std::string& text, const std::string& title, UINT type) override
        {
            if (type == (MB_YESNO | MB_ICONQUESTION))
                m_now.AdvanceSeconds(40);
            return RecordingSink::Show(owner, text, title, type);
        }

    private:
        // Refers to the loop's fake clock, which is declared before the sink and so outlives it.
        FakeNow& m_now;
    };
    for (const int64_t offsetMs : {int64_t{3600 * 1000}, int64_t{-2000 * 1000}}) {
        SCOPED_TRACE(offsetMs);
        ScopedXdgDirs dirs;
        const int64_t pcStart = SntpResponder::PlausibleInstant() - std::max<int64_t>(offsetMs, 0) * kMs;
        FakeNow now(pcStart);
        m_server.SetOffsetMs(offsetMs);
        auto sink = std::make_shared<SlowAnswer>(now);
        sink->Answer(IDYES);
        // Replaces the fixture's sink for this pass, so the boxes have to be read from the local
        // one.
        plat::ScopedMessageSink scoped(sink);
        CTimeSyncDialog dlg(&m_dialUp);
        EXPECT_EQ(SyncWithResponder(dlg), IDOK);
        ASSERT_EQ(sink->boxes.size(), 2u);
        EXPECT_EQ(now.SystemTimeSets(), 1);
        // The time spent on the question is added to the start: for an hour ahead the clock is set
        // to pcStart + 3640 seconds, for 2000 seconds behind to pcStart - 1960. Reusing the time
        // of the reply would leave the PC 40 seconds slow.
        EXPECT_EQ(now.LastSystemTimeSet(), pcStart + 40 * 1000 * kMs + offsetMs * kMs);
    }
}

// Runs two dialogs on the same settings. Without a stored value the second would fall back to
// entry 98, which this list of three does not have, and select nothing; finding the responder
// selected therefore proves that the stored 0 was read.
TEST_F(TimeSyncDialogTest, TheRememberedServerIsPreselectedNextTime)
{
    m_server.SetOffsetMs(250);
    CTimeSyncDialog first(&m_dialUp);
    first.UseServerList(List());
    ASSERT_EQ(Run(first,
                  [&](CTimeSyncDialog& d) {
                      d.m_ServerCombo->setCurrentIndex(0);  // the responder, sorted first
                      return IDOK;
                  }),
              IDOK);
    EXPECT_EQ(StoredServer(), std::optional<DWORD>(0));

    // Another successful run with the third entry would store 2; a failed
    // one stores nothing.
    CTimeSyncDialog second(&m_dialUp);
    // The same list again, since the stored number has meaning only as a position in it.
    second.UseServerList(List());
    std::string preselected;
    Run(second, [&](CTimeSyncDialog& d) {
        preselected = d.m_ServerCombo->currentText().toStdString();
        return IDCANCEL;
    });
    EXPECT_EQ(preselected, m_server.Server());
    m_sink->Clear();
}

TEST_F(TimeSyncDialogTest, RefusedClockSetIsReportedAndNothingStored)
{
    struct Row {
        plat::ClockSetResult why;
        std::string text;
    } rows[] = {
        {plat::ClockSetResult::kRefused,
         "Your PC clock could not be adjusted: the system did not allow it. The clock can also be set in the "
         "system's date and time settings.\n\nThe measured offset is -1.50 seconds."},
        {plat::ClockSetResult::kAutomaticSync,
         "Your PC clock was not adjusted: the system sets its clock from the network itself (automatic date "
         "and time is on). To set it from here, turn off automatic date and time in the system's date and time "
         "settings, or run \"timedatectl set-ntp false\".\n\nThe measured offset is -1.50 seconds."},
        {plat::ClockSetResult::kFailed,
         "Your PC clock could not be adjusted.\n\nThe measured offset is -1.50 seconds."},
    };
    for (const Row& r : rows) {
        ScopedXdgDirs dirs;
        FakeNow now(SntpResponder::PlausibleInstant());
        // Makes the fake reject the time for the row's reason; the attempt is still counted.
        now.AllowSystemTimeSets(false, r.why);
        m_server.SetOffsetMs(-1500);
        m_sink->Clear();
        CTimeSyncDialog dlg(&m_dialUp);
        EXPECT_EQ(SyncWithResponder(dlg), IDCANCEL);  // OK refused: the dialog stays
        // One attempt and no retry, with the clock still at its starting time.
        EXPECT_EQ(now.SystemTimeSets(), 1);
        EXPECT_EQ(now.Get(), SntpResponder::PlausibleInstant());
        ASSERT_EQ(m_sink->boxes.size(), 1u);
        EXPECT_EQ(m_sink->boxes[0].title, "Chronovista");
        EXPECT_EQ(m_sink->boxes[0].text, r.text);
        EXPECT_EQ(m_sink->boxes[0].type, MB_OK | MB_ICONERROR);
        // The text is meant for the user, so the name of the system capability must not appear in
        // it.
        EXPECT_EQ(m_sink->boxes[0].text.find("CAP_SYS_TIME"), std::string::npos);
        EXPECT_FALSE(StoredServer());
        // The dialog has to be usable again after the failure, so that another try is possible.
        EXPECT_TRUE(dlg.isEnabled());
    }
}

// Opens the advanced dialog three times from one run: accepted, cancelled, then refused. Each
// opening first records the values it is given, which shows what the one before left behind: the
// 99 typed before Cancel is gone in the third.
TEST_F(TimeSyncDialogTest, AdvancedSettingsChangeTheTriesAndTimeOutOfThisDialog)
{
    SntpResponder::Reply lost;
    lost.answer = false;
    m_server.SetDefaultReply(lost);
    CTimeSyncDialog dlg(&m_dialUp);
    dlg.UseServerList(List());
    std::vector<std::string> seen;
    int round = 0;
    // Called through the runner in Run(), once for each OnAdvanced() below; round tells the calls
    // apart.
    m_advanced = [&](CSyncAdvancedDlg& a) {
        seen.push_back(a.GetDlgItemAs<QLineEdit>(IDC_SYNC_TRIES)->text().toStdString() + "/" +
                       a.GetDlgItemAs<QLineEdit>(IDC_SYNC_TIMEOUT)->text().toStdString());
        ++round;
        if (round == 1) {  // OK with new values
            // A leading space is accepted, and so is the negative time on the next line, which is
            // kept as typed and not corrected in the field.
            a.GetDlgItemAs<QLineEdit>(IDC_SYNC_TRIES)->setText(" 3");
            a.GetDlgItemAs<QLineEdit>(IDC_SYNC_TIMEOUT)->setText("-20");
            return IDOK;
        }
        if (round == 2) {  // Cancel after typing
            a.GetDlgItemAs<QLineEdit>(IDC_SYNC_TRIES)->setText("99");
            return IDCANCEL;
        }
        // Trailing letters make the whole entry invalid; it must not be read as 12.
        a.GetDlgItemAs<QLineEdit>(IDC_SYNC_TRIES)->setText("12abc");  // refused
        return IDOK;
    };
    Run(dlg, [&](CTimeSyncDialog& d) {
        d.m_ServerCombo->setCurrentIndex(0);
        d.OnAdvanced();
        d.OnAdvanced();
        d.OnAdvanced();
        return IDOK;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"5/5000", "3/-20", "3/-20"}));
    EXPECT_EQ(dlg.m_nTries, 3);
    EXPECT_EQ(dlg.m_nTimeout, -20);
    // The refused integer was reported; the query then ran 3 times with the
    // shortest wait and timed out.
    ASSERT_EQ(m_sink->boxes.size(), 2u);
    EXPECT_EQ(m_sink->boxes[0].text, "Please enter an integer.");
    EXPECT_EQ(m_sink->boxes[1].text.rfind("The synchronization operation timed out.", 0), 0u);
    // The query can end before the responder has counted the last request, so wait for the third
    // before comparing the exact number.
    EXPECT_TRUE(m_server.WaitForRequests(3, 2000));
    EXPECT_EQ(m_server.RequestCount(), 3);

    // A new opening starts from 5 and 5000 again.
    CTimeSyncDialog again(&m_dialUp);
    EXPECT_EQ(again.m_nTries, 5);
    EXPECT_EQ(again.m_nTimeout, 5000);
}

// The limit applies to tries times timeout, 600000 ms in all, and is inclusive: 600 * 1000 passes,
// 601 * 1000 = 601000 does not. A timeout below 1 counts as 1 ms, so 600000 tries at -3 just fit,
// and zero or negative tries wait for nothing whatever the timeout. 46341 * 46341 = 2147488281 is
// just past the int range; in 32 bits it would wrap to a negative number and slip under the limit.
TEST_F(TimeSyncDialogTest, AdvancedSettingsRefuseWaitsOfMoreThanTenMinutesInAll)
{
    // The query blocks the window for up to the tries times the time of each:
    // a count typed by mistake must not hold the program for days.
    struct Row {
        const char* tries;
        const char* timeout;
        bool accepted;
    } rows[] = {
        {"2147483647", "5000", false},
        {"1", "2147483647", false},
        {"600", "1000", true},  // exactly ten minutes
        {"601", "1000", false},
        {"600000", "-3", true},  // each attempt waits a millisecond at least
        {"600001", "0", false},
        {"0", "2147483647", true},  // no attempt waits nothing
        {"-5", "2147483647", true},
        {"46341", "46341", false},  // the product is past the int range
    };
    for (const Row& r : rows) {
        const std::string what = std::string(r.tries) + " x " + r.timeout;
        CTimeSyncDialog dlg(&m_dialUp);
        dlg.UseServerList(List());
        m_advanced = [&](CSyncAdvancedDlg& a) {
            a.GetDlgItemAs<QLineEdit>(IDC_SYNC_TRIES)->setText(r.tries);
            a.GetDlgItemAs<QLineEdit>(IDC_SYNC_TIMEOUT)->setText(r.timeout);
            return IDOK;
        };
        // Leaves with Cancel, so no query runs with these values; the accepted ones can still be
        // read from the dialog object.
        Run(dlg, [&](CTimeSyncDialog& d) {
            d.OnAdvanced();
            return IDCANCEL;
        });
        if (r.accepted) {
            EXPECT_TRUE(m_sink->boxes.empty()) << what;
            // The values are kept as typed, including the negative ones; the 1 ms minimum does not
            // change what is stored.
            EXPECT_EQ(dlg.m_nTries, std::stoi(r.tries)) << what;
            EXPECT_EQ(dlg.m_nTimeout, std::stoi(r.timeout)) << what;
        } else {
            ASSERT_EQ(m_sink->boxes.size(), 1u) << what;
            EXPECT_EQ(m_sink->boxes[0].text, kSyncWaitTooLongText) << what;
            EXPECT_EQ(m_sink->boxes[0].type, MB_OK | MB_ICONEXCLAMATION) << what;
            EXPECT_EQ(dlg.m_nTries, 5) << what << ": the dialog keeps its values";
            EXPECT_EQ(dlg.m_nTimeout, 5000) << what;
        }
        // The sink belongs to the fixture and would otherwise carry this row's box into the next.
        m_sink->Clear();
    }
}

// Follows the connection handling around a synchronisation. With connection calls present and a
// connected state the dialog dials, synchronises, then asks whether to stay connected if the
// connection is now a modem's; No hangs up, and a failed hang-up brings a third box. A failed dial
// ends the dialog with IDOK but without a request or a message.
TEST_F(TimeSyncDialogTest, DialUpSteps)
{
    struct Row {
        const char* what;
        bool noDialUp;
        BOOL state;
        BOOL dialResult;
        DWORD flagsAfter;
        int answer;  // to the question; 0: no question expected
        BOOL hangUpResult;
        int result;
        int dials, hangUps;
        std::vector<std::string> titles;
    } rows[] = {
        {"no connection calls", true, FALSE, TRUE, 0, 0, TRUE, IDOK, 0, 0, {"PC Clock Adjusted"}},
        {"not connected: no dialling", false, FALSE, TRUE, 0, 0, TRUE, IDOK, 0, 0, {"PC Clock Adjusted"}},
        {"LAN", false, TRUE, TRUE, INTERNET_CONNECTION_LAN, 0, TRUE, IDOK, 1, 0, {"PC Clock Adjusted"}},
        {"dialling fails: ends silently", false, TRUE, FALSE, 0, 0, TRUE, IDOK, 1, 0, {}},
        {"modem, stay connected", false, TRUE, TRUE, INTERNET_CONNECTION_MODEM, IDYES, TRUE, IDOK, 1, 0,
         {"PC Clock Adjusted", "Connected"}},
        {"modem, hang up", false, TRUE, TRUE, INTERNET_CONNECTION_MODEM, IDNO, TRUE, IDOK, 1, 1,
         {"PC Clock Adjusted", "Connected"}},
        {"modem, hang-up fails", false, TRUE, TRUE, INTERNET_CONNECTION_MODEM, IDNO, FALSE, IDOK, 1, 1,
         {"PC Clock Adjusted", "Connected", "Chronovista"}},
    };
    for (const Row& r : rows) {
        ScopedXdgDirs dirs;
        // The constructor takes 100 ns units, so 250 ms has to be multiplied.
        SntpResponder server(250 * kMs);
        // A new fake for each row: its first state query must give the flags before dialling,
        // which depends on a counter starting at zero.
        FakeDialUp dialUp;
        dialUp.state = r.state;
        dialUp.dialResult = r.dialResult;
        dialUp.flagsAfterDial = r.flagsAfter;
        dialUp.hangUpResult = r.hangUpResult;
        m_sink->Clear();
        // Answers are used in the order of the boxes: this one is for the report, the next for the
        // question about staying connected.
        m_sink->Answer(IDOK);
        if (r.answer)
            m_sink->Answer(r.answer);
        CTimeSyncDialog dlg(r.noDialUp ? nullptr : &dialUp);
        dlg.UseServerList({{server.Server(), "Loopback"}});
        EXPECT_EQ(Run(dlg,
                      [&](CTimeSyncDialog& d) {
                          d.m_ServerCombo->setCurrentIndex(0);
                          return IDOK;
                      }),
                  r.result)
            << r.what;
        EXPECT_EQ(dialUp.dials, r.dials) << r.what;
        EXPECT_EQ(dialUp.hangUps, r.hangUps) << r.what;
        std::vector<std::string> titles;
        for (const auto& b : m_sink->boxes)
            titles.push_back(b.title);
        // Comparing the whole list of titles checks the order of the boxes and that no extra one
        // appears.
        EXPECT_EQ(titles, r.titles) << r.what;
        if (r.titles.size() >= 2) {
            EXPECT_EQ(m_sink->boxes[1].text, "Do you wish to remain connected to the internet?");
            EXPECT_EQ(m_sink->boxes[1].type, MB_YESNO | MB_ICONQUESTION);
        }
        if (r.titles.size() == 3) {
            EXPECT_EQ(m_sink->boxes[2].text, "Unable to disconnect from the internet.");
            EXPECT_EQ(m_sink->boxes[2].type, MB_OK);
        }
        // Reads as (dialResult || !state) ? 1 : 0. Only the row where dialling is tried and fails
        // sends no request; without a connected state the result of dialling does not matter.
        EXPECT_EQ(server.RequestCount(), r.dialResult || !r.state ? 1 : 0) << r.what;
    }
}

// The system's default connection object reports a LAN and succeeds at dialling and hanging up, so
// the dialog synchronises through it without asking about a modem.
TEST(DialUpStandInTest, CountsAsConnectedThroughTheLan)
{
    plat::DialUp& system = plat::CurrentDialUp();
    DWORD flags = 0;
    EXPECT_TRUE(system.InternetGetConnectedState(&flags, 0));
    EXPECT_EQ(flags, INTERNET_CONNECTION_LAN);
    EXPECT_TRUE(system.InternetAutodial(INTERNET_AUTODIAL_FORCE_ONLINE, nullptr));
    EXPECT_TRUE(system.InternetAutodialHangup(0));

    auto fake = std::make_shared<FakeDialUp>();
    auto previous = plat::SetDialUp(fake);
    EXPECT_EQ(&plat::CurrentDialUp(), fake.get());
    // Null takes the fake out and puts a working default back, as the last query shows. The test
    // still holds the fake, so its address cannot be reused and the comparison below is
    // meaningful.
    plat::SetDialUp(nullptr);
    EXPECT_NE(&plat::CurrentDialUp(), fake.get());
    EXPECT_TRUE(plat::CurrentDialUp().InternetGetConnectedState(&flags, 0));
}

}  // namespace
