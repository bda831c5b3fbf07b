// Bit-exact comparison of Real values in tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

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

// Expects two Reals to have the same bits (so -0 differs from +0).
#define EXPECT_SAME_REAL(actual, expected, label)                                \
    EXPECT_EQ(RealBits(actual), RealBits(expected))                              \
        << (label) << ": got " << static_cast<double>(actual) << ", expected " \
        << static_cast<double>(expected)
