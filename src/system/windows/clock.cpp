// The wall clock on Windows: the local time of day from GetLocalTime.
#include "system/clock.hpp"

#include <windows.h>

Real ClockSeconds() {
    // 1. Local time, to the millisecond.
    SYSTEMTIME local{};
    GetLocalTime(&local);
    // 2. Seconds of the day.
    return ClockSecondsOf(local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
}
