// The console on a POSIX terminal.
//
// With a controlling terminal, /dev/tty is opened for reading and writing
// and put in raw mode for the whole run: bytes arrive as typed, nothing is
// echoed by the system, the break keys (Ctrl+C, Ctrl+Z, Ctrl+\) are plain
// bytes, and output is sent as it is, so line ends are written as CR LF
// here.  Standard input and output are then never touched.
//
// Without a controlling terminal (cron, CI, setsid) the dialog reads lines
// from standard input and writes to standard output, with LF line ends.
//
// The terminal's previous mode is given back on every way out: the normal
// end and exit() (atexit), SIGTERM, SIGHUP and the fatal signals (restore,
// then die by the same signal), and a lost terminal (restore, exit 1).
#include "driver/console.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr unsigned char kBS = 8;                // Backspace (Ctrl+H)
constexpr unsigned char kLF = 10;               // line feed (Ctrl+J)
constexpr unsigned char kCR = 13;               // Enter
constexpr unsigned char kEsc = 27;              // escape, start of key sequences
constexpr unsigned char kDel = 127;             // Backspace on most terminals
constexpr unsigned char kControlSymbol = '^';   // shown for bytes 0-31 and 127
constexpr std::size_t kMaxLine = 10000;         // bytes a typed line may hold
constexpr int kSequenceWaitMs = 50;             // wait for the rest of a key sequence
constexpr int kTerminalGoneStatus = 1;          // exit status when the terminal is lost

constexpr char kShowCursor[] = "\x1b[?25h";

// Signals that end the process with the terminal restored first.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP};
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

int ttyFd = -1;                 // the terminal, or -1 without one
struct termios savedMode;       // the terminal's mode before the run
volatile sig_atomic_t modeSaved = 0;

int pushedBack = -1;            // a terminal byte read ahead and handed back
bool lastWasCR = false;         // the last byte taken was an Enter as CR
std::size_t screenColumn = 0;   // cells written since the last line end
bool wrapDeferred = false;      // cursor held in the last column by the terminal

/*
 * TerminalGone: the terminal has been closed or hung up.
 *
 * Restores what can be restored and ends the process at once with exit
 * status 1; nothing is left to wait for input that cannot come.
 */
[[noreturn]] void TerminalGone() {
    ConsoleRestore();
    _exit(kTerminalGoneStatus);
}

/*
 * WriteAll: write bytes to fd, continuing short and interrupted writes.
 *
 * On the terminal a failed write means it is gone; on standard output a
 * failure is dropped silently.
 */
void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = write(fd, data, size);
        if (put > 0) {
            data += put;
            size -= static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        if (fd == ttyFd) {
            TerminalGone();
        }
        return;
    }
}

// The descriptor console text goes to.
int OutputFd() {
    return ttyFd >= 0 ? ttyFd : STDOUT_FILENO;
}

void WriteRaw(std::string_view bytes) {
    WriteAll(OutputFd(), bytes.data(), bytes.size());
}

// The text as it shows: each control byte becomes kControlSymbol, every
// other byte stays as it is.
std::string Visible(std::string_view text) {
    std::string shown(text);
    for (char& byte : shown) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 32 || c == kDel) {
            byte = static_cast<char>(kControlSymbol);
        }
    }
    return shown;
}

