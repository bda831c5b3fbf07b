// GaussianSource fed by scripted uniform values: the accepted and rejected
// points, which deviate is returned and which held, and the scale.

#include <vector>

#include <gtest/gtest.h>

#include "scripted_uniform.hpp"
#include "stats/gaussian_source.hpp"
#include "support/real_bits.hpp"

namespace {

// f = sqrt(-2 ln r^2 / r^2), to 21 digits from a 40-digit decimal
// computation, for r^2 = 0.25 (sqrt(8 ln 4)), 0.3125 and 25/64.
constexpr Real kFQuarter = 3.33021844463079102541L;
constexpr Real kFFiveSixteenths = 2.72839974760964188219L;
constexpr Real kFTwentyFiveSixtyFourths = 2.19381794219035688636L;

// A few units in the last place of the 64-bit significand near 1 to 5; a
// logarithm or root taken in double precision would be off by ~1e-16.
constexpr Real kTolerance = 2e-18L;

class GaussianSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetScriptedUniform();
        generator = Generator{};
    }
    void TearDown() override { EXPECT_EQ(scriptedUniformOverruns, 0); }
    Generator generator{};
};

TEST_F(GaussianSourceTest, PairGivesReturnedAndHeldDeviates) {
    // (0.75, 0.5): v1 = 0.5, v2 = 0, r^2 = 0.25, f = sqrt(8 ln 4).
    scriptedUniform = {0.75L, 0.5L};

    EXPECT_EQ(GaussianSource(generator, 2.0L), 0.0L);
    EXPECT_EQ(scriptedUniformCalls, 2);
    EXPECT_TRUE(generator.gaussian.spareHeld);
    EXPECT_REAL_NEAR(generator.gaussian.spare, 0.5L * kFQuarter, kTolerance);

    // The held deviate comes back with the scale of the call returning it,
    // with no further draw.
    const Real held = generator.gaussian.spare;
    EXPECT_EQ(GaussianSource(generator, 3.0L), held * 3.0L);
    EXPECT_EQ(scriptedUniformCalls, 2);
    EXPECT_FALSE(generator.gaussian.spareHeld);
}

TEST_F(GaussianSourceTest, SecondDrawIsReturnedFirstDrawIsHeld) {
    // (0.75, 0.375): v1 = 0.5, v2 = -0.25, r^2 = 0.3125.
    scriptedUniform = {0.75L, 0.375L, 0.75L, 0.375L};

    EXPECT_REAL_NEAR(GaussianSource(generator, 1.0L), -0.25L * kFFiveSixteenths, kTolerance);
    EXPECT_REAL_NEAR(GaussianSource(generator, 1.0L), 0.5L * kFFiveSixteenths, kTolerance);
    // Scaled by 4 (exact): the returned one is four times as large.
    EXPECT_REAL_NEAR(GaussianSource(generator, 4.0L), -1.0L * kFFiveSixteenths, 4.0L * kTolerance);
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

    EXPECT_EQ(GaussianSource(generator, 1.0L), 0.0L);
    EXPECT_EQ(scriptedUniformCalls, 12);
    EXPECT_REAL_NEAR(generator.gaussian.spare, 0.5L * kFQuarter, kTolerance);
}

TEST_F(GaussianSourceTest, ScaleMultipliesBeforeTheRadialFactor) {
    // (0.75, 0.6875): v1 = 0.5, v2 = 0.375, r^2 = 25/64, all exact.  The
    // held deviate f * v1 = f / 2 gives f exactly.  With scale 3, v2 *
    // scale = 1.125 is exact too, so the returned (v2 * scale) * f is the
    // single rounding of 1.125 f; here v2 * (scale * f) and (v2 * f) * scale
    // round to other values.
    scriptedUniform = {0.75L, 0.6875L};
    const Real returned = GaussianSource(generator, 3.0L);
    const Real f = 2.0L * generator.gaussian.spare;
    EXPECT_REAL_NEAR(f, kFTwentyFiveSixtyFourths, kTolerance);
    EXPECT_EQ(returned, 1.125L * f);
    EXPECT_NE(returned, 0.375L * (3.0L * f));
    EXPECT_NE(returned, (0.375L * f) * 3.0L);
}

TEST_F(GaussianSourceTest, TheKeyedSourcesFinestStepGivesTheLargestDeviate) {
    // The keyed source's values are multiples of 2^-64, so v is a multiple
    // of 2^-63 and the smallest r^2 above 0 is 2^-126, with v1 = 2^-63 and
    // v2 = 0: the held deviate is sqrt(-2 ln 2^-126) = sqrt(252 ln 2), the
    // largest |z| that source can give (orbclone(1) states it).
    scriptedUniform = {0.5L + 0x1p-64L, 0.5L};
    EXPECT_EQ(GaussianSource(generator, 1.0L), 0.0L);
    // sqrt(252 ln 2) to 40 digits: 13.21639472402009556343597636845938855468.
    EXPECT_REAL_NEAR(generator.gaussian.spare, 13.2163947240200955634L, 1e-17L);
}

// GaussianSkip leaves the generator where GaussianSource would: the same
// uniform draws used (rejected points included), the same spare held, so
// the deviates after it are the same.  Counts odd and even, from a held
// spare and without one, on the scripted source and on the keyed one.
TEST_F(GaussianSourceTest, SkipLeavesTheGeneratorWhereTheDrawsWould) {
    // Accepted (0.5, 0), rejected at the centre, rejected outside the
    // disc, accepted (-0.5, 0.25), accepted (0.25, 0.5), ...
    const std::vector<Real> script = {0.75L, 0.5L,   0.5L,  0.5L,  0.0L,   0.0L,  0.25L, 0.625L,
                                      0.625L, 0.75L, 0.9L,  0.3L,  0.55L,  0.45L, 0.2L,  0.7L,
                                      0.35L, 0.65L, 0.6L,  0.15L, 0.4L,   0.8L,  0.3L,  0.6L};
    struct Case {
        int before;  // deviates drawn first (odd: a spare held)
        int skipped;
    };
    const std::vector<Case> cases = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 1}, {1, 2}, {1, 4}, {3, 5}};
    for (const bool keyed : {false, true}) {
        for (const Case c : cases) {
            SCOPED_TRACE(testing::Message() << (keyed ? "keyed" : "scripted") << ", " << c.before << " then "
                                            << c.skipped);
            std::vector<Real> drawn, after;
            int drawnCalls = 0;
            for (const bool skip : {false, true}) {
                ResetScriptedUniform();
                scriptedUniform.assign(script.begin(), script.end());
                Generator g{};
                if (keyed) {
                    g.keyed = true;
                    SeedKeyedSource(g.keyedState, 99, 12345);
                }
                for (int i = 0; i < c.before; ++i) {
                    (void)GaussianSource(g, 1.0L);
                }
                if (skip) {
                    GaussianSkip(g, static_cast<std::uint64_t>(c.skipped));
                } else {
                    for (int i = 0; i < c.skipped; ++i) {
                        (void)GaussianSource(g, 1.0L);
                    }
                }
                std::vector<Real>& next = skip ? after : drawn;
                for (int i = 0; i < 3; ++i) {
                    next.push_back(GaussianSource(g, 1.0L));
                }
                if (!skip) {
                    drawnCalls = scriptedUniformCalls;
                } else {
                    EXPECT_EQ(scriptedUniformCalls, drawnCalls);
                    EXPECT_EQ(g.keyedState.block > 0, keyed);
                }
            }
            EXPECT_EQ(after, drawn);
        }
    }
}

}  // namespace
