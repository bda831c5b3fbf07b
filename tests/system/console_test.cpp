// The console on a real pseudo-terminal, for what only a terminal shows:
// raw mode and the mode given back, key sequences taken whole, keys typed
// ahead, the system's character widths, rows that wrap under Backspace,
// the status row's bytes, break signals and hang-up; and the fallback
// through pipes without any terminal.  What each key does to the line is
// console_dialog_test.cpp's, in the test process.
//
// Each test starts console_probe (a scripted dialog, see its header) on
// tests/support/pty_process: the test types at the terminal, reads what
// the console shows, and checks the lines the probe reports.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <locale.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hex_text.hpp"
#include "support/pty_process.hpp"
#include "support/run_process.hpp"

namespace {

const std::string kProbe = CONSOLE_PROBE;

// The control bytes written by the probe, as the console must show them.
std::string ShownControls() {
    return "P>" + std::string(33, '^') + "\xe9<";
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

struct Console : ::testing::Test {
    std::string dir;
    std::string outFile;     // the lines the probe reports
    std::string stdoutFile;  // the probe's standard output
    PtyProcess pty;

    void SetUp() override {
        dir = MakeTempDirectory();
        outFile = dir + "/lines.txt";
        stdoutFile = dir + "/stdout.txt";
    }
    void TearDown() override {
        StopPty(pty);
        RemoveTree(dir);
    }

    // The probe on a fresh terminal of the given width; standard input is
    // a pipe holding bytes that must never be read, standard output a file
    // that must stay empty.  The probe leads its session, or with asJob
    // runs as a shell's job.
    void Start(unsigned short columns, int lines, const std::string& mode = "",
               const std::string& characterSet = "C", bool asJob = false) {
        StopPty(pty);
        pty = PtyProcess{};
        WriteFileBytes(outFile, "");
        PtyOptions options;
        options.directory = dir;
        options.columns = columns;
        options.characterSet = characterSet;
        options.asJob = asJob;
        options.stdinBytes = "never read\n";
        options.stdoutPath = stdoutFile;
        std::vector<std::string> argv = {kProbe, outFile, std::to_string(lines)};
        if (!mode.empty()) {
            argv.push_back(mode);
        }
        ASSERT_TRUE(StartCommandOnPty(argv, options, pty));
    }

    // The lines the probe reported, hex-encoded, and "waited" if it got there.
    std::vector<std::string> Reported() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFileBytes(outFile));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Ends the probe at its key wait; true when it exited with status 0.
    bool PressKeyAndEnd(const std::string& key = "k") {
        int status = 0;
        return WaitShown(pty, "Key") && TypeKeys(pty, key) && WaitEnd(pty, &status) && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }
};

TEST_F(Console, RawModeKeySequencesAndTheModeGivenBack) {
    // Every key sequence a terminal sends for arrows, Home, End, Insert,
    // Delete, Page, F-keys and Alt with a key is one key producing
    // nothing; CR LF is one Enter; a lone Esc is a key once nothing
    // follows it for a while.
    const std::string esc = "\x1b";
    const std::string sequences = esc + "[A" + esc + "[B" + esc + "[C" + esc + "[D" + esc + "[H" +
                                  esc + "[F" + esc + "[1~" + esc + "[2~" + esc + "[3~" + esc + "[5~" +
                                  esc + "[6~" + esc + "OP" + esc + "OQ" + esc + "OH" + esc + "[15~" +
                                  esc + "[24~" + esc + "[1;5C" + esc + "[[A" + esc + "b" + esc + "X" +
                                  esc + esc + "[A" + esc + "\xc3\xa9";
    // 1. Raw mode while the dialog runs.  Only the suspend key keeps its
    //    signal, the break keys are bytes; leading its session, where the
    //    system discards a stop, no key sends a signal.  The probe that
    //    leads its session goes on below.
    for (const bool asJob : {true, false}) {
        SCOPED_TRACE(asJob ? "as a job" : "leading its session");
        Start(80, 3, "", "C", asJob);
        ASSERT_TRUE(WaitShown(pty, "L>"));
        const termios during = CurrentMode(pty);
        EXPECT_EQ(during.c_lflag & (ECHO | ICANON | IEXTEN), 0u);
        EXPECT_EQ(during.c_oflag & OPOST, 0u);
        EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
        EXPECT_EQ((during.c_lflag & ISIG) != 0, asJob);
        if (asJob) {
            EXPECT_EQ(during.c_cc[VINTR], _POSIX_VDISABLE);
            EXPECT_EQ(during.c_cc[VQUIT], _POSIX_VDISABLE);
            EXPECT_EQ(during.c_cc[VSUSP], pty.before.c_cc[VSUSP]);
        }
    }

    // 2. The lines, then a key wait ended by a whole key sequence.
    ASSERT_TRUE(TypeKeys(pty, "a" + sequences + "c\r"));
    ASSERT_TRUE(WaitShown(pty, "L>", 2));
    ASSERT_TRUE(TypeKeys(pty, "crlf\r\n"));
    ASSERT_TRUE(WaitShown(pty, "L>", 3));
    ASSERT_TRUE(TypeKeys(pty, "d" + esc));
    SleepMs(300);
    ASSERT_TRUE(TypeKeys(pty, "e\r"));
    ASSERT_TRUE(PressKeyAndEnd(esc + "[15~"));
    const std::vector<std::string> expected = {Hex("ac"), Hex("crlf"), Hex("de"), "waited"};
    EXPECT_EQ(Reported(), expected);
    DrainPty(pty, 50);
    EXPECT_EQ(Hex(pty.shown), Hex(ShownControls() + "\r\nL>\x1b[?25hac\r\nL>\x1b[?25hcrlf\r\n"
                                                     "L>\x1b[?25hde\r\nKey"));

    // 3. The mode is back, the key sequence was taken whole, and standard
    //    input and output were not touched.
    EXPECT_TRUE(SameMode(pty.before, CurrentMode(pty)));
    termios raw = CurrentMode(pty);
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &raw), 0);
    pollfd p{pty.slave, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 100), 0) << "bytes of the key sequence left behind";
    EXPECT_EQ(ReadFileBytes(stdoutFile), "");
    char rest[32] = {};
    EXPECT_EQ(read(pty.stdinRead, rest, sizeof rest), 11);
    EXPECT_STREQ(rest, "never read\n");
}

