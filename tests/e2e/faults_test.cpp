// Faults of the input, the file system and the terminal, through the real
// executable: each ends the run in a clear way, never with a crash, a hang,
// a corrupted file, a failure reported as success, or a terminal left in
// raw mode.
//
// Runs without a terminal go through RunWithoutTerminal (dialog on
// standard input and output); runs that need a terminal, its mode or
// signals at a chosen moment go through a pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/pty_directory_test.hpp"
#include "support/pty_process.hpp"
#include "support/run_process.hpp"

namespace {

const std::string kExe = ORBCLONE_EXE;
const std::string kFixedClockExe = ORBCLONE_FIXED_CLOCK_EXE;
const std::string kOrbits = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits";

bool Contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

struct FaultsTest : PtyDirectoryTest {
    // A real orbit file's bytes, from the test data.
    std::string RealOrbit(const std::string& name) { return ReadFileBytes(kOrbits + "/" + name); }
    ProcessResult Run(const std::string& input, const std::string& exe = kExe, const std::string& in = {}) {
        ProcessOptions options;
        options.directory = in.empty() ? dir : in;
        options.input = input;
        ProcessResult result = RunWithoutTerminal(exe, options);
        result.output = FoldLineEnds(result.output);
        return result;
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    // The real program on a pty in the test directory.
    void StartProgram(const PtyOptions& extra = {}) {
        PtyOptions options = extra;
        options.directory = dir;
        ASSERT_TRUE(StartOnPty(kExe, options, pty));
    }
};

// ---------------------------------------------------------------------------
// Broken orbit files.

TEST_F(FaultsTest, OrbitFileDeletedAfterItsNameWasAcceptedIsNamedWithTheReason) {
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    WriteFileBytes(Path("433.eq0"), orbit);
    StartProgram();
    // The name passes the existence check; the file goes before the count
    // is typed, and the read comes right after the count.
    ASSERT_TRUE(WaitShown(pty, "Elements and covariances Filename ? "));
    ASSERT_TRUE(TypeKeys(pty, "433.eq0\r"));
    ASSERT_TRUE(WaitShown(pty, "Output KRN Filename, without extension ? "));
    ASSERT_TRUE(TypeKeys(pty, "out\r"));
    ASSERT_TRUE(WaitShown(pty, "Number of Clones ? "));
    ASSERT_TRUE(std::filesystem::remove(Path("433.eq0")));
    ASSERT_TRUE(TypeKeys(pty, "5\r"));
    int status = 0;
    ASSERT_TRUE(WaitEnd(pty, &status));
    // The open fails: its reason, status 1, no key wait, nothing written.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string shown = FoldLineEnds(pty.shown);
    EXPECT_TRUE(shown.ends_with(std::string("Number of Clones ? \x1b[?25h5\n\nCannot read 433.eq0: ") +
                                std::strerror(ENOENT) + "\n"))
        << shown;
    EXPECT_FALSE(Exists("COVAR.DAT"));
    EXPECT_FALSE(Exists("out.KRN"));
    EXPECT_TRUE(SameMode(pty.before, CurrentMode(pty)));
}

struct UnreadableCase {
    const char* what;
    std::string name;     // as typed
    std::string reason;   // after "Cannot read NAME: "
};

TEST_F(FaultsTest, OrbitFileThatCannotBeReadEndsTheRunAtOnce) {
    // Each name exists, so the dialog goes on; the open after the three
    // questions refuses it at once (a FIFO is not waited on, a device not
    // read), names it with the reason and ends with status 1: no key wait,
    // no scratch file, no clone file.
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    ASSERT_EQ(mkfifo(Path("fifo.eq0").c_str(), 0644), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(Path("sock.eq0").size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, Path("sock.eq0").c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    WriteFileBytes(Path("secret.eq0"), orbit);
    ASSERT_EQ(chmod(Path("secret.eq0").c_str(), 0200), 0);
    // A writer holding the orbit file without sharing.
    WriteFileBytes(Path("433.eq0"), orbit);
    const int writer = open(Path("433.eq0").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(flock(writer, LOCK_EX | LOCK_NB), 0);

    std::vector<UnreadableCase> cases = {
        {"FIFO without a writer", "fifo.eq0", "not a regular file"},
        {"endless device", "/dev/zero", "not a regular file"},
        {"socket", "sock.eq0", std::strerror(ENXIO)},
        {"held by a writer", "433.eq0", "in use by another run"},
    };
    if (geteuid() != 0) {
        // Root reads a file without read permission.
        cases.push_back({"no read permission", "secret.eq0", std::strerror(EACCES)});
    }
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessOptions options;
        options.directory = dir;
        options.input = c.name + "\nout\n2\n";
        options.timeoutSeconds = 20;
        ProcessResult run = RunWithoutTerminal(kExe, options);
        run.output = FoldLineEnds(run.output);
        EXPECT_EQ(run.signal, 0) << "killed after the time limit";
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_TRUE(run.output.ends_with("Number of Clones ? 2\n\nCannot read " + c.name + ": " + c.reason + "\n"))
            << run.output;
        EXPECT_FALSE(Exists("COVAR.DAT"));
        EXPECT_FALSE(Exists("NORMAL.DAT"));
        EXPECT_FALSE(Exists("out.KRN"));
    }
    close(writer);
    close(listener);
}

TEST_F(FaultsTest, RunsShareTheOrbitFileTheyRead) {
    // Another run reading the orbit file holds it shared: this run reads
    // it as well and writes its clone file.
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    WriteFileBytes(Path("433.eq0"), orbit);
    const int reader = open(Path("433.eq0").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(flock(reader, LOCK_SH | LOCK_NB), 0);
    const ProcessResult run = Run("433.eq0\nout\n2\n");
    close(reader);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, "File out.KRN written to ")) << run.output;
    EXPECT_EQ(Lines(ReadFileBytes(Path("out.KRN"))).size(), 1u + 4u * 3u);
}

TEST_F(FaultsTest, OutOfMemoryEndsAtOnceWithStatus255AndTheTerminalRestored) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // A 64 MB line cannot be held in 48 MB of address space.
    WriteFileBytes(Path("long.eq0"), std::string(64L << 20, '7'));
    PtyOptions options;
    options.memoryLimit = 48L << 20;
    StartProgram(options);
    ASSERT_TRUE(WaitShown(pty, "Elements and covariances Filename ? "));
    ASSERT_TRUE(TypeKeys(pty, "long.eq0\rout\r5\r"));
    int status = 0;
    ASSERT_TRUE(WaitEnd(pty, &status));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 255);
    // Nothing after the count's line ends: no echo, no message.
    const std::string shown = FoldLineEnds(pty.shown);
    EXPECT_EQ(shown.substr(shown.find("Number of Clones ? ")), "Number of Clones ? \x1b[?25h5\n\n") << shown;
    EXPECT_TRUE(SameMode(pty.before, CurrentMode(pty)));
    EXPECT_FALSE(Exists("out.KRN"));
}

TEST_F(FaultsTest, BlockLineOfAMillionNumbersReadsItsFirstNumbers) {
    // The first covariance line holds the block's 21 numbers followed by
    // 999979 more: the reader takes the first 21, as from the seven lines,
    // so the run writes exactly the clone file of the unchanged orbit.
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    std::vector<std::string> lines = Lines(orbit);
    ASSERT_GE(lines.size(), 28u);
    std::string numbers;
    for (std::size_t i = 14; i < 21; ++i) {
        numbers += ' ';
        numbers += lines[i].substr(6);
    }
    std::string huge = " COV  " + numbers;
    for (int i = 21; i < 1000000; ++i) {
        huge += " 7.5E+03";
    }
    lines[14] = huge;
    std::string changed;
    for (const std::string& line : lines) {
        changed += line + "\n";
    }
    const std::string reference = dir + "/reference";
    std::filesystem::create_directory(reference);
    WriteFileBytes(reference + "/orbit.eq0", orbit);
    WriteFileBytes(Path("orbit.eq0"), changed);

    const ProcessResult run = Run("orbit.eq0\nout\n20\n", kFixedClockExe);
    const ProcessResult expected = Run("orbit.eq0\nout\n20\n", kFixedClockExe, reference);
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    ASSERT_EQ(expected.exitStatus, 0) << expected.output;
    EXPECT_TRUE(Contains(run.output, "File out.KRN written to ")) << run.output;
    const std::string written = ReadFileBytes(Path("out.KRN"));
    EXPECT_EQ(Lines(written).size(), 1u + 4u * 21u);
    EXPECT_EQ(written, ReadFileBytes(reference + "/out.KRN"));
    // The scratch file holds the long line whole.
    EXPECT_GT(FileSize(Path("COVAR.DAT")), 8000000);
}

// ---------------------------------------------------------------------------
// Two runs in one directory: a file that another run holds locked.

struct HeldFileCase {
    const char* held;          // the file another run holds
    const char* message;       // what this run shows
    bool keyWait;              // " Press a key to terminate..." shown
};

TEST_F(FaultsTest, FileHeldByAnotherRunIsNamedAndLeftIntact) {
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    const std::vector<HeldFileCase> cases = {
        // A held scratch file costs the whole ten-second wait: one of the
        // two is run here, where the dialog's end and the untouched file
        // are seen; both names after the wait are ScratchWaitTest's.
        {"COVAR.DAT", "Cannot write COVAR.DAT: in use by another run\n", false},
        {"out.KRN", "Cannot write out.KRN: in use by another run\n", true},
        // The orbit file held by a writer: not read at all.
        {"433.eq0", "Cannot read 433.eq0: in use by another run\n", false},
    };
    for (const HeldFileCase& c : cases) {
        SCOPED_TRACE(c.held);
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::filesystem::remove(entry.path());
        }
        WriteFileBytes(Path("433.eq0"), orbit);
        // The other run: the file open and locked as the program locks a
        // file it writes.
        const std::string content = c.held == std::string("433.eq0") ? orbit : "held by another run\r\n";
        WriteFileBytes(Path(c.held), content);
        const int fd = open(Path(c.held).c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);

        const ProcessResult run = Run("433.eq0\nout\n2\n");
        close(fd);
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
        EXPECT_FALSE(Contains(run.output, "written to")) << run.output;
        EXPECT_EQ(Contains(run.output, " Press a key to terminate..."), c.keyWait) << run.output;
        // The held file is untouched: the lock is taken before truncating.
        EXPECT_EQ(ReadFileBytes(Path(c.held)), content);
        if (std::string(c.held) != "out.KRN") {
            EXPECT_FALSE(Exists("out.KRN"));
        }
    }
}

