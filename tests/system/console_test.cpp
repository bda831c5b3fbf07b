// The console on a real pseudo-terminal and on pipes without a terminal.
//
// Each test starts console_probe (a scripted dialog, see its header) as a
// child: on a pty, in a session of its own with the pty as controlling
// terminal and with standard input and output redirected elsewhere; or in
// a session without any terminal, talking through standard input and
// output.  The test types at the pty master, reads what the console
// shows, and checks the lines the probe reports.  Every wait is bounded.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "hex_text.hpp"

namespace {

constexpr int kWaitMs = 10000;   // limit of every wait for the child

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    poll(nullptr, 0, ms);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The control bytes written by the probe, as the console must show them.
std::string ShownControls() {
    return "P>" + std::string(33, '^') + "\xe9<";
}

/*
 * UseCharacterSet: in a child before exec, the locale whose character set
 * the program takes for the terminal's: LC_CTYPE set, LC_ALL (which would
 * override it) removed.  The tests choose it rather than inherit the
 * user's.
 */
void UseCharacterSet(const char* locale) {
    unsetenv("LC_ALL");
    setenv("LC_CTYPE", locale, 1);
}

// True when the C.UTF-8 locale is installed.
bool HaveUtf8Locale() {
    const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr)) {
        return false;
    }
    freelocale(utf8);
    return true;
}

// Termios fields that make up a terminal's mode.
bool SameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

