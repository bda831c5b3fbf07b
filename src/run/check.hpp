// orbclone --check ORBIT_FILE CLONE_FILE: a clone file against its orbit.
#pragma once

#include <string>
#include <string_view>

#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"
#include "run/arguments.hpp"

// A check that went through: its table, and status 0 when every quantity
// of the table holds, 1 when one does not.
struct CheckFound {
    int status = 0;
    std::string table;
};

/*
 * CheckCloneFile: a clone file, or a Cartesian or cometary table, against
 * the orbit file it was made from.
 *
 * Given:   orbitFileName  the orbit file
 *          cloneFileName  the clone file, or a table (told by its header)
 *          block          the block of a file of several checked against
 *                         (--block), or empty for the one a run samples
 *                         by default (ChooseBlock)
 * Returns: the table and its status; or the failure (the check's status
 *          then 1), the line for standard error that says why the check
 *          stopped at once: a file that cannot be read,
 *          an orbit that is none to check against, a companion table that
 *          cannot be used, a record holding a value that is not finite,
 *          or a clone file not drawn from the orbit (its epoch or its
 *          nominal record not the orbit's).
 * Notes:
 *  1. The orbit file's first record (or, with designation, its record of
 *     that name, as --record finds it) is read without scratch files, its
 *     header fields refused as every mode refuses them
 *     (RefusingFaultyFields); then CheckAgainstOrbit.
 */
[[nodiscard]] Result<CheckFound> CheckCloneFile(const std::string& orbitFileName, const std::string& cloneFileName,
                                                std::string_view block = {}, std::string_view designation = {});

/*
 * CheckAgainstOrbit: a clone file or a table against an orbit read.
 *
 * Given:   read           the orbit, its covariance and normal matrix
 *          orbitFileName  its file, for messages
 *          cloneFileName  the clone file, or a table
 * Returns: as CheckCloneFile.
 * Notes:
 *  1. The input is streamed: each record (the clone file's Keplerian
 *     elements) or row (a table's state, or its cometary elements)
 *     converted back into the orbit's own element set, its offsets from
 *     the orbit's fed to the sums of stats/clone_check and forgotten.
 *     The equinoctial orbit's records go back by KeplerianToEquinoctialNear
 *     with EquinoctialUncertainty's margins; every other pairing through
 *     the state, the texts' rounding carried by ElementJacobian.  The
 *     clone file of an orbit that is no ellipse is refused: it can hold
 *     none of its clones.
 *  2. The companion table NAME.clones.csv beside NAME.KRN (NAME.cart.csv,
 *     NAME.com.csv) decides what the
 *     records are: without one, or with one that a Monte Carlo run writes
 *     (its header from ObjID,H,d2,code on, neither w_mean nor w_cov),
 *     Monte Carlo clones; with one whose header names w_mean and w_cov,
 *     sigma points with those weights, checked by their weighted mean and
 *     covariance.  A companion that cannot be read, is empty, has another
 *     header, names one weight column only, or holds no row of weights
 *     stops the check, named.
 *  3. The parameters after the six: on the clone file's extra-parameter
 *     line (an equinoctial orbit's by its positional layout, a named
 *     one's at the places of A1, A2, A3 and DT), else in the companion's
 *     columns, read row by row beside the input (each row's ObjID the
 *     clone's); a table's distance codes are the companion's too.  A
 *     parameter found nowhere (no companion) is left out: the rest are
 *     checked against their marginal covariance, and the codes, which
 *     take every parameter, are not applicable.
 *  4. The table: quantity, expected, found, bound, verdict, one row per
 *     quantity.  Nothing is written anywhere.
 */
[[nodiscard]] Result<CheckFound> CheckAgainstOrbit(const OrbitRead& read, const std::string& orbitFileName,
                                                   const std::string& cloneFileName);

// RunCheck: CheckCloneFile of a kCheck result of ParseArguments, its
// table on standard output or its failure on standard error; returns
// its status.
[[nodiscard]] int RunCheck(const Arguments& arguments);
