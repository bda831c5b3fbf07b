// The statistics of a clone file's check: the clones' offsets, taken one
// at a time, against the covariance and normal matrix they were drawn
// from.  Flat memory: sums of fixed size and a fixed histogram, whatever
// the number of clones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/real.hpp"

// Bins of the histogram from which the Kolmogorov-Smirnov distance is
// taken (its distance is within 1 / kKsBins of the exact one).
inline constexpr std::int32_t kKsBins = 65536;

// How a quantity of the check came out.
enum class Verdict { kHolds, kFails, kNotApplicable };

// One row of the check's table.
struct CheckRow {
    std::string quantity;   // what is compared, in words
    Real expected = 0.0L;   // its value for a correct file
    Real found = 0.0L;      // its value in the file (for a range, the end farther from expected)
    Real foundLow = 0.0L;   // a range's ends, when range is true
    Real foundHigh = 0.0L;
    bool range = false;
    Real bound = 0.0L;      // the largest |found - expected| allowed
    Verdict verdict = Verdict::kNotApplicable;
};

// Clones held back before their offsets are added to the sums.
inline constexpr std::int32_t kPendingClones = 32;

// The sums of a check; made by CloneCheckStart, fed per clone.
struct CloneCheck {
    std::int32_t n = 0;
    ParamMatrix covariance;      // as the orbit file gives it
    ParamMatrix normal;
    ParamVector sigma;           // sqrt(C_ii)
    std::int32_t rank = 0;       // eigenvalues of C above n eps lambda_max
    ParamMatrix whitening;       // rows 1..rank: y = W d has unit covariance
    // Monte Carlo clones.
    std::int64_t count = 0;
    ParamVector sum;
    ParamMatrix products;        // sum of d_i^2 on the diagonal
    ParamVector whitenedSum;
    ParamMatrix whitenedProducts;
    std::vector<std::uint32_t> ksBins;  // a file holds fewer than 2^31 clones
    // Clones taken but not yet added to the sums: their offsets, rows of
    // 11 (index 0 unused, up to 10 parameters), kPendingClones rows.  Each sum then stays in a
    // register through a batch, with its additions in the same order.
    std::vector<Real> pendingOffsets;
    std::int32_t pending = 0;
    // Weighted points (sigma points).
    std::int64_t points = 0;
    Real meanWeights = 0.0L;     // sum of w_mean
    Real covWeights = 0.0L;      // sum of w_cov
    Real meanWeightSizes = 0.0L; // sum of |w_mean|
    Real covWeightSizes = 0.0L;  // sum of |w_cov|
    ParamVector meanSum;         // sum of w_mean d
    ParamVector covSum;          // sum of w_cov d
    ParamMatrix covProducts;     // sum of w_cov d d^T
    ParamVector meanMargin;      // sum of |w_mean| m
    ParamMatrix covMargin;       // sum of |w_cov| (|d_i| m_j + |d_j| m_i + m_i m_j)
    // Distance codes.
    std::int64_t codes = 0;
    std::int64_t codeMismatches = 0;
    std::int64_t firstMismatch = -1;  // the record (0 = nominal) of the first
    // The nominal record, and the parameter (1..n) whose offset is the
    // largest share of its margin.
    CheckRow nominal;
    std::int32_t nominalParameter = 0;
};

// Whether a covariance can be checked against.
enum class CovarianceFit {
    kFits,
    kNotFinite,      // an entry is not a finite number
    kNoSpread,       // no eigenvalue above 0
    kNotSemidefinite // an eigenvalue below -n eps lambda_max
};

/*
 * CloneCheckStart: a check of clones drawn from a covariance.
 *
 * Given:    n           parameter count
 *           covariance  the orbit's covariance
 *           normal      the orbit's normal matrix
 * Returned: check       empty sums, the standard deviations, and the
 *                       whitening from C's eigendecomposition (over the
 *                       eigenvalues above t = n eps lambda_max), or, when
 *                       that leaves a direction out, from the correlation
 *                       matrix's where it resolves more (parameters of far
 *                       smaller units than the rest)
 * Returns:  kFits, or why C is no covariance that anything can be
 *           checked against: an entry that is not finite, a largest
 *           eigenvalue that is not above 0, an eigenvalue below -t.
 */
[[nodiscard]] CovarianceFit CloneCheckStart(std::int32_t n, const ParamMatrix& covariance, const ParamMatrix& normal,
                                          CloneCheck& check);

/*
 * CloneCheckCodeAtOnce: whether a record's distance code is the one its
 * offsets give, as read; counts the code when it is.
 *
 * Given:  d     the record's offsets from the nominal orbit, as read back
 *         code  the code the file holds
 * Returns: true when the code of d^T N d is code; otherwise the caller
 *          asks CloneCheckCode with the offsets' margins.
 */
[[nodiscard]] bool CloneCheckCodeAtOnce(CloneCheck& check, const ParamVector& d, std::int32_t code);

