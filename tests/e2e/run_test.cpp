// The whole program, run as a child process without a terminal: the
// dialog comes from standard input, console text goes to standard output.
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/orbit_fixture.hpp"
#include "support/run_process.hpp"

namespace {

const std::string kExe = ORBCLONE_EXE;
const std::string kFixedClockExe = ORBCLONE_FIXED_CLOCK_EXE;
const std::string kOrbits = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits";

std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos;
         at = text.find(piece, at + 1)) {
        ++count;
    }
    return count;
}

struct RunTest : ::testing::Test {
    std::string dir;
    void SetUp() override { dir = MakeTempDirectory(); }
    void TearDown() override { RemoveTree(dir); }

    // Copies a real orbit file from the test data into the test directory.
    void CopyOrbit(const std::string& name) {
        const std::string source = kOrbits + "/" + name;
        ASSERT_TRUE(std::filesystem::exists(source)) << "missing test data " << source;
        std::filesystem::copy_file(source, dir + "/" + name);
    }
    ProcessResult Run(const std::string& input, const std::string& exe = kExe,
                      long sizeLimit = -1) {
        ProcessOptions options;
        options.directory = dir;
        options.input = input;
        options.fileSizeLimit = sizeLimit;
        ProcessResult result = RunWithoutTerminal(exe, options);
        result.output = FoldLineEnds(result.output);
        return result;
    }
    bool Exists(const std::string& name) const {
        return std::filesystem::exists(dir + "/" + name);
    }
};

TEST_F(RunTest, RealOrbitFileGivesTheNominalRecordAndClones) {
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    const ProcessResult run = Run("433.eq0\nout\n3\n");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    // The dialog, the echo of lines 7 to 11, six listing rows, the message.
    const std::string& out = run.output;
    EXPECT_NE(out.find("Elements and covariances Filename ? "), std::string::npos);
    EXPECT_NE(out.find("Output KRN Filename, without extension ? "), std::string::npos);
    EXPECT_NE(out.find("Number of Clones ? "), std::string::npos);
    EXPECT_NE(out.find(" MJD     53787.596517922 TDT\n MAG  10.853  0.460\n"), std::string::npos);
    EXPECT_NE(out.find(" LSP   0  0    6\n\n"), std::string::npos);
    // The first listing row: row 1 of the covariance, the first six numbers
    // of lines 15 and 16 of 433.eq0, each under the short mask "##.#####^^^^ "
    // (sign position, six significant digits, E, the exponent's sign and two
    // digits, a blank).  The digits after the sixth decide the rounding,
    // and none is a tie:
    //    2.70900|5982472826E-20   ->   2.70901E-20
    //    2.61479|8138185264E-19   ->   2.61480E-19
    //    3.52078|7248325734E-19   ->   3.52079E-19
    //   -6.18009|4411929307E-20   ->  -6.18009E-20
    //   -2.29753|5117968991E-19   ->  -2.29754E-19
    //   -1.71400|8716787934E-17   ->  -1.71401E-17
    EXPECT_NE(out.find(" 2.70901E-20  2.61480E-19  3.52079E-19 -6.18009E-20 -2.29754E-19 -1.71401E-17 \n"),
              std::string::npos)
        << out;
    // The closing message, the key wait and, after the key, a line end:
    // whatever follows the run starts on a line of its own.
    const std::size_t closing = out.find("File out.KRN written to ");
    ASSERT_NE(closing, std::string::npos) << out;
    EXPECT_EQ(out.substr(closing), "File out.KRN written to " + std::filesystem::canonical(dir).string() +
                                       "\n Press a key to terminate...\n");
    EXPECT_EQ(out.find("CholDec"), std::string::npos);

    // 1 epoch line and four lines for each of clones 0 to 3.
    const std::vector<std::string> lines = CrLfLines(ReadFileBytes(dir + "/out.KRN"));
    ASSERT_EQ(lines.size(), 17u);
    // Epoch 2400000.5 + 53787.596517922 = 2453788.096517922: fifteen digits,
    // the sixteenth (2) rounds down.
    EXPECT_EQ(lines[0], "-2453788.09651792 ");
    EXPECT_EQ(lines[1], "0  0   10.853 0  out0      009900");
    EXPECT_EQ(lines[4], "0  0  0  0.111262");
    for (int k = 1; k <= 3; ++k) {
        const std::string& designation = lines[static_cast<std::size_t>(1 + 4 * k)];
        EXPECT_EQ(designation.substr(0, 21), "0  0   10.853 0  out" + std::to_string(k));
        EXPECT_EQ(designation.size(), 33u);
        EXPECT_EQ(lines[static_cast<std::size_t>(2 + 4 * k)].size(), 72u);
        EXPECT_EQ(lines[static_cast<std::size_t>(3 + 4 * k)].size(), 76u);
        EXPECT_EQ(lines[static_cast<std::size_t>(3 + 4 * k)].substr(72), "0  0");
    }
    // The scratch files stay behind.
    EXPECT_TRUE(Exists("COVAR.DAT"));
    EXPECT_TRUE(Exists("NORMAL.DAT"));
}

