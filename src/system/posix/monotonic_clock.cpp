// The steady clock on POSIX, for timing within a run.
#include "system/platform.hpp"

#include <time.h>

std::int64_t MonotonicMilliseconds() {
    // 1. CLOCK_MONOTONIC: read in user space through the vDSO on Linux,
    //    never set back.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // 2. Whole milliseconds.
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + static_cast<std::int64_t>(now.tv_nsec / 1000000L);
}
