// Clone offsets, their squared distance and the distance code.
#pragma once

#include <cstdint>

#include "common/real.hpp"

/*
 * CloneOffset: the offset vector of clone k.
 *
 * Given:    k   clone index (0 is the nominal orbit and draws nothing)
 *           n   parameter count
 *           L   lower-triangular Cholesky factor
 * Returned: z   the clone's n standard normal deviates (k > 0)
 *           d   the offsets L * z (all zero for k = 0)
 */
void CloneOffset(std::int64_t k, std::int32_t n, const ParamMatrix& L, ParamVector& z,
                 ParamVector& d);

// x^T * N * x: row sums first, then the dot product.
Real QuadraticForm(std::int32_t n, const ParamMatrix& N, const ParamVector& x);

// The six-digit distance code (99 to 990099) of squared distance t.
void DistanceCode(std::int32_t n, Real t, std::int32_t& code);
