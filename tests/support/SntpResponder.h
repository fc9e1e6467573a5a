// A time server on a loopback port for tests: it answers real 48-byte NTP
// requests from its own clock (the program's "now" plus a set offset), and
// each answer can be made late, lost or wrong in the ways a client must
// survive.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>

#include "timecore/NtpTimestamp.h"

namespace testsupport {

class SntpResponder {
public:
    using Packet = std::array<uint8_t, 48>;

    // How the responder answers one request.
    struct Reply {
        bool answer = true;          // false: the request goes unanswered
        int delayMs = 0;             // the answer goes out this much later
        int holdMs = 0;              // the clock mover moves "now" this much between receive and transmit
        bool untilNextRequest = false; // the answer goes out when the next request comes, before that one's
        bool wrongOriginate = false; // the originate stamp is not the request's
        uint8_t mode = 4;            // 4 server, 3 client, ...
        uint8_t leap = 0;            // 3 unsynchronised
        uint8_t stratum = 2;         // 0 kiss-o'-death
        const char* refId = "";      // up to four characters: a kiss-o'-death's code
        bool zeroTransmit = false;
        bool zeroReceive = false;
        size_t size = 48;            // shorter: cut; longer: zero-padded
        bool decoyFirst = false;     // first, one an hour off from another port
    };

    // Binds 127.0.0.1 on an ephemeral port and starts answering.
    explicit SntpResponder(int64_t offsetCounts = 0);
    ~SntpResponder();
    SntpResponder(const SntpResponder&) = delete;
    SntpResponder& operator=(const SntpResponder&) = delete;

    uint16_t Port() const { return m_port; }
    // "127.0.0.1:port", the server text a client is given.
    std::string Server() const;

    // The offset of the responder's clock from the program's "now".
    void SetOffset(int64_t counts);
    void SetOffsetMs(int64_t ms) { SetOffset(ms * 10000); }
    // How requests without a reply of their own are answered.
    void SetDefaultReply(const Reply& reply);
    // How request number index (from 0) is answered.
    void SetReply(int index, const Reply& reply);
    // Moves the program's fake "now" on by a count, for a reply's hold: the
    // hold then passes on both sides exactly, whatever the scheduler does.
    void SetClockMover(std::function<void(int64_t counts)> move);

    int RequestCount() const;
    // Waits until count requests have come in (they may trail a client
    // that gave up early); false when the wait ran out first.
    bool WaitForRequests(int count, int timeoutMs) const;
    std::vector<Packet> Requests() const;
    // Datagrams sent from the decoy port.
    int DecoysSent() const;
    // Sends bytes from the server's port to a client port on this machine,
    // outside any exchange.
    void SendFromServer(const std::vector<uint8_t>& bytes, uint16_t toPort) const;

    // An instant a server may truthfully claim: noon, 100 days after the
    // day the program was built.
    static int64_t PlausibleInstant() { return NtpEraStart() + (100 * 86400 + 43200) * int64_t{10000000}; }

private:
    struct Pending {
        int64_t dueNs;
        std::vector<uint8_t> bytes;
        bool decoy;
        bool zeroTransmit;
        bool held;
        int64_t offset;
        sockaddr_in to;
    };
    void Serve();
    void Answer(const uint8_t* request, const void* from, int64_t receivedCount);
    void SendDue();
    void ReleaseHeld();

    int m_fd = -1;
    int m_decoyFd = -1;
    int m_stopFd = -1;
    uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_requestCame;
    int64_t m_offset = 0;
    Reply m_default;
    std::map<int, Reply> m_replies;
    std::function<void(int64_t)> m_moveClock;
    std::vector<Packet> m_requests;
    std::vector<Pending> m_pending;
    int m_decoys = 0;
    std::thread m_thread;
};

}  // namespace testsupport
