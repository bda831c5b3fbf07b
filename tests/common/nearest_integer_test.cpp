// LowWordOfNearest at the edges that the counts and codes cannot reach
// through their own texts: ties, the ends of the 64-bit range worked out
// by hand, and the values that are not numbers.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "common/nearest_integer.hpp"

namespace {

TEST(LowWordOfNearest, RoundsThenKeepsTheLowWord) {
    struct Case {
        Real x;
        std::int32_t expected;
    };
    const Case cases[] = {
        {0.0L, 0},
        {-0.0L, 0},
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {-2.5L, -2},
        {-3.5L, -4},
        // 2.5 + 2^-62, one unit above the tie: rounds up.
        {0xA000000000000001p-62L, 3},
        {2147483647.0L, 2147483647},
        {2147483648.0L, -2147483647 - 1},
        // 2^32 + 1: the low word is 1.
        {4294967297.0L, 1},
        // 2^63 - 1, the largest 64-bit integer: the low word is all ones.
        {9223372036854775807.0L, -1},
        // 2^63 is the first value outside the range.
        {9223372036854775808.0L, 0},
        // -2^63 + 2^32 + 5: two's complement 0x8000000100000005.
        {-9223372032559808507.0L, 5},
        // -2^63 itself is inside the range; its low word is 0.
        {-9223372036854775808.0L, 0},
        {1e30L, 0},
        {-1e30L, 0},
        {std::numeric_limits<Real>::infinity(), 0},
        {-std::numeric_limits<Real>::infinity(), 0},
        {std::numeric_limits<Real>::quiet_NaN(), 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(LowWordOfNearest(c.x), c.expected) << "row " << row;
        ++row;
    }
}

}  // namespace
