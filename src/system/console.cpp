// The console: the rules shared by every platform.
//
// The backend (platform.hpp) reads keys and drives the screen; what a key
// does to the typed line, how control bytes show, what a character is on
// a UTF-8 console and how many cells it takes, and how a line is read
// without a terminal are decided here, once.
#include "system/console.hpp"

#include <csignal>
#include <cstddef>

#include "common/control_bytes.hpp"
#include "common/exit_status.hpp"
#include "common/utf8.hpp"
#include "system/platform.hpp"

namespace {

constexpr char kControlSymbol = '^';     // shown for bytes 0-31 and 127
constexpr std::size_t kMaxLine = 10000;  // bytes a typed line may hold
constexpr unsigned char kFirstPrintable = 32;  // bytes below are control keys

// The line end on standard output.
constexpr char kStandardLineEnd[] = {static_cast<char>(kLineFeed), '\0'};

bool hasTerminal = false;   // the run has an interactive console
bool utf8Terminal = false;  // ... and its character set is UTF-8
// The exit status if the console goes away; read by signal handlers.
volatile std::sig_atomic_t goneStatus = kConsoleGoneStatus;
std::string rowText;  // the terminal's text since the last line end: a
                      // prompt, and the typed text shown after it

// The cells of a character: one for a byte below 128 (a control byte shows
// as '^'); the system's width otherwise, one when it does not know it.
std::size_t CellsOf(char32_t c) {
    if (c < kFirstNonAscii) {
        return 1;
    }
    const int cells = TerminalCellWidth(c);
    return cells < 0 ? 1 : static_cast<std::size_t>(cells);
}

/*
 * LastCharacter: where the last character of a non-empty line starts, and
 * its cells, as NextShownCharacter reads the line.
 */
std::size_t LastCharacter(std::string_view line, std::size_t& cells) {
    cells = 1;
    if (!utf8Terminal) {
        return line.size() - 1;
    }
    // A whole valid sequence ending the line starts at most three
    // continuation bytes back; any other last byte is a character alone.
    std::size_t start = line.size() - 1;
    while (start > 0 && line.size() - start < kUtf8MaxLength &&
           static_cast<unsigned char>(line[start]) >= kContinuationLow &&
           static_cast<unsigned char>(line[start]) <= kContinuationHigh) {
        --start;
    }
    std::size_t length = 0;
    char32_t c = 0;
    if (ReadUtf8(line.substr(start), length, c) == Utf8Start::kCharacter &&
        start + length == line.size()) {
        cells = CellsOf(c);
        return start;
    }
    return line.size() - 1;
}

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

/*
 * EchoArrived: show the bytes of the line not yet on the screen.
 *
 * Each whole character is written once its last byte has come; a byte
 * that starts no valid sequence is written alone.  The bytes of a sequence
 * still arriving wait, unless flush is set (Enter), when they are written
 * as they are.  shown is advanced past what was written.
 */
void EchoArrived(const std::string& line, std::size_t& shown, bool flush) {
    while (shown < line.size()) {
        const std::string_view rest = std::string_view(line).substr(shown);
        std::size_t length = 1;
        char32_t c = 0;
        if (utf8Terminal && ReadUtf8(rest, length, c) == Utf8Start::kIncomplete) {
            if (!flush) {
                return;
            }
            length = rest.size();
        }
        TerminalWrite(rest.substr(0, length));
        shown += length;
    }
}

/*
 * EraseLastCharacter: Backspace on a typed line.
 *
 * A byte of a sequence still arriving is taken off the line alone (it is
 * not on the screen).  Otherwise the last character goes, all its bytes,
 * and its cells are erased; a zero-width character is taken off the
 * character it sits on, whose cells are erased and which is written again
 * with the zero-width characters that remain on it.
 */
void EraseLastCharacter(std::string& line, std::size_t& shown) {
    // 1. Nothing to erase, or a byte not yet shown.
    if (line.empty()) {
        return;
    }
    if (shown < line.size()) {
        line.pop_back();
        return;
    }
    // 2. The last character off the line.
    std::size_t cells = 1;
    const std::size_t start = LastCharacter(line, cells);
    line.resize(start);
    shown = start;
    // 3. Its cells off the screen.
    if (cells > 0) {
        for (std::size_t i = 0; i < cells; ++i) {
            TerminalEraseLastCell();
        }
        return;
    }
    // 4. Zero width: the character it sits on, erased and written again.
    std::size_t base = line.size();
    std::size_t baseCells = 0;
    while (base > 0 && baseCells == 0) {
        base = LastCharacter(std::string_view(line).substr(0, base), baseCells);
    }
    if (baseCells == 0) {
        return;
    }
    for (std::size_t i = 0; i < baseCells; ++i) {
        TerminalEraseLastCell();
    }
    TerminalWrite(std::string_view(line).substr(base));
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

ShownCharacter NextShownCharacter(std::string_view text) {
    std::size_t length = 0;
    char32_t c = 0;
    if (utf8Terminal && ReadUtf8(text, length, c) == Utf8Start::kCharacter) {
        return {length, CellsOf(c)};
    }
    return {1, 1};
}

void ConsoleOpen() {
    hasTerminal = TerminalOpen();
    utf8Terminal = hasTerminal && TerminalIsUtf8();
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
        rowText += text;
        return;
    }
    StandardOutputWrite(VisibleText(text));
}

bool ConsoleHungUp() {
    return hasTerminal && TerminalHungUp();
}

void ConsoleSetGoneStatus(int status) {
    goneStatus = status;
}

int ConsoleGoneStatus() {
    return goneStatus;
}

void ConsoleLineEnd() {
    if (hasTerminal) {
        TerminalLineEnd();
        rowText.clear();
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
    std::size_t shown = 0;  // bytes of the line on the screen
    const std::size_t promptSize = rowText.size();
    for (;;) {
        rowText.resize(promptSize);
        rowText.append(line, 0, shown);
        // 2. Each key edits the line, until Enter.
        const ConsoleKey key = TerminalNextKey();
        if (key.kind == KeyKind::kEnter) {
            // Enter: bytes of a sequence that never ended show as they are,
            // and the line is done.
            EchoArrived(line, shown, true);
            ConsoleLineEnd();
            TerminalRestoreCursor();
            return line;
        }
        if (key.kind == KeyKind::kErase) {
            // Backspace: the last character off the line and the screen.
            EraseLastCharacter(line, shown);
            continue;
        }
        if (key.kind == KeyKind::kIgnored || key.byte < kFirstPrintable) {
            // Key sequences, Esc, Tab, Ctrl+C, Ctrl+Z and other control keys.
            continue;
        }
        if (line.size() < kMaxLine) {
            line.push_back(static_cast<char>(key.byte));
            EchoArrived(line, shown, false);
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

std::string_view ConsoleRowText() {
    return rowText;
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
