// The least number of bytes a clone file can take, known before it is
// written.
#pragma once

#include <cstdint>

#include "common/real.hpp"

/*
 * SmallestCloneFileSize: the size of the clone file of a run, at least.
 *
 * Given:   epoch  the orbit's epoch, Julian Date
 *          H      its magnitude value
 *          n      parameter count (6 to 10)
 *          count  the clone count N; clones 0 to N are written, none when
 *                 N is below 0
 * Returns: the bytes of the epoch line and of N + 1 records, each text of
 *          a record that varies from clone to clone taken at its
 *          shortest: a mask piece with a two-digit exponent, an offset
 *          written as " 0 ".  The epoch line, H's text and the clone
 *          indices are counted exactly.
 * Notes:   a real file is never shorter; it is longer only by the
 *          exponents of three digits and the offsets' digits.
 */
std::uint64_t SmallestCloneFileSize(Real epoch, Real H, std::int32_t n, std::int32_t count);

// The decimal digits of the indices 0 to count, all together.
std::uint64_t IndexDigits(std::uint64_t count);
