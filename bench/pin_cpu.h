// Pins the calling thread to one CPU, so a benchmark's figures are not smeared over cores
// and migrations. Shared by the benchmark programs.
#pragma once

#include <cstdio>

#include <sched.h>

// False (with the reason on stderr) when the system refuses.
inline bool pinThreadToCpu(int cpu)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    if (sched_setaffinity(0, sizeof(set), &set) != 0) {
        std::perror("sched_setaffinity");
        return false;
    }
    return true;
}
