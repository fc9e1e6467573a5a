// The banner above the map: its configuration, where the picture goes, the
// first download, the refresh on a due tick against a scripted web server,
// the layout around the picture and the About tray's info text.
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "app/settings/SettingsTable.h"
#include "app/shell/MainApp.h"
#include "app/shell/MainDialog.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/messages.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/FakeNow.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScopedStringOverride.h"
#include "tests/support/ScopedXdgDirs.h"

using testsupport::HttpReply;

namespace {

// In the unit that FakeNow's Advance takes. AdvanceSeconds takes plain seconds, so the two must
// not be mixed up.
constexpr int64_t kDay = 86400LL * plat::kCountsPerSecond;
// FakeNow's default moment, 2026-06-15 12:00 UTC, is Julian day 2461207.0.
constexpr DWORD kStartDay = 2461207;

// A picture of one colour, as PNG bytes; in one bit a pixel, a large one
// stays small to make and to send.
std::string PngBytes(int width, int height, QRgb color, QImage::Format format = QImage::Format_RGB32)
{
    // The colour is ignored for Format_Mono, whose pixels are set to index 1. The size tests use
    // that format and care only about width and height.
    QImage image(width, height, format);
    if (format == QImage::Format_Mono)
        image.fill(1);
    else
        image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string ReadFile(const std::string& path)
{
    // A missing file reads as an empty string. Tests that must tell missing from empty use Exists.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary and is closed at the end of the statement, so the bytes are in the
    // file before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The file's modification time set to a Unix time, so that the server's
// dates compare against a known moment.
void SetModified(const std::string& path, int64_t unixSeconds)
{
    // The call wants two times, last access and last modification, in this order. Both get the
    // same moment.
    const timespec times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The stored value itself, without the reader's default for a missing one.
std::optional<DWORD> StoredAdUpdate()
{
    // Gives nothing both when the key is absent and when the value is. ReadDword would put the
    // program's start day in its place and hide the difference.
    const CRegistryKey general = appsettings::OpenSettingsKey(appsettings::kGeneralKey);
    if (!general.IsOpen())
        return std::nullopt;
    return appsettings::StoredNumber(appsettings::Setting(appsettings::SettingId::AdUpdate),
                                     general.QueryValue(appsettings::kAdUpdate));
}

const QRgb kRed = qRgb(200, 0, 0);
const QRgb kBlue = qRgb(0, 0, 200);

// Runs the whole program against a local web server and a clock that moves only when told to. A
// test scripts the server, calls Start, moves the clock, sends a Tick and then looks at the
// picture, the cache file and the stored day.
class BannerTest : public ::testing::Test {
protected:
    BannerTest() : log(std::make_shared<shelltest::ControlLog>()) {}

    // Starts the program; unless told not to, waits for the banner's fetch.
    bool Start(const std::string& config, bool wait = true)
    {
        // The old override has to end first. The assignment alone would build the new one before
        // destroying the old, whose end could then undo the new text.
        banner.reset();
        banner = std::make_unique<testsupport::ScopedStringOverride>(102, config);
        // The new program is built before an old one is destroyed, so tests that start several
        // times reset app at the end of each round.
        app = std::make_unique<CMainApp>(shelltest::FakeFactory(log), dirs.RuntimeDir() + "/instance");
        const bool started = app->InitInstance({"chronovista"});
        if (started && wait)
            WaitForFetch();
        return started;
    }
    CMainDialog& Window() { return *app->MainWindow(); }
    void Tick(bool wait = true)
    {
        // The message is handled before SendMessage returns. A tick that starts no fetch therefore
        // passes straight through WaitForFetch.
        plat::SendMessage(&Window(), WM_CLOCK_TICK, 0, 0);
        if (wait)
            WaitForFetch();
    }
    // The fetch runs on its own thread; its result comes as an event.
    void WaitForFetch()
    {
        // Real time, not the faked clock, which stands still during the wait and would make the
        // limit useless.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Window().BannerFetchRunning() && std::chrono::steady_clock::now() < until) {
            // Without running the event loop the fetch's result would not be delivered, and the
            // wait would last the full 20 seconds.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(Window().BannerFetchRunning()) << "the banner's fetch did not end";
    }
    // Asked for afresh at every use and not kept, so that inside a round with its own directories
    // it gives the path that holds there.
    std::string Cache() const { return CMainDialog::BannerCachePath(); }
    // Further items are appended as they are, so the caller has to begin them with a "|".
    std::string UpdateConfig(const std::string& more = "") const
    {
        return "updateurl=" + server.Url("/ad/banner.png") + more;
    }
    QRgb PaintedAt(int x, int y)
    {
        // Repaints first, so that the pixel shows the present state and not an earlier one. The
        // mask drops the alpha byte, which is why the tests mask kRed and kBlue as well.
        Window().InvalidateRect(nullptr);
        Window().UpdateWindow();
        return Window().Surface().pixel(x, y) & 0xFFFFFF;
    }
    SIZE PictureSize() const { return app->MainWindow()->BannerPicture().GetSize(); }
    // Starts on a cached picture, then lets a due tick's fetch get reply.
    bool DueTickAnsweredWith(const std::string& cached, const HttpReply& reply)
    {
        // A test that calls this in a loop has moved the clock in the round before; each round has
        // to begin on kStartDay.
        now.Set(testsupport::FakeNow::kDefaultInstant);
        // With a picture in the cache the start asks nothing of the server, so the reply set
        // further down goes to the tick.
        WriteFile(Cache(), cached);
        if (!Start(UpdateConfig()))
            return false;
        server.Reply(reply);
        // Two days are past the default refresh interval of one, so the tick is due; a check then
        // stores kStartDay + 2.
        now.Advance(2 * kDay);
        Tick();
        return true;
    }
    // 4 without a picture, otherwise the picture's height plus 16: a margin of 8 above it and 8
    // below.
    int ControlTop() const { return log->window->geometry().top(); }

    testsupport::ScopedNoProxy noProxy;
    testsupport::ScopedXdgDirs dirs;
    testsupport::FakeNow now;
    shelltest::ScopedFakeTray tray;
    testsupport::LoopbackHttpServer server;
    std::shared_ptr<shelltest::ControlLog> log;
    std::unique_ptr<testsupport::ScopedStringOverride> banner;
    // Declared last and so destroyed first: the program ends while its server, its directories,
    // the faked clock and the text override still exist.
    std::unique_ptr<CMainApp> app;
};

}  // namespace

TEST(BannerConfig, EveryKeyAnywhereInAnyOrder)
{
    BannerConfig b;
    ParseBannerConfig("banneralign=left|info=notes.rtf|infobuttonlabel=Sponsor...|infodialogtitle=Our sponsor|"
                      "updateurl=http://ads.example/b.jpg|updatefreq=3|linkrect=10,5,110,45|linkto=https://ads.example/",
                      b);
    EXPECT_EQ(b.m_strLinkURL, "https://ads.example/");
    EXPECT_TRUE(EqualRect(b.m_rcLink, RECT{10, 5, 110, 45}));
    EXPECT_EQ(b.m_nUpdateFreq, 3);
    EXPECT_EQ(b.m_strUpdateURL, "http://ads.example/b.jpg");
    EXPECT_EQ(b.m_strInfoFile, "notes.rtf");
    EXPECT_EQ(b.m_strInfoButtonLabel, "Sponsor...");
    EXPECT_EQ(b.m_strInfoDialogTitle, "Our sponsor");
    EXPECT_EQ(b.m_nAlignment, BannerConfig::kLeft);

    // Text without a known key leaves the fields as they were constructed: a refresh every day, no
    // link rectangle and a centred picture.
    BannerConfig defaults;
    ParseBannerConfig("nothing we know", defaults);
    EXPECT_EQ(defaults.m_nUpdateFreq, 1);
    EXPECT_TRUE(IsRectEmpty(defaults.m_rcLink));
    EXPECT_EQ(defaults.m_strUpdateURL, "");
    EXPECT_EQ(defaults.m_nAlignment, BannerConfig::kCentred);
}

TEST(BannerConfig, LinkRectangleAlignmentAndKeysInsideValues)
{
    struct Case {
        const char* config;
        RECT link;
    } rects[] = {
        {"linkrect=10,5", {10, 5, 0, 0}},             // a missing comma leaves the rest 0
        {"linkrect=10 5,3", {10, 3, 0, 0}},           // numbers end where atoi stops
        {"linkrect=1,2,3,4,5", {1, 2, 3, 4}},
        {"linkrect=7|linkto=a,b,c", {7, 0, 0, 0}},    // commas of later items are not its own
        {"linkrect=x,-2,+3,4junk", {0, -2, 3, 4}},
    };
    // The numbers are read one by one up to the end of the item. What does not start as a number
    // counts as 0, so "x,-2,+3,4junk" gives 0, -2, 3 and 4.
    for (const Case& c : rects) {
        BannerConfig b;
        ParseBannerConfig(c.config, b);
        EXPECT_TRUE(EqualRect(b.m_rcLink, c.link)) << c.config;
    }

    struct Align {
        const char* config;
        int alignment;
    } aligns[] = {
        {"banneralign=left", BannerConfig::kLeft},   {"banneralign=right|x=1", BannerConfig::kRight},
        {"banneralign=Right", BannerConfig::kCentred}, {"banneralign=middle", BannerConfig::kCentred},
        {"banneralign=", BannerConfig::kCentred},
    };
    for (const Align& a : aligns) {
        BannerConfig b;
        // Starts from a value that is not the default, so the test can see that an unknown word
        // sets kCentred and does not just leave the field alone. The words are matched with their
        // case.
        b.m_nAlignment = BannerConfig::kRight;
        ParseBannerConfig(a.config, b);
        EXPECT_EQ(b.m_nAlignment, a.alignment) << a.config;
    }
    // Without the key the alignment stays as it was, unlike with an unknown or empty value.
    BannerConfig kept;
    kept.m_nAlignment = BannerConfig::kLeft;
    ParseBannerConfig("linkto=x", kept);
    EXPECT_EQ(kept.m_nAlignment, BannerConfig::kLeft);

    // "info=" inside an address that comes first is found there.
    BannerConfig inside;
    // Keys are searched for in the whole text and the first hit counts, its value running to the
    // next "|". An address with such a parameter must therefore stand behind the real item.
    ParseBannerConfig("linkto=http://a.example/?info=1|info=notes.txt", inside);
    EXPECT_EQ(inside.m_strInfoFile, "1");
    EXPECT_EQ(inside.m_strLinkURL, "http://a.example/?info=1");

    // A leading dot switches the banner off, whatever follows it, and so does an empty text.
    // Anything else counts as a banner, even without an address to fetch from.
    EXPECT_FALSE(HasBanner("."));
    EXPECT_FALSE(HasBanner(".updateurl=http://x/"));
    EXPECT_FALSE(HasBanner(""));
    EXPECT_TRUE(HasBanner("updatefreq=2"));
}

TEST(BannerConfig, PlacementForEachAlignmentAndTheLinkOverIt)
{
    const RECT client{0, 0, 757, 549};
    struct Case {
        int alignment;
        // For a picture of 200 by 60 in a client width of 757: centred at (757 - 200) / 2 = 278,
        // rounded down, and on the right at 757 - 8 - 200 = 549. An unknown alignment spans the
        // full width and keeps the top margin.
        RECT placed;
    } cases[] = {
        {BannerConfig::kCentred, {278, 8, 478, 68}},
        {BannerConfig::kLeft, {8, 8, 208, 68}},
        {BannerConfig::kRight, {549, 8, 749, 68}},
        {7, {0, 8, 757, 68}},
    };
    for (const Case& c : cases) {
        const RECT r = PlaceBanner(client, 200, 60, c.alignment);
        EXPECT_TRUE(EqualRect(r, c.placed)) << c.alignment << ": " << r.left << "," << r.top << "," << r.right << ","
                                            << r.bottom;
    }
    const RECT b{278, 8, 478, 68};
    EXPECT_TRUE(EqualRect(BannerLinkRect(b, RECT{}), b));
    EXPECT_TRUE(EqualRect(BannerLinkRect(b, RECT{10, 5, 0, 0}), b));  // an empty link rectangle is the whole
    // The link rectangle is relative to the picture: 278 + 10 = 288 and 8 + 5 = 13 for the corner,
    // 388 and 53 for the far side.
    EXPECT_TRUE(EqualRect(BannerLinkRect(b, RECT{10, 5, 110, 45}), RECT{288, 13, 388, 53}));
}

TEST_F(BannerTest, FirstStartDownloadsStoresTheDayAndShowsThePictureAboveTheControl)
{
    server.Reply(HttpReply::Image("image/png", PngBytes(120, 40, kRed)));
    ASSERT_TRUE(Start(UpdateConfig("|updatefreq=3|banneralign=right")));
    CMainDialog& w = Window();
    // Without a cache there is no date to compare, so the picture is fetched directly and not
    // asked about first. A due tick with a cache may need two requests.
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(ReadFile(Cache()), PngBytes(120, 40, kRed));
    // The download goes to a ".part" file beside the cache. Once it has succeeded, nothing of that
    // may remain.
    EXPECT_FALSE(Exists(Cache() + ".part"));
    EXPECT_EQ(StoredAdUpdate(), kStartDay);
    EXPECT_EQ(w.Banner().m_nUpdateFreq, 3);

    const SIZE size = PictureSize();
    EXPECT_EQ(size.cx, 120);
    EXPECT_EQ(size.cy, 40);
    RECT client;
    w.GetClientRect(&client);
    const RECT b = w.PlaceBanner();
    // The picture is 120 wide and 40 high, so it ends 8 short of the right edge and spans 8 to 48
    // from the top.
    EXPECT_TRUE(EqualRect(b, RECT{client.right - 8 - 120, 8, client.right - 8, 48}));
    EXPECT_EQ(PaintedAt(b.left, b.top), kRed & 0xFFFFFF);
    // right and bottom of a RECT lie just outside the picture, hence the last pixel at -1. The
    // check after this looks one pixel to the left, where the red must have ended.
    EXPECT_EQ(PaintedAt(b.right - 1, b.bottom - 1), kRed & 0xFFFFFF);
    EXPECT_NE(PaintedAt(b.left - 1, b.top), kRed & 0xFFFFFF);
    EXPECT_EQ(ControlTop(), 40 + 16);
    // QRect's bottom is the last row inside, one less than a RECT's, so 1 is added before
    // comparing with the margin of 4.
    EXPECT_EQ(log->window->geometry().bottom() + 1, client.bottom - 4);

    // A hot area over the whole picture, with no address to open.
    CLinkLabel* link = w.BannerLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->GetDlgCtrlID(), IDC_BANNER_LINK);
    EXPECT_EQ(link->Url(), "");
    EXPECT_EQ(link->WindowText(), "");
    EXPECT_TRUE(link->IsTipActive());
    EXPECT_EQ(link->geometry(), plat::ToQRect(b));
}

TEST_F(BannerTest, WithoutABannerNothingIsFetchedAndTicksDoNothing)
{
    // The second configuration has a usable address behind the dot, so it shows that the dot alone
    // keeps the program from fetching.
    for (const char* config : {".", ".updateurl=http://127.0.0.1:1/x.png"}) {
        SCOPED_TRACE(config);
        ASSERT_TRUE(Start(config));
        Tick();
        EXPECT_EQ(Window().BannerLink(), nullptr);
        EXPECT_TRUE(Window().BannerPicture().IsNull());
        EXPECT_EQ(ControlTop(), 4);
        app.reset();
    }
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(StoredAdUpdate().has_value());
    EXPECT_FALSE(Exists(Cache()));
}

TEST_F(BannerTest, AFailedFirstDownloadLeavesNoPictureAndTheNextTickTriesAgain)
{
    server.Reply(HttpReply::Status(404, "Not Found", "<html>no banner</html>"));
    ASSERT_TRUE(Start(UpdateConfig()));
    EXPECT_TRUE(Window().BannerPicture().IsNull());
    EXPECT_FALSE(Exists(Cache()));
    // With no picture to show, a failed download does not count as the day's refresh. With an old
    // picture on screen it does, as the tests of failed checks show.
    EXPECT_FALSE(StoredAdUpdate().has_value());
    EXPECT_EQ(ControlTop(), 4);

    server.Reply(HttpReply::Image("image/png", PngBytes(50, 30, kBlue)));
    Tick();  // a failure waits an hour before the next try
    // The good reply was ready at once, so the unchanged count shows that the tick did not ask.
    EXPECT_EQ(server.RequestCount(), 1u);
    now.AdvanceSeconds(3600);
    Tick();
    EXPECT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(PictureSize().cy, 30);
    EXPECT_EQ(ControlTop(), 30 + 16);  // laid out again once the picture came
    EXPECT_EQ(Window().BannerLink()->geometry(), plat::ToQRect(Window().PlaceBanner()));
}

TEST_F(BannerTest, AtStartUpAnExistingCacheIsShownWithoutTheNetwork)
{
    WriteFile(Cache(), PngBytes(60, 20, kBlue));
    ASSERT_TRUE(Start(UpdateConfig("|banneralign=left")));
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_EQ(PictureSize().cx, 60);
    EXPECT_TRUE(EqualRect(Window().PlaceBanner(), RECT{8, 8, 68, 28}));
    // The start stores the day although nothing was fetched, so the next check is counted from
    // this start and not from the age of the cache file.
    EXPECT_EQ(StoredAdUpdate(), kStartDay);
}

TEST_F(BannerTest, ADueTickChecksTheServersDateAgainstTheCache)
{
    // The cache was fetched on 2026-06-01 00:00 UTC.
    const int64_t fetched = 1780272000;
    // The check first asks for the headers alone and downloads only if the picture seems newer. No
    // date, or a header name in lower case, counts as newer; a date that does not end in GMT
    // counts as not newer.
    struct Case {
        const char* name;
        std::vector<std::string> headHeaders;  // of the answer to the header request
        bool downloads;
    } cases[] = {
        {"newer", {"Last-Modified: Tue, 02 Jun 2026 00:00:00 GMT"}, true},
        {"older", {"Last-Modified: Sun, 31 May 2026 00:00:00 GMT"}, false},
        {"no date", {}, true},
        {"date without GMT", {"Last-Modified: Tue, 02 Jun 2026 00:00:00 +0000"}, false},
        {"lower-case name", {"last-modified: Sun, 31 May 2026 00:00:00 GMT"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets directories of its own, so neither the picture nor the stored day of the
        // round before is found.
        testsupport::ScopedXdgDirs own;
        now.Set(testsupport::FakeNow::kDefaultInstant);
        WriteFile(Cache(), PngBytes(60, 20, kBlue));
        SetModified(Cache(), fetched);
        ASSERT_TRUE(Start(UpdateConfig()));
        // The server counts over the whole test, so every round compares with the number at its
        // own beginning.
        const size_t before = server.RequestCount();

        const std::string fresh = PngBytes(80, 50, kRed);
        // The first reply answers the question for the headers and the second the download. In the
        // rounds without a download the second is not used.
        server.Script({HttpReply::Image("image/png", fresh, c.headHeaders), HttpReply::Image("image/png", fresh)});
        // One count short of a full day, the smallest step before the refresh falls due.
        now.Advance(kDay - 1);  // not due yet: nothing is asked
        Tick();
        EXPECT_EQ(server.RequestCount(), before);

        now.Advance(1);
        Tick();
        EXPECT_EQ(server.RequestCount(), before + (c.downloads ? 2 : 1));
        EXPECT_EQ(PictureSize().cy, c.downloads ? 50 : 20);
        EXPECT_EQ(ControlTop(), (c.downloads ? 50 : 20) + 16);
        // The day is stored after the check whether or not a picture was fetched; otherwise a
        // picture that has not changed would be asked about at every tick.
        EXPECT_EQ(StoredAdUpdate(), kStartDay + 1);
        app.reset();
    }
}

TEST_F(BannerTest, AnErrorPageOrAPictureThatDoesNotDecodeKeepsTheOldBanner)
{
    const std::string good = PngBytes(60, 20, kBlue);
    // None of the replies may touch the cache: two have an error or redirect status, one is a page
    // sent as a success, and one begins like a PNG but does not decode.
    struct Case {
        const char* name;
        HttpReply reply;
    } cases[] = {
        {"server error", HttpReply::Status(500, "Internal Server Error", "<html>oops</html>")},
        {"error page as success", HttpReply::Status(200, "OK", "<html>no picture here</html>")},
        {"broken picture", HttpReply::Image("image/png", "\x89PNG\r\n\x1a\n truncated")},
        {"redirect", HttpReply::Status(302, "Found")},
    };
    cases[3].reply.headers.push_back("Location: " + server.Url("/elsewhere.png"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedXdgDirs own;
        ASSERT_TRUE(DueTickAnsweredWith(good, c.reply));
        // Compared byte for byte, so the new data must have been judged before it could replace
        // the old file.
        EXPECT_EQ(ReadFile(Cache()), good);
        EXPECT_FALSE(Exists(Cache() + ".part"));
        EXPECT_EQ(PictureSize().cx, 60);
        EXPECT_EQ(PaintedAt(Window().PlaceBanner().left, 8), kBlue & 0xFFFFFF);
        // The failed check still counts as the refresh of the day.
        EXPECT_EQ(StoredAdUpdate(), kStartDay + 2);
        app.reset();
    }
}

TEST_F(BannerTest, TheStoredDayIsTruncatedAndReadBackAtNoon)
{
    // 2000-01-01 18:00 UTC: Julian day 2451545.25, stored as 2451545 (noon).
    now.SetUnixSeconds(946749600);
    WriteFile(Cache(), PngBytes(10, 10, kBlue));
    ASSERT_TRUE(Start(UpdateConfig()));
    // Julian days begin at noon, so cutting off the fraction moves the moment back by six hours.
    // With one day between refreshes the next falls due 18 hours after this start and not 24.
    EXPECT_EQ(StoredAdUpdate(), 2451545u);
    // The cache file was written just now in real time, so this date is older and the check ends
    // after one request, without a download.
    server.Reply(HttpReply::Image("image/png", PngBytes(10, 10, kRed), {"Last-Modified: Sat, 01 Jan 2000 00:00:00 GMT"}));
    // Due from 2000-01-02 12:00 UTC.
    now.SetUnixSeconds(946814400 - 1);
    Tick();
    EXPECT_EQ(server.RequestCount(), 0u);
    now.SetUnixSeconds(946814400);
    Tick();
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(BannerTest, TheLinkFollowsThePictureWhenTheWindowIsResized)
{
    server.Reply(HttpReply::Image("image/png", PngBytes(100, 30, kRed)));
    ASSERT_TRUE(Start(UpdateConfig("|linkto=https://ads.example/|linkrect=10,5,60,25")));
    CMainDialog& w = Window();
    w.resize(1000, 700);
    shelltest::Drain();
    const RECT b = w.PlaceBanner();
    // The picture is 100 wide, so its left edge is at 450 in a window 1000 wide.
    EXPECT_EQ(b.left, 1000 / 2 - 50);
    // The link rectangle moves along with the picture: 460 to 510 across and 13 to 33 down.
    EXPECT_EQ(w.BannerLink()->geometry(), plat::ToQRect(RECT{b.left + 10, b.top + 5, b.left + 60, b.top + 25}));
    EXPECT_EQ(w.BannerLink()->Url(), "https://ads.example/");
    EXPECT_EQ(w.BannerLink()->TipText(), "https://ads.example/");

    // Leaving deletes the picture with the control.
    w.OnOK();
    EXPECT_TRUE(w.BannerPicture().IsNull());
}

TEST_F(BannerTest, TheInfoFileGoesToTheAboutTrayWholeUpToAZeroByte)
{
    const std::string notes = dirs.Root() + "/notes.rtf";
    // The length is given because the text has a zero byte inside: 19 characters, the zero and the
    // 8 letters of "trailing" make 28. Without it the string would end at the zero and the test
    // would not show the cut.
    WriteFile(notes, std::string("{\\rtf1 Our sponsor}\0trailing", 28));
    // The case with a relative name expects this file to be found in the user's data folder.
    WriteFile(plat::UserDataDir() + "/relative.txt", "plain words");
    // The expected call lists label, title and text, parted by "|". A file that is missing or is a
    // folder means no call at all, even when a label is configured.
    struct Case {
        std::string config;
        std::string call;  // empty: the control is not told
    } cases[] = {
        {"info=" + notes + "|infobuttonlabel=Sponsor...|infodialogtitle=Our sponsor",
         "SetAboutInfo Sponsor...|Our sponsor|{\\rtf1 Our sponsor}"},
        {"info=relative.txt", "SetAboutInfo ||plain words"},
        {"info=" + dirs.Root() + "/missing.rtf|infobuttonlabel=Sponsor...", ""},
        {"info=" + dirs.Root() + "|infobuttonlabel=Sponsor...", ""},  // a folder
        {"updatefreq=1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        // A fresh log for each round, so that only calls of this start are counted.
        log = std::make_shared<shelltest::ControlLog>();
        ASSERT_TRUE(Start(c.config));
        int calls = 0;
        for (const std::string& call : log->calls) {
            if (call.rfind("SetAboutInfo", 0) == 0) {
                ++calls;
                EXPECT_EQ(call, c.call);
            }
        }
        EXPECT_EQ(calls, c.call.empty() ? 0 : 1);
        app.reset();
    }
}

TEST_F(BannerTest, TheWindowNeverWaitsForTheServer)
{
    // A server that takes the request and never answers: the start, the
    // ticks meanwhile and the end of the program all go on without it.
    HttpReply silent = HttpReply::Image("image/png", PngBytes(10, 10, kRed));
    // The server takes the connection but sends nothing, so the fetch stays running until it is
    // cancelled.
    silent.hang = true;
    server.Reply(silent);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(Start(UpdateConfig(), false));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(Window().BannerFetchRunning());
    EXPECT_TRUE(Window().BannerPicture().IsNull());
    EXPECT_EQ(ControlTop(), 4);

    // Far past the hour that follows a failed try, so the waiting time cannot be the reason why
    // the next tick starts nothing.
    now.AdvanceSeconds(2 * 3600);
    start = std::chrono::steady_clock::now();
    Tick(false);  // one fetch at a time: this one starts none
    shelltest::Drain();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // The request comes from the fetch's thread, late on a loaded machine.
    for (int i = 0; i < 500 && server.RequestCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.RequestCount(), 1u);

    // Ending the program cancels the fetch instead of waiting it out.
    start = std::chrono::steady_clock::now();
    app.reset();
    // Well under the time a silent server could hold the fetch, so it fails if the end waits for
    // an answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(Exists(Cache()));
    EXPECT_FALSE(Exists(Cache() + ".part"));
}

TEST_F(BannerTest, ADueCheckAgainstAHangingServerKeepsTheWindowAndThePicture)
{
    WriteFile(Cache(), PngBytes(60, 20, kBlue));
    ASSERT_TRUE(Start(UpdateConfig()));
    HttpReply silent = HttpReply::Image("image/png", PngBytes(10, 10, kRed));
    // Here the server sends the headers and then falls silent, so the fetch hangs later than in
    // the test before.
    silent.hangAfterHeaders = true;
    server.Reply(silent);
    now.Advance(2 * kDay);
    const auto start = std::chrono::steady_clock::now();
    Tick(false);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(Window().BannerFetchRunning());
    // Painting must still work while the fetch hangs, and must show the old picture.
    EXPECT_EQ(PaintedAt(Window().PlaceBanner().left, 8), kBlue & 0xFFFFFF);
    app.reset();
    // The cancelled check leaves the cache as it was, so the next start has a picture.
    EXPECT_EQ(ReadFile(Cache()), PngBytes(60, 20, kBlue));
}

TEST_F(BannerTest, FailedFetchesOfAMissingPictureWaitAnHourDoublingToADay)
{
    server.Reply(HttpReply::Status(503, "Service Unavailable"));
    ASSERT_TRUE(Start(UpdateConfig()));
    EXPECT_EQ(server.RequestCount(), 1u);
    size_t requests = 1;
    // The wait doubles after each failure up to 24 hours: after 16 would come 32, which is cut to
    // 24 and stays there.
    for (int64_t hours : {1, 2, 4, 8, 16, 24, 24}) {
        SCOPED_TRACE(hours);
        // One second before the end of the wait the tick must ask nothing; one second later it
        // must ask exactly once.
        now.AdvanceSeconds(hours * 3600 - 1);
        Tick();
        EXPECT_EQ(server.RequestCount(), requests);
        now.AdvanceSeconds(1);
        Tick();
        EXPECT_EQ(server.RequestCount(), ++requests);
    }
    // The picture comes at the next try that succeeds, and counts as the
    // refresh of its day.
    server.Reply(HttpReply::Image("image/png", PngBytes(30, 10, kRed)));
    now.AdvanceSeconds(24 * 3600);
    Tick();
    EXPECT_EQ(PictureSize().cx, 30);
    EXPECT_TRUE(StoredAdUpdate().has_value());
}

TEST_F(BannerTest, APictureLargerThanABannerIsRefusedAndTheOldOneKept)
{
    // The limits are 2048 by 512 pixels, both included. They go by the dimensions and not by the
    // bytes: in one bit a pixel even 8192 by 8192 makes a small file that would take far more
    // memory once decoded.
    const std::string good = PngBytes(60, 20, kBlue);
    const auto mono = [](int width, int height) { return PngBytes(width, height, 0, QImage::Format_Mono); };
    struct Case {
        const char* name;
        std::string picture;
        bool taken;
    } cases[] = {
        {"8192 x 8192", mono(8192, 8192), false},
        {"16000 x 1000", mono(16000, 1000), false},
        {"2049 wide", mono(2049, 10), false},
        {"513 high", mono(10, 513), false},
        {"2048 x 512", mono(2048, 512), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ScopedXdgDirs own;
        ASSERT_TRUE(DueTickAnsweredWith(good, HttpReply::Image("image/png", c.picture)));
        EXPECT_FALSE(Exists(Cache() + ".part"));
        EXPECT_EQ(ReadFile(Cache()), c.taken ? c.picture : good);
        // The accepted picture is 2048 by 512, which puts the control at 512 + 16 = 528; after a
        // refusal the old one of 60 by 20 still sets the layout.
        EXPECT_EQ(PictureSize().cx, c.taken ? 2048 : 60);
        EXPECT_EQ(ControlTop(), (c.taken ? 512 : 20) + 16);
        app.reset();
    }

    // Such a picture in the cache is not shown, and is fetched again.
    testsupport::ScopedXdgDirs own;
    WriteFile(Cache(), mono(4096, 100));
    server.Reply(HttpReply::Image("image/png", good));
    ASSERT_TRUE(Start(UpdateConfig()));
    EXPECT_TRUE(Window().BannerPicture().IsNull());
    EXPECT_EQ(ControlTop(), 4);
    // The clock has not moved since the start, so no refresh is due. The missing picture alone
    // makes this tick fetch.
    Tick();
    EXPECT_EQ(PictureSize().cx, 60);
    EXPECT_EQ(ReadFile(Cache()), good);
}

TEST_F(BannerTest, ACacheThatDoesNotDecodeAtTheStartIsFetchedAgain)
{
    // Begins with the signature of a PNG and then breaks off, so the file exists and looks like a
    // picture but cannot be shown.
    WriteFile(Cache(), "\x89PNG\r\n\x1a\n cut short");
    server.Reply(HttpReply::Image("image/png", PngBytes(40, 12, kRed)));
    ASSERT_TRUE(Start(UpdateConfig()));
    EXPECT_EQ(server.RequestCount(), 0u);  // the start shows what it has
    EXPECT_TRUE(Window().BannerPicture().IsNull());
    Tick();  // not due, but there is no picture
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(PictureSize().cx, 40);
    // The broken file is replaced, so the next start finds a cache it can decode.
    EXPECT_EQ(ReadFile(Cache()), PngBytes(40, 12, kRed));
}

TEST_F(BannerTest, APartLeftByAnEarlierRunIsRemovedAtTheStart)
{
    for (bool withCache : {false, true}) {
        SCOPED_TRACE(withCache ? "beside a cache" : "alone");
        testsupport::ScopedXdgDirs own;
        if (withCache)
            WriteFile(Cache(), PngBytes(60, 20, kBlue));
        WriteFile(Cache() + ".part", "half a picture");
        // Splits the path to build the name of a temporary file in the same folder: a dot, the
        // cache's file name, and then ".part.tmp" with six more characters.
        const size_t slash = Cache().rfind('/');
        const std::string partTemporary =
            Cache().substr(0, slash + 1) + "." + Cache().substr(slash + 1) + ".part.tmpAb12Cd";
        WriteFile(partTemporary, "a picture being saved when the program was killed");
        // In the round without a cache the start does fetch. The 404 keeps a new picture from
        // hiding what the clean-up did.
        server.Reply(HttpReply::Status(404, "Not Found"));
        ASSERT_TRUE(Start(UpdateConfig()));
        EXPECT_FALSE(Exists(Cache() + ".part"));
        EXPECT_FALSE(Exists(partTemporary));
        // The clean-up must leave the cache itself alone: with one the picture is shown, without
        // one there is none.
        EXPECT_EQ(Window().BannerPicture().IsNull(), !withCache);
        app.reset();
    }
}

TEST_F(BannerTest, APictureThatComesAfterTheEndChangesNothing)
{
    HttpReply slow = HttpReply::Image("image/png", PngBytes(30, 10, kRed));
    // Long enough for OnOK to run before the answer arrives.
    slow.delayMs = 300;
    server.Reply(slow);
    ASSERT_TRUE(Start(UpdateConfig(), false));
    Window().OnOK();
    // The result is still delivered as an event after the end, so the events have to be processed
    // for the late answer to have its chance to do harm.
    WaitForFetch();
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_TRUE(Window().BannerPicture().IsNull());
    // No day is stored for a picture that came too late.
    EXPECT_FALSE(StoredAdUpdate().has_value());
}
