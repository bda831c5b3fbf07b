// The console on Windows.
//
// The dialog uses the process's console through CONIN$ and CONOUT$, which
// name the console's keyboard input and its active screen buffer whatever
// standard input and output are redirected to.  Keys are read as key
// events (input mode 0: no line editing, no echo by the system, Ctrl+C
// arriving as a key), and text is placed directly into the cells of the
// screen buffer, so that no byte is ever interpreted: a TAB, an LF or an
// ESC stands in its cell as the console font's symbol for it.
//
// The screen: W columns by H rows, read afresh by every operation.  Every
// cell written, and every row that scrolls in, is light grey on black.
// Text is UTF-8: each whole character stands in one cell (one beyond
// U+FFFF, which a cell cannot hold, as U+FFFD), and each byte that starts
// no whole character in a cell of its own, as the console's output code
// page shows it.  Keys are read as the characters they type, whatever the
// console's input code page, and handed on as their UTF-8 bytes, so that
// a name typed is the name of the file (the process's code page is UTF-8,
// orbclone.manifest).  A character written into the last cell of the bottom row
// does not scroll the buffer at once: the cursor goes to the first column of the bottom row
// and a scroll is left pending, taken when the next byte or line end
// comes.  A row filled to its last column and then ended is thus followed
// by one empty row, on the bottom row as anywhere else.
//
// The status line of a long clone loop fills the cells of the cursor's
// row and is blanked again; the cursor does not move.
//
// Ctrl+C, Ctrl+Break and the console's close event are reported to the
// system as handled by a handler that touches nothing.  The console's
// modes and the cursor are given back at the normal end, at exit(), when
// the console is lost, and before a crash is handed on to the system.
//
// Without a console (GetConsoleMode fails on CONIN$ or CONOUT$, as for a
// program started with every handle redirected and no console attached)
// the portable fallback reads standard input and writes standard output,
// both in binary mode: no CR LF translation and no end at a Ctrl+Z.
#include "system/platform.hpp"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "common/control_bytes.hpp"
#include "common/utf8.hpp"
#include "system/console.hpp"
#include "system/windows/write_all.hpp"

