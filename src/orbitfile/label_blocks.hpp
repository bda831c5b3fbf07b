// The pieces of a record read by its labels that every labelled reader
// shares (equinoctial OEF files, the Keplerian files of NEOCC): a label
// line's number checked, runs of block lines, where a record ends, the
// parameter count and a matrix block read as an upper triangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"

// A run of consecutive lines: the 0-based index of the first and the count.
struct LineRun {
    std::size_t first = 0;
    std::size_t count = 0;
};

/*
 * CheckedNumberOf: number k (1-based) of the label line at lineIndex.
 *
 * Given:   lines      the record's lines
 *          lineIndex  0-based index of the label line
 *          label      its label, for the fault ("EQU", "KEP", "MJD", ...)
 *          k          which number of the line
 *          name       the value it holds, for the fault ("a", "epoch", ...)
 * Returned:
 *          faults     a FieldFault added when the text is no number
 * Returns: the value as NumericValue reads it (0 for no number).
 */
Real CheckedNumberOf(std::span<const std::string> lines, std::size_t lineIndex, std::string_view label,
                     std::size_t k, std::string_view name, std::vector<FieldFault>& faults);

// The first run of consecutive lines with label; count 0 when none.
LineRun FirstRun(std::span<const std::string> lines, std::string_view label);

/*
 * EndOfRecord: where the record holding line `within` ends.
 *
 * Given:   lines   the file's lines
 *          within  a line of the record (its element line)
 * Returns: the index of the next record's name line after within, the
 *          first line that is not empty and starts with neither a blank
 *          (a label line) nor "!" (a comment); lines.size() when the file
 *          holds no further record.
 */
std::size_t EndOfRecord(std::span<const std::string> lines, std::size_t within);

/*
 * FirstRecordLines: the lines up to where the first record ends when it
 * has no element line, as the record stream delimits records.
 *
 * Given:   lines         the file's lines, its header (up to END_OF_HEADER) first
 *          elementLabel  the label of the element line ("EQU", "KEP")
 * Returns: lines up to a name line that follows the first record's own
 *          name line before any element line (the next record's, so that
 *          its element line is never taken for the first record's); all
 *          of lines when an element line comes first.
 */
std::span<const std::string> FirstRecordLines(std::span<const std::string> lines,
                                              std::string_view elementLabel);

/*
 * ParameterCount: n from the record's first LSP line.
 *
 * Given:   name     the orbit file's name, for the failure text
 *          lines    the record's lines
 *          maximum  the largest n the reader holds
 * Returns: the LSP dimension rounded to an integer (ties to even); 6
 *          without an LSP line, for a value that is no number and below
 *          6.  Above maximum fails: "Cannot read NAME: LSP dimension TEXT
 *          is above MAXIMUM".
 */
Result<std::int32_t> ParameterCount(std::string_view name, std::span<const std::string> lines,
                                    std::int32_t maximum);

/*
 * ReadTriangle: one matrix from a run of block lines.
 *
 * Given:   name       the orbit file's name, for the failure text
 *          lines      the file's lines
 *          run        the block's lines
 *          blockName  the block as the failure text names it
 *          n          the parameter count
 * Returns: size n, symmetric: the leading n x n block of the m x m matrix
 *          whose upper triangle the run lists, row by row; the message
 *          when the count is not m(m + 1)/2 with m >= n.
 */
Result<ParamMatrix> ReadTriangle(std::string_view name, std::span<const std::string> lines, LineRun run,
                                 std::string_view blockName, std::int32_t n);
