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

// Equinoctial elements, the mean longitude in degrees.
struct EquinoctialSet {
    Real a = 0.0L;       // semi-major axis
    Real h = 0.0L;       // e sin(varpi)
    Real k = 0.0L;       // e cos(varpi)
    Real p = 0.0L;       // tan(i/2) sin(node)
    Real q = 0.0L;       // tan(i/2) cos(node)
    Real lambda = 0.0L;  // mean longitude, degrees
};

/*
 * KeplerianToEquinoctial: the inverse of EquinoctialToKeplerian.
 *
 * Given:   set  e, i, omega, node, a, M, angles in degrees, in any turn
 * Returns: a, h, k, p, q and lambda = M + omega + node in degrees, not
 *          reduced to a turn (the caller compares it with another mean
 *          longitude modulo 360).
 * Notes:   varpi = omega + node is formed in degrees and divided by the
 *          degree factor once; the inclination likewise.  For any set
 *          that EquinoctialToKeplerian returns, the result gives back its
 *          input to rounding (lambda to a whole number of turns), zero
 *          eccentricity and inclination included.
 */
EquinoctialSet KeplerianToEquinoctial(const KeplerianSet& set);

// x in degrees reduced to (-180, 180] by whole turns; NaN stays NaN.
Real HalfTurnDegrees(Real x);

/*
 * OffsetsFromNominal: an equinoctial set's offsets from the nominal orbit.
 *
 * Given:   set    equinoctial elements, lambda in degrees
 *          orbit  the nominal orbit
 * Returned: d     d(1..5) = set minus orbit for a, h, k, p, q; d(6) the
 *                 mean longitudes' difference reduced to (-180, 180] by
 *                 HalfTurnDegrees (they are compared modulo a turn);
 *                 d(7..n) are left as they are
 */
void OffsetsFromNominal(const EquinoctialSet& set, const NominalOrbit& orbit, ParamVector& d);

// The angles of a reference orbit, for converting sets near it quickly.
struct EquinoctialReference {
    Real varpi = 0.0L;      // omega + node, degrees
    Real node = 0.0L;       // degrees
    Real inclination = 0.0L;  // degrees
    Real sinVarpi = 0.0L, cosVarpi = 1.0L;
    Real sinNode = 0.0L, cosNode = 1.0L;
    Real tanHalfInclination = 0.0L;
};

// The reference angles of a Keplerian set (one sine, cosine and tangent
// each).
EquinoctialReference ReferenceOf(const KeplerianSet& set);

/*
 * KeplerianToEquinoctialNear: KeplerianToEquinoctial for a set near a
 * reference, without a sine, cosine or tangent of its own.
 *
 * Given:   set        e, i, omega, node, a, M, degrees
 *          reference  ReferenceOf a set near it
 * Returns: as KeplerianToEquinoctial, to a few eps.
 * Notes:   the angles are the reference's plus a difference (reduced to
 *          half a turn): sin and cos of the sum by the addition theorems
 *          with the difference's sine and cosine from their series while
 *          it is below 1/64 radian (where the series' first omitted term
 *          lies far below eps); a larger difference takes the library's
 *          sine, cosine and tangent instead.
 */
EquinoctialSet KeplerianToEquinoctialNear(const KeplerianSet& set, const EquinoctialReference& reference);

/*
 * EquinoctialUncertainty: how far KeplerianToEquinoctial's result may lie
 * from the elements a Keplerian set was made from, when each Keplerian
 * value is known to within a margin (a text's half unit).
 *
 * Given:   set        e, i, omega, node, a, M as read
 *          margins    the margin of each of them, same units
 *          converted  the set's equinoctial elements (for tan(i/2))
 * Returns: a bound for each equinoctial element: the margins carried
 *          through the conversion to first order (h and k move by the
 *          margin of e and e times that of omega + node; p and q by the
 *          margin of tan(i/2) and tan(i/2) times that of the node; lambda
 *          by the three angles' margins), plus 8 eps of each magnitude for
 *          the roundings of both conversions.
 */
EquinoctialSet EquinoctialUncertainty(const KeplerianSet& set, const KeplerianSet& margins,
                                      const EquinoctialSet& converted);
