// The statistics of a clone file's check.
#include "stats/clone_check.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <Eigen/Dense>

#include "stats/clone_offset.hpp"

namespace {

using Matrix = Eigen::Matrix<Real, Eigen::Dynamic, Eigen::Dynamic>;

constexpr Real kEps = std::numeric_limits<Real>::epsilon();
// Weighted points must give back the mean and covariance to this, relative.
constexpr Real kPointTolerance = 1e-10L;

// The distance code of squared distance t.
std::int32_t CodeOf(std::int32_t n, Real t) {
    return DistanceCode(n, t);
}

// The code of the whole number v of q = 100 t / n: DistanceCode with
// n = 100 and t = v, whose q is v exactly.
std::int32_t CodeOfWhole(std::int64_t v) {
    return DistanceCode(100, static_cast<Real>(v));
}

// Whether a run of low words v1..v2 (v1 <= v2, within 32 bits signed)
// gives code: the codes of v limited to 0..400.
bool CodeInRun(std::int64_t v1, std::int64_t v2, std::int32_t code) {
    const std::int64_t first = std::clamp<std::int64_t>(v1, 0, 400);
    const std::int64_t last = std::clamp<std::int64_t>(v2, 0, 400);
    for (std::int64_t v = first; v <= last; ++v) {
        if (CodeOfWhole(v) == code) {
            return true;
        }
    }
    return false;
}

// A value that is not finite, or an infinite bound, never holds.
Verdict VerdictOf(Real found, Real expected, Real bound) {
    return std::isfinite(found) && std::isfinite(bound) && std::fabs(found - expected) <= bound ? Verdict::kHolds
                                                                                                 : Verdict::kFails;
}

CheckRow Row(std::string quantity, Real expected, Real found, Real bound) {
    CheckRow row;
    row.quantity = std::move(quantity);
    row.expected = expected;
    row.found = found;
    row.bound = bound;
    row.verdict = VerdictOf(found, expected, bound);
    return row;
}

CheckRow NotApplicable(std::string quantity, Real expected) {
    CheckRow row;
    row.quantity = std::move(quantity);
    row.expected = expected;
    row.found = std::numeric_limits<Real>::quiet_NaN();
    row.bound = std::numeric_limits<Real>::quiet_NaN();
    row.verdict = Verdict::kNotApplicable;
    return row;
}

// The row of the worst of several comparisons, the one whose |found| is
// the largest share of its bound.  A comparison with a value or bound
// that is not finite is the worst, and the first such one is kept (its
// row then fails).
struct Worst {
    Real found = 0.0L;
    Real bound = 0.0L;
    Real share = -1.0L;
    std::int32_t index = 0;  // the place given with the worst
    void Take(Real f, Real b, std::int32_t at = 0) {
        constexpr Real kInfinity = std::numeric_limits<Real>::infinity();
        Real s = kInfinity;
        if (std::isfinite(f) && std::isfinite(b)) {
            s = b > 0.0L ? std::fabs(f) / b : (f == 0.0L ? 0.0L : kInfinity);
        }
        if (s > share) {
            share = s;
            found = f;
            bound = b;
            index = at;
        }
    }
};

// The histogram bin of a value u of the chi-square law's CDF: the whole
// part of u kKsBins, within 0 to kKsBins - 1 (NaN in bin 0).  The whole
// part is the nearest whole number, one less when that is above: a
// truncating cast would switch the x87 rounding mode there and back.
std::size_t KsBin(Real u) {
    const Real x = u * static_cast<Real>(kKsBins);
    if (!(x >= 1.0L)) {
        return 0;
    }
    if (x >= static_cast<Real>(kKsBins)) {
        return kKsBins - 1;
    }
    std::int64_t bin = std::llrint(x);
    if (static_cast<Real>(bin) > x) {
        --bin;
    }
    return static_cast<std::size_t>(bin);
}

// Offsets and whitened offsets of the clones held back: row b of 11
// (index 0 unused, 1 to 10 the most parameters) for clone b.
constexpr std::int32_t kRow = 11;

/*
 * Whiten: the whitened offsets y = W d of the clones held back.
 *
 * Given:    check  its whitening and the offsets held back
 * Returned: y      rows 1..rank of each clone's row
 * Notes:    each y_r is summed over the columns in order, as for one
 *           clone alone; four clones at a time share each load of W.
 */
void Whiten(const CloneCheck& check, Real* y) {
    const std::int32_t n = check.n;
    const std::int32_t rank = check.rank;
    const Real* x = check.pendingOffsets.data();
    std::int32_t b = 0;
    for (; b + 4 <= check.pending; b += 4) {
        const Real* x0 = x + b * kRow;
        for (std::int32_t r = 1; r <= rank; ++r) {
            const Real* w = &check.whitening(r, 0);
            Real s0 = 0.0L;
            Real s1 = 0.0L;
            Real s2 = 0.0L;
            Real s3 = 0.0L;
            for (std::int32_t c = 1; c <= n; ++c) {
                const Real wc = w[c];
                s0 += wc * x0[c];
                s1 += wc * x0[kRow + c];
                s2 += wc * x0[2 * kRow + c];
                s3 += wc * x0[3 * kRow + c];
            }
            Real* y0 = y + b * kRow;
            y0[r] = s0;
            y0[kRow + r] = s1;
            y0[2 * kRow + r] = s2;
            y0[3 * kRow + r] = s3;
        }
    }
    for (; b < check.pending; ++b) {
        for (std::int32_t r = 1; r <= rank; ++r) {
            const Real* w = &check.whitening(r, 0);
            Real s = 0.0L;
            for (std::int32_t c = 1; c <= n; ++c) {
                s += w[c] * x[b * kRow + c];
            }
            y[b * kRow + r] = s;
        }
    }
}

// The histogram of the chi-square law's CDF at the whitened offsets'
// squared lengths.  Short loops over the clones let the processor work on
// several of the long chains of one clone (the CDF's exponential among
// them) at once.
void CountLengths(CloneCheck& check, const Real* y) {
    Real cdf[kPendingClones];
    for (std::int32_t b = 0; b < check.pending; ++b) {
        Real length = 0.0L;
        for (std::int32_t r = 1; r <= check.rank; ++r) {
            length += y[b * kRow + r] * y[b * kRow + r];
        }
        cdf[b] = length;
    }
    for (std::int32_t b = 0; b < check.pending; ++b) {
        cdf[b] = ChiSquareCdf(check.rank, cdf[b]);
    }
    for (std::int32_t b = 0; b < check.pending; ++b) {
        ++check.ksBins[KsBin(cdf[b])];
    }
}

// The sums of the offsets, their squares, the whitened offsets and their
// products, over the clones held back.
void AddSums(CloneCheck& check, const Real* y) {
    const std::int32_t count = check.pending;
    const Real* x = check.pendingOffsets.data();
    for (std::int32_t i = 1; i <= check.n; ++i) {
        Real sum = check.sum(i);
        Real squares = check.products(i, i);
        for (std::int32_t b = 0; b < count; ++b) {
            sum += x[b * kRow + i];
            squares += x[b * kRow + i] * x[b * kRow + i];
        }
        check.sum(i) = sum;
        check.products(i, i) = squares;
    }
    for (std::int32_t r = 1; r <= check.rank; ++r) {
        Real sum = check.whitenedSum(r);
        for (std::int32_t b = 0; b < count; ++b) {
            sum += y[b * kRow + r];
        }
        check.whitenedSum(r) = sum;
        // Three products of row r at a time share each load of y_r.
        Real* row = &check.whitenedProducts(r, 0);
        std::int32_t c = 1;
        for (; c + 2 <= r; c += 3) {
            Real p0 = row[c];
            Real p1 = row[c + 1];
            Real p2 = row[c + 2];
            for (std::int32_t b = 0; b < count; ++b) {
                const Real* yb = y + b * kRow;
                const Real yr = yb[r];
                p0 += yr * yb[c];
                p1 += yr * yb[c + 1];
                p2 += yr * yb[c + 2];
            }
            row[c] = p0;
            row[c + 1] = p1;
            row[c + 2] = p2;
        }
        for (; c <= r; ++c) {
            Real p = row[c];
            for (std::int32_t b = 0; b < count; ++b) {
                p += y[b * kRow + r] * y[b * kRow + c];
            }
            row[c] = p;
        }
    }
}

/*
 * AddPending: the clones held back taken into the sums and the
 * histogram, and none held.
 *
 * Notes: every sum takes the clones in the order they came, with the
 *        same operations as one clone at a time, so it is the same to the
 *        last bit; held in a register through the batch, a sum is read
 *        and written once a batch rather than once a clone (a load or
 *        store of an 80-bit value is slow).
 */
void AddPending(CloneCheck& check) {
    Real y[kPendingClones * kRow];
    Whiten(check, y);
    CountLengths(check, y);
    AddSums(check, y);
    check.pending = 0;
}

}  // namespace

