// The steady clock as support/paused_clock.hpp describes it, in place of
// the backend's monotonic_clock.cpp.
#include "support/paused_clock.hpp"

#include "system/platform.hpp"

namespace {
std::int64_t paused = 0;
}  // namespace

std::int64_t MonotonicMilliseconds() {
    return paused;
}

void PauseMilliseconds(int ms) {
    paused += ms;
}

std::int64_t PausedMilliseconds() {
    return paused;
}
