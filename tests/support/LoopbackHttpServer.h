// A scripted web server on 127.0.0.1 with an ephemeral port, for tests of
// code that fetches over HTTP. Each connection gets the next scripted reply
// (the last one repeats), runs on the server's own thread, and the request
// it answered is kept for the test to look at.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScopedEnv.h"

namespace testsupport {

// Removes the proxy settings of the environment for a scope: a proxy would
// take the requests meant for the loopback server.
class ScopedNoProxy {
public:
    ScopedNoProxy();

private:
    std::vector<std::unique_ptr<ScopedEnv>> m_vars;
};

struct HttpReply {
    std::string statusLine = "HTTP/1.1 200 OK";
    std::vector<std::string> headers;  // "Name: value", without line ends
    std::string body;
    int delayMs = 0;               // waited before anything is sent
    bool contentLength = true;     // adds "Content-Length:" for the body
    bool hang = false;             // reads the request, never answers, waits for the client to give up
    bool hangAfterHeaders = false; // sends the headers, then nothing more (the same wait)

    static HttpReply Status(int code, const std::string& reason, std::string body = {});
    static HttpReply Image(const std::string& type, std::string bytes, std::vector<std::string> more = {});
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    // Stops the server; a hanging reply also ends when its client gives up.
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Replaces the script and starts it from its first reply.
    void Script(std::vector<HttpReply> replies);
    void Reply(HttpReply reply) { Script({std::move(reply)}); }

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string Url(const std::string& path = "/") const;
    // The requests answered so far, each as received up to its blank line.
    std::vector<std::string> Requests() const;
    size_t RequestCount() const;

    // A port on 127.0.0.1 that nothing listens on (it was bound and closed).
    static int ClosedPort();

private:
    void Run();
    void Serve(int fd);
    bool WaitStopped(int ms);  // true when the server is stopping
    // Until the client closes (or the server stops, or ms pass; -1 never).
    void WaitClientGone(int fd, int ms);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<HttpReply> m_script;
    size_t m_next = 0;
    std::vector<std::string> m_requests;
};

}  // namespace testsupport
