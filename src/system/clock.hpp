// The local wall clock, read once per run to seed the uniform source.
#pragma once

#include "common/real.hpp"

// A reading of the local wall clock, to the millisecond.
struct ClockReading {
    int hour = 0;         // 0 to 23
    int minute = 0;       // 0 to 59
    int second = 0;       // 0 to 59
    int millisecond = 0;  // 0 to 999
};

/*
 * ReadWallClock: the local time of day.
 *
 * Returns the hour, minute, second and millisecond of the local wall clock.
 * Notes: the only reader of the clock.  Tests link a fixed clock in place
 * of the backend's clock.cpp.
 */
ClockReading ReadWallClock();

/*
 * ClockSeconds: the seconds of the day that a reading gives the seeding.
 *
 * Returns (hour * 3600000 + minute * 60000 + second * 1000 + millisecond)
 * / 1000, computed in Real: a value in [0, 86400).
 */
inline Real ClockSeconds(const ClockReading& reading) {
    const Real ms = static_cast<Real>(reading.hour) * 3600000.0L +
                    static_cast<Real>(reading.minute) * 60000.0L +
                    static_cast<Real>(reading.second) * 1000.0L + static_cast<Real>(reading.millisecond);
    return ms / 1000.0L;
}
