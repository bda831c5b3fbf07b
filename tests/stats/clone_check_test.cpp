// The check's statistics: the chi-square law it tests against, and the
// rows of weighted points that carry the covariance or do not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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
// a given factor on their spread; the weights as given, or each through
// a double (as the companion table's texts carry them), the centre's
// mean weight then moved by centreShift.
std::vector<CheckRow> SigmaRows(Real spread, Real alpha = 1e-3L, bool asTexts = false, Real centreShift = 0.0L) {
    const ParamMatrix C = DyadicCovariance();
    ParamMatrix work = C;
    ParamMatrix L = MakeParamMatrix(6);
    EXPECT_EQ(CholDec(6, work, L), 0);
    CloneCheck check;
    EXPECT_EQ(CloneCheckStart(6, C, C, check), CovarianceFit::kFits);
    const SigmaWeights w = SigmaPointWeights(6, {alpha, 2.0L, 0.0L});
    const auto text = [&](Real x) { return asTexts ? static_cast<Real>(static_cast<double>(x)) : x; };
    ParamVector d = MakeParamVector(6);
    const ParamVector margins = MakeParamVector(6);
    for (std::int64_t k = 0; k <= 12; ++k) {
        SigmaOffset(k, 6, L, w.scale * spread, d);
        CloneCheckWeighted(check, d, margins, k == 0 ? text(w.meanCentre) + centreShift : text(w.other),
                           k == 0 ? text(w.covCentre) : text(w.other));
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

// Weights with a small ALPHA are large (W0 = 1 - 1/ALPHA^2 about -1e10
// for 1e-5) and their texts, 17 digits or a double's shortest, miss them
// by up to 2^-52 of each: the sum of such weights holds, every row does;
// a centre weight moved by 1e-15 of the weights' sizes, beyond what any
// text of them moves, fails.
TEST(CloneCheckRows, WeightsOfASmallAlphaAsTextsHold) {
    for (const Real alpha : {1e-3L, 1e-4L, 1e-5L}) {
        SCOPED_TRACE(static_cast<double>(alpha));
        const std::vector<CheckRow> rows = SigmaRows(1.0L, alpha, true);
        for (const CheckRow& row : rows) {
            if (row.quantity.starts_with("nominal")) continue;  // no nominal record given
            EXPECT_EQ(row.verdict, Verdict::kHolds) << row.quantity << ": " << static_cast<double>(row.found);
        }
        const SigmaWeights w = SigmaPointWeights(6, {alpha, 2.0L, 0.0L});
        const Real sizes = std::fabs(w.meanCentre) + 12.0L * std::fabs(w.other);
        const std::vector<CheckRow> moved = SigmaRows(1.0L, alpha, true, 1e-15L * sizes);
        EXPECT_EQ(RowNamed(moved, "sum of the mean weights").verdict, Verdict::kFails);
    }
}

// The nominal row with one offset that is not finite, at any place
// among finite ones: it fails (a NaN must not give way to the next
// comparison).
TEST(CloneCheckNominal, AnOffsetThatIsNotFiniteFails) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const Real inf = std::numeric_limits<Real>::infinity();
    const struct {
        int place;
        Real offset, margin;
        Verdict verdict;
    } cases[] = {{1, nan, 1e-9L, Verdict::kFails},   {3, nan, 1e-9L, Verdict::kFails},
                 {6, nan, 1e-9L, Verdict::kFails},   {2, inf, 1e-9L, Verdict::kFails},
                 {4, inf, inf, Verdict::kFails},     {5, 1e-9L, nan, Verdict::kFails},
                 {5, 1e-12L, 1e-9L, Verdict::kHolds}};
    const ParamMatrix C = DyadicCovariance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        CloneCheck check;
        ASSERT_EQ(CloneCheckStart(6, C, C, check), CovarianceFit::kFits);
        ParamVector d = MakeParamVector(6);
        ParamVector margins = MakeParamVector(6);
        for (int i = 1; i <= 6; ++i) margins(i) = 1e-9L;
        d(c.place) = c.offset;
        margins(c.place) = c.margin;
        CloneCheckNominal(check, d, margins);
        EXPECT_EQ(check.nominal.verdict, c.verdict);
    }
}

