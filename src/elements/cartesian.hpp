// Equinoctial elements to a heliocentric state vector, and Keplerian
// elements to cometary elements, for the tables that propagators read.
// Sines and cosines come from the processor's FSINCOS, so both builds give
// the same bits.
#pragma once

#include "common/real.hpp"
#include "elements/equinoctial.hpp"

// The Gaussian gravitational constant k (au^(3/2) / day), and GM = k^2 of
// the Sun in au^3 / day^2; the asteroid's own mass is neglected.
inline constexpr Real kGaussK = 0.01720209895L;
inline constexpr Real kSunGM = kGaussK * kGaussK;

// A position (au) and a velocity (au / day) in the frame of the elements.
struct StateVector {
    Real x = 0.0L, y = 0.0L, z = 0.0L;
    Real xdot = 0.0L, ydot = 0.0L, zdot = 0.0L;
};

// Cometary elements: perihelion distance, eccentricity, angles in degrees
// (0 up to 360), the time of perihelion passage in the unit of the epoch.
struct CometarySet {
    Real q = 0.0L;         // perihelion distance, au
    Real e = 0.0L;         // eccentricity
    Real i = 0.0L;         // inclination, degrees
    Real node = 0.0L;      // longitude of the ascending node, degrees, [0, 360)
    Real argPeri = 0.0L;   // argument of perihelion, degrees, [0, 360)
    Real tPeri = 0.0L;     // time of the perihelion passage nearest the epoch
};

// The sine and cosine of x (radians, |x| far below 2^63) from the
// processor's FSINCOS: the same bits in both builds, within a few units of
// 2^-64 for |x| up to a few turns.
void SinCos(Real x, Real& sine, Real& cosine);

// x in degrees reduced to [0, 360); NaN stays NaN.
Real Degrees0To360(Real x);

// x in radians reduced to (-pi, pi] by whole turns, by fmodl, which is
// exact.  fmodl gives x itself under a turn, as the elements' angles
// almost always are, and is called only beyond that: the call is the
// dearer part of the reduction.
Real HalfTurnRadians(Real x);

/*
 * EccentricLongitude: the root F of Kepler's equation in equinoctial form,
 * F - k sin F + h cos F = lambda (F = E + varpi, E the eccentric anomaly).
 *
 * Given:    lambda  mean longitude, radians, any value
 *           h, k    e sin(varpi), e cos(varpi), with e = sqrt(h^2 + k^2) < 1
 * Returned: sinF, cosF  the sine and cosine of F
 * Returns:  F in radians, for lambda reduced to (-pi, pi].
 * Notes:    Newton's iteration from a start that converges for every
 *           ellipse; it stops after a step small enough to leave an
 *           error under the last bit, at most 64 steps.  An e of 1 or
 *           more gives NaN, as do its sine and cosine.
 */
Real EccentricLongitude(Real lambda, Real h, Real k, Real& sinF, Real& cosF);

/*
 * EquinoctialToState: the state vector of an elliptic orbit.
 *
 * Given:   set  a, h, k, p, q, lambda (degrees, any turn)
 *          gm   the central body's GM, au^3 / day^2
 * Returns: position (au) and velocity (au / day) in the frame whose
 *          x-axis and reference plane the elements' node and inclination
 *          refer to (for the orbit files: ecliptic J2000, origin the Sun).
 * Notes:   an orbit that is not an ellipse (e >= 1, a <= 0) gives NaN in
 *          every component.  No angle but F is needed: the orbit's plane
 *          comes from p and q, the perihelion from h and k, so circular
 *          and equatorial orbits need no care, and the only sines and
 *          cosines taken are those of Kepler's equation.
 */
StateVector EquinoctialToState(const EquinoctialSet& set, Real gm);

/*
 * KeplerianToCometary: perihelion distance, angles in [0, 360) and the
 * time of the perihelion passage nearest the epoch.
 *
 * Given:   set    e, i, omega, node, a, M, angles in degrees
 *          epoch  the time the elements hold at, in days (MJD, say)
 *          gm     the central body's GM, au^3 / day^2
 * Returns: q = a (1 - e), e, i, node and omega reduced to [0, 360), and
 *          tPeri = epoch - M' / n with M' the mean anomaly reduced to
 *          [-180, 180) degrees and n = sqrt(gm / a^3) the mean motion.
 * Notes:   an orbit that is not an ellipse gives NaN for tPeri.
 */
CometarySet KeplerianToCometary(const KeplerianSet& set, Real epoch, Real gm);