// Columns of the terminal, or 0 when the terminal does not say.
std::size_t TerminalWidth() {
    winsize size{};
    if (ttyFd < 0 || ioctl(ttyFd, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

/*
 * ReadTerminalByte: the next byte from the terminal.
 *
 * Given a wait in milliseconds (negative: wait as long as it takes).
 * Returns 0 to 255, or -1 when nothing came within the wait.  A terminal
 * that reports the end of input or an error is gone: the process ends.
 */
int ReadTerminalByte(int waitMs) {
    if (pushedBack >= 0) {
        const int c = pushedBack;
        pushedBack = -1;
        return c;
    }
    for (;;) {
        pollfd p{ttyFd, POLLIN, 0};
        const int ready = poll(&p, 1, waitMs);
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
    if (c == kLF && lastWasCR) {
        lastWasCR = false;
        c = ReadTerminalByte(-1);
    }
    lastWasCR = (c == kCR);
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
    if (first == kEsc) {
        SkipKeySequence();
        return;
    }
    if (first < 32 || first == kDel) {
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

// Echo of console text on the terminal, keeping track of the column.
void EchoVisible(std::string_view text) {
    WriteRaw(Visible(text));
    screenColumn += text.size();
    const std::size_t width = TerminalWidth();
    wrapDeferred = width > 0 && screenColumn % width == 0;
}

/*
 * EraseLastCell: take back the last cell written on the screen.
 *
 * Within a row: back one cell, a blank, back again.  The last cell of a
 * row needs the cursor put there explicitly, because terminals hold the
 * cursor in that column after filling it and do not back up across rows:
 * up one row when the cursor already stands at the start of the next,
 * then to the last column, a blank, and back to the last column.
 */
void EraseLastCell() {
    const std::size_t width = TerminalWidth();
    if (width == 0 || screenColumn % width != 0) {
        WriteRaw("\b \b");
    } else {
        const std::string toLast = "\r\x1b[" + std::to_string(width - 1) + "C";
        std::string moves = wrapDeferred ? std::string() : std::string("\x1b[A");
        moves += toLast + " " + toLast;
        WriteRaw(moves);
    }
    --screenColumn;
    wrapDeferred = false;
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
    bool crLast = false;   // the byte before the LF was a CR
    for (;;) {
        unsigned char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got != 1) {
            // End of the input (or a failed read): the line as it stands.
            if (crLast) {
                line.push_back(static_cast<char>(kCR));
            }
            break;
        }
        if (c == kLF) {
            break;
        }
        // A CR is held back until it is known not to precede the LF.
        if (crLast && line.size() < kMaxLine) {
            line.push_back(static_cast<char>(kCR));
        }
        crLast = (c == kCR);
        if (!crLast && line.size() < kMaxLine) {
            line.push_back(static_cast<char>(c));
        }
    }
    ConsoleWrite(line);
    ConsoleLineEnd();
    return line;
}

/*
 * EndBySignal: restore the terminal, then die by the same signal.
 *
 * Installed with SA_RESETHAND | SA_NODEFER, so the signal's default action
 * is back in place and raising it again ends the process at once.
 */
void EndBySignal(int signal) {
    ConsoleRestore();
    raise(signal);
}

// Installs EndBySignal for a signal, unless the signal is ignored (as
// under nohup), which stays so.
void CatchEndingSignal(int signal) {
    struct sigaction previous{};
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action{};
    action.sa_handler = EndBySignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(signal, &action, nullptr);
}

void IgnoreSignal(int signal) {
    struct sigaction action{};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

}  // namespace

void ConsoleOpen() {
    // 1. A break never interrupts the run.
    IgnoreSignal(SIGINT);
    IgnoreSignal(SIGQUIT);
    // 2. The controlling terminal, whatever standard input and output are.
    const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return;
    }
    if (tcgetattr(fd, &savedMode) != 0) {
        close(fd);
        return;
    }
    ttyFd = fd;
    modeSaved = 1;
    // 3. Every way out gives the mode back.
    std::atexit(ConsoleRestore);
    for (const int signal : kEndingSignals) {
        CatchEndingSignal(signal);
    }
    for (const int signal : kFatalSignals) {
        CatchEndingSignal(signal);
    }
    // 4. Raw mode: bytes as typed, no echo, no signals from keys, no
    //    output processing; typed-ahead input is kept.
    struct termios raw = savedMode;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(ttyFd, TCSANOW, &raw);
}

void ConsoleRestore() {
    // Only tcsetattr: safe in a signal handler and when called again.
    if (modeSaved != 0 && ttyFd >= 0) {
        tcsetattr(ttyFd, TCSANOW, &savedMode);
    }
}

void ConsoleWrite(std::string_view text) {
    if (text.empty()) {
        return;
    }
    if (ttyFd >= 0) {
        EchoVisible(text);
        return;
    }
    WriteRaw(Visible(text));
}

void ConsoleLineEnd() {
    if (ttyFd >= 0) {
        WriteRaw("\r\n");
        screenColumn = 0;
        wrapDeferred = false;
        return;
    }
    WriteRaw("\n");
}

std::string ConsoleReadLine() {
    if (ttyFd < 0) {
        return ReadStandardLine();
    }
    // The cursor is shown while typing.  Its former visibility cannot be
    // asked of a terminal, so it is taken to have been visible and stays so.
    WriteRaw(kShowCursor);
    std::string line;
    for (;;) {
        const int c = NextKeyByte();
        if (c == kCR || c == kLF) {
            // Enter: the line is done.
            ConsoleLineEnd();
            return line;
        }
        if (c == kBS || c == kDel) {
            // Backspace: the last byte off the line and its cell off the screen.
            if (!line.empty()) {
                line.pop_back();
                EraseLastCell();
            }
            continue;
        }
        if (c == kEsc) {
            // A key sequence, Alt with a key, or Esc: all ignored whole.
            SkipKeySequence();
            continue;
        }
        if (c < 32) {
            // Tab, Ctrl+C, Ctrl+Z and other control keys: ignored.
            continue;
        }
        if (line.size() < kMaxLine) {
            const char byte = static_cast<char>(c);
            line.push_back(byte);
            EchoVisible(std::string_view(&byte, 1));
        }
    }
}

void ConsoleWaitKey() {
    if (ttyFd < 0) {
        return;
    }
    // The first key ends the wait; a key sequence is taken whole.
    if (NextKeyByte() == kEsc) {
        SkipKeySequence();
    }
}
