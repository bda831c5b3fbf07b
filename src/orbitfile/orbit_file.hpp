// The orbit file: header fields by fixed columns, matrix blocks through
// the scratch files COVAR.DAT and NORMAL.DAT.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"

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

/*
 * ReadOrbitFile: read the nominal orbit and both matrices.
 *
 * Given:   path        the orbit file's name
 * Returned:
 *          orbit       the nominal orbit, n included
 *          covariance  symmetric covariance matrix of size n
 *          normal      symmetric normal matrix of size n
 *          echo        the lines to show the user before anything else of
 *                      the file: lines 7 to 11, or for a labelled file the
 *                      five lines from its first EQU line on (a line the
 *                      file lacks as empty text); set on failure too once
 *                      those lines are known, empty when they are not
 *          failure     empty on success; otherwise the message to show
 *                      (for example "Cannot write COVAR.DAT: Permission
 *                      denied", "Cannot read orbit.eq0: not a regular file")
 * Returns: true on success.  An orbit file that cannot be opened for
 *          reading (missing, no permission, held by a writer, or not a
 *          regular file: a directory, a FIFO, a device) is a failure before
 *          anything is echoed or written, and so is a scratch file that
 *          cannot be written.
 * Notes:   the matrices of a file of the fixed layout are read from the
 *          bytes written to the scratch files, which are left in place;
 *          nothing is read back from them.  With scratch false no file is
 *          written: the matrices are read from the same bytes, formed in
 *          memory only.  With faults given, a file read by the fixed
 *          layout has there the header fields (lines 7, 8 and 9; the
 *          parameter count is a digit of its own) that hold no number, in
 *          the order of the file; a labelled file has none.
 */
bool ReadOrbitFile(std::string_view path, NominalOrbit& orbit, ParamMatrix& covariance,
                   ParamMatrix& normal, std::vector<std::string>& echo, std::string& failure,
                   bool scratch = true, std::vector<FieldFault>* faults = nullptr);

/*
 * ReadOrbitRecord: read one record of an orbit file whose lines are at hand.
 *
 * Given:   path         the orbit file's name, for the failure text
 *          recordLines  the file's header lines (up to END_OF_HEADER) and
 *                       the record's lines, as ReadOrbitRecords gives them
 *          scratch      true: the blocks go to COVAR.DAT and NORMAL.DAT as
 *                       in ReadOrbitFile; false: no file is touched
 * Returned and Returns: as ReadOrbitFile.
 * Notes:   the record is read by the same rules as a file of that one
 *          record: by its labels when its header ends before its EQU line
 *          and its lines do not stand at the fixed positions, otherwise by
 *          fixed lines 1 to 28.
 */
bool ReadOrbitRecord(std::string_view path, std::span<const std::string> recordLines, bool scratch,
                     NominalOrbit& orbit, ParamMatrix& covariance, ParamMatrix& normal,
                     std::vector<std::string>& echo, std::string& failure);
