// Bit-exact and near comparison of Real values in tests, always in Real:
// GoogleTest's own EXPECT_NEAR would narrow the values to double.
#pragma once

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "common/real.hpp"
#include "common/real_bits.hpp"

// The ten value bytes of an 80-bit Real as hexadecimal text, sign and
// exponent first: "SEEE:MMMMMMMMMMMMMMMM".
inline std::string RealBits(Real x) {
    const RealEncoding enc = EncodingOf(x);
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016" PRIX64, static_cast<unsigned>(enc.signAndExponent),
                  enc.significand);
    return text;
}

// A Real from its sign-and-exponent word and 64-bit significand, built at
// run time: the parts pass through volatile copies, so the compiler cannot
// hold the encoding as the number it stands for and write it back in
// canonical form (a pseudo-denormal as the normal number of the same
// value, for one).
inline Real RealFromBits(std::uint16_t signAndExponent, std::uint64_t significand) {
    const volatile std::uint16_t word = signAndExponent;
    const volatile std::uint64_t bits = significand;
    return RealOf(RealEncoding{bits, word});
}

// A Real as decimal text with 21 significant digits, enough to tell any
// two Reals apart.
inline std::string RealText(Real x) {
    char text[48];
    std::snprintf(text, sizeof text, "%.21Lg", x);
    return text;
}

// Expects two Reals to have the same bits (so -0 differs from +0).
#define EXPECT_SAME_REAL(actual, expected, label)                                   \
    EXPECT_EQ(RealBits(actual), RealBits(expected))                                 \
        << (label) << ": got " << RealText(actual) << ", expected " << RealText(expected)

// Success when |actual - expected| <= tolerance, the difference taken in
// Real; a NaN on either side fails.
inline ::testing::AssertionResult RealNear(Real actual, Real expected, Real tolerance) {
    if (std::fabs(actual - expected) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got " << RealText(actual) << ", expected "
                                         << RealText(expected) << " within " << RealText(tolerance);
}

// Expects actual within tolerance of expected, each evaluated once.
#define EXPECT_REAL_NEAR(actual, expected, tolerance) \
    EXPECT_TRUE(RealNear((actual), (expected), (tolerance)))
