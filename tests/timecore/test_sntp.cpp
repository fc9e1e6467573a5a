/*
 * Tests the SNTP client from its parts up to whole queries. The first groups take the pieces
 * alone: the NTP stamp and the era it is read in, the request bytes, the checks on a reply, and
 * helpers such as the offset formula and the draining of a socket. The exchange tests then run
 * QueryTimeServer over loopback against a scripted responder and look at the result code, the
 * offset, the site's clock and the number of requests. A fake clock has to be in place before a
 * query whose offset is compared exactly, and a reply script before the query it answers.
 */
#include <arpa/inet.h>
#include <poll.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/FakeNow.h"
#include "tests/support/SntpResponder.h"
#include "tests/support/TimeFixtures.h"
#include "timecore/NtpTimestamp.h"
#include "timecore/SiteTime.h"
#include "timecore/Sntp.h"

using testsupport::At;
using testsupport::FakeNow;
using testsupport::SntpResponder;

namespace {

// Time counts are in units of 100 ns, so a millisecond is 10000 of them.
constexpr int64_t kMs = 10000;
constexpr int64_t kSecond = 10000000;
constexpr int64_t kDay = 86400 * kSecond;
// The 32-bit seconds field repeats after 2^32 s, a little over 136 years; adding one era to an
// instant gives the same stamp.
constexpr int64_t kEra = (int64_t{1} << 32) * kSecond;
// Julian years, as the bound on a server's time counts them.
constexpr int64_t kYear = 36525 * kDay / 100;

// The instant of an NTP seconds value in the era that starts in 1900.
int64_t CountOfNtpSeconds(int64_t seconds) { return CNtpTimestamp::kCountAt1900 + seconds * kSecond; }

// A stamp keeps just the low 32 bits of the seconds, so counts one era apart give the same stamp
// and the era has to be chosen when reading.
CNtpTimestamp StampOf(int64_t count)
{
    CNtpTimestamp t;
    t.SetFromCount(count);
    return t;
}

// Bytes 12 to 15 are the reference id, where a stratum 0 reply carries its four-letter code; the
// terminating zero is not copied.
void Code(SntpResponder::Packet& p, const char* code) { std::memcpy(p.data() + 12, code, 4); }

// A valid server reply to a request whose transmit stamp was sent.
SntpResponder::Packet ServerReply(const CNtpTimestamp& sent)
{
    SntpResponder::Packet p{};
    p[0] = 0x24;  // leap 0, version 4, mode 4
    p[1] = 2;
    // A server copies the request's transmit stamp into the originate field at byte 24, which ties
    // the reply to its request. The receive and transmit stamps follow at 32 and 40.
    sent.WriteTo(p.data() + 24);
    StampOf(SntpResponder::PlausibleInstant()).WriteTo(p.data() + 32);
    StampOf(SntpResponder::PlausibleInstant()).WriteTo(p.data() + 40);
    return p;
}

}  // namespace

TEST(NtpTimestampTest, MillisecondTimesSurviveTheRoundTrip)
{
    const CTimePoint rows[] = {
        At(2001, 1, 1, 0, 0, 0, 123),   // the documented case
        At(2001, 1, 1, 0, 0, 0, 0),     At(2001, 1, 1, 0, 0, 0, 1),   At(2001, 1, 1, 0, 0, 0, 999),
        At(2026, 6, 15, 12, 34, 56, 789), At(1970, 1, 1),             At(1968, 1, 20, 3, 14, 8, 0),
        At(2036, 2, 7, 6, 28, 15, 999), At(2036, 2, 7, 6, 28, 16, 0), At(2036, 2, 7, 6, 28, 16, 1),
        At(2050, 12, 31, 23, 59, 59, 500), At(2104, 2, 26, 9, 42, 23, 999),
    };
    for (const CTimePoint& t : rows) {
        CNtpTimestamp stamp;
        stamp.SetFromFileTime(t.GetAsFileTime());
        // Read in an era that holds the instant.
        EXPECT_EQ(stamp.GetCountFrom(t.m_nTime - 1234 * kSecond), t.m_nTime) << t.m_nTime;
    }
    // The file time is read in the era of the build day.
    const int64_t start = NtpEraStart();
    // The rows run from the first count of the era to its last millisecond; start + kEra itself
    // would read back as start.
    for (int64_t t : {start, start + 123 * kMs, start + kDay + 999 * kMs, start + 49 * kYear + 1 * kMs,
                      start + kEra - kMs}) {
        CNtpTimestamp stamp;
        stamp.SetFromCount(t);
        FILETIME back;
        stamp.GetAsFileTime(back);
        EXPECT_EQ(CTimePoint().SetFromFileTime(back).m_nTime, t) << (t - start);
    }
}

