// The console on a POSIX terminal.
//
// With a controlling terminal, /dev/tty is opened for reading and writing
// and put in raw mode for the whole run: bytes arrive as typed, nothing is
// echoed by the system, the break keys (Ctrl+C, Ctrl+\) are plain bytes,
// the suspend key (Ctrl+Z) stops the run as kill -TSTP does, and output is
// sent as it is, so line ends are written as CR LF here.  Standard input
// and output are then never touched.
//
// The terminal's previous mode is given back on every way out: the normal
// end and exit() (atexit), the fatal signals (restore, then die by the
// same signal), and a lost terminal, SIGHUP and SIGTERM (restore, then
// exit with ConsoleGoneStatus: 1, or 0 once the clone file is complete).  A
// stop by SIGTSTP (Ctrl+Z, kill -TSTP) gives it back
// before the process stops, and SIGCONT takes raw mode again, so that the
// dialog and the key wait work after fg whatever the shell did to the
// terminal meanwhile; the prompt and the text typed so far are drawn
// again below what the shell wrote.  Both act only while the run's process
// group is the terminal's foreground group: the terminal belongs to
// another job otherwise.
//
// Keys arrive as bytes; TerminalNextKey tells which key they are, an ESC
// starting a key sequence that is taken whole (SkipKeySequence).  What the
// keys do to a typed line is set out once, with ConsoleReadLine in
// system/console.hpp.  The terminal's character set is the locale's
// (LC_CTYPE from the environment), and the cells of a character are
// wcwidth's.
#include "system/platform.hpp"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include "common/control_bytes.hpp"
#include "system/console.hpp"
#include "system/posix/signals.hpp"
#include "system/posix/status_line.hpp"
#include "system/posix/write_all.hpp"

