/*
 * One thread receives requests and queues answers in m_pending, and SendDue sends each when its
 * time has come. Tests set offsets and replies from their own thread, so that state, the request
 * log and the queue are shared under m_mutex. An answer is built on receipt, but its transmit
 * stamp is written only on sending, so a delay or hold lies between the two stamps. Delays are
 * measured on the monotonic clock, while stamps come from the program's "now", which a test may
 * move.
 */
#include "tests/support/SntpResponder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "platform/base/systime.h"

namespace testsupport {

namespace {

constexpr int64_t kCountAt1900 = 94354848000000000;
constexpr int64_t kCountsPerSecond = 10000000;

int64_t MonotonicNs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The responder's own encoding, written apart from the client's so that a
// shared mistake cannot hide.
void PutStamp(uint8_t* p, int64_t count)
{
    // NTP stamps hold seconds since 1900 and a 32-bit binary fraction. Half a second is 5000000
    // counts, and (5000000 << 32) / 10000000 gives 0x80000000. The remainder is below 2^24, so the
    // shift fits in 64 bits. The cast keeps the low 32 bits of the seconds, as the format wraps.
    const int64_t n = count - kCountAt1900;
    const auto seconds = static_cast<uint32_t>(static_cast<uint64_t>(n / kCountsPerSecond));
    const auto fraction =
        static_cast<uint32_t>((static_cast<uint64_t>(n % kCountsPerSecond) << 32) / kCountsPerSecond);
    const uint32_t be[2] = {htonl(seconds), htonl(fraction)};
    std::memcpy(p, be, 8);
}

int BoundLoopbackSocket(uint16_t* port)
{
    // Non-blocking, so a receive with nothing to read returns instead of stalling the thread past
    // its stop signal.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        throw std::runtime_error("responder: no socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        close(fd);
        throw std::runtime_error("responder: cannot bind the loopback address");
    }
    if (port)
        *port = ntohs(a.sin_port);
    return fd;
}

}  // namespace

SntpResponder::SntpResponder(int64_t offsetCounts) : m_offset(offsetCounts)
{
    m_fd = BoundLoopbackSocket(&m_port);
    // A second socket has a port of its own, so a decoy reaches the client from an address it did
    // not ask.
    m_decoyFd = BoundLoopbackSocket(nullptr);
    m_stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { Serve(); });
}

SntpResponder::~SntpResponder()
{
    const uint64_t one = 1;
    if (write(m_stopFd, &one, sizeof one) != sizeof one) {
        // The thread also polls with a bounded wait; it still ends.
    }
    // Serve uses all three descriptors until it returns, so the join comes before the closes.
    m_thread.join();
    close(m_fd);
    close(m_decoyFd);
    close(m_stopFd);
}

std::string SntpResponder::Server() const { return "127.0.0.1:" + std::to_string(m_port); }

void SntpResponder::SetOffset(int64_t counts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_offset = counts;
}

void SntpResponder::SetDefaultReply(const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = reply;
}

void SntpResponder::SetReply(int index, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The index counts every 48-byte request since the start, including those left unanswered. The
    // reply keeps refId as a bare pointer, so its text must outlive the requests answered with it.
    m_replies[index] = reply;
}

void SntpResponder::SetClockMover(std::function<void(int64_t counts)> move)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_moveClock = std::move(move);
}

int SntpResponder::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

bool SntpResponder::WaitForRequests(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is checked before waiting, so requests that came in earlier count as well.
    return m_requestCame.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return static_cast<int>(m_requests.size()) >= count; });
}

std::vector<SntpResponder::Packet> SntpResponder::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int SntpResponder::DecoysSent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decoys;
}

void SntpResponder::SendFromServer(const std::vector<uint8_t>& bytes, uint16_t toPort) const
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(toPort);
    if (sendto(m_fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        throw std::runtime_error("responder: cannot send");
}

void SntpResponder::Serve()
{
    for (;;) {
        int waitMs = 50;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const int64_t now = MonotonicNs();
            // Rounded up to whole milliseconds: 2.3 ms left waits 3, so the poll does not wake
            // early and spin. Held answers are left out because a request releases them, not the
            // time.
            for (const Pending& p : m_pending)
                if (!p.held)
                    waitMs = std::min<int64_t>(waitMs, std::max<int64_t>(0, (p.dueNs - now + 999999) / 1000000));
        }
        struct pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stopFd, POLLIN, 0}};
        poll(fds, 2, waitMs);
        if (fds[1].revents & POLLIN)
            return;
        if (fds[0].revents & POLLIN) {
            uint8_t buf[512];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(m_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // Datagrams of any other size are dropped and not counted as requests.
            if (n == 48) {
                // Held answers are released and sent before the new one is built, which puts them
                // ahead of the answer to this request.
                ReleaseHeld();
                SendDue();
                Answer(buf, &from, plat::NowUtc());
            }
        }
        SendDue();
    }
}

