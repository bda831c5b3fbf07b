// The power-of-ten table shared by number parsing and number formatting.
#pragma once

#include <cstdint>

#include "common/real.hpp"

// 10^0 .. 10^7, exact.
inline constexpr std::uint32_t kSmallPowersOfTen[8] = {
    1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u, 10000000u};

// C0 .. C9: 10^(8 * 2^i) for i = 0 .. 9, each the Real nearest to the exact
// power (the compiler rounds these literals correctly; C0 and C1 are exact).
inline constexpr Real kBinaryPowersOfTen[10] = {
    1e8L, 1e16L, 1e32L, 1e64L, 1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};

// 10^4096, the largest table entry (C9).
inline constexpr Real kTenTo4096 = kBinaryPowersOfTen[9];

// 10^18, exact: the threshold of the digit correction in formatting.
inline constexpr Real kTenTo18 = 1e18L;

/*
 * PowerOfTenProduct: 10^m for 0 <= m <= 4096, built from the table.
 *
 * Given:  m   the exponent, 0 to 4096.
 * Returns:    10^(m mod 8) times C_i for every set bit i of m div 8,
 *             taken from the lowest bit up, each product rounded to Real.
 * Notes:  exact for m <= 27.  Bit 9 of m div 8 is set only for m = 4096.
 */
Real PowerOfTenProduct(std::int32_t m);

/*
 * PowerOfTen: 10^m for m >= 1, as number parsing builds it.
 *
 * Given:  m   the exponent, 1 or more.
 * Returns:    for m > 4096, 10^4096 times PowerOfTenProduct(m - 4096);
 *             otherwise PowerOfTenProduct(m).  A product beyond the range
 *             of Real is infinity.
 */
Real PowerOfTen(std::int32_t m);
