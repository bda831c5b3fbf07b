// The Windows console backend under Wine, in a pseudo-terminal.
//
// Plain `wine program.exe` with the pty as its controlling terminal,
// standard input and standard error gives the program a real Windows
// console; standard output goes to a file, which must stay empty.  (Wine
// takes the console's keys from standard input and draws it on the
// terminal of standard output or error, so a redirected standard input
// cannot be shown here.)  The screen Wine draws on the pty is noisy, so the cells are
// checked from inside by the probe (tests/system/windows/console_probe.cpp),
// which reports them to a file; the test works out every expected row on
// its own.  Keys are typed only once Wine has put the terminal in raw
// mode: earlier ones would be taken as a cooked line.
//
// Without any terminal Wine gives the program no console at all, and the
// dialog falls back to standard input and output.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "system/hex_text.hpp"
#include "support/pty_process.hpp"
#include "support/run_process.hpp"
#include "wine_run.hpp"

namespace {

// A cold start of Wine's services can take half a minute on a busy machine.
constexpr int kStartMs = 90000;

// Colours: light grey on black as the console writes, and the probe's
// clearing colour (yellow on blue).
constexpr char kWritten = '\x07';
constexpr char kCleared = '\x1e';

std::string Repeat(char c, int count) {
    return std::string(static_cast<std::size_t>(count), c);
}

// A row of the given width holding text, blanks after it.
std::string Row(const std::string& text, int width) {
    return Hex(text + Repeat(' ', width - static_cast<int>(text.size())));
}

struct ProbeRun {
    std::string dir;
    PtyProcess p;
};

// Starts the probe under Wine on a pty of the given size; with leadRows,
// that many numbered lines are written on the terminal first, so that the
// console starts below the top row, as after a shell's output; the
// terminal's character set is characterSet (LC_CTYPE).
void StartProbe(ProbeRun& run, const std::vector<std::string>& arguments, unsigned short columns,
                unsigned short rows, int leadRows = 0, const std::string& characterSet = "C") {
    run.dir = MakeTempDirectory();
    PtyOptions options;
    options.directory = run.dir;
    options.stdoutPath = run.dir + "/stdout.txt";
    options.columns = columns;
    options.rows = rows;
    options.stdinOnPty = true;
    options.stderrOnPty = true;
    options.characterSet = characterSet;
    std::vector<std::string> probeArguments = {"report.txt"};
    probeArguments.insert(probeArguments.end(), arguments.begin(), arguments.end());
    std::vector<std::string> command = UnderWine(WindowsProgram("console_probe"), probeArguments);
    if (leadRows > 0) {
        std::string lead;
        for (int i = 1; i <= leadRows; ++i) {
            lead += std::to_string(i) + "\\r\\n";
        }
        command.insert(command.begin(), {"/bin/sh", "-c", "printf '" + lead + "' >&2; exec \"$@\"", "sh"});
    }
    ASSERT_TRUE(StartCommandOnPty(command, options, run.p));
}

// Waits until the probe's report holds key=value, reading the screen
// meanwhile.
bool WaitReport(ProbeRun& run, const std::string& key, const std::string& value, int ms) {
    const long long end = NowMs() + ms;
    while (NowMs() < end) {
        const std::map<std::string, std::string> report = ReadReport(run.dir + "/report.txt");
        const auto it = report.find(key);
        if (it != report.end() && it->second == value) {
            return true;
        }
        DrainPty(run.p, 20);
    }
    return false;
}

// Runs program's dialog under Wine on a 100 x 30 console in dir, the
// terminal's character set characterSet: each answer's keys typed once
// its prompt (a word without blanks: Wine draws a blank as a cursor
// movement) shows, Return at "terminate...", and the end awaited.
void TypeDialogUnderWine(const std::string& program, const std::string& dir, const std::string& characterSet,
                         const std::vector<std::pair<std::string, std::string>>& answers, PtyProcess& p,
                         int& status) {
    PtyOptions options;
    options.directory = dir;
    options.stdoutPath = dir + "/stdout.txt";
    options.columns = 100;
    options.rows = 30;
    options.stdinOnPty = true;
    options.stderrOnPty = true;
    options.characterSet = characterSet;
    ASSERT_TRUE(StartCommandOnPty(UnderWine(program), options, p));
    for (const auto& [prompt, keys] : answers) {
        ASSERT_TRUE(WaitShown(p, prompt, 1, kStartMs)) << prompt;
        ASSERT_TRUE(WaitRawMode(p));
        ASSERT_TRUE(TypeKeys(p, keys));
    }
    ASSERT_TRUE(WaitShown(p, "terminate..."));
    ASSERT_TRUE(TypeKeys(p, "\r"));
    ASSERT_TRUE(WaitEnd(p, &status, 20000));
}

TEST(WineConsole, CellsHoldEveryByteWithThePendingScroll) {
    ASSERT_TRUE(WindowsProgramReady(WindowsProgram("console_probe")));
    constexpr int kWidth = 20;
    constexpr int kHeight = 10;
    ProbeRun run;
    StartProbe(run, {"cells"}, kWidth, kHeight);
    int status = -1;
    ASSERT_TRUE(WaitEnd(run.p, &status, kStartMs));
    StopPty(run.p);
    std::map<std::string, std::string> r = ReadReport(run.dir + "/report.txt");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(r["console"], "1");
    ASSERT_EQ(r["size"], "20,10");

    // TAB, LF and ESC stand in one cell each, as they are; the cursor
    // stays on the row.  Written cells are light grey on black.
    EXPECT_EQ(r["controls.row"], Row("A\tB\nC\x1b", kWidth));
    EXPECT_EQ(r["controls.colours"], Hex(Repeat(kWritten, 6) + Repeat(kCleared, kWidth - 6)));
    EXPECT_EQ(r["controls.cursor"], "6,0");

    // A row of exactly the width moves the cursor to the next row; the
    // line end after it leaves that row empty.
    EXPECT_EQ(r["full.cursor.after.row"], "0,2");
    EXPECT_EQ(r["full.row1"], Row(Repeat('w', kWidth), kWidth));
    EXPECT_EQ(r["full.row2"], Row("", kWidth));
    EXPECT_EQ(r["full.row3"], Row("next", kWidth));
    EXPECT_EQ(r["full.cursor"], "4,3");

    // The status line fills its row, leaves the cursor and is blanked;
    // there is none on a row that holds text.
    EXPECT_EQ(r["status.width"], "20");
    EXPECT_EQ(r["status.first"], Row("Writing 12", kWidth));
    EXPECT_EQ(r["status.second"], Row("W", kWidth));
    EXPECT_EQ(r["status.cursor"], "0,5");
    EXPECT_EQ(r["status.cleared"], Row("", kWidth));
    EXPECT_EQ(r["status.cleared.cursor"], "0,5");
    EXPECT_EQ(r["status.width.after.text"], "0");

    // The bottom row filled: nothing scrolls until the next byte comes.
    EXPECT_EQ(r["pending.cursor"], "0,9");
    EXPECT_EQ(r["pending.above"], Row("above", kWidth));
    EXPECT_EQ(r["pending.bottom"], Row(Repeat('x', kWidth), kWidth));
    EXPECT_EQ(r["scrolled.cursor"], "1,9");
    EXPECT_EQ(r["scrolled.row-3"], Row("above", kWidth));
    EXPECT_EQ(r["scrolled.row-2"], Row(Repeat('x', kWidth), kWidth));
    EXPECT_EQ(r["scrolled.bottom"], Row("y", kWidth));
    EXPECT_EQ(r["scrolled.bottom.colours"], Hex(Repeat(kWritten, kWidth)));

    // A full bottom row ended: one empty row after it, as anywhere else.
    EXPECT_EQ(r["ended.cursor"], "0,9");
    EXPECT_EQ(r["ended.row-3"], Row(Repeat('z', kWidth), kWidth));
    EXPECT_EQ(r["ended.row-2"], Row("", kWidth));
    EXPECT_EQ(r["ended.bottom"], Row("", kWidth));

    // Taking back the last cell: with a scroll pending it is the last
    // cell of the bottom row (and nothing scrolls); from the first column
    // it is the last cell of the row above.
    EXPECT_EQ(r["erase.pending.cursor"], "19,9");
    EXPECT_EQ(r["erase.pending.above"], Row("", kWidth));
    EXPECT_EQ(r["erase.pending.bottom"], Row(Repeat('e', kWidth - 1), kWidth));
    EXPECT_EQ(r["erase.start.cursor"], "19,1");
    EXPECT_EQ(r["erase.start.row1"], Row(Repeat('v', kWidth - 1), kWidth));

    // Keys as events while the console is held; its mode back afterwards.
    EXPECT_EQ(r["mode.during"], "0");
    EXPECT_NE(r["mode.before"], "0");
    EXPECT_EQ(r["mode.after"], r["mode.before"]);
    EXPECT_EQ(ReadFileBytes(run.dir + "/stdout.txt"), "");
    RemoveTree(run.dir);
}

// A line longer than the row, then two short lines, as the program echoes
// the EQU, MJD and MAG lines of an orbit file, with the console started
// at the top row or below it, on a narrow and on a wide terminal.  The
// cells hold the long line over two rows and the short lines right below
// it in every case.  (Started below the top row, Wine reports the cursor
// at the buffer's top row all the same and draws the first rows where the
// terminal's cursor stood, but after a wrapped row it places the cursor
// absolutely, ESC [ H and ESC [ row ; column H, counting buffer rows from
// the terminal's top row: the rows that follow land on the rows above.
// The cells read here are right; what the terminal shows then is Wine's.)
TEST(WineConsole, LineLongerThanTheRowWrapsBelowTheStartRow) {
    ASSERT_TRUE(WindowsProgramReady(WindowsProgram("console_probe")));
    struct Case {
        int width;
        int leadRows;
        int length;
    };
    const Case cases[] = {{100, 0, 133}, {100, 6, 133}, {150, 6, 133}, {100, 6, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", " + std::to_string(c.leadRows) +
                     " rows above, line of " + std::to_string(c.length));
        ProbeRun run;
        StartProbe(run, {"wrap", std::to_string(c.length)}, static_cast<unsigned short>(c.width), 30,
                   c.leadRows);
        ASSERT_TRUE(WaitReport(run, "wrap.ready", "1", kStartMs)) << run.p.shown;
        std::map<std::string, std::string> r = ReadReport(run.dir + "/report.txt");
        std::string line;
        for (int i = 0; i < c.length; ++i) {
            line.push_back(static_cast<char>('A' + i % 26));
        }
        const std::size_t width = static_cast<std::size_t>(c.width);
        std::vector<std::string> rows = {line.substr(0, width)};
        if (line.size() > width) {
            rows.push_back(line.substr(width));
        }
        rows.push_back("MJD");
        rows.push_back("MAG");
        rows.push_back("");
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(r["wrap.row" + std::to_string(i)], Row(rows[i], c.width)) << i;
        }
        const std::string start = r["wrap.start"];
        ASSERT_EQ(start.rfind("0,", 0), 0u) << start;
        EXPECT_EQ(r["wrap.end"], "3," + std::to_string(std::stoi(start.substr(2)) + static_cast<int>(rows.size()) - 2));
        ASSERT_TRUE(TypeKeys(run.p, "k"));
        int status = -1;
        EXPECT_TRUE(WaitEnd(run.p, &status, kStartMs));
        EXPECT_EQ(status, 0);
        StopPty(run.p);
        RemoveTree(run.dir);
    }
}

