// The line of variations of constructed covariances, the spacing of its
// points, the normal law's functions, and the weights of a widened cloud.

#include "stats/line_of_variations.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "stats/gaussian_source.hpp"
#include "stats/keyed_source.hpp"

namespace {

// C = S U diag(lambda) U^T S for the equinoctial scaling of a = 2 (S =
// 2, 1, 1, 1, 1, 360), U turning the axes 1 and 6 by theta, lambda given.
ParamMatrix Constructed(Real theta, const Real lambda[6]) {
    const Real s[7] = {0.0L, 2.0L, 1.0L, 1.0L, 1.0L, 1.0L, 360.0L};
    Real u[7][7] = {};
    for (int i = 1; i <= 6; ++i) {
        u[i][i] = 1.0L;
    }
    u[1][1] = std::cos(theta);
    u[6][1] = std::sin(theta);
    u[1][6] = -std::sin(theta);
    u[6][6] = std::cos(theta);
    ParamMatrix c = MakeParamMatrix(6);
    for (int r = 1; r <= 6; ++r) {
        for (int col = 1; col <= 6; ++col) {
            Real sum = 0.0L;
            for (int k = 1; k <= 6; ++k) {
                sum += u[r][k] * lambda[k - 1] * u[col][k];
            }
            c(r, col) = s[r] * sum * s[col];
        }
    }
    return c;
}

const SixElements kEquinoctial = {2.0L, 0.1L, 0.05L, 0.01L, 0.02L, 120.0L};

TEST(LineOfVariations, AnElongatedRegionGivesItsPrincipalAxis) {
    // The largest eigenvalue's axis (cos 0.3, 0, 0, 0, 0, sin 0.3) in the
    // scaled space: one sigma along the line is sqrt(lambda1) S v1.
    const Real lambda[6] = {4e-10L, 1e-14L, 2e-14L, 3e-14L, 4e-14L, 2e-12L};
    const ParamVector s = LovScaling(ElementSet::kEquinoctial, kEquinoctial, 6, 0.01720209895L);
    const LovLine line = LineOfVariations(6, Constructed(0.3L, lambda), s);
    ASSERT_TRUE(line.found);
    EXPECT_LE(std::fabs(line.lambda1 / 4e-10L - 1.0L), 1e-15L);
    EXPECT_LE(std::fabs(line.lambda2 / 2e-12L - 1.0L), 1e-12L);
    const Real root = 2e-5L;  // sqrt(4e-10)
    const Real want[6] = {root * 2.0L * std::cos(0.3L), 0.0L, 0.0L, 0.0L, 0.0L, root * 360.0L * std::sin(0.3L)};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_LE(std::fabs(line.direction(i) - want[i - 1]), 1e-13L * root * 360.0L) << i;
    }
    EXPECT_GE(line.lambda1 / line.lambda2, kLovLeastRatio);
}

TEST(LineOfVariations, ARegionWideInTwoDirectionsHasASmallRatio) {
    const Real lambda[6] = {4e-10L, 1e-14L, 2e-14L, 3e-14L, 4e-14L, 1e-10L};
    const LovLine line = LineOfVariations(6, Constructed(0.3L, lambda),
                                          LovScaling(ElementSet::kEquinoctial, kEquinoctial, 6, 0.01720209895L));
    ASSERT_TRUE(line.found);
    EXPECT_LE(std::fabs(line.lambda1 / line.lambda2 - 4.0L), 1e-12L);
    EXPECT_LT(line.lambda1 / line.lambda2, kLovLeastRatio);
}

