// The records of an orbit file, read one at a time: a file of several
// records (each opened by its name line) is never held whole in memory.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"
#include "orbitfile/orbit_file.hpp"
#include "system/files.hpp"

// An orbit file open for reading record by record.  Owns the open file.
struct OrbitRecords {
    TextFile file;
    std::vector<std::string> header;  // up to the END_OF_HEADER line; empty without one
    std::vector<std::string> carried;  // lines read ahead: the next record's first
    bool ended = false;                // no line left to read
    bool yielded = false;              // a record has been given
};

/*
 * OpenOrbitRecords: open an orbit file and read its header.
 *
 * Given:   path     the orbit file's name
 * Returns: the records, open before the first; "Cannot read NAME: reason"
 *          when the file cannot be opened for reading (missing, no
 *          permission, held by a writer, not a regular file).
 * Notes:   the header is the lines up to an END_OF_HEADER line that comes
 *          before every EQU line; a file without one has none, and its
 *          first record starts with its first line.
 */
[[nodiscard]] Result<OrbitRecords> OpenOrbitRecords(std::string_view path);

/*
 * NextOrbitRecord: the lines of the next record.
 *
 * Given and returned:
 *          records  advanced past the record
 * Returned:
 *          lines    the header, then the record's lines: from the line
 *                   after the previous record (after the header, for the
 *                   first) to the line before the next record's name line
 *          tooLong  true when the record has more than kRecordLineLimit
 *                   lines or kRecordByteLimit bytes; the lines beyond are
 *                   dropped (the record is still passed over whole)
 * Returns: false when the file holds no further record.  The first call
 *          always gives a record, an empty file's included.
 * Notes:   a record's element line is an EQU line or the KEP line of a
 *          Keplerian file (IsElementLine); "EQU line" below is either.
 *          A record ends before the first name line (not empty, starting
 *          with neither a blank nor "!") after one of its EQU lines, or
 *          after its own name line while it has no EQU line: a record
 *          without one is a record of its own, not part of the next (a
 *          header's lines, "KEYWORD = value" and END_OF_HEADER, as files
 *          put end to end hold, name no record).  In a
 *          file without a header, the lines up to the first EQU line are
 *          the first record whatever they hold.  The file is read to its
 *          real end: a Ctrl+Z byte ends nothing (a line of Ctrl+Z bytes
 *          alone is passed over), and a line longer than kRecordByteLimit
 *          makes its record too long without being held whole.  A read
 *          that fails ends the file, as in ReadOrbitFile.
 */
bool NextOrbitRecord(OrbitRecords& records, std::vector<std::string>& lines, bool& tooLong);

// The most lines and bytes a record may have.
inline constexpr std::size_t kRecordLineLimit = 100000;
inline constexpr std::size_t kRecordByteLimit = std::size_t{64} << 20;

/*
 * RecordLinesDesignation: the designation of a record as NextOrbitRecord
 * gives it.
 *
 * Given:   lines  the header and the record's lines
 * Returns: the name line nearest above the record's first EQU line,
 *          without trailing blanks (RecordDesignation); for a record
 *          without an EQU line its first name line past the header, so
 *          that its failure is named; empty for a record without a name
 *          line.
 */
[[nodiscard]] std::string RecordLinesDesignation(std::span<const std::string> lines);

/*
 * ReadNamedOrbitRecord: read the record of an orbit file that has the
 * designation given, as ReadOrbitFile reads a file's first.
 *
 * Given:   path         the orbit file's name
 *          designation  the record's name line, without trailing blanks
 * Returns: as ReadOrbitFile (the scratch files written from that
 *          record, unless scratch is false).  A file without such a record fails with
 *          "Cannot read NAME: no record DESIGNATION; it holds A, B, ..."
 *          naming the designations it holds (the first 20, then how many
 *          more).  A JSON orbit file is one record, whose designation is
 *          the one its reader gives (SBDB's object.fullname, say).
 */
[[nodiscard]] Result<OrbitRead> ReadNamedOrbitRecord(std::string_view path, std::string_view designation,
                                                     bool scratch = true);