// ---------------------------------------------------------------------------
// Scratch files in a folder that others can write to.

struct ScratchLinkCase {
    const char* what;
    const char* covar;    // COVAR.DAT: a link to this, or a plain file when null
    const char* normal;   // NORMAL.DAT: likewise
    const char* refused;  // the scratch file named in the message
};

TEST_F(FaultsTest, ScratchFilesAreNeverWrittenThroughALink) {
    // A symbolic link in a scratch file's place is refused, whether its
    // target exists or not; both names are checked before either file is
    // created or cut, so neither a target nor a plain scratch file is
    // touched.
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    const std::vector<ScratchLinkCase> cases = {
        {"COVAR.DAT to a file", "victim", nullptr, "COVAR.DAT"},
        {"NORMAL.DAT to a file", nullptr, "victim", "NORMAL.DAT"},
        {"COVAR.DAT dangling", "absent", nullptr, "COVAR.DAT"},
        {"NORMAL.DAT dangling", nullptr, "absent", "NORMAL.DAT"},
        {"both to files", "victim", "victim2", "COVAR.DAT"},
    };
    const std::string precious = "another user's file\n";
    const std::string plainScratch = "an earlier run's scratch\r\n";
    for (const ScratchLinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            std::filesystem::remove(entry.path());
        }
        WriteFileBytes(Path("433.eq0"), orbit);
        WriteFileBytes(Path("victim"), precious);
        WriteFileBytes(Path("victim2"), precious);
        for (const auto& [name, target] : {std::pair{"COVAR.DAT", c.covar}, std::pair{"NORMAL.DAT", c.normal}}) {
            if (target != nullptr) {
                std::filesystem::create_symlink(target, Path(name));
            } else {
                WriteFileBytes(Path(name), plainScratch);
            }
        }
        const ProcessResult run = Run("433.eq0\nout\n2\n");
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_TRUE(run.output.ends_with(std::string("Cannot write ") + c.refused + ": it is a symbolic link\n"))
            << run.output;
        EXPECT_EQ(ReadFileBytes(Path("victim")), precious);
        EXPECT_EQ(ReadFileBytes(Path("victim2")), precious);
        EXPECT_FALSE(std::filesystem::exists(Path("absent")));
        for (const auto& [name, target] : {std::pair{"COVAR.DAT", c.covar}, std::pair{"NORMAL.DAT", c.normal}}) {
            if (target == nullptr) {
                EXPECT_EQ(ReadFileBytes(Path(name)), plainScratch) << name;
            } else {
                EXPECT_TRUE(std::filesystem::is_symlink(Path(name))) << name;
            }
        }
        EXPECT_FALSE(Exists("out.KRN"));
    }
}

