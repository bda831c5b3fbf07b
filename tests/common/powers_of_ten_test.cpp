// The power-of-ten table: each constant is the Real nearest to the exact
// power, checked bit for bit against significands worked out by hand
// from exact integer arithmetic (see the comments).
#include <cstdint>

#include <gtest/gtest.h>

#include "common/powers_of_ten.hpp"
#include "common/real_bits.hpp"

namespace {

// floor(log2(10^m)) + 16383 is the exponent field of 10^m.
struct Case {
    int index;
    std::uint64_t significand;
    int exponentField;
};

// The exact powers stand in for PowerOfTenProduct up to 10^27: the same
// bits, and the integers' values where a 64-bit integer holds them.
TEST(PowersOfTen, ExactPowersAreTheProductsUpTo27) {
    for (std::int32_t m = 0; m <= kLargestExactPower; ++m) {
        const Real exact = kExactPowersOfTen[static_cast<std::size_t>(m)];
        EXPECT_EQ(EncodingOf(exact).significand, EncodingOf(PowerOfTenProduct(m)).significand) << m;
        EXPECT_EQ(exact, PowerOfTenProduct(m)) << m;
        if (m <= 19) {
            EXPECT_EQ(exact, static_cast<Real>(kPowersOfTen[m])) << m;
        }
    }
    // 10^27 = 5^27 * 2^27 with 5^27 = 7450580596923828125 in the significand.
    const RealEncoding top = EncodingOf(kExactPowersOfTen[27]);
    EXPECT_EQ(top.significand, 7450580596923828125ull << 1);
}

TEST(PowersOfTen, TableConstantsAreNearestToExactPowers) {
    // Significands: 10^m = s * 2^(e) with s the 64-bit integer nearest
    // 10^m / 2^(floor(log2 10^m) - 63), computed with exact integers
    // (Python: round(Fraction(10**m, 2**(b-63))) with b = floor(log2 10^m)).
    const Case cases[] = {
        {0, 0xBEBC200000000000ull, 16383 + 26},   // 10^8 exact
        {1, 0x8E1BC9BF04000000ull, 16383 + 53},   // 10^16 exact
        {2, 0x9DC5ADA82B70B59Eull, 16383 + 106},  // 10^32
        {3, 0xC2781F49FFCFA6D5ull, 16383 + 212},  // 10^64
        {4, 0x93BA47C980E98CE0ull, 16383 + 425},  // 10^128
        {5, 0xAA7EEBFB9DF9DE8Eull, 16383 + 850},  // 10^256
        {6, 0xE319A0AEA60E91C7ull, 16383 + 1700}, // 10^512
        {7, 0xC976758681750C17ull, 16383 + 3401}, // 10^1024
        {8, 0x9E8B3B5DC53D5DE5ull, 16383 + 6803}, // 10^2048
        {9, 0xC46052028A20979Bull, 16383 + 13606},// 10^4096
    };
    for (const Case& c : cases) {
        const RealEncoding enc = EncodingOf(kBinaryPowersOfTen[c.index]);
        EXPECT_EQ(enc.significand, c.significand) << "C" << c.index;
        EXPECT_EQ(ExponentFieldOf(enc), c.exponentField) << "C" << c.index;
        EXPECT_FALSE(SignOf(enc)) << "C" << c.index;
    }
}

TEST(PowersOfTen, IntegerTableRunsFromOneToTenTo19) {
    std::uint64_t expected = 1;
    for (const std::uint64_t p : kPowersOfTen) {
        EXPECT_EQ(p, expected);
        expected *= 10;  // wraps after 10^19, the last entry
    }
    EXPECT_EQ(kPowersOfTen[19], 10000000000000000000u);
}

TEST(PowersOfTen, ExactUpTo27) {
    // 10^m for m <= 27 fits in 64 significant bits (5^27 < 2^64), so the
    // product is exact and equals repeated multiplication by ten.
    Real expected = 1.0L;
    for (int m = 1; m <= 27; ++m) {
        expected *= 10.0L;
        EXPECT_EQ(PowerOfTen(m), expected) << m;
    }
}

TEST(PowersOfTen, LargeExponentsSetTheTopConstantAside) {
    EXPECT_EQ(PowerOfTen(4096), kTenTo4096);
    EXPECT_EQ(PowerOfTen(4104), kTenTo4096 * 1e8L);
    EXPECT_EQ(PowerOfTen(4097), kTenTo4096 * 10.0L);
    EXPECT_EQ(PowerOfTen(4933), kTenTo4096 * (1e5L * 1e64L * 1e256L * 1e512L));
}

}  // namespace
