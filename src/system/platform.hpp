// The operating system, as the system layer's portable rules see it.
//
// Everything the program asks of the system goes through the procedures
// declared here; each platform supplies them in a folder of its own
// (src/system/posix/, src/system/windows/).  The rules built on top of
// them (the open files, the read buffer, line splitting, the key
// table and line editing, the display of control bytes, the fallback
// without a terminal) live once, in src/system, and are shared by every
// platform.
//
// Error numbers: 0 is success.  The portable layer uses the <cerrno>
// numbers for the failures it finds itself (EINVAL, EBADF,
// ENODATA); a backend returns its own system's numbers, which only
// SystemErrorText turns into words, except for the failures named in
// files.hpp (kErrorInUse, kErrorNotRegularFile, kErrorSymbolicLink), which
// every backend returns under those numbers so that they read the same
// on every platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/files.hpp"

// ---------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------

// SystemHandle, the system's handle of an open file, is files.hpp's.

/*
 * SystemOpenForReading: open an existing regular file for reading only,
 * shared with other readers.
 *
 * Given the path (no "*", "?" or NUL in it; checked by the caller).
 * Returned: 0 with handle set, or an error number (no handle is left open
 * then):
 *   kErrorNotRegularFile  the path (after following links) names a
 *                         directory, a FIFO, a device, a socket or any
 *                         other file that is not a regular file
 *   kErrorInUse           a writer holds the file without sharing
 *   otherwise             the system's number (no such file, no read
 *                         permission, ...)
 * Notes: never blocks: a FIFO without a writer, a terminal or a device is
 * refused at once, without a byte read from it.  The file is held shared:
 * any number of opens for reading, from this process or others, hold it
 * at once, and none for writing while they do.
 */
[[nodiscard]] int SystemOpenForReading(const std::string& path, SystemHandle& handle);

/*
 * SystemOpenForWriting: create a file, or open an existing one and cut it
 * to length 0, for writing only, held without sharing.
 *
 * Given the path (checked by the caller as above), and followLinks: true
 * to follow a symbolic link at the path as any open does; false to refuse
 * one.
 * Returned: 0 with handle set, or an error number:
 *   kErrorSymbolicLink    followLinks is false and the path is a symbolic
 *                         link (dangling or not): nothing is created,
 *                         opened or cut, neither the link nor its target
 *   kErrorInUse           another open holds the file (for reading or
 *                         writing)
 *   kErrorNotRegularFile  the path names a directory, a FIFO, a device,
 *                         a socket or another file that is not a regular
 *                         file: refused at once, without waiting for a
 *                         reader and without a byte written
 *   otherwise             the system's number
 * Notes: the file is held without sharing before it is truncated, so a
 * failed open never empties a file that another open holds.
 */
[[nodiscard]] int SystemOpenForWriting(const std::string& path, bool followLinks, SystemHandle& handle);

/*
 * SystemCreateNew: create a file that does not exist yet, for writing
 * only, held without sharing.
 *
 * Given the path (checked by the caller as above).
 * Returned: 0 with handle set, or an error number: EEXIST when anything
 * is at the path already (a symbolic link included, which is never
 * followed), otherwise the system's number.
 */
[[nodiscard]] int SystemCreateNew(const std::string& path, SystemHandle& handle);

/*
 * SystemOpenToHold: open an existing regular file, its last part not
 * followed, to hold it without sharing while nothing is written to it.
 *
 * Returned: 0 with handle set; kErrorInUse when another open holds it;
 * kErrorSymbolicLink, kErrorNotRegularFile; otherwise the system's
 * number.  Never blocks, never cuts the file.
 */
[[nodiscard]] int SystemOpenToHold(const std::string& path, SystemHandle& handle);

// What a path names, its last part not followed.
enum class PathKind { kAbsent, kRegularFile, kSymbolicLink, kOther };

// The kind of the path: 0 with kind set, or the error number of a query
// that could not tell (a missing path is kAbsent, not an error).
[[nodiscard]] int SystemPathKind(const std::string& path, PathKind& kind);

/*
 * SystemIsSymbolicLink: true when the path itself (its last part not
 * followed) is a symbolic link, whether its target exists or not; false
 * for anything else, a missing path included.
 */
