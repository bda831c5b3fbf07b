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
// visible symbols, never raw: each byte 0 to 31 and 127 is written as one
// '^' (one cell, on every terminal and character set); bytes 32 to 126
// and 128 to 255 are written as they are.  The same holds on standard
// output without a terminal.
void ConsoleWrite(std::string_view text);

// Moves to the start of the next line (CR LF on a terminal, LF on
// standard output).
void ConsoleLineEnd();

// Reads one typed line with echo and Backspace editing; Enter ends it.
//
// On the terminal: Enter is CR or LF (the LF of a CR LF pair is dropped);
// Backspace is DEL (127) or BS (8); key sequences (ESC [ ... final byte,
// ESC O x), Alt with a key (ESC x) and a lone Esc (nothing within 50 ms
// after it) are ignored whole; other bytes below 32 are ignored; bytes 32
// to 255 are appended and echoed while the line holds fewer than 10000.
// The cursor is shown while typing and left shown afterwards (a terminal
// cannot be asked whether it was visible before).  A terminal that is
// closed or hung up ends the process at once with exit status 1, its mode
// restored as far as it still can be.
//
// Without a terminal: a line of standard input up to LF (a CR right before
// it is dropped; at the end of the input, what was read so far), at most
// 10000 bytes kept, echoed to standard output with a line end as typed
// input is on a terminal.
std::string ConsoleReadLine();

// Waits for one key press and discards it (a whole key sequence counts as
// one key; keys typed ahead count).  Without a terminal it returns at once.
void ConsoleWaitKey();
