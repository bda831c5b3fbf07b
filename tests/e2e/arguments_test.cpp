// Runs from the command line, through the real executable: what goes to
// standard output and standard error, the exit statuses, the clone file
// written in blocks against the dialog's, the seeding options, and the
// clone loop stopped by Ctrl+C and by a hang-up.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/pty_directory_test.hpp"
#include "support/pty_process.hpp"
#include "support/run_process.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kExe = ORBCLONE_EXE;
const std::string kFixedClockExe = ORBCLONE_FIXED_CLOCK_EXE;
const std::string kTestData = ORBCLONE_TEST_DATA_DIR;
const std::string kUsage = "usage: orbclone [--clock HH:MM:SS.mmm | --seed N] [--record DESIGNATION] "
                           "[--block CAR|COM|KEP] [--no-scratch] [--factor cholesky|eigen] [--format LIST] [--threads N] "
                           "[[--widen K] ORBIT_FILE NAME COUNT | --method lov [--lov-sigma SMAX] ORBIT_FILE NAME "
                           "COUNT | --method sigma [--sigma ALPHA,BETA,KAPPA] ORBIT_FILE NAME] | "
                           "orbclone --check [--block CAR|COM|KEP] [--record DESIGNATION] ORBIT_FILE CLONE_FILE\n";

// The real orbit files of the test data.
const std::vector<std::string> kOrbitFiles = {
    "orbits/2015RN35.eq0",
    "orbits/219071.eq1",
    "orbits/433.eq0",
    "orbits-labelled/99942.eq1",
};

// What a run from the command line left on its two channels.
struct Outcome {
    int status = -1;  // exit status, -1 when a signal ended it
    std::string out;  // standard output
    std::string err;  // standard error
};

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// True when bytes are an epoch line and whole four-line records.
bool WholeRecords(const std::string& bytes) {
    const std::vector<std::string> lines = CrLfLines(bytes);
    return !bytes.empty() && bytes.ends_with("\r\n") && (lines.size() - 1) % 4 == 0;
}

struct ArgumentsTest : PtyDirectoryTest {
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    bool Exists(const std::string& name) const { return fs::exists(Path(name)); }
    void CopyOrbit(const std::string& from, const std::string& to, const std::string& in) {
        fs::copy_file(kTestData + "/" + from, in + "/" + to, fs::copy_options::overwrite_existing);
    }

    // The program with arguments, without a terminal, in directory in.
    Outcome RunArguments(const std::vector<std::string>& args, const std::string& in = {},
                         const std::string& exe = kExe, long fileSizeLimit = -1) {
        std::vector<std::string> argv = {exe};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.directory = in.empty() ? dir : in;
        options.fileSizeLimit = fileSizeLimit;
        options.captureError = true;
        const ProcessResult run = RunCommandWithoutTerminal(argv, options);
        Outcome outcome;
        outcome.status = run.signal == 0 ? run.exitStatus : -1;
        outcome.out = run.output;
        outcome.err = run.error;
        return outcome;
    }
};

// ---------------------------------------------------------------------------
// Standard output, standard error and the exit status of each end.

