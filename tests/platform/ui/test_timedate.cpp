// Setting the clock through the system's date and time service, against a
// stand-in service on a private message bus that the test starts itself:
// the real clock and the system bus are never touched.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <gtest/gtest.h>

#include "platform/base/systime.h"
#include "platform/ui/timedate.h"

extern char** environ;

namespace {

constexpr int64_t kSecond = 10000000;
// 2027-03-01 12:00 UTC.
constexpr int64_t kNow = plat::kCountAtUnixEpoch + 1803988800LL * kSecond;

std::string FindOnPath(const char* name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/bin:/bin";
    size_t pos = 0;
    while (pos <= path.size()) {
        const size_t end = path.find(':', pos) == std::string::npos ? path.size() : path.find(':', pos);
        const std::string candidate = path.substr(pos, end - pos) + "/" + name;
        if (end > pos && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        pos = end + 1;
    }
    return {};
}

// A child process whose standard output the test reads line by line.
class Child {
public:
    explicit Child(std::vector<std::string> args)
    {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The bus daemon complains of limits it may not raise here.
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        m_out = out[0];
    }
    ~Child()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return m_pid > 0; }

    // The next line of output, without its end; empty when none came in
    // time or the child ended.
    std::string ReadLine(int timeoutMs = 5000)
    {
        for (;;) {
            const size_t eol = m_buffer.find('\n');
            if (eol != std::string::npos) {
                std::string line = m_buffer.substr(0, eol);
                m_buffer.erase(0, eol + 1);
                return line;
            }
            pollfd p = {m_out, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) != 1)
                return {};
            char chunk[256];
            const ssize_t n = read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            m_buffer.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

// A message bus of our own in a temporary folder: anyone may own any name.
class PrivateBus {
public:
    PrivateBus()
    {
        const std::string daemon = FindOnPath("dbus-daemon");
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
        m_daemon = std::make_unique<Child>(
            std::vector<std::string>{daemon, "--config-file=" + m_conf, "--nofork", "--nopidfile", "--print-address=1"});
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
    std::unique_ptr<Child> m_daemon;
};

class TimedatedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (FindOnPath("dbus-daemon").empty())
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
    std::unique_ptr<Child> StartStandIn(const char* mode)
    {
        auto child = std::make_unique<Child>(std::vector<std::string>{CV_TIMEDATE_STANDIN, m_bus.Address(), mode});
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
        std::unique_ptr<Child> standIn = StartStandIn(r.mode);
        // 90.5 s ahead and 25 s behind: a relative set in microseconds,
        // with the user asked for a password when needed.
        EXPECT_EQ(plat::SetTimeThroughTimedated(Connect(), kNow + 905 * kSecond / 10), r.result) << r.mode;
        EXPECT_EQ(standIn->ReadLine(), "SetTime xbb 90500000 1 1 interactive 1") << r.mode;
        EXPECT_EQ(plat::SetTimeThroughTimedated(Connect(), kNow - 25 * kSecond), r.result) << r.mode;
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
    EXPECT_EQ(plat::SetTimeThroughTimedated(Connect(), kNow + kSecond), plat::ClockSetResult::kUnavailable);
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/cv-no-bus"), QStringLiteral("cv-timedate-test-nowhere"));
    EXPECT_EQ(plat::SetTimeThroughTimedated(nowhere, kNow + kSecond), plat::ClockSetResult::kUnavailable);
    EXPECT_EQ(plat::SetPcClockOn(Connect(), kNow + 2 * kSecond, fallback), plat::ClockSetResult::kRefused);
    EXPECT_EQ(plat::SetPcClockOn(nowhere, kNow + 3 * kSecond, fallback), plat::ClockSetResult::kRefused);
    EXPECT_EQ(fallbacks, 2);
    EXPECT_EQ(asked, kNow + 3 * kSecond);

    // The service's own answers are final.
    for (const char* mode : {"set", "deny", "ntp"}) {
        std::unique_ptr<Child> standIn = StartStandIn(mode);
        plat::SetPcClockOn(Connect(), kNow + kSecond, fallback);
        EXPECT_EQ(standIn->ReadLine(), "SetTime xbb 1000000 1 1 interactive 1") << mode;
    }
    EXPECT_EQ(fallbacks, 2);
}

TEST_F(TimedatedTest, TheTestOverrideComesFirst)
{
    std::unique_ptr<Child> standIn = StartStandIn("set");
    int overridden = 0;
    const plat::SetTimeFunction previous = plat::SetSystemTimeOverride([&](int64_t) {
        ++overridden;
        return plat::ClockSetResult::kFailed;
    });
    EXPECT_EQ(plat::SetPcClockOn(Connect(), kNow + kSecond, nullptr), plat::ClockSetResult::kFailed);
    plat::SetSystemTimeOverride(previous);
    EXPECT_EQ(overridden, 1);
    EXPECT_EQ(standIn->ReadLine(200), "");
}

}  // namespace
