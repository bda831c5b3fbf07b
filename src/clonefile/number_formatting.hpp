// Number to text: the only ways in which the system writes a number.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/real.hpp"

// The 18-digit record of a finite non-zero magnitude:
// 10^17 <= N < 10^18 and |x| ~ N * 10^(E - 17).
struct DigitRecord {
    std::uint64_t N = 0;
    std::int32_t E = 0;
};

/*
 * DecimalDigits: the 18-digit record of a magnitude.
 *
 * Given:    a   |x|, finite and outside the zero class.
 * Returns:  N with 10^17 <= N < 10^18 and E, the decimal exponent of N's
 *           first digit: a ~ N * 10^(E - 17).
 * Notes:    every step rounds to nearest, ties to even, in Real.
 */
DigitRecord DecimalDigits(Real a);

// The general form: sign position, up to fifteen digits, one blank.
std::string NumberText(Real x);

// Each value under the mask "##." D x "#" "^^^^" plus literal tail,
// pieces joined in order.  D = 5 and D = 16 are used.
std::string MaskFormat(std::string_view mask, std::initializer_list<Real> values);

/*
 * CodeText: a whole number under the mask "000000".
 *
 * Given:    v   a whole number, |v| < 2^64.
 * Returns:  its decimal digits padded with "0" on the left to six; more
 *           digits when it has them; "-" ahead of the digits when v < 0.
 */
std::string CodeText(Real v);

/*
 * IndexText: a whole number k >= 0 as plain decimal digits.
 *
 * Returns:  the general form of k without its sign position and without
 *           its trailing blank.
 */
std::string IndexText(Real k);

// The two masks in use.
inline constexpr std::string_view kShortMask = "##.#####^^^^ ";
inline constexpr std::string_view kLongMask = "##.################^^^^ ";
