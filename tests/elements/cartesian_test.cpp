// Equinoctial elements to state vectors, Keplerian elements to cometary
// elements.

#include "elements/cartesian.hpp"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace {

// Degrees to radians for building expected values, by pi written out.
constexpr Real kPiDigits = 3.14159265358979323846264338327950288L;
Real Rad(Real degrees) { return degrees * (kPiDigits / 180.0L); }

// The equinoctial elements of Keplerian ones, by their definitions.
EquinoctialSet Equinoctial(const KeplerianSet& set) {
    const Real varpi = Rad(set.omega + set.node), node = Rad(set.node), tau = std::tan(Rad(set.i) / 2.0L);
    return {set.a,          set.e * std::sin(varpi), set.e * std::cos(varpi),
            tau * std::sin(node), tau * std::cos(node), set.M + set.omega + set.node};
}

// GM = k^2 with k the Gaussian constant, squared by hand.
constexpr Real kGM = 2.959122082855911025e-4L;

// The largest difference of the six components, relative to the size of
// the position and of the velocity.
void ExpectState(const StateVector& s, const Real expected[6], Real tolerance, const std::string& what) {
    const Real r = std::hypot(std::hypot(expected[0], expected[1]), expected[2]);
    const Real v = std::hypot(std::hypot(expected[3], expected[4]), expected[5]);
    const Real got[6] = {s.x, s.y, s.z, s.xdot, s.ydot, s.zdot};
    for (int c = 0; c < 6; ++c) {
        const Real scale = c < 3 ? r : v;
        EXPECT_LE(std::fabs(got[c] - expected[c]), tolerance * scale)
            << what << ", component " << c << ": " << static_cast<double>(got[c]) << " against "
            << static_cast<double>(expected[c]);
    }
}

TEST(Cartesian, GravitationalConstant) {
    EXPECT_EQ(kGaussK, 0.01720209895L);
    EXPECT_NEAR(static_cast<double>(kSunGM), static_cast<double>(kGM), 1e-19);
}

