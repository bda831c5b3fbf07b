// The operating system's random source, for a seed nobody gave.
#pragma once

#include <cstdint>

/*
 * SystemRandomSeed: a seed from the system's random source.
 *
 * Returned: value  a number from 1 to 2^64 - 1
 * Returns:  true when the system gave the bytes.
 * Notes:    POSIX: getrandom (the kernel's pool); Windows: rand_s (the
 *           system's RtlGenRandom), two draws of 32 bits.  A draw of 0 is
 *           drawn again.
 */
bool SystemRandomSeed(std::uint64_t& value);
