// Cholesky factorization of the covariance matrix.
#include "stats/cholesky.hpp"

#include <cassert>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

/*
 * CholDec, how:
 *  1. The work runs on a copy W of C: its upper triangle supplies the
 *     loaded values, its strict lower triangle collects the factor, and
 *     the factor's diagonal is kept in a working vector p.  Only a
 *     factorization that succeeds hands W back as C and fills L.
 *  2. The subtractions run with k descending; this order fixes the
 *     rounding of every entry.
 */
std::int32_t CholDec(std::int32_t n, ParamMatrix& C, ParamMatrix& L) {
    assert(C.n == n && L.n == n);
    ParamMatrix W = C;
    // Working diagonal p(0..n), zero-filled.
    std::vector<Real> p(static_cast<std::size_t>(n) + 1, 0.0L);

    // Pass i builds column i of the factor.
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = i; j <= n; ++j) {
            // 1. Start from the loaded value in the upper triangle.
            Real s = W(i, j);
            // 2. Subtract the products of earlier factor columns, k descending.
            for (std::int32_t k = i - 1; k >= 1; --k) {
                s = s - W(i, k) * W(j, k);
            }
            if (j == i) {
                // 3. The diagonal sum must be positive (a NaN fails too).
                if (!(s > 0.0L)) {
                    return -1;
                }
                p[static_cast<std::size_t>(i)] = std::sqrt(s);
            } else {
                // 4. Off-diagonal factor value into the strict lower triangle.
                W(j, i) = s / p[static_cast<std::size_t>(i)];
            }
        }
    }

    // Copy the factor into L; entries above the diagonal stay zero.
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = 1; j <= i; ++j) {
            L(i, j) = (j == i) ? p[static_cast<std::size_t>(i)] : W(i, j);
        }
    }
    C = std::move(W);
    return 0;
}
