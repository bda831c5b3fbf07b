// Equinoctial to Keplerian elements.
//
// Every value here is a Real.  The comparisons in AngleFromRatios are
// written so that a NaN ratio takes the branches it must take; they rely on
// ordinary IEEE comparison semantics, which is why nothing in the build may
// let the compiler assume that NaN cannot occur.

#include "elements/equinoctial.hpp"

#include <cmath>
#include <limits>

// AngleFromRatios, how: every comparison is false for a NaN, so the tests
// that a NaN must pass are written negated: a NaN c takes both the
// quarter-turn step and the half-turn step.
Real AngleFromRatios(Real s, Real c) {
    // 1. The sign of s: +1 for s >= 0, -1 below zero and for NaN.
    const Real sigma = (s >= 0.0L) ? 1.0L : -1.0L;

    // 2. On the c axis (c zero, or NaN) the angle is a quarter turn.
    Real r;
    if (!(c < 0.0L) && !(c > 0.0L)) {
        r = sigma * kHalfPi;
    } else {
        r = atanl(s / c);
    }

    // 3. Left half-plane (c negative, or NaN): half a turn toward s.
    if (!(c >= 0.0L)) {
        r = sigma * kPi + r;
    }

    // 4.
    return r;
}

KeplerianSet EquinoctialToKeplerian(Real a, Real h, Real k, Real p, Real q, Real lambda) {
    const Real degrees = kDegreesPerRadian;
    const Real twoPi = kPi * 2.0L;
    KeplerianSet out;

    // 1. Mean longitude in radians, by division by the degree factor.
    const Real lambdaR = lambda / degrees;

    // 2. The semi-major axis passes through.
    out.a = a;

    // 3. Eccentricity.
    out.e = sqrtl(h * h + k * k);

    // 4. Tangent of half the inclination.
    const Real tau = sqrtl(p * p + q * q);

    // 5. Inclination in degrees.
    out.i = (degrees * 2.0L) * atanl(tau);

    // 6. Longitude of perihelion, radians.
    const Real varpi = AngleFromRatios(h / out.e, k / out.e);

    // 7. Node, radians.
    Real node = AngleFromRatios(p / tau, q / tau);

    // 8. Argument of perihelion: one turn up if negative, then one turn
    //    down if beyond a turn, then degrees.
    Real omega = varpi - node;
    if (omega < 0.0L) {
        omega = twoPi + omega;
    }
    if (omega > twoPi) {
        omega = omega - twoPi;
    }
    out.omega = degrees * omega;

    // 9. Mean anomaly, radians.
    Real M = lambdaR - varpi;

    // 10. Node in degrees, one turn up if negative.
    node = degrees * node;
    if (node < 0.0L) {
        node = 360.0L + node;
    }
    out.node = node;

    // 11. Mean anomaly: one turn up if negative, then one turn down if
    //     beyond a turn, then degrees.
    if (M < 0.0L) {
        M = twoPi + M;
    }
    if (M > twoPi) {
        M = M - twoPi;
    }
    out.M = degrees * M;

    return out;
}

EquinoctialSet KeplerianToEquinoctial(const KeplerianSet& set) {
    const Real varpi = (set.omega + set.node) / kDegreesPerRadian;
    const Real node = set.node / kDegreesPerRadian;
    const Real tau = tanl(set.i / (kDegreesPerRadian * 2.0L));
    EquinoctialSet out;
    out.a = set.a;
    out.h = set.e * sinl(varpi);
    out.k = set.e * cosl(varpi);
    out.p = tau * sinl(node);
    out.q = tau * cosl(node);
    out.lambda = set.M + set.omega + set.node;
    return out;
}

EquinoctialSet EquinoctialUncertainty(const KeplerianSet& set, const KeplerianSet& margins,
                                      const EquinoctialSet& converted) {
    const Real eps8 = 8.0L * std::numeric_limits<Real>::epsilon();
    const Real e = fabsl(set.e);
    const Real tau = sqrtl(converted.p * converted.p + converted.q * converted.q);
    const Real varpiMargin = (margins.omega + margins.node) / kDegreesPerRadian + eps8 * 2.0L * kPi;
    const Real nodeMargin = margins.node / kDegreesPerRadian + eps8 * 2.0L * kPi;
    const Real tauMargin = (1.0L + tau * tau) * margins.i / (kDegreesPerRadian * 2.0L) + eps8 * tau;
    EquinoctialSet out;
    out.a = margins.a + eps8 * fabsl(set.a);
    out.h = margins.e + e * varpiMargin + eps8 * e;
    out.k = out.h;
    out.p = tauMargin + tau * nodeMargin + eps8 * tau;
    out.q = out.p;
    out.lambda = margins.M + margins.omega + margins.node +
                 eps8 * (fabsl(set.M) + fabsl(set.omega) + fabsl(set.node) + 360.0L);
    return out;
}

