// Setting the clock through the system's date and time service, against a
// stand-in service on a private message bus that the test starts itself:
// the real clock and the system bus are never touched.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <gtest/gtest.h>

#include "platform/base/systime.h"
#include "platform/ui/timedate.h"
#include "tests/support/ChildProcess.h"

namespace {

constexpr int64_t kSecond = 10000000;
// 2027-03-01 12:00 UTC.
constexpr int64_t kNow = plat::kCountAtUnixEpoch + 1803988800LL * kSecond;
// The stand-in answers at once: a call waits this long at most, so that a
// stand-in gone silent fails its test rather than outlasting the test's
// time limit.
constexpr int kBoundMs = 5000;

using testsupport::ChildProcess;
using testsupport::FindProgram;

// A message bus of our own in a temporary folder: anyone may own any name.
class PrivateBus {
public:
    PrivateBus()
    {
        const std::string daemon = FindProgram("dbus-daemon");
        char dir[] = "/tmp/cv-bus-XXXXXX";
        if (daemon.empty() || !mkdtemp(dir))
            return;
        m_dir = dir;
        m_conf = m_dir + "/bus.conf";
        std::ofstream(m_conf) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir="
                              << m_dir
                              << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                 "<allow own=\"*\"/></policy></busconfig>\n";
        m_daemon = std::make_unique<ChildProcess>(
            std::vector<std::string>{daemon, "--config-file=" + m_conf, "--nofork", "--nopidfile", "--print-address=1"},
            true);
        if (m_daemon->Started())
            m_address = m_daemon->ReadLine();
    }
    ~PrivateBus()
    {
        m_daemon.reset();
        if (!m_dir.empty()) {
            unlink(m_conf.c_str());
            // The daemon's socket is named by the daemon.
            std::system(("rm -rf '" + m_dir + "'").c_str());
        }
    }
    const std::string& Address() const { return m_address; }

private:
    std::string m_dir, m_conf, m_address;
    std::unique_ptr<ChildProcess> m_daemon;
};

class TimedatedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (FindProgram("dbus-daemon").empty())
            GTEST_SKIP() << "dbus-daemon is not installed (Debian package dbus-daemon)";
        ASSERT_FALSE(m_bus.Address().empty()) << "the private bus did not start";
        m_previousNow = plat::SetNowOverride([] { return kNow; });
    }
    void TearDown() override { plat::SetNowOverride(std::move(m_previousNow)); }

    QDBusConnection Connect()
    {
        static int serial = 0;
        return QDBusConnection::connectToBus(QString::fromStdString(m_bus.Address()),
                                             QStringLiteral("cv-timedate-test-%1").arg(++serial));
    }

    // Starts the stand-in in a mode; false when it did not take its name.
    std::unique_ptr<ChildProcess> StartStandIn(const char* mode)
    {
        auto child =
            std::make_unique<ChildProcess>(std::vector<std::string>{CV_TIMEDATE_STANDIN, m_bus.Address(), mode}, true);
        EXPECT_EQ(child->ReadLine(), "ready");
        return child;
    }

    PrivateBus m_bus;
    plat::NowFunction m_previousNow;
};

TEST_F(TimedatedTest, AnswersOfTheService)
{
    struct Row {
        const char* mode;
        plat::ClockSetResult result;
    } rows[] = {
        {"set", plat::ClockSetResult::kSet},
        {"deny", plat::ClockSetResult::kRefused},
        {"ntp", plat::ClockSetResult::kAutomaticSync},
    };
    for (const Row& r : rows) {
        std::unique_ptr<ChildProcess> standIn = StartStandIn(r.mode);
        // 90.5 s ahead and 25 s behind: a relative set in microseconds,
        // with the user asked for a password when needed.
        EXPECT_EQ(plat::SetTimeThroughTimedated(Connect(), kNow + 905 * kSecond / 10, kBoundMs), r.result)
            << r.mode;
        EXPECT_EQ(standIn->ReadLine(), "SetTime xbb 90500000 1 1 interactive 1") << r.mode;
        EXPECT_EQ(plat::SetTimeThroughTimedated(Connect(), kNow - 25 * kSecond, kBoundMs), r.result) << r.mode;
        EXPECT_EQ(standIn->ReadLine(), "SetTime xbb -25000000 1 1 interactive 1") << r.mode;
    }
}

TEST_F(TimedatedTest, WithoutTheServiceTheDirectWayIsTried)
{
    int fallbacks = 0;
    int64_t asked = 0;
    const plat::ClockSetter fallback = [&](int64_t count) {
        ++fallbacks;
        asked = count;
        return plat::ClockSetResult::kRefused;
    };
    // No one owns the name on the bus, and no bus at all.
    EXPECT_EQ(plat::SetTimeThroughTimedated(Connect(), kNow + kSecond, kBoundMs),
              plat::ClockSetResult::kUnavailable);
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/cv-no-bus"), QStringLiteral("cv-timedate-test-nowhere"));
    EXPECT_EQ(plat::SetTimeThroughTimedated(nowhere, kNow + kSecond, kBoundMs), plat::ClockSetResult::kUnavailable);
    EXPECT_EQ(plat::SetPcClockOn(Connect(), kNow + 2 * kSecond, fallback, kBoundMs), plat::ClockSetResult::kRefused);
    EXPECT_EQ(plat::SetPcClockOn(nowhere, kNow + 3 * kSecond, fallback, kBoundMs), plat::ClockSetResult::kRefused);
    EXPECT_EQ(fallbacks, 2);
    EXPECT_EQ(asked, kNow + 3 * kSecond);

    // The service's own answers are final.
    for (const char* mode : {"set", "deny", "ntp"}) {
        std::unique_ptr<ChildProcess> standIn = StartStandIn(mode);
        plat::SetPcClockOn(Connect(), kNow + kSecond, fallback, kBoundMs);
        EXPECT_EQ(standIn->ReadLine(), "SetTime xbb 1000000 1 1 interactive 1") << mode;
    }
    EXPECT_EQ(fallbacks, 2);
}

// A service that takes the call and never answers (a password question
// left open) holds the caller no longer than its bound, and the clock
// reads as not set; the direct way is not tried behind the service's back.
TEST_F(TimedatedTest, AServiceThatNeverAnswersFailsAtTheBound)
{
    std::unique_ptr<ChildProcess> standIn = StartStandIn("silent");
    int fallbacks = 0;
    const plat::ClockSetter fallback = [&](int64_t) {
        ++fallbacks;
        return plat::ClockSetResult::kSet;
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(plat::SetPcClockOn(Connect(), kNow + kSecond, fallback, 300), plat::ClockSetResult::kFailed);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(standIn->ReadLine(), "SetTime xbb 1000000 1 1 interactive 1");
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_LT(waited, std::chrono::milliseconds(kBoundMs));
    EXPECT_EQ(fallbacks, 0);
}

TEST_F(TimedatedTest, TheTestOverrideComesFirst)
{
    std::unique_ptr<ChildProcess> standIn = StartStandIn("set");
    int overridden = 0;
    const plat::SetTimeFunction previous = plat::SetSystemTimeOverride([&](int64_t) {
        ++overridden;
        return plat::ClockSetResult::kFailed;
    });
    EXPECT_EQ(plat::SetPcClockOn(Connect(), kNow + kSecond, nullptr, kBoundMs), plat::ClockSetResult::kFailed);
    plat::SetSystemTimeOverride(previous);
    EXPECT_EQ(overridden, 1);
    EXPECT_EQ(standIn->ReadLine(200), "");
}

}  // namespace
