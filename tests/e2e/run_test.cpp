// The whole program, run as a child process without a terminal: the
// dialog comes from standard input, console text goes to standard output.
// Only what needs a process of its own is here: the exit status of the
// program as a whole, file-size limits, and repeatable clones (the uniform
// source is seeded once a process).  The dialog, the files and the
// messages of each way a run ends are tests/run/run_flow_test.cpp's.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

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
    // above 2147483647 runs as the largest count (never wrapped modulo 2^32
    // into a small or negative count): refused for want of room, or where
    // the disk is that large, stopped by the file-size limit.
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
        } else if (run.output.find("needs at least") != std::string::npos) {
            // 2^31 records of this orbit take at least 13 + 2^31 * 205 bytes
            // and the 20363725370 digits of their indices: 428.96 GiB,
            // refused before the file is opened where the disk is smaller.
            EXPECT_EQ(run.exitStatus, 1) << run.output;
            EXPECT_NE(run.output.find("Cannot write out.KRN: needs at least 429.0 GiB, "),
                      std::string::npos)
                << run.output;
            EXPECT_FALSE(std::filesystem::exists(dir + "/out.KRN"));
        } else {
            EXPECT_EQ(run.exitStatus, 1) << run.output;
            EXPECT_LE(written.size(), static_cast<std::size_t>(kLimit));
            EXPECT_GT(WholeRecordCount(written), 0);
            EXPECT_NE(run.output.find(std::string("Cannot write out.KRN: ") + std::strerror(EFBIG)),
                      std::string::npos)
                << run.output;
        }
    }
}

TEST_F(RunTest, ThreeMissingNamesEndWithStatus1) {
    const ProcessResult run = Run("a\nb\nc\nd\n");
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(Count(run.output, "Elements and covariances Filename ? "), 3u);
    EXPECT_EQ(Count(run.output, "\nFile not found! \n\n"), 3u);
    EXPECT_EQ(run.output.find("Output KRN"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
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
        EXPECT_NE(run.output.find(std::string("Cannot write ") + c.file + ": " + std::strerror(EFBIG)),
                  std::string::npos)
            << run.output;
        EXPECT_EQ(run.output.find("written to"), std::string::npos);
        EXPECT_EQ(run.output.find(" Press a key to terminate...") != std::string::npos, c.keyWait);
    }
}

}  // namespace
