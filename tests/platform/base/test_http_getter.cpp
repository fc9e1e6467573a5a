// The HTTP getter against a scripted server on 127.0.0.1: what it sends,
// which answers count, what reaches the file, and the bounds that keep a
// bad server from blocking the program.
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/http/httpget.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ScopedXdgDirs.h"

using testsupport::HttpReply;

namespace {

// A picture-like body: zero bytes and line ends in the middle.
std::string BinaryBytes(size_t n)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 37 + 11) % 256);
    if (n > 4) {
        s[1] = '\0';
        s[2] = '\n';
    }
    return s;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class HttpGetterTest : public ::testing::Test {
protected:
    std::string Target() const { return dirs.Root() + "/picture.bin"; }
    // Limits short enough for a test to wait them out.
    static plat::HttpLimits Short(long totalMs = 400)
    {
        plat::HttpLimits l;
        l.connectTimeoutMs = 2000;
        l.totalTimeoutMs = totalMs;
        return l;
    }

    testsupport::ScopedNoProxy noProxy;
    testsupport::ScopedXdgDirs dirs;
    testsupport::LoopbackHttpServer server;
};

}  // namespace

TEST_F(HttpGetterTest, ImageIsWrittenByteForByteWithTheRequestItsServerExpects)
{
    for (const char* type : {"image/jpeg", "image/gif", "image/png", "image/tiff", "image/bmp"}) {
        SCOPED_TRACE(type);
        const std::string bytes = BinaryBytes(3000);
        server.Reply(HttpReply::Image(type, bytes));
        CHttpGetter getter;
        ASSERT_EQ(getter.GetImageToFile(server.Url("/ad/banner.jpg"), Target()), 3000);
        EXPECT_EQ(ReadFile(Target()), bytes);
        EXPECT_EQ(getter.StatusCode(), 200);
        EXPECT_EQ(getter.HeaderText().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    }
    const std::string request = server.Requests().back();
    EXPECT_EQ(request.rfind("GET /ad/banner.jpg HTTP/1.1\r\n", 0), 0u) << request;
    for (const char* line : {"\r\nAccept: image/*\r\n", "\r\nUser-Agent: HttpGet_DataGatherer\r\n",
                             "\r\nCache-Control: no-cache\r\n", "\r\nPragma: no-cache\r\n"})
        EXPECT_NE(request.find(line), std::string::npos) << line << " in " << request;
    EXPECT_EQ(request.find("Authorization"), std::string::npos);
}

TEST_F(HttpGetterTest, AnswersOutsideSuccessFailWithTheirCodeAndLeaveTheFileAlone)
{
    struct Case {
        HttpReply reply;
        int code;
    } cases[] = {
        {HttpReply::Status(404, "Not Found", "<html>gone</html>"), 1},
        {HttpReply::Status(500, "Internal Server Error", "<html>broken</html>"), 1},
        {HttpReply::Status(401, "Unauthorized", "<html>who?</html>"), 1},
        {HttpReply::Status(302, "Found", "<html>moved</html>"), 2},
        {HttpReply::Status(301, "Moved Permanently"), 2},
        {HttpReply::Status(303, "See Other"), 2},
        {HttpReply::Status(307, "Temporary Redirect"), 2},
    };
    cases[2].reply.headers.push_back("WWW-Authenticate: Basic realm=\"ads\"");
    for (int i = 3; i < 7; ++i)
        cases[i].reply.headers.push_back("Location: " + server.Url("/elsewhere.jpg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.statusLine);
        {
            std::ofstream(Target(), std::ios::binary) << "the good picture";
        }
        const size_t before = server.RequestCount();
        server.Script({c.reply, HttpReply::Image("image/jpeg", "redirected picture")});
        CHttpGetter getter;
        EXPECT_EQ(getter.GetImageToFile(server.Url("/banner.jpg"), Target()), -1);
        EXPECT_EQ(getter.LastHttpGetError(), c.code);
        EXPECT_EQ(ReadFile(Target()), "the good picture");
        // Neither a redirection nor a credential prompt leads to a second request.
        EXPECT_EQ(server.RequestCount(), before + 1);
    }
    EXPECT_EQ(server.Requests().back().find("Authorization"), std::string::npos);
}

TEST_F(HttpGetterTest, AddressesOtherThanWebOnesFailBeforeConnecting)
{
    const std::string port = std::to_string(server.Port());
    for (const std::string& url : {"ftp://127.0.0.1:" + port + "/banner.jpg", std::string("file:///etc/passwd"),
                                  "http://user:secret@127.0.0.1:" + port + "/banner.jpg",
                                  "http://user@127.0.0.1:" + port + "/banner.jpg", std::string("127.0.0.1/banner.jpg"),
                                  std::string("http://127.0.0.1:" + port + "/a b"),
                                  std::string()}) {
        SCOPED_TRACE(url);
        server.Reply(HttpReply::Image("image/jpeg", "picture"));
        CHttpGetter getter;
        EXPECT_EQ(getter.GetImageToFile(url, Target()), -1);
        EXPECT_EQ(getter.LastHttpGetError(), 1);
        EXPECT_EQ(getter.GetHeaders(url), "");
    }
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_FALSE(Exists(Target()));

    // https passes the address check and fails only at the connection.
    CHttpGetter getter;
    const int closed = testsupport::LoopbackHttpServer::ClosedPort();
    EXPECT_EQ(getter.GetHeaders("https://127.0.0.1:" + std::to_string(closed) + "/banner.jpg"), "");
    EXPECT_EQ(getter.LastHttpGetError(), 0);
    EXPECT_NE(getter.LastTransferError(), 0);
}

TEST_F(HttpGetterTest, TimeOutsEndAServerThatHangs)
{
    struct Case {
        const char* name;
        HttpReply reply;
        bool succeeds;
    } cases[] = {
        {"never answers", HttpReply::Image("image/jpeg", "x"), false},
        {"stops after the headers", HttpReply::Image("image/jpeg", "picture"), false},
        {"slow but in time", HttpReply::Image("image/jpeg", "picture"), true},
    };
    cases[0].reply.hang = true;
    cases[1].reply.hangAfterHeaders = true;
    cases[2].reply.delayMs = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Reply(c.reply);
        CHttpGetter getter;
        getter.SetLimits(Short(c.succeeds ? 5000 : 400));
        const auto start = std::chrono::steady_clock::now();
        const int n = getter.GetImageToFile(server.Url("/banner.jpg"), Target());
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(n >= 0, c.succeeds);
        EXPECT_EQ(Exists(Target()), c.succeeds);
        EXPECT_LT(took, std::chrono::seconds(4));
        if (!c.succeeds) {
            EXPECT_NE(getter.LastTransferError(), 0);
        }
    }
}

TEST_F(HttpGetterTest, ACancelFromAnotherThreadEndsAHangingTransferAtOnce)
{
    HttpReply hanging = HttpReply::Image("image/jpeg", "x");
    hanging.hang = true;
    for (bool beforeStart : {false, true}) {
        SCOPED_TRACE(beforeStart ? "cancelled before the start" : "cancelled while waiting");
        server.Reply(hanging);
        std::atomic<bool> cancel{beforeStart};
        CHttpGetter getter;  // the program's own 30 s limit
        getter.SetCancelFlag(&cancel);
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            cancel = true;
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(getter.GetImageToFile(server.Url("/banner.jpg"), Target()), -1);
        const auto took = std::chrono::steady_clock::now() - start;
        canceller.join();
        EXPECT_LT(took, std::chrono::seconds(3));
        EXPECT_FALSE(Exists(Target()));
        EXPECT_NE(getter.LastTransferError(), 0);
    }
    // Without a cancel the flag changes nothing.
    server.Reply(HttpReply::Image("image/jpeg", "picture"));
    std::atomic<bool> idle{false};
    CHttpGetter getter;
    getter.SetCancelFlag(&idle);
    EXPECT_EQ(getter.GetImageToFile(server.Url("/banner.jpg"), Target()), 7);
}

TEST_F(HttpGetterTest, DefaultLimitsAreTheProgramsBounds)
{
    const CHttpGetter getter;
    EXPECT_EQ(getter.Limits().connectTimeoutMs, 10000);
    EXPECT_EQ(getter.Limits().totalTimeoutMs, 30000);
    EXPECT_EQ(getter.Limits().maxBodyBytes, size_t(16) << 20);
}

TEST_F(HttpGetterTest, BodySizesAroundTheBufferStepAndTheCap)
{
    struct Case {
        size_t size;
        bool contentLength;
        size_t cap;
        int result;
    } cases[] = {
        {65535, true, 0, 65535},
        {65536, true, 0, 65536},
        {65537, false, 0, 65537},
        {(size_t(16) << 20) + 1, true, 0, -1},  // refused on its announced length
        {1000, false, 1000, 1000},
        {1001, false, 1000, -1},  // no length given: cut off while reading
        {0, true, 0, -1},         // an empty body writes no file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        ::unlink(Target().c_str());
        HttpReply reply = HttpReply::Image("image/png", BinaryBytes(c.size));
        reply.contentLength = c.contentLength;
        server.Reply(reply);
        CHttpGetter getter;
        if (c.cap) {
            plat::HttpLimits limits;
            limits.maxBodyBytes = c.cap;
            getter.SetLimits(limits);
        }
        EXPECT_EQ(getter.GetImageToFile(server.Url("/banner.png"), Target()), c.result);
        if (c.result > 0) {
            EXPECT_EQ(ReadFile(Target()), reply.body);
        } else {
            EXPECT_FALSE(Exists(Target()));
        }
    }
}

// Answers a hostile or broken server gives: each fails or is taken as
// sent, never inflated, followed or half written.
TEST_F(HttpGetterTest, HostileAnswersFailOrArriveAsSent)
{
    const std::string picture = BinaryBytes(3000);
    // Gzip's signature and junk: a body that were inflated would fail.
    const std::string gzipped = std::string("\x1f\x8b\x08\x00", 4) + BinaryBytes(500);
    // Interim replies, each starting the header text afresh, then a good
    // final one: their sum is capped too, so a server cannot keep a fetch
    // reading them until it times out.
    std::string interim;
    while (interim.size() < (size_t(400) << 10))
        interim += "HTTP/1.1 100 Continue\r\n\r\n";
    interim += "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 5\r\n\r\nhello";
    std::vector<std::string> manyHeaders(8000, "X-Many: header");
    manyHeaders.push_back("Content-Type: image/png");
    struct Case {
        const char* what;
        HttpReply reply;
        std::string kept;  // empty: the request fails and the file stays
    } cases[] = {
        {"a chunked body cut inside a chunk",
         {"HTTP/1.1 200 OK", {"Content-Type: image/png", "Transfer-Encoding: chunked"}, "5\r\nhello\r\n100\r\nabc",
          0, false},
         ""},
        {"a chunked body without its last chunk",
         {"HTTP/1.1 200 OK", {"Content-Type: image/png", "Transfer-Encoding: chunked"}, "5\r\nhello\r\n", 0, false},
         ""},
        {"a body shorter than its length",
         {"HTTP/1.1 200 OK", {"Content-Type: image/png", "Content-Length: 99999"}, picture, 0, false},
         ""},
        {"a body longer than its length: the rest is not read",
         {"HTTP/1.1 200 OK", {"Content-Type: image/png", "Content-Length: 100"}, picture, 0, false},
         picture.substr(0, 100)},
        {"a chunk size past any number",
         {"HTTP/1.1 200 OK", {"Content-Type: image/png", "Transfer-Encoding: chunked"},
          "FFFFFFFFFFFFFFFFFFFF\r\nhello\r\n0\r\n\r\n", 0, false},
         ""},
        {"a length past the cap",
         {"HTTP/1.1 200 OK", {"Content-Type: image/png", "Content-Length: 99999999999999"}, picture, 0, false},
         ""},
        {"a second status line inside a redirection's headers",
         {"HTTP/1.1 302 Found", {"Location: http://elsewhere.example/", "HTTP/1.1 200 OK", "Content-Type: image/png"},
          picture},
         ""},
        {"a status that is no number", {"HTTP/1.1 2x0 OK", {"Content-Type: image/png"}, picture}, ""},
        {"interim replies without end", {"HTTP/1.1 100 Continue", {}, interim, 0, false}, ""},
        {"a header line past the cap",
         {"HTTP/1.1 200 OK", {"Content-Type: image/png", "X-Long: " + std::string(70000, 'x')}, picture},
         ""},
        {"headers past the cap in number", {"HTTP/1.1 200 OK", manyHeaders, picture}, ""},
        {"a compressed body",
         {"HTTP/1.1 200 OK", {"Content-Type: image/png", "Content-Encoding: gzip"}, gzipped},
         gzipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream(Target(), std::ios::binary) << "the good picture";
        }
        server.Reply(c.reply);
        CHttpGetter getter;
        getter.SetLimits(Short(2000));
        const int n = getter.GetImageToFile(server.Url("/banner.png"), Target());
        if (c.kept.empty()) {
            EXPECT_EQ(n, -1);
            EXPECT_EQ(ReadFile(Target()), "the good picture");
        } else {
            EXPECT_EQ(n, static_cast<int>(c.kept.size()));
            EXPECT_EQ(ReadFile(Target()), c.kept);
        }
    }
    // Nothing but the one request per answer.
    EXPECT_EQ(server.RequestCount(), sizeof cases / sizeof *cases);
}

TEST_F(HttpGetterTest, TextBodiesAreReadByLineAndCutAtZeroBytes)
{
    std::string longLine(1500, 'a');
    longLine[1200] = '\0';
    struct Case {
        std::string body;
        std::string kept;
    } cases[] = {
        // The rest of a line after a zero byte is lost, its line end too.
        {std::string("ab\0cd\nef\n", 9), "abef\n"},
        {longLine + "\nz", std::string(1200, 'a') + "z"},
        {std::string("\0\0\0", 3), ""},
    };
    for (const Case& c : cases) {
        ::unlink(Target().c_str());
        HttpReply reply = HttpReply::Status(200, "OK", c.body);
        server.Reply(reply);
        CHttpGetter getter;
        const std::string target = Target();
        const int n = getter.GetToFile(server.Url("/info.txt"), &target);
        if (c.kept.empty()) {
            EXPECT_EQ(n, -1);
            EXPECT_FALSE(Exists(Target()));
        } else {
            EXPECT_EQ(n, static_cast<int>(c.kept.size()));
            EXPECT_EQ(ReadFile(Target()), c.kept);
        }
    }
}

TEST_F(HttpGetterTest, GetHeadersGivesTheRawHeadersWithoutReadingTheBody)
{
    HttpReply reply = HttpReply::Image("image/jpeg", BinaryBytes(size_t(4) << 20),
                                       {"Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT"});
    server.Reply(reply);
    CHttpGetter getter;
    const std::string headers = getter.GetHeaders(server.Url("/banner.jpg"));
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"), std::string::npos);
    EXPECT_EQ(headers.substr(headers.size() - 4), "\r\n\r\n");
    EXPECT_EQ(getter.BodySize(), 0u);
    // No header text of its own: the session's agent, and curl's Accept.
    const std::string request = server.Requests().back();
    EXPECT_NE(request.find("\r\nUser-Agent: HttpGet - Data Gatherer\r\n"), std::string::npos) << request;

    server.Reply(HttpReply::Status(404, "Not Found", "gone"));
    EXPECT_EQ(getter.GetHeaders(server.Url("/banner.jpg")), "");
    EXPECT_EQ(getter.GetHeaders("http://127.0.0.1:" + std::to_string(testsupport::LoopbackHttpServer::ClosedPort()) +
                                "/banner.jpg"),
              "");
}

TEST(HttpResponseReader, StatusLines)
{
    struct Case {
        const char* line;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n", 200},  {"HTTP/1.0 404 Not Found\r\n", 404}, {"HTTP/2 302\r\n", 302},
        {"HTTP/1.1 200\r\n", 200},     {"HTTP/1.1  503 Busy\r\n", 503},     {"HTTP/1.1 20 OK\r\n", 0},
        {"HTTP/1.1 2000 OK\r\n", 0},   {"http/1.1 200 OK\r\n", 0},          {"Content-Type: text/html\r\n", 0},
        {"HTTP/1.1 abc OK\r\n", 0},    {"HTTP/", 0},                        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ParseHttpStatusLine(c.line), c.status) << c.line;
}

TEST(HttpResponseReader, AnInterimReplyGivesWayToTheFinalOneAndHeadersAreCapped)
{
    plat::HttpResponseReader reader(100);
    for (const char* line : {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 200 OK\r\n", "content-type: Image/PNG\r\n",
                             "Last-Modified:  Tue, 01 Jan 2030 00:00:00 GMT \r\n", "\r\n"}) {
        ASSERT_TRUE(reader.AddHeaderLine(line, std::strlen(line)));
    }
    EXPECT_EQ(reader.Status(), 200);
    EXPECT_TRUE(reader.HeadersComplete());
    EXPECT_EQ(reader.RawHeaders().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_TRUE(reader.IsImage());
    EXPECT_EQ(reader.HeaderValue("LAST-MODIFIED"), "Tue, 01 Jan 2030 00:00:00 GMT");
    EXPECT_EQ(reader.HeaderValue("Location"), "");

    plat::HttpResponseReader small(100, 40);
    const std::string line = "X-Padding: " + std::string(20, 'p') + "\r\n";
    EXPECT_TRUE(small.AddHeaderLine(line.data(), line.size()));
    EXPECT_FALSE(small.AddHeaderLine(line.data(), line.size()));
}

TEST(HttpResponseReader, TheBodyGrowsInWholeStepsAndShrinksToItsLength)
{
    plat::HttpResponseReader reader(size_t(1) << 20);
    const char* type = "Content-Type: image/gif\r\n";
    reader.AddHeaderLine(type, std::strlen(type));
    const std::string block(1024, 'g');
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(reader.AddBody(block.data(), block.size()));
    EXPECT_EQ(reader.BodyCapacity(), 65536u);
    ASSERT_TRUE(reader.AddBody("!", 1));
    EXPECT_EQ(reader.BodyCapacity(), 131072u);
    EXPECT_EQ(reader.FinishBody(), 65537);
    EXPECT_EQ(reader.BodyCapacity(), 65537u);
    EXPECT_EQ(reader.BodyData()[65536], '!');
}