namespace {

// Light grey on black, for every cell the program writes.
constexpr WORD kCellColour = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;

// Screen mode: processed output, wrap at the end of a row.
constexpr DWORD kScreenMode = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

// Input mode: nothing; keys arrive as events, Ctrl+C among them.
constexpr DWORD kInputMode = 0;

// Pause between two polls of the keyboard, in milliseconds.
constexpr DWORD kPollPauseMs = 1;

/*
 * Scan codes of the three rows of letter keys, by position on the
 * keyboard whatever the layout: Q to ], A to ', the key beside Enter,
 * Z to /, and the extra key left of Z on international keyboards.
 */
struct ScanRange {
    WORD first;
    WORD last;
};
constexpr ScanRange kLetterRows[] = {{0x10, 0x1b}, {0x1e, 0x28}, {0x2b, 0x35}, {0x56, 0x56}};

// Keys that only modify others: a press of one alone is no key.
constexpr WORD kModifierKeys[] = {VK_SHIFT,    VK_CONTROL,  VK_MENU,     VK_LSHIFT,
                                  VK_RSHIFT,   VK_LCONTROL, VK_RCONTROL, VK_LMENU,
                                  VK_RMENU,    VK_CAPITAL,  VK_NUMLOCK,  VK_SCROLL};

HANDLE input = INVALID_HANDLE_VALUE;    // CONIN$, or invalid without a console
HANDLE screen = INVALID_HANDLE_VALUE;   // CONOUT$, likewise
DWORD savedInputMode = 0;               // the modes before the run
DWORD savedScreenMode = 0;
volatile LONG modesSaved = 0;
CONSOLE_CURSOR_INFO savedCursor{};      // the cursor before TerminalShowCursor
volatile LONG cursorShown = 0;
bool pendingScroll = false;             // the bottom row was filled by the last write
ConsoleKey repeatedKey{KeyKind::kIgnored, 0};   // a key event that counts several presses
WORD repeatsLeft = 0;
std::string typedBytes;                 // the UTF-8 bytes of the characters last typed,
std::size_t typedNext = 0;              // handed on one key each from here
WCHAR highSurrogate = 0;                // the first half of a character beyond U+FFFF
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

// The screen buffer's size and the cursor, as the console reports them.
struct Screen {
    SHORT width;
    SHORT height;
    SHORT column;
    SHORT row;
};

/*
 * ConsoleGone: the console has been closed or can no longer be used.
 *
 * Restores what can be restored and ends the process at once with the
 * exit status ConsoleGoneStatus gives; nothing is left to wait for input
 * that cannot come.
 */
[[noreturn]] void ConsoleGone() {
    TerminalRestore();
    std::_Exit(ConsoleGoneStatus());
}

// Ctrl+C, Ctrl+Break and close are handled (nothing is done); logoff and
// shutdown keep the system's handling.  Runs on a thread of the system's.
BOOL WINAPI BreakHandler(DWORD event) {
    return (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) ? TRUE
                                                                                              : FALSE;
}

// A crash: the console back as it was, then the crash handled as before.
LONG WINAPI RestoreBeforeCrash(EXCEPTION_POINTERS* exception) {
    TerminalRestore();
    return previousFilter != nullptr ? previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

// The screen as it is now; a console that cannot say is gone.
Screen ReadScreen() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info) || info.dwSize.X < 1 || info.dwSize.Y < 1) {
        ConsoleGone();
    }
    Screen s{info.dwSize.X, info.dwSize.Y, info.dwCursorPosition.X, info.dwCursorPosition.Y};
    if (s.column >= s.width) {
        s.column = static_cast<SHORT>(s.width - 1);
    }
    if (s.row >= s.height) {
        s.row = static_cast<SHORT>(s.height - 1);
    }
    return s;
}

void PlaceCursor(SHORT column, SHORT row) {
    SetConsoleCursorPosition(screen, COORD{column, row});
}

// The character that stands for what a cell cannot show.
constexpr WCHAR kReplacementCharacter = 0xfffd;

/*
 * TextCells: the cells of a text, one character each: a whole UTF-8
 * character as itself (U+FFFD beyond U+FFFF), any other byte as the
 * console's output code page shows it.
 */
std::wstring TextCells(std::string_view text) {
    std::wstring cells;
    const UINT codePage = GetConsoleOutputCP();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 0;
        char32_t c = 0;
        WCHAR cell = kReplacementCharacter;
        if (ReadUtf8(text.substr(at), length, c) == Utf8Start::kCharacter) {
            cell = c <= 0xffff ? static_cast<WCHAR>(c) : kReplacementCharacter;
        } else {
            length = 1;
            if (MultiByteToWideChar(codePage, 0, text.data() + at, 1, &cell, 1) != 1) {
                cell = kReplacementCharacter;
            }
        }
        cells.push_back(cell);
        at += length;
    }
    return cells;
}

/*
 * WriteCells: characters into consecutive cells of one row, from a column
 * on, in light grey on black; the cursor is not moved.
 */
void WriteCells(SHORT row, SHORT column, const WCHAR* characters, SHORT count) {
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(count));
    for (SHORT i = 0; i < count; ++i) {
        cells[static_cast<std::size_t>(i)].Char.UnicodeChar = characters[i];
        cells[static_cast<std::size_t>(i)].Attributes = kCellColour;
    }
    SMALL_RECT area{column, row, static_cast<SHORT>(column + count - 1), row};
    if (!WriteConsoleOutputW(screen, cells.data(), COORD{count, 1}, COORD{0, 0}, &area)) {
        ConsoleGone();
    }
}

// A row of blank cells.
std::wstring Blanks(SHORT width) {
    return std::wstring(static_cast<std::size_t>(width), L' ');
}

/*
 * ScrollUp: every row of the buffer up by one; the top row is lost and
 * the bottom row comes in blank, light grey on black.
 */
