// The client against an NTP server that we did not write: chronyd, started
// on a loopback port with the system clock left alone. Both sides read the
// same system clock, so the measured offset is close to zero.
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/systime.h"
#include "tests/support/ChildProcess.h"
#include "timecore/SiteTime.h"
#include "timecore/Sntp.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// chronyd in the foreground on one loopback port, with no command sockets
// and no control of the clock: serving its own clock as stratum 8, or,
// without that, with no source and so not synchronised.
class ChronyServer {
public:
    ChronyServer(const std::string& chronyd, uint16_t port, bool local = true)
    {
        char dir[] = "/tmp/cv-chrony-XXXXXX";
        if (!mkdtemp(dir))
            return;
        m_dir = dir;
        chmod(m_dir.c_str(), 0755);
        const std::string conf = m_dir + "/chrony.conf";
        std::ofstream(conf) << "port " << port << "\n"
                            << "bindaddress 127.0.0.1\n"
                            << "allow 127.0.0.1\n"
                            << (local ? "local stratum 8\n" : "")
                            << "cmdport 0\n"
                            << "bindcmdaddress /\n"
                            << "pidfile " << m_dir << "/chronyd.pid\n";
        const passwd* me = getpwuid(geteuid());
        const std::string user = me ? me->pw_name : "root";
        m_log = m_dir + "/chronyd.log";
        m_process = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{chronyd, "-n", "-l", m_log, "-x", "-U", "-u", user, "-f", conf});
    }

    ~ChronyServer()
    {
        m_process.reset();
        if (!m_dir.empty()) {
            for (const char* f : {"/chrony.conf", "/chronyd.log", "/chronyd.pid"})
                unlink((m_dir + f).c_str());
            rmdir(m_dir.c_str());
        }
    }

    bool Started() const { return m_process && m_process->Started(); }
    bool Running() const { return m_process && m_process->Running(); }
    std::string Log() const { return ReadFile(m_log); }

private:
    std::string m_dir;
    std::string m_log;
    std::unique_ptr<testsupport::ChildProcess> m_process;
};

// chronyd needs a moment to bind; until then requests go unanswered.
int QueryUntilBound(const ChronyServer& server, uint16_t port, CSiteTime& site, int64_t* offset)
{
    const std::string text = "127.0.0.1:" + std::to_string(port);
    int code = SNTP_NO_REPLY;
    for (int i = 0; i < 25 && code == SNTP_NO_REPLY && server.Running(); ++i)
        code = site.QueryTimeServer(text, offset, 1, 200);
    return code;
}

}  // namespace

TEST(SntpAgainstChronyTest, MeasuresTheOffsetFromARealServer)
{
    const std::string chronyd = testsupport::FindProgram("chronyd");
    if (chronyd.empty())
        GTEST_SKIP() << "chronyd is not installed (Debian package chrony): the exchange with a real NTP "
                        "server is not tested";
    const uint16_t port = testsupport::FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    ChronyServer server(chronyd, port);
    ASSERT_TRUE(server.Started()) << "chronyd could not be started";

    CSiteTime site;
    int64_t offset = 0;
    ASSERT_EQ(QueryUntilBound(server, port, site, &offset), SNTP_SUCCESS) << "chronyd log:\n" << server.Log();

    EXPECT_LT(std::llabs(offset), 50 * plat::kCountsPerMillisecond) << offset;
    EXPECT_LT(std::llabs(site.GetUTCTime().m_nTime - plat::NowUtc()), 1000 * plat::kCountsPerMillisecond);
}

TEST(SntpAgainstChronyTest, AServerWithoutASourceIsNotSynchronised)
{
    const std::string chronyd = testsupport::FindProgram("chronyd");
    if (chronyd.empty())
        GTEST_SKIP() << "chronyd is not installed (Debian package chrony)";
    const uint16_t port = testsupport::FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_NE(port, 0);
    ChronyServer server(chronyd, port, false);
    ASSERT_TRUE(server.Started()) << "chronyd could not be started";

    CSiteTime site;
    site.SetUTCTime(CTimePoint(42));
    int64_t offset = 0x7777;
    EXPECT_EQ(QueryUntilBound(server, port, site, &offset), SNTP_UNSYNCHRONISED) << "chronyd log:\n" << server.Log();
    EXPECT_EQ(offset, 0x7777);
    EXPECT_EQ(site.GetUTCTime().m_nTime, 42);
}
