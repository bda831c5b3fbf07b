// The sigma points of the scaled unscented transform and their weights:
// 2n + 1 clones that carry the orbit's mean and covariance exactly.
#pragma once

#include <cstdint>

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
bool SigmaSpreadValid(std::int32_t n, const SigmaParameters& parameters);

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
