// A link-time stand-in for the steady clock, for tests of waits: the
// clock stands still but for PauseMilliseconds, which moves it on by the
// pause at once, so that a wait of seconds takes no real time.
#pragma once

#include <cstdint>

// The milliseconds paused so far in this process.
std::int64_t PausedMilliseconds();
