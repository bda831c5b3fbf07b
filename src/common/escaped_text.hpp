// Text from a user or a file made safe to show on a terminal.
#pragma once

#include <string>
#include <string_view>

/*
 * EscapedText: a text with every byte that could drive a terminal, or
 * that is no character, written as \xHH (two lower-case hex digits).
 *
 * Given:   text  any bytes: a message that quotes a file name or a
 *                designation
 * Returns: text with each control byte (below 0x20, 0x7f), each byte of a
 *          C1 control character (U+0080 to U+009F in UTF-8) and each byte
 *          that starts no valid UTF-8 character replaced by its \xHH
 *          form; every other byte as it is.
 * Notes:   a message with line ends takes EscapedText of each line.  The
 *          backslash itself is kept (it separates the folders of a Windows
 *          path), so the result is its own EscapedText.
 */
std::string EscapedText(std::string_view text);
