// The wall clock on POSIX: local time of day from the real-time clock.
#include "system/clock.hpp"

#include <time.h>

ClockReading ReadWallClock() {
    // 1. Read the real-time clock.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // 2. Break it into local time of day.
    tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    // 3. Milliseconds from the nanoseconds, truncated.
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 1000000L)};
}
