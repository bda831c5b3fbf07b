// GaussianSource fed by scripted uniform values: the accepted and rejected
// points, which deviate is returned and which held, and the scale.
#include <cmath>

#include <gtest/gtest.h>

#include "scripted_uniform.hpp"
#include "stats/gaussian_source.hpp"

namespace {

// Reference values to 21 digits from a 30-digit computation:
// sqrt(8 ln 4) for r^2 = 0.25 and sqrt(-2 ln 0.3125 / 0.3125).
constexpr Real kFQuarter = 3.33021844463079102541L;
constexpr Real kFFiveSixteenths = 2.72839974760964188219L;

// A few units in the last place of the 64-bit significand near 1 to 5; a
// logarithm or root taken in double precision would be off by ~1e-16.
constexpr Real kTolerance = 2e-18L;

class GaussianSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScriptedUniform();
        gaussianState = GaussianState{};
    }
    void TearDown() override {
        EXPECT_EQ(scriptedUniformOverruns, 0);
        EXPECT_EQ(scriptedUniformReseeds, 0);
    }
};

TEST_F(GaussianSourceTest, PairGivesReturnedAndHeldDeviates) {
    // (0.75, 0.5): v1 = 0.5, v2 = 0, r^2 = 0.25, f = sqrt(8 ln 4).
    scriptedUniform = {0.75L, 0.5L};

    EXPECT_EQ(GaussianSource(2.0L), 0.0L);
    EXPECT_EQ(scriptedUniformCalls, 2);
    EXPECT_TRUE(gaussianState.spareHeld);
    EXPECT_NEAR(gaussianState.spare, 0.5L * kFQuarter, kTolerance);

    // The held deviate comes back with the scale of the call returning it,
    // with no further draw.
    const Real held = gaussianState.spare;
    EXPECT_EQ(GaussianSource(3.0L), held * 3.0L);
    EXPECT_EQ(scriptedUniformCalls, 2);
    EXPECT_FALSE(gaussianState.spareHeld);
}

TEST_F(GaussianSourceTest, SecondDrawIsReturnedFirstDrawIsHeld) {
    // (0.75, 0.375): v1 = 0.5, v2 = -0.25, r^2 = 0.3125.
    scriptedUniform = {0.75L, 0.375L, 0.75L, 0.375L};

    EXPECT_NEAR(GaussianSource(1.0L), -0.25L * kFFiveSixteenths, kTolerance);
    EXPECT_NEAR(GaussianSource(1.0L), 0.5L * kFFiveSixteenths, kTolerance);
    // Scaled by 4 (exact): the returned one is four times as large.
    EXPECT_NEAR(GaussianSource(4.0L), -1.0L * kFFiveSixteenths, 4.0L * kTolerance);
    EXPECT_EQ(scriptedUniformCalls, 4);
}

TEST_F(GaussianSourceTest, PointsOffTheOpenDiscAreRejected) {
    scriptedUniform = {
        0.0L,  0.0L,   // (-1, -1): r^2 = 2
        0.5L,  0.0L,   // (0, -1): r^2 = 1 exactly
        0.0L,  0.5L,   // (-1, 0): r^2 = 1 exactly
        0.5L,  0.5L,   // the centre: r^2 = 0
        0.9L,  0.95L,  // outside the disc
        0.75L, 0.5L,   // accepted
    };

    EXPECT_EQ(GaussianSource(1.0L), 0.0L);
    EXPECT_EQ(scriptedUniformCalls, 12);
    EXPECT_NEAR(gaussianState.spare, 0.5L * kFQuarter, kTolerance);
}

TEST_F(GaussianSourceTest, ScaleMultipliesBeforeTheRadialFactor) {
    // (v2 * scale) * f and v2 * (scale * f) differ in the last bit for
    // these values; the first is the one returned.
    const Real u1 = 0.9L;
    const Real u2 = 0.3L;
    const Real scale = 0.1L;
    scriptedUniform = {u1, u2};
    const Real v1 = 2.0L * u1 - 1.0L;
    const Real v2 = 2.0L * u2 - 1.0L;
    const Real r2 = v1 * v1 + v2 * v2;
    const Real f = std::sqrt((-2.0L * std::log(r2)) / r2);
    ASSERT_NE((v2 * scale) * f, v2 * (scale * f));

    EXPECT_EQ(GaussianSource(scale), (v2 * scale) * f);
    EXPECT_EQ(gaussianState.spare, f * v1);
}

}  // namespace
