// JSON orbit files read with every number kept as the text the file gives
// it, and those texts read by the 80-bit parser: no value of such a file
// ever passes through a double.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/real.hpp"
#include "common/result.hpp"

/*
 * ParseJsonKeepingNumbers: a JSON text as a document whose numbers are
 * strings of their own text.
 *
 * Given:   text  the whole JSON text
 * Returns: the document: objects, arrays, strings, booleans and null as
 *          the text has them, every number (integer or not) as a string
 *          holding the number's text exactly as written.  On failure the
 *          reason, without the file's name: "its JSON ends early, at line
 *          L (a truncated file?)", "its JSON is broken at line L, column
 *          C: WHAT", "its JSON names KEY twice in one object".
 * Notes:   nlohmann-json's SAX parser does the syntax; its values of the
 *          numbers are dropped unread.  A UTF-8 byte-order mark before the
 *          text is skipped.
 */
[[nodiscard]] Result<nlohmann::json> ParseJsonKeepingNumbers(std::string_view text);

// The lines of a file joined back into one text, an LF between each two;
// empty lines at the end (the lines a reader gives for those a short file
// lacks) are left out, so that a file cut inside a string ends inside it.
[[nodiscard]] std::string JoinedLines(std::span<const std::string> lines);

// The lines of a JSON file parsed as ParseJsonKeepingNumbers parses their
// joined text (JoinedLines).
[[nodiscard]] Result<nlohmann::json> ParseJsonLines(std::span<const std::string> lines);

// Whether the first byte of the lines that is not white space (a UTF-8
// byte-order mark passed over) opens a JSON object: the look that tells a
// JSON orbit file from an orbit file of lines.
[[nodiscard]] bool OpensJsonObject(std::span<const std::string> lines);

// The member key of a JSON object, or nullptr when value is no object or
// has no such member.
[[nodiscard]] const nlohmann::json* JsonMember(const nlohmann::json& value, std::string_view key);

// The member key of a JSON object when that member is itself an object,
// or nullptr (no such member, or one of another kind).
[[nodiscard]] const nlohmann::json* JsonObjectMember(const nlohmann::json& value, std::string_view key);

/*
 * IsNumberText: whether a text is a decimal number and nothing else.
 *
 * Returns: true for an optional sign, digits with at most one point (a
 *          digit on either side of it: "1.", ".5" and "0.5" all are
 *          numbers), then optionally E or e, an optional sign and digits;
 *          false for anything else: blanks, "NaN", "Inf", "0x1p3", "1e",
 *          a second point, trailing bytes.
 */
[[nodiscard]] bool IsNumberText(std::string_view text);

/*
 * JsonReal: the value of a JSON value that holds a number.
 *
 * Given:   value  the value (a JSON number, held as its text by
 *                 ParseJsonKeepingNumbers, or a string of a number as
 *                 SBDB gives them), or nullptr when the member is missing
 *          name   what the value is, for the reason ("orbit.epoch")
 * Returns: the value as NumericValue reads the text; on failure the
 *          reason: "NAME is missing", "NAME is null", "NAME holds "TEXT",
 *          not a number" (or "holds true", "holds an array", ...), "NAME
 *          holds "TEXT", which is no finite number" (NaN, Inf, or beyond
 *          the range of Real).
 */
[[nodiscard]] Result<Real> JsonReal(const nlohmann::json* value, std::string_view name);