Real ChiSquareCdf(std::int32_t dof, Real x) {
    if (!(x > 0.0L)) {
        return 0.0L;
    }
    const Real half = x / 2.0L;
    const Real decay = std::exp(-half);
    Real q = 0.0L;
    Real term = 0.0L;  // (x/2)^(r/2) exp(-x/2) / Gamma(r/2 + 1) of the current r
    std::int32_t r = 0;
    if (dof % 2 == 1) {
        q = std::erfc(std::sqrt(half));
        term = std::sqrt(half) * decay * 2.0L / std::sqrt(std::acos(-1.0L));
        r = 1;
    } else {
        q = decay;
        term = half * decay;
        r = 2;
    }
    for (; r < dof; r += 2) {
        q += term;
        term *= half / (static_cast<Real>(r) / 2.0L + 1.0L);
    }
    return 1.0L - q;
}

bool DistanceCodeWithin(Real low, Real high, std::int32_t code) {
    constexpr Real kTwoTo32 = 4294967296.0L;
    constexpr Real kTwoTo63 = 9223372036854775808.0L;
    if (std::isnan(low) || std::isnan(high)) {
        return false;
    }
    low = std::max(low, 0.0L);
    high = std::max(high, low);
    const Real first = std::rint(low);
    const Real last = std::rint(high);
    // Whole numbers beyond 64 bits have the code of 0.
    if (last >= kTwoTo63 && CodeOfWhole(0) == code) {
        return true;
    }
    if (first >= kTwoTo63) {
        return false;
    }
    const Real top = std::min(last, kTwoTo63 - 1.0L);
    if (top - first >= kTwoTo32 - 1.0L) {
        return CodeInRun(0, 400, code);  // every low word is reached
    }
    // first is below 2^63 and the span below 2^32: both exact as integers.
    const auto whole = static_cast<std::uint64_t>(std::llrint(first));
    const std::int64_t v1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole & 0xffffffffu));
    const std::int64_t v2 = v1 + std::llrint(top - first);
    constexpr std::int64_t kTop = std::numeric_limits<std::int32_t>::max();
    if (v2 <= kTop) {
        return CodeInRun(v1, v2, code);
    }
    // The low word wraps from 2^31 - 1 to -2^31 within the range.
    return CodeInRun(v1, kTop, code) || CodeInRun(kTop + 1 - 4294967296LL, v2 - 4294967296LL, code);
}

