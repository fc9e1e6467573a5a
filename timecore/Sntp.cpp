/*
 * Measures how far this computer's clock is from a time server's over one UDP socket. ExchangeSntp
 * finds the address once, then for each attempt drains the socket, sends a stamped request and
 * lets WaitForReply filter what arrives until a deadline. The transmit stamp sent is what ties a
 * reply to its request, so it is passed down to CheckSntpReply. SntpFaultCode decides whether a
 * fault drops one datagram or ends the whole query. The result is four raw instants, which
 * SntpClockOffset turns into a correction.
 */
#include "timecore/Sntp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "platform/base/systime.h"

const char* const kDefaultTimeServer = "pool.ntp.org";

namespace {

// Enough for any burst a hostile sender can queue on a socket buffer, and a
// bound on the time the drain can take.
constexpr int kMaxDrained = 4096;

// Our send stamps are whole 100-ns counts, which use only the top bits of
// the fraction; a value below one count (429 units) in the low bits tells
// our attempts apart even when two go out in the same millisecond.
constexpr uint32_t kNonceRange = 400;

// Owns the descriptor, so that every return from ExchangeSntp closes it. Copies are deleted
// because two owners would close the same number twice.
class SocketHandle {
public:
    explicit SocketHandle(int fd) : m_fd(fd) {}
    ~SocketHandle()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    SocketHandle(const SocketHandle&) = delete;
    SocketHandle& operator=(const SocketHandle&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Deadlines use the monotonic clock: a change of the system clock during a wait neither shortens
// nor stretches it.
int64_t MonotonicNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool ParsePort(const std::string& digits, uint16_t* port)
{
    // Five digits at most keep the sum below 100000, so it cannot overflow before the range test.
    // Leading zeros pass: "00123" is 123.
    if (digits.empty() || digits.size() > 5)
        return false;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535)
        return false;
    *port = static_cast<uint16_t>(value);
    return true;
}

// A kiss-o'-death's code: four letters or digits in the reference
// identifier. INIT and STEP only say that the server has not settled yet.
bool IsRefusalCode(const uint8_t id[4])
{
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = id[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return std::memcmp(id, "INIT", 4) != 0 && std::memcmp(id, "STEP", 4) != 0;
}

SntpAttemptHook& AttemptHook()
{
    static SntpAttemptHook hook;
    return hook;
}

enum class WaitResult { kReply, kNone, kError };

// Waits until the deadline for a usable reply to the request whose transmit
// stamp was sent. Datagrams from elsewhere and replies that are not this
// request's answer are dropped without moving the deadline; a server's own
// refusal or impossible time ends the wait with its code.
WaitResult WaitForReply(int fd, const sockaddr_in& server, const CNtpTimestamp& sent, int64_t deadlineNs,
                        uint8_t reply[kNtpPacketSize], int* code)
{
    for (;;) {
        const int64_t left = deadlineNs - MonotonicNs();
        if (left <= 0)
            return WaitResult::kNone;
        struct pollfd p = {fd, POLLIN, 0};
        // Rounded up to whole milliseconds: with 300000 ns left poll waits 1 ms, where rounding
        // down would give 0 and spin until the deadline.
        const int ready = poll(&p, 1, static_cast<int>((left + 999999) / 1000000));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            *code = WinsockErrorFromErrno(errno);
            return WaitResult::kError;
        }
        if (ready == 0)
            return WaitResult::kNone;
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // MSG_TRUNC returns the datagram's full length although only 48 bytes are stored, which is
        // how the size test below notices a longer one.
        const ssize_t n =
            recvfrom(fd, reply, kNtpPacketSize, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0) {
            // Readiness from poll is no promise that a datagram is still there to read; go round
            // again with the time that is left.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            *code = WinsockErrorFromErrno(errno);
            return WaitResult::kError;
        }
        // Tested before the size, so that a stray datagram of the wrong length from another sender
        // cannot end the query. Both sides are in network byte order.
        if (fromLen < sizeof from || from.sin_family != AF_INET ||
            from.sin_addr.s_addr != server.sin_addr.s_addr || from.sin_port != server.sin_port)
            continue;
        if (static_cast<size_t>(n) < kNtpPacketSize) {
            *code = SNTP_SHORT_REPLY;
            return WaitResult::kError;
        }
        if (static_cast<size_t>(n) > kNtpPacketSize) {
            *code = WSAEMSGSIZE;
            return WaitResult::kError;
        }
        const SntpReplyFault fault = CheckSntpReply(reply, sent);
        if (fault == SntpReplyFault::kNone)
            return WaitResult::kReply;
        // SNTP_NO_REPLY stands here for a fault that only drops the datagram: the loop goes on
        // waiting.
        const int faultCode = SntpFaultCode(fault);
        if (faultCode != SNTP_NO_REPLY) {
            *code = faultCode;
            return WaitResult::kError;
        }
    }
}

}  // namespace

uint32_t ResolveHostAddress(const char* name)
{
    if (!name || !*name)
        return 0;
    // A dotted address is taken as it is, without asking the resolver.
    in_addr dotted{};
    if (inet_pton(AF_INET, name, &dotted) == 1)
        return dotted.s_addr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // One socket type in the hints keeps the resolver from listing an address once for each type.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
        return 0;
    uint32_t address = 0;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    freeaddrinfo(found);
    return address;
}

bool SplitTimeServer(const std::string& text, std::string* host, uint16_t* port)
{
    // The first colon splits the text, so "a:b:1" has the port text "b:1" and is rejected. The
    // outputs are written only after both parts have passed.
    const size_t colon = text.find(':');
    uint16_t p = kNtpPort;
    if (colon != std::string::npos && !ParsePort(text.substr(colon + 1), &p))
        return false;
    std::string h = text.substr(0, colon);
    if (h.empty())
        return false;
    *host = std::move(h);
    *port = p;
    return true;
}

int WinsockErrorFromErrno(int err)
{
    switch (err) {
    case EAGAIN: return 10035;
    case EMSGSIZE: return WSAEMSGSIZE;
    case ENETUNREACH: return 10051;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTUNREACH: return 10065;
    default: break;
    }
    // Low errno values map by adding 10000: EINTR, 4, gives 10004. EAGAIN is 11 on Linux and would
    // give 10011, so the switch has to catch it first. Anything unmapped becomes 10022, invalid
    // argument.
    if (err > 0 && err < 35)
        return 10000 + err;
    return 10022;
}

void BuildSntpRequest(const CNtpTimestamp& t1, uint8_t packet[kNtpPacketSize])
{
    std::memset(packet, 0, kNtpPacketSize);
    packet[0] = 0x0B;  // leap 0, version 1, mode 3 (client)
    t1.WriteTo(packet + 24);
    t1.WriteTo(packet + 40);
}

SntpReplyFault CheckSntpReply(const uint8_t reply[kNtpPacketSize], const CNtpTimestamp& sentTransmit)
{
    // This test comes first so that a late answer to an earlier attempt is dropped, whatever it
    // says, and cannot end the query with a code.
    if (CNtpTimestamp::ReadFrom(reply + 24) != sentTransmit)
        return SntpReplyFault::kWrongOriginate;
    if ((reply[0] & 0x07) != 4)
        return SntpReplyFault::kNotServerMode;
    const uint8_t stratum = reply[1];
    // Stratum 0 is settled before the leap bits are read: a refusal can also carry leap 3, and
    // would otherwise be reported as unsynchronised.
    if (stratum == 0)
        return IsRefusalCode(reply + 12) ? SntpReplyFault::kKissOfDeath : SntpReplyFault::kUnsynchronised;
    if ((reply[0] >> 6) == 3 || stratum > 15)
        return SntpReplyFault::kUnsynchronised;
    if (CNtpTimestamp::ReadFrom(reply + 40).IsZero())
        return SntpReplyFault::kZeroTransmit;
    // A zero stamp is one the server never filled in; read as a time it
    // would be 2036 and give a nonsense offset.
    if (CNtpTimestamp::ReadFrom(reply + 32).IsZero())
        return SntpReplyFault::kZeroReceive;
    if (!PlausibleServerTime(CNtpTimestamp::ReadFrom(reply + 32).GetCount()) ||
        !PlausibleServerTime(CNtpTimestamp::ReadFrom(reply + 40).GetCount()))
        return SntpReplyFault::kImplausibleTime;
    return SntpReplyFault::kNone;
}

int SntpFaultCode(SntpReplyFault fault)
{
    switch (fault) {
    case SntpReplyFault::kNone: return SNTP_SUCCESS;
    case SntpReplyFault::kUnsynchronised: return SNTP_UNSYNCHRONISED;
    case SntpReplyFault::kKissOfDeath: return SNTP_REFUSED;
    case SntpReplyFault::kImplausibleTime: return SNTP_IMPLAUSIBLE_TIME;
    case SntpReplyFault::kWrongOriginate:
    case SntpReplyFault::kNotServerMode:
    case SntpReplyFault::kZeroTransmit:
    case SntpReplyFault::kZeroReceive: break;
    }
    return SNTP_NO_REPLY;
}

// 36525 * 864 is the 31557600 seconds of a 365.25-day year; the last factor makes them 100-ns
// counts. The product starts as int64_t because it passes 32 bits.
bool PlausibleServerTime(int64_t t)
{
    // Julian years: the bound need not know the leap days.
    constexpr int64_t kSpan = int64_t{kServerTimeSpanYears} * 36525 * 864 * 10000000;
    const int64_t start = NtpEraStart();
    // The lower bound needs its own test: an earlier time gives a negative difference, which the
    // span test would accept.
    return t >= start && t - start <= kSpan;
}

int DrainDatagrams(int fd)
{
    int dropped = 0;
    // One byte is enough, since recv discards the rest of a datagram that does not fit.
    uint8_t scratch[1];
    while (dropped < kMaxDrained) {
        const ssize_t n = recv(fd, scratch, sizeof scratch, MSG_TRUNC | MSG_DONTWAIT);
        // Only a negative result ends the drain. An empty datagram gives 0 and counts as dropped.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        ++dropped;
    }
    return dropped;
}

SntpAttemptHook SetSntpAttemptHook(SntpAttemptHook hook) { return std::exchange(AttemptHook(), std::move(hook)); }

// The travel time cancels when both ways take equally long. With t1 = 100, t2 = 160, t3 = 170 and
// t4 = 130 the differences are 60 and 40, so the clock is 50 behind and each trip took 10. Unequal
// trips shift the result by half their difference.
int64_t SntpClockOffset(const SntpStamps& s) { return ((s.t2 - s.t1) + (s.t3 - s.t4)) / 2; }

// On any failure stamps is left untouched. With attempts below 1 nothing is sent and the result is
// SNTP_NO_REPLY.
int ExchangeSntp(const std::string& server, int attempts, int timeoutMs, SntpStamps* stamps)
{
    SocketHandle sock(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0)
        return SNTP_NO_SOCKET;

    std::string host;
    uint16_t port = kNtpPort;
    if (!SplitTimeServer(server.empty() ? kDefaultTimeServer : server, &host, &port))
        return SNTP_HOST_NOT_FOUND;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = ResolveHostAddress(host.c_str());
    if (to.sin_addr.s_addr == 0)
        return SNTP_HOST_NOT_FOUND;

    // Non-blocking, so that a recvfrom that finds nothing after poll returns at once instead of
    // holding the query past its deadline.
    const int flags = fcntl(sock.get(), F_GETFL);
    if (flags < 0 || fcntl(sock.get(), F_SETFL, flags | O_NONBLOCK) < 0)
        return SNTP_NO_SOCKET;

    // Widened before the multiplication: 3000 ms is 3000000000 ns, more than an int holds.
    const int64_t waitNs = static_cast<int64_t>(timeoutMs < 1 ? 1 : timeoutMs) * 1000000;
    // A random start makes the low bits differ between queries; adding the attempt number, modulo
    // the range, makes neighbouring attempts differ, as 399 is followed by 0.
    const uint32_t nonceBase = std::random_device{}() % kNonceRange;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (const SntpAttemptHook& hook = AttemptHook())
            hook(sock.get(), attempt);
        // Drained before t1 is read, so that the time this takes does not count as travel time.
        DrainDatagrams(sock.get());

        const int64_t t1 = plat::NowUtc();
        CNtpTimestamp sent;
        sent.SetFromCount(t1);
        // The nonce goes only into the packet's stamp and the comparison with the reply; the
        // offset is worked out from t1 as read.
        sent = CNtpTimestamp(sent.GetSeconds(),
                             sent.GetFraction() + (nonceBase + static_cast<uint32_t>(attempt)) % kNonceRange);
        uint8_t packet[kNtpPacketSize];
        BuildSntpRequest(sent, packet);
        const ssize_t out =
            sendto(sock.get(), packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // A failed send uses up its attempt without waiting.
        if (out != static_cast<ssize_t>(sizeof packet))
            continue;

        uint8_t reply[kNtpPacketSize];
        int code = SNTP_SUCCESS;
        switch (WaitForReply(sock.get(), to, sent, MonotonicNs() + waitNs, reply, &code)) {
        case WaitResult::kError:
            // An error ends the query even with attempts left; only silence leads to another
            // request.
            return code;
        case WaitResult::kNone:
            continue;
        case WaitResult::kReply:
            break;
        }
        // Read before the reply is decoded, to keep that work out of the return trip.
        stamps->t4 = plat::NowUtc();
        stamps->t1 = t1;
        stamps->t2 = CNtpTimestamp::ReadFrom(reply + 32).GetCount();
        stamps->t3 = CNtpTimestamp::ReadFrom(reply + 40).GetCount();
        return SNTP_SUCCESS;
    }
    return SNTP_NO_REPLY;
}