class Console : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orbclone-console-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        outFile_ = (dir_ / "lines.txt").string();
        stdoutFile_ = (dir_ / "stdout.txt").string();
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, slave_, stdinRead_, stdinWrite_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        std::filesystem::remove_all(dir_);
    }

    /*
     * StartOnPty: the probe on a new pty of the given width, as its
     * controlling terminal; standard input is a pipe holding bytes that
     * must never be read, standard output a file that must stay empty.
     */
    void StartOnPty(unsigned short columns, int lines, const char* mode = nullptr,
                    const char* characterSet = "C") {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &size), 0);
        ASSERT_EQ(tcgetattr(slave_, &before_), 0);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        stdinRead_ = fds[0];
        stdinWrite_ = fds[1];
        ASSERT_EQ(write(stdinWrite_, "never read\n", 11), 11);
        const int stdoutFd = open(stdoutFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(stdoutFd, 0);
        const std::string count = std::to_string(lines);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setsid();
            if (ioctl(slave_, TIOCSCTTY, 0) != 0) {
                _exit(126);
            }
            dup2(stdinRead_, STDIN_FILENO);
            dup2(stdoutFd, STDOUT_FILENO);
            close(master_);
            close(slave_);
            close(stdinRead_);
            close(stdinWrite_);
            close(stdoutFd);
            UseCharacterSet(characterSet);
            execl(CONSOLE_PROBE, "console_probe", outFile_.c_str(), count.c_str(), mode, nullptr);
            _exit(127);
        }
        close(stdoutFd);
    }

    /*
     * StartWithoutTerminal: the probe in a session with no controlling
     * terminal; standard input is a pipe that receives input and is then
     * closed, standard output a file.  The locale's character set is UTF-8:
     * without a terminal it changes nothing.
     */
    void StartWithoutTerminal(int lines, const std::string& input, const char* mode = nullptr) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        stdinRead_ = fds[0];
        stdinWrite_ = fds[1];
        const int stdoutFd = open(stdoutFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(stdoutFd, 0);
        const std::string count = std::to_string(lines);
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            setsid();
            dup2(stdinRead_, STDIN_FILENO);
            dup2(stdoutFd, STDOUT_FILENO);
            close(stdinRead_);
            close(stdinWrite_);
            close(stdoutFd);
            UseCharacterSet("C.UTF-8");
            execl(CONSOLE_PROBE, "console_probe", outFile_.c_str(), count.c_str(), mode, nullptr);
            _exit(127);
        }
        close(stdoutFd);
        close(stdinRead_);
        stdinRead_ = -1;
        ASSERT_EQ(write(stdinWrite_, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        close(stdinWrite_);
        stdinWrite_ = -1;
    }

    // Reads what the console shows, for up to ms milliseconds.
    void Drain(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) > 0 && (p.revents & POLLIN) != 0) {
            char buffer[4096];
            const ssize_t got = read(master_, buffer, sizeof buffer);
            if (got > 0) {
                shown_.append(buffer, static_cast<std::size_t>(got));
            }
        }
    }

    // Waits until the console has shown text for the count-th time.
    bool WaitShown(const std::string& text, int count = 1) {
        const long long end = NowMs() + kWaitMs;
        for (;;) {
            int found = 0;
            for (std::size_t at = shown_.find(text); at != std::string::npos;
                 at = shown_.find(text, at + text.size())) {
                ++found;
            }
            if (found >= count) {
                return true;
            }
            if (NowMs() > end) {
                return false;
            }
            Drain(20);
        }
    }

    // Types bytes at the terminal, reading its output meanwhile so that
    // the echo never blocks the child.
    void Type(const std::string& bytes) {
        std::size_t done = 0;
        const long long end = NowMs() + kWaitMs;
        while (done < bytes.size() && NowMs() < end) {
            pollfd p{master_, POLLOUT, 0};
            if (poll(&p, 1, 20) > 0 && (p.revents & POLLOUT) != 0) {
                const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 256);
                const ssize_t put = write(master_, bytes.data() + done, chunk);
                if (put > 0) {
                    done += static_cast<std::size_t>(put);
                }
            }
            Drain(0);
        }
        ASSERT_EQ(done, bytes.size());
    }

    // Waits for the child to end; false (and the child killed) on timeout.
    bool WaitExit(int* status) {
        const long long end = NowMs() + kWaitMs;
        while (NowMs() < end) {
            const pid_t done = waitpid(pid_, status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return true;
            }
            if (master_ >= 0) {
                Drain(10);
            } else {
                SleepMs(10);
            }
        }
        return false;
    }

    bool StillRunning() {
        int status = 0;
        return waitpid(pid_, &status, WNOHANG) == 0;
    }

    // The lines the probe reported, hex-encoded, and "waited" if it got there.
    std::vector<std::string> Reported() {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(outFile_));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    std::filesystem::path dir_;
    std::string outFile_;
    std::string stdoutFile_;
    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;
    int stdinRead_ = -1;
    int stdinWrite_ = -1;
    termios before_{};
    std::string shown_;
};

struct TypedLine {
    const char* what;
    std::string keys;
    std::string line;     // the line the console must return
    std::string echo;     // what the screen must show after "L>" for it
};