Real WhitenedMeanBound(std::int32_t rank) {
    // erfc(z / sqrt 2) = 1e-4 / rank, by halving [0, 40] a fixed number of
    // times (erfc falls all the way).
    const Real target = 1e-4L / static_cast<Real>(rank);
    Real below = 0.0L;
    Real above = 40.0L;
    for (int step = 0; step < 80; ++step) {
        const Real middle = (below + above) / 2.0L;
        (std::erfc(middle / std::sqrt(2.0L)) > target ? below : above) = middle;
    }
    return (below + above) / 2.0L;
}

namespace {

/*
 * ScaledWhitening: the whitening from the correlation matrix, where it
 * resolves more directions than the covariance's own eigendecomposition.
 *
 * Given:    c      the covariance, from index 0
 * Returned: check  its rank and whitening, replaced when the correlation
 *                  matrix R = D^-1 C D^-1 (D the standard deviations) has
 *                  more eigenvalues above n eps lambda_max(R):
 *                  y = Lambda^-1/2 V^T D^-1 d over those
 * Notes:    an eigenvalue of C is known only to about eps lambda_max(C),
 *           so parameters of far smaller units (a fit's non-gravitational
 *           A1 to A3, 10^-12 to 10^-15 in au/day^2, beside angles in
 *           degrees) would fall out of the whitened rows; the correlation
 *           matrix has no units.  A covariance of full rank keeps the
 *           whitening of its own eigenvectors.
 */
void ScaledWhitening(CloneCheck& check, const Matrix& c) {
    const std::int32_t n = check.n;
    Matrix r(n, n);
    for (std::int32_t i = 0; i < n; ++i) {
        if (!(check.sigma(i + 1) > 0.0L)) {
            return;
        }
        for (std::int32_t j = 0; j < n; ++j) {
            r(i, j) = c(i, j) / (check.sigma(i + 1) * check.sigma(j + 1));
        }
    }
    const Eigen::SelfAdjointEigenSolver<Matrix> solver(r);
    if (solver.info() != Eigen::Success) {
        return;
    }
    const auto& values = solver.eigenvalues();
    const Real t = static_cast<Real>(n) * kEps * values(n - 1);
    std::int32_t rank = 0;
    for (std::int32_t j = 0; j < n; ++j) {
        rank += values(j) > t ? 1 : 0;
    }
    if (rank <= check.rank) {
        return;
    }
    check.rank = 0;
    check.whitening = MakeParamMatrix(n);
    for (std::int32_t j = n - 1; j >= 0; --j) {
        if (values(j) > t) {
            ++check.rank;
            const Real scale = 1.0L / std::sqrt(values(j));
            for (std::int32_t col = 1; col <= n; ++col) {
                check.whitening(check.rank, col) = solver.eigenvectors()(col - 1, j) * scale / check.sigma(col);
            }
        }
    }
}

}  // namespace