namespace {

constexpr int kSequenceWaitMs = 50;    // wait for the rest of a key sequence

constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kEraseToScreenEnd[] = "\x1b[J";  // ED 0: cursor to the screen's end
constexpr char kTerminalLineEnd[] = {static_cast<char>(kCarriageReturn),
                                     static_cast<char>(kLineFeed), '\0'};

// Signals that end the run as a terminal that went away ends it: the
// terminal restored, the status of ConsoleGoneStatus.  The clone loop
// watches both itself (StopWatchStart) and stops between records.
constexpr int kGoneSignals[] = {SIGTERM, SIGHUP};
// Signals that end the process by themselves, the terminal restored first.
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

int ttyFd = -1;                 // the terminal, or -1 without one
struct termios savedMode;       // the terminal's mode before the run
struct termios rawMode;         // the run's raw mode
volatile sig_atomic_t modeSaved = 0;
volatile sig_atomic_t rawWanted = 0;  // raw mode is the run's until TerminalRestore

int pushedBack = -1;            // a terminal byte read ahead and handed back
bool lastWasCR = false;         // the last byte taken was an Enter as CR
std::size_t screenColumn = 0;   // cells written since the last line end
bool wrapDeferred = false;      // cursor held in the last column by the terminal
std::vector<std::size_t> skippedRows;  // rows since the last line end whose
                                       // last cell a wide character skipped
bool utf8 = false;              // the terminal's character set is UTF-8
volatile sig_atomic_t continued = 0;  // continued in the foreground after a
                                      // stop; the row is not drawn again yet
StatusLine status;              // the status line, on the terminal once open

/*
 * TerminalGone: the terminal has been closed or hung up.
 *
 * Restores what can be restored and ends the process at once with the
 * exit status ConsoleGoneStatus gives; nothing is left to wait for input
 * that cannot come.
 */
[[noreturn]] void TerminalGone() {
    TerminalRestore();
    _exit(ConsoleGoneStatus());
}

// Writes bytes to the terminal as they are; a failed write means the
// terminal is gone.
void WriteRaw(std::string_view bytes) {
    if (!WriteAll(ttyFd, bytes)) {
        TerminalGone();
    }
}

// Columns of the terminal, or 0 when the terminal does not say.
std::size_t TerminalWidth() {
    return TerminalColumns(ttyFd);
}

/*
 * RedrawRow: draw the cursor's row again once the run is continued after
 * a stop.  The shell has written on the terminal meanwhile (the stop's
 * notice, the fg command) and left the cursor on a row of its own, so the
 * row is blanked from its start down to the screen's end and the prompt
 * and the typed text are written there again.
 */
void RedrawRow() {
    WriteRaw(std::string(1, static_cast<char>(kCarriageReturn)) + kEraseToScreenEnd);
    screenColumn = 0;
    wrapDeferred = false;
    skippedRows.clear();
    TerminalWrite(ConsoleRowText());
}

/*
 * ReadTerminalByte: the next byte from the terminal.
 *
 * Given a wait in milliseconds (negative: wait as long as it takes).
 * Returns 0 to 255, or -1 when nothing came within the wait.  A terminal
 * that reports the end of input or an error is gone: the process ends.
 * Waiting for a key after a continue, the row is drawn again first.
 */
int ReadTerminalByte(int waitMs) {
    if (pushedBack >= 0) {
        const int c = pushedBack;
        pushedBack = -1;
        return c;
    }
    // SIGCONT is held back from the look at `continued` until the wait
    // begins: ppoll lets it in atomically, so a continue that comes just
    // before the wait ends the wait (EINTR) instead of going unseen until
    // the next key.
    sigset_t heldBack;
    sigemptyset(&heldBack);
    sigaddset(&heldBack, SIGCONT);
    for (;;) {
        sigset_t before;
        sigprocmask(SIG_BLOCK, &heldBack, &before);
        if (continued != 0 && waitMs < 0) {
            continued = 0;
            RedrawRow();
        }
        pollfd p{ttyFd, POLLIN, 0};
        const timespec wait{waitMs / 1000, (waitMs % 1000) * 1000000L};
        const int ready = ppoll(&p, 1, waitMs < 0 ? nullptr : &wait, &before);
        const int pollErrno = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        errno = pollErrno;
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            TerminalGone();
        }
        if (ready == 0) {
            return -1;
        }
        unsigned char c = 0;
        const ssize_t got = read(ttyFd, &c, 1);
        if (got == 1) {
            return c;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        TerminalGone();
    }
}

/*
 * NextKeyByte: the next byte of typed input, with the LF of a CR LF pair
 * dropped (a terminal that sends CR LF for Enter gives one Enter).
 */
int NextKeyByte() {
    int c = ReadTerminalByte(-1);
    if (c == kLineFeed && lastWasCR) {
        lastWasCR = false;
        c = ReadTerminalByte(-1);
    }
    lastWasCR = (c == kCarriageReturn);
    return c;
}

/*
 * SkipKeySequence: consume the rest of a key sequence whose ESC has been
 * read, so that none of its bytes reaches the line.
 *
 *   ESC alone (nothing follows within 50 ms)      the Esc key
 *   ESC [ parameters final (final 0x40 to 0x7E)   CSI: arrows, Home, End,
 *                                                 Insert, Delete, Page and
 *                                                 function keys
 *   ESC [ [ x                                     Linux console F1 to F5
 *   ESC O x                                       SS3: arrows, F1 to F4
 *   ESC ESC ...                                   Alt with one of the above
 *   ESC x (x printable, or a UTF-8 character)     Alt with a key
 *
 * A control byte where a sequence byte was expected is not part of it: it
 * is handed back and handled as a key of its own.
 */
void SkipKeySequence() {
    // 1. What follows the ESC, if anything follows at once.
    const int first = ReadTerminalByte(kSequenceWaitMs);
    if (first < 0) {
        return;
    }
    if (first == kEscape) {
        SkipKeySequence();
        return;
    }
    if (first < 32 || first == kDelete) {
        pushedBack = first;
        return;
    }
    // 2. CSI: parameter and intermediate bytes up to the final byte.
    if (first == '[') {
        int c = ReadTerminalByte(kSequenceWaitMs);
        if (c == '[') {
            c = ReadTerminalByte(kSequenceWaitMs);
            if (c >= 0 && (c < 0x20 || c > 0x7e)) {
                pushedBack = c;
            }
            return;
        }
        while (c >= 0x20 && c < 0x40) {
            c = ReadTerminalByte(kSequenceWaitMs);
        }
        if (c >= 0 && (c < 0x40 || c > 0x7e)) {
            pushedBack = c;
        }
        return;
    }
    // 3. SS3: one more byte.
    if (first == 'O') {
        const int c = ReadTerminalByte(kSequenceWaitMs);
        if (c >= 0 && (c < 0x20 || c > 0x7e)) {
            pushedBack = c;
        }
        return;
    }
    // 4. Alt with a key: a UTF-8 character takes its continuation bytes.
    if (first >= 0xc0) {
        int c = ReadTerminalByte(kSequenceWaitMs);
        while (c >= 0x80 && c < 0xc0) {
            c = ReadTerminalByte(kSequenceWaitMs);
        }
        if (c >= 0) {
            pushedBack = c;
        }
    }
}

/*
 * EndBySignal: restore the terminal, then die by the same signal.
 *
 * Installed with SA_RESETHAND | SA_NODEFER, so the signal's default action
 * is back in place and raising it again ends the process at once.
 */
void EndBySignal(int signal) {
    TerminalRestore();
    raise(signal);
}

// SIGHUP and SIGTERM: the run ends as when the terminal is found gone, with
// status 0 once the clone file is complete, 1 before.
void EndAsGone(int) {
    TerminalRestore();
    _exit(ConsoleGoneStatus());
}

// Installs handler for a signal, unless the signal is ignored (as under
// nohup), which stays so.
void CatchEndingSignal(int signal, void (*handler)(int)) {
    if (SignalIgnored(signal)) {
        return;
    }
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER);
    sigaction(signal, &action, nullptr);
}

