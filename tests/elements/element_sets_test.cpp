// Every element set to the state and back: round trips over ellipses,
// near-parabolic and hyperbolic orbits, the equinoctial set's bits, values
// against an independent computation, and the Jacobian.

#include "elements/element_sets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "elements/equinoctial.hpp"

namespace {

// GM = k^2 with k the Gaussian constant, squared by hand.
constexpr Real kGM = 2.959122082855911025e-4L;
constexpr Real kEpoch = 2461000.5L;
constexpr Real kPiDigits = 3.14159265358979323846264338327950288L;

Real Length(Real x, Real y, Real z) { return std::sqrt(x * x + y * y + z * z); }

// The largest difference of the position relative to |r| and of the
// velocity relative to |v|.
Real StateError(const StateVector &got, const StateVector &want) {
    const Real r = Length(want.x, want.y, want.z), v = Length(want.xdot, want.ydot, want.zdot);
    const Real dr = Length(got.x - want.x, got.y - want.y, got.z - want.z) / r;
    const Real dv = Length(got.xdot - want.xdot, got.ydot - want.ydot, got.zdot - want.zdot) / v;
    return std::isnan(dr + dv) ? INFINITY : std::fmax(dr, dv);
}

// One orbit of the table: cometary elements and the time since perihelion.
struct Orbit {
    const char *what;
    Real q, e, i, node, argPeri, sincePerihelion;
};

const Orbit kOrbits[] = {
    {"circle", 1.3L, 0.0L, 12.0L, 40.0L, 0.0L, 100.0L},
    {"circle in the ecliptic", 2.2L, 0.0L, 0.0L, 0.0L, 0.0L, -300.0L},
    {"ellipse in the ecliptic", 1.1L, 0.2L, 0.0L, 75.0L, 30.0L, 50.0L},
    {"retrograde in the ecliptic", 0.9L, 0.4L, 180.0L, 10.0L, 200.0L, -80.0L},
    {"ellipse near aphelion", 1.0L, 0.6L, 33.0L, 250.0L, 310.0L, 715.0L},
    {"near-parabolic at perihelion", 0.5L, 0.9999L, 123.4L, 33.3L, 250.0L, 2.0L},
    {"near-parabolic far out", 0.5L, 0.9999L, 123.4L, 33.3L, 250.0L, 9000.0L},
    {"hyperbola e 1.002", 2.4L, 1.002L, 140.5L, 118.0L, 108.1L, -230.0L},
    {"hyperbola e 3", 0.7L, 3.0L, 60.0L, 200.0L, 20.0L, 15.0L},
    {"hyperbola e 3 far out", 0.7L, 3.0L, 60.0L, 200.0L, 20.0L, -4000.0L},
};

TEST(ElementSets, EverySetRoundTripsTheStateOfEveryOrbit) {
    const ElementSet sets[] = {ElementSet::kEquinoctial, ElementSet::kKeplerian, ElementSet::kCometary,
                               ElementSet::kCartesian};
    for (const Orbit &o : kOrbits) {
        const SixElements com = {o.q, o.e, o.i, o.node, o.argPeri, kEpoch - o.sincePerihelion};
        const StateVector state = StateOfElements(ElementSet::kCometary, com, kEpoch, kGM);
        ASSERT_TRUE(std::isfinite(state.x)) << o.what;
        const bool ellipse = o.e < 1.0L;
        EXPECT_EQ(IsEllipse(ElementSet::kCometary, com), ellipse) << o.what;
        for (ElementSet set : sets) {
            // The equinoctial set holds ellipses, and no retrograde orbit
            // in the reference plane (tan(i/2) is infinite there); near
            // the parabola its mean longitude, M plus the perihelion's
            // longitude, cannot resolve the tiny M of the perihelion
            // passage (the cometary set is the one for that).
            if (set == ElementSet::kEquinoctial && (!ellipse || o.i == 180.0L || o.e > 0.999L)) {
                continue;
            }
            const std::string what = std::string(o.what) + ", " + std::string(ElementSetLabel(set));
            const SixElements elements = ElementsOfState(set, state, kEpoch, kGM);
            EXPECT_LE(StateError(StateOfElements(set, elements, kEpoch, kGM), state), 1e-15L) << what;
            EXPECT_EQ(IsEllipse(set, elements), ellipse) << what;
        }
    }
}

TEST(ElementSets, TheOrbitsElementsComeBackFromTheirState) {
    // Cometary elements back from their own state: q, e and tp to rounding,
    // the angles wherever they are defined.
    const Orbit &o = kOrbits[7];
    const SixElements com = {o.q, o.e, o.i, o.node, o.argPeri, kEpoch - o.sincePerihelion};
    const SixElements back =
        ElementsOfState(ElementSet::kCometary, StateOfElements(ElementSet::kCometary, com, kEpoch, kGM), kEpoch, kGM);
    const Real tolerance[6] = {1e-17L, 1e-17L, 1e-15L, 1e-15L, 1e-15L, 1e-12L};
    for (std::size_t j = 0; j < 6; ++j) {
        EXPECT_LE(std::fabs(back[j] - com[j]), tolerance[j] * std::fabs(com[j])) << j;
    }
}

// The 80 bits of each value (the padding after them holds anything).
bool SameBits(std::initializer_list<Real> a, std::initializer_list<Real> b) {
    for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y) {
        if (std::memcmp(&*x, &*y, 10) != 0) {
            return false;
        }
    }
    return a.size() == b.size();
}
bool SameBits(const KeplerianSet &a, const KeplerianSet &b) {
    return SameBits({a.e, a.i, a.omega, a.node, a.a, a.M}, {b.e, b.i, b.omega, b.node, b.a, b.M});
}
bool SameBits(const CometarySet &a, const CometarySet &b) {
    return SameBits({a.q, a.e, a.i, a.node, a.argPeri, a.tPeri}, {b.q, b.e, b.i, b.node, b.argPeri, b.tPeri});
}
bool SameBits(const StateVector &a, const StateVector &b) {
    return SameBits({a.x, a.y, a.z, a.xdot, a.ydot, a.zdot}, {b.x, b.y, b.z, b.xdot, b.ydot, b.zdot});
}

