// A clone file that cannot fit its file system is refused before anything
// is written, and an existing file of that name is left as it was.
#include <sys/statvfs.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_process.hpp"

namespace {

// The bytes free to the user on the file system that holds dir.
void FreeBytes(const std::string& dir, unsigned long long& room) {
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir.c_str(), &fs), 0);
    room = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

TEST(CloneFileRoom, TooLargeACountIsRefusedBeforeWriting) {
    const std::string dir = MakeTempDirectory();
    std::filesystem::copy_file(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits/433.eq0",
                               dir + "/433.eq0");
    WriteFileBytes(dir + "/big.KRN", "kept\r\n");

    // 2^31 clones of a six-parameter orbit take at least 2^31 * 203 bytes,
    // about 406 GiB (and the existing file's 6 bytes count as room).
    unsigned long long room = 0;
    ASSERT_NO_FATAL_FAILURE(FreeBytes(dir, room));
    if (room > (2147483648ull * 203)) {
        RemoveTree(dir);
        GTEST_SKIP() << "the temporary folder's file system has room for 2^31 clones";
    }

    ProcessOptions options;
    options.directory = dir;
    options.input = "433.eq0\nbig\n2147483647\n";
    const ProcessResult run = RunWithoutTerminal(ORBCLONE_EXE, options);
    const std::string output = FoldLineEnds(run.output);

    EXPECT_EQ(run.exitStatus, 1);
    const std::string::size_type at = output.find("Cannot write big.KRN: needs at least ");
    ASSERT_NE(at, std::string::npos) << output;
    const std::string line = output.substr(at, output.find('\n', at) - at);
    EXPECT_NE(line.find(" GiB, "), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 5), " free") << line;
    EXPECT_EQ(output.find("File "), std::string::npos) << output;
    EXPECT_EQ(ReadFileBytes(dir + "/big.KRN"), "kept\r\n");
    RemoveTree(dir);
}

// With only the tables asked for, the room check weighs the tables and
// names them, not a clone file that is never written: 2^31 Cartesian
// rows take more than 2^31 * 41 bytes, 82 GiB (ObjID "big_" and nine or
// ten digits for most, ",CART", six numbers of two bytes at least, ","
// and the epoch's 15, the line end).
TEST(CloneFileRoom, TablesTooLargeAreRefusedByTheirOwnNames) {
    const std::string dir = MakeTempDirectory();
    std::filesystem::copy_file(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits/433.eq0",
                               dir + "/433.eq0");
    unsigned long long room = 0;
    ASSERT_NO_FATAL_FAILURE(FreeBytes(dir, room));
    if (room > (2147483648ull * 41)) {
        RemoveTree(dir);
        GTEST_SKIP() << "the temporary folder's file system has room for 2^31 table rows";
    }
    const struct {
        std::vector<std::string> args;
        std::string named;  // the start of standard error
    } cases[] = {
        {{"--seed", "1", "--format", "cart", "433.eq0", "big", "2147483647"}, "Cannot write big.cart.csv: needs at least "},
        {{"--catalogue", "--seed", "1", "--format", "cart", "433.eq0", "out", "2147483647"},
         "433.eq0: record 1 (433): Cannot write out/catalogue-1-of-1.cart.csv: needs at least "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> argv = {ORBCLONE_EXE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ProcessOptions options;
        options.directory = dir;
        options.captureError = true;
        const ProcessResult run = RunCommandWithoutTerminal(argv, options);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_TRUE(run.error.starts_with(c.named)) << run.error;
        EXPECT_EQ(run.error.find(".KRN"), std::string::npos) << run.error;
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/big.cart.csv"));
    RemoveTree(dir);
}

// A catalogue record of a widened cloud has its own companion, whose room
// is weighed before the shard's tables: 2^31 rows take more than
// 2^31 * 25 bytes, 50 GiB ("433_" and nine or ten digits for most, H's
// six, ",0" for d2, the code's seven, two weights of two bytes at least,
// the line end).
TEST(CloneFileRoom, ARecordsCompanionTooLargeIsRefusedByItsName) {
    const std::string dir = MakeTempDirectory();
    std::filesystem::copy_file(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits/433.eq0", dir + "/433.eq0");
    unsigned long long room = 0;
    ASSERT_NO_FATAL_FAILURE(FreeBytes(dir, room));
    if (room > (2147483648ull * 25)) {
        RemoveTree(dir);
        GTEST_SKIP() << "the temporary folder's file system has room for 2^31 companion rows";
    }
    ProcessOptions options;
    options.directory = dir;
    options.captureError = true;
    const ProcessResult run = RunCommandWithoutTerminal(
        {ORBCLONE_EXE, "--catalogue", "--seed", "1", "--widen", "2", "--format", "cart", "433.eq0", "out", "2147483647"},
        options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(run.error.starts_with("433.eq0: record 1 (433): Cannot write out/433.clones.csv: needs at least "))
        << run.error;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out/433.clones.csv"));
    RemoveTree(dir);
}

}  // namespace
