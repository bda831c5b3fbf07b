// The console: the dialog's only channel to the user.
//
// With a controlling terminal the console is /dev/tty in raw mode, whatever
// standard input and output are.  Without one (cron, CI, setsid) the dialog
// falls back to standard input and standard output.
#pragma once

#include <string>
#include <string_view>

/*
 * ConsoleOpen: choose the console and prepare it for the run.
 *
 * Opens the controlling terminal and puts it in raw mode (no echo, no line
 * editing, break keys arriving as bytes); without a terminal, selects
 * standard input and output.  Call once at start, before any other console
 * operation.
 */
void ConsoleOpen();

/*
 * ConsoleRestore: give the terminal back its previous mode.
 *
 * Safe to call more than once and from a signal handler
 * (async-signal-safe: tcsetattr and write only).
 */
void ConsoleRestore();

// Writes text at the cursor, without a line end.  Control bytes show as
// visible symbols, never raw.
void ConsoleWrite(std::string_view text);

// Moves to the start of the next line (CR LF on a terminal).
void ConsoleLineEnd();

// Reads one typed line with echo and Backspace editing; Enter ends it.
std::string ConsoleReadLine();

// Waits for one key press and discards it.
void ConsoleWaitKey();