void ScrollUp(const Screen& s) {
    if (s.height == 1) {
        WriteCells(0, 0, Blanks(s.width).data(), s.width);
        return;
    }
    const SMALL_RECT rows{0, 1, static_cast<SHORT>(s.width - 1), static_cast<SHORT>(s.height - 1)};
    CHAR_INFO blank{};
    blank.Char.UnicodeChar = L' ';
    blank.Attributes = kCellColour;
    ScrollConsoleScreenBufferW(screen, &rows, nullptr, COORD{0, 0}, &blank);
}

// True for a key that only modifies others.
bool IsModifierKey(WORD virtualKey) {
    for (const WORD modifier : kModifierKeys) {
        if (modifier == virtualKey) {
            return true;
        }
    }
    return false;
}

// True for a key of the three letter rows.
bool IsLetterRowKey(WORD scanCode) {
    for (const ScanRange& range : kLetterRows) {
        if (scanCode >= range.first && scanCode <= range.last) {
            return true;
        }
    }
    return false;
}

/*
 * KeyOf: which key of line editing a key press is.
 *
 *   Alt or AltGr with a key of the letter rows   ignored
 *   no character (arrows, function keys, ...)    ignored
 *   BS (Backspace, Ctrl+H)                       Backspace
 *   CR (Enter, Ctrl+M)                           Enter
 *   any other code below 32 (TAB, Esc, Ctrl+C)   ignored
 *   from 32 on                                   a character, its UTF-16
 *                                                unit in unit (byte 0)
 *
 * What each does to the line: ConsoleReadLine in system/console.hpp.
 */
ConsoleKey KeyOf(const KEY_EVENT_RECORD& key, WCHAR& unit) {
    const WCHAR c = key.uChar.UnicodeChar;
    const bool alt = (key.dwControlKeyState & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    if (alt && IsLetterRowKey(key.wVirtualScanCode)) {
        return {KeyKind::kIgnored, 0};
    }
    if (c == kBackspace) {
        return {KeyKind::kErase, 0};
    }
    if (c == kCarriageReturn) {
        return {KeyKind::kEnter, 0};
    }
    if (c < 32) {
        return {KeyKind::kIgnored, 0};
    }
    unit = c;
    return {KeyKind::kCharacter, 0};
}

/*
 * TypedCharacter: the UTF-8 bytes of a character typed, in typedBytes,
 * presses times over; false (and nothing kept) for the first half of a
 * character beyond U+FFFF, which waits for its second, and for a second
 * half without its first.
 */
bool TypedCharacter(WCHAR unit, WORD presses) {
    WCHAR units[2] = {unit, 0};
    int count = 1;
    if (unit >= 0xd800 && unit <= 0xdbff) {
        highSurrogate = unit;
        return false;
    }
    if (unit >= 0xdc00 && unit <= 0xdfff) {
        if (highSurrogate == 0) {
            return false;
        }
        units[0] = highSurrogate;
        units[1] = unit;
        count = 2;
    }
    highSurrogate = 0;
    char bytes[kUtf8MaxLength];
    const int length = WideCharToMultiByte(CP_UTF8, 0, units, count, bytes, sizeof bytes, nullptr, nullptr);
    if (length <= 0) {
        return false;
    }
    typedBytes.clear();
    for (WORD i = 0; i < (presses > 0 ? presses : 1); ++i) {
        typedBytes.append(bytes, static_cast<std::size_t>(length));
    }
    typedNext = 0;
    return true;
}

// Standard input and output pass bytes as they are.
void BinaryStandardStreams() {
    _setmode(0, _O_BINARY);
    _setmode(1, _O_BINARY);
}

}  // namespace