TEST(NtpTimestampTest, PacketFormAndEraRule)
{
    // 2001-01-01 is 3187296000 s after 1900; .5 s is half of 2^32.
    const CNtpTimestamp t = StampOf(At(2001, 1, 1, 0, 0, 0, 500).m_nTime);
    EXPECT_EQ(t.GetSeconds(), 3187296000u);
    EXPECT_EQ(t.GetFraction(), 0x80000000u);
    uint8_t bytes[8];
    t.WriteTo(bytes);
    // The wire form is big-endian: 3187296000 is 0xBDFA4700, followed by the fraction for half a
    // second.
    const uint8_t expected[8] = {0xBD, 0xFA, 0x47, 0x00, 0x80, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);
    EXPECT_EQ(CNtpTimestamp::ReadFrom(bytes), t);

    // The 32-bit seconds wrap at 2036-02-07 06:28:16: in an era that starts
    // in 1968, a clear top bit is read after the wrap, not as 1900 again.
    const int64_t from1968 = CountOfNtpSeconds(0x80000000u);
    struct Row {
        uint32_t seconds;
        CTimePoint instant;
    } rows[] = {
        {0xFFFFFFFFu, At(2036, 2, 7, 6, 28, 15)},
        {0x00000000u, At(2036, 2, 7, 6, 28, 16)},
        {0x00000010u, At(2036, 2, 7, 6, 28, 32)},
        {0x7FFFFFFFu, At(2104, 2, 26, 9, 42, 23)},
        {0x80000000u, At(1968, 1, 20, 3, 14, 8)},
        {3187296000u, At(2001, 1, 1)},
    };
    // Each row is checked both ways. Reading 0x00000010 from 1968 gives 16 s after the wrap,
    // 06:28:32, and making a stamp of that instant drops the carry and gives 0x10 again.
    for (const Row& r : rows) {
        EXPECT_EQ(CNtpTimestamp(r.seconds, 0).GetCountFrom(from1968), r.instant.m_nTime) << std::hex << r.seconds;
        EXPECT_EQ(StampOf(r.instant.m_nTime).GetSeconds(), r.seconds);
    }
    EXPECT_EQ(CountOfNtpSeconds(0xFFFFFFFFu), At(2036, 2, 7, 6, 28, 15).m_nTime);
}

TEST(NtpTimestampTest, StampsAreReadInTheYearsFromTheBuildDay)
{
    const int64_t start = NtpEraStart();
    // The era begins at midnight UTC, so its distance from the Unix epoch divides into whole days.
    EXPECT_EQ((start - plat::kCountAtUnixEpoch) % kDay, 0);
    // A server time before the build day cannot be true: it reads 136 years
    // on, where the bound on a server's time refuses it.
    struct Row {
        const char* what;
        int64_t sent;
        int64_t read;
        bool plausible;
    } rows[] = {
        {"the build day", start, start, true},
        {"a year on", start + kYear + 250 * kMs, start + kYear + 250 * kMs, true},
        {"50 years on", start + 50 * kYear, start + 50 * kYear, true},
        {"a second past 50 years", start + 50 * kYear + kSecond, start + 50 * kYear + kSecond, false},
        {"the last second of the era", start + kEra - kSecond, start + kEra - kSecond, false},
        {"a second before the build day", start - kSecond, start + kEra - kSecond, false},
        {"68 years before", start - 68 * kYear, start - 68 * kYear + kEra, false},
        {"1988", At(1988, 7, 1).m_nTime, At(1988, 7, 1).m_nTime + kEra, false},
        {"1958", At(1958, 1, 1).m_nTime, At(1958, 1, 1).m_nTime + kEra, false},
    };
    // The accepted span includes both ends, from start to start + 50 * kYear. An instant 68 years
    // early reads about 68.1 years late, since an era is about 136.1 years, and so falls past the
    // upper end.
    for (const Row& r : rows) {
        const int64_t read = StampOf(r.sent).GetCount();
        EXPECT_EQ(read, r.read) << r.what;
        EXPECT_EQ(PlausibleServerTime(read), r.plausible) << r.what;
    }
    // A stamp read through GetCount lands at or after the era start, so the lower end of the bound
    // has to be tested on a bare count.
    EXPECT_FALSE(PlausibleServerTime(start - 1));
}

TEST(SntpPiecesTest, RequestLayout)
{
    const CNtpTimestamp t1 = StampOf(At(2026, 6, 15, 12, 0, 0, 250).m_nTime);
    uint8_t packet[kNtpPacketSize];
    // Filling with 0xAA first shows that BuildSntpRequest writes the zero bytes itself and does
    // not rely on a cleared buffer.
    std::memset(packet, 0xAA, sizeof packet);
    BuildSntpRequest(t1, packet);
    // 0x0B is leap 0, version 1, mode 3 (client).
    EXPECT_EQ(packet[0], 0x0B);
    for (int i = 1; i < 24; ++i)
        EXPECT_EQ(packet[i], 0) << i;
    // The send time goes into both originate and transmit; the transmit copy is the one a server
    // echoes.
    EXPECT_EQ(CNtpTimestamp::ReadFrom(packet + 24), t1);
    EXPECT_TRUE(CNtpTimestamp::ReadFrom(packet + 32).IsZero());
    EXPECT_EQ(CNtpTimestamp::ReadFrom(packet + 40), t1);
}

