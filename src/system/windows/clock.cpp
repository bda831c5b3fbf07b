// The wall clock on Windows: the local time of day from GetLocalTime.
#include "system/clock.hpp"

#include <windows.h>

ClockReading ReadWallClock() {
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return {local.wHour, local.wMinute, local.wSecond, local.wMilliseconds};
}
