// Answers the SNTP query with arbitrary datagrams from a loopback server, so
// the bytes reach the reply reader through the socket as a server's would:
// truncated, oversized, stale and forged replies. The first byte says how
// the server treats the request (bit 0: copy its transmit stamp into the
// reply's originate stamp, so that the reply passes as this query's; bit 1:
// send the reply twice), the rest is the datagram. The query must give a
// result code and, on success, an offset from the reply's stamps.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "platform/base/systime.h"
#include "timecore/NtpTimestamp.h"
#include "timecore/SiteTime.h"
#include "timecore/Sntp.h"

namespace {

constexpr int64_t kNow = 134184816000000000;  // 2026-03-20 12:00 UTC
constexpr size_t kMaxDatagram = 1024;

std::mutex g_lock;
std::vector<uint8_t> g_reply;
uint8_t g_mode = 0;
uint16_t g_port = 0;

void Serve(int fd)
{
    for (;;) {
        uint8_t request[kMaxDatagram];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n < 0)
            continue;
        std::vector<uint8_t> reply;
        uint8_t mode = 0;
        {
            std::lock_guard<std::mutex> hold(g_lock);
            reply = g_reply;
            mode = g_mode;
        }
        if ((mode & 1) && n >= static_cast<ssize_t>(kNtpPacketSize) && reply.size() >= 32)
            std::memcpy(reply.data() + 24, request + 40, 8);
        const int copies = (mode & 2) ? 2 : 1;
        for (int i = 0; i < copies; ++i)
            sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&from), fromLen);
    }
}

void StartServer()
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        __builtin_trap();
    g_port = ntohs(addr.sin_port);
    std::thread(Serve, fd).detach();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitHeadless();
    plat::SetNowOverride([] { return kNow; });
    StartServer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > kMaxDatagram + 1)
        return 0;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_mode = data[0];
        g_reply.assign(data + 1, data + size);
    }
    CSiteTime site;
    int64_t offset = 0;
    const int code = site.QueryTimeServer("127.0.0.1:" + std::to_string(g_port), &offset, 1, 5);
    if (code == SNTP_SUCCESS) {
        // A usable reply is exactly one packet whose stamps give the offset.
        if (size - 1 != kNtpPacketSize)
            __builtin_trap();
        // Both of the server's times were filled in and lie in the years a
        // server may claim.
        const CNtpTimestamp received = CNtpTimestamp::ReadFrom(data + 1 + 32);
        const CNtpTimestamp sent = CNtpTimestamp::ReadFrom(data + 1 + 40);
        if (received.IsZero() || sent.IsZero() || !PlausibleServerTime(received.GetCount()) ||
            !PlausibleServerTime(sent.GetCount()))
            __builtin_trap();
    } else if (code != SNTP_SHORT_REPLY && code != WSAEMSGSIZE && code != SNTP_NO_REPLY &&
               code != SNTP_UNSYNCHRONISED && code != SNTP_REFUSED && code != SNTP_IMPLAUSIBLE_TIME) {
        __builtin_trap();  // nothing else can come from a reachable loopback server
    }
    return 0;
}
