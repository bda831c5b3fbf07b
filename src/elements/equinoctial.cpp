// Equinoctial to Keplerian elements, and the run-wide angle constants.
//
// Every value here is a Real.  The comparisons in AngleFromRatios are
// written so that a NaN ratio takes the branches it must take; they rely on
// ordinary IEEE comparison semantics, which is why nothing in the build may
// let the compiler assume that NaN cannot occur.

#include "elements/equinoctial.hpp"

#include <cmath>

AngleConstants angleConstants;

/*
 * ComputeAngleConstants: pi, pi/2 and degrees per radian, once per run.
 *
 * Returned (in angleConstants):
 *    pi                4 * arctan 1, the arctangent taken in Real
 *    halfPi            pi * 0.5
 *    degreesPerRadian  180 / pi
 *
 * Notes: the three are formed in this order from one another, so that
 * every later angle conversion sees the same bits in every run.
 */
void ComputeAngleConstants() {
    // pi from the extended arctangent of 1.
    angleConstants.pi = 4.0L * atanl(1.0L);
    // Half of it, exactly.
    angleConstants.halfPi = angleConstants.pi * 0.5L;
    // The degree factor, one rounded division.
    angleConstants.degreesPerRadian = 180.0L / angleConstants.pi;
}

/*
 * AngleFromRatios: two-argument arctangent of a sine-like and a cosine-like
 * ratio.
 *
 * Given:   s   sine-like ratio
 *          c   cosine-like ratio
 * Returns: the angle in radians, in (-pi, pi] for ordinary ratios.
 *
 * Notes:
 * 1) s = 0 counts as positive: (0, c < 0) gives pi, (0, 0) gives pi/2.
 * 2) The ratios are NaN when both their operands were zero (0/0).  An s
 *    that is NaN counts as negative; a c that is NaN counts both as zero
 *    and as negative, so (NaN, NaN) gives -pi/2 - pi = -3pi/2.
 */
Real AngleFromRatios(Real s, Real c) {
    // 1. The sign of s: +1 for s >= 0, -1 below zero and for NaN.
    const Real sigma = (s >= 0.0L) ? 1.0L : -1.0L;

    // 2. On the c axis (c zero, or NaN) the angle is a quarter turn.
    Real r;
    if (!(c < 0.0L) && !(c > 0.0L)) {
        r = sigma * angleConstants.halfPi;
    } else {
        r = atanl(s / c);
    }

    // 3. Left half-plane (c negative, or NaN): half a turn toward s.
    if (!(c >= 0.0L)) {
        r = sigma * angleConstants.pi + r;
    }

    // 4.
    return r;
}

/*
 * EquinoctialToKeplerian: one element set, angles in degrees.
 *
 * Given:   a        semi-major axis
 *          h, k     e sin(varpi), e cos(varpi)
 *          p, q     tan(i/2) sin(node), tan(i/2) cos(node)
 *          lambda   mean longitude, degrees
 * Returns: e, i, omega, node, a, M (angles in degrees).
 *
 * Notes:
 * 1) omega and M are moved by at most one turn, in radians, before the
 *    conversion to degrees; the node by at most one turn, in degrees,
 *    after it.  Nothing else reduces them, so omega can stay negative
 *    and M can exceed 360.
 * 2) Zero eccentricity or zero inclination makes the ratios 0/0, a quiet
 *    NaN; AngleFromRatios turns them into -3pi/2 and the results stay
 *    finite.
 */
KeplerianSet EquinoctialToKeplerian(Real a, Real h, Real k, Real p, Real q, Real lambda) {
    const Real degrees = angleConstants.degreesPerRadian;
    const Real twoPi = angleConstants.pi * 2.0L;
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
