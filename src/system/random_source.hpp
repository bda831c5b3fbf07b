// The operating system's random source, for a seed nobody gave.
#pragma once

#include <cstdint>

/*
 * SystemRandomSeed: a seed from the system's random source.
 *
 * Returned: value  a number from 1 to 2^64 - 1, when 0 is returned
 * Returns:  0, or the error number of the system's source (EIO when it
 *           gave fewer bytes than asked without one).
 * Notes:    POSIX: getrandom (the kernel's pool); Windows: rand_s (the
 *           system's RtlGenRandom), two draws of 32 bits.  A draw of 0 is
 *           drawn again.
 */
[[nodiscard]] int SystemRandomSeed(std::uint64_t& value);
