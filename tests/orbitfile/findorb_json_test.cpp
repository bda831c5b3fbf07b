// Find_Orb's covar.json: told by its members whatever its name, read with
// every number from its own text, and each fault of a broken file named.
#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "orbitfile/orbit_file.hpp"
#include "support/scratch_test.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits-services/covar.json";

using FindOrbJsonTest = ScratchDirectoryTest;

// |got / want - 1|.
Real RelativeOff(Real got, Real want) {
    return std::fabs(got / want - 1.0L);
}

// text with its one occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The sample under a name of another format: a Cartesian orbit of six
// parameters in TT, its numbers those of the file's texts, and no scratch
// file (it has no lines of matrices).
TEST_F(FindOrbJsonTest, TheSampleIsReadAsACartesianOrbit) {
    fs::copy_file(kSample, "orbit.eq0");
    const Result<OrbitRead> read = ReadOrbitFile("orbit.eq0", true);
    ASSERT_EQ(read.failure, "");
    const OrbitRead& got = read.value;
    EXPECT_EQ(got.origin.format, "Find_Orb covar.json");
    EXPECT_EQ(got.origin.timeScale, "TT");
    EXPECT_EQ(got.origin.frame, "heliocentric ecliptic J2000");
    EXPECT_EQ(got.orbit.set, ElementSet::kCartesian);
    const SixElements state = {1.68974064566146742L,    0.650169428520667614L, -0.00202707555933751005L,
                               -0.0114750561928038571L, 0.00864577773850499706L, 3.57078337832880674e-05L};
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_LE(RelativeOff(got.orbit.fit[k], state[k]), 1e-18L) << k;
    }
    EXPECT_EQ(got.orbit.epoch, 2450750.538486L);
    EXPECT_EQ(got.orbit.n, 6);
    ASSERT_EQ(got.covariance.n, 6);
    EXPECT_LE(RelativeOff(got.covariance(1, 1), 2.37923429685e-07L), 1e-18L);
    EXPECT_LE(RelativeOff(got.covariance(6, 6), 2.18811110535e-15L), 1e-18L);
    EXPECT_LE(RelativeOff(got.covariance(1, 6), 4.94870272461e-12L), 1e-18L);
    EXPECT_EQ(got.covariance(6, 1), got.covariance(1, 6));
    EXPECT_EQ(got.normal.n, 6);
    EXPECT_FALSE(fs::exists("COVAR.DAT"));
    EXPECT_FALSE(fs::exists("NORMAL.DAT"));
}

// Parameters 7 to 10 are named by their slot and placed nowhere (the file
// names none); their nominal values come after the state when it has n.
TEST_F(FindOrbJsonTest, SlotsAfterTheStateAreNamedByTheirPlace) {
    std::string rows;
    for (int r = 0; r < 7; ++r) {
        rows += r == 0 ? "[" : ",[";
        for (int c = 0; c < 7; ++c) {
            rows += std::string(c == 0 ? "" : ",") + (r == c ? "1e-12" : "0");
        }
        rows += "]";
    }
    WriteFileBytes("seven.json", "{\"covar\": [" + rows + "], \"state_vect\": [1.5, 0, 0, 0, 0.014, 0, 2.5e-3], "
                                 "\"epoch\": 2460000.5}");
    const Result<OrbitRead> read = ReadOrbitFile("seven.json", false);
    ASSERT_EQ(read.failure, "");
    EXPECT_EQ(read.value.orbit.n, 7);
    EXPECT_EQ(read.value.orbit.extraName[7], "param7");
    EXPECT_EQ(read.value.orbit.extraPlace[7], 0);
    EXPECT_EQ(read.value.orbit.extraNominal[7], 2.5e-3L);
    EXPECT_LE(RelativeOff(read.value.covariance(7, 7), 1e-12L), 1e-18L);
}

// Each fault of a covar.json, with its reason.
TEST_F(FindOrbJsonTest, ABrokenFileIsRefusedWithItsReason) {
    const std::string sample = ReadFileBytes(kSample);
    const std::string first = "[2.37923429685e-07, 1.91722645146e-08,";
    struct Case {
        std::string what;
        std::string bytes;
        std::string reason;  // after "Cannot read c.json: "
    };
    const Case cases[] = {
        {"truncated", sample.substr(0, sample.find("\"state_vect\"")),
         "its JSON ends early, at line 8 (a truncated file?)"},
        {"no covariance", Replaced(sample, "\"covar\"", "\"covariance\""),
         "it has no \"covar\" member: a covar.json without its covariance"},
        {"a string of no number", Replaced(sample, first, "[2.37923429685e-07, \"big\","),
         "covar[0][1] holds \"big\", not a number"},
        {"NaN as a string", Replaced(sample, first, "[2.37923429685e-07, \"NaN\","),
         "covar[0][1] holds \"NaN\", which is no finite number"},
        {"not symmetric", Replaced(sample, first, "[2.37923429685e-07, 1.91732645146e-08,"),
         "its \"covar\" is not symmetric: covar[1][0] is 1.91722645146e-08, covar[0][1] is 1.91732645146e-08"},
        {"a short row", Replaced(sample, first, "[1.91722645146e-08,"),
         "row 0 of its \"covar\" does not hold 6 numbers, as the 6 rows do"},
        {"a short state", Replaced(sample, "1.68974064566146742,", ""),
         "its \"state_vect\" holds no 6 numbers (nor 6)"},
        {"no state", Replaced(sample, "\"state_vect\"", "\"state\""),
         "it has no \"state_vect\" member: a covar.json without its state"},
        {"no epoch", Replaced(sample, "\"epoch\"", "\"when\""), "epoch is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove("COVAR.DAT");
        WriteFileBytes("c.json", c.bytes);
        EXPECT_EQ(ReadOrbitFile("c.json", true).failure, "Cannot read c.json: " + c.reason);
        EXPECT_FALSE(fs::exists("COVAR.DAT"));
    }
}

}  // namespace