CovarianceFit CloneCheckStart(std::int32_t n, const ParamMatrix& covariance, const ParamMatrix& normal,
                              CloneCheck& check) {
    check = CloneCheck{};
    check.n = n;
    check.covariance = covariance;
    check.normal = normal;
    check.sigma = MakeParamVector(n);
    check.sum = MakeParamVector(n);
    check.products = MakeParamMatrix(n);
    check.whitening = MakeParamMatrix(n);
    check.whitenedSum = MakeParamVector(n);
    check.whitenedProducts = MakeParamMatrix(n);
    check.ksBins.assign(kKsBins, 0);
    check.pendingOffsets.assign(static_cast<std::size_t>(kPendingClones * kRow), 0.0L);
    check.meanSum = MakeParamVector(n);
    check.covSum = MakeParamVector(n);
    check.covProducts = MakeParamMatrix(n);
    check.meanMargin = MakeParamVector(n);
    check.covMargin = MakeParamMatrix(n);
    for (std::int32_t i = 1; i <= n; ++i) {
        check.sigma(i) = std::sqrt(covariance(i, i));
    }
    check.nominal = NotApplicable("nominal record, offsets / sigma", 0.0L);

    // The whitening: y_j = v_j . d / sqrt(lambda_j) over the eigenvalues
    // above t; those within t of 0 carry no spread to check.
    Matrix c(n, n);
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t col = 1; col <= n; ++col) {
            c(r - 1, col - 1) = covariance(r, col);
        }
    }
    if (!c.allFinite()) {
        return CovarianceFit::kNotFinite;
    }
    const Eigen::SelfAdjointEigenSolver<Matrix> solver(c);
    if (solver.info() != Eigen::Success) {
        return CovarianceFit::kNotFinite;
    }
    const auto& values = solver.eigenvalues();
    if (!(values(n - 1) > 0.0L)) {
        return CovarianceFit::kNoSpread;
    }
    const Real t = static_cast<Real>(n) * kEps * values(n - 1);
    if (!(values(0) >= -t)) {
        return CovarianceFit::kNotSemidefinite;
    }
    for (std::int32_t j = n - 1; j >= 0; --j) {
        if (values(j) > t) {
            ++check.rank;
            const Real scale = 1.0L / std::sqrt(values(j));
            for (std::int32_t col = 1; col <= n; ++col) {
                check.whitening(check.rank, col) = solver.eigenvectors()(col - 1, j) * scale;
            }
        }
    }
    if (check.rank < n) {
        ScaledWhitening(check, c);
    }
    return CovarianceFit::kFits;
}

