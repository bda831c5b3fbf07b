// Cholesky factorization of the covariance matrix.
#pragma once

#include <cstdint>

#include "common/real.hpp"

/*
 * CholDec: factor C = L * L^T in place.
 *
 * Given:    n          parameter count
 *           C          symmetric matrix; its strict lower triangle is
 *                      overwritten with the factor's off-diagonal values
 * Returned: L          the lower-triangular factor (all zero on entry)
 *           errorFlag  0 on success, -1 when a diagonal sum is not > 0
 * Notes:    on failure "CholDec Failes!" and a line end go to the console
 *           and L is left untouched.
 */
void CholDec(std::int32_t n, ParamMatrix& C, ParamMatrix& L, std::int32_t& errorFlag);
