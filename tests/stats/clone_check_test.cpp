// The check's statistics: the chi-square law it tests against, and the
// rows of weighted points that carry the covariance or do not.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

TEST(CloneCheckStart, RefusesACovarianceWithANegativeEigenvalue) {
    ParamMatrix C = DyadicCovariance();
    C(6, 6) -= 10.0L;
    CloneCheck check;
    EXPECT_FALSE(CloneCheckStart(6, C, C, check));
}

}  // namespace
