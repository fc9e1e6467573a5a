/*
 * Counts the processors a thread may use and estimates how many are idle, so that callers can
 * decide on helper threads and move them off a busy processor. The idle estimate starts from the
 * calling thread's affinity mask and subtracts the running threads the kernel reports, unless one
 * of two process-wide atomic switches overrides it.
 */
#include "platform/base/processor.h"

#include <sched.h>

#include <atomic>
#include <cstdio>

namespace plat {

int CurrentProcessor() { return sched_getcpu(); }

int ProcessorsAllowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return 1;
    return CPU_COUNT(&allowed) > 0 ? CPU_COUNT(&allowed) : 1;
}

namespace {

std::atomic<bool> allIdle{false};
std::atomic<bool> noneIdle{false};

}  // namespace

void CountAllProcessorsIdle(bool all) { allIdle = all; }
void CountNoProcessorsIdle(bool none) { noneIdle = none; }

int ProcessorsIdle()
{
    // Tested before allIdle, so this switch wins when both are set.
    if (noneIdle)
        return 0;
    const int allowed = ProcessorsAllowed();
    if (allIdle)
        return allowed - 1;
    // The fourth field is the threads running or ready to run, over all.
    int running = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%*s %*s %*s %d", &running) != 1)
            running = 0;
        std::fclose(f);
    }
    // Zero here means the file could not be opened or parsed; only the caller is then taken as
    // busy.
    if (running <= 0)
        return allowed - 1;
    // The caller is among the running: 8 allowed and 3 running leave 5.
    return allowed > running ? allowed - running : 0;
}

void KeepOffProcessor(int processor)
{
    if (processor < 0 || processor >= CPU_SETSIZE)
        return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // A thread with a single allowed processor keeps it, since an empty mask would be refused.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(processor, &allowed) ||
        CPU_COUNT(&allowed) < 2)
        return;
    CPU_CLR(processor, &allowed);
    sched_setaffinity(0, sizeof allowed, &allowed);
}

}  // namespace plat
