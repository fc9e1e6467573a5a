// For tests that run programs we did not write (servers, a message bus):
// finding them, a loopback port for them, and a child process that ends
// with its object.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The first executable of that name in PATH, /usr/sbin, /usr/bin, /sbin or
// /bin; empty when there is none.
std::string FindProgram(const std::string& name);

// A loopback port of that socket type (SOCK_DGRAM, SOCK_STREAM) that was
// free a moment ago; 0 when none could be had.
uint16_t FreeLoopbackPort(int type);

// Whether something accepts TCP connections on the loopback port, waiting
// up to timeoutMs for it to start.
bool WaitAccepting(uint16_t port, int timeoutMs = 5000);

// A child process with standard input from /dev/null and standard error
// thrown away; its standard output is thrown away too, or kept for
// ReadLine. The destructor ends it with SIGTERM, and with SIGKILL when it
// has not ended kEndGraceMs later.
class ChildProcess {
public:
    static constexpr int kEndGraceMs = 5000;

    explicit ChildProcess(std::vector<std::string> args, bool keepOutput = false);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    // Still running.
    bool Running() const;
    // Waits for the end: the exit status, or -1 when it did not exit.
    int Wait();
    // The next line of the kept output, without its end; empty when none
    // came in time or the child ended.
    std::string ReadLine(int timeoutMs = 5000);

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
};

}  // namespace testsupport