TEST_F(Console, TypedLinesOnTheTerminal) {
    const std::string esc = "\x1b";
    const std::string sequences = esc + "[A" + esc + "[B" + esc + "[C" + esc + "[D" + esc + "[H" +
                                  esc + "[F" + esc + "[1~" + esc + "[2~" + esc + "[3~" + esc + "[5~" +
                                  esc + "[6~" + esc + "OP" + esc + "OQ" + esc + "OH" + esc + "[15~" +
                                  esc + "[24~" + esc + "[1;5C" + esc + "[[A" + esc + "b" + esc + "X" +
                                  esc + esc + "[A" + esc + "\xc3\xa9";
    const std::string cap(10003, 'a');
    const std::vector<TypedLine> cases = {
        {"Backspace as DEL", "12\x7f" "3\r", "13", "12\b \b3\r\n"},
        {"Backspace as BS, and on an empty line", "\x08\x7fz\x08y\r", "y", "z\b \by\r\n"},
        {"arrow, Home, End, Insert, Delete, Page, F-keys, Alt+key", "a" + sequences + "c\r", "ac", "ac\r\n"},
        {"control keys, Ctrl+C, Ctrl+Z, Ctrl+\\ among them", std::string("x\x03\x1a\x1c\t\x00\x01y\r", 9), "xy",
         "xy\r\n"},
        {"bytes above 127", "\xc3\xa9\xff\r", "\xc3\xa9\xff", "\xc3\xa9\xff\r\n"},
        {"another character set: Backspace takes one byte of a UTF-8 sequence",
         "a\xc3\xa9\x7fx\r", "a\xc3x", "a\xc3\xa9\b \bx\r\n"},
        {"Enter alone", "\r", "", "\r\n"},
        {"LF ends a line", "lf\n", "lf", "lf\r\n"},
        {"CR LF is one Enter", "crlf\r\n", "crlf", "crlf\r\n"},
        {"line after CR LF", "next\r", "next", "next\r\n"},
        {"10000-byte cap", cap + "\x7f" "b\r", std::string(9999, 'a') + "b",
         std::string(10000, 'a') + "\b \bb\r\n"},
    };
    const int lines = static_cast<int>(cases.size()) + 1;
    StartOnPty(80, lines);
    ASSERT_TRUE(WaitShown("L>"));

    // 1. Raw mode while the dialog runs.
    termios during{};
    ASSERT_EQ(tcgetattr(slave_, &during), 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);

    // 2. The table, one line each, waiting for each prompt in turn.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(WaitShown("L>", static_cast<int>(i) + 1)) << cases[i].what;
        Type(cases[i].keys);
    }
    // 3. A lone Esc: nothing follows it for a while.
    ASSERT_TRUE(WaitShown("L>", lines));
    Type("d" + esc);
    SleepMs(300);
    Type("e\r");
    // 4. The key wait ends on a whole key sequence.
    ASSERT_TRUE(WaitShown("Key"));
    Type(esc + "[15~");
    int status = 0;
    ASSERT_TRUE(WaitExit(&status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // 5. The lines returned.
    const std::vector<std::string> reported = Reported();
    ASSERT_EQ(reported.size(), cases.size() + 2);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(reported[i], Hex(cases[i].line)) << cases[i].what;
    }
    EXPECT_EQ(reported[cases.size()], Hex("de"));
    EXPECT_EQ(reported[cases.size() + 1], "waited");

    // 6. The screen: the control bytes as symbols, each line's echo right
    //    after its prompt and the shown cursor, and nothing else.
    Drain(50);
    std::string expected = ShownControls() + "\r\n";
    for (const TypedLine& c : cases) {
        expected += "L>\x1b[?25h" + c.echo;
    }
    expected += "L>\x1b[?25hde\r\nKey";
    EXPECT_EQ(Hex(shown_), Hex(expected));

    // 7. The mode is back, the key sequence was taken whole, and standard
    //    input and output were not touched.
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(SameMode(before_, after));
    termios raw = after;
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &raw), 0);
    pollfd p{slave_, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 100), 0) << "bytes of the key sequence left behind";
    EXPECT_EQ(ReadFile(stdoutFile_), "");
    char rest[32] = {};
    EXPECT_EQ(read(stdinRead_, rest, sizeof rest), 11);
    EXPECT_STREQ(rest, "never read\n");
}