TEST_F(RunTest, FixedClockGivesTheSameFileTwice) {
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("2015RN35.eq0"));
    // Both names share the prefix "run", so the files must be identical.
    ASSERT_EQ(Run("2015RN35.eq0\nrunA\n50\n", kFixedClockExe).exitStatus, 0);
    ASSERT_EQ(Run("2015RN35.eq0\nrunB\n50\n", kFixedClockExe).exitStatus, 0);
    const std::string first = ReadFileBytes(dir + "/runA.KRN");
    EXPECT_EQ(CrLfLines(first).size(), 1u + 4u * 51u);
    EXPECT_EQ(first, ReadFileBytes(dir + "/runB.KRN"));
}

TEST_F(RunTest, CountsBeyondTheRangeSaturate) {
    // A negative count, however large, writes the epoch line only; a count
    // above 2147483647 runs as the largest count, here until the file-size
    // limit stops it (never wrapped modulo 2^32 into a small or negative
    // count).
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("219071.eq1"));
    constexpr long kLimit = 64L << 10;
    struct Case {
        const char* count;
        bool epochOnly;  // else the loop runs into the limit
    };
    const Case cases[] = {{"-1", true},          {"-3e9", true},       {"-1e10", true},
                          {"-4294967295", true}, {"3e9", false},       {"4294967301", false},
                          {"1e10", false},       {"2147483648", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::filesystem::remove(dir + "/out.KRN");
        const ProcessResult run = Run(std::string("219071.eq1\nout\n") + c.count + "\n", kExe, kLimit);
        EXPECT_EQ(run.signal, 0);
        const std::string written = ReadFileBytes(dir + "/out.KRN");
        if (c.epochOnly) {
            EXPECT_EQ(run.exitStatus, 0) << run.output;
            // Epoch 2400000.5 + 57400 = 2457400.5.
            EXPECT_EQ(written, "-2457400.5 \r\n");
            EXPECT_NE(run.output.find("File out.KRN written to "), std::string::npos) << run.output;
        } else {
            EXPECT_EQ(run.exitStatus, 1) << run.output;
            EXPECT_EQ(written.size(), static_cast<std::size_t>(kLimit));
            EXPECT_NE(run.output.find(std::string("Cannot write out.KRN: ") + std::strerror(EFBIG)),
                      std::string::npos)
                << run.output;
        }
    }
}

