// An orbit read from a file whole, or from a record's lines at hand: the
// lines, their layout told once, the layout's reader, the scratch files
// COVAR.DAT and NORMAL.DAT.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/result.hpp"
#include "orbitfile/orbit_read.hpp"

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
 * Notes:   the lines read are lines 1 to 28 and, when they hold no EQU
 *          line, those up to the first: enough for DetectLayout.  A
 *          labelled file's further lines are then read, within limits.
 *          The matrices of a file of the fixed layout are read from the
 *          bytes written to the scratch files, which are left in place;
 *          nothing is read back from them.  With scratch false no file is
 *          written: the matrices are read from the same bytes, formed in
 *          memory only.
 */
[[nodiscard]] Result<OrbitRead> ReadOrbitFile(std::string_view path, bool scratch = true,
                                              const ReadLimits& limits = {});

/*
 * ReadOrbitRecord: read one record of an orbit file whose lines are at hand.
 *
 * Given:   path         the orbit file's name, for the failure text
 *          recordLines  the file's header lines (up to END_OF_HEADER) and
 *                       the record's lines, as NextOrbitRecord gives them
 *          scratch      true: the blocks go to COVAR.DAT and NORMAL.DAT as
 *                       in ReadOrbitFile; false: no file is touched
 * Returns: as ReadOrbitFile.
 * Notes:   the record goes to the same DetectLayout and readers as a
 *          file of that one record: by its labels when its header ends
 *          before its EQU line and its lines do not stand at the fixed
 *          positions, otherwise by fixed lines 1 to 28 (past them nothing
 *          of the record is looked at).
 */
[[nodiscard]] Result<OrbitRead> ReadOrbitRecord(std::string_view path,
                                                std::span<const std::string> recordLines,
                                                bool scratch);
