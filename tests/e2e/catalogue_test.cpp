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

}  // namespace