bool TerminalOpen() {
    // 1. The break keys never interrupt the run, with a console or without.
    SetConsoleCtrlHandler(BreakHandler, TRUE);
    // 2. The console's keyboard and screen, whatever the standard handles
    //    are; without both there is no console.
    input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
    screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE || screen == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(input, &savedInputMode) || !GetConsoleMode(screen, &savedScreenMode)) {
        if (input != INVALID_HANDLE_VALUE) {
            CloseHandle(input);
        }
        if (screen != INVALID_HANDLE_VALUE) {
            CloseHandle(screen);
        }
        input = INVALID_HANDLE_VALUE;
        screen = INVALID_HANDLE_VALUE;
        BinaryStandardStreams();
        return false;
    }
    modesSaved = 1;
    // 3. Every way out gives the modes and the cursor back.
    std::atexit(TerminalRestore);
    previousFilter = SetUnhandledExceptionFilter(RestoreBeforeCrash);
    // 4. Keys as events, text into cells.
    SetConsoleMode(input, kInputMode);
    SetConsoleMode(screen, kScreenMode);
    return true;
}

bool TerminalHungUp() {
    // A closed console window reaches the run as CTRL_CLOSE_EVENT.
    return false;
}

bool TerminalIsUtf8() {
    // Text is written and keys are read as UTF-8 (TextCells, TypedCharacter).
    return true;
}

int TerminalCellWidth(char32_t) {
    // Every character is written into one cell.
    return 1;
}

void TerminalRestore() {
    // Only console calls on saved values: safe when called again, and
    // from the crash filter.
    if (modesSaved == 0) {
        return;
    }
    SetConsoleMode(input, savedInputMode);
    SetConsoleMode(screen, savedScreenMode);
    if (InterlockedExchange(&cursorShown, 0) != 0) {
        SetConsoleCursorInfo(screen, &savedCursor);
    }
}

void TerminalWrite(std::string_view text) {
    if (text.empty()) {
        return;
    }
    Screen s = ReadScreen();
    const std::wstring cells = TextCells(text);
    std::size_t done = 0;
    while (done < cells.size()) {
        // 1. A scroll left pending by the last byte is taken now.
        if (pendingScroll) {
            ScrollUp(s);
            pendingScroll = false;
        }
        // 2. As much of the text as the row holds from the cursor on.
        const std::size_t room = static_cast<std::size_t>(s.width - s.column);
        const std::size_t run = cells.size() - done < room ? cells.size() - done : room;
        WriteCells(s.row, s.column, cells.data() + done, static_cast<SHORT>(run));
        done += run;
        s.column = static_cast<SHORT>(s.column + static_cast<SHORT>(run));
        // 3. A full row: the next byte goes to the next row; on the bottom
        //    row the scroll waits for it.
        if (s.column == s.width) {
            s.column = 0;
            if (s.row == s.height - 1) {
                pendingScroll = true;
            } else {
                ++s.row;
            }
        }
    }
    PlaceCursor(s.column, s.row);
}

void TerminalLineEnd() {
    const Screen s = ReadScreen();
    // 1. The pending scroll first: the cursor stands on a fresh bottom row.
    if (pendingScroll) {
        ScrollUp(s);
        pendingScroll = false;
    }
    // 2. The first column of the next row; on the bottom row the buffer
    //    scrolls instead.
    if (s.row < s.height - 1) {
        PlaceCursor(0, static_cast<SHORT>(s.row + 1));
        return;
    }
    ScrollUp(s);
    PlaceCursor(0, s.row);
}

void TerminalEraseLastCell() {
    Screen s = ReadScreen();
    // 1. One cell back: across a row end from the first column; to the
    //    last cell of the bottom row while a scroll is pending.
    if (pendingScroll) {
        pendingScroll = false;
        s.column = static_cast<SHORT>(s.width - 1);
        s.row = static_cast<SHORT>(s.height - 1);
    } else if (s.column > 0) {
        --s.column;
    } else if (s.row > 0) {
        s.column = static_cast<SHORT>(s.width - 1);
        --s.row;
    } else {
        return;
    }
    // 2. A blank there, the cursor on it.
    const WCHAR blank = L' ';
    WriteCells(s.row, s.column, &blank, 1);
    PlaceCursor(s.column, s.row);
}

