// The steady clock on Windows: milliseconds since the system started.
// Tests of waits link a stand-in for this whole file, so it defines these two
// procedures and nothing else.
#include "system/platform.hpp"

#include <windows.h>

std::int64_t MonotonicMilliseconds() {
    // A read of a counter the system keeps; no call into the kernel.
    return static_cast<std::int64_t>(GetTickCount64());
}

void PauseMilliseconds(int ms) { Sleep(static_cast<DWORD>(ms)); }