TEST(SntpPiecesTest, ReplyChecks)
{
    // The originate has to match this in all 64 bits: flipping the lowest bit of byte 31 is
    // already enough for kWrongOriginate.
    const CNtpTimestamp sent(3990000000u, 0x12345678u);
    // Byte 0 packs leap (2 bits), version (3) and mode (3): 0x64 is leap 1, version 4, mode 4, and
    // 0xE4 is the same with leap 3. A leap of 3 or a stratum outside 1 to 15 means unsynchronised,
    // except that stratum 0 with RATE, DENY or RSTR is a refusal, with leap 3 or leap 0 alike.
    // When receive and transmit are both zero, the transmit fault is the one reported.
    struct Row {
        const char* what;
        void (*spoil)(SntpResponder::Packet&);
        SntpReplyFault fault;
    } rows[] = {
        {"good", [](SntpResponder::Packet&) {}, SntpReplyFault::kNone},
        {"stratum 15", [](SntpResponder::Packet& p) { p[1] = 15; }, SntpReplyFault::kNone},
        {"leap 1 (a second to insert)", [](SntpResponder::Packet& p) { p[0] = 0x64; }, SntpReplyFault::kNone},
        {"originate of another request", [](SntpResponder::Packet& p) { p[31] ^= 1; },
         SntpReplyFault::kWrongOriginate},
        {"zero originate", [](SntpResponder::Packet& p) { std::memset(p.data() + 24, 0, 8); },
         SntpReplyFault::kWrongOriginate},
        {"client mode", [](SntpResponder::Packet& p) { p[0] = 0x23; }, SntpReplyFault::kNotServerMode},
        {"symmetric passive", [](SntpResponder::Packet& p) { p[0] = 0x22; }, SntpReplyFault::kNotServerMode},
        {"broadcast", [](SntpResponder::Packet& p) { p[0] = 0x25; }, SntpReplyFault::kNotServerMode},
        {"unsynchronised", [](SntpResponder::Packet& p) { p[0] = 0xE4; }, SntpReplyFault::kUnsynchronised},
        {"unsynchronised, stratum 0", [](SntpResponder::Packet& p) { p[0] = 0xE4, p[1] = 0; },
         SntpReplyFault::kUnsynchronised},
        {"stratum 0, leap 0", [](SntpResponder::Packet& p) { p[1] = 0; }, SntpReplyFault::kUnsynchronised},
        {"not yet synchronised (INIT)", [](SntpResponder::Packet& p) { p[0] = 0xE4, p[1] = 0, Code(p, "INIT"); },
         SntpReplyFault::kUnsynchronised},
        {"clock just stepped (STEP)", [](SntpResponder::Packet& p) { p[1] = 0, Code(p, "STEP"); },
         SntpReplyFault::kUnsynchronised},
        {"stratum 16", [](SntpResponder::Packet& p) { p[1] = 16; }, SntpReplyFault::kUnsynchronised},
        {"stratum 255", [](SntpResponder::Packet& p) { p[1] = 255; }, SntpReplyFault::kUnsynchronised},
        {"kiss-o'-death RATE", [](SntpResponder::Packet& p) { p[0] = 0xE4, p[1] = 0, Code(p, "RATE"); },
         SntpReplyFault::kKissOfDeath},
        {"kiss-o'-death DENY", [](SntpResponder::Packet& p) { p[1] = 0, Code(p, "DENY"); },
         SntpReplyFault::kKissOfDeath},
        {"kiss-o'-death RSTR", [](SntpResponder::Packet& p) { p[1] = 0, Code(p, "RSTR"); },
         SntpReplyFault::kKissOfDeath},
        {"a code on stratum 2 is an address", [](SntpResponder::Packet& p) { Code(p, "DENY"); },
         SntpReplyFault::kNone},
        {"lower-case letters are no code", [](SntpResponder::Packet& p) { p[1] = 0, Code(p, "rate"); },
         SntpReplyFault::kUnsynchronised},
        {"zero transmit", [](SntpResponder::Packet& p) { std::memset(p.data() + 40, 0, 8); },
         SntpReplyFault::kZeroTransmit},
        {"zero receive", [](SntpResponder::Packet& p) { std::memset(p.data() + 32, 0, 8); },
         SntpReplyFault::kZeroReceive},
        {"zero receive and transmit", [](SntpResponder::Packet& p) { std::memset(p.data() + 32, 0, 16); },
         SntpReplyFault::kZeroTransmit},
        {"receive of whole seconds only zero is a time of 2036",
         [](SntpResponder::Packet& p) { std::memset(p.data() + 32, 0, 4), p[39] = 1; }, SntpReplyFault::kNone},
        {"transmit in 1988", [](SntpResponder::Packet& p) { StampOf(At(1988, 1, 1).m_nTime).WriteTo(p.data() + 40); },
         SntpReplyFault::kImplausibleTime},
        {"receive in 1988", [](SntpResponder::Packet& p) { StampOf(At(1988, 1, 1).m_nTime).WriteTo(p.data() + 32); },
         SntpReplyFault::kImplausibleTime},
        {"transmit 51 years on",
         [](SntpResponder::Packet& p) { StampOf(NtpEraStart() + 51 * kYear).WriteTo(p.data() + 40); },
         SntpReplyFault::kImplausibleTime},
        {"transmit 49 years on",
         [](SntpResponder::Packet& p) { StampOf(NtpEraStart() + 49 * kYear).WriteTo(p.data() + 40); },
         SntpReplyFault::kNone},
        {"transmit the day before the build",
         [](SntpResponder::Packet& p) { StampOf(NtpEraStart() - kDay).WriteTo(p.data() + 40); },
         SntpReplyFault::kImplausibleTime},
    };
    for (const Row& r : rows) {
        // A fresh valid reply for each row keeps one row's damage out of the next.
        SntpResponder::Packet p = ServerReply(sent);
        r.spoil(p);
        EXPECT_EQ(CheckSntpReply(p.data(), sent), r.fault) << r.what;
    }
}

