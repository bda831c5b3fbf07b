// Equinoctial to Keplerian elements, and the run-wide angle constants.
#pragma once

#include "common/real.hpp"

// The angle constants, fixed at compile time: pi is the Real nearest to
// 4 * arctan 1 (as the extended arctangent gives it), half of it is exact,
// and the degree factor is one rounded division.  A test checks all three
// against the arithmetic they stand for.
inline constexpr Real kPi = 0xc.90fdaa22168c235p-2L;
inline constexpr Real kHalfPi = kPi * 0.5L;
inline constexpr Real kDegreesPerRadian = 180.0L / kPi;

/*
 * AngleFromRatios: two-argument arctangent of a sine-like and a cosine-like
 * ratio.
 *
 * Given:   s   sine-like ratio
 *          c   cosine-like ratio
 * Returns: the angle in radians, in (-pi, pi] for ordinary ratios.
 * Notes:
 *  1. s = 0 counts as positive: (0, c < 0) gives pi, (0, 0) gives pi/2.
 *  2. The ratios are NaN when both their operands were zero (0/0).  An s
 *     that is NaN counts as negative; a c that is NaN counts both as zero
 *     and as negative, so (NaN, NaN) gives -pi/2 - pi = -3pi/2.
 */
Real AngleFromRatios(Real s, Real c);

/*
 * EquinoctialToKeplerian: one element set, angles in degrees.
 *
 * Given:   a        semi-major axis
 *          h, k     e sin(varpi), e cos(varpi)
 *          p, q     tan(i/2) sin(node), tan(i/2) cos(node)
 *          lambda   mean longitude, degrees
 * Returns: e, i, omega, node, a, M (angles in degrees).
 * Notes:
 *  1. omega and M are moved by at most one turn, in radians, before the
 *     conversion to degrees; the node by at most one turn, in degrees,
 *     after it.  Nothing else reduces them, so omega can stay negative
 *     and M can exceed 360.
 *  2. Zero eccentricity or zero inclination makes the ratios 0/0, a quiet
 *     NaN; AngleFromRatios turns them into -3pi/2 and the results stay
 *     finite.
 */
KeplerianSet EquinoctialToKeplerian(Real a, Real h, Real k, Real p, Real q, Real lambda);
