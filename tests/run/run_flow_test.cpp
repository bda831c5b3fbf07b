// One whole run in the test process: RunFlow with the real console rules
// on the stand-in terminal, the clock fixed, in a scratch directory of its
// own.  Each case gives the answers typed, the files present, and what the
// run must show, write and return.
#include "run/run_flow.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/console_capture.hpp"
#include "support/fixed_clock.hpp"
#include "support/orbit_fixture.hpp"
#include "support/scratch_test.hpp"
#include "support/whole_file.hpp"

namespace {

const std::string kOrbits = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits";

// The question for the orbit file and the answer to a name not found.
const std::string kAskOrbit = "Elements and covariances Filename ? ";
const std::string kNotFound = "\nFile not found! \n\n";

std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

// A covariance whose first diagonal entry is negative, which cannot be
// factored; the normal matrix is the identity.
std::string UnfactorableOrbitFile() {
    OrbitFixture fixture;
    fixture.covariance = MakeParamMatrix(6);
    fixture.normal = MakeParamMatrix(6);
    for (std::int32_t i = 1; i <= 6; ++i) {
        fixture.covariance(i, i) = 1.0L;
        fixture.normal(i, i) = 1.0L;
    }
    fixture.covariance(1, 1) = -1.0L;
    return FixedLayoutOrbitFile(fixture);
}

struct RunFlowTest : ScratchDirectoryTest {
    std::string here;  // the scratch directory as the system names it

    void SetUp() override {
        ScratchDirectoryTest::SetUp();
        here = std::filesystem::current_path().string();
        ClearConsoleCapture();
        SetFixedClock(12, 34, 56, 789);
    }