TEST_F(ArgumentsTest, EachEndOnItsChannelsWithItsStatus) {
    CopyOrbit("orbits/433.eq0", "433.eq0", dir);
    // A covariance that cannot be factored.
    CopyOrbit("orbits-unfactorable/433-negative-variance.eq0", "unfactorable.eq0", dir);
    fs::create_directory(Path("sub"));
    const std::string dialogPrefix = "Elements and covariances Filename ? 433.eq0\n"
                                     "Output KRN Filename, without extension ? out\n"
                                     "Number of Clones ? 3\n\n";
    // The dialog without a terminal shows the echo and the listing as a
    // scripted run does, after the three answers.
    const ProcessResult dialog = RunWithoutTerminal(kFixedClockExe, {.directory = dir, .input = "433.eq0\nout\n3\n"});
    ASSERT_TRUE(dialog.output.starts_with(dialogPrefix)) << dialog.output;
    const std::string listing =
        dialog.output.substr(dialogPrefix.size(), dialog.output.find("File out.KRN") - dialogPrefix.size());
    fs::remove(Path("out.KRN"));

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;   // the whole of standard output
        std::string err;   // the whole of standard error
        std::string file;  // the clone file left, or ""
    };
    const std::vector<Case> cases = {
        {{"433.eq0", "out", "3"}, 0,
         listing + "File out.KRN written to " + dir + "\n3 clones written; repeat with --clock 12:34:56.789\n", "",
         "out.KRN"},
        {{"--seed", "42", "433.eq0", "sub/s", "3"}, 0,
         listing + "File s.KRN written to " + dir + "/sub\n3 clones written; repeat with --seed 42\n", "",
         "sub/s.KRN"},
        {{"433.eq0", "zero", "0"}, 0,
         listing + "File zero.KRN written to " + dir + "\n0 clones written; the nominal orbit needs no seed\n", "",
         "zero.KRN"},
        {{"missing.eq0", "out", "3"}, 1, "", "Cannot read missing.eq0: " + std::string(std::strerror(ENOENT)) + "\n",
         ""},
        {{"sub", "out", "3"}, 1, "", "Cannot read sub: not a regular file\n", ""},
        {{"unfactorable.eq0", "out", "3"}, 1, "",
         "CholDec Failes!\nSomething wrong in the input file! Program terminated.\n",
         ""},
        {{"433.eq0", "nowhere/out", "3"}, 1, listing,
         "Cannot write nowhere/out.KRN: " + std::string(std::strerror(ENOENT)) + "\n", ""},
        {{"--help"}, 0, "", "", ""},
        {{"--version", "433.eq0"}, 0, "orbclone 1.0\n", "", ""},
        {{"433.eq0", "out"}, 2, "", "orbclone: expected ORBIT_FILE NAME COUNT, got 2 arguments; " + kUsage, ""},
        {{"433.eq0", "out", "3", "4"}, 2, "", "orbclone: expected ORBIT_FILE NAME COUNT, got 4 arguments; " + kUsage,
         ""},
        {{"433.eq0", "out", "10,000"}, 2, "",
         "orbclone: COUNT must be a whole number from 0 to 2147483647 in decimal digits, not 10,000; " + kUsage, ""},
        {{"--colour", "433.eq0", "out", "3"}, 2, "", "orbclone: unknown option --colour; " + kUsage, ""},
        {{"433.eq0", "out", "-1"}, 2, "",
         "orbclone: COUNT must be a whole number from 0 to 2147483647 in decimal digits, not -1; " + kUsage, ""},
        {{"433.eq0", "", "3"}, 2, "", "orbclone: NAME must end in a file name, not \"\"; " + kUsage, ""},
        {{"433.eq0", "CON.txt", "3"}, 2, "",
         "orbclone: NAME must not end in a device name (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, "
         "CONOUT$, with any extension): CON.txt; " + kUsage,
         ""},
        {{"--clock", "7:00", "433.eq0", "out", "3"}, 2, "", "orbclone: --clock needs HH:MM:SS.mmm, not 7:00; " + kUsage,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        fs::remove(Path("out.KRN"));
        const Outcome run = RunArguments(c.args, dir, kFixedClockExe);
        EXPECT_EQ(run.status, c.status);
        if (c.args[0] == "--help") {
            EXPECT_TRUE(run.out.starts_with(kUsage)) << run.out;
        } else if (c.status == 1 && c.out.empty()) {
            // The echo may or may not have come before the failure.
            EXPECT_EQ(run.out.find("written to"), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_EQ(run.err, c.err);
        if (!c.file.empty()) {
            EXPECT_TRUE(WholeRecords(ReadFileBytes(Path(c.file))));
        }
        EXPECT_EQ(Exists("out.KRN"), c.file == "out.KRN");
        EXPECT_FALSE(Exists(".KRN"));
    }
}

// ---------------------------------------------------------------------------
// The clone file in blocks against the dialog's, seeding.

// Every real orbit file: the dialog of the program whose clock reads
// 12:34:56.789 and the real program told --clock 12:34:56.789 write the
// same clone file and scratch files, byte for byte.
// --help and --version answer in every form of the command line, wherever
// they stand before a "--", with the same text and nothing else done;
// after "--" they are plain arguments.
TEST_F(ArgumentsTest, HelpAndVersionAnswerInEveryForm) {
    const std::string help = RunArguments({"--help"}).out;
    ASSERT_TRUE(help.starts_with(kUsage)) << help;
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--catalogue", "433.eq0", "out", "2", "--help"}, help},
        {{"--catalogue", "--version", "433.eq0", "out", "2"}, "orbclone 1.0\n"},
        {{"--catalogue-status", "--help"}, help},
        {{"--catalogue-status", "out", "--version"}, "orbclone 1.0\n"},
        {{"--check", "--version", "433.eq0", "x.KRN"}, "orbclone 1.0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome run = RunArguments(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.err, "");
    }
    EXPECT_FALSE(Exists("out"));
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--catalogue-status", "--", "--version"},
                                                 std::vector<std::string>{"--catalogue", "433.eq0", "out", "2",
                                                                          "--", "--help"}}) {
        SCOPED_TRACE(testing::PrintToString(args));
        const Outcome run = RunArguments(args);
        EXPECT_NE(run.status, 0);
        EXPECT_EQ(run.out.find("orbclone 1.0"), std::string::npos) << run.out;
        EXPECT_FALSE(run.out.starts_with(kUsage)) << run.out;
    }
}