// True when the run's process group is the terminal's foreground group,
// the only one that may set the terminal's mode.  Safe in a signal handler.
bool InForeground() {
    return tcgetpgrp(ttyFd) == getpgrp();
}

// Puts the run's raw mode on the terminal, if the run still wants it and
// has the terminal.  Safe in a signal handler.
void TakeRawMode() {
    if (rawWanted != 0 && InForeground()) {
        tcsetattr(ttyFd, TCSANOW, &rawMode);
    }
}

/*
 * StopWithTerminalRestored: SIGTSTP.  The terminal's mode before the run
 * goes back, then the process stops as the signal's default action stops
 * it; once continued, the handler is in place again and raw mode is taken
 * again (where the system ignored the stop, as in a process group without
 * a parent in the session, the run simply goes on).
 */
void StopWithTerminalRestored(int signal) {
    const int savedErrno = errno;
    // 1. The mode before the run, if the terminal is the run's.
    if (modeSaved != 0 && InForeground()) {
        tcsetattr(ttyFd, TCSANOW, &savedMode);
    }
    // 2. Stop: the default action, the signal let through.
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    // 3. Continued: the handler back, raw mode again.
    (void)CatchSignal(signal, StopWithTerminalRestored);  // it was caught before
    TakeRawMode();
    errno = savedErrno;
}

// SIGCONT: raw mode again, after a stop of any kind; in the foreground the
// row is drawn again before the next key is read (RedrawRow).
void ContinueWithRawMode(int) {
    const int savedErrno = errno;
    TakeRawMode();
    if (rawWanted != 0 && InForeground()) {
        continued = 1;
    }
    errno = savedErrno;
}

/*
 * StopCanHappen: whether a stop signal can stop the run at all.
 *
 * The system discards the stop signals of a process group that has no
 * member with a parent in another group of the session (an orphaned
 * group), and the session leader's own group is one: the run started as
 * the first process of its session (ssh -t host orbclone, a terminal
 * window that starts it, setsid) or below a leader without job control.
 * There the handler of SIGTSTP would give the terminal its mode back for
 * a stop that never comes, and keys typed meanwhile would be echoed,
 * edited and translated by the terminal (an Enter shown as a line end
 * before the text typed ahead of it).  Neither the group nor the session
 * of the process changes once it runs.
 */
