// The steady clock on POSIX, for timing within a run, and pauses.
// Tests of waits link a stand-in for this whole file, so it defines these two
// procedures and nothing else.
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

void PauseMilliseconds(int ms) {
    const timespec pause{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}
