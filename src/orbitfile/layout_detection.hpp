// Telling an orbit file's layout from its lines: the one look that picks
// the reader.
#pragma once

#include <span>
#include <string>

// The layouts an orbit file may have; each has its own reader
// (orbit_readers.hpp).
enum class OrbitLayout {
    kFixed,     // header fields by fixed line and column, lines 1 to 28
    kLabelled,  // by the labels of its lines, wherever they stand
    kNeocc,     // Keplerian elements (KEP), COV and COR, by the labels
    kSbdbJson,     // the JSON answer of JPL's Small-Body Database API
    kFindOrbJson,  // the covar.json Find_Orb writes: a Cartesian state and covariance
    kMpcOrbJson,   // the MPC's mpc_orb.json: CAR, COM and KEP blocks
};

/*
 * FixedLayoutHolds: do the lines stand at the fixed positions?
 *
 * Given:   lines  the lines the file has, line 1 first
 * Returns: true when line 7 is an EQU line, lines 15 to 21 are COV lines
 *          and lines 22 to 28 are NOR lines.  A file that ends before
 *          line 28 does not hold it.
 */
[[nodiscard]] bool FixedLayoutHolds(std::span<const std::string> lines);

/*
 * IsLabelledOrbitFile: is there an END_OF_HEADER line before the first
 * EQU line?
 *
 * Given:   lines  the lines the file has, line 1 first
 * Returns: true when an EQU line exists and an END_OF_HEADER line comes
 *          before it; a file without an EQU line is not labelled.
 */
[[nodiscard]] bool IsLabelledOrbitFile(std::span<const std::string> lines);

/*
 * IsNeoccOrbitFile: is the file's first element line a KEP line, after an
 * END_OF_HEADER line?
 *
 * Given:   lines  the lines the file has, line 1 first
 * Returns: true when a KEP line comes before any EQU line and an
 *          END_OF_HEADER line comes before it: the Keplerian files of
 *          NEOCC (.ke0, .ke1), told by their content, not their names.
 */
[[nodiscard]] bool IsNeoccOrbitFile(std::span<const std::string> lines);

/*
 * DetectLayout: the layout of an orbit file, or of one record of it.
 *
 * Given:   lines  the lines the file has, line 1 first: at least its lines
 *                 1 to 28 and, when they hold no EQU line, those up to its
 *                 first (fewer when the file ends before)
 * Returns: a JSON layout for lines that open a JSON object of that
 *          kind (JsonLayout); else kFixed when the lines stand at the
 *          fixed positions; kNeocc for a Keplerian file; kLabelled for a
 *          labelled one; kFixed for any other file.
 * Notes:   a labelled file whose lines stand at the fixed positions (as
 *          real files do) is read by position, as it always was.
 */
[[nodiscard]] OrbitLayout DetectLayout(std::span<const std::string> lines);

/*
 * JsonLayout: which JSON orbit file lines that open a JSON object are.
 *
 * Given:    lines   the whole file's lines
 * Returned: layout  the file's layout, when it is one of the JSON ones
 * Returns:  true when it is: by the members of the parsed document, or,
 *           for a text that does not parse (a truncated file), by the
 *           member names it holds, so that its reader names the fault.
 */
[[nodiscard]] bool JsonLayout(std::span<const std::string> lines, OrbitLayout& layout);
