// The clone file read back: the epoch line, then one record at a time,
// streamed through a buffer of fixed size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/real.hpp"
#include "common/result.hpp"
#include "system/files.hpp"

// A number as its text gives it: the value, and the power of ten of its
// last digit (HalfUnit gives what the text's rounding may have taken away).
struct ReadNumber {
    Real value = 0.0L;
    std::int32_t lastDigit = 0;  // the power of ten of the last digit
    bool zero = true;            // all its digits are 0
};

// Half a unit of the number's last digit; 0 for a text of zeros (an exact
// zero, as the writer writes one).
Real HalfUnit(const ReadNumber& number);

// One record of the clone file.
struct CloneRecordRead {
    ReadNumber e, i, omega, node, a, M;  // the Keplerian set, angles in degrees
    std::int32_t code = 0;               // the distance code
    std::int32_t extraCount = 0;         // n - 6: the extra parameters read
    ReadNumber extra[3];                 // the offsets d7 to dn
    ReadNumber placed[4];                // with placedExtras: A1, A2, A3, DT
};

// A clone file open for reading.
struct CloneFileReader {
    TextFile file;
    std::string name;          // the path, for messages
    std::vector<char> buffer;  // bytes read and not yet taken
    std::size_t begin = 0;     // the first byte not yet taken
    std::size_t end = 0;       // one past the last byte read
    bool atEnd = false;        // the file has no more bytes
    std::int64_t line = 0;     // the lines taken so far
    ReadNumber epoch;          // the epoch line's number (the negated Julian Date)
    // The extra-parameter line of an orbit whose parameters are named:
    // its four numbers the offsets of A1, A2, A3 and DT (placed, not
    // extra), the fixed line of six parameters standing for none.  Set by
    // the caller after the open.
    bool placedExtras = false;
};

/*
 * OpenCloneFile: open a clone file and read its epoch line.
 *
 * Given:   path  the clone file
 * Returns: the reader, open after the epoch line, its epoch read; the
 *          failure "Cannot read NAME: reason" when the file cannot be
 *          opened or read, is empty, or its first line is not one number.
 */
[[nodiscard]] Result<CloneFileReader> OpenCloneFile(std::string_view path);

// What ReadCloneRecord found.
enum class RecordRead { kRecord, kEnd };

/*
 * ReadCloneRecord: the next record.
 *
 * Given:    reader  an open clone file
 *           n       parameter count, 6 to 9 (to 10 with placedExtras):
 *                   the layout of the extra-parameter line
 * Returned: record  the record's values (kRecord)
 * Returns:  kRecord, or kEnd at the end of the file (after whole
 *           records); on failure kEnd (a loop while kRecord stops) with
 *           "Cannot read NAME: reason" for a read error, a record cut
 *           short, or a line that is not what its place in the record
 *           asks for, named by its number.
 * Notes:    lines end in CR LF or LF.  The designation line must end in
 *           six blanks and the six digits of the code; each element line
 *           holds three numbers (the second one followed by "0  0"); the
 *           extra-parameter line is "0  0  0  0.111262" for n = 6, and
 *           otherwise four numbers with the offsets where the writer puts
 *           them ((0, d7, 0, 0), (d7, d8, 0, 0), (d7, d8, d9, 0)), or,
 *           with placedExtras, the four places of A1, A2, A3 and DT
 *           whatever n (the six-parameter line reads as four zeros).
 */
[[nodiscard]] Result<RecordRead> ReadCloneRecord(CloneFileReader& reader, std::int32_t n, CloneRecordRead& record);

/*
 * ParseNumberText: a number as the clone file writes it.
 *
 * Given:    text    the characters after any blanks
 * Returned: number  its value and the place of its last digit
 *           used    the characters it took
 * Returns:  true for an optional "-", digits with an optional "." among
 *           or before them (".5"), and an optional exponent "E+dd" or
 *           "E-dd"; false for anything else.
 * Notes:    up to 19 significant digits are kept; the value is that
 *           integer times a power of ten, exact for exponents up to 27
 *           in size, so the texts of the clone file read to the nearest
 *           Real.  A text whose digits are all 0 is an exact zero, with
 *           no half unit.
 */
[[nodiscard]] bool ParseNumberText(std::string_view text, ReadNumber& number, std::size_t& used);
