// Within the POSIX backend: the status line drawn on a terminal, shared by
// the interactive console and standard error.
#pragma once

#include <cstddef>
#include <string_view>

// The columns of the terminal on fd, or 0 when it does not tell them.
std::size_t TerminalColumns(int fd);

// One status line and what it last drew, so that the next frame can find
// the rows it now covers.
struct StatusLine {
    int fd = -1;             // the terminal it is drawn on
    std::size_t cells = 0;   // cells of the status shown, 0 for none
    std::size_t width = 0;   // the terminal's columns when it was drawn
};

/*
 * StatusLineShow: draw text (printable ASCII, one cell a byte) in place
 * of the status before, from the first column of the cursor's row.
 *
 * One write: CR, the text, ESC [ K.  A status drawn before on a wider
 * terminal, now wrapped over several rows, is blanked whole first (CR,
 * ESC [ n A up to its first row, ESC [ J).
 * Returned: false when the write failed.
 */
[[nodiscard]] bool StatusLineShow(StatusLine& line, std::string_view text);

/*
 * StatusLineClear: blank the status row, the cursor left at its start:
 * CR, ESC [ K (after a narrowing, as StatusLineShow).
 * Returned: false when the write failed.
 */
[[nodiscard]] bool StatusLineClear(StatusLine& line);
