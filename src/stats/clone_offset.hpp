// Clone offsets, their squared distance and the distance code.
#pragma once

#include <cstdint>

#include "common/real.hpp"
#include "stats/gaussian_source.hpp"

/*
 * CloneOffset: the offset vector of clone k.
 *
 * Given:    k   clone index; 0 is the nominal orbit
 *           n   parameter count: the size of L, z and d
 *           L   lower-triangular Cholesky factor (entries on and below
 *               the diagonal read)
 * Given and returned:
 *           g   the generator; k > 0 draws n deviates from it
 * Returned: z   for k > 0, n fresh standard normal deviates from
 *               GaussianSource; clone 0 draws nothing and leaves z as it was
 *           d   d(i) = sum over j = 1..i of z(j) * L(i, j); all zero for k = 0
 * Notes:    all n deviates are drawn before any offset is formed.
 */
void CloneOffset(Generator& g, std::int64_t k, std::int32_t n, const ParamMatrix& L,
                 ParamVector& z, ParamVector& d);

/*
 * QuadraticForm: x^T * N * x.
 *
 * Given:   n   parameter count: the size of N and x
 *          N   square matrix (the normal matrix)
 *          x   vector
 * Returns: the quadratic form.
 * Notes:   t = sum_i w(i) * x(i) with the row sums
 *          w(i) = sum_j N(i, j) * x(j), every sum ascending; no scratch
 *          storage.
 */
Real QuadraticForm(std::int32_t n, const ParamMatrix& N, const ParamVector& x);

/*
 * DistanceCode: the six-digit code of squared distance t.
 *
 * Given:   n  parameter count, 1 or more
 *          t  squared distance
 * Returns: the code c3 * 10000 + c2 * 100 + c1, from 99 to 990099.
 * Notes:
 *  1. q = (100 * t) / n, the squared distance per parameter in percent;
 *     v = LowWordOfNearest(q), and negative v counts as 0.
 *  2. The bands of v, each component limited to 99:
 *       v <= 99:        c3 = 0,        c2 = 99,      c1 = v
 *       100 to 199:     c3 = 0,        c2 = 199 - v, c1 = 99
 *       200 to 299:     c3 = v - 199,  c2 = 0,       c1 = 99
 *       300 to 399:     c3 = 99,       c2 = 0,       c1 = 399 - v
 *       400 and above:  c3 = 99,       c2 = 0,       c1 = 0
 *     so v = 299 gives c3 = 100, limited to 99.
 */
std::int32_t DistanceCode(std::int32_t n, Real t);
