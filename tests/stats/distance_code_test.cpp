// QuadraticForm and DistanceCode: hand-computed forms, the band table, the
// rounding and the low-32-bit rule with its out-of-range cases.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "stats/clone_offset.hpp"
#include "support/real_bits.hpp"

namespace {

std::int32_t CodeOf(std::int32_t n, Real t) {
    return DistanceCode(n, t);
}

TEST(QuadraticFormTest, HandComputedValues) {
    // N = [[2, 1], [1, 3]], x = (1, 2): w = (4, 7), t = 4 + 14 = 18.
    ParamMatrix N = MakeParamMatrix(2);
    N(1, 1) = 2.0L;
    N(1, 2) = 1.0L;
    N(2, 1) = 1.0L;
    N(2, 2) = 3.0L;
    ParamVector x = MakeParamVector(2);
    x(1) = 1.0L;
    x(2) = 2.0L;
    EXPECT_EQ(QuadraticForm(2, N, x), 18.0L);

    // N the identity and x all ones, n = 6: t = 6, q = 100, code 9999.
    ParamMatrix I = MakeParamMatrix(6);
    ParamVector ones = MakeParamVector(6);
    for (std::int32_t i = 1; i <= 6; ++i) {
        I(i, i) = 1.0L;
        ones(i) = 1.0L;
    }
    const Real t = QuadraticForm(6, I, ones);
    EXPECT_EQ(t, 6.0L);
    EXPECT_EQ(CodeOf(6, t), 9999);
}

// Values of mixed signs and sizes from 2^-30 to 2^30, so that a sum taken
// in another order than the one below rounds differently.
Real MixedValue(std::uint64_t& state) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const auto bits = static_cast<std::uint32_t>(state >> 33);
    const Real m = 1.0L + static_cast<Real>(bits & 0xFFFFFu) / 1048576.0L;
    return ((bits >> 30) & 1u ? -m : m) * std::ldexp(1.0L, static_cast<int>((bits >> 20) % 61) - 30);
}

TEST(QuadraticFormTest, TheSumsOfEveryRowInTheirOrder) {
    // The form against its plain definition: every row sum w(i) over j
    // ascending, the product added to the running value, then t over i
    // ascending; bit for bit, for every parameter count.
    std::uint64_t state = 1;
    for (std::int32_t n = 1; n <= 10; ++n) {
        ParamMatrix N = MakeParamMatrix(n);
        ParamVector x = MakeParamVector(n);
        for (std::int32_t i = 1; i <= n; ++i) {
            x(i) = MixedValue(state);
            for (std::int32_t j = 1; j <= n; ++j) N(i, j) = MixedValue(state);
        }
        Real w[11] = {};
        for (std::int32_t i = 1; i <= n; ++i) {
            for (std::int32_t j = 1; j <= n; ++j) w[i] = N(i, j) * x(j) + w[i];
        }
        Real t = 0.0L;
        for (std::int32_t i = 1; i <= n; ++i) t = w[i] * x(i) + t;
        EXPECT_EQ(RealBits(QuadraticForm(n, N, x)), RealBits(t)) << "n = " << n;
    }
}

TEST(DistanceCodeTest, BandEdges) {
    // With n = 100, q = (100 t) / 100 = t exactly for these t.
    struct Case {
        Real v;
        std::int32_t code;
    };
    const Case cases[] = {
        {0, 9900},       {1, 9901},       {99, 9999},      {100, 9999},   {150, 4999},
        {199, 99},       {200, 10099},    {250, 510099},   {298, 990099}, {299, 990099},
        {300, 990099},   {350, 990049},   {399, 990000},   {400, 990000}, {1000000, 990000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodeOf(100, c.v), c.code) << RealText(c.v);
    }
    // Other parameter counts: t = 9 with n = 6 and t = 7 with n = 7.
    EXPECT_EQ(CodeOf(6, 9.0L), 4999);
    EXPECT_EQ(CodeOf(7, 7.0L), 9999);
}

TEST(DistanceCodeTest, RoundingAndLowWord) {
    const Real two32 = std::ldexp(1.0L, 32);
    const Real two63 = std::ldexp(1.0L, 63);
    struct Case {
        const char* name;
        Real q;
        std::int32_t code;
    };
    const Case cases[] = {
        {"150.5 to even 150", 150.5L, 4999},
        {"151.5 to even 152", 151.5L, 4799},
        {"0.5 to even 0", 0.5L, 9900},
        {"2.5 to even 2", 2.5L, 9902},
        {"99.5 to even 100", 99.5L, 9999},
        {"negative", -5.0L, 9900},
        {"2^32 + 150: low word 150", two32 + 150.0L, 4999},
        {"2^31: low word negative", std::ldexp(1.0L, 31), 9900},
        {"-2^63 + 256: in range, low word 256", -two63 + 256.0L, 570099},
        {"2^63 - 2^32 + 256: in range, low word 256", two63 - two32 + 256.0L, 570099},
        {"2^63: out of range", two63, 9900},
        {"2^63 + 2^32 + 256: out of range", two63 + two32 + 256.0L, 9900},
    };
    for (const Case& c : cases) {
        // With n = 100 the code sees q = t; make sure no rounding intervenes.
        ASSERT_EQ((100.0L * c.q) / 100.0L, c.q) << c.name;
        EXPECT_EQ(CodeOf(100, c.q), c.code) << c.name;
    }
}

TEST(DistanceCodeTest, NotANumberInfinityAndHugeGiveZero) {
    const Real inf = std::numeric_limits<Real>::infinity();
    EXPECT_EQ(CodeOf(6, std::numeric_limits<Real>::quiet_NaN()), 9900);
    EXPECT_EQ(CodeOf(6, -std::numeric_limits<Real>::quiet_NaN()), 9900);
    EXPECT_EQ(CodeOf(6, inf), 9900);
    EXPECT_EQ(CodeOf(6, -inf), 9900);
    EXPECT_EQ(CodeOf(6, 1e30L), 9900);
    // 100 t overflows to infinity.
    EXPECT_EQ(CodeOf(6, std::numeric_limits<Real>::max()), 9900);
}

}  // namespace
