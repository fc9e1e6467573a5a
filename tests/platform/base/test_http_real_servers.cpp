// The HTTP getter against web servers we did not write, started on
// loopback ports for the test: Python's http.server over http, and nginx
// over http and https with a certificate made for the test. A picture
// arrives byte for byte; an error answer leaves the file as it was. Each
// server is skipped when it is not installed.
#include <sys/socket.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/http/httpget.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScopedXdgDirs.h"

namespace {

using testsupport::ChildProcess;
using testsupport::FindProgram;
using testsupport::FreeLoopbackPort;
using testsupport::WaitAccepting;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A picture's worth of bytes that a text transfer would spoil: zero bytes,
// CR LF, every byte value, 300 KB.
std::string PictureBytes()
{
    std::string s = "\x89PNG\r\n\x1a\n";
    s.append(1, '\0');
    for (size_t i = 0; s.size() < 300 * 1024; ++i)
        s.push_back(static_cast<char>((i * 131 + (i >> 8)) & 0xFF));
    s += "\r\n\n\r";
    return s;
}

class RealWebServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_site = m_dirs.Root() + "/site";
        ASSERT_EQ(mkdir(m_site.c_str(), 0755), 0);
        WriteFile(m_site + "/banner.png", m_picture);
    }

    // Fetches url into the target, which holds "old" before; checks what
    // an answer of that kind must leave.
    void CheckFetches(const std::string& base, const plat::HttpLimits& limits)
    {
        const std::string target = m_dirs.Root() + "/cvad.jpg";
        WriteFile(target, "old");
        CHttpGetter getter;
        getter.SetLimits(limits);
        EXPECT_EQ(getter.GetImageToFile(base + "/banner.png", target), static_cast<int>(m_picture.size()));
        EXPECT_EQ(getter.StatusCode(), 200);
        EXPECT_TRUE(ReadFile(target) == m_picture) << "the picture did not arrive byte for byte";

        WriteFile(target, "old");
        CHttpGetter missing;
        missing.SetLimits(limits);
        EXPECT_EQ(missing.GetImageToFile(base + "/missing.png", target), -1);
        EXPECT_EQ(missing.StatusCode(), 404);
        EXPECT_EQ(missing.LastHttpGetError(), 1);
        EXPECT_EQ(ReadFile(target), "old");
    }

    testsupport::ScopedNoProxy m_noProxy;
    testsupport::ScopedXdgDirs m_dirs;
    std::string m_site;
    const std::string m_picture = PictureBytes();
};

}  // namespace

TEST_F(RealWebServerTest, PythonsHttpServer)
{
    const std::string python = FindProgram("python3");
    if (python.empty())
        GTEST_SKIP() << "python3 is not installed";
    const uint16_t port = FreeLoopbackPort(SOCK_STREAM);
    ChildProcess server(
        {python, "-m", "http.server", std::to_string(port), "--bind", "127.0.0.1", "--directory", m_site});
    ASSERT_TRUE(WaitAccepting(port));
    CheckFetches("http://127.0.0.1:" + std::to_string(port), {});
}

TEST_F(RealWebServerTest, NginxOverHttpAndHttps)
{
    const std::string nginx = FindProgram("nginx");
    const std::string openssl = FindProgram("openssl");
    if (nginx.empty() || openssl.empty())
        GTEST_SKIP() << "nginx or openssl is not installed (Debian packages nginx, openssl)";
    const std::string dir = m_dirs.Root();
    ChildProcess makeCert({openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                      "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir + "/key.pem", "-out",
                      dir + "/cert.pem"});
    ASSERT_EQ(makeCert.Wait(), 0);
    const uint16_t plain = FreeLoopbackPort(SOCK_STREAM);
    const uint16_t secure = FreeLoopbackPort(SOCK_STREAM);
    std::ofstream(dir + "/nginx.conf")
        << "daemon off; master_process off; pid " << dir << "/nginx.pid; error_log " << dir << "/error.log;\n"
        << "events {}\n"
        << "http { access_log off; client_body_temp_path " << dir << "/body; proxy_temp_path " << dir
        << "/proxy; fastcgi_temp_path " << dir << "/fastcgi; uwsgi_temp_path " << dir << "/uwsgi; scgi_temp_path "
        << dir << "/scgi;\n"
        << "  types { image/png png; }\n"
        << "  server { listen 127.0.0.1:" << plain << "; listen 127.0.0.1:" << secure << " ssl;\n"
        << "    ssl_certificate " << dir << "/cert.pem; ssl_certificate_key " << dir << "/key.pem;\n"
        << "    root " << m_site << "; } }\n";
    ChildProcess server({nginx, "-p", dir, "-c", dir + "/nginx.conf"});
    ASSERT_TRUE(WaitAccepting(plain) && WaitAccepting(secure)) << ReadFile(dir + "/error.log");

    CheckFetches("http://127.0.0.1:" + std::to_string(plain), {});
    plat::HttpLimits trusting;
    trusting.trustedCertificates = dir + "/cert.pem";
    CheckFetches("https://127.0.0.1:" + std::to_string(secure), trusting);

    // A certificate nobody vouches for is refused before anything is read.
    const std::string target = dir + "/cvad.jpg";
    WriteFile(target, "old");
    CHttpGetter untrusted;
    EXPECT_EQ(untrusted.GetImageToFile("https://127.0.0.1:" + std::to_string(secure) + "/banner.png", target), -1);
    EXPECT_NE(untrusted.LastTransferError(), 0);
    EXPECT_EQ(ReadFile(target), "old");
}