TEST_F(ArgumentsTest, ClockOptionRepeatsTheDialogAtThatReadingOnEveryRealOrbit) {
    const std::string dialogDir = Path("dialog");
    const std::string scriptedDir = Path("scripted");
    for (const std::string& orbit : kOrbitFiles) {
        SCOPED_TRACE(orbit);
        fs::remove_all(dialogDir);
        fs::remove_all(scriptedDir);
        fs::create_directory(dialogDir);
        fs::create_directory(scriptedDir);
        CopyOrbit(orbit, "orbit.eq", dialogDir);
        CopyOrbit(orbit, "orbit.eq", scriptedDir);
        const ProcessResult dialog =
            RunWithoutTerminal(kFixedClockExe, {.directory = dialogDir, .input = "orbit.eq\nclones\n2000\n"});
        ASSERT_EQ(dialog.exitStatus, 0) << dialog.output;
        const Outcome scripted = RunArguments({"--clock", "12:34:56.789", "orbit.eq", "clones", "2000"}, scriptedDir);
        ASSERT_EQ(scripted.status, 0) << scripted.err;
        for (const std::string file : {"clones.KRN", "COVAR.DAT", "NORMAL.DAT"}) {
            const std::string written = ReadFileBytes(dialogDir + "/" + file);
            ASSERT_FALSE(written.empty()) << file;
            EXPECT_TRUE(written == ReadFileBytes(scriptedDir + "/" + file)) << file;
        }
        // More than one block: the writes fall on record boundaries.
        EXPECT_GT(ReadFileBytes(dialogDir + "/clones.KRN").size(), 2u * 65536u);
    }
}

