/*
 * Runs a single thread that polls the listening socket together with a wake pipe and finishes one
 * connection before accepting the next. Serve collects a request, then records it and copies the
 * next scripted reply under m_mutex, and sends with the lock released, so a test can call Script
 * or Requests while a reply is delayed or hanging. The byte the destructor writes to the pipe is
 * never read, so every later poll sees it too and each wait ends.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

// The kernel picks the port when Loopback(0) is bound, so it can only be read back from the socket
// afterwards. Gives 0 when that fails.
int BoundPort(int fd)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL turns
        // a closed connection into an error return; without it SIGPIPE could end the test process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;  // the client went away (a cap or a time-out)
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

ScopedNoProxy::ScopedNoProxy()
{
    // Each spelling is a variable of its own, so both cases are removed. The ScopedEnv objects in
    // m_vars put the old values back when this object goes.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        m_vars.push_back(std::make_unique<ScopedEnv>(name, nullptr));
}

HttpReply HttpReply::Status(int code, const std::string& reason, std::string body)
{
    HttpReply r;
    r.statusLine = "HTTP/1.1 " + std::to_string(code) + " " + reason;
    r.headers = {"Content-Type: text/html"};
    r.body = std::move(body);
    return r;
}

HttpReply HttpReply::Image(const std::string& type, std::string bytes, std::vector<std::string> more)
{
    HttpReply r;
    r.headers = {"Content-Type: " + type};
    r.headers.insert(r.headers.end(), more.begin(), more.end());
    r.body = std::move(bytes);
    return r;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(0);
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        listen(m_listen, 8) != 0 || pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("loopback HTTP server cannot listen");
    m_port = BoundPort(m_listen);
    // Started last, because Run uses the sockets at once, and in the body, because m_mutex and the
    // script are declared after m_thread and must be constructed before the thread touches them.
    m_thread = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    const char stop = 's';
    (void)!write(m_wake[1], &stop, 1);
    // The thread polls these descriptors until it returns, so they may be closed only after the
    // join.
    m_thread.join();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
}

void LoopbackHttpServer::Script(std::vector<HttpReply> replies)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A reply that Serve has already copied is still sent as it was; the new script counts from
    // the next request recorded.
    m_script = std::move(replies);
    m_next = 0;
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> LoopbackHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t LoopbackHttpServer::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

int LoopbackHttpServer::ClosedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = Loopback(0);
    int port = 0;
    // The socket is bound but never put into listening state, and closing it gives the port up
    // again. The result stays 0 if no port could be bound.
    if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0)
        port = BoundPort(fd);
    if (fd >= 0)
        close(fd);
    return port;
}

bool LoopbackHttpServer::WaitStopped(int ms)
{
    // The poll doubles as a sleep of ms that a stop cuts short; a time-out gives false.
    pollfd p{m_wake[0], POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

void LoopbackHttpServer::WaitClientGone(int fd, int ms)
{
    for (;;) {
        pollfd p[2] = {{m_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
        if (poll(p, 2, ms) <= 0 || p[0].revents)
            return;
        char buf[4096];
        // Bytes that still arrive are read and dropped; 0 means the client closed its side. Each
        // arrival starts the wait of ms afresh.
        if (recv(fd, buf, sizeof buf, 0) <= 0)
            return;
    }
}

void LoopbackHttpServer::Run()
{
    for (;;) {
        pollfd p[2] = {{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
        if (poll(p, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (p[0].revents)
            return;
        if (p[1].revents & POLLIN) {
            const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Serve(fd);
                close(fd);
            }
        }
    }
}

void LoopbackHttpServer::Serve(int fd)
{
    // The request up to its blank line; a client that sends nothing for
    // five seconds is dropped.
    std::string request;
    // The whole text is searched after each read, so a blank line split across two reads is still
    // found.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd p[2] = {{m_wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
        if (poll(p, 2, 5000) <= 0 || p[0].revents)
            return;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return;
        request.append(buf, static_cast<size_t>(n));
    }
    HttpReply reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The 4 keeps the blank line itself and drops whatever came after it: for "GET / HTTP/1.1"
        // with no headers the find gives 14 and 18 bytes are kept.
        m_requests.push_back(request.substr(0, request.find("\r\n\r\n") + 4));
        if (m_script.empty()) {
            reply = HttpReply::Status(404, "Not Found", "no reply scripted");
        } else {
            reply = m_script[m_next];
            // Stops at the last entry, which then repeats: with two replies the index runs 0, 1,
            // 1.
            if (m_next + 1 < m_script.size())
                ++m_next;
        }
    }
    if (reply.delayMs > 0 && WaitStopped(reply.delayMs))
        return;
    if (reply.hang) {
        WaitClientGone(fd, -1);
        return;
    }
    std::string head = reply.statusLine + "\r\n";
    for (const std::string& h : reply.headers)
        head += h + "\r\n";
    if (reply.contentLength)
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    if (!SendAll(fd, head))
        return;
    if (reply.hangAfterHeaders) {
        WaitClientGone(fd, -1);
        return;
    }
    SendAll(fd, reply.body);
    // Closes the sending direction only. The client sees the end of the stream, which is what
    // marks the end of the body when no Content-Length was sent.
    shutdown(fd, SHUT_WR);
    // Let the client read to the end before the socket goes.
    WaitClientGone(fd, 2000);
}

}  // namespace testsupport