TEST_F(FaultsTest, CloneFileFollowsALinkAsAnyFileDoes) {
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    WriteFileBytes(Path("433.eq0"), orbit);
    std::filesystem::create_directory(Path("keep"));
    std::filesystem::create_symlink("keep/real.KRN", Path("out.KRN"));
    const ProcessResult run = Run("433.eq0\nout\n2\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(Lines(ReadFileBytes(Path("keep/real.KRN"))).size(), 1u + 4u * 3u);
    EXPECT_TRUE(std::filesystem::is_symlink(Path("out.KRN")));
}

// ---------------------------------------------------------------------------
// The terminal: its mode after signals, and the real dialog.

// Where the dialog is when a signal comes.
enum class At { kTyping, kCloneLoop, kKeyWait };

struct SignalCase {
    int signal;
    At at;
    int status;  // the exit status it ends with
};

// SIGTERM and SIGHUP end the dialog as a terminal that went away ends it:
// the terminal restored, status 1 before the clone file is complete (the
// loop stopped between records), 0 once it is, at the key wait.
TEST_F(FaultsTest, TerminateAndHangUpEndTheDialogAsALostTerminal) {
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    const std::vector<SignalCase> cases = {
        {SIGTERM, At::kTyping, 1},    {SIGHUP, At::kTyping, 1},  {SIGTERM, At::kCloneLoop, 1},
        {SIGHUP, At::kCloneLoop, 1},  {SIGTERM, At::kKeyWait, 0}, {SIGHUP, At::kKeyWait, 0}};
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + " at " + std::to_string(static_cast<int>(c.at)));
        std::filesystem::remove(Path("out.KRN"));
        WriteFileBytes(Path("433.eq0"), orbit);
        StopPty(pty);
        pty = PtyProcess();
        // A size limit keeps a run that is never stopped from filling the disk.
        PtyOptions options;
        options.fileSizeLimit = 64L << 20;
        StartProgram(options);
        ASSERT_TRUE(WaitShown(pty, "Elements and covariances Filename ? "));
        if (c.at == At::kCloneLoop) {
            // Two million clones (about 420 MB): the loop runs until it is
            // stopped, into the size limit at the latest.
            ASSERT_TRUE(TypeKeys(pty, "433.eq0\rout\r2000000\r"));
            const long long end = NowMs() + 10000;
            while (FileSize(Path("out.KRN")) < 100000 && NowMs() < end) {
                DrainPty(pty, 10);
            }
            ASSERT_GE(FileSize(Path("out.KRN")), 100000);
        } else if (c.at == At::kKeyWait) {
            ASSERT_TRUE(TypeKeys(pty, "433.eq0\rout\r3\r"));
            ASSERT_TRUE(WaitShown(pty, " Press a key to terminate..."));
        } else {
            ASSERT_TRUE(TypeKeys(pty, "433.e"));
            ASSERT_TRUE(WaitShown(pty, "433.e"));
        }
        // Raw mode while the run goes on.
        EXPECT_FALSE(SameMode(pty.before, CurrentMode(pty)));
        kill(pty.pid, c.signal);
        int status = 0;
        ASSERT_TRUE(WaitEnd(pty, &status));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_TRUE(SameMode(pty.before, CurrentMode(pty)));
        EXPECT_EQ(Contains(pty.shown, "written to"), c.at == At::kKeyWait) << pty.shown;
        EXPECT_FALSE(Contains(pty.shown, "Cannot ")) << pty.shown;
        EXPECT_EQ(Exists("out.KRN"), c.at != At::kTyping);
        if (c.at != At::kTyping) {
            const long records = WholeRecordCount(ReadFileBytes(Path("out.KRN")));
            EXPECT_GE(records, c.at == At::kKeyWait ? 4 : 0);
        }
    }
}

