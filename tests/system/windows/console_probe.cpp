// A probe of the Windows console backend, run under Wine in a
// pseudo-terminal by the Wine console tests (wine_console_test.cpp).
//
//   console_probe.exe REPORT cells
//   console_probe.exe REPORT dialog LINES [CODEPAGE]
//   console_probe.exe REPORT wrap LENGTH
//
// The screen as Wine draws it on the terminal is noisy, so the probe reads
// the console's cells itself (ReadConsoleOutputCharacterA and
// ReadConsoleOutputAttribute) and reports what it finds, one "key=value"
// line each, to the file REPORT; rows and colours are hex-encoded.  The
// test compares the values with what it works out on its own.
//
// cells: clears the screen buffer to blanks in yellow on blue, then writes
// through the console operations: control bytes, a row of exactly the
// width followed by a line end, a full bottom row with its pending scroll,
// a line end after a full bottom row, and erasures of the last cell.
//
// dialog: reports the input mode before the console is taken, while it is
// held and after it is given back; hides the cursor, then LINES times
// writes "L>" and reads a line (reporting "prompt=I" first, so that the
// test knows when to type, then the line and its row on the screen, and
// whether the cursor was shown while the line was typed and hidden again
// afterwards); finally writes "Key", waits for a key and reports
// "waited".  With CODEPAGE the console's input and output code pages are
// set to it first (850, 1252: a console that is not UTF-8).
//
// Without a console: reports "console=0" and, for dialog, reads the lines
// from standard input and reports them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "system/console.hpp"
#include "system/platform.hpp"
#include "system/hex_text.hpp"

namespace {

// The colour the probe clears the screen to: yellow on blue, so that a
// cell the console writes (light grey on black) stands out.
constexpr WORD kClearColour = BACKGROUND_BLUE | FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY;

std::FILE* report = nullptr;
HANDLE screen = INVALID_HANDLE_VALUE;

void Report(const std::string& key, const std::string& value) {
    std::fprintf(report, "%s=%s\n", key.c_str(), value.c_str());
    std::fflush(report);
}

CONSOLE_SCREEN_BUFFER_INFO ScreenInfo() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    return info;
}

// The characters of a whole row.
std::string Row(SHORT row) {
    const CONSOLE_SCREEN_BUFFER_INFO info = ScreenInfo();
    std::string cells(static_cast<std::size_t>(info.dwSize.X), '\0');
    DWORD read = 0;
    ReadConsoleOutputCharacterA(screen, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, row}, &read);
    cells.resize(read);
    return cells;
}

// The colours of a whole row, one byte per cell.
std::string Colours(SHORT row) {
    const CONSOLE_SCREEN_BUFFER_INFO info = ScreenInfo();
    std::basic_string<WORD> attributes(static_cast<std::size_t>(info.dwSize.X), 0);
    DWORD read = 0;
    ReadConsoleOutputAttribute(screen, attributes.data(), static_cast<DWORD>(attributes.size()), COORD{0, row},
                               &read);
    std::string colours;
    for (DWORD i = 0; i < read; ++i) {
        colours.push_back(static_cast<char>(attributes[i] & 0xff));
    }
    return colours;
}

void ReportRow(const std::string& key, SHORT row) {
    Report(key, Hex(Row(row)));
}

void ReportCursor(const std::string& key) {
    const CONSOLE_SCREEN_BUFFER_INFO info = ScreenInfo();
    Report(key, std::to_string(info.dwCursorPosition.X) + "," + std::to_string(info.dwCursorPosition.Y));
}

void PlaceCursor(SHORT column, SHORT row) {
    SetConsoleCursorPosition(screen, COORD{column, row});
}

