// The system's random source on Windows: rand_s, which asks RtlGenRandom
// and needs no library beyond msvcrt.
#define _CRT_RAND_S
#include <stdlib.h>

#include "system/random_source.hpp"

bool SystemRandomSeed(std::uint64_t& value) {
    value = 0;
    while (value == 0) {
        unsigned int low = 0;
        unsigned int high = 0;
        if (rand_s(&low) != 0 || rand_s(&high) != 0) {
            return false;
        }
        value = static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
    }
    return true;
}
