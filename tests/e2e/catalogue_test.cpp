// Keyed runs and catalogues through the real executable: the clone file of
// a --seed run against its golden file.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/run_process.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kExe = ORBCLONE_EXE;
const std::string kTestData = ORBCLONE_TEST_DATA_DIR;

struct CatalogueTest : ::testing::Test {
    std::string dir;  // the test's own directory
    void SetUp() override { dir = MakeTempDirectory(); }
    void TearDown() override { RemoveTree(dir); }

    std::string Path(const std::string& name) const { return dir + "/" + name; }
    void CopyData(const std::string& from, const std::string& to) const {
        fs::create_directories(fs::path(Path(to)).parent_path());
        fs::copy_file(kTestData + "/" + from, Path(to), fs::copy_options::overwrite_existing);
    }
    // The program with arguments, without a terminal, in the test's directory.
    ProcessResult Run(const std::vector<std::string>& args, const std::string& input = {}) const {
        std::vector<std::string> argv = {kExe};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunCommandWithoutTerminal(argv, {.directory = dir, .input = input, .captureError = true});
    }
};

// golden/433-seed-5.KRN was written by this program, built from the commit
// that brought in the keyed generator, after its known-answer test of
// Philox4x32-10 and the clone tests passed, with
//     orbclone --seed 5 433.eq0 433 20
// in a folder holding tests/data/orbits/433.eq0.  It pins the keyed
// stream of the designation "433" under seed 5 through the Gaussian
// source, the offsets, the distance code and the conversion.  Never
// regenerate it to make a failing change pass.
TEST_F(CatalogueTest, ASeedRunWritesTheGoldenFile) {
    CopyData("orbits/433.eq0", "433.eq0");
    const ProcessResult run = Run({"--seed", "5", "433.eq0", "433", "20"});
    ASSERT_EQ(run.exitStatus, 0) << run.error;
    EXPECT_TRUE(ReadFileBytes(Path("433.KRN")) == ReadFileBytes(kTestData + "/golden/433-seed-5.KRN"));
}

TEST_F(CatalogueTest, RecordPicksTheNamedRecordOfAFileOfSeveral) {
    CopyData("orbits-labelled/three-records.oel", "three.oel");
    // Each record by its name: the clone file's epoch line is the record's
    // (MJD 57300, 57400, 57500), and the echo starts with its EQU line.
    const std::vector<std::string> names = {"2015TF202", "2015TF202_2=K15T02Z", "2015TF202_3=K15T02Z"};
    const std::vector<std::string> epochs = {"-2457300.5 \r\n", "-2457400.5 \r\n", "-2457500.5 \r\n"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const ProcessResult run = Run({"--record", names[i], "three.oel", "s", "2"});
        ASSERT_EQ(run.exitStatus, 0) << run.error;
        EXPECT_TRUE(ReadFileBytes(Path("s.KRN")).starts_with(epochs[i]));
        EXPECT_TRUE(run.output.starts_with(" EQU   1.7" + std::to_string(i)));
    }
    // An unknown name: the file and the designations it holds, status 1,
    // no clone file.
    fs::remove(Path("s.KRN"));
    const ProcessResult unknown = Run({"--record", "2015TF203", "three.oel", "s", "2"});
    EXPECT_EQ(unknown.exitStatus, 1);
    EXPECT_EQ(unknown.error,
              "Cannot read three.oel: no record 2015TF203; it holds 2015TF202, 2015TF202_2=K15T02Z, "
              "2015TF202_3=K15T02Z\n");
    EXPECT_FALSE(fs::exists(Path("s.KRN")));
}

}  // namespace
