// The orbit file: header fields by fixed columns, matrix blocks through
// the scratch files COVAR.DAT and NORMAL.DAT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"
#include "orbitfile/labelled_orbit_file.hpp"

// "PATH: line L, columns C to D (NAME) holds no number", or "... holds
// NaN or Inf, not a number" for a fault that names one; for a labelled
// record "PATH: number K of the EQU line (NAME) holds no number" (or "...
// is missing" when the line has fewer numbers).
std::string FieldFaultText(std::string_view path, const FieldFault& fault);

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
std::string HeaderFieldRefusal(std::string_view path, std::span<const FieldFault> faults);

// What reading an orbit file yields.
struct OrbitRead {
    NominalOrbit orbit;               // the nominal orbit, n included
    ParamMatrix covariance;           // symmetric, size n
    ParamMatrix normal;               // symmetric, size n
    std::vector<std::string> echo;    // the lines to show before anything else
    std::vector<FieldFault> faults;   // the header fields that hold no number, in
                                      // the order of the file: lines 7, 8 and 9 of the
                                      // fixed layout; the six numbers of the EQU line
                                      // and the first of the MJD and MAG lines of a
                                      // labelled record
};

// The read, with HeaderFieldRefusal's text as its failure when it has
// none yet: how every mode of the command line reads a record.
Result<OrbitRead> RefusingFaultyFields(std::string_view path, Result<OrbitRead> read);

// How much of a labelled orbit file is kept in memory: what lies beyond
// either limit is treated as absent, so that a huge file cannot take up
// all memory.
struct ReadLimits {
    std::size_t lines = 100000;                 // lines kept
    std::size_t bytes = std::size_t{64} << 20;  // bytes of the lines kept
};

/*
 * ReadOrbitFile: read the nominal orbit and both matrices.
 *
 * Given:   path     the orbit file's name
 *          scratch  false: COVAR.DAT and NORMAL.DAT are not written
 *          limits   what a labelled file may hold in memory (the defaults
 *                   are the program's)
 * Returns: the orbit, both matrices and the echo; the echo holds lines 7
 *          to 11, or for a labelled file the five lines from its first
 *          EQU line on (a line the file lacks as empty text), and is set
 *          on failure too once those lines are known, empty when they are
 *          not.  On failure the message to show (for example "Cannot
 *          write COVAR.DAT: Permission denied", "Cannot read orbit.eq0:
 *          not a regular file").  An orbit file that cannot be opened for
 *          reading (missing, no permission, held by a writer, or not a
 *          regular file: a directory, a FIFO, a device) is a failure
 *          before anything is echoed or written, and so is a scratch file
 *          that cannot be written.
 * Notes:   the matrices of a file of the fixed layout are read from the
 *          bytes written to the scratch files, which are left in place;
 *          nothing is read back from them.  With scratch false no file is
 *          written: the matrices are read from the same bytes, formed in
 *          memory only.
 */
Result<OrbitRead> ReadOrbitFile(std::string_view path, bool scratch = true,
                                const ReadLimits& limits = {});

/*
 * ReadOrbitRecord: read one record of an orbit file whose lines are at hand.
 *
 * Given:   path         the orbit file's name, for the failure text
 *          recordLines  the file's header lines (up to END_OF_HEADER) and
 *                       the record's lines, as ReadOrbitRecords gives them
 *          scratch      true: the blocks go to COVAR.DAT and NORMAL.DAT as
 *                       in ReadOrbitFile; false: no file is touched
 * Returns: as ReadOrbitFile.
 * Notes:   the record is read by the same rules as a file of that one
 *          record: by its labels when its header ends before its EQU line
 *          and its lines do not stand at the fixed positions, otherwise by
 *          fixed lines 1 to 28.
 */
Result<OrbitRead> ReadOrbitRecord(std::string_view path, std::span<const std::string> recordLines,
                                  bool scratch);
