// A disk that fills part way, for tests of what a failed write leaves: a
// child process whose files cannot grow past a size.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <functional>

namespace testsupport {

// Runs body in a child process whose files may grow to limit bytes and no
// further: a write past it fails with EFBIG rather than ending the child.
// 0 when body returned true, 1 when it returned false, -1 when the child
// could not start or did not exit.
inline int ExitStatusUnderFileSizeLimit(size_t limit, const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

}  // namespace testsupport