// One line of the dialog: the keys typed, the line read, its row on the
// screen.
struct DialogLine {
    const char* what;
    std::vector<std::string> keys;  // typed one after the other, with a pause
    std::string line;
};

TEST(WineConsole, DialogEditsTheLineAndWaitsForAKey) {
    ASSERT_TRUE(WindowsProgramReady(WindowsProgram("console_probe")));
    constexpr int kWidth = 40;
    const DialogLine lines[] = {
        {"Backspace (DEL from the terminal) edits; on an empty line it does nothing",
         {"\x7f", "12\x7f" "3\r"}, "13"},
        {"arrows, function keys and Tab add nothing",
         {"a\x1b[Ab\x1b[Dc\x1bOP\x1b[15~\td\r"}, "abcd"},
        {"Esc alone and Alt with a letter add nothing", {"\x1b", "f\x1bxg\r"}, "fg"},
        {"Ctrl+C neither ends the program nor adds anything; a key typed ahead ends the wait",
         {"\x03", "h\rq"}, "h"},
    };
    ProbeRun run;
    StartProbe(run, {"dialog", std::to_string(std::size(lines))}, kWidth, 12);
    int index = 0;
    for (const DialogLine& d : lines) {
        SCOPED_TRACE(d.what);
        ++index;
        ASSERT_TRUE(WaitReport(run, "prompt", std::to_string(index), kStartMs));
        ASSERT_TRUE(WaitRawMode(run.p));
        for (const std::string& keys : d.keys) {
            ASSERT_TRUE(TypeKeys(run.p, keys));
            // Long enough for Wine to take a lone Esc as the Esc key.
            DrainPty(run.p, 600);
        }
    }
    ASSERT_TRUE(WaitReport(run, "waited", "1", 10000));
    int status = -1;
    ASSERT_TRUE(WaitEnd(run.p, &status, 20000));
    std::map<std::string, std::string> r = ReadReport(run.dir + "/report.txt");
    index = 0;
    for (const DialogLine& d : lines) {
        SCOPED_TRACE(d.what);
        const std::string i = std::to_string(++index);
        EXPECT_EQ(r["line" + i], Hex(d.line));
        // The echo on the screen is the line; the cursor was shown while
        // it was typed and is hidden again, as before.
        EXPECT_EQ(r["echo" + i], Row("L>" + d.line, kWidth));
        EXPECT_EQ(r["cursor.during" + i], "shown");
        EXPECT_EQ(r["cursor.after" + i], "hidden");
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(r["mode.after"], r["mode.before"]);
    // Standard output was never used.
    EXPECT_EQ(ReadFileBytes(run.dir + "/stdout.txt"), "");
    StopPty(run.p);
    RemoveTree(run.dir);
}

// On a console whose code pages are not UTF-8 (850, 1252), a character
// typed (o with diaeresis, the euro sign, from a terminal in UTF-8) is
// read as the character it is: the line holds its UTF-8 bytes, whatever
// the code page, and the cell shows it (read back in the code page:
// 0x94 in 850, which has no euro sign, 0xf6 and 0x80 in 1252).  Backspace
// takes the whole character off.
TEST(WineConsole, KeysTypedOnAConsoleThatIsNotUtf8AreReadAsTheirCharacters) {
    ASSERT_TRUE(WindowsProgramReady(WindowsProgram("console_probe")));
    constexpr int kWidth = 40;
    const struct {
        const char* codePage;
        std::string shown;  // "L>", then the line's characters in the code page
    } cases[] = {{"850", "L>\x94r?"}, {"1252", "L>\xf6r\x80"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("code page ") + c.codePage);
        ProbeRun run;
        StartProbe(run, {"dialog", "1", c.codePage}, kWidth, 12, 0, "C.UTF-8");
        ASSERT_TRUE(WaitReport(run, "prompt", "1", kStartMs));
        ASSERT_TRUE(WaitRawMode(run.p));
        ASSERT_TRUE(TypeKeys(run.p, "\xc3\xb6r\xe2\x82\xac\xc3\xa4\x7f"));
        DrainPty(run.p, 600);
        ASSERT_TRUE(TypeKeys(run.p, "\rq"));
        ASSERT_TRUE(WaitReport(run, "waited", "1", 10000));
        int status = -1;
        ASSERT_TRUE(WaitEnd(run.p, &status, 20000));
        std::map<std::string, std::string> r = ReadReport(run.dir + "/report.txt");
        ASSERT_EQ(r["codepage"], c.codePage);
        EXPECT_EQ(r["line1"], Hex("\xc3\xb6r\xe2\x82\xac"));
        EXPECT_EQ(r["echo1"], Row(c.shown, kWidth));
        EXPECT_EQ(status, 0);
        StopPty(run.p);
        RemoveTree(run.dir);
    }
}

TEST(WineConsole, RunOfTheProgramWritesTheSameCloneFileAsTheLinuxBuild) {
    const std::string program = WindowsProgram("orbclone_fixed_clock");
    ASSERT_TRUE(WindowsProgramReady(program));
    const std::string orbit =
        ReadFileBytes(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits/433.eq0");
    ASSERT_FALSE(orbit.empty());

    // The Linux build, answers through a pipe.
    const std::string linuxDir = MakeTempDirectory();
    WriteFileBytes(linuxDir + "/433.eq0", orbit);
    ProcessOptions pipeOptions;
    pipeOptions.directory = linuxDir;
    pipeOptions.input = "433.eq0\neros\n25\n";
    ASSERT_EQ(RunWithoutTerminal(ORBCLONE_FIXED_CLOCK_EXE, pipeOptions).exitStatus, 0);

    // The Windows build, typed at its console.
    const std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/433.eq0", orbit);
    PtyProcess p;
    int status = -1;
    ASSERT_NO_FATAL_FAILURE(TypeDialogUnderWine(
        program, dir, "C", {{"Filename", "433.eq0\r"}, {"extension", "erox\x7fs\r"}, {"Clones", "25\r"}}, p, status));
    EXPECT_EQ(status, 0);
    for (const char* name : {"eros.KRN", "COVAR.DAT", "NORMAL.DAT"}) {
        EXPECT_EQ(ReadFileBytes(dir + "/" + name), ReadFileBytes(linuxDir + "/" + name)) << name;
    }
    EXPECT_FALSE(ReadFileBytes(dir + "/eros.KRN").empty());
    EXPECT_EQ(ReadFileBytes(dir + "/stdout.txt"), "");
    StopPty(p);
    RemoveTree(dir);
    RemoveTree(linuxDir);
}

// A clone file name typed with a character beyond ASCII, on Wine's
// console (its code page that of the C locale, not UTF-8): the file
// bears the name typed.
TEST(WineConsole, ANameTypedBeyondAsciiNamesTheFile) {
    const std::string program = WindowsProgram("orbclone_fixed_clock");
    ASSERT_TRUE(WindowsProgramReady(program));
    const std::string dir = MakeTempDirectory();
    WriteFileBytes(dir + "/433.eq0", ReadFileBytes(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits/433.eq0"));
    PtyProcess p;
    int status = -1;
    ASSERT_NO_FATAL_FAILURE(TypeDialogUnderWine(
        program, dir, "C.UTF-8", {{"Filename", "433.eq0\r"}, {"extension", "\xc3\xb6re\r"}, {"Clones", "2\r"}}, p,
        status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/\xc3\xb6re.KRN"));
    StopPty(p);
    RemoveTree(dir);
}

TEST(WineNoConsole, DialogThroughStandardInputAndOutput) {
    // No terminal at all: no console.  Lines come from standard input (a
    // CR before the LF dropped, Ctrl+Z an ordinary byte), the text goes to
    // standard output with LF line ends as they are and control bytes
    // shown as '^', and the key wait returns at once.
    ASSERT_TRUE(WindowsProgramReady(WindowsProgram("console_probe")));
    const std::string dir = MakeTempDirectory();
    ProcessOptions options;
    options.directory = dir;
    options.input = std::string("ab\r\ncd\x1a" "ef\n");
    const ProcessResult result =
        RunCommandWithoutTerminal(UnderWine(WindowsProgram("console_probe"), {"report.txt", "dialog", "2"}), options);
    std::map<std::string, std::string> r = ReadReport(dir + "/report.txt");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(r["console"], "0");
    EXPECT_EQ(r["line1"], Hex("ab"));
    EXPECT_EQ(r["line2"], Hex("cd\x1a" "ef"));
    EXPECT_EQ(r["waited"], "1");
    EXPECT_EQ(result.output, "L>ab\nL>cd^ef\nKey");
    RemoveTree(dir);
}

}  // namespace