TEST(LineOfVariations, TheScalingOfEachSet) {
    // The cometary Z = 2 pi q^(3/2) / (k sqrt(1 - e)): for q = 1 and
    // e = 0.75 one year of 2 pi / k days, doubled.
    const SixElements com = {1.0L, 0.75L, 10.0L, 20.0L, 30.0L, 2461000.5L};
    const ParamVector c = LovScaling(ElementSet::kCometary, com, 7, 0.01720209895L);
    const Real year = 2.0L * 3.14159265358979323846264338327950288L / 0.01720209895L;
    const Real want[7] = {1.0L, 1.0L, 180.0L, 360.0L, 360.0L, 2.0L * year, 1.0L};
    for (int i = 1; i <= 7; ++i) {
        EXPECT_LE(std::fabs(c(i) - want[i - 1]), 1e-15L * want[i - 1]) << i;
    }
    const SixElements car = {3.0L, 0.0L, 4.0L, 0.0L, 0.012L, 0.005L};
    const ParamVector r = LovScaling(ElementSet::kCartesian, car, 6, 0.01720209895L);
    EXPECT_EQ(r(1), 5.0L);
    EXPECT_EQ(r(3), 5.0L);
    EXPECT_LE(std::fabs(r(6) - 0.013L), 1e-18L);
    const ParamVector k = LovScaling(ElementSet::kKeplerian, {1.5L, 0.1L, 5.0L, 6.0L, 7.0L, 8.0L}, 6, 0.01720209895L);
    EXPECT_EQ(k(1), 1.5L);
    EXPECT_EQ(k(2), 1.0L);
    EXPECT_EQ(k(3), 180.0L);
    EXPECT_EQ(k(6), 360.0L);
}

TEST(NormalLaw, CdfAgainstHighPrecisionValues) {
    // Phi worked out with mpmath's ncdf at 30 digits.
    const struct {
        Real x, phi;
    } table[] = {
        {-7.0L, 1.279812543885835004384e-12L}, {-3.5L, 0.0002326290790355250363499L},
        {-3.0L, 0.001349898031630094526652L},  {-1.0L, 0.1586552539314570514148L},
        {0.3L, 0.6179114221889526373065L},     {2.9L, 0.9981341866996159620497L},
        {3.0L, 0.9986501019683699054733L},     {5.0L, 0.9999997133484281208061L},
    };
    for (const auto& row : table) {
        EXPECT_LE(std::fabs(NormalCdf(row.x) - row.phi), 4e-19L + 1e-17L * row.phi) << static_cast<double>(row.x);
        // The quantile moves by the table value's rounding over the density.
        const Real density = std::exp(-0.5L * row.x * row.x) / std::sqrt(2.0L * 3.14159265358979323846264338327950288L);
        EXPECT_LE(std::fabs(NormalQuantile(row.phi) - row.x), 1e-16L + 1e-19L / density) << static_cast<double>(row.x);
    }
}

TEST(LineOfVariations, EverySegmentCarriesTheSameProbability) {
    // Phi of consecutive points, by the C library's erfc (a computation of
    // its own), differ by the same share of Phi(smax) - Phi(-smax); the
    // ends lie half a share inside.
    const auto phi = [](Real x) { return 0.5L * std::erfc(-x / std::sqrt(2.0L)); };
    for (const auto& [count, smax] : {std::pair<int, Real>{7, 5.0L}, {40, 3.0L}, {1, 5.0L}, {25, 8.0L}}) {
        const Real share = (phi(smax) - phi(-smax)) / count;
        Real before = phi(-smax) - 0.5L * share;
        for (int j = 1; j <= count; ++j) {
            const Real here = phi(LovSigma(j, count, smax));
            EXPECT_LE(std::fabs(here - before - share), 1e-15L) << count << " " << j;
            before = here;
        }
        EXPECT_LE(std::fabs(phi(smax) - before - 0.5L * share), 1e-15L) << count;
    }
    EXPECT_EQ(LovSigma(1, 1, 5.0L), 0.0L);
}

// The density of N(0, C) at d, C diagonal.
Real Density(const Real c[6], const Real d[6]) {
    Real det = 1.0L, d2 = 0.0L;
    for (int i = 0; i < 6; ++i) {
        det *= c[i];
        d2 += d[i] * d[i] / c[i];
    }
    return std::exp(-0.5L * d2) / std::sqrt(std::pow(2.0L * 3.14159265358979323846264338327950288L, 6) * det);
}

