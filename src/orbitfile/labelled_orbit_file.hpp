// The reader of the labelled layout: orbit files whose lines carry labels
// (" EQU", " MJD", " MAG", " LSP", " COV", " NOR"), read by their labels
// wherever the lines stand.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"
#include "orbitfile/label_blocks.hpp"
#include "orbitfile/orbit_lines.hpp"
#include "orbitfile/orbit_read.hpp"
#include "orbitfile/scratch_files.hpp"

// What reading a labelled orbit file yields.
struct LabelledOrbit {
    NominalOrbit orbit;
    ParamMatrix covariance;         // size orbit.n, symmetric
    ParamMatrix normal;             // size orbit.n, symmetric
    std::size_t equLine = kNoLine;  // 0-based index of the first EQU line
    LineRun covarianceRun;          // the COV lines read
    LineRun normalRun;              // the NOR lines read
    std::vector<FieldFault> faults; // the numbers of the EQU line, and the first of
                                    // the MJD and MAG lines, that are no number
};

/*
 * ReadByLabels: the nominal orbit and both matrices of a labelled file.
 *
 * Given:   name    the orbit file's name, for the failure text
 *          lines   the lines the file has, line 1 first
 * Returns: the orbit, both matrices of size n and where the lines used
 *          stand; equLine is set as soon as the EQU line is found, even
 *          when a later step fails.  On failure the message to show, for
 *          example "Cannot read orbit.eq0: no MJD line".
 * Notes:
 *   1. The numbers of a label line are its blank-separated fields from
 *      column 5 on, each valued by NumericValue; a number a line lacks
 *      is 0.
 *   2. a, h, k, p, q and lambda are the first six numbers of the first
 *      EQU line, the epoch is 2400000.5 plus the first number of the first
 *      MJD line, H the first number of the first MAG line (0 without
 *      one).
 *   3. n is the third number of the first LSP line, rounded to the nearest
 *      integer; 6 without an LSP line or when below 6.  Above 9 fails.
 *   4. Each matrix is the first run of consecutive COV (NOR) lines read as
 *      the upper triangle of an m x m matrix, row by row, with m(m + 1)/2
 *      numbers and m >= n; its leading n x n block is used.
 *   5. A file of several records (each opened by a name line, a line
 *      that starts with neither a blank nor "!") is read from its first:
 *      the label lines after the next name line are not looked at.  A
 *      first record without an EQU line ends at the next record's name
 *      line, as the record stream ends it: such a file fails with "no EQU
 *      line", its next record's EQU line unused.
 */
[[nodiscard]] Result<LabelledOrbit> ReadByLabels(std::string_view name, std::span<const std::string> lines);

/*
 * ReadLabelledLayout: the orbit of a labelled file, as every reader
 * hands it back.
 *
 * Given:   path    the orbit file's name, for the failure text
 *          lines   the lines the file has, line 1 first
 * Returned:
 *          blocks  the COV and NOR lines read, for the scratch files
 * Returns: ReadByLabels's orbit, matrices and faults, and the echo: the
 *          five lines from the first EQU line on (a line the file lacks as
 *          empty text), set on failure too once that line is found.  On
 *          failure ReadByLabels's message.
 * Notes:   the matrices come from the label lines' numbers; the block
 *          lines still go to the scratch files, where the user always
 *          finds them.
 */
[[nodiscard]] Result<OrbitRead> ReadLabelledLayout(std::string_view path,
                                                   std::span<const std::string> lines,
                                                   MatrixBlocks& blocks);