TEST_F(Console, TypedLinesOnAUtf8Terminal) {
    // Backspace takes a whole character, all bytes of its sequence, and
    // erases its cells; a character is echoed once its last byte is in.
    // Widths: e-acute 1, U+4E2D 2, U+20000 2, U+0301 (combining) 0.
    if (!HaveUtf8Locale()) {
        GTEST_SKIP() << "the C.UTF-8 locale is not installed";
    }
    const std::string erase = "\b \b";
    const std::vector<TypedLine> cases = {
        {"two-byte character", "a\xc3\xa9\x7fx\r", "ax", "a\xc3\xa9" + erase + "x\r\n"},
        {"wide three-byte character", "b\xe4\xb8\xad\x7f\r", "b", "b\xe4\xb8\xad" + erase + erase + "\r\n"},
        {"wide four-byte character", "\xf0\xa0\x80\x80\x7f" "c\r", "c",
         "\xf0\xa0\x80\x80" + erase + erase + "c\r\n"},
        {"characters erased one after another", "\xc3\xa9\xe4\xb8\xad\x7f\x7f" "d\r", "d",
         "\xc3\xa9\xe4\xb8\xad" + erase + erase + erase + "d\r\n"},
        {"combining mark: taken off its letter, the letter shown again", "e\xcc\x81\x7f\r", "e",
         "e\xcc\x81" + erase + "e\r\n"},
        {"lone continuation byte: one byte", "f\x80\x7f\r", "f", "f\x80" + erase + "\r\n"},
        {"overlong form: one byte each", "\xc0\x80\x7f\r", "\xc0", "\xc0\x80" + erase + "\r\n"},
        {"surrogate: one byte each", "\xed\xa0\x80\x7f\r", "\xed\xa0", "\xed\xa0\x80" + erase + "\r\n"},
        {"beyond U+10FFFF: one byte each", "\xf4\x90\x80\x80\x7f\r", "\xf4\x90\x80",
         "\xf4\x90\x80\x80" + erase + "\r\n"},
        {"sequence cut short by a letter", "\xc3z\x7f\x7f" "g\r", "g", "\xc3z" + erase + erase + "g\r\n"},
        {"bytes of a sequence still arriving, erased unseen", "h\xe4\xb8\x7f\x7f\r", "h", "h\r\n"},
        {"sequence never ended: shown at Enter", "i\xe4\xb8\r", "i\xe4\xb8", "i\xe4\xb8\r\n"},
    };
    StartOnPty(80, static_cast<int>(cases.size()), nullptr, "C.UTF-8");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(WaitShown("L>", static_cast<int>(i) + 1)) << cases[i].what;
        Type(cases[i].keys);
    }
    ASSERT_TRUE(WaitShown("Key"));
    Type("k");
    int status = 0;
    ASSERT_TRUE(WaitExit(&status));
    const std::vector<std::string> reported = Reported();
    ASSERT_EQ(reported.size(), cases.size() + 1);
    std::string expected = ShownControls() + "\r\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(reported[i], Hex(cases[i].line)) << cases[i].what;
        expected += "L>\x1b[?25h" + cases[i].echo;
    }
    expected += "Key";
    Drain(50);
    EXPECT_EQ(Hex(shown_), Hex(expected));
}

TEST_F(Console, WideCharacterAtTheRowEnd) {
    // Ten columns; "L>" takes two.  A wide character that finds one cell
    // left goes to the next row, that cell left blank: erasing it and then
    // the letter before goes back to the column before the blank.  One
    // that fills the row exactly is erased from the last column.
    if (!HaveUtf8Locale()) {
        GTEST_SKIP() << "the C.UTF-8 locale is not installed";
    }
    StartOnPty(10, 2, nullptr, "C.UTF-8");
    ASSERT_TRUE(WaitShown("L>"));
    Type("abcdefg\xe4\xb8\xad\x7f\x7fZ\r");
    ASSERT_TRUE(WaitShown("L>", 2));
    Type("abcdef\xe4\xb8\xad\x7fY\r");
    ASSERT_TRUE(WaitShown("Key"));
    Type("k");
    int status = 0;
    ASSERT_TRUE(WaitExit(&status));
    const std::vector<std::string> expected = {Hex("abcdefZ"), Hex("abcdefY"), "waited"};
    EXPECT_EQ(Reported(), expected);
    Drain(50);
    const std::string first = "L>\x1b[?25habcdefg\xe4\xb8\xad\b \b\b \b\x1b[A\r\x1b[8C \r\x1b[8CZ\r\n";
    const std::string toLast = "\r\x1b[9C";
    const std::string second = "L>\x1b[?25habcdef\xe4\xb8\xad" + toLast + " " + toLast + "\b \bY\r\n";
    EXPECT_NE(shown_.find(first + second + "Key"), std::string::npos) << Hex(shown_);
}