namespace {

// Differences below this many radians take the series.
constexpr Real kSeriesLimit = 1.0L / 64.0L;

}  // namespace

Real HalfTurnDegrees(Real x) {
    if (!(fabsl(x) <= 1440.0L)) {
        x = remainderl(x, 360.0L);  // far off, infinite or not a number
    }
    while (x > 180.0L) {
        x -= 360.0L;
    }
    while (x <= -180.0L) {
        x += 360.0L;
    }
    return x;
}

void OffsetsFromNominal(const EquinoctialSet& set, const NominalOrbit& orbit, ParamVector& d) {
    d(1) = set.a - orbit.a;
    d(2) = set.h - orbit.h;
    d(3) = set.k - orbit.k;
    d(4) = set.p - orbit.p;
    d(5) = set.q - orbit.q;
    d(6) = HalfTurnDegrees(set.lambda - orbit.lambda);
}

namespace {

// sin and cos of a small x (|x| < kSeriesLimit) by their series.
void SmallSinCos(Real x, Real& s, Real& c) {
    const Real x2 = x * x;
    s = x * (1.0L - x2 / 6.0L * (1.0L - x2 / 20.0L * (1.0L - x2 / 42.0L * (1.0L - x2 / 72.0L))));
    c = 1.0L - x2 / 2.0L * (1.0L - x2 / 12.0L * (1.0L - x2 / 30.0L * (1.0L - x2 / 56.0L * (1.0L - x2 / 90.0L))));
}

// sin and cos of the reference angle plus a difference in degrees.
void SinCosNear(Real base, Real sinBase, Real cosBase, Real angle, Real& s, Real& c) {
    const Real difference = HalfTurnDegrees(angle - base) / kDegreesPerRadian;
    if (fabsl(difference) < kSeriesLimit) {
        Real sd = 0.0L;
        Real cd = 1.0L;
        SmallSinCos(difference, sd, cd);
        s = sinBase * cd + cosBase * sd;
        c = cosBase * cd - sinBase * sd;
        return;
    }
    const Real radians = angle / kDegreesPerRadian;
    s = sinl(radians);
    c = cosl(radians);
}

}  // namespace

EquinoctialReference ReferenceOf(const KeplerianSet& set) {
    EquinoctialReference r;
    r.varpi = set.omega + set.node;
    r.node = set.node;
    r.inclination = set.i;
    r.sinVarpi = sinl(r.varpi / kDegreesPerRadian);
    r.cosVarpi = cosl(r.varpi / kDegreesPerRadian);
    r.sinNode = sinl(r.node / kDegreesPerRadian);
    r.cosNode = cosl(r.node / kDegreesPerRadian);
    r.tanHalfInclination = tanl(set.i / (kDegreesPerRadian * 2.0L));
    return r;
}

EquinoctialSet KeplerianToEquinoctialNear(const KeplerianSet& set, const EquinoctialReference& reference) {
    Real sinVarpi = 0.0L;
    Real cosVarpi = 1.0L;
    SinCosNear(reference.varpi, reference.sinVarpi, reference.cosVarpi, set.omega + set.node, sinVarpi, cosVarpi);
    Real sinNode = 0.0L;
    Real cosNode = 1.0L;
    SinCosNear(reference.node, reference.sinNode, reference.cosNode, set.node, sinNode, cosNode);
    // tan(i/2) from the reference's by the addition theorem of tangents.
    const Real half = (set.i - reference.inclination) / (kDegreesPerRadian * 2.0L);
    Real tau = 0.0L;
    if (fabsl(half) < kSeriesLimit) {
        Real sd = 0.0L;
        Real cd = 1.0L;
        SmallSinCos(half, sd, cd);
        const Real t = sd / cd;
        tau = (reference.tanHalfInclination + t) / (1.0L - reference.tanHalfInclination * t);
    } else {
        tau = tanl(set.i / (kDegreesPerRadian * 2.0L));
    }
    EquinoctialSet out;
    out.a = set.a;
    out.h = set.e * sinVarpi;
    out.k = set.e * cosVarpi;
    out.p = tau * sinNode;
    out.q = tau * cosNode;
    out.lambda = set.M + set.omega + set.node;
    return out;
}
