// Link-time stand-in for the terminal half of the platform backend: the
// procedures a backend's console.cpp supplies, kept in memory.  The screen
// gets the bytes a POSIX terminal is sent (control bytes as '^', CR LF
// line ends, "\b \b" to erase a cell, the status row as CR, text, ESC [ K).
#include "support/console_capture.hpp"

#include "common/control_bytes.hpp"
#include "system/console.hpp"

std::string consoleCapture;
StandInConsole standIn;

void ClearConsoleCapture() {
    standIn = StandInConsole{};
    consoleCapture.clear();
    ConsoleOpen();
}

void OpenStandInTerminal(bool utf8, std::size_t width) {
    standIn = StandInConsole{};
    standIn.terminal = true;
    standIn.utf8 = utf8;
    standIn.width = width;
    consoleCapture.clear();
    ConsoleOpen();
}

void TypeKeys(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        KeyKind kind = KeyKind::kCharacter;
        if (c == kCarriageReturn || c == kLineFeed) {
            kind = KeyKind::kEnter;
        } else if (c == kBackspace || c == kDelete) {
            kind = KeyKind::kErase;
        } else if (c == kEscape) {
            kind = KeyKind::kIgnored;
        }
        standIn.keys.push_back({kind, c});
    }
}

bool TerminalOpen() { return standIn.terminal; }

void TerminalRestore() {}

bool TerminalIsUtf8() { return standIn.utf8; }

int TerminalCellWidth(char32_t c) {
    // A few ranges of a terminal's widths, enough for the tests' texts:
    // combining diacritical marks take no cell, Hangul, CJK and the
    // pictographs two.
    if (c >= 0x300 && c <= 0x36f) {
        return 0;
    }
    if ((c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) ||
        (c >= 0xac00 && c <= 0xd7a3) || (c >= 0xf900 && c <= 0xfaff) ||
        (c >= 0xff00 && c <= 0xff60) || (c >= 0x1f300 && c <= 0x1f64f) ||
        (c >= 0x20000 && c <= 0x3fffd)) {
        return 2;
    }
    return 1;
}

void TerminalWrite(std::string_view text) {
    standIn.screen += VisibleText(text);
    for (std::size_t i = 0; i < text.size();) {
        const ShownCharacter c = NextShownCharacter(text.substr(i));
        standIn.column += c.cells;
        i += c.bytes;
    }
}

void TerminalLineEnd() {
    standIn.screen += "\r\n";
    standIn.column = 0;
}

void TerminalEraseLastCell() {
    standIn.screen += "\b \b";
    if (standIn.column > 0) {
        --standIn.column;
    }
}

void TerminalShowCursor() { standIn.screen += "\x1b[?25h"; }

void TerminalRestoreCursor() {}

ConsoleKey TerminalNextKey() {
    if (standIn.keys.empty()) {
        ++standIn.keysMissing;
        return {KeyKind::kEnter, static_cast<unsigned char>(kCarriageReturn)};
    }
    const ConsoleKey key = standIn.keys.front();
    standIn.keys.pop_front();
    return key;
}

std::size_t TerminalStatusWidth() {
    if (standIn.column != 0 || standIn.width == 0) {
        return 0;
    }
    return standIn.width - 1;
}

void TerminalShowStatus(std::string_view text) {
    standIn.screen += "\r";
    standIn.screen += text;
    standIn.screen += "\x1b[K";
}

void TerminalClearStatus() { standIn.screen += "\r\x1b[K"; }

int StandardInputByte() {
    if (standIn.standardInput.empty()) {
        return -1;
    }
    const auto c = static_cast<unsigned char>(standIn.standardInput.front());
    standIn.standardInput.erase(0, 1);
    return c;
}

void StandardOutputWrite(std::string_view bytes) { consoleCapture.append(bytes); }

int StandardOutputFailure() { return 0; }

bool TerminalHungUp() { return false; }