TEST(WidenedCloud, TheWeightIsTheRatioOfTheTwoDensities) {
    const Real c[6] = {1e-10L, 4e-12L, 9e-12L, 1e-14L, 2.5e-13L, 1e-8L};
    for (const Real K : {1.0L, 1.5L, 3.0L}) {
        Real wide[6], d[6], d2 = 0.0L;
        for (int i = 0; i < 6; ++i) {
            wide[i] = K * K * c[i];
            d[i] = (0.4L * i - 1.1L) * std::sqrt(c[i]);
            d2 += d[i] * d[i] / c[i];
        }
        const Real direct = Density(c, d) / Density(wide, d);
        EXPECT_LE(std::fabs(WidenedWeight(6, d2, K) / direct - 1.0L), 1e-15L) << static_cast<double>(K);
    }
}

TEST(WidenedCloud, WeightedMomentsOfAWideCloudAreTheOrbits) {
    // 10^5 clones of N(0, K^2 C), C with unit variances and correlations
    // 0.5 between neighbours, K = 2: the weighted mean and covariance
    // against 0 and C, each within 5 of its standard errors (the weights'
    // second moment (K^2 / sqrt(2K^2 - 1))^n times the moment under the
    // law of variance C / (2 - 1/K^2)).
    constexpr int n = 6;
    constexpr std::int64_t count = 100000;
    const Real K = 2.0L;
    ParamMatrix c = MakeParamMatrix(n);
    for (int i = 1; i <= n; ++i) {
        c(i, i) = 1.0L;
        if (i > 1) {
            c(i, i - 1) = c(i - 1, i) = 0.5L;
        }
    }
    // Its Cholesky factor, by hand for this band.
    ParamMatrix l = MakeParamMatrix(n);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= i; ++j) {
            Real sum = c(i, j);
            for (int k = 1; k < j; ++k) {
                sum -= l(i, k) * l(j, k);
            }
            l(i, j) = i == j ? std::sqrt(sum) : sum / l(j, j);
        }
    }
    Generator g{};
    g.keyed = true;
    SeedKeyedSource(g.keyedState, 20270104u, 1u);
    Real weights = 0.0L, mean[n + 1] = {}, cov[n + 1][n + 1] = {};
    for (std::int64_t k = 0; k < count; ++k) {
        Real z[n + 1], x[n + 1] = {};
        for (int i = 1; i <= n; ++i) {
            z[i] = GaussianSource(g, 1.0L);
        }
        Real d2 = 0.0L;  // of x = K L z under C: K^2 z^T z
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= i; ++j) {
                x[i] += K * l(i, j) * z[j];
            }
            d2 += K * K * z[i] * z[i];
        }
        const Real w = WidenedWeight(n, d2, K);
        weights += w;
        for (int i = 1; i <= n; ++i) {
            mean[i] += w * x[i];
            for (int j = 1; j <= n; ++j) {
                cov[i][j] += w * x[i] * x[j];
            }
        }
    }
    const Real second = std::pow(K * K / std::sqrt(2.0L * K * K - 1.0L), n);
    const Real rho = 1.0L / (2.0L - 1.0L / (K * K));
    EXPECT_LE(std::fabs(weights / count - 1.0L), 5.0L * std::sqrt((second - 1.0L) / count));
    EXPECT_LE(std::fabs(WidenedWeightSpread(n, K) / (second - 1.0L) - 1.0L), 1e-15L);
    for (int i = 1; i <= n; ++i) {
        EXPECT_LE(std::fabs(mean[i] / weights), 5.0L * std::sqrt(second * rho / count)) << i;
        EXPECT_LE(std::fabs(WidenedMeanSpread(n, K, c(i, i)) / (second * rho) - 1.0L), 1e-15L);
        for (int j = 1; j <= n; ++j) {
            const Real cij = c(i, j);
            const Real spread = rho * rho * (c(i, i) * c(j, j) + 2.0L * cij * cij) - 2.0L * rho * cij * cij + cij * cij;
            EXPECT_LE(std::fabs(cov[i][j] / weights - cij), 5.0L * std::sqrt(second * spread / count)) << i << j;
            EXPECT_LE(std::fabs(WidenedCovarianceSpread(n, K, c(i, i), c(j, j), cij) - second * spread),
                      1e-15L * second * spread);
        }
    }
}

}  // namespace