void TerminalShowCursor() {
    CONSOLE_CURSOR_INFO shown{};
    if (cursorShown != 0 || !GetConsoleCursorInfo(screen, &savedCursor)) {
        return;
    }
    shown = savedCursor;
    shown.bVisible = TRUE;
    cursorShown = 1;
    SetConsoleCursorInfo(screen, &shown);
}

void TerminalRestoreCursor() {
    if (InterlockedExchange(&cursorShown, 0) != 0) {
        SetConsoleCursorInfo(screen, &savedCursor);
    }
}

ConsoleKey TerminalNextKey() {
    // 1. The bytes of a character typed, and a key event that stood for
    //    several presses, give the rest first.
    if (typedNext < typedBytes.size()) {
        return {KeyKind::kCharacter, static_cast<unsigned char>(typedBytes[typedNext++])};
    }
    if (repeatsLeft > 0) {
        --repeatsLeft;
        return repeatedKey;
    }
    for (;;) {
        // 2. The next input event, polled with a short pause, so that
        //    waiting costs no processor time to speak of.
        INPUT_RECORD event{};
        DWORD count = 0;
        if (!PeekConsoleInputW(input, &event, 1, &count)) {
            ConsoleGone();
        }
        if (count == 0) {
            Sleep(kPollPauseMs);
            continue;
        }
        if (!ReadConsoleInputW(input, &event, 1, &count)) {
            ConsoleGone();
        }
        // 3. Key presses only: releases, mouse, focus, menu and size
        //    events, and presses of a modifier alone, are passed over.
        if (count == 0 || event.EventType != KEY_EVENT) {
            continue;
        }
        const KEY_EVENT_RECORD& key = event.Event.KeyEvent;
        if (!key.bKeyDown || IsModifierKey(key.wVirtualKeyCode)) {
            continue;
        }
        // 4. What the press means: a character as its UTF-8 bytes, one
        //    key each.
        WCHAR unit = 0;
        const ConsoleKey pressed = KeyOf(key, unit);
        if (pressed.kind == KeyKind::kCharacter) {
            if (!TypedCharacter(unit, key.wRepeatCount)) {
                continue;
            }
            return {KeyKind::kCharacter, static_cast<unsigned char>(typedBytes[typedNext++])};
        }
        if (key.wRepeatCount > 1) {
            repeatedKey = pressed;
            repeatsLeft = static_cast<WORD>(key.wRepeatCount - 1);
        }
        return pressed;
    }
}

std::size_t TerminalStatusWidth() {
    // The whole row: cells written directly never wrap.  None on a row
    // that already holds text (the cursor past its start, or the row
    // filled with a scroll pending).
    const Screen s = ReadScreen();
    if (s.column != 0 || pendingScroll) {
        return 0;
    }
    return static_cast<std::size_t>(s.width);
}

void TerminalShowStatus(std::string_view text) {
    // The whole row: the text from its first cell, blanks after it; the
    // cursor stays.
    const Screen s = ReadScreen();
    std::wstring cells = TextCells(text).substr(0, static_cast<std::size_t>(s.width));
    cells.resize(static_cast<std::size_t>(s.width), L' ');
    WriteCells(s.row, 0, cells.data(), s.width);
}

void TerminalClearStatus() {
    // The whole row blank again; the cursor stays at its start.
    const Screen s = ReadScreen();
    WriteCells(s.row, 0, Blanks(s.width).data(), s.width);
}

int StandardInputByte() {
    unsigned char got = 0;
    return _read(0, &got, 1) == 1 ? got : -1;
}

namespace {
int outputFailure = 0;  // the first failed write to standard output, or 0
}  // namespace

void StandardOutputWrite(std::string_view bytes) {
    if (!WriteAll(1, bytes) && outputFailure == 0 && errno != EPIPE) {
        outputFailure = errno != 0 ? errno : EIO;
    }
}

int StandardOutputFailure() {
    return outputFailure;
}