TEST(SntpPiecesTest, ServerText)
{
    // The port is optional and defaults to 123. When given it must be plain digits from 1 to
    // 65535, so signs, letters and a second colon fail, and so does an empty host.
    struct Row {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    } rows[] = {
        {"pool.ntp.org", true, "pool.ntp.org", 123},
        {"127.0.0.1:40123", true, "127.0.0.1", 40123},
        {"time.nist.gov:123", true, "time.nist.gov", 123},
        {"h:1", true, "h", 1},
        {"h:65535", true, "h", 65535},
        {"", false, "", 0},
        {":123", false, "", 0},
        {"h:", false, "", 0},
        {"h:0", false, "", 0},
        {"h:65536", false, "", 0},
        {"h:123456", false, "", 0},
        {"h:12a", false, "", 0},
        {"h:-1", false, "", 0},
        {"h:+5", false, "", 0},
        {"h:1:2", false, "", 0},
    };
    for (const Row& r : rows) {
        // No row expects these values, so a refused text can be seen to leave the host as it was.
        // Nothing is asked of the port in that case.
        std::string host = "unchanged";
        uint16_t port = 7;
        EXPECT_EQ(SplitTimeServer(r.text, &host, &port), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(host, r.host) << r.text;
            EXPECT_EQ(port, r.port) << r.text;
        } else {
            EXPECT_EQ(host, "unchanged") << r.text;
        }
    }
}

TEST(SntpPiecesTest, HostLookup)
{
    // Addresses come back in network byte order, hence htonl; 0 is the failure value, given for
    // null as for empty text.
    EXPECT_EQ(ResolveHostAddress("127.0.0.1"), htonl(0x7F000001));
    EXPECT_EQ(ResolveHostAddress("192.0.2.17"), htonl(0xC0000211));
    EXPECT_EQ(ResolveHostAddress("localhost"), htonl(0x7F000001));
    EXPECT_EQ(ResolveHostAddress(""), 0u);
    EXPECT_EQ(ResolveHostAddress(nullptr), 0u);
}

TEST(SntpPiecesTest, SocketErrorNumbers)
{
    // An errno without a mapping becomes 10022, the same number as for EINVAL. EADDRINUSE, 0 and
    // -3 end up there.
    const std::pair<int, int> rows[] = {
        {EAGAIN, 10035},       {EMSGSIZE, 10040},     {ENETUNREACH, 10051}, {ECONNRESET, 10054},
        {ENOBUFS, 10055},      {ETIMEDOUT, 10060},    {ECONNREFUSED, 10061}, {EHOSTUNREACH, 10065},
        {EINTR, 10004},        {EBADF, 10009},        {EACCES, 10013},      {EINVAL, 10022},
        {EMFILE, 10024},       {EADDRINUSE, 10022},   {0, 10022},           {-3, 10022},
    };
    for (const auto& r : rows)
        EXPECT_EQ(WinsockErrorFromErrno(r.first), r.second) << r.first;
}

TEST(SntpPiecesTest, OffsetFormula)
{
    const int64_t t1 = At(2001, 1, 1).m_nTime;
    // The offset is ((t2 - t1) + (t3 - t4)) / 2. In the second case that is (10 s + 9.8 s) / 2 =
    // 9.9 s: half of the 200 ms round trip comes off the 10 s seen at the server.
    struct Row {
        int64_t t2, t3, t4, offset;
    } rows[] = {
        {t1 + 10 * kSecond, t1 + 10 * kSecond, t1 + 2000 * kMs, 9 * kSecond},
        {t1 + 10 * kSecond, t1 + 10 * kSecond, t1 + 200 * kMs, 9900 * kMs},  // the documented case
        {t1, t1, t1, 0},
        {t1 - 3, t1 - 3, t1, -3},
        {t1 - 1, t1 - 2, t1, -1},  // -3 / 2 truncates toward zero
        {t1 + 1, t1 + 2, t1, 1},
    };
    for (const Row& r : rows) {
        SntpStamps s;
        s.t1 = t1;
        s.t2 = r.t2;
        s.t3 = r.t3;
        s.t4 = r.t4;
        EXPECT_EQ(SntpClockOffset(s), r.offset);
    }
}