TEST_F(Console, TypedAheadKeysCount) {
    // Everything typed before the probe asks for it: two lines and the key.
    Start(80, 2);
    ASSERT_TRUE(WaitShown(pty, "L>"));
    ASSERT_TRUE(TypeKeys(pty, "one\rtwo\rk"));
    int status = 0;
    ASSERT_TRUE(WaitEnd(pty, &status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> expected = {Hex("one"), Hex("two"), "waited"};
    EXPECT_EQ(Reported(), expected);
}

TEST_F(Console, BackspaceAcrossTheRowEnd) {
    // Ten columns; "L>" takes two, so eight typed bytes fill the first row.
    Start(10, 2);
    ASSERT_TRUE(WaitShown(pty, "L>"));
    // Filled row: the cursor waits in the last column, the erase goes there.
    ASSERT_TRUE(TypeKeys(pty, "abcdefgh\x7f\x7fX\r"));
    ASSERT_TRUE(WaitShown(pty, "L>", 2));
    // One byte on the second row: back to its start, then up to the last
    // column of the first row.
    ASSERT_TRUE(TypeKeys(pty, "abcdefghi\x7f\x7f\x7fY\r"));
    ASSERT_TRUE(PressKeyAndEnd());
    const std::vector<std::string> expected = {Hex("abcdefX"), Hex("abcdefY"), "waited"};
    EXPECT_EQ(Reported(), expected);
    DrainPty(pty, 50);
    const std::string toLast = "\r\x1b[9C";
    const std::string first = "L>\x1b[?25habcdefgh" + toLast + " " + toLast + "\b \bX\r\n";
    const std::string second = "L>\x1b[?25habcdefghi\b \b\x1b[A" + toLast + " " + toLast + "\b \bY\r\n";
    EXPECT_NE(pty.shown.find(first + second + "Key"), std::string::npos) << Hex(pty.shown);
}

TEST_F(Console, WideCharacterAtTheRowEnd) {
    // The system's widths on a UTF-8 terminal of ten columns; "L>" takes
    // two.  A wide character that finds one cell left goes to the next
    // row, that cell left blank: erasing it and then the letter before
    // goes back to the column before the blank.  One that fills the row
    // exactly is erased from the last column.
    if (!HaveUtf8Locale()) {
        GTEST_SKIP() << "the C.UTF-8 locale is not installed";
    }
    Start(10, 2, "", "C.UTF-8");
    ASSERT_TRUE(WaitShown(pty, "L>"));
    ASSERT_TRUE(TypeKeys(pty, "abcdefg\xe4\xb8\xad\x7f\x7fZ\r"));
    ASSERT_TRUE(WaitShown(pty, "L>", 2));
    ASSERT_TRUE(TypeKeys(pty, "abcdef\xe4\xb8\xad\x7fY\r"));
    ASSERT_TRUE(PressKeyAndEnd());
    const std::vector<std::string> expected = {Hex("abcdefZ"), Hex("abcdefY"), "waited"};
    EXPECT_EQ(Reported(), expected);
    DrainPty(pty, 50);
    const std::string first = "L>\x1b[?25habcdefg\xe4\xb8\xad\b \b\b \b\x1b[A\r\x1b[8C \r\x1b[8CZ\r\n";
    const std::string toLast = "\r\x1b[9C";
    const std::string second = "L>\x1b[?25habcdef\xe4\xb8\xad" + toLast + " " + toLast + "\b \bY\r\n";
    EXPECT_NE(pty.shown.find(first + second + "Key"), std::string::npos) << Hex(pty.shown);
}

TEST_F(Console, StatusRowOfTheTerminal) {
    // The width the terminal tells less its last column; the status drawn
    // as CR, text, ESC [ K and blanked as CR, ESC [ K, the column record
    // left at the row's start.  A terminal that does not tell its width
    // gets no status.
    struct Case {
        unsigned short columns;
        const char* width;  // the status width reported at the row's start
        std::string drawn;  // what the status steps show
    };
    const std::vector<Case> cases = {
        {40, "width 39", "\rstatus one\x1b[K\rtwo\x1b[K\r\x1b[K"},
        {0, "width 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns");
        Start(c.columns, 1, "status");
        ASSERT_TRUE(WaitShown(pty, "L>"));
        ASSERT_TRUE(TypeKeys(pty, "ok\r"));
        ASSERT_TRUE(PressKeyAndEnd());
        const std::vector<std::string> expected = {c.width, c.width, "width 0", Hex("ok"), "waited"};
        EXPECT_EQ(Reported(), expected);
        DrainPty(pty, 50);
        EXPECT_EQ(Hex(pty.shown), Hex(ShownControls() + "\r\n" + c.drawn + "T\r\nL>\x1b[?25hok\r\nKey"));
    }
}

TEST_F(Console, BreakSignalsAreIgnoredAndTerminateRestores) {
    Start(80, 3);
    ASSERT_TRUE(WaitShown(pty, "L>"));
    // SIGINT and SIGQUIT change nothing.
    kill(pty.pid, SIGINT);
    kill(pty.pid, SIGQUIT);
    ASSERT_TRUE(TypeKeys(pty, "ok\r"));
    ASSERT_TRUE(WaitShown(pty, "L>", 2));
    int status = 0;
    EXPECT_EQ(waitpid(pty.pid, &status, WNOHANG), 0) << "the probe ended";
    // SIGTERM in the middle of a line: mode back, the end of a lost
    // terminal (status 1).
    ASSERT_TRUE(TypeKeys(pty, "half"));
    ASSERT_TRUE(WaitShown(pty, "half"));
    kill(pty.pid, SIGTERM);
    ASSERT_TRUE(WaitEnd(pty, &status));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(SameMode(pty.before, CurrentMode(pty)));
    const std::vector<std::string> expected = {Hex("ok")};
    EXPECT_EQ(Reported(), expected);
}

TEST_F(Console, ClosedTerminalEndsTheRun) {
    // Hang-up by closing the master: SIGHUP ends the probe, or, with
    // SIGHUP ignored, the read that finds the terminal gone does; either
    // way with status 1, promptly, and without reaching the key wait.
    for (const bool ignoreHup : {false, true}) {
        SCOPED_TRACE(ignoreHup ? "SIGHUP ignored" : "SIGHUP default");
        Start(80, 2, ignoreHup ? "ignore-hup" : "");
        ASSERT_TRUE(WaitShown(pty, "L>"));
        ASSERT_TRUE(TypeKeys(pty, "partial"));
        ASSERT_TRUE(WaitShown(pty, "partial"));
        close(pty.master);
        pty.master = -1;
        int status = 0;
        ASSERT_TRUE(WaitEnd(pty, &status));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(Reported(), std::vector<std::string>{});
    }
}

TEST_F(Console, WithoutTerminalStandardInputAndOutput) {
    // No terminal in the session: lines from the pipe, text to standard
    // output with LF line ends, and the end of the input never hangs.
    WriteFileBytes(outFile, "");
    ProcessOptions options;
    options.directory = dir;
    options.input = "abc\r\nlast";
    const ProcessResult run = RunCommandWithoutTerminal({kProbe, outFile, "3"}, options);
    EXPECT_EQ(run.exitStatus, 0);
    const std::vector<std::string> expected = {Hex("abc"), Hex("last"), "", "waited"};
    EXPECT_EQ(Reported(), expected);
    EXPECT_EQ(Hex(run.output), Hex(ShownControls() + "\nL>abc\nL>last\nL>\nKey"));
}

}  // namespace