// A terminal that goes without a hang-up signal reaching the run (its
// session leader takes the signal and passes nothing on): the dialog's
// clone loop finds it gone and stops as a hang-up stops it.
TEST_F(FaultsTest, TerminalGoneWithoutAHangUpSignalStopsTheCloneLoop) {
    WriteFileBytes(Path("433.eq0"), RealOrbit("433.eq0"));
    // 3000000 clones would take 635 MB; the limit guards the disk.
    constexpr long kLimit = 64L << 20;
    PtyOptions options;
    options.asJob = true;
    options.leaderKeepsHangUp = true;
    options.fileSizeLimit = kLimit;
    StartProgram(options);
    ASSERT_TRUE(WaitShown(pty, "Elements and covariances Filename ? "));
    ASSERT_TRUE(TypeKeys(pty, "433.eq0\rout\r3000000\r"));
    ASSERT_TRUE(WaitFileSize(pty, Path("out.KRN"), 200000));
    int status = 0;
    ASSERT_TRUE(HangUpAndWaitEnd(pty, &status, 5000)) << "the run went on after its terminal went";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(FileSize(Path("out.KRN")), kLimit);
    EXPECT_GE(WholeRecordCount(ReadFileBytes(Path("out.KRN"))), 1000);
}

TEST_F(FaultsTest, StopAndContinueGiveTheTerminalBackAndTakeItAgain) {
    // kill -TSTP or Ctrl+Z, then fg: stopped, the program has given the
    // terminal its mode back; continued, it takes raw mode again, even
    // after the shell has put its own mode on the terminal meanwhile, and
    // draws the row it was on again.  The key is neither a character of
    // the answer nor the key that ends the key wait.
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    WriteFileBytes(Path("433.eq0"), orbit);
    PtyOptions options;
    options.asJob = true;
    StartProgram(options);
    const auto stopAndContinue = [this](const char* where, const std::string& row, bool byKey) {
        SCOPED_TRACE(std::string(where) + (byKey ? ", Ctrl+Z" : ", kill -TSTP"));
        EXPECT_FALSE(SameMode(pty.before, CurrentMode(pty)));
        const std::string redrawn = "\r\x1b[J" + row;
        int drawnBefore = 0;
        for (std::size_t at = pty.shown.find(redrawn); at != std::string::npos;
             at = pty.shown.find(redrawn, at + 1)) {
            ++drawnBefore;
        }
        if (byKey) {
            ASSERT_TRUE(TypeKeys(pty, "\x1a"));
        } else {
            ASSERT_EQ(kill(pty.job, SIGTSTP), 0);
        }
        ASSERT_TRUE(WaitStopped(pty.job, true));
        EXPECT_TRUE(SameMode(pty.before, CurrentMode(pty)));
        // The shell's own mode while it has the terminal.
        ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &pty.before), 0);
        ASSERT_EQ(kill(pty.job, SIGCONT), 0);
        ASSERT_TRUE(WaitStopped(pty.job, false));
        const long long end = NowMs() + 5000;
        while (SameMode(pty.before, CurrentMode(pty)) && NowMs() < end) {
            DrainPty(pty, 10);
        }
        EXPECT_FALSE(SameMode(pty.before, CurrentMode(pty))) << "raw mode not taken again";
        // The row drawn again below what the shell wrote: from its start,
        // the screen blanked below, the prompt and what was typed.
        EXPECT_TRUE(WaitShown(pty, redrawn, drawnBefore + 1)) << pty.shown;
    };
    ASSERT_TRUE(WaitShown(pty, "Elements and covariances Filename ? "));
    ASSERT_TRUE(TypeKeys(pty, "433.e"));
    ASSERT_TRUE(WaitShown(pty, "433.e"));
    stopAndContinue("in the dialog", "Elements and covariances Filename ? 433.e", false);
    stopAndContinue("in the dialog", "Elements and covariances Filename ? 433.e", true);
    // Keys act one by one again: Backspace edits, Enter ends the line.
    ASSERT_TRUE(TypeKeys(pty, "X\x7fq0\rout\r2\r"));
    ASSERT_TRUE(WaitShown(pty, " Press a key to terminate..."));
    stopAndContinue("at the key wait", " Press a key to terminate...", true);
    // One key ends the wait, without Enter and without an echo.
    ASSERT_TRUE(TypeKeys(pty, "k"));
    int status = 0;
    ASSERT_TRUE(WaitEnd(pty, &status));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(pty.shown.ends_with(" Press a key to terminate...\r\n")) << pty.shown;
    EXPECT_TRUE(Contains(pty.shown, "433.eX\b \bq0\r\n")) << pty.shown;
    EXPECT_EQ(Lines(ReadFileBytes(Path("out.KRN"))).size(), 1u + 4u * 3u);
    EXPECT_TRUE(SameMode(pty.before, CurrentMode(pty)));
}