TEST_F(Console, TypedAheadKeysCount) {
    // Everything typed before the probe asks for it: two lines and the key.
    StartOnPty(80, 2);
    ASSERT_TRUE(WaitShown("L>"));
    Type("one\rtwo\rk");
    int status = 0;
    ASSERT_TRUE(WaitExit(&status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> expected = {Hex("one"), Hex("two"), "waited"};
    EXPECT_EQ(Reported(), expected);
}

TEST_F(Console, BackspaceAcrossTheRowEnd) {
    // Ten columns; "L>" takes two, so eight typed bytes fill the first row.
    StartOnPty(10, 2);
    ASSERT_TRUE(WaitShown("L>"));
    // Filled row: the cursor waits in the last column, the erase goes there.
    Type("abcdefgh\x7f\x7fX\r");
    ASSERT_TRUE(WaitShown("L>", 2));
    // One byte on the second row: back to its start, then up to the last
    // column of the first row.
    Type("abcdefghi\x7f\x7f\x7fY\r");
    ASSERT_TRUE(WaitShown("Key"));
    Type("k");
    int status = 0;
    ASSERT_TRUE(WaitExit(&status));
    const std::vector<std::string> expected = {Hex("abcdefX"), Hex("abcdefY"), "waited"};
    EXPECT_EQ(Reported(), expected);
    Drain(50);
    const std::string toLast = "\r\x1b[9C";
    const std::string first = "L>\x1b[?25habcdefgh" + toLast + " " + toLast + "\b \bX\r\n";
    const std::string second =
        "L>\x1b[?25habcdefghi\b \b\x1b[A" + toLast + " " + toLast + "\b \bY\r\n";
    EXPECT_NE(shown_.find(first + second + "Key"), std::string::npos) << Hex(shown_);
}

struct StatusCase {
    unsigned short columns;
    const char* width;       // the status width reported at the row's start
    std::string drawn;       // what the status steps show
};

TEST_F(Console, StatusLineOnItsRowLeavesTheColumnRecord) {
    // The width leaves the last column free; drawing and blanking keep the
    // column record at the row's start, so the width is the same after
    // them, and 0 once the row holds text.  A terminal that does not tell
    // its width gets no status.
    const std::vector<StatusCase> cases = {
        {40, "width 39", "\rstatus one\x1b[K\rtwo\x1b[K\r\x1b[K"},
        {0, "width 0", ""},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns");
        StartOnPty(c.columns, 1, "status");
        ASSERT_TRUE(WaitShown("L>"));
        Type("ok\r");
        ASSERT_TRUE(WaitShown("Key"));
        Type("k");
        int status = 0;
        ASSERT_TRUE(WaitExit(&status));
        const std::vector<std::string> expected = {c.width, c.width, "width 0", Hex("ok"), "waited"};
        EXPECT_EQ(Reported(), expected);
        Drain(50);
        EXPECT_EQ(Hex(shown_), Hex(ShownControls() + "\r\n" + c.drawn + "T\r\nL>\x1b[?25hok\r\nKey"));
        for (int* fd : {&master_, &slave_, &stdinRead_, &stdinWrite_}) {
            close(*fd);
            *fd = -1;
        }
        shown_.clear();
    }
    // Without a terminal: width 0 throughout, and nothing of a status.
    StartWithoutTerminal(1, "ok\n", "status");
    int status = 0;
    ASSERT_TRUE(WaitExit(&status));
    const std::vector<std::string> expected = {"width 0", "width 0", "width 0", Hex("ok"), "waited"};
    EXPECT_EQ(Reported(), expected);
    EXPECT_EQ(Hex(ReadFile(stdoutFile_)), Hex(ShownControls() + "\nT\nL>ok\nKey"));
}

TEST_F(Console, BreakSignalsAreIgnoredAndTerminateRestores) {
    StartOnPty(80, 3);
    ASSERT_TRUE(WaitShown("L>"));
    // SIGINT and SIGQUIT change nothing.
    kill(pid_, SIGINT);
    kill(pid_, SIGQUIT);
    Type("ok\r");
    ASSERT_TRUE(WaitShown("L>", 2));
    EXPECT_TRUE(StillRunning());
    // SIGTERM in the middle of a line: mode back, death by SIGTERM.
    Type("half");
    ASSERT_TRUE(WaitShown("half"));
    kill(pid_, SIGTERM);
    int status = 0;
    ASSERT_TRUE(WaitExit(&status));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    termios after{};
    ASSERT_EQ(tcgetattr(slave_, &after), 0);
    EXPECT_TRUE(SameMode(before_, after));
    const std::vector<std::string> expected = {Hex("ok")};
    EXPECT_EQ(Reported(), expected);
}

TEST_F(Console, ClosedTerminalEndsTheRun) {
    // Hang-up by closing the master: SIGHUP ends the probe, or, with
    // SIGHUP ignored, the read that finds the terminal gone ends it with
    // status 1.  Either way promptly, and without reaching the key wait.
    for (const bool ignoreHup : {false, true}) {
        SCOPED_TRACE(ignoreHup ? "SIGHUP ignored" : "SIGHUP default");
        StartOnPty(80, 2, ignoreHup ? "ignore-hup" : nullptr);
        ASSERT_TRUE(WaitShown("L>"));
        Type("partial");
        ASSERT_TRUE(WaitShown("partial"));
        close(master_);
        master_ = -1;
        const long long start = NowMs();
        int status = 0;
        ASSERT_TRUE(WaitExit(&status));
        EXPECT_LT(NowMs() - start, 2000);
        if (ignoreHup) {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 1);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGHUP);
        }
        EXPECT_EQ(Reported(), std::vector<std::string>{});
        close(slave_);
        slave_ = -1;
        close(stdinRead_);
        close(stdinWrite_);
        stdinRead_ = stdinWrite_ = -1;
        shown_.clear();
    }
}