TEST(SntpPiecesTest, DrainDropsWhatWaits)
{
    int pair[2];
    // Datagram sockets keep message boundaries, and non-blocking mode lets a read of an empty
    // queue return at once.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, pair), 0);
    EXPECT_EQ(DrainDatagrams(pair[0]), 0);
    const uint8_t stale[48] = {0x24};
    const uint8_t big[200] = {};
    ASSERT_EQ(send(pair[1], stale, sizeof stale, 0), 48);
    ASSERT_EQ(send(pair[1], big, sizeof big, 0), 200);
    // An empty datagram makes recv return 0, which must count as a message and not as the end of
    // the queue. The 200-byte one also counts once, so the total is 3.
    ASSERT_EQ(send(pair[1], stale, 0, 0), 0);
    EXPECT_EQ(DrainDatagrams(pair[0]), 3);
    uint8_t buf[64];
    // Failing with EAGAIN shows that nothing is left in the queue.
    EXPECT_EQ(recv(pair[0], buf, sizeof buf, MSG_DONTWAIT), -1);
    EXPECT_EQ(errno, EAGAIN);
    close(pair[0]);
    close(pair[1]);
}

// Exchanges with the loopback responder. The program's clock is a fake:
// fixed for the offset tables, so each offset is known exactly, and
// running where a time-out has to pass. It starts at a time a server may
// claim, so that the responder's own time is one too.
const int64_t kClientNow = SntpResponder::PlausibleInstant();

class SntpExchangeTest : public ::testing::Test {
protected:
    int Query(const std::string& server, int attempts, int timeoutMs)
    {
        // This is a marker value, so that a test can tell an offset left alone from one that was
        // written.
        m_offset = 0x7777;
        return m_site.QueryTimeServer(server, &m_offset, attempts, timeoutMs);
    }

    SntpResponder m_server;
    CSiteTime m_site;
    int64_t m_offset = 0;
};

TEST_F(SntpExchangeTest, MeasuresKnownOffsets)
{
    const int64_t offsetsMs[] = {0, 250, -1500, -1234, 1, -1, 9900, 3600 * 1000, -86400 * 1000 * 3LL};
    for (int64_t ms : offsetsMs) {
        // The clock stands still during the query, so the send and arrival times are equal and the
        // formula gives the server's shift itself: 250 ms comes out as 2500000 counts.
        FakeNow now(kClientNow);
        m_server.SetOffsetMs(ms);
        ASSERT_EQ(Query(m_server.Server(), 1, 2000), SNTP_SUCCESS) << ms;
        EXPECT_EQ(m_offset, ms * kMs);
        // A successful query also sets the site's time to the clock plus the measured offset.
        EXPECT_EQ(m_site.GetUTCTime().m_nTime, now.Get() + ms * kMs);
    }
}

TEST_F(SntpExchangeTest, ServerTimeInsideTheExchangeCancelsOut)
{
    // The server holds each reply 40 ms between receiving and sending, and
    // the program's clock runs on by the same 40 ms: the receive and transmit
    // stamps carry the hold, so the offset comes out exact, where a formula
    // that left the hold in would be 20 ms or more off.
    FakeNow now(kClientNow);
    // During a hold the responder advances the fake clock. In ms after kClientNow the stamps are
    // t1 = 0, t2 = -730, t3 = -690 and t4 = 40, so the offset is (-730 + (-690 - 40)) / 2 = -730.
    m_server.SetClockMover([&now](int64_t counts) { now.Advance(counts); });
    m_server.SetOffsetMs(-730);
    SntpResponder::Reply slow;
    slow.holdMs = 40;
    m_server.SetDefaultReply(slow);
    ASSERT_EQ(Query(m_server.Server(), 1, 2000), SNTP_SUCCESS);
    EXPECT_EQ(now.Get(), kClientNow + 40 * kMs);
    EXPECT_EQ(m_offset, -730 * kMs);
}

TEST_F(SntpExchangeTest, RequestsCarryTheirAttemptsSendTime)
{
    FakeNow now(kClientNow + 250 * kMs);
    SntpResponder::Reply lost;
    lost.answer = false;
    m_server.SetDefaultReply(lost);
    // With no answers each attempt waits out its 20 ms, and SNTP_NO_REPLY comes only after the
    // third.
    EXPECT_EQ(Query(m_server.Server(), 3, 20), SNTP_NO_REPLY);
    // The last request may still be on its way when the client gives up.
    EXPECT_TRUE(m_server.WaitForRequests(3, 2000));
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests) {
        EXPECT_EQ(r[0], 0x0B);
        // The clock is fixed, so the three stamps read as the same count. Their raw bytes still
        // differ, as checked below: the difference lies in fraction steps of 2^-32 s, about 429 of
        // which fit in one 100 ns count.
        EXPECT_EQ(CNtpTimestamp::ReadFrom(r.data() + 40).GetCount(), now.Get());
        EXPECT_EQ(std::memcmp(r.data() + 24, r.data() + 40, 8), 0);
    }
    // Sent in the same millisecond, the attempts still tell their replies apart.
    EXPECT_NE(std::memcmp(requests[0].data() + 40, requests[1].data() + 40, 8), 0);
    EXPECT_NE(std::memcmp(requests[1].data() + 40, requests[2].data() + 40, 8), 0);
}

