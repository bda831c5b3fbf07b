// --block on an mpc_orb.json whose KEP block's covariance is a byte copy
// of its COM block's (as in a real broken file): a run, --check and a
// catalogue that ask for KEP are refused with the reason before anything
// of the orbit is written; a block the file lacks is named with those it
// holds.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/program_run_test.hpp"

namespace {

namespace fs = std::filesystem;

using BlockTest = ProgramRunTest;

const std::string kDisagrees =
    "Cannot read orbit.json: its KEP block disagrees: the KEP block's covariance differs from the CAR block's moved "
    "to KEP elements: (";

TEST_F(BlockTest, ABlockThatDisagreesIsRefusedInEveryMode) {
    Copy("orbits-services/2012HN13_kep_copied.json", "orbit.json");
    const Outcome run = Run({"--seed", "3", "--format", "krn,cart,com", "--block", "KEP", "orbit.json", "out", "4"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind(kDisagrees, 0), 0u) << run.err;
    EXPECT_EQ(run.err.find("CholDec"), std::string::npos);
    for (const char* name : {"out.KRN", "out.cart.csv", "out.com.csv", "out.json", "COVAR.DAT"}) {
        EXPECT_FALSE(fs::exists(Path(name))) << name;
    }
    const Outcome check = Run({"--check", "--block", "KEP", "orbit.json", "any.KRN"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.err.rfind(kDisagrees, 0), 0u) << check.err;
    // In catalogue mode the record fails alone, with the same reason.
    const Outcome catalogue = Run({"--catalogue", "--seed", "3", "--block", "KEP", "orbit.json", "cat", "4"});
    EXPECT_EQ(catalogue.status, 1);
    EXPECT_NE(catalogue.err.find("orbit.json: record 1 (2012 HN13): " + kDisagrees), std::string::npos)
        << catalogue.err;
    EXPECT_FALSE(fs::exists(Path("cat/2012 HN13.KRN")));
}

TEST_F(BlockTest, ABlockTheFileLacksIsNamed) {
    Copy("orbits-services/2012HN13_mpcorb_yarkovski.json", "orbit.json");
    const Outcome run = Run({"--seed", "3", "--block", "KEP", "orbit.json", "out", "4"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot read orbit.json: it holds no KEP block (it holds CAR, COM)\n");
    EXPECT_FALSE(fs::exists(Path("out.KRN")));
}

}  // namespace
