// The console's terminal half, stood in for tests: the real console rules
// (src/system/console.cpp) run on top of it.  Keys come from a queue, the
// bytes a terminal would be sent are collected, the row width is chosen;
// without a terminal, standard input is a text and standard output is
// collected in consoleCapture.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "system/platform.hpp"

// Standard output since the last ClearConsoleCapture: the console's text
// without a terminal, "\n" for each line end.
extern std::string consoleCapture;

// The stand-in terminal and standard input.
struct StandInConsole {
    bool terminal = false;        // TerminalOpen finds a terminal
    bool utf8 = false;            // its character set is UTF-8
    std::size_t width = 80;       // cells in a row; 0: not told
    std::deque<ConsoleKey> keys;  // key presses still to come
    int keysMissing = 0;          // keys asked for after the queue ran out
                                  // (each answered with Enter)
    std::string screen;           // every byte sent to the terminal
    std::size_t column = 0;       // cells written on the current row
    std::string standardInput;    // bytes standard input still holds
};
extern StandInConsole standIn;

// Resets the stand-in to a run without a terminal and an empty standard
// input, clears consoleCapture, and opens the console on it.
void ClearConsoleCapture();

// Resets the stand-in to a terminal of the given character set and width,
// nothing typed yet, and opens the console on it.
void OpenStandInTerminal(bool utf8, std::size_t width);

// Queues key presses for bytes as a POSIX terminal sends them: CR and LF
// are Enter, BS and DEL are Backspace, ESC is a key that produces nothing
// (a whole escape sequence is written as that ESC alone), any other byte
// is a character.
void TypeKeys(std::string_view bytes);
