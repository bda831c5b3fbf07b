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

// A header field of the fixed layout that holds no number, and so reads
// as 0: blank, a word, the bytes of another kind of file, or NaN.
struct FieldFault {
    std::int32_t line = 0;       // the orbit file's line, 1-based
    std::int32_t column = 0;     // the field's first column, 1-based
    std::int32_t width = 0;      // its columns
    std::string_view name;       // the value it holds: "a", "epoch", "H", ...
    bool notFinite = false;      // it names NaN or Inf rather than holding nothing
};

// "PATH: line L, columns C to D (NAME) holds no number", or "... holds
// NaN or Inf, not a number" for a fault that names one.
std::string FieldFaultText(std::string_view path, const FieldFault& fault);

// What reading an orbit file yields.
struct OrbitRead {
    NominalOrbit orbit;               // the nominal orbit, n included
    ParamMatrix covariance;           // symmetric, size n
    ParamMatrix normal;               // symmetric, size n
    std::vector<std::string> echo;    // the lines to show before anything else
    std::vector<FieldFault> faults;   // read by the fixed layout: the header fields
                                      // (lines 7, 8 and 9) that hold no number, in
                                      // the order of the file; none for a labelled file
};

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