void SntpResponder::Answer(const uint8_t* request, const void* from, int64_t receivedCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int index = static_cast<int>(m_requests.size());
    Packet copy{};
    std::memcpy(copy.data(), request, copy.size());
    // Logged before the choice of reply, so a test can wait for a request that is never answered.
    m_requests.push_back(copy);
    m_requestCame.notify_all();
    const auto it = m_replies.find(index);
    const Reply r = it != m_replies.end() ? it->second : m_default;
    if (!r.answer)
        return;

    const auto build = [&](int64_t offset, bool decoy) {
        // Built with at least 48 bytes so that the fixed offsets below exist; the resize further
        // down then cuts it. A size of 20 is built as 48 and trimmed.
        std::vector<uint8_t> out(std::max<size_t>(r.size, 48), 0);
        // Leap, version 4 and mode share one byte: leap 0 and mode 4 give 0x24, leap 3 and mode 4
        // give 0xE4.
        out[0] = static_cast<uint8_t>((r.leap << 6) | (4 << 3) | (r.mode & 7));
        out[1] = r.stratum;
        out[2] = request[2];
        out[3] = 0xEC;  // precision 2^-20 s
        std::memcpy(out.data() + 12, r.refId, std::min<size_t>(std::strlen(r.refId), 4));
        PutStamp(out.data() + 16, receivedCount + offset);  // reference time
        // The request's transmit stamp comes back as the originate stamp, by which a client
        // matches an answer to its request. Flipping bits in its last byte always makes it differ.
        std::memcpy(out.data() + 24, request + 40, 8);
        if (r.wrongOriginate)
            out[31] ^= 0x5A;
        if (!r.zeroReceive)
            PutStamp(out.data() + 32, receivedCount + offset);
        // The transmit stamp is written when the answer leaves.
        out.resize(r.size);
        Pending p;
        p.dueNs = MonotonicNs() + static_cast<int64_t>(r.delayMs) * 1000000;
        p.bytes = std::move(out);
        p.decoy = decoy;
        p.zeroTransmit = r.zeroTransmit;
        p.held = r.untilNextRequest;
        // Kept with the answer, so a later SetOffset does not change one already queued.
        p.offset = offset;
        std::memcpy(&p.to, from, sizeof p.to);
        m_pending.push_back(std::move(p));
    };
    // Queued ahead of the real answer with the same delay; SendDue walks the queue from the front,
    // so the decoy leaves first.
    if (r.decoyFirst)
        build(m_offset + 3600 * kCountsPerSecond, true);
    build(m_offset, false);
    // Runs after the receive stamp is taken and before the transmit stamp: 250 ms moves "now" by
    // 2500000 counts between them. m_mutex is held here, so the mover must not call responder
    // methods that lock it.
    if (r.holdMs != 0 && m_moveClock)
        m_moveClock(static_cast<int64_t>(r.holdMs) * (kCountsPerSecond / 1000));
}

void SntpResponder::ReleaseHeld()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Pending& p : m_pending)
        p.held = false;
}

void SntpResponder::SendDue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = MonotonicNs();
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->held || it->dueNs > now) {
            ++it;
            continue;
        }
        // The transmit stamp fills bytes 40 to 47, so an answer cut shorter has no room for it.
        if (it->bytes.size() >= 48 && !it->zeroTransmit)
            PutStamp(it->bytes.data() + 40, plat::NowUtc() + it->offset);
        const int fd = it->decoy ? m_decoyFd : m_fd;
        if (sendto(fd, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<const sockaddr*>(&it->to),
                   sizeof it->to) >= 0 &&
            it->decoy)
            ++m_decoys;
        // Removed whether or not the send succeeded, so nothing is sent twice.
        it = m_pending.erase(it);
    }
}

}  // namespace testsupport