TEST_F(SntpExchangeTest, LateReplyToTheFirstAttemptIsNotTakenForTheSecond)
{
    // Attempt 1 goes unanswered within its wait, which passes on the
    // program's clock as 200 ms; its reply arrives in attempt 2, before
    // attempt 2's own, which the server holds 100 ms. Taken for attempt 2
    // the late reply would put the offset 100 ms off or more.
    FakeNow now(kClientNow);
    m_server.SetClockMover([&now](int64_t counts) { now.Advance(counts); });
    m_server.SetOffsetMs(5000);
    SntpResponder::Reply late;
    // The responder keeps this reply back until the second request arrives, so it cannot reach the
    // first attempt.
    late.untilNextRequest = true;
    SntpResponder::Reply second;
    second.holdMs = 100;
    m_server.SetReply(0, late);
    m_server.SetReply(1, second);
    // The hook runs before an attempt and gets its zero-based number, so 1 is the second.
    // Advancing the clock there stands for the wait the first attempt spent, because real time
    // does not move the fake clock.
    const SntpAttemptHook previous = SetSntpAttemptHook([&now](int, int attempt) {
        if (attempt == 1)
            now.AdvanceMs(200);
    });
    const int code = Query(m_server.Server(), 3, 1000);
    // The hook refers to the local clock, so the previous one is put back before an assertion can
    // leave the test.
    SetSntpAttemptHook(previous);
    ASSERT_EQ(code, SNTP_SUCCESS);
    EXPECT_EQ(m_server.RequestCount(), 2);
    // The sum is 200 ms from the hook and 100 ms from the second reply's hold.
    EXPECT_EQ(now.Get(), kClientNow + 300 * kMs);
    EXPECT_EQ(m_offset, 5000 * kMs);
}

TEST_F(SntpExchangeTest, DatagramFromAnotherPortIsIgnored)
{
    FakeNow now(kClientNow);
    m_server.SetOffsetMs(250);
    SntpResponder::Reply decoyed;
    decoyed.decoyFirst = true;
    m_server.SetDefaultReply(decoyed);
    ASSERT_EQ(Query(m_server.Server(), 1, 2000), SNTP_SUCCESS);
    // Without this check the test would pass even if no decoy had gone out.
    EXPECT_EQ(m_server.DecoysSent(), 1);
    EXPECT_EQ(m_offset, 250 * kMs);
}

TEST_F(SntpExchangeTest, RepliesThatAreNotTheAnswerCountAsNone)
{
    struct Row {
        const char* what;
        void (*spoil)(SntpResponder::Reply&);
    } rows[] = {
        {"wrong originate", [](SntpResponder::Reply& r) { r.wrongOriginate = true; }},
        {"client mode", [](SntpResponder::Reply& r) { r.mode = 3; }},
        {"zero transmit", [](SntpResponder::Reply& r) { r.zeroTransmit = true; }},
        {"zero receive", [](SntpResponder::Reply& r) { r.zeroReceive = true; }},
        {"zero receive and transmit",
         [](SntpResponder::Reply& r) {
             r.zeroReceive = true;
             r.zeroTransmit = true;
         }},
    };
    for (const Row& row : rows) {
        FakeNow now(kClientNow);
        // A responder for each row starts with an empty request count and script.
        SntpResponder server(3600 * kSecond);
        SntpResponder::Reply bad;
        row.spoil(bad);
        server.SetDefaultReply(bad);
        m_site.SetUTCTime(CTimePoint(42));
        // Such a reply does not end the query: both attempts are sent, and the offset and the
        // site's time keep their marker values.
        EXPECT_EQ(Query(server.Server(), 2, 60), SNTP_NO_REPLY) << row.what;
        EXPECT_TRUE(server.WaitForRequests(2, 2000)) << row.what;
        EXPECT_EQ(m_offset, 0x7777) << row.what;
        EXPECT_EQ(m_site.GetUTCTime().m_nTime, 42) << row.what;

        // A good reply in a later attempt is still taken; its wait is long
        // enough for the reply to come back on a busy machine.
        SntpResponder retry(3600 * kSecond);
        // The bad reply goes to the first request alone. The second gets the default good one,
        // whose offset of 3600 s cannot be mistaken for the marker.
        retry.SetReply(0, bad);
        EXPECT_EQ(Query(retry.Server(), 2, 1000), SNTP_SUCCESS) << row.what;
        EXPECT_EQ(m_offset, 3600 * kSecond) << row.what;
    }
}

