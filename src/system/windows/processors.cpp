// The processors of the process affinity mask on Windows.
#include "system/processors.hpp"

#include <windows.h>

#include <bit>
#include <cstdint>

int UsableProcessors() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) {
        return 1;
    }
    const int count = std::popcount(static_cast<std::uintptr_t>(process));
    return count > 0 ? count : 1;
}