TEST(ElementSets, TheEquinoctialSetGivesTheBitsOfTheExistingConversions) {
    // (433) Eros's nominal from tests/data/orbits/433.eq0, and a near-circle.
    const SixElements sets[] = {
        {1.4580835432521406L, 0.186731548622843L, -0.121477866041295L, -0.078216343748682L, 0.053535288884293L,
         356.226834917799L},
        {2.75L, 1e-9L, -2e-9L, 0.0L, 0.0L, -17.25L},
    };
    for (const SixElements &el : sets) {
        const KeplerianSet kep = EquinoctialToKeplerian(el[0], el[1], el[2], el[3], el[4], el[5]);
        EXPECT_TRUE(SameBits(KeplerianOf(ElementSet::kEquinoctial, el, kEpoch, kGM), kep));
        EXPECT_TRUE(
            SameBits(CometaryOf(ElementSet::kEquinoctial, el, kEpoch, kGM), KeplerianToCometary(kep, kEpoch, kGM)));
        EXPECT_TRUE(SameBits(StateOfElements(ElementSet::kEquinoctial, el, kEpoch, kGM),
                             EquinoctialToState({el[0], el[1], el[2], el[3], el[4], el[5]}, kGM)));
    }
}

TEST(ElementSets, StatesAgreeWithAnIndependentComputation) {
    // States worked out once with mpmath at 40 digits from the cometary
    // elements below, by the classical route: Kepler's equation in E or H
    // solved by findroot, the true anomaly by its half-angle formula, the
    // perifocal state rotated by the three angles.  GM = 0.01720209895^2.
    struct Case {
        Real q, e, i, node, argPeri, since;
        Real state[6];
    };
    const Case cases[] = {
        {1.1L,
         0.3L,
         10.8L,
         304.3L,
         178.9L,
         -41.25L,
         {1.018137444836103777295347e-1L, 1.146048580441051728106561L, 1.392428131915201948434041e-1L,
          -1.770338069655293550214118e-2L, -8.110873222685453385816689e-4L, -2.877007491425994417970385e-3L}},
        {0.5L,
         0.9999L,
         123.4L,
         33.3L,
         250.0L,
         37.5L,
         {6.548276451848436481413171e-1L, 6.638323003437049225489805e-1L, -2.962192448519225988191324e-1L,
          2.179099359084513861618207e-2L, 7.630065737874061741977346e-3L, 8.472353151909101799293424e-3L}},
        {2.4L,
         1.002L,
         140.5L,
         118.0L,
         108.1L,
         -230.0L,
         {3.400066837610716940872709e-1L, 3.101650592902821816732241L, 1.44781895274889935668542L,
          8.291210321738886516142075e-3L, -9.938091910628430747785614e-3L, 2.188656509838757040722735e-3L}},
        {0.7L,
         3.0L,
         60.0L,
         200.0L,
         20.0L,
         15.0L,
         {-2.384903053160673995052225e-1L, -5.038201064076227260635808e-1L, 6.787345026076792499066043e-1L,
          2.428174278462604209905817e-2L, -9.051430109811437652917242e-3L, 2.911647941680058215198845e-2L}},
    };
    for (const Case &c : cases) {
        const StateVector want = {c.state[0], c.state[1], c.state[2], c.state[3], c.state[4], c.state[5]};
        const SixElements com = {c.q, c.e, c.i, c.node, c.argPeri, kEpoch - c.since};
        EXPECT_LE(StateError(StateOfElements(ElementSet::kCometary, com, kEpoch, kGM), want), 1e-17L) << c.e;
        // The same orbit as Keplerian elements: a = q / (1 - e), M = n t.
        if (c.e == 0.9999L) {
            continue;  // a and M carry 1 / (1 - e): not the set for it
        }
        const Real a = c.q / (1.0L - c.e);
        const Real M = std::sqrt(kGM / std::fabs(a * a * a)) * c.since * (180.0L / kPiDigits);
        const SixElements kep = {a, c.e, c.i, c.node, c.argPeri, M};
        EXPECT_LE(StateError(StateOfElements(ElementSet::kKeplerian, kep, kEpoch, kGM), want), 1e-17L) << c.e;
    }
}

