// Link-time stand-in for the wall clock: a fixed time of day, by default
// 12:34:56.789, so that runs draw the same clones every time.
#include "support/fixed_clock.hpp"

#include "system/clock.hpp"

namespace {
int fixedHour = 12;
int fixedMinute = 34;
int fixedSecond = 56;
int fixedMillisecond = 789;
}  // namespace

void SetFixedClock(int hour, int minute, int second, int millisecond) {
    fixedHour = hour;
    fixedMinute = minute;
    fixedSecond = second;
    fixedMillisecond = millisecond;
}

Real ClockSeconds() {
    return ClockSecondsOf(fixedHour, fixedMinute, fixedSecond, fixedMillisecond);
}
