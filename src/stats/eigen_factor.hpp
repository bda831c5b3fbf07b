// A square root of a covariance from its symmetric eigendecomposition, for
// covariances that are positive semidefinite but for rounding.
#pragma once

#include <cstdint>

#include "common/real.hpp"

// What the eigendecomposition found.
struct EigenFactorReport {
    bool factored = false;    // false: an eigenvalue lies below -threshold, or
                              // the largest is not above 0
    Real largest = 0.0L;      // the largest eigenvalue, lambda_max
    Real smallest = 0.0L;     // the smallest eigenvalue, as computed
    Real threshold = 0.0L;    // t = n eps lambda_max, eps of Real
    std::int32_t zeroed = 0;  // eigenvalues in [-t, 0) set to 0
};

/*
 * EigenFactor: a lower-triangular L with L L^T = V max(Lambda, 0) V^T.
 *
 * Given:    n  parameter count
 *           C  symmetric covariance, both triangles filled; not changed
 * Returned: L  all zero on entry; on success a lower-triangular square
 *              root of C with its tiny negative eigenvalues set to 0;
 *              left untouched on failure
 * Returns:  the report: on success the largest eigenvalue is above 0,
 *           every eigenvalue is at least -t, and those below 0 (zeroed
 *           of them, the lowest smallest) count as 0; a failure has the
 *           smallest eigenvalue below -t or the largest not above 0.
 * Notes:
 *  1. C = V Lambda V^T by Eigen's self-adjoint solver, in Real.  An
 *     eigenvalue that rounding alone can have pushed below zero lies
 *     within t = n eps lambda_max of it; anything lower means C is no
 *     covariance.
 *  2. A = V sqrt(max(Lambda, 0)) is a square root, but a full one; the
 *     clone offsets read only a lower triangle, so A is brought to that
 *     form by the QR decomposition A^T = Q R: L = R^T, and L L^T = A A^T.
 *  3. A C that is not finite, or has a NaN eigenvalue, fails, with
 *     smallest and largest NaN.  So does a C whose largest eigenvalue is
 *     not above 0 (all zero, say): its square root spreads nothing.
 */
[[nodiscard]] EigenFactorReport EigenFactor(std::int32_t n, const ParamMatrix& C, ParamMatrix& L);

/*
 * InverseOfCovariance: the normal matrix of a covariance read without one.
 *
 * Given:    n  parameter count
 *           C  symmetric covariance, both triangles filled; not changed
 * Returned: N  size n: C^-1 when C is positive definite (Cholesky), else
 *              its pseudo-inverse V Lambda^+ V^T, an eigenvalue not above
 *              n eps lambda_max counting as 0 (its direction then weighs
 *              nothing in d^2); all zero for a C that is not finite
 * Notes:    d^2 = d^T N d of an offset d = L z drawn from C is then z^T z
 *           (in the pseudo-inverse's case, over the directions C spans).
 */
void InverseOfCovariance(std::int32_t n, const ParamMatrix& C, ParamMatrix& N);
