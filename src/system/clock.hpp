// The local wall clock, read once per run to seed the uniform source.
#pragma once

#include "common/real.hpp"

/*
 * ClockSeconds: the local time of day in seconds.
 *
 * Returns ClockSecondsOf(hour, minute, second, millisecond) of the local
 * wall clock: a value in [0, 86400).
 * Notes: the only reader of the clock.  Tests link a fixed clock in place
 * of the backend's clock.cpp.
 */
Real ClockSeconds();

// (hour * 3600000 + minute * 60000 + second * 1000 + millisecond) / 1000,
// in Real.
inline Real ClockSecondsOf(int hour, int minute, int second, int millisecond) {
    const Real ms = static_cast<Real>(hour) * 3600000.0L + static_cast<Real>(minute) * 60000.0L +
                    static_cast<Real>(second) * 1000.0L + static_cast<Real>(millisecond);
    return ms / 1000.0L;
}