bool SystemIsSymbolicLink(const std::string& path);

/*
 * SystemRead: read up to want bytes from an open file.
 *
 * Returned: 0 with got set (got == 0 at the end of the file), or an error
 * number.  Interrupted reads are retried inside.
 */
[[nodiscard]] int SystemRead(SystemHandle handle, unsigned char* buffer, std::size_t want, std::size_t& got);

/*
 * SystemWaitReadable: wait a while for an open file to have bytes to read.
 *
 * Returned: 0 when a read would not wait (bytes there, the end of the
 * file, or a fault the read will report); ETIMEDOUT when none came within
 * milliseconds.
 * Notes: POSIX polls the descriptor; Windows returns 0 at once (its read
 * waits as before).
 */
[[nodiscard]] int SystemWaitReadable(SystemHandle handle, int milliseconds);

/*
 * SystemWrite: write all of size bytes to an open file.
 *
 * Returned: 0 when every byte was accepted, or the error number of the
 * write that failed (the bytes accepted before it stay in the file).
 * Notes: one system write per call as far as the system takes it; a
 * short or interrupted write is continued with the rest.  A write past a
 * limit on the file's size fails with the system's error number, as on a
 * full disk; it never ends the process (POSIX: SIGXFSZ is ignored from
 * the first SystemOpenForWriting on).
 */
[[nodiscard]] int SystemWrite(SystemHandle handle, const char* data, std::size_t size);

/*
 * SystemCutFile: cut a file open for writing back to its first size
 * bytes.
 *
 * Returned: 0, or the system's error number (the file is then as it was).
 * Notes: the file may be longer than size (never shorter); the write
 * position goes to the cut, so that a write after it continues the file
 * there.
 */
[[nodiscard]] int SystemCutFile(SystemHandle handle, std::uint64_t size);

// Releases an open file (and its lock).
void SystemClose(SystemHandle handle);

/*
 * SystemPathAttributes: 0 when the path names an existing file or
 * directory, hidden or not; otherwise the error number of the query.
 * The caller has refused empty paths and those holding "*", "?" or NUL.
 */
[[nodiscard]] int SystemPathAttributes(const std::string& path);

/*
 * SystemStoredName: the name under which the file system stores the file
 * at path, without any directory part; empty when no such file exists.
 * Directories (and, where the system has them, hidden and system files)
 * are passed over.
 */
std::string SystemStoredName(std::string_view path);

/*
 * SystemFolderNames: the names of the entries of a folder, "." and ".."
 * left out, in the order the system gives them.
 *
 * Returns 0, or the error number of the folder's opening or reading
 * (names then holds what was read).  The caller has refused empty paths
 * and those holding "*", "?" or NUL.
 */
[[nodiscard]] int SystemFolderNames(const std::string& folder, std::vector<std::string>& names);

// The full path of the process's current directory as the system reports
// it; empty when it cannot be had.
std::string SystemCurrentDirectory();

/*
 * SystemDirectoryOf: the full path of the directory that holds the file
 * at path.
 *
 * Given the path as the user typed it (no NUL in it; checked by the
 * caller).  The file need not exist.
 * Returned: the path's directory part resolved against the current
 * directory, lexically: absolute, with no "." or ".." parts and no empty
 * ones, in the system's own spelling of a full path; a ".." takes back
 * the part before it by name, so symbolic links in the path are not
 * followed.  For a path without a directory part, SystemCurrentDirectory.
 * Empty when the current directory is needed and cannot be had.
 * Notes: nothing is asked of the file system but the current directory.
 */
std::string SystemDirectoryOf(std::string_view path);

// The words for an error number, as the system says them.
std::string SystemErrorText(int error);

// A handle of its own on standard input, for reading it as a file: 0, or
// the error number.
[[nodiscard]] int SystemDuplicateStandardInput(SystemHandle& handle);

// Creates the directory at path (its parent must exist): 0, or the error
// number; EEXIST when the path exists, whatever it is.
[[nodiscard]] int SystemMakeDirectory(const std::string& path);