struct GoneCase {
    const char* where;
    std::string keys;   // typed before the terminal goes
    std::string shown;  // the screen's text to wait for before it goes
    int status;
    bool cloneFile;
};

TEST_F(FaultsTest, TerminalGoneEndsWithStatusZeroOnlyOnceTheCloneFileIsComplete) {
    // The terminal is closed under the run.  The program ignores the
    // hang-up signal, as under nohup or as a job whose shell gets the
    // signal first, so it finds the terminal gone by reading from it.
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    const std::vector<GoneCase> cases = {
        {"in the dialog", "433.eq0\rout\r", "Number of Clones ? ", 1, false},
        {"at the key wait", "433.eq0\rout\r3\r", " Press a key to terminate...", 0, true},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.where);
        std::filesystem::remove(Path("out.KRN"));
        WriteFileBytes(Path("433.eq0"), orbit);
        StopPty(pty);
        pty = PtyProcess();
        struct sigaction ignore{};
        struct sigaction previous{};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ASSERT_EQ(sigaction(SIGHUP, &ignore, &previous), 0);
        StartProgram();
        sigaction(SIGHUP, &previous, nullptr);
        ASSERT_TRUE(WaitShown(pty, "Elements and covariances Filename ? "));
        ASSERT_TRUE(TypeKeys(pty, c.keys));
        ASSERT_TRUE(WaitShown(pty, c.shown));
        close(pty.master);
        pty.master = -1;
        int status = 0;
        ASSERT_TRUE(WaitEnd(pty, &status));
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        EXPECT_EQ(Exists("out.KRN"), c.cloneFile);
        if (c.cloneFile) {
            EXPECT_EQ(Lines(ReadFileBytes(Path("out.KRN"))).size(), 1u + 4u * 4u);
        }
    }
}

