// The orbit value every reader hands back, whatever the file's layout,
// and the header fields that refuse it from the command line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"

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

// Where an orbit came from, for the companion table and the manifest:
// what the run sampled, said as the file says it, never converted.
struct OrbitOrigin {
    std::string format = "OEF";  // "OEF", "NEOCC", "SBDB JSON", "mpc_orb.json",
                                 // "Find_Orb covar.json"
    std::string block;           // mpc_orb.json: "CAR", "COM" or "KEP"; else empty
    std::string timeScale;       // the epoch's scale as the file names it: "TDT",
                                 // "TT", "TDB"; empty when it names none
    std::string frame = "heliocentric ecliptic J2000";
    Real orbitEpoch = 0.0L;      // JD of the file's own orbit, when the covariance's
                                 // epoch (NominalOrbit::epoch) differs from it; else 0
    std::string note;            // what a user should know of the choice made
                                 // ("the covariance is taken about orbit.elements"),
                                 // or empty
};

// One element set of a file that gives its orbit in several (the CAR,
// COM and KEP blocks of the MPC's mpc_orb.json): what the run samples
// when that block is chosen.
struct OrbitBlock {
    std::string label;      // "CAR", "COM" or "KEP"
    NominalOrbit orbit;     // the block's elements, n and extra parameters
    ParamMatrix covariance; // symmetric, size n
    ParamMatrix normal;     // its inverse, size n
};

// What reading an orbit file yields.
struct OrbitRead {
    OrbitOrigin origin;               // the file's format and what the run samples
    NominalOrbit orbit;               // the nominal orbit, n included
    ParamMatrix covariance;           // symmetric, size n
    ParamMatrix normal;               // symmetric, size n (the covariance's inverse
                                      // for the files that give none)
    std::vector<std::string> echo;    // the lines to show before anything else
    std::string unknownFormat;        // for a file of no known format (no EQU line,
                                      // nor any other layout), the refusal saying
                                      // what it looks like (UnknownFormatText);
                                      // else empty
    std::vector<OrbitBlock> blocks;   // a file of several element sets: each, in
                                      // the file's order (orbit, covariance and
                                      // normal above are the default one's, named
                                      // by origin.block); empty for other files
    std::vector<FieldFault> faults;   // the header fields that hold no number, in
                                      // the order of the file: lines 7, 8 and 9 of the
                                      // fixed layout; the six numbers of the EQU line
                                      // and the first of the MJD and MAG lines of a
                                      // labelled record
};

// "PATH: line L, columns C to D (NAME) holds no number", or "... holds
// NaN or Inf, not a number" for a fault that names one; for a labelled
// record "PATH: number K of the EQU line (NAME) holds no number" (or "...
// is missing" when the line has fewer numbers).
[[nodiscard]] std::string FieldFaultText(std::string_view path, const FieldFault& fault);

/*
 * HeaderFieldRefusal: whether the header fields of a record refuse it.
 *
 * Given:   path    the orbit file's name, for the text
 *          faults  the record's faults, as OrbitRead holds them
 * Returns: empty when the record can be used; else the FieldFaultText of
 *          the first fault that refuses it.
 * Notes:   every element, the epoch and a NaN or Inf anywhere refuse the
 *          record: each would read as 0 and give clones of an orbit the
 *          file does not hold.  A blank H does not: it is the H = 0 of a
 *          record without a MAG line, which real files have, and H only
 *          labels the clones.  The dialog reads the fields without this
 *          check, as it always has.
 */
[[nodiscard]] std::string HeaderFieldRefusal(std::string_view path,
                                             std::span<const FieldFault> faults);

/*
 * EllipseRefusal: why a nominal orbit whose fields all hold numbers is
 * still no orbit to clone, or empty text.
 *
 * Returns: "PATH: its EQU line gives a = A, not above 0: ..." or "...
 *          gives h^2 + k^2 = E2, not below 1: ...", the values as the
 *          shortest text of the nearest double; empty for an ellipse, and
 *          for an orbit in any other element set (which may be a
 *          hyperbola: the run checks it, PrepareOrbit).
 * Notes:   equinoctial elements describe ellipses alone; a = 0 or e >= 1
 *          would give clones of no orbit (and a clone file that the check
 *          could not tell from a good one).
 */
[[nodiscard]] std::string EllipseRefusal(std::string_view path, const NominalOrbit& orbit);

// The read, with its unknownFormat refusal, else HeaderFieldRefusal's
// text, else EllipseRefusal's, as its failure when it has none yet: how
// every mode of the command line reads a record.
[[nodiscard]] Result<OrbitRead> RefusingFaultyFields(std::string_view path, Result<OrbitRead> read);