    static void CopyOrbit(const std::string& name) {
        const std::string source = kOrbits + "/" + name;
        ASSERT_TRUE(std::filesystem::exists(source)) << "missing test data " << source;
        std::filesystem::copy_file(source, name, std::filesystem::copy_options::overwrite_existing);
    }
    // One run without a terminal: the answers on standard input, what it
    // shows in consoleCapture.
    static int Run(const std::string& answers) {
        ClearConsoleCapture();
        standIn.standardInput = answers;
        return RunFlow();
    }
};

TEST_F(RunFlowTest, WrongNamesEndTheRunAfterThreeTries) {
    // The whole console text: each try shows the question, the name as
    // typed and the answer; a fourth name is never read.
    EXPECT_EQ(Run("a\nb\nc\nd\n"), 1);
    EXPECT_EQ(consoleCapture, kAskOrbit + "a\n" + kNotFound + kAskOrbit + "b\n" + kNotFound +
                                  kAskOrbit + "c\n" + kNotFound);
    EXPECT_EQ(standIn.standardInput, "d\n");
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "files written by a run that found no orbit file";
}

TEST_F(RunFlowTest, RealOrbitFileGivesTheNominalRecordAndClones) {
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    EXPECT_EQ(Run("433.eq0\nout\n3\n"), 0);
    const std::string& out = consoleCapture;
    EXPECT_TRUE(out.starts_with(kAskOrbit + "433.eq0\nOutput KRN Filename, without extension ? out\n"
                                            "Number of Clones ? 3\n\n"))
        << out;
    // The echo of lines 7 to 11.
    EXPECT_NE(out.find(" MJD     53787.596517922 TDT\n MAG  10.853  0.460\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" LSP   0  0    6\n\n"), std::string::npos) << out;
    // The first listing row: row 1 of the covariance, the first six numbers
    // of lines 15 and 16 of 433.eq0, each under the short mask
    // "##.#####^^^^ " (sign position, six significant digits, E, the
    // exponent's sign and two digits, a blank).  The digits after the
    // sixth decide the rounding, and none is a tie:
    //    2.70900|5982472826E-20   ->   2.70901E-20
    //    2.61479|8138185264E-19   ->   2.61480E-19
    //    3.52078|7248325734E-19   ->   3.52079E-19
    //   -6.18009|4411929307E-20   ->  -6.18009E-20
    //   -2.29753|5117968991E-19   ->  -2.29754E-19
    //   -1.71400|8716787934E-17   ->  -1.71401E-17
    EXPECT_NE(out.find(" 2.70901E-20  2.61480E-19  3.52079E-19 -6.18009E-20 -2.29754E-19 -1.71401E-17 \n"),
              std::string::npos)
        << out;
    // The closing message and, after the key wait, a line end.
    EXPECT_TRUE(out.ends_with("\nFile out.KRN written to " + here + "\n Press a key to terminate...\n")) << out;
    EXPECT_EQ(out.find("CholDec"), std::string::npos);

    // 1 epoch line and four lines for each of clones 0 to 3.
    const std::vector<std::string> lines = CrLfLines(ReadFileBytes("out.KRN"));
    ASSERT_EQ(lines.size(), 17u);
    // Epoch 2400000.5 + 53787.596517922 = 2453788.096517922: fifteen
    // digits, the sixteenth (2) rounds down.
    EXPECT_EQ(lines[0], "-2453788.09651792 ");
    EXPECT_EQ(lines[1], "0  0   10.853 0  out0      009900");
    EXPECT_EQ(lines[4], "0  0  0  0.111262");
    for (std::size_t k = 1; k <= 3; ++k) {
        const std::string& designation = lines[1 + 4 * k];
        EXPECT_EQ(designation.substr(0, 21), "0  0   10.853 0  out" + std::to_string(k));
        EXPECT_EQ(designation.size(), 33u);
        EXPECT_EQ(lines[2 + 4 * k].size(), 72u);
        EXPECT_EQ(lines[3 + 4 * k].size(), 76u);
        EXPECT_EQ(lines[3 + 4 * k].substr(72), "0  0");
    }
    // The scratch files stay behind.
    EXPECT_TRUE(std::filesystem::exists("COVAR.DAT"));
    EXPECT_TRUE(std::filesystem::exists("NORMAL.DAT"));
}

TEST_F(RunFlowTest, CountAnswers) {
    // The count as typed: rounded to the nearest integer, a tie to the
    // even one; text that is no number counts 0; a negative count writes
    // the epoch line only.  Epoch 2400000.5 + 57400 = 2457400.5.
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("219071.eq1"));
    struct Case {
        const char* count;
        std::size_t clones;  // records after the epoch line
    };
    const Case cases[] = {{"0", 1}, {"-1", 0}, {"-3e9", 0}, {"2.5", 3}, {"3.5", 5}, {"abc", 1}, {"", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("count \"") + c.count + "\"");
        std::filesystem::remove("out.KRN");
        EXPECT_EQ(Run(std::string("219071.eq1\nout\n") + c.count + "\n"), 0) << consoleCapture;
        const std::string written = ReadFileBytes("out.KRN");
        EXPECT_TRUE(written.starts_with("-2457400.5 \r\n"));
        EXPECT_EQ(CrLfLines(written).size(), 1 + 4 * c.clones);
        EXPECT_NE(consoleCapture.find("Number of Clones ? " + std::string(c.count) + "\n\n"),
                  std::string::npos);
    }
}

TEST_F(RunFlowTest, NamesAsTyped) {
    // The orbit file found on a later try, the clone file's name as typed
    // with ".KRN" appended (an empty answer gives ".KRN"), and the
    // directory part of the name resolved against the current directory:
    // absolute, without "." or ".." parts.
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    std::filesystem::create_directories("adir/sub");
    const std::string base = std::filesystem::path(here).filename().string();
    struct Case {
        std::string answers;
        std::string shown;    // after "File "
        std::string written;  // the clone file, relative to the scratch directory
        std::size_t notFound; // names not found before 433.eq0
    };
    const std::vector<Case> cases = {
        {"nothing.eq0\n433.eq0\nok\n0\n", "ok.KRN written to " + here, "ok.KRN", 1},
        {"x\ny\n433.eq0\nlast\n0\n", "last.KRN written to " + here, "last.KRN", 2},
        {"433.eq0\n\n0\n", ".KRN written to " + here, ".KRN", 0},
        {"433.eq0\nadir/y\n1\n", "y.KRN written to " + here + "/adir", "adir/y.KRN", 0},
        {"433.eq0\nadir/./sub/../y2\n1\n", "y2.KRN written to " + here + "/adir", "adir/y2.KRN", 0},
        {"433.eq0\n../" + base + "/adir/sub/z\n1\n", "z.KRN written to " + here + "/adir/sub",
         "adir/sub/z.KRN", 0},
        {"433.eq0\n" + here + "/adir/w\n1\n", "w.KRN written to " + here + "/adir", "adir/w.KRN", 0},
        {"433.eq0\n./top\n1\n", "top.KRN written to " + here, "top.KRN", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        EXPECT_EQ(Run(c.answers), 0) << consoleCapture;
        EXPECT_EQ(Count(consoleCapture, kNotFound), c.notFound);
        EXPECT_EQ(Count(consoleCapture, kAskOrbit), c.notFound + 1);
        EXPECT_TRUE(consoleCapture.ends_with("\nFile " + c.shown + "\n Press a key to terminate...\n"))
            << consoleCapture;
        EXPECT_TRUE(std::filesystem::exists(c.written));
    }
}

TEST_F(RunFlowTest, RunsThatEndWithoutACloneFile) {
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    WriteFileBytes("bad.eq0", UnfactorableOrbitFile());
    std::filesystem::create_directory("sub");
    struct Case {
        const char* what;
        std::string answers;
        std::string setUp;     // a directory to make first, or empty
        std::string ending;    // the end of the console text
        bool keyWait;          // the run ends with the key wait
    };
    const std::vector<Case> cases = {
        {"covariance that cannot be factored", "bad.eq0\nout\n5\n", "",
         "\n\nCholDec Failes!\nSomething wrong in the input file! Program terminated.\n", false},
        // The name passes the existence check; the open after the questions
        // refuses it, before any scratch file is written.
        {"directory as the orbit file", "sub\nout\n5\n", "",
         "Number of Clones ? 5\n\nCannot read sub: not a regular file\n", false},
        {"clone file in a missing directory", "433.eq0\nnodir/out\n2\n", "",
         std::string("Cannot write nodir/out.KRN: ") + std::strerror(ENOENT) + "\n Press a key to terminate...\n",
         true},
        {"scratch file that cannot be written", "433.eq0\nout\n2\n", "COVAR.DAT", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.setUp.empty()) {
            std::filesystem::remove(c.setUp);  // the file an earlier run left
            std::filesystem::create_directory(c.setUp);
        }
        EXPECT_EQ(Run(c.answers), 1);
        EXPECT_TRUE(consoleCapture.ends_with(c.ending)) << consoleCapture;
        EXPECT_EQ(consoleCapture.find("written to"), std::string::npos) << consoleCapture;
        EXPECT_EQ(consoleCapture.find("Press a key") != std::string::npos, c.keyWait) << consoleCapture;
        EXPECT_FALSE(std::filesystem::exists("out.KRN"));
        if (!c.setUp.empty()) {
            EXPECT_NE(consoleCapture.find("Cannot write " + c.setUp + ": "), std::string::npos) << consoleCapture;
            EXPECT_EQ(consoleCapture.find("CholDec"), std::string::npos);
            std::filesystem::remove(c.setUp);
        }
    }
    EXPECT_FALSE(std::filesystem::exists("nodir"));
}

// A file of the services is read, then the dialog ends with one line
// naming its format and the command line that clones it: nothing echoed,
// listed or written, status 1.
TEST_F(RunFlowTest, AFileOfTheServicesEndsWithTheCommandThatClonesIt) {
    const struct {
        std::string file;
        std::string line;
    } cases[] = {
        {"99942.ke1", "99942.ke1 (NEOCC, its orbit in KEP elements)"},
        {"covar.json", "covar.json (Find_Orb covar.json, its orbit in CAR elements)"},
        {"54509.json", "54509.json (SBDB JSON, its orbit in COM elements)"},
        {"2012HN13_mpcorb_yarkovski.json", "2012HN13_mpcorb_yarkovski.json (mpc_orb.json, its orbit in COM elements)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::copy_file(kOrbits + "-services/" + c.file, c.file,
                                   std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(Run(c.file + "\nmy clones\n1000\n"), 1);
        EXPECT_TRUE(consoleCapture.ends_with("Number of Clones ? 1000\n\n" + c.line +
                                             ": the dialog clones equinoctial orbit files alone; clone it with: "
                                             "orbclone " + c.file + " \"my clones\" 1000\n"))
            << consoleCapture;
        EXPECT_FALSE(std::filesystem::exists("my clones.KRN"));
        EXPECT_FALSE(std::filesystem::exists("COVAR.DAT"));
    }
}

TEST_F(RunFlowTest, DialogOnATerminal) {
    // Typed keys edit the answers as they come: Backspace takes the last
    // character off the line and its cell off the screen, a key that
    // produces nothing (here the ESC of an arrow key) and control bytes
    // are dropped, and the closing message waits for one key.
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    OpenStandInTerminal(false, 80);
    TypeKeys("433.eqX\x7f" "0\r");
    TypeKeys("o\x1b\x01ux\bt\r");
    TypeKeys("2\r");
    TypeKeys("q");
    EXPECT_EQ(RunFlow(), 0);
    EXPECT_TRUE(standIn.keys.empty());
    EXPECT_EQ(standIn.keysMissing, 0);
    EXPECT_EQ(CrLfLines(ReadFileBytes("out.KRN")).size(), 1u + 4u * 3u);
    const std::string& screen = standIn.screen;
    const std::string cursor = "\x1b[?25h";
    EXPECT_TRUE(screen.starts_with(kAskOrbit + cursor + "433.eqX\b \b0\r\n" +
                                   "Output KRN Filename, without extension ? " + cursor + "oux\b \bt\r\n" +
                                   "Number of Clones ? " + cursor + "2\r\n\r\n"))
        << screen;
    EXPECT_TRUE(screen.ends_with("\r\nFile out.KRN written to " + here + "\r\n Press a key to terminate...\r\n"))
        << screen;
    EXPECT_EQ(consoleCapture, "") << "standard output used beside the terminal";
}

}  // namespace