// A run seeded by the wall clock names the reading that repeats it.
TEST_F(ArgumentsTest, TheRepeatLineOfAClockRunRepeatsIt) {
    CopyOrbit("orbits/433.eq0", "433.eq0", dir);
    fs::create_directory(Path("again"));
    CopyOrbit("orbits/433.eq0", "433.eq0", Path("again"));
    const Outcome first = RunArguments({"433.eq0", "out", "50"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string marker = "50 clones written; repeat with ";
    const std::size_t at = first.out.find(marker);
    ASSERT_NE(at, std::string::npos) << first.out;
    const std::string option = first.out.substr(at + marker.size(), 7);
    const std::string reading = first.out.substr(at + marker.size() + 8, 12);
    EXPECT_EQ(option, "--clock");
    const Outcome again = RunArguments({"--clock", reading, "433.eq0", "out", "50"}, Path("again"));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(ReadFileBytes(Path("out.KRN")) == ReadFileBytes(Path("again/out.KRN")));
}

TEST_F(ArgumentsTest, TheSameSeedNumberRepeatsARunAndAnotherDoesNot) {
    CopyOrbit("orbits/219071.eq1", "orbit.eq1", dir);
    std::vector<std::string> files;
    for (const char* seed : {"7", "7", "8", "18446744073709551615"}) {
        const Outcome run = RunArguments({"--seed", seed, "orbit.eq1", "out", "100"});
        ASSERT_EQ(run.status, 0) << run.err;
        files.push_back(ReadFileBytes(Path("out.KRN")));
    }
    EXPECT_TRUE(files[0] == files[1]);
    EXPECT_FALSE(files[0] == files[2]);
    EXPECT_FALSE(files[0] == files[3]);
    EXPECT_FALSE(files[2] == files[3]);
    // The dialog takes the option too, its text unchanged.
    const ProcessResult dialog = RunCommandWithoutTerminal({kExe, "--seed", "7"}, {.directory = dir, .input = "orbit.eq1\nout\n100\n"});
    ASSERT_EQ(dialog.exitStatus, 0) << dialog.output;
    EXPECT_TRUE(ReadFileBytes(Path("out.KRN")) == files[0]);
    EXPECT_TRUE(dialog.output.ends_with(" Press a key to terminate...\n")) << dialog.output;
}

// From the command line, a file without an EQU line (no orbit file at
// all) ends the run saying what it looks like, and one whose header
// fields hold no number ends it with the first such field named,
// before any listing or factorization; so does NaN in a field, where it
// would read as 0 and succeed.  A blank H is no refusal.  The dialog
// stays as it was.
TEST_F(ArgumentsTest, HeaderFieldsWithoutANumberAreNamedByLineAndColumns) {
    const std::string orbit = ReadFileBytes(kTestData + "/orbits/433.eq0");
    const std::string a = "1.4580835432521406E+00";
    ASSERT_NE(orbit.find(a), std::string::npos);
    std::string nan = orbit;
    nan.replace(nan.find(a), a.size(), "NaN" + std::string(a.size() - 3, ' '));
    // Line 9, columns 7 to 12: H blank, a value the run can do without.
    const std::string magnitude = " MAG  10.853";
    ASSERT_NE(orbit.find(magnitude), std::string::npos);
    std::string noH = orbit;
    noH.replace(noH.find(magnitude), magnitude.size(), " MAG        ");
    struct Case {
        std::string name;
        std::string bytes;
        int status;
        std::string err;  // the whole of standard error
    };
    const std::string kNoOrbitFile =
        ", not an orbit file; orbclone reads OEF orbit files with a covariance (EQU or KEP elements: "
        "NEODyS, AstDyS, NEOCC), JPL SBDB JSON (asked with cov=mat), the MPC's mpc_orb.json and Find_Orb's "
        "covar.json\n";
    const std::vector<Case> cases = {
        // Files without an EQU line: no orbit file at all.
        {"empty.eq0", "", 1, "Cannot read empty.eq0: it is empty" + kNoOrbitFile},
        {"text.eq0", std::string(6, '\n') + "  some notes, not numbers at all, for the orbit of Eros\n", 1,
         "Cannot read text.eq0: it looks like text of no known orbit format" + kNoOrbitFile},
        {"png.eq0", ReadFileBytes(kTestData + "/../../doc/clones-433.png"), 1,
         "Cannot read png.eq0: it looks like binary data (a PNG image)" + kNoOrbitFile},
        {"nan.eq0", nan, 1, "nan.eq0: line 7, columns 8 to 29 (a) holds NaN or Inf, not a number\n"},
        {"noH.eq0", noH, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Path(c.name), c.bytes);
        const Outcome run = RunArguments({"--seed", "3", c.name, "out", "2"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }
    // The dialog reads NaN as 0 and writes the clone file.
    const ProcessResult dialog = RunWithoutTerminal(kExe, {.directory = dir, .input = "nan.eq0\nd\n2\n"});
    EXPECT_EQ(dialog.exitStatus, 0) << dialog.output;
    EXPECT_EQ(WholeRecordCount(ReadFileBytes(Path("d.KRN"))), 3);
}

// --no-scratch: neither scratch file is written, so a folder where they
// cannot be written (here COVAR.DAT is a folder) still gets the clone
// file, byte for byte that of a run that writes them.
TEST_F(ArgumentsTest, NoScratchWritesNeitherScratchFileAndTheSameCloneFile) {
    fs::create_directory(Path("with"));
    fs::create_directory(Path("without"));
    CopyOrbit("orbits/433.eq0", "433.eq0", Path("with"));
    CopyOrbit("orbits/433.eq0", "433.eq0", Path("without"));
    fs::create_directory(Path("without/COVAR.DAT"));
    const Outcome refused = RunArguments({"--seed", "5", "433.eq0", "out", "20"}, Path("without"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("Cannot write COVAR.DAT: ")) << refused.err;
    const Outcome with = RunArguments({"--seed", "5", "433.eq0", "out", "20"}, Path("with"));
    ASSERT_EQ(with.status, 0) << with.err;
    const Outcome without = RunArguments({"--no-scratch", "--seed", "5", "433.eq0", "out", "20"}, Path("without"));
    ASSERT_EQ(without.status, 0) << without.err;
    EXPECT_EQ(without.out.substr(0, without.out.find("File out.KRN")), with.out.substr(0, with.out.find("File out.KRN")));
    EXPECT_TRUE(fs::is_directory(Path("without/COVAR.DAT")));
    EXPECT_FALSE(Exists("without/NORMAL.DAT"));
    EXPECT_TRUE(ReadFileBytes(Path("without/out.KRN")) == ReadFileBytes(Path("with/out.KRN")));
    EXPECT_EQ(WholeRecordCount(ReadFileBytes(Path("without/out.KRN"))), 21);
}

// A write cut short by a file-size limit: the file goes back to its last
// whole record, from the blocks and from the dialog's piece-by-piece
// writes alike, and the message says how many records it holds.
TEST_F(ArgumentsTest, FileSizeLimitCutsTheFileBackToItsWholeRecords) {
    CopyOrbit("orbits/433.eq0", "433.eq0", dir);
    struct Case {
        bool dialog;
        long limit;
        bool scratch = true;
    };
    // 100000 bytes: one whole block of 64 KiB, then a write cut short;
    // 1000 bytes (the scratch files take 490 each): the first block cut
    // short, the epoch line alone left; 150 bytes without scratch files:
    // no record whole.
    for (const Case c : {Case{false, 100000}, Case{true, 100000}, Case{false, 1000}, Case{true, 1000},
                         Case{false, 150, false}}) {
        SCOPED_TRACE(std::string(c.dialog ? "dialog " : "scripted ") + std::to_string(c.limit));
        fs::remove(Path("out.KRN"));
        std::string told;
        int status = -1;
        if (c.dialog) {
            const ProcessResult run = RunWithoutTerminal(
                kExe, {.directory = dir, .input = "433.eq0\nout\n2000\n", .fileSizeLimit = c.limit});
            status = run.exitStatus;
            told = run.output;
        } else {
            const Outcome run =
                c.scratch ? RunArguments({"433.eq0", "out", "2000"}, dir, kExe, c.limit)
                          : RunArguments({"--no-scratch", "433.eq0", "out", "2000"}, dir, kExe, c.limit);
            status = run.status;
            told = run.err;
            EXPECT_FALSE(Contains(run.out, "written to")) << run.out;
        }
        EXPECT_EQ(status, 1);
        const std::string file = ReadFileBytes(Path("out.KRN"));
        const long records = WholeRecordCount(file);
        ASSERT_GE(records, 0) << file.substr(file.size() > 80 ? file.size() - 80 : 0);
        EXPECT_LE(static_cast<long>(file.size()), c.limit);
        // A record of this orbit takes some 200 bytes: every one that fits
        // whole stays; the blocks keep what their whole writes hold.
        EXPECT_GT(static_cast<long>(file.size()), c.dialog ? c.limit - 250 : std::min(c.limit - 65536, 0L));
        if (c.limit < 200) {
            EXPECT_EQ(records, 0);
            EXPECT_EQ(CrLfLines(file).size(), 1u);
        }
        EXPECT_TRUE(Contains(told, "Cannot write out.KRN: " + std::string(std::strerror(EFBIG)) +
                                       "; it holds the first " + std::to_string(records) +
                                       " of its 2001 records\n"))
            << told;
    }
}

// A reader of standard output that went away (a pipe into a program that
// ended) costs the text, never the clone file.
TEST_F(ArgumentsTest, StandardOutputWithoutAReaderLeavesTheRunWhole) {
    CopyOrbit("orbits/433.eq0", "433.eq0", dir);
    ProcessOptions options;
    options.directory = dir;
    options.outputWithoutReader = true;
    options.captureError = true;
    const ProcessResult run = RunCommandWithoutTerminal({kExe, "433.eq0", "out", "3000"}, options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.error, "");
    const std::string file = ReadFileBytes(Path("out.KRN"));
    EXPECT_TRUE(WholeRecords(file));
    EXPECT_EQ(CrLfLines(file).size(), 1u + 4u * 3001u);
}

// Standard output that takes nothing (a full disk) is a failed run, said
// on standard error, whatever else went well.
TEST_F(ArgumentsTest, StandardOutputThatCannotBeWrittenIsReportedWithStatusOne) {
    CopyOrbit("orbits/433.eq0", "433.eq0", dir);
    const std::string told = "Cannot write standard output: " + std::string(std::strerror(ENOSPC)) + "\n";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"433.eq0", "out", "3"}, 1, told},
        {{"--version"}, 1, told},
        {{"433.eq0", "out"}, 2, "orbclone: expected ORBIT_FILE NAME COUNT, got 2 arguments; " + kUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> argv = {kExe};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult run = RunCommandWithoutTerminal(
            argv, {.directory = dir, .captureError = true, .outputPath = "/dev/full"});
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.error, c.err);
    }
    // The clone file itself is whole.
    EXPECT_EQ(WholeRecordCount(ReadFileBytes(Path("out.KRN"))), 4);
}

// ---------------------------------------------------------------------------
// Ctrl+C and a hang-up, on a terminal.

TEST_F(ArgumentsTest, CtrlCStopsAScriptedRunWithTheFileWholeAndSaysHowFar) {
    CopyOrbit("orbits/433.eq0", "433.eq0", dir);
    PtyOptions options;
    options.directory = dir;
    options.stdoutPath = Path("stdout.txt");
    options.stderrOnPty = true;
    options.fileSizeLimit = 1L << 30;
    // Ten million clones (about 2 GB, stopped by the size limit at the
    // latest) on one thread: long enough to be stopped by the key, the
    // status line shown after its first second (many threads could reach
    // the limit before).
    ASSERT_TRUE(StartCommandOnPty({kExe, "--threads", "1", "433.eq0", "out", "10000000"}, options, pty));
    // The status line on standard error, the terminal's mode untouched.
    ASSERT_TRUE(WaitShown(pty, "Writing clones: "));
    EXPECT_TRUE(SameMode(pty.before, CurrentMode(pty)));
    ASSERT_TRUE(TypeKeys(pty, "\x03"));
    int status = 0;
    ASSERT_TRUE(WaitEnd(pty, &status));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string file = ReadFileBytes(Path("out.KRN"));
    EXPECT_TRUE(WholeRecords(file));
    const std::string told = "Interrupted: out.KRN holds the first " +
                             std::to_string((CrLfLines(file).size() - 1) / 4) + " of its 10000001 records";
    EXPECT_TRUE(Contains(pty.shown, told)) << pty.shown;
    const std::string out = ReadFileBytes(Path("stdout.txt"));
    EXPECT_TRUE(Contains(out, " LSP ")) << out;
    EXPECT_FALSE(Contains(out, "written")) << out;
}

// A request to end (kill, a batch system's time limit or its cancel) and a
// hang-up stop a run from the command line as Ctrl+C does: the file left
// in whole records, standard error saying how far it goes; status 143 for
// the request, 1 for the hang-up.
TEST_F(ArgumentsTest, TerminateAndHangUpSayHowFarTheFileGoes) {
    CopyOrbit("orbits/433.eq0", "433.eq0", dir);
    struct Case {
        int signal;
        int status;
    };
    for (const Case c : {Case{SIGTERM, 143}, Case{SIGHUP, 1}}) {
        SCOPED_TRACE(strsignal(c.signal));
        StopPty(pty);
        pty = PtyProcess();
        fs::remove(Path("out.KRN"));
        PtyOptions options;
        options.directory = dir;
        options.stdoutPath = Path("stdout.txt");
        options.stderrPath = Path("stderr.txt");
        options.fileSizeLimit = 64L << 20;
        ASSERT_TRUE(StartCommandOnPty({kExe, "433.eq0", "out", "3000000"}, options, pty));
        // Written under a temporary name until the run ends.
        ASSERT_TRUE(WaitTemporarySize(pty, dir, "out.KRN", 200000));
        kill(pty.pid, c.signal);
        int status = 0;
        ASSERT_TRUE(WaitEnd(pty, &status));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const long records = WholeRecordCount(ReadFileBytes(Path("out.KRN")));
        ASSERT_GT(records, 0);
        EXPECT_EQ(ReadFileBytes(Path("stderr.txt")),
                  "Interrupted: out.KRN holds the first " + std::to_string(records) + " of its 3000001 records\n");
        EXPECT_FALSE(Contains(ReadFileBytes(Path("stdout.txt")), "written")) << ReadFileBytes(Path("stdout.txt"));
    }
}

// Closing the terminal stops the clone loop before its next record, in
// the dialog and in a scripted run alike: status 1, the file left in
// whole records.
TEST_F(ArgumentsTest, HangUpStopsTheCloneLoopWithStatusOne) {
    const std::string orbit = ReadFileBytes(kTestData + "/orbits/433.eq0");
    // 3000000 clones would take 635 MB; the size limit guards the disk
    // against a run that is never stopped.
    constexpr long kLimit = 64L << 20;
    for (const bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "dialog" : "scripted");
        StopPty(pty);
        pty = PtyProcess();
        fs::remove(Path("out.KRN"));
        WriteFileBytes(Path("433.eq0"), orbit);
        PtyOptions options;
        options.directory = dir;
        options.fileSizeLimit = kLimit;
        options.stderrOnPty = true;
        if (dialog) {
            ASSERT_TRUE(StartOnPty(kExe, options, pty));
            ASSERT_TRUE(WaitShown(pty, "Elements and covariances Filename ? "));
            ASSERT_TRUE(TypeKeys(pty, "433.eq0\rout\r3000000\r"));
        } else {
            ASSERT_TRUE(StartCommandOnPty({kExe, "433.eq0", "out", "3000000"}, options, pty));
        }
        // The dialog writes its file under its name, a run from the
        // command line under a temporary name until it ends.
        ASSERT_TRUE(dialog ? WaitFileSize(pty, Path("out.KRN"), 200000)
                           : WaitTemporarySize(pty, dir, "out.KRN", 200000));
        int status = 0;
        ASSERT_TRUE(HangUpAndWaitEnd(pty, &status, 10000)) << "the run went on after the hang-up";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // Whole records, short of the size limit: the hang-up ended the
        // loop, not a write cut short at the limit (which ends with status
        // 1 as well).
        EXPECT_LT(FileSize(Path("out.KRN")), kLimit);
        EXPECT_TRUE(WholeRecords(ReadFileBytes(Path("out.KRN"))));
    }
}

}  // namespace
