// Whole clones from the real sources with the clock fixed: the offsets
// must carry the covariance they were factored from, and the squared
// distance under the inverse covariance must follow the chi-square law.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "stats/cholesky.hpp"
#include "stats/clone_offset.hpp"
#include "stats/gaussian_source.hpp"
#include "stats/uniform_source.hpp"
#include "system/clock.hpp"
#include "stats/dyadic_factor.hpp"
#include "support/real_bits.hpp"

namespace {

constexpr std::int32_t kN = 6;
constexpr int kClones = 20000;

// The shared dyadic factor: a factor applied with its indices swapped
// shows up at once.
constexpr const auto& kF = kDyadicFactor;

ParamMatrix ProductWithTranspose(bool transposeFirst) {
    ParamMatrix m = MakeParamMatrix(kN);
    for (int r = 1; r <= kN; ++r)
        for (int c = 1; c <= kN; ++c)
            for (int k = 1; k <= kN; ++k)
                m(r, c) += transposeFirst ? kF[k][r] * kF[k][c] : kF[r][k] * kF[c][k];
    return m;
}

// The inverse of F F^T, as G^T G with G = F^-1 by forward substitution.
ParamMatrix InverseCovariance() {
    Real G[7][7] = {};
    for (int c = 1; c <= kN; ++c) {
        for (int r = 1; r <= kN; ++r) {
            Real s = (r == c) ? 1.0L : 0.0L;
            for (int k = 1; k < r; ++k) s -= kF[r][k] * G[k][c];
            G[r][c] = s / kF[r][r];
        }
    }
    ParamMatrix N = MakeParamMatrix(kN);
    for (int r = 1; r <= kN; ++r)
        for (int c = 1; c <= kN; ++c)
            for (int k = 1; k <= kN; ++k) N(r, c) += G[k][r] * G[k][c];
    return N;
}

// Standard error of the sample covariance (1/N) sum d_i d_j of zero-mean
// normal offsets: Var(d_i d_j) = s_ii s_jj + s_ij^2 (Isserlis), so the
// mean of N such products has sqrt((s_ii s_jj + s_ij^2) / N).
Real StandardError(const ParamMatrix& C, int i, int j) {
    return std::sqrt((C(i, i) * C(j, j) + C(i, j) * C(i, j)) / kClones);
}

class CloneStatisticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        generator = Generator{};
        SeedUniformSource(generator.uniform, ClockSeconds({12, 34, 56, 789}));
    }
    Generator generator{};
};

TEST_F(CloneStatisticsTest, OffsetsCarryTheCovarianceAndDistancesAreChiSquare) {
    const ParamMatrix covariance = ProductWithTranspose(false);
    ParamMatrix C = covariance;
    ParamMatrix L = MakeParamMatrix(kN);
    ASSERT_EQ(CholDec(kN, C, L), 0);
    const ParamMatrix N = InverseCovariance();

    ParamVector z = MakeParamVector(kN);
    ParamVector d = MakeParamVector(kN);
    ParamMatrix sums = MakeParamMatrix(kN);
    int withinN = 0;
    Real tSum = 0.0L;
    for (std::int64_t k = 1; k <= kClones; ++k) {
        CloneOffset(generator, k, kN, L, z, d);
        for (int r = 1; r <= kN; ++r)
            for (int c = 1; c <= kN; ++c) sums(r, c) += d(r) * d(c);
        const Real t = QuadraticForm(kN, N, d);
        tSum += t;
        if (t <= kN) ++withinN;
    }

    // 1. The sample covariance within 5 standard errors, entry by entry.
    //    For 21 distinct entries a true deviation that large has a chance
    //    of about 21 * 6e-7; a swapped index order (covariance F^T F)
    //    misses by far more, as checked below.
    Real worstSwapped = 0.0L;
    const ParamMatrix swapped = ProductWithTranspose(true);
    for (int r = 1; r <= kN; ++r) {
        for (int c = r; c <= kN; ++c) {
            const Real se = StandardError(covariance, r, c);
            EXPECT_REAL_NEAR(sums(r, c) / kClones, covariance(r, c), 5.0L * se) << r << "," << c;
            worstSwapped = std::max(worstSwapped, std::fabs(swapped(r, c) - covariance(r, c)) / se);
        }
    }
    EXPECT_GT(worstSwapped, 20.0L);

    // 2. t = d^T C^-1 d is chi-square with 6 degrees of freedom, whose CDF
    //    at 6 is 1 - e^-3 (1 + 3 + 3^2 / 2) = 0.576810 (closed form for an
    //    even number of degrees of freedom).  The share of clones with
    //    t <= 6 has standard error sqrt(p (1 - p) / 20000) = 0.00349;
    //    allow 5 of them.  The mean of t is 6 with standard error
    //    sqrt(2 * 6 / 20000) = 0.0245; allow 5 of them too.
    const Real p = 1.0L - std::exp(-3.0L) * (1.0L + 3.0L + 4.5L);
    const Real shareSe = std::sqrt(p * (1.0L - p) / kClones);
    EXPECT_REAL_NEAR(static_cast<Real>(withinN) / kClones, p, 5.0L * shareSe);
    EXPECT_REAL_NEAR(tSum / kClones, 6.0L, 5.0L * std::sqrt(12.0L / kClones));
}

}  // namespace
