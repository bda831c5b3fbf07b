// The console: the rules shared by every platform.
//
// The backend (platform.hpp) reads keys and drives the screen; what a key
// does to the typed line, how control bytes show, what a character is on
// a UTF-8 console and how many cells it takes, and how a line is read
// without a terminal are decided here, once.
#include "system/console.hpp"

#include <cstddef>

#include "common/control_bytes.hpp"
#include "common/exit_status.hpp"
#include "system/platform.hpp"

namespace {

constexpr char kControlSymbol = '^';     // shown for bytes 0-31 and 127
constexpr std::size_t kMaxLine = 10000;  // bytes a typed line may hold
constexpr unsigned char kFirstPrintable = 32;  // bytes below are control keys

// The line end on standard output.
constexpr char kStandardLineEnd[] = {static_cast<char>(kLineFeed), '\0'};

bool hasTerminal = false;   // the run has an interactive console
bool utf8Terminal = false;  // ... and its character set is UTF-8
int goneStatus = kConsoleGoneStatus;  // the exit status if the console goes away
std::string rowText;  // the terminal's text since the last line end: a
                      // prompt, and the typed text shown after it

// The well-formed UTF-8 sequences by their first byte: the sequence's
// length and the range of its second byte (every later byte is 80 to BF).
// Overlong forms, surrogates and values above U+10FFFF are left out.
struct Utf8Lead {
    unsigned char first;       // first byte, from
    unsigned char last;        // first byte, to
    std::size_t length;        // bytes in the sequence
    unsigned char secondLow;   // second byte, from
    unsigned char secondHigh;  // second byte, to
};

constexpr Utf8Lead kUtf8Leads[] = {
    {0x00, 0x7f, 1, 0x00, 0x00},
    {0xc2, 0xdf, 2, 0x80, 0xbf},
    {0xe0, 0xe0, 3, 0xa0, 0xbf},
    {0xe1, 0xec, 3, 0x80, 0xbf},
    {0xed, 0xed, 3, 0x80, 0x9f},
    {0xee, 0xef, 3, 0x80, 0xbf},
    {0xf0, 0xf0, 4, 0x90, 0xbf},
    {0xf1, 0xf3, 4, 0x80, 0xbf},
    {0xf4, 0xf4, 4, 0x80, 0x8f},
};

// The value bits of the first byte of a sequence of each length (1 to 4).
constexpr unsigned char kUtf8LeadBits[] = {0x00, 0x7f, 0x1f, 0x0f, 0x07};

// Continuation bytes: 10xxxxxx, six value bits.
constexpr unsigned char kContinuationLow = 0x80;
constexpr unsigned char kContinuationHigh = 0xbf;
constexpr unsigned char kContinuationBits = 0x3f;

// The longest UTF-8 sequence, and the first code point it takes more than
// one byte for.
constexpr std::size_t kUtf8MaxLength = 4;
constexpr char32_t kFirstNonAscii = 0x80;

// What the bytes at the start of a text are, read as UTF-8.
enum class Utf8Start {
    kCharacter,   // a whole valid sequence
    kIncomplete,  // the text ends inside a sequence that is valid so far
    kInvalid,     // the first byte starts no valid sequence
};

/*
 * ReadUtf8: the sequence at the start of a non-empty text.
 *
 * Returns kCharacter with length and code point set; kIncomplete when the
 * text ends before the sequence does, every byte so far fitting; kInvalid
 * otherwise (the first byte is then a character of its own).
 */
Utf8Start ReadUtf8(std::string_view text, std::size_t& length, char32_t& c) {
    // 1. The first byte gives the length and the second byte's range.
    const auto first = static_cast<unsigned char>(text[0]);
    const Utf8Lead* lead = nullptr;
    for (const Utf8Lead& entry : kUtf8Leads) {
        if (first >= entry.first && first <= entry.last) {
            lead = &entry;
            break;
        }
    }
    if (lead == nullptr) {
        return Utf8Start::kInvalid;
    }
    // 2. Each later byte in its range, its six bits added to the value.
    c = first & kUtf8LeadBits[lead->length];
    for (std::size_t i = 1; i < lead->length; ++i) {
        if (i >= text.size()) {
            return Utf8Start::kIncomplete;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        const unsigned char low = i == 1 ? lead->secondLow : kContinuationLow;
        const unsigned char high = i == 1 ? lead->secondHigh : kContinuationHigh;
        if (byte < low || byte > high) {
            return Utf8Start::kInvalid;
        }
        c = (c << 6) | (byte & kContinuationBits);
    }
    length = lead->length;
    return Utf8Start::kCharacter;
}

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