// Removes the file at path (a symbolic link itself, not its target): 0, or
// the error number.
[[nodiscard]] int SystemRemoveFile(const std::string& path);

// Renames the file from to to in one step, replacing a file at to: 0, or
// the error number.
[[nodiscard]] int SystemRenameFile(const std::string& from, const std::string& to);

// ---------------------------------------------------------------------
// SHA-256 (the system's cryptography library: OpenSSL's libcrypto on
// POSIX, the CNG API on Windows)
// ---------------------------------------------------------------------

// The 32 bytes of a SHA-256 digest.
using Sha256Digest = std::array<unsigned char, 32>;

// The digest of the bytes.  Returns 0, or an error number when the
// library fails.
[[nodiscard]] int SystemSha256OfBytes(std::string_view bytes, Sha256Digest& digest);

/*
 * SystemSha256OfFile: the digest of a regular file's bytes.
 *
 * Given the path (checked by the caller as for SystemOpenForReading).
 * Returned: 0 with digest set, or the error number of the open, of a
 * read or of the library.
 * Notes: the file is opened as SystemOpenForReading opens it and read
 * from its start to its end.
 */
[[nodiscard]] int SystemSha256OfFile(const std::string& path, Sha256Digest& digest);

// ---------------------------------------------------------------------
// The interactive console
// ---------------------------------------------------------------------

// TerminalWrite to TerminalNextKey are called only when TerminalOpen
// returned true; TerminalRestore may be called at any time.  Any of them
// finding the console closed or hung up ends the process at once with
// exit status ConsoleGoneStatus() (console.hpp; kConsoleGoneStatus of
// common/exit_status.hpp unless the run set another), after
// TerminalRestore.

// What one key press on the console amounts to for line editing.
enum class KeyKind {
    kCharacter,  // a byte the key produced, in byte
    kEnter,      // Enter (CR)
    kErase,      // Backspace (BS, or DEL on a terminal): erase the last
                 // character
    kIgnored,    // a key that produces nothing: arrows, function keys, Esc,
                 // Alt with a key, ...
};

struct ConsoleKey {
    KeyKind kind;
    unsigned char byte;  // for kCharacter: the byte (0 to 255)
};

/*
 * TerminalOpen: take the interactive console for the run.
 *
 * Returned: true when the process has an interactive console, which is
 * then set up for key-by-key input without echo and with the break keys
 * delivered as keys (or swallowed); false without one.  Either way the
 * break keys no longer interrupt the process.
 * Notes: installs whatever the platform needs so that TerminalRestore
 * runs on every way out, and, where the system can stop a process from
 * outside (POSIX: SIGTSTP, SIGCONT), so that a stop gives the console its
 * mode back first and a continue takes the run's mode again; this is the
 * backend's own business, no caller sees it.
 */
[[nodiscard]] bool TerminalOpen();

/*
 * TerminalIsUtf8: whether the console's character set is UTF-8.
 *
 * Returned: true when the console shows text as UTF-8, so that one
 * character may take several bytes and up to two cells; false for any
 * other character set, where each byte is one character in one cell.
 * Notes: the answer stays the same for the whole run.  POSIX: the codeset
 * of the locale's LC_CTYPE as the environment sets it (TerminalOpen sets
 * LC_CTYPE from the environment; no other locale category changes).
 */
bool TerminalIsUtf8();

/*
 * TerminalCellWidth: the cells a character takes on the console.
 *
 * Given a Unicode code point, no surrogate and at most U+10FFFF.
 * Returned: 0 for a combining or other zero-width character, 1, 2 for a
 * wide character, or -1 when the system does not know the character.
 * Notes: asked only when TerminalIsUtf8 is true.  POSIX: wcwidth.
 */
int TerminalCellWidth(char32_t c);

/*
 * TerminalHungUp: whether the console is gone, asked without reading or
 * writing it.
 *
 * Returned: true when the console has hung up or been closed, so that
 * its reads and writes would fail (POSIX: the terminal polls as hung up,
 * as after its other side closed without a hang-up signal reaching the
 * run); false while it is there, and always where the hang-up is ignored
 * (POSIX: SIGHUP ignored, as under nohup), so that such a run goes on.
 * Notes: cheap, one system call; Windows: always false (a closed console
 * window reaches the run as CTRL_CLOSE_EVENT).
 */
