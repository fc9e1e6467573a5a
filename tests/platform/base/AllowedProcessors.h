// The processors the calling thread may run on.
#pragma once

#include <sched.h>

namespace testsupport {

inline cpu_set_t AllowedProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    return set;
}

}  // namespace testsupport