bool CloneCheckCodeAtOnce(CloneCheck& check, const ParamVector& d, std::int32_t code) {
    // d^T N d from the upper triangle (the margins of CloneCheckCode
    // cover the rounding of any order of the sums).
    const std::int32_t n = check.n;
    Real t = 0.0L;
    for (std::int32_t i = 1; i <= n; ++i) {
        const Real* row = &check.normal(i, 0);
        Real s = 0.0L;
        for (std::int32_t j = i + 1; j <= n; ++j) {
            s += row[j] * d(j);
        }
        t += d(i) * (row[i] * d(i) + 2.0L * s);
    }
    if (CodeOf(n, t) != code) {
        return false;
    }
    ++check.codes;
    return true;
}

void CloneCheckCode(CloneCheck& check, std::int64_t record, const ParamVector& d, const ParamVector& margins,
                    std::int32_t code) {
    const std::int32_t n = check.n;
    ++check.codes;
    const Real t = QuadraticForm(n, check.normal, d);
    if (CodeOf(n, t) == code) {
        return;
    }
    // How far t may be off: the margins to first and second order, and
    // the roundings of the sum; the code holds when some v within that
    // reach gives it.
    Real reach = 0.0L;
    Real size = 0.0L;
    for (std::int32_t i = 1; i <= n; ++i) {
        Real row = 0.0L;
        for (std::int32_t j = 1; j <= n; ++j) {
            row += check.normal(i, j) * d(j);
            reach += std::fabs(check.normal(i, j)) * margins(i) * margins(j);
            size += std::fabs(check.normal(i, j) * d(i) * d(j));
        }
        reach += 2.0L * std::fabs(row) * margins(i);
    }
    reach += 16.0L * kEps * size;
    const Real low = 100.0L * (t - reach) / static_cast<Real>(n);
    const Real high = 100.0L * (t + reach) / static_cast<Real>(n);
    if (!DistanceCodeWithin(low, high, code)) {
        if (check.codeMismatches == 0) {
            check.firstMismatch = record;
        }
        ++check.codeMismatches;
    }
}

void CloneCheckNominal(CloneCheck& check, const ParamVector& d, const ParamVector& margins) {
    Worst worst;
    for (std::int32_t i = 1; i <= check.n; ++i) {
        worst.Take(d(i) / check.sigma(i), margins(i) / check.sigma(i), i);
    }
    check.nominal = Row("nominal record, offsets / sigma", 0.0L, worst.found, worst.bound);
    check.nominalParameter = worst.index;
}

void CloneCheckSample(CloneCheck& check, const ParamVector& d) {
    ++check.count;
    Real* offsets = &check.pendingOffsets[static_cast<std::size_t>(check.pending * kRow)];
    for (std::int32_t i = 1; i <= check.n; ++i) {
        offsets[i] = d(i);
    }
    if (++check.pending == kPendingClones) {
        AddPending(check);
    }
}