[[nodiscard]] bool TerminalHungUp();

// Gives the console back the mode it had before TerminalOpen, for good: a
// later continue after a stop leaves it so.  Safe to call more than once,
// and from a signal handler.
void TerminalRestore();

// Writes text at the cursor, without a line end; the cells it takes are
// those that NextShownCharacter (console.hpp) gives, character by
// character.  A control byte takes one cell: on a terminal it shows as
// VisibleText (console.hpp) shows it; on the Windows console, which cannot
// be driven by the bytes in its cells, it is stored there as it is and
// shows as the console font's symbol for it.
void TerminalWrite(std::string_view text);

// Moves the cursor to the first column of the next row.
void TerminalLineEnd();

// Takes back the last cell written: the cursor one cell back (across a
// row end when it stands in the first column), a blank there, the cursor
// on the blank.
void TerminalEraseLastCell();

// Makes the cursor visible for typed input.
void TerminalShowCursor();

// Gives the cursor back the visibility it had before TerminalShowCursor.
void TerminalRestoreCursor();

/*
 * TerminalNextKey: wait for the next key press and say what it is.
 *
 * Key releases, presses of a modifier alone and other events are passed
 * over inside; keys typed ahead come first.  A whole escape sequence or
 * key event is one key.  A console that is gone ends the process.
 */
ConsoleKey TerminalNextKey();

// ---------------------------------------------------------------------
// The status line: progress of a long step on the interactive console
// ---------------------------------------------------------------------

// Called only when TerminalOpen returned true.  TerminalShowStatus and
// TerminalClearStatus are called only on a row for which
// TerminalStatusWidth returned more than 0 (the cursor at its start, right
// after a line end), and nothing else is written there between the first
// status and its blanking.

/*
 * TerminalStatusWidth: the cells a status text may fill on the current
 * row without the terminal wrapping it.
 *
 * Returned: the width of a row less the cells the platform must keep free
 * (on a POSIX terminal the last column: a text that reaches it leaves the
 * cursor waiting to wrap); 0 when the console does not tell its width,
 * and 0 when the console's column record says the row already holds text.
 * Notes: asked before each update, so a resized window is followed.
 */
std::size_t TerminalStatusWidth();

/*
 * TerminalShowStatus: draw a status text on the current row.
 *
 * Given text of printable ASCII bytes (32 to 126) only, at most
 * TerminalStatusWidth() of them.
 * Returned: the row shows the text from its first column and nothing
 * after it; a longer status drawn before is gone.
 * Notes: the console's record of the cursor column (the one that
 * TerminalWrite and TerminalEraseLastCell keep) is left as it was, so the
 * text written after TerminalClearStatus lands where it would have
 * without the status.  A status drawn before on a wider terminal, now
 * wrapped over several rows, is blanked whole first.  POSIX: CR, the
 * text, ESC [ K, in one write (after a narrowing: CR, ESC [ n A up to the
 * status's first row, ESC [ J, the text, ESC [ K).
 */
void TerminalShowStatus(std::string_view text);

/*
 * TerminalClearStatus: blank the row the status was drawn on.
 *
 * Returned: the row empty and the cursor at its start, as before the
 * first TerminalShowStatus; the console's column record unchanged.
 * Notes: POSIX: CR, ESC [ K (after a narrowing, as TerminalShowStatus).
 */
void TerminalClearStatus();

// ---------------------------------------------------------------------
// Standard input and output (the console without a terminal)
// ---------------------------------------------------------------------

// The next byte of standard input (0 to 255), or -1 at its end or on a
// failed read.
[[nodiscard]] int StandardInputByte();

// Writes bytes to standard output as they are (no line-end translation);
// a failure is dropped, the first one kept for StandardOutputFailure.
void StandardOutputWrite(std::string_view bytes);

/*
 * StandardOutputFailure: the first write to standard output that failed.
 *
 * Returned: 0 when every write went through, and when the only failures
 * were those of a reader that went away (a pipe into a program that
 * ended: POSIX EPIPE, Windows a closed pipe); otherwise the error number
 * of that write (a full disk, /dev/full), for ErrorText.
 */
