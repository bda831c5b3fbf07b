// The 80-bit encoding: the parts of Reals whose encodings are known by
// hand, and every encoding, odd ones included, kept through RealOf.
#include "common/real_bits.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* label;
    Real x;
    std::uint16_t signAndExponent;
    std::uint64_t significand;
};

TEST(RealBits, PartsOfKnownValues) {
    const Case cases[] = {
        {"1", 1.0L, 0x3FFF, 0x8000000000000000u},
        {"-2", -2.0L, 0xC000, 0x8000000000000000u},
        {"0.75", 0.75L, 0x3FFE, 0xC000000000000000u},
        {"-0", -0.0L, 0x8000, 0},
        {"smallest subnormal", std::numeric_limits<Real>::denorm_min(), 0x0000, 1},
        {"largest", std::numeric_limits<Real>::max(), 0x7FFE, 0xFFFFFFFFFFFFFFFFu},
        {"-infinity", -std::numeric_limits<Real>::infinity(), 0xFFFF, 0x8000000000000000u},
    };
    for (const Case& c : cases) {
        const RealEncoding enc = EncodingOf(c.x);
        EXPECT_EQ(enc.signAndExponent, c.signAndExponent) << c.label;
        EXPECT_EQ(enc.significand, c.significand) << c.label;
        EXPECT_EQ(SignOf(enc), (c.signAndExponent & 0x8000) != 0) << c.label;
        EXPECT_EQ(ExponentFieldOf(enc), c.signAndExponent & 0x7FFF) << c.label;

        const RealEncoding made = MakeEncoding(SignOf(enc), ExponentFieldOf(enc), c.significand);
        EXPECT_EQ(made.signAndExponent, c.signAndExponent) << c.label;
        const Real back = RealOf(made);
        EXPECT_TRUE(back == c.x && std::signbit(back) == std::signbit(c.x)) << c.label;
    }
}

TEST(RealBits, OddEncodingsKeepTheirBits) {
    // A pseudo-denormal, an unnormal, a pseudo-infinity and a signalling
    // NaN: none is made by arithmetic, each must come back bit for bit.
    const RealEncoding odd[] = {
        {0x8000000000000001u, 0x0000},
        {0x4000000000000000u, 0x3FFF},
        {0x0000000000000000u, 0x7FFF},
        {0xA000000000000000u, 0xFFFF},
    };
    for (const RealEncoding& enc : odd) {
        volatile std::uint64_t significand = enc.significand;
        volatile std::uint16_t word = enc.signAndExponent;
        const RealEncoding back = EncodingOf(RealOf(RealEncoding{significand, word}));
        EXPECT_EQ(back.significand, enc.significand);
        EXPECT_EQ(back.signAndExponent, enc.signAndExponent);
    }
}

}  // namespace
