// The 80-bit encoding of a Real as it lies in memory (little-endian): eight
// bytes of significand with an explicit leading bit, then a 16-bit word
// holding the sign bit and the 15-bit biased exponent field.  Only these
// ten bytes carry the value; the bytes after them in a Real are padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/real.hpp"

static_assert(sizeof(Real) >= 10, "Real must hold the 80-bit encoding");

inline constexpr std::size_t kEncodingBytes = 10;
inline constexpr std::uint16_t kExponentFieldMask = 0x7FFF;  // all ones: infinity and NaN
inline constexpr std::int32_t kExponentBias = 16383;
inline constexpr int kSignShift = 15;
inline constexpr std::uint64_t kLeadingBit = 0x8000000000000000u;

struct RealEncoding {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
};

constexpr bool SignOf(const RealEncoding& enc) { return (enc.signAndExponent >> kSignShift) != 0; }

constexpr std::uint16_t ExponentFieldOf(const RealEncoding& enc) {
    return static_cast<std::uint16_t>(enc.signAndExponent & kExponentFieldMask);
}

/*
 * MakeEncoding: the encoding with the given parts.
 *
 * Given:    negative       the sign bit
 *           field          the biased exponent field; bits above the
 *                          fifteenth are dropped
 *           significand    all 64 bits, the leading bit included
 */
constexpr RealEncoding MakeEncoding(bool negative, std::uint16_t field, std::uint64_t significand) {
    const auto sign = static_cast<std::uint16_t>(negative ? 1u << kSignShift : 0u);
    return {significand, static_cast<std::uint16_t>(sign | (field & kExponentFieldMask))};
}

/*
 * EncodingOf: the significand and the sign-and-exponent word of x.
 *
 * Notes:  the padding after the ten bytes of the encoding is never looked
 *         at.
 */
inline RealEncoding EncodingOf(Real x) {
    unsigned char bytes[sizeof(Real)];
    std::memcpy(bytes, &x, sizeof(Real));
    RealEncoding enc;
    std::memcpy(&enc.significand, bytes, sizeof enc.significand);
    std::memcpy(&enc.signAndExponent, bytes + sizeof enc.significand, sizeof enc.signAndExponent);
    return enc;
}

/*
 * RealOf: the Real that holds an encoding, whatever the encoding is
 * (unnormals, pseudo-denormals and every NaN included).
 *
 * Notes:  the padding bytes are zero.
 */
inline Real RealOf(const RealEncoding& enc) {
    unsigned char bytes[sizeof(Real)] = {};
    std::memcpy(bytes, &enc.significand, sizeof enc.significand);
    std::memcpy(bytes + sizeof enc.significand, &enc.signAndExponent, sizeof enc.signAndExponent);
    Real x;
    std::memcpy(&x, bytes, sizeof(Real));
    return x;
}