[[nodiscard]] int StandardOutputFailure();

// For a run without the dialog: standard output and standard error pass
// bytes as they are (Windows: binary mode), and a reader of standard
// output that went away costs the text, never the run or its clone file
// (POSIX: SIGPIPE ignored, so such a write fails and is dropped).
void StandardStreamsForScripts();

/*
 * StandardErrorWrite: write bytes to standard error as they are (no
 * line-end translation).
 *
 * Notes: a failure is dropped; never opens the terminal.
 */
void StandardErrorWrite(std::string_view bytes);

// The status line on standard error, for a run without the dialog: the
// same rules as the console's status line (TerminalStatusWidth and the
// calls after it), on standard error instead of the interactive console.

/*
 * StandardErrorStatusWidth: the cells a status text may fill on standard
 * error's current row without wrapping it.
 *
 * Returned: 0 unless standard error is a terminal (a console) that tells
 * its width; then the width less the cells the platform keeps free (as
 * TerminalStatusWidth).
 */
std::size_t StandardErrorStatusWidth();

// Draws text (printable ASCII, at most StandardErrorStatusWidth() bytes)
// from the row's first column in place of the status before.
void StandardErrorShowStatus(std::string_view text);

// Blanks the status row, leaving the cursor at its start.
void StandardErrorClearStatus();

// ---------------------------------------------------------------------
// Stopping a run from outside
// ---------------------------------------------------------------------

// Why a run was asked to stop.
enum class StopCause {
    kNone,       // nothing asked
    kInterrupt,  // the break key: Ctrl+C (POSIX: SIGINT; Windows:
                 // CTRL_C_EVENT or CTRL_BREAK_EVENT)
    kHangUp,     // the terminal hung up or the console window was closed
                 // (POSIX: SIGHUP; Windows: CTRL_CLOSE_EVENT)
    kTerminate,  // asked to end (POSIX: SIGTERM, as from kill, a batch
                 // system's time limit or its cancel; none on Windows)
};

/*
 * StopWatchStart: from now on a hang-up and a request to end, and with
 * breakStops also the break key, ask the run to stop instead of ending or
 * being swallowed.
 *
 * Given:    breakStops  true when Ctrl+C is to stop the run; false leaves
 *                       the break key as it is (the dialog swallows it)
 * Returned: StopRequested() is kNone until one of them comes.
 * Notes: POSIX: a signal that is ignored when the watch starts (as under
 * nohup, or SIGINT for a background job of a shell without job control)
 * stays ignored.  Windows: a closed console window ends the process a few
 * seconds after the request whatever the run does; the request gives the
 * run that time to stop and close its file.  Calls that the signal
 * interrupts are restarted.
 */
void StopWatchStart(bool breakStops);

// The first cause asked since StopWatchStart (a hang-up wins over a break
// or a request to end that came before it), or kNone.  A flag read: cheap
// enough for every record of the clone loop.
[[nodiscard]] StopCause StopRequested();

// Gives the hang-up, the request to end and the break key back what they
// did before StopWatchStart; the cause asked stays readable.
void StopWatchEnd();

// ---------------------------------------------------------------------
// The clock
// ---------------------------------------------------------------------
// ReadWallClock (system/clock.hpp) is supplied by each backend's clock.cpp;
// tests link a fixed clock in its place.

/*
 * MonotonicMilliseconds: a reading of the system's steady clock.
 *
 * Returned: milliseconds since a fixed point of the system's choosing
 * (its start, typically).  Readings never decrease and do not follow
 * changes of the wall clock, so their differences are elapsed time.
 * Notes: for timing within one run, never for seeding.  Cheap (no system
 * call where the system offers a faster way); the resolution may be as
 * coarse as the system's clock tick (up to about 16 ms).  Supplied,
 * with PauseMilliseconds, by each backend's monotonic_clock.cpp, which
 * every program links but the orbit file tests: they link a stand-in
 * whose clock moves only when paused.
 */
std::int64_t MonotonicMilliseconds();

// Suspends the process for about ms milliseconds (a signal may end the
// pause early).
void PauseMilliseconds(int ms);