// The codes of ranges of q = 100 t / n, from DistanceCode's bands worked
// by hand: v <= 99 gives 00 99 v, 100 to 199 00 (199 - v) 99, 300 to 399
// 99 00 (399 - v), 400 on 99 00 00; v is the nearest whole number's low
// 32 bits, signed (negative as 0), and 0 for one beyond 64 bits.  Ranges
// far out or wide answer at once.
TEST(DistanceCodeWithin, MatchesTheBandsForAnyRange) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real two32 = 4294967296.0L;
    const Real two31 = 2147483648.0L;
    const struct {
        Real low, high;
        std::int32_t code;
        bool within;
    } cases[] = {
        {0.2L, 0.4L, 9900, true},        {0.2L, 0.4L, 9901, false},      {-5.0L, -1.0L, 9900, true},
        {150.0L, 150.0L, 4999, true},    {149.6L, 150.4L, 5099, false},  {398.6L, 399.4L, 990000, true},
        {398.6L, 399.4L, 990001, false},  {397.6L, 398.4L, 990000, false}, {1e30L, 1e30L, 9900, true},
        {1e30L, 1e30L, 990000, false},   {inf, inf, 9900, true},          {nan, 1.0L, 9900, false},
        {0.0L, nan, 9900, false},        {5.0L, 5.0L, 9905, true},
        // the low word of 2^32 + 150 is 150; of 2^33 - 2^31 + 1, -2^31 + 1.
        {two32 + 150.0L, two32 + 150.0L, 4999, true}, {two32 + 150.0L, two32 + 150.0L, 9900, false},
        {2.0L * two32 - two31 + 1.0L, 2.0L * two32 - two31 + 1.0L, 9900, true},
        // 2^31 - 2 to 2^31 + 1: low words 2^31 - 2, 2^31 - 1, -2^31, -2^31 + 1.
        {two31 - 2.0L, two31 + 1.0L, 990000, true}, {two31 - 2.0L, two31 + 1.0L, 9900, true},
        {two31 - 2.0L, two31 + 1.0L, 4999, false},
        // A range of more than 2^32 whole numbers reaches every code.
        {1e12L, 1e12L + 2.0L * two32, 4999, true}, {1e12L, 1e12L + 2.0L * two32, 123456, false},
        {0.0L, 1e300L, 990099, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<double>(c.low) << " to " << static_cast<double>(c.high)
                                        << ", code " << c.code);
        EXPECT_EQ(DistanceCodeWithin(c.low, c.high, c.code), c.within);
    }
}

// A record 10^9 standard deviations off with a wrong code: the code is
// looked for over the reach of its margins and the check goes on at
// once, the mismatch counted.
TEST(CloneCheckCode, AFarRecordEndsAtOnce) {
    const ParamMatrix C = DyadicCovariance();
    ParamMatrix N = MakeParamMatrix(6);
    for (int i = 1; i <= 6; ++i) N(i, i) = 1e20L;
    CloneCheck check;
    ASSERT_EQ(CloneCheckStart(6, C, N, check), CovarianceFit::kFits);
    ParamVector d = MakeParamVector(6);
    ParamVector margins = MakeParamVector(6);
    for (int i = 1; i <= 6; ++i) {
        d(i) = 1.0L;
        margins(i) = 1e-16L;
    }
    CloneCheckCode(check, 5, d, margins, 4999);
    EXPECT_EQ(check.codeMismatches, 1);
    EXPECT_EQ(check.firstMismatch, 5);
    CloneCheckCode(check, 6, d, margins, 9900);  // t = 6e20, q = 1e22: beyond 64 bits
    EXPECT_EQ(check.codeMismatches, 1);
}

// N = 10^4 clones of the dyadic covariance, in pairs +u and -u so their
// mean is 0, shifted along the covariance's weakest eigenvector by s
// whitened units: the whitened mean's component along it is s, its
// bound z / sqrt(N) with z the normal law's two-sided point of 1e-4 / 6,
// 4.30542338496386937 (worked out apart, to 30 digits).  A shift of
// 10 / sqrt(N) fails there while every per-parameter mean holds; 4.2 /
// sqrt(N) holds, 4.4 / sqrt(N) fails.
TEST(CloneCheckRows, TheWhitenedMeanFlagsAShiftAlongTheWeakestDirection) {
    const ParamMatrix C = DyadicCovariance();
    Eigen::Matrix<Real, 6, 6> c;
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j) c(i - 1, j - 1) = C(i, j);
    const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<Real, 6, 6>> solver(c);
    const Real weakest = solver.eigenvalues()(0);
    ParamMatrix work = C;
    ParamMatrix L = MakeParamMatrix(6);
    ASSERT_EQ(CholDec(6, work, L), 0);
    constexpr int kClones = 10000;
    const Real N = kClones;
    const Real z = 4.30542338496386937L;
    const struct {
        Real shift;  // times 1 / sqrt(N)
        Verdict whitened;
    } cases[] = {{0.0L, Verdict::kHolds}, {4.2L, Verdict::kHolds}, {4.4L, Verdict::kFails}, {10.0L, Verdict::kFails}};
    for (const auto& s : cases) {
        SCOPED_TRACE(static_cast<double>(s.shift));
        CloneCheck check;
        ASSERT_EQ(CloneCheckStart(6, C, C, check), CovarianceFit::kFits);
        ParamVector d = MakeParamVector(6);
        for (int k = 0; k < kClones; ++k) {
            const Real sign = k % 2 == 0 ? 1.0L : -1.0L;
            for (int i = 1; i <= 6; ++i) {
                Real u = 0.0L;
                for (int j = 1; j <= i; ++j) u += L(i, j) * std::sin(1.3L * static_cast<Real>(k / 2) * j + 0.7L * j);
                d(i) = sign * u + s.shift / std::sqrt(N) * std::sqrt(weakest) * solver.eigenvectors()(i - 1, 0);
            }
            CloneCheckSample(check, d);
        }
        const std::vector<CheckRow> rows = CloneCheckRows(check, {"", "a", "h", "k", "p", "q", "lambda"});
        const CheckRow& whitened = RowNamed(rows, "whitened mean");
        EXPECT_REAL_NEAR(whitened.bound, z / std::sqrt(N), 1e-15L);
        EXPECT_REAL_NEAR(std::fabs(whitened.found), s.shift / std::sqrt(N), 1e-12L);
        EXPECT_EQ(whitened.verdict, s.whitened);
        for (const std::string name : {"a", "h", "k", "p", "q", "lambda"}) {
            EXPECT_EQ(RowNamed(rows, "mean " + name + " ").verdict, Verdict::kHolds) << name;
        }
    }
}