TEST_F(SntpExchangeTest, AServersOwnRefusalOrImpossibleTimeEndsTheQueryWithItsCode)
{
    // The answer is the server's own, so asking again would not help: the
    // query ends at the first, and the clocks stay as they were.
    struct Row {
        const char* what;
        void (*spoil)(SntpResponder::Reply&);
        int64_t serverTime;  // 0: the client's time
        int code;
    } rows[] = {
        {"unsynchronised", [](SntpResponder::Reply& r) { r.leap = 3; }, 0, SNTP_UNSYNCHRONISED},
        {"unsynchronised, stratum 0",
         [](SntpResponder::Reply& r) {
             r.leap = 3;
             r.stratum = 0;
         },
         0, SNTP_UNSYNCHRONISED},
        {"not yet synchronised",
         [](SntpResponder::Reply& r) {
             r.leap = 3;
             r.stratum = 0;
             r.refId = "INIT";
         },
         0, SNTP_UNSYNCHRONISED},
        {"stratum 16", [](SntpResponder::Reply& r) { r.stratum = 16; }, 0, SNTP_UNSYNCHRONISED},
        {"kiss-o'-death RATE",
         [](SntpResponder::Reply& r) {
             r.leap = 3;
             r.stratum = 0;
             r.refId = "RATE";
         },
         0, SNTP_REFUSED},
        {"kiss-o'-death DENY",
         [](SntpResponder::Reply& r) {
             r.stratum = 0;
             r.refId = "DENY";
         },
         0, SNTP_REFUSED},
        {"68 years in the past", [](SntpResponder::Reply&) {}, kClientNow - 68 * kYear, SNTP_IMPLAUSIBLE_TIME},
        {"68 years in the future", [](SntpResponder::Reply&) {}, kClientNow + 68 * kYear, SNTP_IMPLAUSIBLE_TIME},
        {"1988", [](SntpResponder::Reply&) {}, At(1988, 3, 1, 10).m_nTime, SNTP_IMPLAUSIBLE_TIME},
        {"1958", [](SntpResponder::Reply&) {}, At(1958, 3, 1, 10).m_nTime, SNTP_IMPLAUSIBLE_TIME},
        {"the day before the build", [](SntpResponder::Reply&) {}, NtpEraStart() - kDay / 2,
         SNTP_IMPLAUSIBLE_TIME},
    };
    for (const Row& row : rows) {
        FakeNow now(kClientNow);
        // The responder takes an offset, so an absolute server time is turned into its distance
        // from kClientNow.
        SntpResponder server(row.serverTime ? row.serverTime - kClientNow : 0);
        SntpResponder::Reply bad;
        row.spoil(bad);
        server.SetDefaultReply(bad);
        m_site.SetUTCTime(CTimePoint(42));
        // Three attempts are allowed but one request is made. That sets these faults apart from a
        // wrong originate, a wrong mode or a zero stamp, after which the query goes on to its next
        // attempt.
        EXPECT_EQ(Query(server.Server(), 3, 2000), row.code) << row.what;
        EXPECT_EQ(server.RequestCount(), 1) << row.what;
        EXPECT_EQ(m_offset, 0x7777) << row.what;
        EXPECT_EQ(m_site.GetUTCTime().m_nTime, 42) << row.what;
        // The machine's clock must not have been set either, besides the site's own time.
        EXPECT_EQ(now.SystemTimeSets(), 0) << row.what;
    }
}

TEST_F(SntpExchangeTest, AStaleDatagramWaitingBeforeAnAttemptIsDropped)
{
    // Before the second attempt a short datagram from the server already
    // waits on the socket; read as that attempt's reply it would end the
    // query with 1000.
    FakeNow now(kClientNow);
    m_server.SetOffsetMs(250);
    SntpResponder::Reply lost;
    lost.answer = false;
    m_server.SetReply(0, lost);
    bool queued = false;
    const SntpAttemptHook previous = SetSntpAttemptHook([&](int fd, int attempt) {
        if (attempt != 1)
            return;
        sockaddr_in local{};
        socklen_t len = sizeof local;
        // Sending the first request has bound the socket to a port, so at the second attempt its
        // local address tells where to aim.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0)
            return;
        // This comes from the responder's own port, so a check of the sender does not drop it. Its
        // 20 bytes are fewer than the 48 of an NTP packet, and sin_port is in network order, hence
        // ntohs.
        m_server.SendFromServer(std::vector<uint8_t>(20, 0x24), ntohs(local.sin_port));
        // Waiting until the datagram is readable makes sure it is queued before the attempt goes
        // on; otherwise it could arrive after the stale ones are dropped.
        pollfd p = {fd, POLLIN, 0};
        queued = poll(&p, 1, 2000) == 1;
    });
    const int code = Query(m_server.Server(), 2, 1000);
    SetSntpAttemptHook(previous);
    EXPECT_TRUE(queued);
    EXPECT_EQ(code, SNTP_SUCCESS);
    EXPECT_EQ(m_offset, 250 * kMs);
}