bool StopCanHappen() {
    return getpgrp() != getsid(0);
}

}  // namespace

bool TerminalOpen() {
    // 1. A break never interrupts the run.
    IgnoreSignal(SIGINT);
    IgnoreSignal(SIGQUIT);
    // 2. The controlling terminal, whatever standard input and output are.
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    if (tcgetattr(fd, &savedMode) != 0) {
        close(fd);
        return false;
    }
    ttyFd = fd;
    status.fd = fd;
    modeSaved = 1;
    // The character set the terminal shows: LC_CTYPE from the environment
    // (only that category: messages and number formats stay as they are).
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
    // 3. Every way out gives the mode back.
    std::atexit(TerminalRestore);
    for (const int signal : kGoneSignals) {
        CatchEndingSignal(signal, EndAsGone);
    }
    for (const int signal : kFatalSignals) {
        CatchEndingSignal(signal, EndBySignal);
    }
    // 4. Raw mode: bytes as typed, no echo, no output processing;
    //    typed-ahead input is kept.  Of the keys that send signals only
    //    the suspend key (Ctrl+Z) keeps its own, so that it stops the run
    //    as kill -TSTP does; the break keys arrive as bytes.  Where the
    //    stop signal is ignored (a shell without job control) or the
    //    terminal had no signal keys, Ctrl+Z is a byte as well; so it is
    //    where the system never stops the run (StopCanHappen).
    const bool stoppable = !SignalIgnored(SIGTSTP) && StopCanHappen();
    rawMode = savedMode;
    rawMode.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    rawMode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    rawMode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    if ((savedMode.c_lflag & ISIG) != 0 && savedMode.c_cc[VSUSP] != _POSIX_VDISABLE && stoppable) {
        rawMode.c_lflag |= ISIG | NOFLSH;
        rawMode.c_cc[VINTR] = _POSIX_VDISABLE;
        rawMode.c_cc[VQUIT] = _POSIX_VDISABLE;
    }
    rawMode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    rawMode.c_cflag |= CS8;
    rawMode.c_cc[VMIN] = 1;
    rawMode.c_cc[VTIME] = 0;
    rawWanted = 1;
    tcsetattr(ttyFd, TCSANOW, &rawMode);
    // 5. A stop gives the mode back first, a continue takes raw mode again
    //    (a stop signal that is ignored, as in a shell without job
    //    control, stays so, and one that cannot stop the run keeps its
    //    default action, which the system discards).
    if (stoppable) {
        (void)CatchSignal(SIGTSTP, StopWithTerminalRestored);
    }
    // Without the handlers a stop leaves the terminal raw, as any program
    // that cannot catch it; the run goes on.
    (void)CatchSignal(SIGCONT, ContinueWithRawMode);
    return true;
}

void TerminalRestore() {
    // Only tcsetattr: safe in a signal handler and when called again.  A
    // later SIGCONT leaves the mode as it is now.  From the background the
    // mode was already given back at the stop, and tcsetattr would stop
    // the process with SIGTTOU instead of letting it end.
    rawWanted = 0;
    if (modeSaved != 0 && ttyFd >= 0 && InForeground()) {
        tcsetattr(ttyFd, TCSANOW, &savedMode);
    }
}

