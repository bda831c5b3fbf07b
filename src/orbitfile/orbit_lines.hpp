// The lines of an orbit file as every reader sees them: a label line
// (" EQU", " COV", ...), the END_OF_HEADER line, a name line that opens a
// record, and the designation a record's name line gives.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// Marks "no such line" where a 0-based line index is expected.
constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// True for a blank between fields: a space or a TAB.
bool IsBlank(char c);

// True when line starts with a blank followed by label (for example " COV").
bool IsLabelLine(std::string_view line, std::string_view label);

// True for a record's element line: an EQU line, or the KEP line of a
// Keplerian file.
bool IsElementLine(std::string_view line);

// True when line, without trailing blanks, is "END_OF_HEADER".
bool IsHeaderEnd(std::string_view line);

// True when line opens a record: not empty, and starting with neither a
// blank (a label line) nor "!" (a comment).
bool IsNameLine(std::string_view line);

// True when line names a record: a name line that is no header line (a
// keyword, blanks and "=", as "format  = 'OEF2.0'", or END_OF_HEADER, as
// a file's own header holds, or one inside files put end to end).
bool NamesRecord(std::string_view line);

// The 0-based index of the first line with label; kNoLine when none.
std::size_t FirstLine(std::span<const std::string> lines, std::string_view label);

/*
 * RecordDesignation: the designation of the record whose EQU line is given.
 *
 * Given:   lines    the file's lines
 *          equLine  0-based index of the record's EQU line
 * Returns: the nearest name line above equLine, without trailing blanks
 *          and TABs; empty when the search meets the END_OF_HEADER line or
 *          the file's start first.
 */
std::string RecordDesignation(std::span<const std::string> lines, std::size_t equLine);
