// Clone offsets, their squared distance and the distance code.
#include "stats/clone_offset.hpp"

#include <cassert>
#include <cstddef>
#include <vector>

#include "common/nearest_integer.hpp"

// CloneOffset, how: each sum runs over j ascending, the product formed
// first and then added to the running value.
void CloneOffset(Generator& g, std::int64_t k, std::int32_t n, const ParamMatrix& L,
                 ParamVector& z, ParamVector& d) {
    assert(L.n == n && z.n == n && d.n == n);
    // 1. The deviates of this clone.
    if (k > 0) {
        for (std::int32_t i = 1; i <= n; ++i) {
            z(i) = GaussianSource(g, 1.0L);
        }
    }
    // 2. Correlate them with the factor.
    for (std::int32_t i = 1; i <= n; ++i) {
        d(i) = 0.0L;
        if (k > 0) {
            for (std::int32_t j = 1; j <= i; ++j) {
                d(i) = z(j) * L(i, j) + d(i);
            }
        }
    }
}

// QuadraticForm, how: every sum ascends and adds the product to the
// running value; the row sums sit in a zero-filled scratch vector.
Real QuadraticForm(std::int32_t n, const ParamMatrix& N, const ParamVector& x) {
    assert(N.n == n && x.n == n);
    // 1. Scratch row sums w(0..n+1), zero-filled.
    std::vector<Real> w(static_cast<std::size_t>(n) + 2, 0.0L);
    // 2. Row sums.
    for (std::int32_t i = 1; i <= n; ++i) {
        Real& wi = w[static_cast<std::size_t>(i)];
        wi = 0.0L;
        for (std::int32_t j = 1; j <= n; ++j) {
            wi = N(i, j) * x(j) + wi;
        }
    }
    // 3. Dot product with x.
    Real t = 0.0L;
    for (std::int32_t i = 1; i <= n; ++i) {
        t = w[static_cast<std::size_t>(i)] * x(i) + t;
    }
    // 4. Done.
    return t;
}

std::int32_t DistanceCode(std::int32_t n, Real t) {
    assert(n >= 1);
    // 1. Percent of the squared distance per parameter.
    const Real q = (100.0L * t) / static_cast<Real>(n);
    // 2. Nearest integer's low word.
    std::int32_t v = LowWordOfNearest(q);
    // 3. Negative counts as 0.
    if (v < 0) {
        v = 0;
    }
    // 4. Components by band.
    std::int32_t c1 = 0;
    std::int32_t c2 = 0;
    std::int32_t c3 = 0;
    if (v <= 99) {
        c1 = v;
        c2 = 99;
        c3 = 0;
    } else if (v <= 199) {
        c1 = 99;
        c2 = 199 - v;
        c3 = 0;
    } else if (v <= 299) {
        c1 = 99;
        c2 = 0;
        c3 = v - 199;
    } else if (v <= 399) {
        c1 = 399 - v;
        c2 = 0;
        c3 = 99;
    } else {
        c1 = 0;
        c2 = 0;
        c3 = 99;
    }
    // 5. Two digits at most per component.
    if (c1 > 99) c1 = 99;
    if (c2 > 99) c2 = 99;
    if (c3 > 99) c3 = 99;
    // 6. Assemble.
    return c3 * 10000 + c2 * 100 + c1;
}
