// The clone file: the negated epoch, then one four-line record per clone.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/real.hpp"
#include "system/files.hpp"

// Writes the epoch line: NumberText of -epoch, CR LF.
// Returns 0, or the error number of the first write that failed.
[[nodiscard]] int WriteEpochLine(TextFile& file, Real epoch);

/*
 * WriteCloneRecord: the four lines of clone k.
 *
 * Given:   file           the open clone file
 *          cloneFileName  the typed name with ".KRN" appended
 *          H              magnitude value
 *          n              parameter count (6 to 9)
 *          k              clone index, 0 or more
 *          elements       the clone's Keplerian set, degrees
 *          code           its distance code
 *          d              its offsets, size n; d(7) to d(n) are written
 * Returns: 0, or the error number of the first write that failed (the
 *          record's later writes are then not attempted).
 * Notes:   the texts of CloneRecordTexts, written by WriteRecordTexts.
 */
[[nodiscard]] int WriteCloneRecord(TextFile& file, std::string_view cloneFileName, Real H, std::int32_t n,
                     std::int64_t k, const KeplerianSet& elements, std::int32_t code,
                     const ParamVector& d);

/*
 * DesignationPrefix: the name prefix of every clone's designation.
 *
 * Given:   cloneFileName  the typed name with ".KRN" appended
 *          separators     the bytes that end a folder part of a path
 *                         (FolderSeparators() for this system's paths)
 * Returns: the first three bytes of the name's last part (after the last
 *          separator), fewer when that part is shorter.  A UTF-8
 *          character that the cut would split has its bytes before the
 *          cut made blanks, so the prefix never ends inside one; bytes
 *          that are not valid UTF-8 (a Latin-1 name) stay as they are.
 */
std::string DesignationPrefix(std::string_view cloneFileName, std::string_view separators);

// The texts of one record that vary from clone to clone, in the order of
// their writes; the literals between them are WriteRecordTexts's own.
struct RecordTexts {
    std::string hText;        // H in the general form
    std::string designation;  // name prefix, index, six blanks, code
    std::string firstLine;    // e, i, omega under the long mask
    std::string secondLine;   // node, a, M under the long mask
    std::string extraLine;    // the extra-parameter line
};

/*
 * CloneRecordTexts: the texts of the record of clone k.
 *
 * Given:   as WriteCloneRecord, without the file
 * Returns: the record's texts.
 * Notes:
 *  1. The name prefix is DesignationPrefix with this system's folder
 *     separators: the first three characters of the name without its
 *     folders, so a typed name shorter than three characters borrows
 *     from ".KRN".
 *  2. The index has no fixed width: from clone 10 on the separator and
 *     the code move right.
 *  3. The extra-parameter line is "0  0  0  0.111262" for six parameters,
 *     otherwise four general-form numbers: (0, d7, 0, 0) for seven,
 *     (d7, d8, 0, 0) for eight, (d7, d8, d9, 0) for nine.
 */
RecordTexts CloneRecordTexts(std::string_view cloneFileName, Real H, std::int32_t n,
                             std::int64_t k, const KeplerianSet& elements, std::int32_t code,
                             const ParamVector& d);

// The texts and literals of a record in the order they are written, line
// ends (CR LF) included: twelve pieces.
using RecordPieces = std::array<std::string_view, 12>;

// The pieces of the record whose texts are given; they point into texts.
RecordPieces PiecesOf(const RecordTexts& texts);

/*
 * WriteRecordTexts: the four lines of a record from its texts.
 *
 * Given:   file        the open clone file
 *          texts       the record's texts
 * Returns: 0, or the error number of the first write that failed (the
 *          record's later writes are then not attempted).
 * Notes:   twelve writes, each unbuffered: "0  0  ", H, "0  ", the
 *          designation, CR LF; the first element line, CR LF; the second
 *          element line, "0  0", CR LF; the extra-parameter line, CR LF.
 */
[[nodiscard]] int WriteRecordTexts(TextFile& file, const RecordTexts& texts);
