// The system's random source on Windows: rand_s, which asks RtlGenRandom
// and needs no library beyond msvcrt.
#define _CRT_RAND_S
#include <stdlib.h>

#include "system/random_source.hpp"

int SystemRandomSeed(std::uint64_t& value) {
    value = 0;
    while (value == 0) {
        unsigned int low = 0;
        unsigned int high = 0;
        if (const int error = rand_s(&low); error != 0) {
            return error;
        }
        if (const int error = rand_s(&high); error != 0) {
            return error;
        }
        value = static_cast<std::uint64_t>(low) | (static_cast<std::uint64_t>(high) << 32);
    }
    return 0;
}
