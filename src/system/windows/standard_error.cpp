// Standard error on Windows: the messages of a run without the dialog,
// and its status line when standard error is a console.
#include "system/platform.hpp"
#include "system/windows/write_all.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

// The width of standard error's console screen buffer, or 0 when it is
// not a console.
std::size_t ConsoleWidth() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
        !GetConsoleScreenBufferInfo(handle, &info) || info.dwSize.X < 1) {
        return 0;
    }
    return static_cast<std::size_t>(info.dwSize.X);
}

// The console's output code page before the run set UTF-8, or 0.
UINT codePageBefore = 0;

// True when the standard handle is a console.
bool IsConsole(DWORD which) {
    DWORD mode = 0;
    const HANDLE handle = GetStdHandle(which);
    return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

void RestoreCodePage() {
    if (codePageBefore != 0) {
        SetConsoleOutputCP(codePageBefore);
    }
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0) {
        const unsigned int request = size < 0x40000000 ? static_cast<unsigned int>(size) : 0x40000000;
        errno = 0;
        const int put = _write(fd, data, request);
        if (put <= 0) {
            if (put == 0 && errno == 0) {
                errno = ENOSPC;  // nothing taken and no reason: a full disk
            }
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

void StandardStreamsForScripts() {
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
    // The program's text is UTF-8 (its manifest's code page): a console
    // that shows standard output or error shows UTF-8 while the run lasts
    // and gets its own code page back at the end.
    if (IsConsole(STD_OUTPUT_HANDLE) || IsConsole(STD_ERROR_HANDLE)) {
        const UINT before = GetConsoleOutputCP();
        if (before != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) {
            codePageBefore = before;
            std::atexit(RestoreCodePage);
        }
    }
}

void StandardErrorWrite(std::string_view bytes) {
    (void)WriteAll(2, bytes);  // dropped: standard error is the last channel
}

std::size_t StandardErrorStatusWidth() {
    // The last column stays free: a text that fills it moves the cursor to
    // the next row.
    const std::size_t width = ConsoleWidth();
    return width > 0 ? width - 1 : 0;
}

void StandardErrorShowStatus(std::string_view text) {
    // The console has no erase to the row's end by default: the text is
    // padded with blanks to the status width, covering a longer one.
    std::string frame(1, '\r');
    frame += text;
    const std::size_t width = StandardErrorStatusWidth();
    if (frame.size() - 1 < width) {
        frame.append(width - (frame.size() - 1), ' ');
    }
    frame += '\r';
    frame += text;
    StandardErrorWrite(frame);
}

void StandardErrorClearStatus() {
    std::string blank(1, '\r');
    blank.append(StandardErrorStatusWidth(), ' ');
    blank += '\r';
    StandardErrorWrite(blank);
}
