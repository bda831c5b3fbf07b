// UTF-8: where a character's bytes start and end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The continuation bytes of a sequence: 10xxxxxx.
constexpr unsigned char kContinuationLow = 0x80;
constexpr unsigned char kContinuationHigh = 0xbf;

// The longest UTF-8 sequence, and the first code point it takes more than
// one byte for.
constexpr std::size_t kUtf8MaxLength = 4;
constexpr char32_t kFirstNonAscii = 0x80;

// What the bytes at the start of a text are, read as UTF-8.
enum class Utf8Start {
    kCharacter,   // a whole valid sequence
    kIncomplete,  // the text ends inside a sequence that is valid so far
    kInvalid,     // the first byte starts no valid sequence
};

/*
 * ReadUtf8: the sequence at the start of a non-empty text.
 *
 * Given:   text  at least one byte
 * Returned: length and c, the sequence's bytes and code point, with
 *          kCharacter.
 * Returns: kCharacter; kIncomplete when the text ends before the sequence
 *          does, every byte so far fitting; kInvalid otherwise (the first
 *          byte is then a character of its own).
 * Notes:   overlong forms, surrogates and values above U+10FFFF are not
 *          valid.
 */
[[nodiscard]] Utf8Start ReadUtf8(std::string_view text, std::size_t& length, char32_t& c);

/*
 * WholeUtf8Prefix: the first bytes of a text, with a UTF-8 character
 * that the cut would split made blanks.
 *
 * Given:   text   any bytes
 *          bytes  how many to take; fewer when the text is shorter
 * Returns: the first bytes of text; where a valid UTF-8 sequence of the
 *          whole text starts before the cut and ends after it, its bytes
 *          before the cut are blanks.  Bytes that are not valid UTF-8
 *          stay as they are.
 */
std::string WholeUtf8Prefix(std::string_view text, std::size_t bytes);
