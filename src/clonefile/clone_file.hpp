// The clone file: the negated epoch, then one four-line record per clone.
#pragma once

#include <array>
#include <cstddef>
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
 *          n              parameter count (6 to 10)
 *          k              clone index, 0 or more
 *          elements       the clone's Keplerian set, degrees
 *          code           its distance code
 *          d              its offsets, size n; d(7) to d(n) are written
 * Returns: 0, or the error number of the first write that failed (the
 *          record's later writes are then not attempted).
 * Notes:   the texts of CloneRecordTexts, written by WriteRecordTexts.  A
 *          loop forms RecordCommonOf once and its texts by FormRecordTexts.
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

// What every record of one clone file shares, formed once a run: the
// parameter count, the text of H and the designation's name prefix.
struct RecordCommon {
    std::int32_t n = 6;
    std::string hText;   // H in the general form
    std::string prefix;  // DesignationPrefix with this system's separators
};

/*
 * RecordCommonOf: what the records of a clone file share.
 *
 * Given:   cloneFileName  the typed name with ".KRN" appended
 *          H              magnitude value
 *          n              parameter count (6 to 10)
 * Notes:   the name prefix is DesignationPrefix with this system's folder
 *          separators: the first three characters of the name without its
 *          folders, so a typed name shorter than three characters borrows
 *          from ".KRN".
 */
RecordCommon RecordCommonOf(std::string_view cloneFileName, Real H, std::int32_t n);

// The most bytes of one record (the longest designation line, two element
// lines, four general-form numbers, the line ends) with room to spare.
inline constexpr std::size_t kRecordCapacity = 512;

// The pieces of a record in the order they are written, line ends (CR LF)
// included: twelve pieces.
inline constexpr std::size_t kRecordPieces = 12;
using RecordPieces = std::array<std::string_view, kRecordPieces>;

// The texts and literals of one record, one after another in a buffer of
// its own (no heap), and where each of the twelve pieces ends.
struct RecordTexts {
    std::array<char, kRecordCapacity> bytes;
    std::array<std::uint16_t, kRecordPieces> ends;
};

/*
 * FormRecordTexts: the texts of the record of clone k.
 *
 * Given:   common    what the clone file's records share (RecordCommonOf)
 *          k         clone index, 0 or more
 *          elements  the clone's Keplerian set, degrees
 *          code      its distance code
 *          d         its offsets, size common.n; d(7) to d(n) are written
 * Returned: texts    the record's pieces
 * Notes:
 *  1. The designation is the name prefix, the index, six blanks and the
 *     code, one piece.  The index has no fixed width: from clone 10 on the
 *     separator and the code move right.
 *  2. The element lines: e, i, omega and node, a, M under the long mask.
 *  3. The extra-parameter line is "0  0  0  0.111262" for six parameters,
 *     otherwise four general-form numbers: (0, d7, 0, 0) for seven,
 *     (d7, d8, 0, 0) for eight, (d7, d8, d9, 0) for nine, (d7, d8, d9,
 *     d10) for ten.
 */
void FormRecordTexts(RecordTexts& texts, const RecordCommon& common, std::int64_t k,
                     const KeplerianSet& elements, std::int32_t code, const ParamVector& d);

// FormRecordTexts with the common texts formed for this one record.
RecordTexts CloneRecordTexts(std::string_view cloneFileName, Real H, std::int32_t n,
                             std::int64_t k, const KeplerianSet& elements, std::int32_t code,
                             const ParamVector& d);

// The pieces of the record whose texts are given; they point into texts.
RecordPieces PiecesOf(const RecordTexts& texts);

// The record's bytes, its twelve pieces in order; they point into texts.
std::string_view RecordBytes(const RecordTexts& texts);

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