TEST_F(Console, WithoutTerminalStandardInputAndOutput) {
    const std::string longLine(10005, 'b');
    StartWithoutTerminal(6, "abc\r\nsec\rond\n\x01\xe9\n" + longLine + "\r\n\r\r\nlast");
    int status = 0;
    ASSERT_TRUE(WaitExit(&status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> expected = {Hex("abc"),   Hex("sec\rond"),
                                               Hex("\x01\xe9"), Hex(std::string(10000, 'b')),
                                               Hex("\r"),    Hex("last"),
                                               "waited"};
    EXPECT_EQ(Reported(), expected);
    // Standard output: the same text as the terminal shows, control bytes
    // as symbols, typed lines echoed, LF line ends.
    const std::string shown = ShownControls() + "\n" + "L>abc\n" + "L>sec^ond\n" + "L>^\xe9\n" + "L>" +
                              std::string(10000, 'b') + "\n" + "L>^\n" + "L>last\n" + "Key";
    EXPECT_EQ(Hex(ReadFile(stdoutFile_)), Hex(shown));
}

TEST_F(Console, WithoutTerminalEndOfInputNeverHangs) {
    StartWithoutTerminal(3, "");
    int status = 0;
    ASSERT_TRUE(WaitExit(&status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> expected = {"", "", "", "waited"};
    EXPECT_EQ(Reported(), expected);
    EXPECT_EQ(ReadFile(stdoutFile_), ShownControls() + "\nL>\nL>\nL>\nKey");
}

}  // namespace
