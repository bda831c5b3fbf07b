// The check's statistics: the chi-square law it tests against, and the
// rows of weighted points that carry the covariance or do not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "stats/cholesky.hpp"
#include "stats/clone_check.hpp"
#include "stats/dyadic_factor.hpp"
#include "stats/sigma_points.hpp"
#include "support/real_bits.hpp"

namespace {

// The chi-square CDF against closed forms written out for each count of
// degrees of freedom (odd ones through erf), and its values at 0 and
// below.
TEST(ChiSquareCdf, MatchesTheClosedForms) {
    const Real pi = std::acos(-1.0L);
    for (const Real x : {0.01L, 0.5L, 1.0L, 3.0L, 6.0L, 9.0L, 20.0L, 60.0L}) {
        const Real h = x / 2.0L;
        const Real e = std::exp(-h);
        const Real r = std::sqrt(2.0L * x / pi) * e;
        const Real erfPart = std::erf(std::sqrt(h));
        EXPECT_REAL_NEAR(ChiSquareCdf(1, x), erfPart, 1e-17L);
        EXPECT_REAL_NEAR(ChiSquareCdf(2, x), 1.0L - e, 1e-17L);
        EXPECT_REAL_NEAR(ChiSquareCdf(3, x), erfPart - r, 1e-17L);
        EXPECT_REAL_NEAR(ChiSquareCdf(5, x), erfPart - r * (1.0L + x / 3.0L), 1e-17L);
        EXPECT_REAL_NEAR(ChiSquareCdf(6, x), 1.0L - e * (1.0L + h + h * h / 2.0L), 1e-17L);
        EXPECT_REAL_NEAR(ChiSquareCdf(9, x),
                         erfPart - r * (1.0L + x / 3.0L + x * x / 15.0L + x * x * x / 105.0L), 1e-16L);
    }
    // The median of chi-square with 6 degrees of freedom is 5.348121.
    EXPECT_REAL_NEAR(ChiSquareCdf(6, 5.348121L), 0.5L, 1e-6L);
    EXPECT_EQ(ChiSquareCdf(6, 0.0L), 0.0L);
    EXPECT_EQ(ChiSquareCdf(7, -1.0L), 0.0L);
}

ParamMatrix DyadicCovariance() {
    ParamMatrix C = MakeParamMatrix(6);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c)
            for (int k = 1; k <= 6; ++k) C(r, c) += kDyadicFactor[r][k] * kDyadicFactor[c][k];
    return C;
}

// The weighted rows of a check fed the sigma points of a covariance, with
// a given factor on their spread.
std::vector<CheckRow> SigmaRows(Real spread) {
    const ParamMatrix C = DyadicCovariance();
    ParamMatrix work = C;
    ParamMatrix L = MakeParamMatrix(6);
    EXPECT_EQ(CholDec(6, work, L), 0);
    CloneCheck check;
    EXPECT_TRUE(CloneCheckStart(6, C, C, check));
    const SigmaWeights w = SigmaPointWeights(6, {1e-3L, 2.0L, 0.0L});
    ParamVector d = MakeParamVector(6);
    const ParamVector margins = MakeParamVector(6);
    for (std::int64_t k = 0; k <= 12; ++k) {
        SigmaOffset(k, 6, L, w.scale * spread, d);
        CloneCheckWeighted(check, d, margins, k == 0 ? w.meanCentre : w.other, k == 0 ? w.covCentre : w.other);
    }
    return CloneCheckRows(check, {"", "a", "h", "k", "p", "q", "lambda"});
}

const CheckRow& RowNamed(const std::vector<CheckRow>& rows, const std::string& start) {
    for (const CheckRow& row : rows) {
        if (row.quantity.starts_with(start)) return row;
    }
    static const CheckRow none;
    ADD_FAILURE() << "no row " << start;
    return none;
}
// The rows must outlive the reference: a temporary table is refused.
const CheckRow& RowNamed(std::vector<CheckRow>&& rows, const std::string& start) = delete;