TEST_F(SntpExchangeTest, ResultCodes)
{
    FakeNow now(kClientNow);
    SntpResponder::Reply shortReply;
    shortReply.size = 40;
    SntpResponder::Reply longReply;
    longReply.size = 68;
    SntpResponder::Reply lost;
    lost.answer = false;
    // A reply of the wrong length ends the query at the first request, though three attempts are
    // allowed. Zero or negative attempts send nothing, and a server text that cannot be split
    // fails before any request.
    struct Row {
        const char* what;
        SntpResponder::Reply reply;
        const char* server;  // nullptr: the responder
        int attempts;
        int code;
        int requests;
    } rows[] = {
        {"answered", {}, nullptr, 5, SNTP_SUCCESS, 1},
        {"no attempts", {}, nullptr, 0, SNTP_NO_REPLY, 0},
        {"negative attempts", {}, nullptr, -3, SNTP_NO_REPLY, 0},
        {"never answered", lost, nullptr, 2, SNTP_NO_REPLY, 2},
        {"40-byte reply", shortReply, nullptr, 3, SNTP_SHORT_REPLY, 1},
        {"68-byte reply", longReply, nullptr, 3, WSAEMSGSIZE, 1},
        {"bad port", {}, "127.0.0.1:123x", 1, SNTP_HOST_NOT_FOUND, 0},
        {"no host", {}, ":123", 1, SNTP_HOST_NOT_FOUND, 0},
    };
    for (const Row& r : rows) {
        SntpResponder server;
        server.SetDefaultReply(r.reply);
        // An answer must come back within one attempt's wait, even on a busy
        // machine; only the unanswered rows wait each attempt out.
        const int timeoutMs = r.reply.answer ? 2000 : 60;
        EXPECT_EQ(Query(r.server ? r.server : server.Server(), r.attempts, timeoutMs), r.code) << r.what;
        // The result is not needed, as the count is compared next; the wait covers a last request
        // still on its way.
        server.WaitForRequests(r.requests, 2000);
        EXPECT_EQ(server.RequestCount(), r.requests) << r.what;
        if (r.code != SNTP_SUCCESS) {
            EXPECT_EQ(m_offset, 0x7777) << r.what;
        }
    }
}

TEST_F(SntpExchangeTest, NoSocketGives1001)
{
    rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit none = old;
    // Only the soft limit drops, so it can be raised again without privilege. Descriptors already
    // open, the responder's among them, keep working, while a new socket cannot be opened.
    none.rlim_cur = 0;
    // A query that sends nothing first: the sanitizers check a call's
    // object type through a pipe the first time, which no descriptor allows.
    Query(m_server.Server(), 0, 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const int code = Query(m_server.Server(), 1, 60);
    // The limit is restored before the check, so that nothing after the query runs without
    // descriptors.
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(code, SNTP_NO_SOCKET);
}

TEST_F(SntpExchangeTest, TimeOutBelowOneMillisecondStillWaits)
{
    FakeNow now(kClientNow);
    SntpResponder::Reply lost;
    lost.answer = false;
    // The last value is the lowest int, written as a difference because 2147483648 does not fit an
    // int. With the replies withheld, each value must give two requests and then SNTP_NO_REPLY,
    // and must not hang.
    for (int timeout : {0, -5, -2147483647 - 1}) {
        SntpResponder server;
        server.SetDefaultReply(lost);
        EXPECT_EQ(Query(server.Server(), 2, timeout), SNTP_NO_REPLY) << timeout;
        EXPECT_TRUE(server.WaitForRequests(2, 2000)) << timeout;
    }
}

TEST_F(SntpExchangeTest, OffsetAcrossTheEraOf2036)
{
    // In the first row the client's seconds field is 0xFFFFFFFF and the server's is 0. Subtracting
    // the raw fields would be off by 2^32 s; read as counts in one era, they differ by 1000 ms.
    // The last two rows start a day either side of the 50-year bound, and the offset of 1.5 s is
    // too small to carry the earlier one over it.
    struct Row {
        CTimePoint client;
        int64_t offsetMs;
        int code;
    } rows[] = {
        {At(2036, 2, 7, 6, 28, 15, 500), 1000, SNTP_SUCCESS},   // the server already past the wrap
        {At(2036, 2, 7, 6, 28, 16, 500), -1000, SNTP_SUCCESS},  // the server still before it
        {At(2036, 2, 7, 6, 28, 15, 999), 2, SNTP_SUCCESS},
        {At(2036, 2, 7, 6, 28, 16, 1), 0, SNTP_SUCCESS},
        {At(2036, 2, 7, 6, 28, 14, 0), 86400 * 1000, SNTP_SUCCESS},
        {At(2040, 1, 1, 0, 0, 0, 0), -250, SNTP_SUCCESS},
        {CTimePoint(NtpEraStart() + 50 * kYear - kDay), 1500, SNTP_SUCCESS},
        {CTimePoint(NtpEraStart() + 50 * kYear + kDay), 1500, SNTP_IMPLAUSIBLE_TIME},
    };
    for (const Row& r : rows) {
        // A build after the wrap of 2036 sees the next one only in 2172.
        if (r.client.m_nTime < NtpEraStart() + kDay)
            continue;
        FakeNow now(r.client.m_nTime);
        SntpResponder server(r.offsetMs * kMs);
        ASSERT_EQ(Query(server.Server(), 1, 2000), r.code);
        // A refused time gives no offset to compare.
        if (r.code != SNTP_SUCCESS)
            continue;
        EXPECT_EQ(m_offset, r.offsetMs * kMs) << r.client.m_nTime;
        EXPECT_EQ(m_site.GetUTCTime().m_nTime, r.client.m_nTime + r.offsetMs * kMs);
    }
}
