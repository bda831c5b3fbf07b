// The rounding-and-range conversion that turns a Real into a 32-bit
// integer, as the distance code needs it.
#pragma once

#include <cstdint>

#include "common/real.hpp"

/*
 * LowWordOfNearest: the low 32 bits, read as signed, of x rounded to the
 * nearest integer (ties to even) as a signed 64-bit integer.
 *
 * Given:   x   any Real
 * Returns: the low 32 bits of the 64-bit two's complement of the nearest
 *          integer; 0 when x is not a number, infinite, or rounds outside
 *          [-2^63, 2^63).
 * Notes:   the out-of-range value stands for the 64-bit pattern with only
 *          the sign bit set, whose low 32 bits are 0.
 */
std::int32_t LowWordOfNearest(Real x);
