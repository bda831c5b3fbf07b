// The messages of the runs without the dialog, on standard error.
#pragma once

#include <string_view>

#include "common/escaped_text.hpp"
#include "system/platform.hpp"

/*
 * StandardErrorMessage: a message of a run without the dialog on standard
 * error.
 *
 * Given:  text  the message, usually ending in "\n"
 * Notes:  the file names and designations a message quotes come from the
 *         user or from files: every byte that could drive a terminal, or
 *         that is no UTF-8 character, is written as \xHH (EscapedText); a
 *         final line end is kept as it is.
 */
inline void StandardErrorMessage(std::string_view text) {
    const bool lineEnd = !text.empty() && text.back() == '\n';
    if (lineEnd) {
        text.remove_suffix(1);
    }
    StandardErrorWrite(EscapedText(text) + (lineEnd ? "\n" : ""));
}
