// orbclone --check ORBIT_FILE CLONE_FILE: a clone file against its orbit.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/real.hpp"
#include "run/arguments.hpp"

/*
 * RunCheck: check a clone file against the orbit file it was made from.
 *
 * Given:   arguments  a kCheck result of ParseArguments: the orbit file
 *                     and the clone file
 * Returns: 0 when every quantity of the table holds; 1 when one does not,
 *          or when a file cannot be read (a line on standard error naming
 *          it and the reason, no table).
 * Notes:
 *  1. The orbit file's first record is read without scratch files.  The
 *     clone file is streamed: each record converted back to equinoctial
 *     elements, its offsets from the orbit's fed to the sums of
 *     stats/clone_check and forgotten.
 *  2. A companion table NAME.clones.csv beside NAME.KRN with the columns
 *     w_mean and w_cov makes the records weighted points (sigma points),
 *     checked by their weighted mean and covariance; otherwise they are
 *     Monte Carlo clones.
 *  3. The table goes to standard output: quantity, expected, found,
 *     bound, verdict, one row per quantity.
 */
int RunCheck(const Arguments& arguments);

/*
 * WeightColumns: where a companion table's header has w_mean and w_cov.
 *
 * Given:    header  the table's first line (CSV)
 * Returned: mean, cov  the two columns' places, from 0
 * Returns:  true when the header names both.
 */
bool WeightColumns(std::string_view header, std::size_t& mean, std::size_t& cov);

/*
 * RowWeights: the two weights of a companion table's row.
 *
 * Given:    row        a line of the table after the header
 *           mean, cov  the columns' places (WeightColumns)
 * Returned: wMean, wCov  the numbers there
 * Returns:  true when both cells are decimal numbers.
 */
bool RowWeights(std::string_view row, std::size_t mean, std::size_t cov, Real& wMean, Real& wCov);
