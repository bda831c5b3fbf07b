// The console: the dialog's only channel to the user.
//
// With an interactive console (a controlling terminal on POSIX) the dialog
// runs there, key by key, whatever standard input and output are.  Without
// one (cron, CI, setsid) it falls back to standard input and standard
// output.  The system side of both lives in the platform backend
// (platform.hpp); the rules here are the same on every platform.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/*
 * ConsoleOpen: choose the console and prepare it for the run.
 *
 * Takes the interactive console for key-by-key input without echo, the
 * break keys arriving as keys; without one, selects standard input and
 * output.  Either way a break key no longer interrupts the process.  Call
 * once at start, before any other console operation.
 */
void ConsoleOpen();

/*
 * ConsoleRestore: give the console back the mode it had before ConsoleOpen.
 *
 * Safe to call more than once, before ConsoleOpen, and from a signal
 * handler.
 */
void ConsoleRestore();

// Writes text at the cursor, without a line end.  Control bytes show as
// visible symbols, never raw: on a terminal, and on standard output
// without one, each byte 0 to 31 and 127 is written as one '^' (one cell,
// on every terminal and character set); bytes 32 to 126 and 128 to 255
// are written as they are.  On the Windows console every byte is stored
// in a cell of its own and a control byte shows as the font's symbol.
void ConsoleWrite(std::string_view text);

// Moves to the start of the next line (CR LF on a terminal, LF on
// standard output).
void ConsoleLineEnd();

// Reads one typed line with echo and Backspace editing; Enter ends it.
//
// On the interactive console: Enter ends the line; Backspace takes the
// last character off the line and its cells off the screen; keys that
// produce nothing (arrows, function keys, Esc, Alt with a key) are ignored
// whole; other bytes below 32 are ignored; bytes 32 to 255 are appended
// and echoed while the line holds fewer than 10000.  On a console whose
// character set is UTF-8 a character is a whole valid UTF-8 sequence,
// echoed once its last byte has come: Backspace takes all of its bytes
// off the line and erases the cells it took (two for a wide character; a
// zero-width one is taken off the character it sits on, which is shown
// again without it).  A byte that is not part of a valid sequence, and
// every byte on a console with another character set, is a character of
// its own in one cell.  The line always holds what the screen shows.
// Which keys send what is the backend's to decode (TerminalNextKey); on a
// POSIX terminal Enter is CR or LF (the LF of a CR LF pair is dropped) and
// Backspace is DEL (127) or BS (8), and the suspend key (Ctrl+Z) stops the
// run as kill -TSTP does, never reaching the line or the key wait, where
// the shell has job control.  The cursor is shown while typing and
// afterwards gets back the visibility it had, where the system can tell (a
// POSIX terminal cannot be asked, so there it is left shown).  A console
// that is closed or hung up ends the process at once with the exit status
// of ConsoleGoneStatus, its mode restored as far as it still can be.
//
// Without a terminal: a line of standard input up to LF (a CR right before
// it is dropped; at the end of the input, what was read so far), at most
// 10000 bytes kept, echoed to standard output with a line end as typed
// input is on a terminal.
std::string ConsoleReadLine();

// The exit status of the run when the console goes away from now on:
// kConsoleGoneStatus (1) until the run sets another, as once its clone
// file is complete and only its closing message is left to show.
void ConsoleSetGoneStatus(int status);

// The exit status set by ConsoleSetGoneStatus.  For the backends, which
// end the process with it when the console is gone.
[[nodiscard]] int ConsoleGoneStatus();

// True when the interactive console has gone away (hung up or closed)
// without the hang-up reaching the run as a stop, so that its next read or
// write would end the run; false without a terminal, and where the
// hang-up is ignored (nohup).  One system call: for a long step to ask
// now and then.
[[nodiscard]] bool ConsoleHungUp();

// Waits for one key press and discards it (a whole key sequence counts as
// one key; keys typed ahead count).  Without a terminal it returns at once.
void ConsoleWaitKey();

// The text of the cursor's row as the console wrote it since the last line
// end: a prompt, and while a line is read, the typed text shown after it.
// For the backends, which draw the row again when the run is continued
// after a stop.
std::string_view ConsoleRowText();

// The status line: one row of text that a long step shows while it runs
// and takes away before anything else is written.  Only the interactive
// console shows it; call these only right after a line end, with the
// cursor at the start of an empty row.

// The cells a status text may fill without wrapping the row, as the
// terminal is now; 0 without a terminal, when the terminal does not tell
// its width, or when the row already holds text (nothing may be shown
// then).
std::size_t ConsoleStatusWidth();

// Draws text (printable ASCII, at most ConsoleStatusWidth() bytes) as
// the status, in place of the one drawn before; the cursor column that
// the console writes from stays as it was.  Nothing without a terminal.
void ConsoleShowStatus(std::string_view text);

// Blanks the status row, leaving the cursor at its start, as before the
// first ConsoleShowStatus.  Nothing without a terminal.
void ConsoleClearStatus();

// The text as the console shows it: each byte 0 to 31 and 127 becomes '^',
// every other byte stays as it is.  For the backends, which show console
// text this way.
std::string VisibleText(std::string_view text);

// The first character of a text as the console shows it: its bytes and
// the cells it takes.
struct ShownCharacter {
    std::size_t bytes;  // 1 to 4
    std::size_t cells;  // 0 to 2
};

/*
 * NextShownCharacter: the character at the start of a non-empty text.
 *
 * On a console whose character set is UTF-8, a valid UTF-8 sequence is one
 * character in the cells TerminalCellWidth gives (one when the system does
 * not know it); anything else, and every byte on any other console or
 * without one, is one byte in one cell (a control byte shows as '^').  For
 * the backends, which count the cells of what they write.
 */
ShownCharacter NextShownCharacter(std::string_view text);
