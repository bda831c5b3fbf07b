// Text to number: field cutting, the value of a text, and free-format
// reading of numbers from a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/real.hpp"

// Bytes from 1-based position start on, at most length of them; empty when
// start is beyond the end.  length 2147483647 means to the end.
std::string Substring(std::string_view text, std::int32_t start, std::int32_t length);

// The value of a text (decimal or radix form) after any leading spaces,
// TABs and LFs; whatever follows the number is ignored, and text that is
// no number is 0.
Real NumericValue(std::string_view text);

// What a text holds where NumericValue reads it.
enum class NumberPresence {
    kNumber,     // a number: at least one digit (or a radix digit)
    kNone,       // no number at all (blank, a word, other bytes): its value is 0
    kNotFinite,  // the word NaN or Inf (either case, a sign before it
                 // allowed), which is no number either: its value is 0
};

// What text holds, by the rules of NumericValue: after leading spaces,
// TABs and LFs, an optional sign and a digit (with or without a point
// before it), or a radix form (& and a letter or digit).
NumberPresence NumberIn(std::string_view text);

// Bytes read front to back: the text and the position of the next unread
// byte.  The end of the text is the end of the bytes.
struct ByteSource {
    std::string_view text;
    std::size_t position = 0;
};

/*
 * ReadNextNumber: the next number of a text read in free format.
 *
 * Given:    source  the bytes and where reading goes on
 * Returned: source  its position past the field and its separator
 *           value   the field's NumericValue (0 for an empty field); 0 on
 *                   failure
 * Returns:  false when only spaces are left before the end of the text or
 *           a Ctrl+Z.
 * Notes:
 *  1. Spaces before the field are skipped.  The field runs up to a comma,
 *     a space or a CR, the end of the text or a Ctrl+Z, or its 255th byte;
 *     TABs and LFs inside it are dropped.
 *  2. The separator after the field is consumed: a comma alone; or blanks
 *     (spaces, TABs, LFs; after a 255-byte field the first may be a
 *     quote) and then a comma, or a CR; or a CR alone.  An LF directly
 *     after such a CR goes with it.
 *  3. A Ctrl+Z is never consumed: every later read fails there too.
 */
bool ReadNextNumber(ByteSource& source, Real& value);

// The clone count of a typed answer: the value rounded to nearest, ties to
// even, saturated to the signed 32-bit range: above 2147483647 it is
// 2147483647, below -2147483648 it is -2147483648; NaN is 0.
std::int32_t CountValue(std::string_view text);

/*
 * TextRounding: how far a number's text may lie from the value it was
 * rounded from, relative to its value.
 *
 * Returns: 5 * 10^-d for a text of d significant digits (the mantissa's
 *          digits from the first that is not 0), a bound on half a unit
 *          of its last digit over its value; 0 for a text without a digit
 *          that is not 0.
 */
Real TextRounding(std::string_view text);
