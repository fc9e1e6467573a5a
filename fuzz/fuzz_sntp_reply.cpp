// Feeds arbitrary bytes to what reads a time server's answer and the server
// text: the first byte splits the input into a "host:port" text and a
// datagram, which is checked as a reply and its stamps read. Nothing may
// crash or read past the bytes given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "timecore/NtpTimestamp.h"
#include "timecore/Sntp.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t textLen = data[0] < size - 1 ? data[0] : size - 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), textLen);
    std::string host;
    uint16_t port = 0;
    if (SplitTimeServer(text, &host, &port) && (host.empty() || port == 0))
        __builtin_trap();

    const uint8_t* datagram = data + 1 + textLen;
    const size_t datagramLen = size - 1 - textLen;
    if (datagramLen != kNtpPacketSize)
        return 0;
    uint8_t reply[kNtpPacketSize];
    std::memcpy(reply, datagram, sizeof reply);
    const CNtpTimestamp sent = CNtpTimestamp::ReadFrom(reply + 40);
    if (CheckSntpReply(reply, sent) == SntpReplyFault::kNone) {
        // A stamp the server left zero is never taken for a time.
        if (sent.IsZero() || CNtpTimestamp::ReadFrom(reply + 32).IsZero())
            __builtin_trap();
        SntpStamps s;
        s.t1 = sent.GetCount();
        s.t2 = CNtpTimestamp::ReadFrom(reply + 32).GetCount();
        s.t3 = CNtpTimestamp::ReadFrom(reply + 40).GetCount();
        s.t4 = s.t1;
        (void)SntpClockOffset(s);
    }
    return 0;
}
