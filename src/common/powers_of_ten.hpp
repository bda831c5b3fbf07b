// Powers of ten built from the table, as number parsing and number
// formatting both round them.
#pragma once

#include <cstdint>

#include "common/powers_of_ten_table.hpp"
#include "common/real.hpp"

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
 * Given:  m   the exponent, 1 to 8192.
 * Returns:    for m > 4096, 10^4096 times PowerOfTenProduct(m - 4096);
 *             otherwise PowerOfTenProduct(m).  A product beyond the range
 *             of Real is infinity.
 */
Real PowerOfTen(std::int32_t m);