// Orbits whose state follows from the Keplerian elements by hand, given in
// their equinoctial form: at the perihelion (M = 0) or aphelion (M = 180)
// of an ellipse E = M exactly, and on a circle the position turns with M.  q = a (1 - e), the speed at
// perihelion sqrt(GM (1 + e) / q), at aphelion sqrt(GM (1 - e) / Q).
TEST(Cartesian, ClosedFormStates) {
    struct Case {
        const char* what;
        KeplerianSet set;  // e, i, omega, node, a, M
        Real state[6];
    };
    const Real a = 2.0L;
    const Real vc = std::sqrt(kGM / a);                         // circular speed
    const Real q9 = a * 0.1L, vq9 = std::sqrt(kGM * 1.9L / q9);  // e = 0.9 perihelion
    const Real Q9 = a * 1.9L, vQ9 = std::sqrt(kGM * 0.1L / Q9);  // e = 0.9 aphelion
    const Real q5 = a * 0.5L, vq5 = std::sqrt(kGM * 1.5L / q5);  // e = 0.5 perihelion
    const Real c30 = std::cos(Rad(30.0L)), s30 = std::sin(Rad(30.0L));
    const Real c150 = std::cos(Rad(150.0L)), s150 = std::sin(Rad(150.0L));
    const Real tiny = Rad(1e-7L);
    // e = 0.5 with the perihelion at longitude 30 (omega 30, node 0, i 0):
    // h = e sin 30 and k = e cos 30 are both nonzero, so the terms in h k
    // count.  At M = 0 the body is at perihelion, r = q5 along longitude
    // 30, and moves at vq5 a quarter turn ahead of that, along longitude
    // 120: the perihelion state of i = 0 turned by 30 degrees.
    const Case cases[] = {
        {"e = 0.5, varpi = 30, at perihelion", {0.5L, 0.0L, 30.0L, 0.0L, a, 0.0L},
         {q5 * c30, q5 * s30, 0.0L, -vq5 * s30, vq5 * c30, 0.0L}},
        {"circle, i = 0, M = 30", {0.0L, 0.0L, 0.0L, 0.0L, a, 30.0L},
         {a * c30, a * s30, 0.0L, -vc * s30, vc * c30, 0.0L}},
        {"circle, node 10 + omega 20 + M 0 = 30", {0.0L, 0.0L, 20.0L, 10.0L, a, 0.0L},
         {a * c30, a * s30, 0.0L, -vc * s30, vc * c30, 0.0L}},
        {"circle, node -710 (two turns less 10) + omega 20 = 30", {0.0L, 0.0L, 20.0L, -710.0L, a, 0.0L},
         {a * c30, a * s30, 0.0L, -vc * s30, vc * c30, 0.0L}},
        {"circle, omega -45 as the conversion leaves it, M 75", {0.0L, 0.0L, -45.0L, 0.0L, a, 75.0L},
         {a * c30, a * s30, 0.0L, -vc * s30, vc * c30, 0.0L}},
        {"e = 0.9 at perihelion", {0.9L, 0.0L, 0.0L, 0.0L, a, 0.0L},
         {q9, 0.0L, 0.0L, 0.0L, vq9, 0.0L}},
        {"e = 0.9 at aphelion", {0.9L, 0.0L, 0.0L, 0.0L, a, 180.0L},
         {-Q9, 0.0L, 0.0L, 0.0L, -vQ9, 0.0L}},
        {"e = 0.9, M = 540 is the aphelion too", {0.9L, 0.0L, 0.0L, 0.0L, a, 540.0L},
         {-Q9, 0.0L, 0.0L, 0.0L, -vQ9, 0.0L}},
        {"i = 90: the velocity along z", {0.5L, 90.0L, 0.0L, 0.0L, a, 0.0L},
         {q5, 0.0L, 0.0L, 0.0L, 0.0L, vq5}},
        {"i = 90, omega = 90: perihelion over the pole", {0.5L, 90.0L, 90.0L, 0.0L, a, 0.0L},
         {0.0L, 0.0L, q5, -vq5, 0.0L, 0.0L}},
        {"i = 150, retrograde", {0.5L, 150.0L, 0.0L, 0.0L, a, 0.0L},
         {q5, 0.0L, 0.0L, 0.0L, vq5 * c150, vq5 * s150}},
        {"i = 150, node 90, perihelion at the node", {0.5L, 150.0L, 0.0L, 90.0L, a, 0.0L},
         {0.0L, q5, 0.0L, -vq5 * c150, 0.0L, vq5 * s150}},
        {"node just below 360", {0.5L, 0.0L, 0.0L, 360.0L - 1e-7L, a, 0.0L},
         {q5 * std::cos(tiny), -q5 * std::sin(tiny), 0.0L, vq5 * std::sin(tiny), vq5 * std::cos(tiny), 0.0L}},
        {"node just above 0", {0.5L, 0.0L, 0.0L, 1e-7L, a, 0.0L},
         {q5 * std::cos(tiny), q5 * std::sin(tiny), 0.0L, -vq5 * std::sin(tiny), vq5 * std::cos(tiny), 0.0L}},
        {"perihelion just below 360, i = 30", {0.5L, 30.0L, 360.0L - 1e-7L, 0.0L, a, 0.0L},
         {q5 * std::cos(tiny), -q5 * std::sin(tiny) * c30, -q5 * std::sin(tiny) * s30,
          vq5 * std::sin(tiny), vq5 * std::cos(tiny) * c30, vq5 * std::cos(tiny) * s30}},
    };
    for (const Case& c : cases) {
        ExpectState(EquinoctialToState(Equinoctial(c.set), kGM), c.state, 1e-17L, c.what);
    }
}

// Kepler's equation solved to the last bits over the whole range of e, for
// perihelia in each quadrant and lambda of either sign and beyond a turn;
// the sine and cosine returned are those of the root.
TEST(Cartesian, KeplersEquation) {
    for (const Real e : {0.0L, 1e-9L, 0.1L, 0.5L, 0.9L, 0.99L, 0.999999L}) {
        for (const Real varpi : {0.0L, 1.0L, 2.5L, -2.0L}) {
            const Real h = e * std::sin(varpi), k = e * std::cos(varpi);
            for (const Real lambda : {-10.0L, -3.0L, -1e-6L, 0.0L, 1e-6L, 0.3L, 2.0L, 3.14L, 10.0L}) {
                Real sinF, cosF;
                const Real F = EccentricLongitude(lambda, h, k, sinF, cosF);
                const Real l = std::remainder(lambda, 2.0L * kPiDigits);
                const std::string what = "e " + std::to_string(static_cast<double>(e)) + " varpi " +
                                         std::to_string(static_cast<double>(varpi)) + " lambda " +
                                         std::to_string(static_cast<double>(lambda));
                EXPECT_LE(std::fabs(F - k * std::sin(F) + h * std::cos(F) - l), 2e-18L) << what;
                EXPECT_LE(std::fabs(sinF - std::sin(F)), 4e-19L) << what;
                EXPECT_LE(std::fabs(cosF - std::cos(F)), 4e-19L) << what;
            }
        }
    }
    Real sinF, cosF;
    EXPECT_TRUE(std::isnan(EccentricLongitude(1.0L, 0.6L, 0.8L, sinF, cosF)));
    EXPECT_TRUE(std::isnan(sinF) && std::isnan(cosF));
}

