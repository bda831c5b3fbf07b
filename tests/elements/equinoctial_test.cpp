// Equinoctial to Keplerian conversion and the angle constants.

#include "elements/equinoctial.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/real_bits.hpp"
#include "support/soft_extended.hpp"

namespace {

// x + y, x * y and x / y, each rounded once by the integer arithmetic of
// support/soft_extended.hpp; x and y non-zero, a sum's terms within 2^60 of
// each other.
Real ExactSum(Real x, Real y) { return RealOfBinary(Sum(BinaryOfReal(x), BinaryOfReal(y))); }
Real ExactProduct(Real x, Real y) { return RealOfBinary(Product(BinaryOfReal(x), BinaryOfReal(y))); }
Real ExactQuotient(Real x, Real y) { return RealOfBinary(Quotient(BinaryOfReal(x), BinaryOfReal(y))); }

// ---------------------------------------------------------------------------

// The extended value nearest to pi (64-bit significand C90FDAA22168C234C4...
// rounded up), written independently of any arctangent.
constexpr Real kNearestPi = 0xc.90fdaa22168c235p-2L;

const Real kNaN = std::numeric_limits<Real>::quiet_NaN();

// Degrees to radians for building test inputs.
Real Rad(Real degrees) { return degrees * (kNearestPi / 180.0L); }

// The compile-time constants are what the run-time arithmetic they stand
// for gives: 4 * arctan 1 in Real, its half, and 180 over it.  The one is
// read through a volatile so that the compiler cannot fold the arithmetic.
TEST(AngleConstants, AreTheRunTimeArithmetic) {
    volatile Real one = 1.0L;
    const Real pi = 4.0L * atanl(one);
    EXPECT_EQ(kPi, pi);
    EXPECT_EQ(kHalfPi, pi * 0.5L);
    EXPECT_EQ(kDegreesPerRadian, 180.0L / pi);
    // And they are the extended values, derived independently.
    EXPECT_EQ(kPi, kNearestPi);
    EXPECT_EQ(kHalfPi, 0xc.90fdaa22168c235p-3L);
    // One rounded division of the rounded pi, worked in integers; it lies
    // within an ulp of 180 / pi = 57.29577951308232087679815...
    EXPECT_SAME_REAL(kDegreesPerRadian, ExactQuotient(180.0L, kNearestPi), "180 / pi");
    EXPECT_REAL_NEAR(kDegreesPerRadian, 57.295779513082320876798155L, 1e-17L);
}

// Exact results: the quarter- and half-turn branches add no rounding.
TEST(Equinoctial, AngleFromRatiosOnTheAxes) {
    const Real pi = kNearestPi;
    const Real halfPi = kNearestPi * 0.5L;
    struct Case {
        Real s, c, expected;
    };
    const Case cases[] = {
        {0.0L, 1.0L, 0.0L},
        {0.0L, -1.0L, pi},       // s = 0, c < 0: half a turn
        {-0.0L, -1.0L, pi},      // -0 counts as zero, not as negative
        {-1.0L, 0.0L, -halfPi},  // s < 0 on the c axis
        {1.0L, 0.0L, halfPi},
        {0.0L, 0.0L, halfPi},    // s = 0 counts as positive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AngleFromRatios(c.s, c.c), c.expected) << "s=" << c.s << " c=" << c.c;
    }
}

TEST(Equinoctial, AngleFromRatiosOffTheAxes) {
    EXPECT_REAL_NEAR(AngleFromRatios(1.0L, 1.0L), kNearestPi / 4, 1e-18L);
    EXPECT_REAL_NEAR(AngleFromRatios(1.0L, -1.0L), 3 * kNearestPi / 4, 1e-18L);
    EXPECT_REAL_NEAR(AngleFromRatios(-1.0L, -1.0L), -3 * kNearestPi / 4, 1e-18L);
    EXPECT_REAL_NEAR(AngleFromRatios(-0.5L, 0.8660254037844386468L), -kNearestPi / 6, 1e-18L);
}

// A NaN s counts as negative; a NaN c counts as zero and as negative.
TEST(Equinoctial, AngleFromRatiosOfNaN) {
    const Real pi = kNearestPi;
    const Real halfPi = kNearestPi * 0.5L;
    const Real both = AngleFromRatios(kNaN, kNaN);
    EXPECT_EQ(both, -halfPi - pi);
    EXPECT_REAL_NEAR(both, -4.7123889803846898577L, 1e-18L);
    // 0 / 0 as the conversion forms it.
    const Real zero = 0.0L;
    EXPECT_EQ(AngleFromRatios(zero / zero, zero / zero), -halfPi - pi);
    // A NaN c alone passes both c tests with s's own sign.
    EXPECT_EQ(AngleFromRatios(1.0L, kNaN), pi + halfPi);
    EXPECT_EQ(AngleFromRatios(-1.0L, kNaN), -pi - halfPi);
}

struct ConversionCase {
    const char* what;
    Real a, h, k, p, q, lambda;
    Real e, i, omega, node, M;  // degrees
};

TEST(Equinoctial, ConversionCases) {
    const Real t5 = std::tan(Rad(5.0L));  // tan(i/2) for i = 10 degrees
    const ConversionCase cases[] = {
        {"general set", 2.5L, 0.1L * std::sin(Rad(30.0L)), 0.1L * std::cos(Rad(30.0L)),
         t5 * std::sin(Rad(80.0L)), t5 * std::cos(Rad(80.0L)), 200.0L,
         0.1L, 10.0L, 310.0L, 80.0L, 170.0L},
        {"h = 0, k < 0: varpi = 180", 1.0L, 0.0L, -0.2L, 0.0L, t5, 30.0L,
         0.2L, 10.0L, 180.0L, 0.0L, 210.0L},
        {"h < 0, k = 0: varpi = -90", 1.0L, -0.2L, 0.0L, 0.0L, t5, 30.0L,
         0.2L, 10.0L, 270.0L, 0.0L, 120.0L},
        {"zero inclination", 1.0L, 0.0L, 0.1L, 0.0L, 0.0L, 30.0L,
         0.1L, 0.0L, 270.0L, 90.0L, 30.0L},
        {"zero eccentricity: omega stays negative", 1.0L, 0.0L, 0.0L,
         t5 * std::sin(Rad(135.0L)), t5 * std::cos(Rad(135.0L)), 30.0L,
         0.0L, 10.0L, -45.0L, 135.0L, 300.0L},
        {"both zero, lambda = 30", 1.0L, 0.0L, 0.0L, 0.0L, 0.0L, 30.0L,
         0.0L, 0.0L, 0.0L, 90.0L, 300.0L},
        {"both zero, one turn down", 1.0L, 0.0L, 0.0L, 0.0L, 0.0L, 100.0L,
         0.0L, 0.0L, 0.0L, 90.0L, 10.0L},
        {"both zero, M stays negative", 1.0L, 0.0L, 0.0L, 0.0L, 0.0L, -800.0L,
         0.0L, 0.0L, 0.0L, 90.0L, -170.0L},
        {"omega one turn down: 5pi/2", 1.0L, 0.0L, -0.1L, 0.0L, 0.0L, 30.0L,
         0.1L, 0.0L, 90.0L, 90.0L, 210.0L},
        {"lambda = 1000: one turn removed", 1.0L, 0.0L, 0.1L, 0.0L, t5, 1000.0L,
         0.1L, 10.0L, 0.0L, 0.0L, 640.0L},
        {"lambda = -1000: one turn added", 1.0L, 0.0L, 0.1L, 0.0L, t5, -1000.0L,
         0.1L, 10.0L, 0.0L, 0.0L, -640.0L},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const KeplerianSet out = EquinoctialToKeplerian(c.a, c.h, c.k, c.p, c.q, c.lambda);
        EXPECT_EQ(out.a, c.a);
        EXPECT_REAL_NEAR(out.e, c.e, 1e-18L);
        EXPECT_REAL_NEAR(out.i, c.i, 1e-14L);
        EXPECT_REAL_NEAR(out.omega, c.omega, 1e-14L);
        EXPECT_REAL_NEAR(out.node, c.node, 1e-14L);
        EXPECT_REAL_NEAR(out.M, c.M, 1e-13L);
    }
}

// Zero eccentricity and zero inclination: 0/0 ratios give the same angle
// for the perihelion and the node, so omega is exactly zero; e and i are
// exactly zero too.
TEST(Equinoctial, ZeroEccentricityAndInclinationExactly) {
    const KeplerianSet out = EquinoctialToKeplerian(3.0L, 0.0L, 0.0L, 0.0L, 0.0L, 30.0L);
    EXPECT_EQ(out.e, 0.0L);
    EXPECT_EQ(out.i, 0.0L);
    EXPECT_EQ(out.omega, 0.0L);
    EXPECT_FALSE(std::signbit(out.omega));
    EXPECT_TRUE(std::isfinite(out.node));
    EXPECT_TRUE(std::isfinite(out.M));
}

// The adjustments of omega and M happen in radians with 2pi = pi * 2, before
// the conversion to degrees; the node's happens in degrees, after it.  The
// expected bits follow the steps one rounding at a time in integer
// arithmetic; adjusting in the other unit gives other bits.
TEST(Equinoctial, AdjustmentsInTheirUnits) {
    // h = 0, k < 0: varpi = pi.  p = q = 0: the 0/0 ratios give the node
    // -(pi + pi/2).  lambda = 15 degrees.
    const KeplerianSet out = EquinoctialToKeplerian(1.0L, 0.0L, -0.1L, 0.0L, 0.0L, 15.0L);
    const Real halfPi = std::ldexp(kNearestPi, -1);
    const Real twoPi = std::ldexp(kNearestPi, 1);
    const Real D = ExactQuotient(180.0L, kNearestPi);
    const Real nodeR = ExactSum(-kNearestPi, -halfPi);

    // omega: varpi - node = 5pi/2, one turn down in radians, then degrees;
    // about 90.
    const Real omegaR = ExactSum(ExactSum(kNearestPi, -nodeR), -twoPi);
    EXPECT_SAME_REAL(out.omega, ExactProduct(D, omegaR), "omega");
    EXPECT_REAL_NEAR(out.omega, 90.0L, 1e-16L);
    EXPECT_NE(out.omega, ExactSum(ExactProduct(D, ExactSum(kNearestPi, -nodeR)), -360.0L));

    // node: degrees first, about -270, then one turn up in degrees; about 90.
    EXPECT_SAME_REAL(out.node, ExactSum(360.0L, ExactProduct(D, nodeR)), "node");
    EXPECT_REAL_NEAR(out.node, 90.0L, 1e-16L);
    EXPECT_NE(out.node, ExactProduct(D, ExactSum(twoPi, nodeR)));

    // M: lambda / D - varpi, negative, one turn up in radians, then degrees;
    // about 195.
    const Real lambdaLessVarpi = ExactSum(ExactQuotient(15.0L, D), -kNearestPi);
    EXPECT_SAME_REAL(out.M, ExactProduct(D, ExactSum(twoPi, lambdaLessVarpi)), "M");
    EXPECT_REAL_NEAR(out.M, 195.0L, 1e-15L);
    EXPECT_NE(out.M, ExactSum(360.0L, ExactProduct(D, lambdaLessVarpi)));
}

// A node a hair below zero moves up by 360 degrees and rounds to 360.
TEST(Equinoctial, NodeJustBelowZeroBecomes360) {
    const Real nodeR = -1e-20L * (kNearestPi / 180.0L);  // -1e-20 degrees in radians
    const KeplerianSet out = EquinoctialToKeplerian(1.0L, 0.0L, 0.1L, 0.1L * nodeR, 0.1L, 0.0L);
    EXPECT_EQ(out.node, 360.0L);
}

// Keplerian back to equinoctial: every set of a table gives back the
// equinoctial elements it was converted from (the mean longitude to whole
// turns), near-circular, flat, retrograde and wrapped cases included.
TEST(KeplerianToEquinoctial, InvertsTheConversionToKeplerian) {
    const Real deg = kNearestPi / 180.0L;
    struct Case {
        Real a, h, k, p, q, lambda;
    };
    const Case cases[] = {
        // e = 0.1, i = 10, omega = 310 (after the adjustment), node = 80, M = 170.
        {2.5L, 0.1L * std::sin(30.0L * deg), 0.1L * std::cos(30.0L * deg), std::tan(5.0L * deg) * std::sin(80.0L * deg),
         std::tan(5.0L * deg) * std::cos(80.0L * deg), 200.0L},
        {1.4580835432521406L, 0.186731548622843L, -0.121477866041295L, -0.078216343748682L, 0.053535288884293L,
         356.226834917799L},
        {3.0L, 0.0L, 0.0L, 0.2L, -0.1L, 30.0L},         // e = 0: varpi from NaN ratios
        {1.0L, 0.0L, 0.1L, 0.0L, 0.0L, 30.0L},          // i = 0: node from NaN ratios
        {1.0L, 0.0L, 0.0L, 0.0L, 0.0L, 359.9999L},     // both
        {5.2L, -0.3L, -0.8L, 3.7L, -2.1L, 1000.0L},     // i about 150, lambda beyond a turn
        {0.9L, 1e-12L, -1e-12L, -1e-9L, -1e-9L, -45.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.a) << " " << static_cast<double>(c.lambda));
        const EquinoctialSet back = KeplerianToEquinoctial(EquinoctialToKeplerian(c.a, c.h, c.k, c.p, c.q, c.lambda));
        EXPECT_EQ(back.a, c.a);
        EXPECT_REAL_NEAR(back.h, c.h, 1e-18L);
        EXPECT_REAL_NEAR(back.k, c.k, 1e-18L);
        EXPECT_REAL_NEAR(back.p, c.p, 1e-17L);
        EXPECT_REAL_NEAR(back.q, c.q, 1e-17L);
        const Real turns = std::round((back.lambda - c.lambda) / 360.0L);
        EXPECT_REAL_NEAR(back.lambda - 360.0L * turns, c.lambda, 1e-13L);
    }
}

// The offsets from the nominal orbit: plain differences (exact for these
// binary fractions), the mean longitude across 0/360 the short way, and
// the parameters past 6 left alone.
TEST(OffsetsFromNominal, DifferencesWithTheLongitudeModuloATurn) {
    NominalOrbit orbit;
    orbit.a = 2.5L;
    orbit.h = 0.25L;
    orbit.k = -0.125L;
    orbit.p = 0.0625L;
    orbit.q = 0.5L;
    orbit.lambda = 359.5L;
    ParamVector d = MakeParamVector(7);
    d(7) = 3.0L;
    OffsetsFromNominal({2.75L, 0.5L, 0.125L, 0.0L, -0.5L, 0.25L}, orbit, d);
    EXPECT_EQ(d(1), 0.25L);
    EXPECT_EQ(d(2), 0.25L);
    EXPECT_EQ(d(3), 0.25L);
    EXPECT_EQ(d(4), -0.0625L);
    EXPECT_EQ(d(5), -1.0L);
    EXPECT_EQ(d(6), 0.75L);
    EXPECT_EQ(d(7), 3.0L);
}

}  // namespace