TEST(CloneCheckRows, SigmaPointsHoldAndASpreadOneInAMillionOffFails) {
    const std::vector<CheckRow> good = SigmaRows(1.0L);
    EXPECT_EQ(RowNamed(good, "sum of the mean weights").verdict, Verdict::kHolds);
    EXPECT_EQ(RowNamed(good, "weighted mean").verdict, Verdict::kHolds);
    const CheckRow& cov = RowNamed(good, "weighted covariance");
    EXPECT_EQ(cov.verdict, Verdict::kHolds);
    EXPECT_LE(std::fabs(cov.found), 1e-15L);
    // A spread 1e-6 too wide moves the covariance by 2e-6 relative.
    const std::vector<CheckRow> wideRows = SigmaRows(1.000001L);
    const CheckRow& wide = RowNamed(wideRows, "weighted covariance");
    EXPECT_EQ(wide.verdict, Verdict::kFails);
    EXPECT_REAL_NEAR(wide.found, 2e-6L, 1e-8L);
}

// Monte Carlo clones against a unit covariance, 37 of them: the check
// adds them in batches (37 leaves a part batch, and a part of the groups
// of four it whitens by), so every row must still count each clone once.
// The means and variances are the sums worked out here in the same
// order, to the bit; the eigenvalues those of the sample covariance (the
// whitening of a unit covariance turns no lengths); the
// Kolmogorov-Smirnov distance the exact one of the 37 values to within
// the histogram's bin.
TEST(CloneCheckRows, EveryCloneOfAPartBatchCounts) {
    constexpr int kClones = 37;
    const ParamMatrix unit = [] {
        ParamMatrix m = MakeParamMatrix(6);
        for (int i = 1; i <= 6; ++i) m(i, i) = 1.0L;
        return m;
    }();
    CloneCheck check;
    ASSERT_TRUE(CloneCheckStart(6, unit, unit, check));
    std::vector<ParamVector> clones(kClones, MakeParamVector(6));
    for (std::size_t k = 0; k < clones.size(); ++k) {
        for (int i = 1; i <= 6; ++i) {
            clones[k](i) = std::sin(1.7L * static_cast<Real>(k) * i + 0.3L * i) * (1.0L + 0.1L * i);
        }
        CloneCheckSample(check, clones[k]);
    }
    const std::vector<CheckRow> rows = CloneCheckRows(check, {"", "a", "h", "k", "p", "q", "lambda"});
    const Real N = kClones;
    const std::string names[] = {"", "a", "h", "k", "p", "q", "lambda"};
    Eigen::Matrix<Real, 6, 6> covariance = Eigen::Matrix<Real, 6, 6>::Zero();
    for (int i = 1; i <= 6; ++i) {
        Real sum = 0.0L;
        Real squares = 0.0L;
        for (const ParamVector& d : clones) {
            sum += d(i);
            squares += d(i) * d(i);
        }
        const Real mean = sum / N;
        EXPECT_SAME_REAL(RowNamed(rows, "mean " + names[i] + " ").found, mean, names[i]);
        EXPECT_SAME_REAL(RowNamed(rows, "variance " + names[i] + " ").found, (squares - N * mean * mean) / (N - 1.0L),
                         names[i]);
        for (int j = 1; j <= 6; ++j) {
            Real meanJ = 0.0L;
            for (const ParamVector& d : clones) meanJ += d(j) / N;
            for (const ParamVector& d : clones) covariance(i - 1, j - 1) += (d(i) - mean) * (d(j) - meanJ) / (N - 1.0L);
        }
    }
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<Real, 6, 6>> solver(covariance);
    const CheckRow& eigen = RowNamed(rows, "eigenvalues");
    EXPECT_REAL_NEAR(eigen.foundLow, solver.eigenvalues()(0), 1e-15L);
    EXPECT_REAL_NEAR(eigen.foundHigh, solver.eigenvalues()(5), 1e-15L);
    std::vector<Real> u;
    for (const ParamVector& d : clones) {
        Real length = 0.0L;
        for (int i = 1; i <= 6; ++i) length += d(i) * d(i);
        u.push_back(ChiSquareCdf(6, length));
    }
    std::sort(u.begin(), u.end());
    Real distance = 0.0L;
    for (std::size_t k = 0; k < u.size(); ++k) {
        const Real below = static_cast<Real>(k);
        distance = std::max({distance, (below + 1.0L) / N - u[k], u[k] - below / N});
    }
    EXPECT_REAL_NEAR(RowNamed(rows, "Kolmogorov").found, distance, 1.0L / kKsBins + 1e-15L);
}

TEST(CloneCheckStart, RefusesACovarianceWithANegativeEigenvalue) {
    ParamMatrix C = DyadicCovariance();
    C(6, 6) -= 10.0L;
    CloneCheck check;
    EXPECT_FALSE(CloneCheckStart(6, C, C, check));
}

}  // namespace
