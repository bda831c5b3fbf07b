// Orbit files whose lines carry labels (" EQU", " MJD", " MAG", " LSP",
// " COV", " NOR"): telling whether a file is one and whether its lines
// stand at the fixed positions, and reading it by its labels when they
// do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"

// True when line starts with a blank followed by label (for example " COV").
bool IsLabelLine(std::string_view line, std::string_view label);

// True when line, without trailing blanks, is "END_OF_HEADER".
bool IsHeaderEnd(std::string_view line);

// True when line opens a record: not empty, and starting with neither a
// blank (a label line) nor "!" (a comment).
bool IsNameLine(std::string_view line);

// True when line names a record: a name line that is no header line (a
// keyword, blanks and "=", as "format  = 'OEF2.0'", or END_OF_HEADER, as
// a file's own header holds, or one inside files put end to end).
bool NamesRecord(std::string_view line);

/*
 * RecordDesignation: the designation of the record whose EQU line is given.
 *
 * Given:   lines    the file's lines
 *          equLine  0-based index of the record's EQU line
 * Returns: the nearest name line above equLine, without trailing blanks
 *          and TABs; empty when the search meets the END_OF_HEADER line or
 *          the file's start first.
 */
std::string RecordDesignation(std::span<const std::string> lines, std::size_t equLine);

/*
 * FixedLayoutHolds: do the lines stand at the fixed positions?
 *
 * Given:   lines  the lines the file has, line 1 first
 * Returns: true when line 7 is an EQU line, lines 15 to 21 are COV lines
 *          and lines 22 to 28 are NOR lines.  A file that ends before
 *          line 28 does not hold it.
 */
bool FixedLayoutHolds(std::span<const std::string> lines);

/*
 * IsLabelledOrbitFile: is there an END_OF_HEADER line before the first
 * EQU line?
 *
 * Given:   lines  the lines the file has, line 1 first
 * Returns: true when an EQU line exists and an END_OF_HEADER line comes
 *          before it; a file without an EQU line is not labelled.
 */
bool IsLabelledOrbitFile(std::span<const std::string> lines);

// A run of consecutive lines: the 0-based index of the first and the count.
struct LineRun {
    std::size_t first = 0;
    std::size_t count = 0;
};

// Marks "no such line" in LabelledOrbit::equLine.
constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// A header field that holds no number, and so reads as 0: blank, a word,
// the bytes of another kind of file, or NaN.  In the fixed layout a field
// is named by its line and columns; in a labelled record by its label
// line and the place of the number on it.
struct FieldFault {
    std::int32_t line = 0;       // the line, 1-based, of the lines read
    std::int32_t column = 0;     // fixed layout: the field's first column, 1-based
    std::int32_t width = 0;      // fixed layout: its columns
    std::string_view name;       // the value it holds: "a", "epoch", "H", ...
    bool notFinite = false;      // it names NaN or Inf rather than holding nothing
    std::string_view label;      // labelled: the line's label, "EQU", "MJD", "MAG"; else empty
    std::int32_t number = 0;     // labelled: which number of that line, 1-based
    bool absent = false;         // labelled: the line has fewer numbers than that
};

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
Result<LabelledOrbit> ReadByLabels(std::string_view name, std::span<const std::string> lines);

/*
 * ReadDynamicalParameters: what the file says of parameters 7 to n.
 *
 * Given:   lines  the record's lines
 * Given and returned:
 *          orbit  n as read; extraNumber and extraNominal of 7 to n set
 * Notes:   the numbers after the dimension on the first LSP line list the
 *          dynamical parameters that were fitted, parameter 7 first (the
 *          list "2" of a seven-parameter fit: parameter 7 is the second
 *          dynamical parameter); the first NGR line holds the vector of
 *          dynamical parameters, so its number j is the nominal value of
 *          the parameter listed as j.  A file without the list or without
 *          the NGR line leaves 0.
 */
void ReadDynamicalParameters(std::span<const std::string> lines, NominalOrbit& orbit);
