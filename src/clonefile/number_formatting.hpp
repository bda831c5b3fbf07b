// Number to text: the only ways in which the system writes a number.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "clonefile/formatting_tables.hpp"
#include "common/powers_of_ten_table.hpp"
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

// The longest general form is 24 characters: the sign position, fifteen
// digits and a point, "E" with a sign and four digits, the blank.  A
// buffer of kNumberTextCapacity bytes holds any.
inline constexpr std::size_t kNumberTextCapacity = 32;

// NumberText written to out (kNumberTextCapacity bytes of room); returns
// the count of bytes written.  x by reference: a value in memory (a
// clone's elements and offsets) is read where it lies, not copied to be
// passed, which for an 80-bit value costs more than its formatting's
// arithmetic.
std::size_t WriteNumberText(const Real& x, char* out);

// An exponent mask read once: "##.", D places after the point, the
// exponent places, and a literal tail.
struct MaskShape {
    int fractionDigits = 0;
    std::uint64_t divisor = 1;  // 10^(17 - D): the record's digits dropped
    std::string_view tail;
};

/*
 * ShapeOfMask: the places after the point and the literal tail of a mask.
 *
 * Given:    mask   "##." followed by D "#", "^^^^" and a literal tail,
 *                  1 <= D <= 17; it outlives the shape (tail points
 *                  into it).
 * Notes:    constexpr, so that the masks in use are read at compile time.
 */
constexpr MaskShape ShapeOfMask(std::string_view mask) {
    assert(mask.substr(0, 3) == "##.");
    std::size_t i = 3;
    MaskShape shape;
    while (i < mask.size() && mask[i] == '#') {
        ++i;
        ++shape.fractionDigits;
    }
    assert(shape.fractionDigits >= 1 && shape.fractionDigits <= kMaskMaxFractionDigits);
    assert(mask.substr(i, 4) == "^^^^");
    // The exponent places; what follows them is literal.
    while (i < mask.size() && mask[i] == '^') {
        ++i;
    }
    shape.tail = mask.substr(i);
    shape.divisor = kPowersOfTen[kRecordDigits - 1 - shape.fractionDigits];
    return shape;
}

// The most bytes one value under a mask takes, its tail included: the
// sign position, a digit, the point, D digits, "E", a sign and four
// exponent digits, then the tail.
constexpr std::size_t MaskedCapacity(const MaskShape& shape) {
    return static_cast<std::size_t>(shape.fractionDigits) + 9 + shape.tail.size();
}

// One value under the mask, its tail included, written to out
// (MaskedCapacity bytes of room); returns the count of bytes written.  x
// by reference, as WriteNumberText's.
std::size_t WriteMasked(const MaskShape& shape, const Real& x, char* out);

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

// CodeText of a code 0 or more, written to out (20 bytes of room);
// returns the count of bytes written.
std::size_t WriteCodeText(std::int32_t code, char* out);

/*
 * IndexText: a whole number k >= 0 as plain decimal digits.
 *
 * Returns:  the general form of k without its sign position and without
 *           its trailing blank.
 */
std::string IndexText(Real k);

// IndexText of k, written to out (kNumberTextCapacity bytes of room);
// returns the count of bytes written.
std::size_t WriteIndexText(std::int64_t k, char* out);

// The two masks in use, and their shapes.
inline constexpr std::string_view kShortMask = "##.#####^^^^ ";
inline constexpr std::string_view kLongMask = "##.################^^^^ ";
inline constexpr MaskShape kShortMaskShape = ShapeOfMask(kShortMask);
inline constexpr MaskShape kLongMaskShape = ShapeOfMask(kLongMask);
