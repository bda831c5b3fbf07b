// The sigma points of the scaled unscented transform and their weights:
// 2n + 1 clones that carry the orbit's mean and covariance exactly.
#pragma once

#include <cstdint>
#include <span>

#include "common/real.hpp"

// The three parameters of the scaled unscented transform.
struct SigmaParameters {
    Real alpha = 1.0L;  // spread of the points about the mean
    Real beta = 0.0L;   // prior knowledge of the law (2 is optimal for a normal one)
    Real kappa = 0.0L;  // secondary scaling
};

// The quantities the points and their weights are made from.
struct SigmaWeights {
    Real lambda = 0.0L;      // alpha^2 (n + kappa) - n
    Real scale = 0.0L;       // sqrt(n + lambda), the factor of every column
    Real meanCentre = 0.0L;  // W0 of the mean: lambda / (n + lambda)
    Real covCentre = 0.0L;   // W0 of the covariance: W0 + 1 - alpha^2 + beta
    Real other = 0.0L;       // Wi of points 1 to 2n, both sums: 1 / (2 (n + lambda))
};

/*
 * SigmaPointWeights: the weights of the sigma points of n parameters.
 *
 * Given:   n           parameter count
 *          parameters  alpha, beta, kappa
 * Returns: lambda, the column scale and the three weights.
 * Notes:   the points exist only for n + lambda = alpha^2 (n + kappa) > 0;
 *          for any other the scale and the weights are not numbers or
 *          infinite, and SigmaSpreadValid says so first.
 */
SigmaWeights SigmaPointWeights(std::int32_t n, const SigmaParameters& parameters);

// True when n + lambda = alpha^2 (n + kappa) is a positive finite number.
[[nodiscard]] bool SigmaSpreadValid(std::int32_t n, const SigmaParameters& parameters);

/*
 * SigmaOffset: the offset vector of sigma point k.
 *
 * Given:    k      point index, 0 to 2n: 0 is the mean, 1 to n the mean
 *                  plus scale times column k of L, n + 1 to 2n the mean
 *                  minus scale times column k - n
 *           n      parameter count
 *           L      a square root of the covariance (L L^T = C), such as
 *                  the Cholesky factor
 *           scale  sqrt(n + lambda) of SigmaPointWeights
 * Returned: d      the offsets, all zero for k = 0
 * Notes:    the offsets cancel in pairs, so the weighted mean is the mean
 *           (the weights sum to 1); each column appears twice, so the
 *           covariance weights give sum Wi d d^T = 2 Wi scale^2 L L^T = C.
 */
void SigmaOffset(std::int64_t k, std::int32_t n, const ParamMatrix& L, Real scale, ParamVector& d);

// How far the written texts may move what the sigma points carry before
// a run refuses them: the weighted mean by a tenth of a standard
// deviation in any parameter, the weighted covariance by 1 % of
// sqrt(C_ii C_jj).  Both lie well inside the spread the points stand
// for, and the covariance's bound is finer than the sampling error of a
// variance from 10^4 Monte Carlo clones, sqrt(2 / 10^4) = 1.4 %, so that
// the points are never less faithful than such a cloud.
inline constexpr Real kSigmaMeanTolerance = 0.1L;
inline constexpr Real kSigmaCovarianceTolerance = 0.01L;

// How far a set of weighted points misses a mean and covariance.
struct SigmaMomentErrors {
    Real mean = 0.0L;        // the largest |weighted mean of the offsets| / sigma_i
    Real covariance = 0.0L;  // the largest |weighted covariance - C_ij| / sqrt(C_ii C_jj)
};

/*
 * SigmaMomentsError: the weighted mean and covariance of points, against
 * the mean 0 and the covariance they stand for.
 *
 * Given:   n           parameter count
 *          C           the covariance
 *          offsets     each point's offsets from the nominal orbit
 *          wMean, wCov each point's two weights (as many as offsets)
 * Returns: m = sum wMean d and sum wCov (d - m)(d - m)^T, each entry
 *          measured as SigmaMomentErrors says; NaN counts as the worst.
 *          A parameter whose variance is not above 0 has no scale and is
 *          left out.
 */
SigmaMomentErrors SigmaMomentsError(std::int32_t n, const ParamMatrix& C, std::span<const ParamVector> offsets,
                                    std::span<const Real> wMean, std::span<const Real> wCov);

// True when both errors lie within kSigmaMeanTolerance and
// kSigmaCovarianceTolerance.
[[nodiscard]] bool SigmaMomentsHold(const SigmaMomentErrors& errors);