TEST_F(FaultsTest, StopThatCannotComeLeavesTheModeOfTheTerminalAlone) {
    // The program leads its session here, as started by ssh -t or by a
    // terminal window: the system discards the stop signals of its process
    // group.  Ctrl+Z and kill -TSTP must not give the terminal its mode
    // back even for a moment, or keys typed meanwhile are echoed and
    // edited by the terminal.  The master side in packet mode reports each
    // change of the terminal's flow control, which raw mode has off and
    // the mode before the run on.
    StartProgram();
    ASSERT_NE(pty.before.c_iflag & IXON, 0u);
    const std::string prompt = "Elements and covariances Filename ? \x1b[?25h";
    ASSERT_TRUE(WaitShown(pty, prompt));
    int on = 1;
    ASSERT_EQ(ioctl(pty.master, TIOCPKT, &on), 0);
    // Typed with write alone: TypeKeys reads the screen, and the packets
    // are read here.
    ASSERT_EQ(write(pty.master, "\x1a", 1), 1);
    ASSERT_EQ(kill(pty.pid, SIGTSTP), 0);
    // Ctrl+Z and the signal come before the key: its echo is read after
    // any change.
    ASSERT_EQ(write(pty.master, "a", 1), 1);
    std::string shown;
    std::vector<int> changes;
    const long long end = NowMs() + 10000;
    for (bool last = false; !last;) {
        last = shown.ends_with("a") || NowMs() > end;
        pollfd fd{pty.master, POLLIN, 0};
        char buffer[4096];
        const ssize_t got = poll(&fd, 1, last ? 0 : 20) > 0 ? read(pty.master, buffer, sizeof buffer) : 0;
        if (got == 1 && buffer[0] != TIOCPKT_DATA) {
            changes.push_back(buffer[0]);
        } else if (got > 1) {
            shown.append(buffer + 1, static_cast<std::size_t>(got - 1));
        }
    }
    EXPECT_EQ(shown, "a");
    EXPECT_TRUE(changes.empty()) << "mode changed: packet status " << changes.front();
    EXPECT_FALSE(SameMode(pty.before, CurrentMode(pty)));
}

