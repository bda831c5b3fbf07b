// Cholesky factorization of the covariance matrix.
#pragma once

#include <cstdint>

#include "common/real.hpp"

/*
 * CholDec: factor C = L * L^T in place.
 *
 * Given:    n          parameter count
 *           C          symmetric matrix, both triangles as loaded
 * Returned: C          strict lower triangle replaced by the factor's
 *                      off-diagonal values (columns 1 to i - 1 only when
 *                      pass i fails); upper triangle unchanged
 *           L          the lower-triangular factor; all zero on entry and
 *                      left untouched on failure
 *           errorFlag  0 on success, -1 when a diagonal sum is not > 0
 * Notes:    a diagonal sum that is zero, negative or not a number fails
 *           the factorization; the caller tells the user.
 */
void CholDec(std::int32_t n, ParamMatrix& C, ParamMatrix& L, std::int32_t& errorFlag);
