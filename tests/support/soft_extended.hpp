// Correctly rounded extended arithmetic done in integers, so that expected
// values follow from exact reasoning rather than from the floating-point
// unit that the code under test uses.  A value is (-1)^negative * m * 2^e
// with a 64-bit m whose leading bit is set (m = 0 for zero); sums, products
// and quotients are formed exactly in 128 bits and rounded once to 64
// significant bits, to nearest, ties to even.  Values stay inside the
// normal range of Real: nothing here overflows, underflows or goes
// subnormal.
#pragma once

#include <bit>
#include <cstdint>

#include "common/real.hpp"
#include "common/real_bits.hpp"

__extension__ typedef unsigned __int128 Wide;

struct Binary {
    std::uint64_t m = 0;
    std::int32_t e = 0;
    bool negative = false;
};

inline bool operator==(const Binary& x, const Binary& y) {
    return x.m == y.m && x.e == y.e && x.negative == y.negative;
}

inline int BitLength(Wide w) {
    const auto high = static_cast<std::uint64_t>(w >> 64);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(w));
}

/*
 * RoundTo64Bits: (-1)^negative * w * 2^e rounded to 64 significant bits.
 *
 * Notes:  ties go to even.  A caller that has dropped non-zero bits below
 *         w sets the lowest bit of w (a sticky bit) and keeps at least two
 *         bits above it that are rounded away.
 */
inline Binary RoundTo64Bits(Wide w, std::int32_t e, bool negative = false) {
    const int length = BitLength(w);
    if (length == 0) {
        return {0, 0, negative};
    }
    if (length <= 64) {
        return {static_cast<std::uint64_t>(w) << (64 - length), e - (64 - length), negative};
    }
    int drop = length - 64;
    Wide kept = w >> drop;
    const Wide rest = w & ((Wide(1) << drop) - 1);
    const Wide half = Wide(1) << (drop - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;
    }
    if ((kept >> 64) != 0) {
        kept >>= 1;
        ++drop;
    }
    return {static_cast<std::uint64_t>(kept), e + drop, negative};
}

inline Binary BinaryOf(std::uint64_t n) { return RoundTo64Bits(n, 0); }

// A normal Real, or a zero, as a Binary (its value exactly).
inline Binary BinaryOfReal(Real x) {
    const RealEncoding enc = EncodingOf(x);
    if (enc.significand == 0) {
        return {0, 0, SignOf(enc)};
    }
    return {enc.significand, static_cast<std::int32_t>(ExponentFieldOf(enc)) - kExponentBias - 63, SignOf(enc)};
}

// The Real of a Binary in the normal range (its value exactly).
inline Real RealOfBinary(Binary v) {
    if (v.m == 0) {
        return v.negative ? -0.0L : 0.0L;
    }
    return RealOf(MakeEncoding(v.negative, static_cast<std::uint16_t>(v.e + 63 + kExponentBias), v.m));
}

// x + y, rounded once; the exponents of x and y within 60 of each other.
inline Binary Sum(Binary x, Binary y) {
    const std::int32_t low = x.e < y.e ? x.e : y.e;
    const Wide a = Wide(x.m) << (x.e - low);
    const Wide b = Wide(y.m) << (y.e - low);
    if (x.negative == y.negative) {
        return RoundTo64Bits(a + b, low, x.negative);
    }
    return a >= b ? RoundTo64Bits(a - b, low, x.negative) : RoundTo64Bits(b - a, low, y.negative);
}

inline Binary Product(Binary x, Binary y) {
    return RoundTo64Bits(Wide(x.m) * y.m, x.e + y.e, x.negative != y.negative);
}

// x / y, y non-zero: 64 or 65 quotient bits, two guard bits and a sticky
// bit, rounded once.
inline Binary Quotient(Binary x, Binary y) {
    Wide q = (Wide(x.m) << 64) / y.m;
    Wide rem = (Wide(x.m) << 64) % y.m;
    for (int i = 0; i < 2; ++i) {
        rem <<= 1;
        const bool bit = rem >= y.m;
        if (bit) {
            rem -= y.m;
        }
        q = (q << 1) | (bit ? 1 : 0);
    }
    q = (q << 1) | (rem != 0 ? 1 : 0);
    return RoundTo64Bits(q, x.e - y.e - 64 - 3, x.negative != y.negative);
}
