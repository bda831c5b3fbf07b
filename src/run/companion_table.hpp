// The companion table NAME.clones.csv of a clone file, as --check reads
// it: Monte Carlo clones, or sigma points with their weights.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"

// The companion table of a clone file or a table: NAME.clones.csv for
// NAME.KRN, NAME.cart.csv and NAME.com.csv (and for any other name, the
// name and .clones.csv).
[[nodiscard]] std::string CompanionName(const std::string& cloneFile);

// What the companion table makes of a clone file's records.
enum class CompanionKind {
    kNone,
    kMonteCarlo,
    kSigmaPoints,  // w_mean, w_cov
    kLov,          // sigma_lov, weight: points of the line of variations
    kWidened,      // weight, widen: a widened Monte Carlo cloud
};

// The companion table: its kind and, for sigma points, a pair of weights
// a row (mean and cov as long as each other, one entry per row).
struct Companion {
    CompanionKind kind = CompanionKind::kNone;
    std::vector<Real> mean;
    std::vector<Real> cov;
    // The line of variations and a widened cloud: per row the point's
    // sigma (kLov), its weight and its d2; K (kWidened, the same in every
    // row).
    std::vector<Real> sigmaLov;
    std::vector<Real> weight;
    std::vector<Real> d2;
    Real widen = 0.0L;
};

/*
 * ReadCompanion: the companion table at path.
 *
 * Returns: kNone when there is no file at path; kMonteCarlo for a header
 *          from ObjID,H,d2,code on without w_mean and w_cov; kSigmaPoints
 *          with the weights of every row, each finite, for one with both;
 *          kLov (sigma_lov and weight) and kWidened (weight and widen, the
 *          same K in every row) with every row's numbers and d2.
 *          A failure naming the table for one that cannot be opened or
 *          read, is empty, has another header, names only one of the two
 *          weight columns, or holds no row, more than 1000 rows, or a row
 *          without two numbers there.
 */
[[nodiscard]] Result<Companion> ReadCompanion(const std::string& path);

/*
 * WeightColumns: where a companion table's header has w_mean and w_cov.
 *
 * Given:    header  the table's first line (CSV)
 * Returned: mean, cov          the two columns' places, from 0, where named
 *           haveMean, haveCov  whether each is named
 * Returns:  true when the header names both.
 */
[[nodiscard]] bool WeightColumns(std::string_view header, std::size_t& mean, std::size_t& cov, bool& haveMean,
                                 bool& haveCov);

/*
 * RowWeights: the two weights of a companion table's row.
 *
 * Given:    row        a line of the table after the header
 *           mean, cov  the columns' places (WeightColumns)
 * Returned: wMean, wCov  the numbers there
 * Returns:  true when both cells are finite decimal numbers.
 */
[[nodiscard]] bool RowWeights(std::string_view row, std::size_t mean, std::size_t cov, Real& wMean, Real& wCov);
