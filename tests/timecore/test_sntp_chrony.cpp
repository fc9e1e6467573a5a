// The client against an NTP server that we did not write: chronyd, started
// on a loopback port with the system clock left alone. Both sides read the
// same system clock, so the measured offset is close to zero.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/systime.h"
#include "timecore/SiteTime.h"
#include "timecore/Sntp.h"

extern char** environ;

namespace {

std::string FindChronyd()
{
    std::vector<std::string> dirs = {"/usr/sbin", "/sbin"};
    if (const char* path = std::getenv("PATH")) {
        std::stringstream s(path);
        for (std::string d; std::getline(s, d, ':');)
            if (!d.empty())
                dirs.push_back(d);
    }
    for (const std::string& d : dirs) {
        const std::string candidate = d + "/chronyd";
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A loopback UDP port that was free a moment ago.
uint16_t FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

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
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> args = {chronyd, "-d", "-x", "-U", "-u", user, "-f", conf};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, chronyd.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ChronyServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (!m_dir.empty()) {
            for (const char* f : {"/chrony.conf", "/chronyd.log", "/chronyd.pid"})
                unlink((m_dir + f).c_str());
            rmdir(m_dir.c_str());
        }
    }

    bool Started() const { return m_pid > 0; }
    bool Running() const
    {
        int status = 0;
        return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0;
    }
    std::string Log() const { return ReadFile(m_log); }

private:
    std::string m_dir;
    std::string m_log;
    pid_t m_pid = -1;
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
    const std::string chronyd = FindChronyd();
    if (chronyd.empty())
        GTEST_SKIP() << "chronyd is not installed (Debian package chrony): the exchange with a real NTP "
                        "server is not tested";
    const uint16_t port = FreeLoopbackPort();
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
    const std::string chronyd = FindChronyd();
    if (chronyd.empty())
        GTEST_SKIP() << "chronyd is not installed (Debian package chrony)";
    const uint16_t port = FreeLoopbackPort();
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
