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

// The digit record of a = |x|, x finite and outside the zero class.
DigitRecord DecimalDigits(Real a);

// The general form: sign position, up to fifteen digits, one blank.
std::string NumberText(Real x);

// Each value under the mask "##." D x "#" "^^^^" plus literal tail,
// pieces joined in order.  D = 5 and D = 16 are used.
std::string MaskFormat(std::string_view mask, std::initializer_list<Real> values);

// A whole number under the mask "000000".
std::string CodeText(Real v);

// A whole number k >= 0 as plain decimal digits.
std::string IndexText(Real k);

// The two masks in use.
inline constexpr std::string_view kShortMask = "##.#####^^^^ ";
inline constexpr std::string_view kLongMask = "##.################^^^^ ";
