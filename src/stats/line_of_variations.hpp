// The samplers for rare outcomes: the linear line of variations (points
// along the principal axis of the scaled covariance, spaced by equal
// probability) and the importance weights of a widened Monte Carlo cloud.
#pragma once

#include <cstdint>

#include "common/element_set.hpp"
#include "common/real.hpp"

// Below this ratio of the two largest eigenvalues the region is wide in
// more than one direction and a line does not represent it.
inline constexpr Real kLovLeastRatio = 10.0L;

// The largest --lov-sigma: beyond it the normal law's tail lies below what
// an 80-bit probability near 1/2 can tell apart.
inline constexpr Real kLovLargestSigma = 8.0L;

/*
 * LovScaling: the diagonal scaling S under which the weak direction of an
 * orbit's uncertainty is intrinsic (Milani et al. 2005, A&A 431, 729).
 *
 * Given:   set       the fit's element set
 *          elements  its nominal elements in the set's order and units
 *          n         parameter count, 6 to 10
 *          earthMeanMotion  n of the Earth, radians per day (the Gaussian
 *                    constant k for the Sun's GM = k^2)
 * Returns: S(1..n) in the elements' own units: EQU a, 1, 1, 1, 1, 360
 *          (2 pi in degrees); KEP a, 1, 180, 360, 360, 360 (a, e, i, node,
 *          omega, M); COM q, 1, 180, 360, 360, Z (q, e, i, node, omega,
 *          tp) with Z = 2 pi q^(3/2) / (n_earth sqrt|1 - e|), days; CAR the
 *          position's length r three times, the velocity's v three times;
 *          the extra parameters 1, in the file's units.  Z is infinite for
 *          e = 1: no line there.
 */
ParamVector LovScaling(ElementSet set, const SixElements& elements, std::int32_t n, Real earthMeanMotion);

// The line of variations of a covariance under a scaling.
struct LovLine {
    bool found = false;   // false: an entry not finite, or lambda1 not above 0
    Real lambda1 = 0.0L;  // the two largest eigenvalues of S^-1 C S^-1
    Real lambda2 = 0.0L;
    ParamVector axis;       // v1, unit length, its largest component positive
    ParamVector direction;  // sqrt(lambda1) S v1: one sigma along the line, in C's units
};

/*
 * LineOfVariations: the principal axis of the scaled covariance.
 *
 * Given:   n           parameter count
 *          covariance  C, 1..n
 *          scaling     S (LovScaling), every entry positive and finite
 * Returns: the eigenpair (lambda1, v1) of S^-1 C S^-1 with the largest
 *          eigenvalue (Eigen's SelfAdjointEigenSolver), lambda2, and the
 *          direction sqrt(lambda1) S v1, so that the line is x(sigma) =
 *          mu + sigma direction.
 */
LovLine LineOfVariations(std::int32_t n, const ParamMatrix& covariance, const ParamVector& scaling);

// Phi(x), the standard normal law's distribution function: Marsaglia's
// series 1/2 + phi(x) (x + x^3/3 + x^5/15 + ...) for |x| < 3, the
// continued fraction of the Mills ratio beyond; exponentials by the
// processor's F2XM1, so both builds give the same bits.
Real NormalCdf(Real x);

// The x with Phi(x) = p, 0 < p < 1: a rational start (Acklam's, 1e-9),
// then Newton's steps on NormalCdf.
Real NormalQuantile(Real p);

/*
 * LovSigma: the place of point j of count on the line.
 *
 * Given:   j      1 to count
 *          count  the points
 *          smax   the line's half length in sigma, 0 < smax <= 8
 * Returns: sigma_j = Phi^-1(Phi(-smax) + (j - 1/2) (Phi(smax) -
 *          Phi(-smax)) / count): every segment between neighbours, and
 *          the half segments at the ends, carries the same probability.
 */
Real LovSigma(std::int64_t j, std::int64_t count, Real smax);

/*
 * WidenedWeight: the importance weight of a clone drawn from N(mu, K^2 C)
 * for the law N(mu, C).
 *
 * Given:   n   parameter count
 *          d2  the clone's squared distance in C's metric, d^T C^-1 d
 *          K   the widening, K >= 1
 * Returns: w = p(x) / q(x) = K^n exp(-d2 (1 - 1/K^2) / 2); its mean over
 *          the widened cloud is 1.
 */
Real WidenedWeight(std::int32_t n, Real d2, Real K);

/*
 * WidenedSpreads: what the weighted moments of a widened cloud of N
 * clones scatter by, times N.
 *
 * Given:   n, K            as WidenedWeight
 *          cii, cjj, cij   entries of C
 * Returns: E_q[w^2] (rho^2 (cii cjj + 2 cij^2) - 2 rho cij^2 + cij^2) with
 *          E_q[w^2] = (K^2 / sqrt(2 K^2 - 1))^n the weights' second moment
 *          and rho = K^2 / (2 K^2 - 1): the variance of the weighted
 *          covariance entry (i, j) of N clones, times N (the moments under
 *          p^2 / q, a normal law of covariance rho C).  The weighted mean's
 *          variance, times N, is E_q[w^2] rho cii (WidenedMeanSpread), the
 *          mean weight's E_q[w^2] - 1.
 */
Real WidenedCovarianceSpread(std::int32_t n, Real K, Real cii, Real cjj, Real cij);
Real WidenedMeanSpread(std::int32_t n, Real K, Real cii);
Real WidenedWeightSpread(std::int32_t n, Real K);