TEST(Cartesian, NoEllipseNoState) {
    const StateVector hyperbola = EquinoctialToState({2.0L, 0.0L, 1.2L, 0.1L, 0.0L, 10.0L}, kGM);
    const StateVector negative = EquinoctialToState({-2.0L, 0.0L, 0.2L, 0.1L, 0.0L, 10.0L}, kGM);
    EXPECT_TRUE(std::isnan(hyperbola.x) && std::isnan(hyperbola.zdot));
    EXPECT_TRUE(std::isnan(negative.y) && std::isnan(negative.xdot));
    EXPECT_TRUE(std::isnan(KeplerianToCometary({1.2L, 10.0L, 0.0L, 0.0L, 2.0L, 10.0L}, 0.0L, kGM).tPeri));
}

// q = a (1 - e); the angles in [0, 360); the passage nearest the epoch at
// the mean motion k / a^(3/2).
TEST(Cartesian, CometaryElements) {
    struct Case {
        const char* what;
        KeplerianSet set;  // e, i, omega, node, a, M
        Real q, node, argPeri, daysAfterEpoch;
    };
    const Real a = 4.0L;                              // a^(3/2) = 8
    const Real day = 8.0L / 0.01720209895L;           // days per radian of M
    const Case cases[] = {
        {"M = 90: passed a quarter turn ago", {0.25L, 5.0L, 10.0L, 20.0L, a, 90.0L}, 3.0L, 20.0L, 10.0L,
         -Rad(90.0L) * day},
        {"M = 270: comes in a quarter turn", {0.25L, 5.0L, 10.0L, 20.0L, a, 270.0L}, 3.0L, 20.0L, 10.0L,
         Rad(90.0L) * day},
        {"M = 0: at the epoch", {0.25L, 5.0L, 10.0L, 20.0L, a, 0.0L}, 3.0L, 20.0L, 10.0L, 0.0L},
        {"M = 180: the next passage", {0.25L, 5.0L, 10.0L, 20.0L, a, 180.0L}, 3.0L, 20.0L, 10.0L,
         Rad(180.0L) * day},
        {"M = 640 and omega = -45 reduced", {0.5L, 5.0L, -45.0L, 360.0L, a, 640.0L}, 2.0L, 0.0L, 315.0L,
         Rad(80.0L) * day},
        {"M = -420 and node = -370 reduced", {0.5L, 5.0L, 10.0L, -370.0L, a, -420.0L}, 2.0L, 350.0L, 10.0L,
         Rad(60.0L) * day},
        {"node a hair below 0 reads 0", {0.5L, 5.0L, 370.0L, -1e-30L, a, 0.0L}, 2.0L, 0.0L, 10.0L, 0.0L},
    };
    const Real epoch = 60000.0L;
    for (const Case& c : cases) {
        const CometarySet com = KeplerianToCometary(c.set, epoch, kGM);
        EXPECT_EQ(com.q, c.q) << c.what;
        EXPECT_EQ(com.e, c.set.e) << c.what;
        EXPECT_EQ(com.i, c.set.i) << c.what;
        EXPECT_NEAR(static_cast<double>(com.node), static_cast<double>(c.node), 1e-12) << c.what;
        EXPECT_NEAR(static_cast<double>(com.argPeri), static_cast<double>(c.argPeri), 1e-12) << c.what;
        EXPECT_LE(std::fabs(com.tPeri - (epoch + c.daysAfterEpoch)), 1e-10L) << c.what;
        EXPECT_GE(com.node, 0.0L);
        EXPECT_LT(com.node, 360.0L);
    }
}

}  // namespace
