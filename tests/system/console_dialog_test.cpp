// The console's rules in the test process, on the stand-in terminal: what
// each key does to the typed line and to the screen (Backspace, control
// keys, the 10000-byte limit, UTF-8 characters and their cells), the
// display of control bytes, the key wait, the status width, and the
// fallback to standard input and output.  What only a real terminal shows
// (raw mode, key sequences, rows that wrap, signals, hang-up) is
// console_test.cpp's.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/console_capture.hpp"
#include "system/console.hpp"

namespace {

const std::string kCursor = "\x1b[?25h";  // shown when a line is read
const std::string kErase = "\b \b";

struct TypedLine {
    const char* what;
    std::string keys;  // bytes as a terminal sends them (ESC: a key producing nothing)
    std::string line;  // the line ConsoleReadLine returns
    std::string echo;  // what the screen gets for it
};

// Reads one line per case on a stand-in terminal and checks the line and
// the bytes the screen got.
void CheckTypedLines(bool utf8, const std::vector<TypedLine>& cases) {
    for (const TypedLine& c : cases) {
        SCOPED_TRACE(c.what);
        OpenStandInTerminal(utf8, 80);
        TypeKeys(c.keys);
        EXPECT_EQ(ConsoleReadLine(), c.line);
        EXPECT_EQ(standIn.screen, kCursor + c.echo);
        EXPECT_TRUE(standIn.keys.empty());
        EXPECT_EQ(standIn.keysMissing, 0);
    }
}

TEST(ConsoleDialog, TypedLinesOnATerminal) {
    const std::string cap(10003, 'a');
    CheckTypedLines(false, {
        {"Backspace as DEL", "12\x7f" "3\r", "13", "12" + kErase + "3\r\n"},
        {"Backspace as BS, and on an empty line", "\x08\x7fz\x08y\r", "y", "z" + kErase + "y\r\n"},
        {"keys that produce nothing", "a\x1b\x1b" "c\r", "ac", "ac\r\n"},
        {"control keys, Ctrl+C, Ctrl+Z, Ctrl+\\ among them", std::string("x\x03\x1a\x1c\t\x00\x01y\r", 9),
         "xy", "xy\r\n"},
        {"bytes above 127", "\xc3\xa9\xff\r", "\xc3\xa9\xff", "\xc3\xa9\xff\r\n"},
        {"another character set: Backspace takes one byte of a UTF-8 sequence", "a\xc3\xa9\x7fx\r",
         "a\xc3x", "a\xc3\xa9" + kErase + "x\r\n"},
        {"Enter alone", "\r", "", "\r\n"},
        {"LF ends a line", "lf\n", "lf", "lf\r\n"},
        {"10000-byte limit", cap + "\x7f" "b\r", std::string(9999, 'a') + "b",
         std::string(10000, 'a') + kErase + "b\r\n"},
    });
}

TEST(ConsoleDialog, TypedLinesOnAUtf8Terminal) {
    // Backspace takes a whole character, all bytes of its sequence, and
    // erases its cells; a character is echoed once its last byte is in.
    // The stand-in's widths: e-acute 1, U+4E2D 2, U+20000 2, U+0301
    // (combining) 0.
    CheckTypedLines(true, {
        {"two-byte character", "a\xc3\xa9\x7fx\r", "ax", "a\xc3\xa9" + kErase + "x\r\n"},
        {"wide three-byte character", "b\xe4\xb8\xad\x7f\r", "b", "b\xe4\xb8\xad" + kErase + kErase + "\r\n"},
        {"wide four-byte character", "\xf0\xa0\x80\x80\x7f" "c\r", "c",
         "\xf0\xa0\x80\x80" + kErase + kErase + "c\r\n"},
        {"characters erased one after another", "\xc3\xa9\xe4\xb8\xad\x7f\x7f" "d\r", "d",
         "\xc3\xa9\xe4\xb8\xad" + kErase + kErase + kErase + "d\r\n"},
        {"combining mark: taken off its letter, the letter shown again", "e\xcc\x81\x7f\r", "e",
         "e\xcc\x81" + kErase + "e\r\n"},
        {"lone continuation byte: one byte", "f\x80\x7f\r", "f", "f\x80" + kErase + "\r\n"},
        {"overlong form: one byte each", "\xc0\x80\x7f\r", "\xc0", "\xc0\x80" + kErase + "\r\n"},
        {"surrogate: one byte each", "\xed\xa0\x80\x7f\r", "\xed\xa0", "\xed\xa0\x80" + kErase + "\r\n"},
        {"beyond U+10FFFF: one byte each", "\xf4\x90\x80\x80\x7f\r", "\xf4\x90\x80",
         "\xf4\x90\x80\x80" + kErase + "\r\n"},
        {"sequence cut short by a letter", "\xc3z\x7f\x7f" "g\r", "g", "\xc3z" + kErase + kErase + "g\r\n"},
        {"bytes of a sequence still arriving, erased unseen", "h\xe4\xb8\x7f\x7f\r", "h", "h\r\n"},
        {"sequence never ended: shown at Enter", "i\xe4\xb8\r", "i\xe4\xb8", "i\xe4\xb8\r\n"},
    });
}

TEST(ConsoleDialog, ControlBytesShowAsSymbols) {
    std::string controls;
    for (int c = 0; c < 32; ++c) {
        controls.push_back(static_cast<char>(c));
    }
    controls += "\x7f\xe9";
    const std::string shown = std::string(33, '^') + "\xe9";
    OpenStandInTerminal(false, 80);
    ConsoleWrite(controls);
    ConsoleLineEnd();
    EXPECT_EQ(standIn.screen, shown + "\r\n");
    ClearConsoleCapture();
    ConsoleWrite(controls);
    ConsoleLineEnd();
    EXPECT_EQ(consoleCapture, shown + "\n");
}

TEST(ConsoleDialog, KeyWaitTakesOneKeyOnATerminalOnly) {
    OpenStandInTerminal(false, 80);
    TypeKeys("\x1bxy");
    ConsoleWaitKey();
    ASSERT_EQ(standIn.keys.size(), 2u);
    ConsoleWaitKey();
    EXPECT_EQ(standIn.keys.size(), 1u);
    EXPECT_EQ(standIn.screen, "");
    // Without a terminal nothing is read.
    ClearConsoleCapture();
    standIn.standardInput = "k\n";
    ConsoleWaitKey();
    EXPECT_EQ(standIn.standardInput, "k\n");
    EXPECT_EQ(consoleCapture, "");
}

TEST(ConsoleDialog, StatusOnlyOnAnEmptyRowOfATerminalThatTellsItsWidth) {
    // The last column stays free; a row that holds text has no room.
    OpenStandInTerminal(false, 40);
    EXPECT_EQ(ConsoleStatusWidth(), 39u);
    ConsoleShowStatus("one");
    ConsoleClearStatus();
    EXPECT_EQ(ConsoleStatusWidth(), 39u);
    ConsoleWrite("T");
    EXPECT_EQ(ConsoleStatusWidth(), 0u);
    EXPECT_EQ(standIn.screen, "\rone\x1b[K\r\x1b[KT");
    OpenStandInTerminal(false, 0);
    EXPECT_EQ(ConsoleStatusWidth(), 0u);
    // Without a terminal: no width and nothing drawn.
    ClearConsoleCapture();
    EXPECT_EQ(ConsoleStatusWidth(), 0u);
    ConsoleShowStatus("one");
    ConsoleClearStatus();
    EXPECT_EQ(consoleCapture, "");
}

TEST(ConsoleDialog, WithoutATerminalLinesComeFromStandardInput) {
    // Up to LF, a CR right before it dropped, a lone CR kept, 10000 bytes
    // kept at most, the end of the input ending the last line and every
    // line after it empty; each line echoed to standard output with
    // control bytes as symbols and an LF.
    ClearConsoleCapture();
    const std::string longLine(10005, 'b');
    standIn.standardInput = "abc\r\nsec\rond\n\x01\xe9\n" + longLine + "\r\n\r\r\nlast";
    const std::vector<std::string> expected = {"abc", "sec\rond", "\x01\xe9", std::string(10000, 'b'),
                                               "\r",  "last",    "",         ""};
    for (const std::string& line : expected) {
        EXPECT_EQ(ConsoleReadLine(), line);
    }
    EXPECT_EQ(consoleCapture, "abc\nsec^ond\n^\xe9\n" + std::string(10000, 'b') + "\n^\nlast\n\n\n");
    EXPECT_EQ(standIn.screen, "");
}

}  // namespace