bool TerminalHungUp() {
    if (ttyFd < 0 || SignalIgnored(SIGHUP)) {
        return false;
    }
    pollfd p{ttyFd, POLLOUT, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool TerminalIsUtf8() {
    return utf8;
}

int TerminalCellWidth(char32_t c) {
    return wcwidth(static_cast<wchar_t>(c));
}

void TerminalWrite(std::string_view text) {
    // Control bytes as '^', one cell each, and the column kept character by
    // character: a wide character that finds one cell left in the row is
    // put on the next row by the terminal, the cell left blank; a row the
    // text fills exactly leaves the terminal holding the cursor in its last
    // column (the wrap is deferred until the next cell).
    WriteRaw(VisibleText(text));
    const std::size_t width = TerminalWidth();
    for (std::size_t i = 0; i < text.size();) {
        const ShownCharacter c = NextShownCharacter(text.substr(i));
        if (c.cells == 2 && width > 2 && screenColumn % width == width - 1) {
            skippedRows.push_back(screenColumn / width);
            ++screenColumn;
        }
        screenColumn += c.cells;
        i += c.bytes;
    }
    wrapDeferred = width > 0 && screenColumn % width == 0;
}

void TerminalLineEnd() {
    WriteRaw(kTerminalLineEnd);
    screenColumn = 0;
    wrapDeferred = false;
    skippedRows.clear();
}

void TerminalEraseLastCell() {
    // Within a row: back one cell, a blank, back again.  The last cell of
    // a row needs the cursor put there explicitly, because terminals hold
    // the cursor in that column after filling it and do not back up across
    // rows: up one row when the cursor already stands at the start of the
    // next, then to the last column, a blank, and back to the last column.
    // A row whose last cell a wide character skipped ends one column
    // earlier.
    const std::size_t width = TerminalWidth();
    if (width == 0 || screenColumn % width != 0) {
        WriteRaw("\b \b");
    } else {
        std::size_t last = width - 1;
        const std::size_t row = screenColumn / width;
        if (!wrapDeferred && row > 0 && !skippedRows.empty() && skippedRows.back() == row - 1) {
            skippedRows.pop_back();
            --screenColumn;
            --last;
        }
        const std::string toLast = "\r\x1b[" + std::to_string(last) + "C";
        std::string moves = wrapDeferred ? std::string() : std::string("\x1b[A");
        moves += toLast + " " + toLast;
        WriteRaw(moves);
    }
    --screenColumn;
    wrapDeferred = false;
}

std::size_t TerminalStatusWidth() {
    // A row that already holds text has no room: the status would cover it.
    if (screenColumn != 0) {
        return 0;
    }
    // The last column stays free: a text that fills it leaves the cursor
    // waiting to wrap, and ESC [ K would then blank the text's last cell.
    const std::size_t width = TerminalWidth();
    return width > 0 ? width - 1 : 0;
}

void TerminalShowStatus(std::string_view text) {
    // The status is drawn from the row's start and cleared back to it, so
    // the column record is left alone.
    if (!StatusLineShow(status, text)) {
        TerminalGone();
    }
}

void TerminalClearStatus() {
    if (!StatusLineClear(status)) {
        TerminalGone();
    }
}

void TerminalShowCursor() {
    WriteRaw(kShowCursor);
}

void TerminalRestoreCursor() {
    // A terminal cannot be asked whether the cursor was visible before, so
    // it is taken to have been visible and stays so.
}

ConsoleKey TerminalNextKey() {
    const int c = NextKeyByte();
    if (c == kCarriageReturn || c == kLineFeed) {
        return {KeyKind::kEnter, static_cast<unsigned char>(c)};
    }
    if (c == kBackspace || c == kDelete) {
        return {KeyKind::kErase, static_cast<unsigned char>(c)};
    }
    if (c == kEscape) {
        // A key sequence, Alt with a key, or Esc: taken whole.
        SkipKeySequence();
        return {KeyKind::kIgnored, kEscape};
    }
    return {KeyKind::kCharacter, static_cast<unsigned char>(c)};
}

int StandardInputByte() {
    for (;;) {
        unsigned char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got == 1) {
            return c;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return -1;
    }
}

namespace {
int outputFailure = 0;  // the first failed write to standard output, or 0
}  // namespace

void StandardOutputWrite(std::string_view bytes) {
    if (!WriteAll(STDOUT_FILENO, bytes) && outputFailure == 0 && errno != EPIPE) {
        outputFailure = errno;
    }
}

int StandardOutputFailure() {
    return outputFailure;
}
