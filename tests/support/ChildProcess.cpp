/*
 * Finds programs, picks and probes loopback ports, and runs a child whose life is tied to its
 * object. A test usually finds the program, takes a free port, starts the child and waits until
 * the port accepts. The waits with a timeout measure it on the steady clock, so changes to the
 * system time do not affect them.
 */
#include "tests/support/ChildProcess.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Reaps pid, waiting up to timeoutMs; true once it is gone.
bool Reaped(pid_t pid, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        // With WNOHANG the result is 0 while the child still runs. An error other than EINTR also
        // counts as gone, since there is no such child left to wait for.
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

std::string FindProgram(const std::string& name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Added after PATH, so that servers in the sbin directories are found even when the user's
    // PATH leaves them out, while PATH still wins.
    path += ":/usr/sbin:/usr/bin:/sbin:/bin";
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find(':', pos);
        if (end == std::string::npos)
            end = path.size();
        const std::string candidate = path.substr(pos, end - pos) + "/" + name;
        // An empty entry, as in "a::b", has end equal to pos and is skipped, so it never turns
        // into "/name".
        if (end > pos && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        pos = end + 1;
    }
    return {};
}

uint16_t FreeLoopbackPort(int type)
{
    const int fd = socket(AF_INET, type, 0);
    // Port 0 lets the kernel choose, and getsockname then tells which one it was. The socket is
    // closed before returning, so another program could still take the port.
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

bool WaitAccepting(uint16_t port, int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = Loopback(port);
        const bool ok = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
        if (fd >= 0)
            close(fd);
        if (ok)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

ChildProcess::ChildProcess(std::vector<std::string> args, bool keepOutput)
{
    int out[2] = {-1, -1};
    // When the pipe fails m_pid is still -1, so Started() is false. O_CLOEXEC closes both pipe
    // ends in the child, but its copy made by dup2 as descriptor 1 stays open.
    if (keepOutput && pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (keepOutput)
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Does not search PATH, so the first argument must be a path, such as one from FindProgram.
    // The pointers in argv refer to the strings of args, which live until the constructor ends.
    if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (keepOutput) {
        // The parent must drop its writing end, or read() would never report the end of the output
        // after the child exits.
        close(out[1]);
        m_out = out[0];
    }
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        // A child that ignores SIGTERM, or is too starved to act on it,
        // must not hold the test past its timeout.
        kill(m_pid, SIGTERM);
        if (!Reaped(m_pid, kEndGraceMs)) {
            kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }
    if (m_out >= 0)
        close(m_out);
}

bool ChildProcess::Running() const
{
    int status = 0;
    return m_pid > 0 && waitpid(m_pid, &status, WNOHANG) == 0;
}

int ChildProcess::Wait()
{
    int status = 0;
    if (m_pid <= 0 || waitpid(m_pid, &status, 0) != m_pid)
        return -1;
    // Once reaped, the pid may be given to another process. Clearing it keeps the destructor from
    // signalling that one.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ChildProcess::ReadLine(int timeoutMs)
{
    // One bound for the whole line: output that trickles in without an end
    // of line must not stretch the wait.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t eol = m_buffer.find('\n');
        if (eol != std::string::npos) {
            std::string line = m_buffer.substr(0, eol);
            m_buffer.erase(0, eol + 1);
            return line;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        pollfd p = {m_out, POLLIN, 0};
        if (m_out < 0 || left < 0 || poll(&p, 1, static_cast<int>(left)) != 1)
            return {};
        char chunk[256];
        const ssize_t n = read(m_out, chunk, sizeof chunk);
        if (n <= 0)
            return {};
        // A chunk may hold several lines. What follows the first end of line stays in the buffer
        // for later calls, which can then answer without reading.
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

}  // namespace testsupport
