// Sigma points: the weights of the scaled unscented transform, and the
// points' weighted mean and covariance against the covariance they were
// made from, for every parameter count.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "stats/cholesky.hpp"
#include "stats/sigma_points.hpp"
#include "support/real_bits.hpp"

namespace {

// A covariance shaped like an orbit's: standard deviations from 1e-10 to
// 1e-6 and strong correlations (a correlation matrix G G^T normalised,
// with G lower-triangular and dense).
ParamMatrix OrbitLikeCovariance(std::int32_t n) {
    ParamMatrix g = MakeParamMatrix(n);
    for (std::int32_t r = 1; r <= n; ++r)
        for (std::int32_t c = 1; c <= r; ++c)
            g(r, c) = (r == c) ? 1.0L : static_cast<Real>(((r * 7 + c * 3) % 11) - 5) / 4.0L;
    ParamMatrix C = MakeParamMatrix(n);
    for (std::int32_t r = 1; r <= n; ++r)
        for (std::int32_t c = 1; c <= n; ++c)
            for (std::int32_t k = 1; k <= n; ++k) C(r, c) += g(r, k) * g(c, k);
    std::vector<Real> sigma(static_cast<std::size_t>(n) + 1);
    for (std::int32_t i = 1; i <= n; ++i)
        sigma[static_cast<std::size_t>(i)] = std::pow(10.0L, -10.0L + 4.0L * (i - 1) / (n - 1));
    ParamMatrix scaled = MakeParamMatrix(n);
    for (std::int32_t r = 1; r <= n; ++r)
        for (std::int32_t c = 1; c <= n; ++c)
            scaled(r, c) = C(r, c) / std::sqrt(C(r, r) * C(c, c)) * sigma[static_cast<std::size_t>(r)] *
                           sigma[static_cast<std::size_t>(c)];
    return scaled;
}

TEST(SigmaPointWeights, MatchTheScaledUnscentedTransform) {
    // n = 6, alpha = 1e-3, beta = 2, kappa = 0: lambda = 6e-6 - 6,
    // n + lambda = 6e-6, W0 = 1 - 1e6, W0c = W0 + 3 - 1e-6, Wi = 1e6 / 12.
    const SigmaWeights w = SigmaPointWeights(6, {1e-3L, 2.0L, 0.0L});
    EXPECT_REAL_NEAR(w.lambda, 6e-6L - 6.0L, 1e-15L);
    EXPECT_REAL_NEAR(w.scale, std::sqrt(6e-6L), 1e-18L);
    EXPECT_REAL_NEAR(w.meanCentre, 1.0L - 1e6L, 1e-8L);
    EXPECT_REAL_NEAR(w.covCentre, 1.0L - 1e6L + 3.0L - 1e-6L, 1e-8L);
    EXPECT_REAL_NEAR(w.other, 1e6L / 12.0L, 1e-9L);
    // The defaults 1, 0, 0: lambda = 0, no weight on the mean point.
    const SigmaWeights plain = SigmaPointWeights(7, {});
    EXPECT_EQ(plain.lambda, 0.0L);
    EXPECT_EQ(plain.meanCentre, 0.0L);
    EXPECT_EQ(plain.covCentre, 0.0L);
    EXPECT_EQ(plain.other, 1.0L / 14.0L);
    EXPECT_EQ(plain.scale, std::sqrt(7.0L));
    // The spread must be above 0.
    EXPECT_TRUE(SigmaSpreadValid(6, {1.0L, 0.0L, -5.5L}));
    EXPECT_FALSE(SigmaSpreadValid(6, {1.0L, 0.0L, -6.0L}));
    EXPECT_FALSE(SigmaSpreadValid(9, {0.0L, 0.0L, 0.0L}));
}

// For n = 6 to 9 and several alpha, beta, kappa: the weights sum to 1, the
// weighted mean of the points is the orbit's, and their weighted
// covariance is the covariance, both to 1e-10 relative (a mean against
// the standard deviation, an entry against sqrt(C_ii C_jj)).
TEST(SigmaOffset, PointsReproduceTheMeanAndCovariance) {
    const SigmaParameters parameterSets[] = {{1.0L, 0.0L, 0.0L}, {1e-3L, 2.0L, 0.0L}, {0.5L, 2.0L, 1.0L},
                                             {1.0L, 0.0L, -3.0L}};
    for (std::int32_t n = 6; n <= 9; ++n) {
        const ParamMatrix covariance = OrbitLikeCovariance(n);
        ParamMatrix work = covariance;
        ParamMatrix L = MakeParamMatrix(n);
        ASSERT_EQ(CholDec(n, work, L), 0) << n;
        for (const SigmaParameters& parameters : parameterSets) {
            SCOPED_TRACE(testing::Message() << "n " << n << " alpha " << static_cast<double>(parameters.alpha)
                                            << " kappa " << static_cast<double>(parameters.kappa));
            const SigmaWeights w = SigmaPointWeights(n, parameters);
            std::vector<ParamVector> points;
            Real weightSum = 0.0L;
            ParamVector mean = MakeParamVector(n);
            for (std::int64_t k = 0; k <= 2 * n; ++k) {
                ParamVector d = MakeParamVector(n);
                SigmaOffset(k, n, L, w.scale, d);
                const Real wm = k == 0 ? w.meanCentre : w.other;
                weightSum += wm;
                for (std::int32_t i = 1; i <= n; ++i) mean(i) += wm * d(i);
                points.push_back(d);
            }
            EXPECT_REAL_NEAR(weightSum, 1.0L, 1e-10L);
            ParamMatrix found = MakeParamMatrix(n);
            for (std::int64_t k = 0; k <= 2 * n; ++k) {
                const Real wc = k == 0 ? w.covCentre : w.other;
                const ParamVector& d = points[static_cast<std::size_t>(k)];
                for (std::int32_t r = 1; r <= n; ++r)
                    for (std::int32_t c = 1; c <= n; ++c)
                        found(r, c) += wc * (d(r) - mean(r)) * (d(c) - mean(c));
            }
            Real worstMean = 0.0L;
            Real worstCov = 0.0L;
            for (std::int32_t r = 1; r <= n; ++r) {
                worstMean = std::max(worstMean, std::fabs(mean(r)) / std::sqrt(covariance(r, r)));
                for (std::int32_t c = 1; c <= n; ++c)
                    worstCov = std::max(worstCov, std::fabs(found(r, c) - covariance(r, c)) /
                                                      std::sqrt(covariance(r, r) * covariance(c, c)));
            }
            EXPECT_LE(worstMean, 1e-10L);
            EXPECT_LE(worstCov, 1e-10L);
        }
    }
}

TEST(SigmaOffset, PointsRunAlongTheColumnsBothWays) {
    // L with distinct entries: point k is +scale column k, point n + k its
    // negative; 0 and indices beyond 2n are the mean.
    const std::int32_t n = 6;
    ParamMatrix L = MakeParamMatrix(n);
    for (std::int32_t r = 1; r <= n; ++r)
        for (std::int32_t c = 1; c <= r; ++c) L(r, c) = static_cast<Real>(10 * r + c);
    ParamVector d = MakeParamVector(n);
    for (std::int64_t k = 0; k <= 2 * n + 1; ++k) {
        SigmaOffset(k, n, L, 2.0L, d);
        for (std::int32_t i = 1; i <= n; ++i) {
            Real expected = 0.0L;
            if (k >= 1 && k <= n) expected = 2.0L * L(i, static_cast<std::int32_t>(k));
            if (k > n && k <= 2 * n) expected = -2.0L * L(i, static_cast<std::int32_t>(k - n));
            EXPECT_EQ(d(i), expected) << k << "," << i;
        }
    }
}


// SigmaMomentsError against hand values: two parameters, C = diag(4, 9)
// (sigma 2 and 3), the points of ALPHA 1, KAPPA 0 (scale sqrt(2), weights
// 0 and 1/4) at +-sqrt(2) sigma along each axis.  Exact points miss
// nothing; a point moved by 0.3 in parameter 2 moves the mean by 0.3/4 =
// 0.075, 0.025 sigma; covariance weights 1 % too large miss C by 1 %.
TEST(SigmaMomentsError, AgainstHandValues) {
    ParamMatrix C = MakeParamMatrix(2);
    C(1, 1) = 4.0L;
    C(2, 2) = 9.0L;
    const Real s = std::sqrt(2.0L);
    std::vector<ParamVector> points(5, MakeParamVector(2));
    points[1](1) = 2.0L * s;
    points[2](2) = 3.0L * s;
    points[3](1) = -2.0L * s;
    points[4](2) = -3.0L * s;
    const std::vector<Real> w = {0.0L, 0.25L, 0.25L, 0.25L, 0.25L};
    const SigmaMomentErrors exact = SigmaMomentsError(2, C, points, w, w);
    EXPECT_LT(exact.mean, 1e-18L);
    EXPECT_LT(exact.covariance, 1e-18L);
    EXPECT_TRUE(SigmaMomentsHold(exact));

    std::vector<ParamVector> moved = points;
    moved[2](2) += 0.3L;
    const SigmaMomentErrors shifted = SigmaMomentsError(2, C, moved, w, w);
    EXPECT_NEAR(static_cast<double>(shifted.mean), 0.025, 1e-15);
    // The variance of parameter 2 about m = 0.075: the two moved-axis
    // points with weight 1/4, the two others (at 0 in it) with 1/4 each.
    const Real m = 0.075L;
    const Real var2 = 0.25L * ((3.0L * s + 0.3L - m) * (3.0L * s + 0.3L - m) + (-3.0L * s - m) * (-3.0L * s - m)) +
                      0.5L * m * m;
    EXPECT_NEAR(static_cast<double>(shifted.covariance), static_cast<double>(std::fabs(var2 - 9.0L) / 9.0L), 1e-15);

    const std::vector<Real> heavy = {0.0L, 0.2525L, 0.2525L, 0.2525L, 0.2525L};
    const SigmaMomentErrors large = SigmaMomentsError(2, C, points, w, heavy);
    EXPECT_NEAR(static_cast<double>(large.covariance), 0.01, 1e-15);
    // A parameter of no variance is left out, however its points lie.
    ParamMatrix flat = C;
    flat(2, 2) = 0.0L;
    const SigmaMomentErrors unscaled = SigmaMomentsError(2, flat, moved, w, w);
    EXPECT_LT(unscaled.mean, 1e-18L);
    EXPECT_NEAR(static_cast<double>(unscaled.covariance), 0.0, 1e-18);

    EXPECT_FALSE(SigmaMomentsHold({0.0L, 0.0101L}));
    EXPECT_FALSE(SigmaMomentsHold({0.11L, 0.0L}));
    EXPECT_TRUE(SigmaMomentsHold({0.1L, 0.01L}));
}

}  // namespace
