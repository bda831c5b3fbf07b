// Bit-exact and near comparison of Real values in tests, always in Real:
// GoogleTest's own EXPECT_NEAR would narrow the values to double.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common/real.hpp"

// The ten value bytes of an 80-bit Real as hexadecimal text, sign and
// exponent first: "SEEE:MMMMMMMMMMMMMMMM".
inline std::string RealBits(Real x) {
    unsigned char raw[sizeof(Real)] = {};
    std::memcpy(raw, &x, 10);
    char text[32];
    std::snprintf(text, sizeof text, "%02X%02X:%02X%02X%02X%02X%02X%02X%02X%02X", raw[9], raw[8],
                  raw[7], raw[6], raw[5], raw[4], raw[3], raw[2], raw[1], raw[0]);
    return text;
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
