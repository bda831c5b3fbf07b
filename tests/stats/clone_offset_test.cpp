// CloneOffset fed by scripted normal deviates: clone 0 draws nothing, the
// offsets are L times the deviates, and a spare crosses into the next clone.
#include <cmath>
#include <cstdint>
#include <deque>

#include <gtest/gtest.h>

#include "scripted_uniform.hpp"
#include "stats/clone_offset.hpp"
#include "stats/gaussian_source.hpp"
#include "support/real_bits.hpp"

namespace {

ParamMatrix Identity(std::int32_t n) {
    ParamMatrix m = MakeParamMatrix(n);
    for (std::int32_t i = 1; i <= n; ++i) m(i, i) = 1.0L;
    return m;
}

class CloneOffsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScriptedUniform();
        generator = Generator{};
    }
    Generator generator{};
    void TearDown() override { EXPECT_EQ(scriptedUniformOverruns, 0); }
};

TEST_F(CloneOffsetTest, NominalCloneDrawsNothing) {
    generator.gaussian = GaussianState{5.0L, true};
    const ParamMatrix L = Identity(6);
    ParamVector z = MakeParamVector(6);
    ParamVector d = MakeParamVector(6);
    for (std::int32_t i = 1; i <= 6; ++i) {
        z(i) = 7.0L;
        d(i) = 9.0L;
    }

    CloneOffset(generator, 0, 6, L, z, d);

    for (std::int32_t i = 1; i <= 6; ++i) {
        EXPECT_EQ(d(i), 0.0L);
        EXPECT_EQ(z(i), 7.0L);
    }
    EXPECT_EQ(scriptedUniformCalls, 0);
    EXPECT_TRUE(generator.gaussian.spareHeld);
    EXPECT_EQ(generator.gaussian.spare, 5.0L);
}

TEST_F(CloneOffsetTest, OffsetsAreTheFactorTimesTheDeviates) {
    // Three pairs with v1 and v2 both non-zero give six distinct deviates.
    scriptedUniform = {0.75L, 0.375L, 0.25L, 0.625L, 0.875L, 0.4375L};
    ParamMatrix L = Identity(6);
    L(2, 1) = 1.0L;
    L(6, 3) = -2.0L;
    ParamVector z = MakeParamVector(6);
    ParamVector d = MakeParamVector(6);

    CloneOffset(generator, 1, 6, L, z, d);

    EXPECT_EQ(scriptedUniformCalls, 6);
    EXPECT_EQ(d(1), z(1));
    EXPECT_EQ(d(2), z(1) + z(2));
    EXPECT_EQ(d(3), z(3));
    EXPECT_EQ(d(4), z(4));
    EXPECT_EQ(d(5), z(5));
    EXPECT_EQ(d(6), z(6) + (-2.0L * z(3)));
    for (std::int32_t i = 1; i <= 6; ++i) EXPECT_NE(z(i), 0.0L) << i;
}

TEST_F(CloneOffsetTest, OddCountCarriesTheSpareIntoTheNextClone) {
    // Seven pairs whose second value is 0.5 (v2 = 0): each returned deviate
    // is 0 and each held one is f * v1, non-zero with the sign of v1.
    const Real firsts[7] = {0.75L, 0.625L, 0.875L, 0.25L, 0.375L, 0.125L, 0.8125L};
    for (const Real u : firsts) {
        scriptedUniform.push_back(u);
        scriptedUniform.push_back(0.5L);
    }
    const ParamMatrix L = Identity(7);
    ParamVector z = MakeParamVector(7);
    ParamVector d = MakeParamVector(7);

    // Clone 1: pairs 1 to 4; the seventh deviate leaves pair 4's spare.
    CloneOffset(generator, 1, 7, L, z, d);
    EXPECT_EQ(scriptedUniformCalls, 8);
    const int signs1[8] = {0, 0, +1, 0, +1, 0, +1, 0};
    for (std::int32_t i = 1; i <= 7; ++i) {
        EXPECT_EQ(d(i), z(i)) << i;
        EXPECT_EQ((z(i) > 0) - (z(i) < 0), signs1[i]) << "clone 1, " << i;
    }
    ASSERT_TRUE(generator.gaussian.spareHeld);
    const Real carried = generator.gaussian.spare;
    EXPECT_LT(carried, 0.0L);

    // Clone 2: the carried spare first, then pairs 5 to 7; nothing left over.
    CloneOffset(generator, 2, 7, L, z, d);
    EXPECT_EQ(scriptedUniformCalls, 14);
    EXPECT_EQ(z(1), carried);
    const int signs2[8] = {0, -1, 0, -1, 0, -1, 0, +1};
    for (std::int32_t i = 1; i <= 7; ++i) {
        EXPECT_EQ(d(i), z(i)) << i;
        EXPECT_EQ((z(i) > 0) - (z(i) < 0), signs2[i]) << "clone 2, " << i;
    }
    EXPECT_FALSE(generator.gaussian.spareHeld);
}