TEST_F(RunTest, EndsWithoutACloneFileExitWithStatus1) {
    // A covariance whose first diagonal entry is negative cannot be
    // factored; the normal matrix is the identity.
    OrbitFixture fixture;
    fixture.covariance = MakeParamMatrix(6);
    fixture.normal = MakeParamMatrix(6);
    for (std::int32_t i = 1; i <= 6; ++i) {
        fixture.covariance(i, i) = 1.0L;
        fixture.normal(i, i) = 1.0L;
    }
    fixture.covariance(1, 1) = -1.0L;
    WriteFileBytes(dir + "/bad.eq0", FixedLayoutOrbitFile(fixture));

    struct Case {
        const char* what;
        std::string input;
        std::string message;  // shown once, texts as they always were
    };
    const Case cases[] = {
        {"three names not found", "a\nb\nc\nd\n", "\nFile not found! \n\n"},
        {"covariance that cannot be factored", "bad.eq0\nout\n5\n",
         "CholDec Failes!\nSomething wrong in the input file! Program terminated.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult run = Run(c.input);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, 1) << run.output;
        EXPECT_GE(Count(run.output, c.message), 1u) << run.output;
        EXPECT_EQ(run.output.find("Press a key"), std::string::npos);
        EXPECT_EQ(run.output.find("written to"), std::string::npos);
        EXPECT_FALSE(Exists("out.KRN"));
    }
}

TEST_F(RunTest, ThreeMissingNamesAskNoMore) {
    const ProcessResult run = Run("a\nb\nc\nd\n");
    EXPECT_EQ(Count(run.output, "Elements and covariances Filename ? "), 3u);
    EXPECT_EQ(Count(run.output, "\nFile not found! \n\n"), 3u);
    EXPECT_EQ(run.output.find("Output KRN"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(RunTest, SecondAttemptFindsTheFile) {
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    const ProcessResult run = Run("nothing.eq0\n433.eq0\nok\n0\n");
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(Count(run.output, "File not found! "), 1u);
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir + "/ok.KRN")).size(), 5u);
}

TEST_F(RunTest, DirectoryCountsAsExistingButIsNotRead) {
    // The name passes the existence check; the open after the questions
    // refuses it, before any scratch file is written.
    std::filesystem::create_directory(dir + "/sub");
    const ProcessResult run = Run("sub\nout\n5\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output.find("File not found!"), std::string::npos);
    EXPECT_TRUE(run.output.ends_with("Number of Clones ? 5\n\nCannot read sub: not a regular file\n")) << run.output;
    EXPECT_FALSE(Exists("out.KRN"));
    EXPECT_FALSE(Exists("COVAR.DAT"));
}

TEST_F(RunTest, MissingDirectoryInCloneFileNameIsReported) {
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    const ProcessResult run = Run("433.eq0\nnodir/out\n2\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.output.find(std::string("Cannot write nodir/out.KRN: ") + std::strerror(ENOENT)),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("written to"), std::string::npos);
    // The key wait, then a line end.
    EXPECT_TRUE(run.output.ends_with("\n Press a key to terminate...\n")) << run.output;
}

TEST_F(RunTest, WrittenToNamesTheDirectoryThatHoldsTheCloneFile) {
    // The typed name's directory part, resolved against the current
    // directory: absolute, without "." or ".." parts; the file's own name
    // as stored.
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    const std::string here = std::filesystem::canonical(dir).string();
    const std::string base = std::filesystem::path(here).filename().string();
    std::filesystem::create_directories(dir + "/adir/sub");
    struct Case {
        std::string name;      // as typed
        std::string shown;     // after "File "
        std::string written;   // the file, relative to dir
    };
    const std::vector<Case> cases = {
        {"adir/y", "y.KRN written to " + here + "/adir", "adir/y.KRN"},
        {"adir/./sub/../y", "y.KRN written to " + here + "/adir", "adir/y.KRN"},
        {"../" + base + "/adir/sub/z", "z.KRN written to " + here + "/adir/sub", "adir/sub/z.KRN"},
        {here + "/adir/w", "w.KRN written to " + here + "/adir", "adir/w.KRN"},
        {"./top", "top.KRN written to " + here, "top.KRN"},
        {"top2", "top2.KRN written to " + here, "top2.KRN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = Run("433.eq0\n" + c.name + "\n1\n");
        EXPECT_EQ(run.exitStatus, 0) << run.output;
        EXPECT_NE(run.output.find("\nFile " + c.shown + "\n Press a key"), std::string::npos) << run.output;
        EXPECT_TRUE(Exists(c.written));
    }
}

TEST_F(RunTest, FileSizeLimitIsReportedLikeAFullDisk) {
    // Under a file-size limit a write past it fails ("File too large")
    // instead of the process being killed by SIGXFSZ: the file is named
    // with the reason and never reported as written.  The child starts
    // with SIGXFSZ at its default action, as from a shell.
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    struct Case {
        long limit;
        const char* file;  // the file that cannot be written
        bool keyWait;      // the clone file's failure waits for a key
    };
    // Each scratch file takes 490 bytes; 100 clones take some 25000.
    const Case cases[] = {{4000, "out.KRN", true}, {100, "COVAR.DAT", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(dir + "/out.KRN");
        const ProcessResult run = Run("433.eq0\nout\n100\n", kExe, c.limit);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.output.find(std::string("Cannot write ") + c.file + ": " + std::strerror(EFBIG) + "\n"),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("written to"), std::string::npos);
        EXPECT_EQ(run.output.find(" Press a key to terminate...") != std::string::npos, c.keyWait);
    }
}

TEST_F(RunTest, UnwritableScratchFileIsNamed) {
    ASSERT_NO_FATAL_FAILURE(CopyOrbit("433.eq0"));
    std::filesystem::create_directory(dir + "/COVAR.DAT");
    const ProcessResult run = Run("433.eq0\nout\n2\n");
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.output.find("Cannot write COVAR.DAT: "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("CholDec"), std::string::npos);
    EXPECT_EQ(run.output.find("Press a key"), std::string::npos);
    EXPECT_FALSE(Exists("out.KRN"));
}

}  // namespace
