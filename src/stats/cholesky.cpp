// Cholesky factorization of the covariance matrix.
#include "stats/cholesky.hpp"

#include <cmath>
#include <cstddef>
#include <vector>

/*
 * CholDec, how:
 *  1. The upper triangle supplies the loaded values, the strict lower
 *     triangle collects the factor, and the factor's diagonal is kept in a
 *     working vector p until the final copy into L.
 *  2. The subtractions run with k descending; this order fixes the
 *     rounding of every entry.
 */
void CholDec(std::int32_t n, ParamMatrix& C, ParamMatrix& L, std::int32_t& errorFlag) {
    // Working diagonal p(0..n), zero-filled.
    std::vector<Real> p(static_cast<std::size_t>(n) + 1, 0.0L);

    errorFlag = 0;

    // Pass i builds column i of the factor.
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = i; j <= n; ++j) {
            // 1. Start from the loaded value in the upper triangle.
            Real s = C(i, j);
            // 2. Subtract the products of earlier factor columns, k descending.
            for (std::int32_t k = i - 1; k >= 1; --k) {
                s = s - C(i, k) * C(j, k);
            }
            if (j == i) {
                // 3. The diagonal sum must be positive (a NaN fails too).
                if (!(s > 0.0L)) {
                    errorFlag = -1;
                    return;
                }
                p[static_cast<std::size_t>(i)] = std::sqrt(s);
            } else {
                // 4. Off-diagonal factor value into the strict lower triangle.
                C(j, i) = s / p[static_cast<std::size_t>(i)];
            }
        }
    }

    // Copy the factor into L; entries above the diagonal stay zero.
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = 1; j <= i; ++j) {
            L(i, j) = (j == i) ? p[static_cast<std::size_t>(i)] : C(i, j);
        }
    }
}