/*
 * CloneCheckCode: compare a record's distance code with the one its
 * offsets give.
 *
 * Given:  record   the record's place, 0 for the nominal orbit
 *         d        its offsets from the nominal orbit, as read back
 *         margins  how far each offset may be off (the text's rounding)
 *         code     the code the file holds
 * Notes:  the code holds when it is the code of some squared distance
 *         within the margins' reach of d^T N d (DistanceCodeWithin).
 */
void CloneCheckCode(CloneCheck& check, std::int64_t record, const ParamVector& d, const ParamVector& margins,
                    std::int32_t code);

/*
 * DistanceCodeWithin: whether a squared distance per parameter, in
 * percent, somewhere in [low, high] has a code.
 *
 * Given:   low, high  the range of q = 100 t / n (low below 0 counts
 *                     from 0, as t is a squared distance)
 *          code       a six-digit code
 * Returns: true when DistanceCode gives code for some q of the range;
 *          false for a range that is not a number.
 * Notes:   DistanceCode takes the low 32 bits v of q's nearest whole
 *          number (0 outside 64 bits), and its code is that of v
 *          limited to 0..400; so the whole numbers of any range, however
 *          wide or far out, give the codes of at most two runs of v, each
 *          limited to 0..400: at most 802 codes are looked at.
 */
bool DistanceCodeWithin(Real low, Real high, std::int32_t code);

// The nominal record's offsets (all zero but for the text's rounding)
// against their margins.
void CloneCheckNominal(CloneCheck& check, const ParamVector& d, const ParamVector& margins);

// One Monte Carlo clone's offsets.
void CloneCheckSample(CloneCheck& check, const ParamVector& d);

// One weighted point's offsets, with their margins and two weights.
void CloneCheckWeighted(CloneCheck& check, const ParamVector& d, const ParamVector& margins, Real wMean,
                        Real wCov);

/*
 * CloneCheckRows: the table of a check.
 *
 * Given:   check  fed with every record (the clones it holds back are
 *                 added to a copy of its sums)
 *          names  the parameters' names, 1..n (index 0 unused)
 * Returns: the nominal record's row; for Monte Carlo clones each mean
 *          within 4 sigma_i / sqrt(N), each variance within
 *          4 sqrt(2 / (N - 1)) of C_ii relative, each of the r (= rank)
 *          components of the whitened mean within z / sqrt(N), z the
 *          normal law's two-sided point of 1e-4 / r (WhitenedMeanBound),
 *          the eigenvalues of the whitened sample covariance within
 *          2 sqrt(r/N) + r/N + 4 sqrt(2/(N - 1)) of 1 (the spread of a
 *          sample covariance's extreme eigenvalues and the noise of one),
 *          and the Kolmogorov-Smirnov distance of the whitened squared
 *          distances from the chi-square law with r degrees of freedom
 *          within 2.225 / sqrt(N) (a false alarm once in 10^4); for
 *          weighted points the sum of the mean weights, the weighted mean
 *          and the weighted covariance within 1e-10 relative (a mean
 *          against sigma_i, an entry against sqrt(C_ii C_jj)) plus what
 *          the texts' rounding can do, the weights' texts included
 *          (kWeightTextRounding of each weight); last the distance
 *          codes, none differing.
 * Notes:   a row holds only when its found value and its bound are
 *          finite: a value that is not a number, or infinite, fails.
 */
std::vector<CheckRow> CloneCheckRows(const CloneCheck& check, const std::vector<std::string>& names);

// How far a weight's text may lie from the weight, relative: one unit of
// a double's last bit, 2^-52, which covers a 17-digit text (half a unit
// of its 17th digit is at most 5e-17 of it) and the shortest text of the
// nearest double (half a bit to that double, half a bit to its text).
inline constexpr Real kWeightTextRounding = 1.0L / 4503599627370496.0L;

/*
 * WhitenedMeanBound: the bound of each component of the whitened mean,
 * times sqrt(N).
 *
 * Given:   rank  the components, 1 or more
 * Returns: z with P(|Z| > z) = 1e-4 / rank for Z standard normal, so that
 *          the rank components of a correct file's whitened mean (each
 *          normal with variance 1/N, independent) exceed their bounds
 *          together about once in 10^4 checks.
 */
Real WhitenedMeanBound(std::int32_t rank);

/*
 * ChiSquareCdf: P(X <= x) for X chi-square with dof degrees of freedom.
 *
 * Given:   dof  1 or more
 *          x    any Real
 * Returns: 0 for x <= 0; otherwise 1 - Q with Q built up from Q(1) =
 *          erfc(sqrt(x/2)) or Q(2) = exp(-x/2) by Q(r + 2) = Q(r) +
 *          (x/2)^(r/2) exp(-x/2) / Gamma(r/2 + 1).
 */
Real ChiSquareCdf(std::int32_t dof, Real x);