// Every cell blank in the clearing colour, the cursor top left.
void ClearScreen() {
    const CONSOLE_SCREEN_BUFFER_INFO info = ScreenInfo();
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    FillConsoleOutputCharacterA(screen, ' ', cells, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(screen, kClearColour, cells, COORD{0, 0}, &done);
    PlaceCursor(0, 0);
}

void Cells() {
    ClearScreen();
    const CONSOLE_SCREEN_BUFFER_INFO info = ScreenInfo();
    const SHORT width = info.dwSize.X;
    const SHORT height = info.dwSize.Y;
    const SHORT bottom = static_cast<SHORT>(height - 1);
    const std::string fullRow(static_cast<std::size_t>(width), 'w');
    Report("size", std::to_string(width) + "," + std::to_string(height));

    // 1. Control bytes, one cell each, in light grey on black.
    ConsoleWrite("A\tB\nC\x1b");
    ReportRow("controls.row", 0);
    Report("controls.colours", Hex(Colours(0)));
    ReportCursor("controls.cursor");

    // 2. A row of exactly the width, then a line end, then more text.
    ConsoleLineEnd();
    ConsoleWrite(fullRow);
    ReportCursor("full.cursor.after.row");
    ConsoleLineEnd();
    ConsoleWrite("next");
    ReportRow("full.row1", 1);
    ReportRow("full.row2", 2);
    ReportRow("full.row3", 3);
    ReportCursor("full.cursor");

    // 3. The status line: on a row that the cursor starts, the whole row,
    //    the cursor staying; none once the row holds text.
    PlaceCursor(0, 5);
    ConsoleWrite("old text here");
    PlaceCursor(0, 5);
    Report("status.width", std::to_string(ConsoleStatusWidth()));
    ConsoleShowStatus("Writing 12");
    ReportRow("status.first", 5);
    ConsoleShowStatus("W");
    ReportRow("status.second", 5);
    ReportCursor("status.cursor");
    ConsoleClearStatus();
    ReportRow("status.cleared", 5);
    ReportCursor("status.cleared.cursor");
    ConsoleWrite("x");
    Report("status.width.after.text", std::to_string(ConsoleStatusWidth()));

    // 4. The bottom row filled: the scroll waits for the next byte.
    PlaceCursor(0, static_cast<SHORT>(bottom - 1));
    ConsoleWrite("above");
    ConsoleLineEnd();
    ConsoleWrite(std::string(static_cast<std::size_t>(width), 'x'));
    ReportCursor("pending.cursor");
    ReportRow("pending.above", static_cast<SHORT>(bottom - 1));
    ReportRow("pending.bottom", bottom);
    ConsoleWrite("y");
    ReportCursor("scrolled.cursor");
    ReportRow("scrolled.row-3", static_cast<SHORT>(bottom - 2));
    ReportRow("scrolled.row-2", static_cast<SHORT>(bottom - 1));
    ReportRow("scrolled.bottom", bottom);
    Report("scrolled.bottom.colours", Hex(Colours(bottom)));

    // 5. A full bottom row ended: one empty row after it.
    ConsoleLineEnd();
    ConsoleWrite(std::string(static_cast<std::size_t>(width), 'z'));
    ConsoleLineEnd();
    ReportCursor("ended.cursor");
    ReportRow("ended.row-3", static_cast<SHORT>(bottom - 2));
    ReportRow("ended.row-2", static_cast<SHORT>(bottom - 1));
    ReportRow("ended.bottom", bottom);

    // 6. The last cell taken back while a scroll is pending, and from the
    //    first column of a row.
    ConsoleWrite(std::string(static_cast<std::size_t>(width), 'e'));
    TerminalEraseLastCell();
    ReportCursor("erase.pending.cursor");
    ReportRow("erase.pending.above", static_cast<SHORT>(bottom - 1));
    ReportRow("erase.pending.bottom", bottom);
    PlaceCursor(0, 1);
    ConsoleWrite(std::string(static_cast<std::size_t>(width), 'v'));
    TerminalEraseLastCell();
    ReportCursor("erase.start.cursor");
    ReportRow("erase.start.row1", 1);
}

// wrap: from where the console was left (below the top row when the
// terminal held text before), a line longer than the row, a line end and
// two short lines, as the program echoes the EQU, MJD and MAG lines; the
// start cursor, the rows from the start row on and the cursor reported;
// then a key is awaited, so that the screen as drawn can be looked at.
void Wrap(int length) {
    ReportCursor("wrap.start");
    const SHORT start = ScreenInfo().dwCursorPosition.Y;
    std::string line;
    for (int i = 0; i < length; ++i) {
        line.push_back(static_cast<char>('A' + i % 26));
    }
    ConsoleWrite(line);
    ConsoleLineEnd();
    ConsoleWrite("MJD");
    ConsoleLineEnd();
    ConsoleWrite("MAG");
    ReportCursor("wrap.end");
    for (SHORT row = start; row < ScreenInfo().dwSize.Y && row < start + 5; ++row) {
        ReportRow("wrap.row" + std::to_string(row - start), row);
    }
    Report("wrap.ready", "1");
    ConsoleWaitKey();
}

// The console's input mode now, or "none".
std::string InputMode() {
    const HANDLE input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    const bool known = input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
    if (input != INVALID_HANDLE_VALUE) {
        CloseHandle(input);
    }
    return known ? std::to_string(mode) : "none";
}

bool CursorVisible() {
    CONSOLE_CURSOR_INFO cursor{};
    GetConsoleCursorInfo(screen, &cursor);
    return cursor.bVisible != FALSE;
}

// While a line is typed, a watcher notes whether the cursor is visible.
volatile LONG watching = 0;
volatile LONG seenVisible = 0;

DWORD WINAPI WatchCursor(void*) {
    while (watching != 0) {
        if (CursorVisible()) {
            InterlockedExchange(&seenVisible, 1);
        }
        Sleep(2);
    }
    return 0;
}

void Dialog(int lines, bool console) {
    if (console) {
        CONSOLE_CURSOR_INFO hidden{};
        GetConsoleCursorInfo(screen, &hidden);
        hidden.bVisible = FALSE;
        SetConsoleCursorInfo(screen, &hidden);
        ClearScreen();
    }
    for (int i = 1; i <= lines; ++i) {
        const SHORT row = console ? ScreenInfo().dwCursorPosition.Y : 0;
        ConsoleWrite("L>");
        Report("prompt", std::to_string(i));
        watching = 1;
        seenVisible = 0;
        const HANDLE watcher = console ? CreateThread(nullptr, 0, WatchCursor, nullptr, 0, nullptr) : nullptr;
        const std::string line = ConsoleReadLine();
        watching = 0;
        if (watcher != nullptr) {
            WaitForSingleObject(watcher, INFINITE);
            CloseHandle(watcher);
        }
        Report("line" + std::to_string(i), Hex(line));
        if (console) {
            ReportRow("echo" + std::to_string(i), row);
            Report("cursor.during" + std::to_string(i), seenVisible != 0 ? "shown" : "hidden");
            Report("cursor.after" + std::to_string(i), CursorVisible() ? "shown" : "hidden");
        }
    }
    ConsoleWrite("Key");
    Report("prompt", "key");
    ConsoleWaitKey();
    Report("waited", "1");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    report = std::fopen(argv[1], "wb");
    if (report == nullptr) {
        return 2;
    }
    const std::string what = argv[2];
    if (what == "dialog" && argc > 4) {
        const auto codePage = static_cast<UINT>(std::atoi(argv[4]));
        Report("codepage", SetConsoleCP(codePage) && SetConsoleOutputCP(codePage) ? argv[4] : "not set");
    }
    Report("mode.before", InputMode());
    ConsoleOpen();
    screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    DWORD screenMode = 0;
    const bool console = screen != INVALID_HANDLE_VALUE && GetConsoleMode(screen, &screenMode);
    Report("console", console ? "1" : "0");
    Report("mode.during", InputMode());
    if (what == "cells" && console) {
        Cells();
    } else if (what == "wrap" && argc > 3 && console) {
        Wrap(std::atoi(argv[3]));
    } else if (what == "dialog" && argc > 3) {
        Dialog(std::atoi(argv[3]), console);
    }
    ConsoleRestore();
    Report("mode.after", InputMode());
    std::fclose(report);
    return 0;
}
