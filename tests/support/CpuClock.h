#pragma once
// The process's CPU seconds: how much work a cancelled run still did after its cancel. A loaded
// machine stretches the wall clock of a one-thread run, not this.

#include <ctime>

namespace testclock {

inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace testclock