TEST_F(FaultsTest, DialogOnTheTerminalWithEditingKeys) {
    const std::string orbit = RealOrbit("433.eq0");
    ASSERT_FALSE(orbit.empty()) << "missing test data 433.eq0 in " << kOrbits;
    WriteFileBytes(Path("433.eq0"), orbit);
    // Standard input holds a whole dialog that must never be read, and
    // standard output is a file that must stay empty.
    const std::string unread = "wrong.eq0\nwrong\n7\n";
    PtyOptions options;
    options.stdinBytes = unread;
    options.stdoutPath = dir + "/stdout.txt";
    StartProgram(options);

    // 1. The name, mistyped and mended with Backspace (DEL and BS).
    ASSERT_TRUE(WaitShown(pty, "Elements and covariances Filename ? "));
    ASSERT_TRUE(TypeKeys(pty, "433.eqX\x7f" "0y\x08\r"));
    // 2. Arrows, Home, a function key, Alt+key and Esc leave no trace.
    ASSERT_TRUE(WaitShown(pty, "Output KRN Filename, without extension ? "));
    ASSERT_TRUE(TypeKeys(pty, "o\x1b[A\x1b[Hu\x1bOP\x1b[15~\x1bxt\x1b"));
    SleepMs(200);
    ASSERT_TRUE(TypeKeys(pty, "\r"));
    // 3. Ctrl+C, Ctrl+Z and Ctrl+\ are ignored bytes; SIGINT is ignored.
    ASSERT_TRUE(WaitShown(pty, "Number of Clones ? "));
    ASSERT_TRUE(TypeKeys(pty, "\x03" "2\x1a\x1c"));
    kill(pty.pid, SIGINT);
    ASSERT_TRUE(TypeKeys(pty, "\r"));
    // 4. The run goes through and waits for a key.
    ASSERT_TRUE(WaitShown(pty, " Press a key to terminate..."));
    SleepMs(100);
    int status = 0;
    EXPECT_EQ(waitpid(pty.pid, &status, WNOHANG), 0) << "ended before the key";
    ASSERT_TRUE(TypeKeys(pty, "\x1b[B"));
    ASSERT_TRUE(WaitEnd(pty, &status));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The screen: each answer echoed as typed and edited, CR LF line ends.
    const std::string& shown = pty.shown;
    EXPECT_TRUE(Contains(shown, "Elements and covariances Filename ? \x1b[?25h433.eqX\b \b0y\b \b\r\n")) << shown;
    EXPECT_TRUE(Contains(shown, "Output KRN Filename, without extension ? \x1b[?25hout\r\n")) << shown;
    EXPECT_TRUE(Contains(shown, "Number of Clones ? \x1b[?25h2\r\n\r\n")) << shown;
    const std::string where = std::filesystem::canonical(dir).string();
    // After the key, a line end: the shell's prompt starts a line of its own.
    EXPECT_TRUE(shown.ends_with("File out.KRN written to " + where + "\r\n Press a key to terminate...\r\n"))
        << shown;
    // The answers as the program took them: 433.eq0, out, 2.
    EXPECT_EQ(Lines(ReadFileBytes(Path("out.KRN"))).size(), 1u + 4u * 3u);
    // Standard output empty, standard input unread, the mode as before.
    EXPECT_EQ(ReadFileBytes(options.stdoutPath), "");
    std::string rest(unread.size() + 1, '\0');
    EXPECT_EQ(read(pty.stdinRead, rest.data(), rest.size()), static_cast<ssize_t>(unread.size()));
    EXPECT_EQ(rest.substr(0, unread.size()), unread);
    EXPECT_TRUE(SameMode(pty.before, CurrentMode(pty)));
}

}  // namespace