void CloneCheckWeighted(CloneCheck& check, const ParamVector& d, const ParamVector& margins, Real wMean,
                        Real wCov) {
    const std::int32_t n = check.n;
    ++check.points;
    check.meanWeights += wMean;
    check.covWeights += wCov;
    check.meanWeightSizes += std::fabs(wMean);
    check.covWeightSizes += std::fabs(wCov);
    // The margins: the offsets' texts, and the weight's text moving its
    // product by kWeightTextRounding of it.
    for (std::int32_t i = 1; i <= n; ++i) {
        check.meanSum(i) += wMean * d(i);
        check.covSum(i) += wCov * d(i);
        check.meanMargin(i) += std::fabs(wMean) * (margins(i) + kWeightTextRounding * std::fabs(d(i)));
        for (std::int32_t j = 1; j <= n; ++j) {
            check.covProducts(i, j) += wCov * d(i) * d(j);
            check.covMargin(i, j) += std::fabs(wCov) * (std::fabs(d(i)) * margins(j) + std::fabs(d(j)) * margins(i) +
                                                          margins(i) * margins(j) +
                                                          kWeightTextRounding * std::fabs(d(i) * d(j)));
        }
    }
}

std::vector<CheckRow> CloneCheckRows(const CloneCheck& taken, const std::vector<std::string>& names) {
    CloneCheck check = taken;
    AddPending(check);
    const std::int32_t n = check.n;
    std::vector<CheckRow> rows = {check.nominal};
    const Real N = static_cast<Real>(check.count);

    if (check.points > 0) {
        // Weighted points: the weights, the mean and the covariance.
        // The weights' texts, and the rounding of their sum.
        const Real weightReach =
            (kWeightTextRounding + static_cast<Real>(check.points) * kEps) * check.meanWeightSizes;
        rows.push_back(Row("sum of the mean weights", 1.0L, check.meanWeights, kPointTolerance + weightReach));
        Worst mean;
        for (std::int32_t i = 1; i <= n; ++i) {
            mean.Take(check.meanSum(i) / check.sigma(i),
                      kPointTolerance + check.meanMargin(i) / check.sigma(i));
        }
        rows.push_back(Row("weighted mean, offsets / sigma", 0.0L, mean.found, mean.bound));
        Worst cov;
        for (std::int32_t i = 1; i <= n; ++i) {
            for (std::int32_t j = 1; j <= n; ++j) {
                // sum w (d - m)(d - m)^T with m the weighted mean.
                const Real mi = check.meanSum(i);
                const Real mj = check.meanSum(j);
                const Real found = check.covProducts(i, j) - mi * check.covSum(j) - mj * check.covSum(i) +
                                   check.covWeights * mi * mj;
                const Real scale = check.sigma(i) * check.sigma(j);
                const Real meanReach = std::fabs(check.covSum(j)) * check.meanMargin(i) +
                                       std::fabs(check.covSum(i)) * check.meanMargin(j) +
                                       kWeightTextRounding * check.covWeightSizes * std::fabs(mi * mj);
                cov.Take((found - check.covariance(i, j)) / scale,
                         kPointTolerance + (check.covMargin(i, j) + meanReach) / scale);
            }
        }
        rows.push_back(Row("weighted covariance, (found - C) / sqrt(C_ii C_jj)", 0.0L, cov.found, cov.bound));
    } else {
        // Monte Carlo clones: each mean and variance, the whitened
        // covariance's eigenvalues, the chi-square law.
        for (std::int32_t i = 1; i <= n; ++i) {
            const std::string name = names[static_cast<std::size_t>(i)];
            if (check.count < 1) {
                rows.push_back(NotApplicable("mean " + name + " / sigma", 0.0L));
                continue;
            }
            rows.push_back(Row("mean " + name + " / sigma", 0.0L, check.sum(i) / N / check.sigma(i),
                               4.0L / std::sqrt(N)));
        }
        for (std::int32_t i = 1; i <= n; ++i) {
            const std::string name = names[static_cast<std::size_t>(i)];
            if (check.count < 2) {
                rows.push_back(NotApplicable("variance " + name + " / C", 1.0L));
                continue;
            }
            const Real mean = check.sum(i) / N;
            const Real variance = (check.products(i, i) - N * mean * mean) / (N - 1.0L);
            rows.push_back(Row("variance " + name + " / C", 1.0L, variance / check.covariance(i, i),
                               4.0L * std::sqrt(2.0L / (N - 1.0L))));
        }
        const std::int32_t r = check.rank;
        const std::string dof = std::to_string(r) + (r == 1 ? " degree" : " degrees") + " of freedom";
        if (check.count < 1 || r < 1) {
            rows.push_back(NotApplicable("whitened mean, largest component", 0.0L));
        } else {
            Worst whitened;
            const Real bound = WhitenedMeanBound(r) / std::sqrt(N);
            for (std::int32_t a = 1; a <= r; ++a) {
                whitened.Take(check.whitenedSum(a) / N, bound);
            }
            rows.push_back(Row("whitened mean, largest component", 0.0L, whitened.found, bound));
        }
        if (check.count <= r) {
            rows.push_back(NotApplicable("eigenvalues of the whitened covariance", 1.0L));
            rows.push_back(NotApplicable("Kolmogorov-Smirnov distance, chi-square " + dof, 0.0L));
        } else {
            Matrix s(r, r);
            for (std::int32_t a = 1; a <= r; ++a) {
                for (std::int32_t b = 1; b <= a; ++b) {
                    const Real value = (check.whitenedProducts(a, b) -
                                        check.whitenedSum(a) * check.whitenedSum(b) / N) / (N - 1.0L);
                    s(a - 1, b - 1) = value;
                    s(b - 1, a - 1) = value;
                }
            }
            CheckRow row;
            row.quantity = "eigenvalues of the whitened covariance";
            row.expected = 1.0L;
            row.range = true;
            row.foundLow = std::numeric_limits<Real>::quiet_NaN();
            row.foundHigh = row.foundLow;
            if (s.allFinite()) {
                const Eigen::SelfAdjointEigenSolver<Matrix> solver(s, Eigen::EigenvaluesOnly);
                if (solver.info() == Eigen::Success) {
                    row.foundLow = solver.eigenvalues()(0);
                    row.foundHigh = solver.eigenvalues()(r - 1);
                }
            }
            row.found = std::fabs(row.foundLow - 1.0L) > std::fabs(row.foundHigh - 1.0L) ? row.foundLow
                                                                                         : row.foundHigh;
            const Real ratio = std::sqrt(static_cast<Real>(r) / N);
            row.bound = 2.0L * ratio + ratio * ratio + 4.0L * std::sqrt(2.0L / (N - 1.0L));
            row.verdict = VerdictOf(row.foundLow, 1.0L, row.bound) == Verdict::kHolds &&
                                  VerdictOf(row.foundHigh, 1.0L, row.bound) == Verdict::kHolds
                              ? Verdict::kHolds
                              : Verdict::kFails;
            rows.push_back(row);

            // The largest gap between the histogram's running share and
            // the uniform law, at the bins' edges.
            Real distance = 0.0L;
            std::uint64_t below = 0;
            for (std::int32_t b = 0; b < kKsBins; ++b) {
                below += check.ksBins[static_cast<std::size_t>(b)];
                distance = std::max(distance, std::fabs(static_cast<Real>(below) / N -
                                                        static_cast<Real>(b + 1) / static_cast<Real>(kKsBins)));
            }
            rows.push_back(Row("Kolmogorov-Smirnov distance, chi-square " + dof, 0.0L, distance,
                               2.225L / std::sqrt(N)));
        }
    }

    // The distance codes.
    CheckRow codes = Row("distance codes differing", 0.0L, static_cast<Real>(check.codeMismatches), 0.0L);
    if (check.firstMismatch >= 0) {
        codes.quantity += " (the first: record " + std::to_string(check.firstMismatch) + ")";
    }
    rows.push_back(codes);
    return rows;
}
