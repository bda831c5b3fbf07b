// The console: the rules shared by every platform.
//
// The backend (platform.hpp) reads keys and drives the screen; what a key
// does to the typed line, how control bytes show, and how a line is read
// without a terminal are decided here, once.
#include "driver/console.hpp"

#include <cstddef>

#include "common/control_bytes.hpp"
#include "driver/platform.hpp"

namespace {

constexpr char kControlSymbol = '^';     // shown for bytes 0-31 and 127
constexpr std::size_t kMaxLine = 10000;  // bytes a typed line may hold
constexpr unsigned char kFirstPrintable = 32;  // bytes below are control keys

// The line end on standard output.
constexpr char kStandardLineEnd[] = {static_cast<char>(kLineFeed), '\0'};

bool hasTerminal = false;  // the run has an interactive console

/*
 * ReadStandardLine: one line from standard input (no terminal).
 *
 * Reads up to an LF, dropping one CR right before it; at the end of the
 * input the bytes read so far are the line.  Bytes beyond 10000 are read
 * and dropped.  The line is echoed with a line end, as typed input is on
 * a terminal, so that standard output shows the whole dialog.
 */
std::string ReadStandardLine() {
    std::string line;
    bool crLast = false;  // the byte before the LF was a CR
    for (;;) {
        const int c = StandardInputByte();
        if (c < 0) {
            // End of the input (or a failed read): the line as it stands.
            if (crLast) {
                line.push_back(static_cast<char>(kCarriageReturn));
            }
            break;
        }
        if (c == kLineFeed) {
            break;
        }
        // A CR is held back until it is known not to precede the LF.
        if (crLast && line.size() < kMaxLine) {
            line.push_back(static_cast<char>(kCarriageReturn));
        }
        crLast = (c == kCarriageReturn);
        if (!crLast && line.size() < kMaxLine) {
            line.push_back(static_cast<char>(c));
        }
    }
    ConsoleWrite(line);
    ConsoleLineEnd();
    return line;
}

}  // namespace

std::string VisibleText(std::string_view text) {
    std::string shown(text);
    for (char& byte : shown) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < kFirstPrintable || c == kDelete) {
            byte = kControlSymbol;
        }
    }
    return shown;
}

void ConsoleOpen() {
    hasTerminal = TerminalOpen();
}

void ConsoleRestore() {
    // The backend keeps what it has to give back, and whether it has it.
    TerminalRestore();
}

void ConsoleWrite(std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (hasTerminal) {
        TerminalWrite(text);
        return;
    }
    StandardOutputWrite(VisibleText(text));
}

void ConsoleLineEnd() {
    if (hasTerminal) {
        TerminalLineEnd();
        return;
    }
    StandardOutputWrite(kStandardLineEnd);
}

std::string ConsoleReadLine() {
    if (!hasTerminal) {
        return ReadStandardLine();
    }
    // 1. The cursor is shown while typing.
    TerminalShowCursor();
    std::string line;
    for (;;) {
        // 2. Each key edits the line, until Enter.
        const ConsoleKey key = TerminalNextKey();
        if (key.kind == KeyKind::kEnter) {
            // Enter: the line is done.
            ConsoleLineEnd();
            TerminalRestoreCursor();
            return line;
        }
        if (key.kind == KeyKind::kErase) {
            // Backspace: the last byte off the line and its cell off the screen.
            if (!line.empty()) {
                line.pop_back();
                TerminalEraseLastCell();
            }
            continue;
        }
        if (key.kind == KeyKind::kIgnored || key.byte < kFirstPrintable) {
            // Key sequences, Esc, Tab, Ctrl+C, Ctrl+Z and other control keys.
            continue;
        }
        if (line.size() < kMaxLine) {
            const char byte = static_cast<char>(key.byte);
            line.push_back(byte);
            TerminalWrite(std::string_view(&byte, 1));
        }
    }
}

void ConsoleWaitKey() {
    if (!hasTerminal) {
        return;
    }
    // The first key ends the wait; the backend takes a key sequence whole.
    TerminalNextKey();
}

std::size_t ConsoleStatusWidth() {
    return hasTerminal ? TerminalStatusWidth() : 0;
}

void ConsoleShowStatus(std::string_view text) {
    if (hasTerminal) {
        TerminalShowStatus(text);
    }
}

void ConsoleClearStatus() {
    if (hasTerminal) {
        TerminalClearStatus();
    }
}