// Monte Carlo clones against a unit covariance, 37 of them: the check
// adds them in batches (37 leaves a part batch, and a part of the groups
// of four it whitens by), so every row must still count each clone once.
// The means and variances are the sums worked out here in the same
// order, to the bit; the eigenvalues those of the sample covariance (the
// whitening of a unit covariance turns no lengths); the
// Kolmogorov-Smirnov distance the exact one of the 37 values to within
// the histogram's bin.
// Ten parameters (a named fit's A1, A2, A3 and DT after the six): the
// clones held back keep all ten, the tenth of the last clone of a batch
// included, and the sums are those of the offsets.
TEST(CloneCheckRows, TenParametersAreSummedWhole) {
    constexpr int kClones = 64;  // two whole batches
    ParamMatrix unit = MakeParamMatrix(10);
    for (int i = 1; i <= 10; ++i) unit(i, i) = 1.0L;
    CloneCheck check;
    ASSERT_EQ(CloneCheckStart(10, unit, unit, check), CovarianceFit::kFits);
    std::vector<ParamVector> clones(kClones, MakeParamVector(10));
    for (std::size_t k = 0; k < clones.size(); ++k) {
        for (int i = 1; i <= 10; ++i) clones[k](i) = std::sin(1.3L * static_cast<Real>(k + 1) * i + 0.2L * i);
        CloneCheckSample(check, clones[k]);
    }
    std::vector<std::string> names = {""};
    for (int i = 1; i <= 10; ++i) {
        names.emplace_back("p");
        names.back() += std::to_string(i);
    }
    const std::vector<CheckRow> rows = CloneCheckRows(check, names);
    for (int i = 1; i <= 10; ++i) {
        Real sum = 0.0L;
        for (const ParamVector& d : clones) sum += d(i);
        EXPECT_SAME_REAL(RowNamed(rows, "mean " + names[static_cast<std::size_t>(i)] + " ").found, sum / kClones,
                         names[static_cast<std::size_t>(i)]);
    }
}

TEST(CloneCheckRows, EveryCloneOfAPartBatchCounts) {
    constexpr int kClones = 37;
    const ParamMatrix unit = [] {
        ParamMatrix m = MakeParamMatrix(6);
        for (int i = 1; i <= 6; ++i) m(i, i) = 1.0L;
        return m;
    }();
    CloneCheck check;
    ASSERT_EQ(CloneCheckStart(6, unit, unit, check), CovarianceFit::kFits);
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

TEST(CloneCheckStart, RefusesWhatIsNoCovariance) {
    ParamMatrix negative = DyadicCovariance();
    negative(6, 6) -= 10.0L;
    ParamMatrix notFinite = DyadicCovariance();
    notFinite(2, 3) = notFinite(3, 2) = std::numeric_limits<Real>::infinity();
    const ParamMatrix zero = MakeParamMatrix(6);
    const struct {
        const ParamMatrix& C;
        CovarianceFit fit;
    } cases[] = {{DyadicCovariance(), CovarianceFit::kFits},
                 {negative, CovarianceFit::kNotSemidefinite},
                 {notFinite, CovarianceFit::kNotFinite},
                 {zero, CovarianceFit::kNoSpread}};
    for (const auto& c : cases) {
        CloneCheck check;
        EXPECT_EQ(CloneCheckStart(6, c.C, c.C, check), c.fit);
    }
}

}  // namespace
