// One SNTP exchange over UDP, as CSiteTime::QueryTimeServer runs it, and the
// pieces it is made of: the server text, the host lookup, the request, the
// checks a reply must pass before it may set a clock, and the error codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "timecore/NtpTimestamp.h"

// Result codes of the query. 1 and the start-up half of 1000 belong to a
// sockets library that is loaded at run time; here the sockets are the
// system's own, so those never occur.
constexpr int SNTP_SUCCESS = 0;
constexpr int SNTP_NO_SOCKETS_LIBRARY = 1;
constexpr int SNTP_SHORT_REPLY = 1000;     // a reply under 48 bytes
constexpr int SNTP_NO_SOCKET = 1001;       // no UDP socket, or not non-blocking
constexpr int SNTP_NO_REPLY = 1002;        // no usable reply in any attempt
constexpr int SNTP_HOST_NOT_FOUND = 1003;  // no address for the server text
// The server's time is before the day this program was built or more than
// kServerTimeSpanYears after it: a wrong clock, not one to set ours by.
constexpr int SNTP_IMPLAUSIBLE_TIME = 1004;
// The server says it is not synchronised itself (leap indicator 3, or
// stratum 0 or 16 and above without a refusal code).
constexpr int SNTP_UNSYNCHRONISED = 1005;
// A kiss-o'-death: stratum 0 with a code such as RATE, DENY or RSTR; the
// server wants no more requests from us now.
constexpr int SNTP_REFUSED = 1006;
// Other codes are the sockets error number of a failed poll or recvfrom.

// How far past the build day a server's time may lie.
constexpr int kServerTimeSpanYears = 50;
// The sockets error of a datagram longer than the buffer.
constexpr int WSAEMSGSIZE = 10040;

constexpr size_t kNtpPacketSize = 48;
constexpr uint16_t kNtpPort = 123;
// Used when the server text is empty.
extern const char* const kDefaultTimeServer;

// The IPv4 address in network byte order: the dotted address itself, else
// the first IPv4 address the resolver gives; 0 for none or an empty name.
uint32_t ResolveHostAddress(const char* name);

// "host" or "host:port" (decimal, 1-65535; 123 when absent). False for an
// empty host or a port that is not such a number.
bool SplitTimeServer(const std::string& text, std::string* host, uint16_t* port);

// The sockets library's number for a system errno.
int WinsockErrorFromErrno(int err);

// A client request (version 1, mode 3) carrying t1 as its originate and
// transmit timestamps.
void BuildSntpRequest(const CNtpTimestamp& t1, uint8_t packet[kNtpPacketSize]);

// Why a 48-byte reply from the server cannot be used; kNone when it can.
// The first four are dropped as if they had not come; the others are the
// server's own answer and end the query with their code.
enum class SntpReplyFault {
    kNone,
    kWrongOriginate,  // not the answer to this request
    kNotServerMode,
    kZeroTransmit,
    kZeroReceive,
    kUnsynchronised,  // leap 3, stratum 16 and above, or stratum 0 without a refusal code
    kKissOfDeath,     // stratum 0 with a refusal code
    kImplausibleTime, // a receive or transmit time outside the accepted years
};
SntpReplyFault CheckSntpReply(const uint8_t reply[kNtpPacketSize], const CNtpTimestamp& sentTransmit);
// The result code a fault ends the query with; SNTP_NO_REPLY for the
// faults that only drop the datagram.
int SntpFaultCode(SntpReplyFault fault);
// Whether t lies from the build day to kServerTimeSpanYears after it.
bool PlausibleServerTime(int64_t t);

// Reads and drops every datagram that waits on a non-blocking socket.
// Gives how many it dropped; stops at a bounded number.
int DrainDatagrams(int fd);

// The four instants of an exchange, as 100-ns counts since 1601: the
// request sent (t1), received by the server (t2), the reply sent by the
// server (t3) and received here (t4).
struct SntpStamps {
    int64_t t1 = 0;
    int64_t t2 = 0;
    int64_t t3 = 0;
    int64_t t4 = 0;
};

// What to add to this computer's clock: ((t2 - t1) + (t3 - t4)) / 2,
// truncated toward zero.
int64_t SntpClockOffset(const SntpStamps& s);

// Test seam: while set, called at the start of each attempt (from 0),
// before the socket is drained, with the query's socket. Returns the
// previous hook.
using SntpAttemptHook = std::function<void(int fd, int attempt)>;
SntpAttemptHook SetSntpAttemptHook(SntpAttemptHook hook);

// Sends up to attempts requests, each waiting timeoutMs (below 1 counts as
// 1) for a usable reply. Gives a result code; stamps are set on success.
int ExchangeSntp(const std::string& server, int attempts, int timeoutMs, SntpStamps* stamps);
