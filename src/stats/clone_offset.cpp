// Clone offsets, their squared distance and the distance code.
#include "stats/clone_offset.hpp"

#include <cassert>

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
    // 2. Correlate them with the factor (nothing for clone 0).  Each sum
    //    runs in a local, so that no store to d is read back in the next
    //    step, and rows go three at a time, each z(j) loaded once for
    //    their three products: each row's sum keeps its own ascending j.
    if (k == 0) {
        for (std::int32_t i = 1; i <= n; ++i) {
            d(i) = 0.0L;
        }
        return;
    }
    std::int32_t i = 1;
    for (; i + 2 <= n; i += 3) {
        Real s0 = 0.0L;
        Real s1 = 0.0L;
        Real s2 = 0.0L;
        for (std::int32_t j = 1; j <= i; ++j) {
            const Real zj = z(j);
            s0 = zj * L(i, j) + s0;
            s1 = zj * L(i + 1, j) + s1;
            s2 = zj * L(i + 2, j) + s2;
        }
        const Real next = z(i + 1);
        s1 = next * L(i + 1, i + 1) + s1;
        s2 = next * L(i + 2, i + 1) + s2;
        s2 = z(i + 2) * L(i + 2, i + 2) + s2;
        d(i) = s0;
        d(i + 1) = s1;
        d(i + 2) = s2;
    }
    for (; i <= n; ++i) {
        Real sum = 0.0L;
        for (std::int32_t j = 1; j <= i; ++j) {
            sum = z(j) * L(i, j) + sum;
        }
        d(i) = sum;
    }
}

// QuadraticForm, how: every sum ascends and adds the product to the
// running value.  Each row sum w(i) depends on no other, so t takes
// w(i) * x(i) as soon as w(i) is formed: the same operations in the same
// order as forming every w(i) first, without a scratch vector.  Rows are
// summed three at a time, so that each x(j) is loaded once for three
// products (an 80-bit load is slow) and three sums advance side by side.
Real QuadraticForm(std::int32_t n, const ParamMatrix& N, const ParamVector& x) {
    assert(N.n == n && x.n == n);
    Real t = 0.0L;
    std::int32_t i = 1;
    for (; i + 2 <= n; i += 3) {
        Real w0 = 0.0L;
        Real w1 = 0.0L;
        Real w2 = 0.0L;
        for (std::int32_t j = 1; j <= n; ++j) {
            const Real xj = x(j);
            w0 = N(i, j) * xj + w0;
            w1 = N(i + 1, j) * xj + w1;
            w2 = N(i + 2, j) * xj + w2;
        }
        t = w0 * x(i) + t;
        t = w1 * x(i + 1) + t;
        t = w2 * x(i + 2) + t;
    }
    for (; i <= n; ++i) {
        Real wi = 0.0L;
        for (std::int32_t j = 1; j <= n; ++j) {
            wi = N(i, j) * x(j) + wi;
        }
        t = wi * x(i) + t;
    }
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
