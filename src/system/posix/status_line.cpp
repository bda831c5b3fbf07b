#include "system/posix/status_line.hpp"

#include <string>

#include <sys/ioctl.h>

#include "common/control_bytes.hpp"
#include "system/posix/write_all.hpp"

namespace {

constexpr char kEraseToRowEnd[] = "\x1b[K";     // EL 0: cursor to the row's end
constexpr char kEraseToScreenEnd[] = "\x1b[J";  // ED 0: cursor to the screen's end

/*
 * RowStart: the moves to the first cell of the status drawn before.
 *
 * Within the width it was drawn at, the status is one row: CR, and the
 * row is blanked by the caller after what it writes.  A terminal made
 * narrower since then has wrapped the status over several rows, ending on
 * the cursor's row: CR, up to the row of its first cell, and everything
 * below blanked at once, so that no piece of it stays on the screen.
 */
std::string RowStart(const StatusLine& line, std::size_t width) {
    std::string moves(1, static_cast<char>(kCarriageReturn));
    if (width > 0 && width < line.width && line.cells > width) {
        moves += "\x1b[" + std::to_string((line.cells - 1) / width) + "A";
        moves += kEraseToScreenEnd;
    }
    return moves;
}

}  // namespace

std::size_t TerminalColumns(int fd) {
    winsize size{};
    if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

bool StatusLineShow(StatusLine& line, std::string_view text) {
    const std::size_t width = TerminalColumns(line.fd);
    std::string frame = RowStart(line, width);
    frame += text;
    frame += kEraseToRowEnd;
    line.cells = text.size();
    line.width = width;
    return WriteAll(line.fd, frame);
}

bool StatusLineClear(StatusLine& line) {
    std::string blank = RowStart(line, TerminalColumns(line.fd));
    blank += kEraseToRowEnd;
    line.cells = 0;
    line.width = 0;
    return WriteAll(line.fd, blank);
}