TEST(ElementSets, ElementsOfNoOrbitGiveNaN) {
    const SixElements none[] = {
        {1.0L, -0.1L, 10.0L, 0.0L, 0.0L, 0.0L},  // e below 0
        {-1.0L, 0.5L, 10.0L, 0.0L, 0.0L, 0.0L},  // an ellipse with a < 0
        {1.0L, 1.5L, 10.0L, 0.0L, 0.0L, 0.0L},   // a hyperbola with a > 0
    };
    for (const SixElements &el : none) {
        EXPECT_TRUE(std::isnan(StateOfElements(ElementSet::kKeplerian, el, kEpoch, kGM).x));
    }
    EXPECT_TRUE(
        std::isnan(StateOfElements(ElementSet::kCometary, {0.0L, 0.5L, 1.0L, 0.0L, 0.0L, kEpoch}, kEpoch, kGM).x));
}

TEST(ElementSets, TheJacobianMatchesAnalyticDerivatives) {
    const SixElements kep = {1.8L, 0.35L, 22.0L, 140.0L, 65.0L, 48.0L};
    const StateVector s = StateOfElements(ElementSet::kKeplerian, kep, kEpoch, kGM);
    const Real r = Length(s.x, s.y, s.z);
    const Real n = std::sqrt(kGM / (kep[0] * kep[0] * kep[0])) * (180.0L / kPiDigits);  // degrees per day
    // The state moves along the orbit with M: dr/dM = v / n, dv/dM = -GM r / (r^3
    // n).
    const Real alongM[6] = {s.xdot / n,
                            s.ydot / n,
                            s.zdot / n,
                            -kGM * s.x / (r * r * r * n),
                            -kGM * s.y / (r * r * r * n),
                            -kGM * s.z / (r * r * r * n)};
    const SixBySix toState = ElementJacobian(ElementSet::kKeplerian, ElementSet::kCartesian, kep, kEpoch, kGM);
    for (std::size_t row = 0; row < 6; ++row) {
        const std::size_t first = row < 3 ? 0 : 3;
        const Real scale = Length(alongM[first], alongM[first + 1], alongM[first + 2]);
        EXPECT_LE(std::fabs(toState[row][5] - alongM[row]), 1e-10L * scale) << row;
    }
    // q = a (1 - e) and tp = epoch - M / n: the cometary set's rows.
    const SixBySix toCom = ElementJacobian(ElementSet::kKeplerian, ElementSet::kCometary, kep, kEpoch, kGM);
    EXPECT_LE(std::fabs(toCom[0][0] - (1.0L - kep[1])), 1e-11L);
    EXPECT_LE(std::fabs(toCom[0][1] + kep[0]), 1e-11L);
    EXPECT_LE(std::fabs(toCom[1][1] - 1.0L), 1e-11L);
    EXPECT_LE(std::fabs(toCom[5][5] + 1.0L / n), 1e-9L / n);
    // dtp/da: tp, a Julian Date near 2.46e6, rounds at 3e-13 days.
    EXPECT_LE(std::fabs(toCom[5][0] + 1.5L * kep[5] / (n * kep[0])), 1e-8L * std::fabs(kep[5] / (n * kep[0])));
    EXPECT_LE(std::fabs(toCom[3][3] - 1.0L), 1e-11L);
    EXPECT_LE(std::fabs(toCom[2][3]), 1e-11L);
}

}  // namespace
