// Link-time stand-in for the wall clock: a fixed time of day, by default
// 12:34:56.789, so that runs draw the same clones every time.
#include "support/fixed_clock.hpp"

#include "system/clock.hpp"

namespace {
ClockReading fixedReading{12, 34, 56, 789};
}  // namespace

void SetFixedClock(int hour, int minute, int second, int millisecond) {
    fixedReading = {hour, minute, second, millisecond};
}

ClockReading ReadWallClock() {
    return fixedReading;
}
