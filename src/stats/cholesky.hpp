// Cholesky factorization of the covariance matrix.
#pragma once

#include <cstdint>

#include "common/real.hpp"

/*
 * CholDec: factor C = L * L^T.
 *
 * Given:    n  parameter count: the size of C and L
 *           C  symmetric matrix, both triangles as loaded
 * Returned: C  on success, the strict lower triangle replaced by the
 *              factor's off-diagonal values, the upper triangle unchanged;
 *              untouched on failure
 *           L  on success the lower-triangular factor; all zero on entry
 *              and left untouched on failure
 * Returns:  0 on success, -1 when a diagonal sum is not > 0.
 * Notes:    a diagonal sum that is zero, negative or not a number fails
 *           the factorization; the caller tells the user.
 */
[[nodiscard]] std::int32_t CholDec(std::int32_t n, ParamMatrix& C, ParamMatrix& L);