TEST_F(CloneOffsetTest, EveryRowSumsItsProductsInOrder) {
    // d(i) against its plain definition, the products z(j) L(i, j) added
    // for j ascending, bit for bit, for every parameter count; the factor's
    // entries of mixed signs and sizes, so that another order rounds
    // differently.
    std::uint64_t state = 7;
    const auto mixed = [&state] {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const auto bits = static_cast<std::uint32_t>(state >> 33);
        const Real m = 1.0L + static_cast<Real>(bits & 0xFFFFFu) / 1048576.0L;
        return ((bits >> 30) & 1u ? -m : m) * std::ldexp(1.0L, static_cast<int>((bits >> 20) % 61) - 30);
    };
    for (std::int32_t n = 1; n <= 10; ++n) {
        SetUp();
        // Points well inside the unit disc: every pair is accepted.
        for (std::int32_t i = 0; i < n + 1; ++i) scriptedUniform.push_back(0.3L + 0.04L * i);
        ParamMatrix L = MakeParamMatrix(n);
        for (std::int32_t i = 1; i <= n; ++i) {
            for (std::int32_t j = 1; j <= i; ++j) L(i, j) = mixed();
        }
        ParamVector z = MakeParamVector(n);
        ParamVector d = MakeParamVector(n);
        CloneOffset(generator, 1, n, L, z, d);
        for (std::int32_t i = 1; i <= n; ++i) {
            Real sum = 0.0L;
            for (std::int32_t j = 1; j <= i; ++j) sum = z(j) * L(i, j) + sum;
            EXPECT_EQ(RealBits(d(i)), RealBits(sum)) << "n = " << n << ", d(" << i << ")";
        }
        scriptedUniform.clear();
    }
}

TEST_F(CloneOffsetTest, SumsRunOverJAscending) {
    // d(3) = z1 L(3,1) + z2 L(3,2) + z3 L(3,3), added in that order.  With
    // L(3,1) = 1 and L(3,2), L(3,3) powers of two that make each later
    // product a value of z1's sign between a quarter and a half of z1's
    // unit in the last place, each addition rounds back to z1.  Added the
    // other way round, the two small products reach half a unit and move
    // the sum.  The deviates are those of the scripted draws, found first
    // with the identity as factor.
    const std::deque<Real> draws = {0.75L, 0.375L, 0.25L, 0.625L};
    scriptedUniform = draws;
    ParamVector z = MakeParamVector(3);
    ParamVector d = MakeParamVector(3);
    CloneOffset(generator, 1, 3, Identity(3), z, d);
    const Real z1 = z(1);
    ASSERT_NE(z1, 0.0L);
    const int quarterUnit = std::ilogb(z1) - 63 - 2;  // a quarter of z1's last place, as a power
    ParamMatrix L = Identity(3);
    L(3, 1) = 1.0L;
    for (std::int32_t j = 2; j <= 3; ++j) {
        ASSERT_NE(z(j), 0.0L);
        const Real sign = (z(j) > 0) == (z1 > 0) ? 1.0L : -1.0L;
        L(3, j) = sign * std::ldexp(1.0L, quarterUnit - std::ilogb(z(j)));
    }
    const Real small2 = z(2) * L(3, 2);
    const Real small3 = z(3) * L(3, 3);
    ASSERT_NE(z1 + (small3 + small2), z1) << "the other order must move the sum";

    SetUp();
    scriptedUniform = draws;
    CloneOffset(generator, 1, 3, L, z, d);
    EXPECT_EQ(z(1), z1);
    EXPECT_EQ(d(3), z1);
}

}  // namespace
