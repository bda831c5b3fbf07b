// The JSON text of the manifests: every string the program writes into a
// manifest goes through here, so that each manifest is valid JSON (UTF-8
// throughout, no lone surrogate) whatever bytes a name holds, and a name
// that is not UTF-8 can still be read back to its exact bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The key that stands beside KEY when KEY's text is not valid UTF-8:
// KEY_bytes, the text's exact bytes in lowercase hexadecimal.
constexpr std::string_view kExactBytesSuffix = "_bytes";

// True when text is valid UTF-8 throughout (no overlong form, no
// surrogate, nothing above U+10FFFF, no sequence cut at the end).
[[nodiscard]] bool IsUtf8(std::string_view text);

/*
 * JsonString: text as a JSON string, quotes included.
 *
 * Given:   text  any bytes
 * Returns: quotes and backslashes escaped with a backslash, control bytes
 *          and DEL as \u00XX, each byte that is no part of a whole UTF-8
 *          character as \ufffd (the replacement character); every other
 *          character as its own bytes.
 * Notes:   the replacement loses the byte; JsonMember keeps it beside.
 */
std::string JsonString(std::string_view text);

/*
 * JsonMember: a member of a JSON object, "KEY": "TEXT".
 *
 * Given:   key   the member's name, ASCII
 *          text  any bytes
 * Returns: "KEY": JsonString(text); when text is not valid UTF-8, followed
 *          by , "KEY_bytes": "HEX", HEX the exact bytes of text, two
 *          lowercase digits a byte.
 */
std::string JsonMember(std::string_view key, std::string_view text);

/*
 * BytesOfHex: the bytes that JsonMember's KEY_bytes stands for.
 *
 * Given:   hex  the member's text
 * Returns: the bytes, or nothing when hex is not an even number of
 *          hexadecimal digits.
 */
[[nodiscard]] std::optional<std::string> BytesOfHex(std::string_view hex);
