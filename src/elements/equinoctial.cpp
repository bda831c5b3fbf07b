// Equinoctial to Keplerian elements.
//
// Every value here is a Real.  The comparisons in AngleFromRatios are
// written so that a NaN ratio takes the branches it must take; they rely on
// ordinary IEEE comparison semantics, which is why nothing in the build may
// let the compiler assume that NaN cannot occur.

#include "elements/equinoctial.hpp"

#include <cmath>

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
