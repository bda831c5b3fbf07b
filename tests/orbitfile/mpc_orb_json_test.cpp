// The MPC's mpc_orb.json: the real sample's blocks read, each with its
// covariance from the slot grid, and broken files refused with reasons.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "orbitfile/orbit_file.hpp"
#include "orbitfile/orbit_reading.hpp"

namespace {

// Reads one real sample through ReadOrbitFile in two ways. The first test takes the file as it
// stands and compares elements, extra coefficient and covariance with the numbers written in it.
// The second makes a changed copy in memory for each case, writes it as broken.json and compares
// the start of the failure text, so the sample itself stays unchanged.
const std::string kDir = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits-services/";

using MpcOrbJsonTest = OrbitScratchTest;

// 2012 HN13: CAR and COM with yarkovski; COM is the default.  Expected
// values are the file's texts (peri_time as MJD + 2400000.5).
TEST_F(MpcOrbJsonTest, ReadsEveryBlockAndDefaultsToCom) {
    const Result<OrbitRead> read = ReadOrbitFile(kDir + "2012HN13_mpcorb_yarkovski.json");
    ASSERT_EQ(read.failure, "");
    const OrbitRead& value = read.value;
    EXPECT_EQ(value.origin.format, "mpc_orb.json");
    EXPECT_EQ(value.origin.block, "COM");
    EXPECT_EQ(value.origin.timeScale, "TDT");
    // Must stop the test on a wrong count, since blocks[0] and blocks[1] are indexed below.
    ASSERT_EQ(value.blocks.size(), 2u);
    EXPECT_EQ(value.blocks[0].label, "CAR");
    EXPECT_EQ(value.blocks[1].label, "COM");

    const NominalOrbit& com = value.orbit;
    EXPECT_EQ(com.set, ElementSet::kCometary);
    EXPECT_EQ(com.n, 7);
    EXPECT_EQ(com.epoch, 2460000.5L);
    ExpectValue(com.fit[0], 0.974691034818114L, "q");
    ExpectValue(com.fit[2], 4.0744770505197L, "i");
    // Compared exactly, so the reader must arrive at the same rounded sum, about
    // 2459765.8930151203.
    EXPECT_EQ(com.fit[5], 59765.3930151203L + 2400000.5L);
    // fit is indexed from 0, but the extra arrays go by parameter number from 1: six elements come
    // first, so the first extra coefficient is 7.
    EXPECT_EQ(com.extraName[7], "yarkovski");
    EXPECT_EQ(com.extraPlace[7], 0);  // its unit unknown: no place on the line
    ExpectValue(com.extraNominal[7], -0.00118541929703336L, "yarkovski");
    EXPECT_EQ(com.H, 22.958L);
    EXPECT_EQ(com.designation, "2012 HN13");
    // The slots: cov06 is (q, yarkovski), cov66 the yarkovski variance.
    ExpectValue(value.covariance(1, 7), -6.657790672964452e-13L, "cov06");
    // The mirrored entry must be equal to the last bit, whichever triangle a caller reads.
    EXPECT_EQ(value.covariance(7, 1), value.covariance(1, 7));
    ExpectValue(value.covariance(7, 7), 2.471883155510798e-08L, "cov66");

    const OrbitBlock& car = value.blocks[0];
    EXPECT_EQ(car.orbit.set, ElementSet::kCartesian);
    ExpectValue(car.orbit.fit[0], 0.4006372547037L, "x");
    ExpectValue(car.orbit.fit[5], -0.000349929761438411L, "vz");
    // Slot digits count from 0 and the matrix from 1, so cov12 is row 2, column 3: y with z.
    ExpectValue(car.covariance(2, 3), -1.564192884589868e-16L, "cov12");
    EXPECT_EQ(car.normal.n, 7);
}

TEST_F(MpcOrbJsonTest, BrokenFilesSayWhy) {
    const std::string good = ReadBytes(kDir + "2012HN13_mpcorb_yarkovski.json");
    ASSERT_FALSE(good.empty());
    // Each call edits a fresh copy, so changes never add up. Only the first occurrence is
    // replaced, which is why the block reasons below name CAR and not COM.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        // EXPECT, because ASSERT cannot be used in a lambda that returns a value. A missed text
        // returns the good file, whose empty failure then fails its case below too.
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const struct {
        const char* what;
        std::string text;
        std::string reason;
    } cases[] = {
        {"truncated", good.substr(0, 4000), "its JSON ends early"},
        {"a slot missing", replaced("\"cov01\"", "\"cov1x\""), "CAR.covariance.cov01 is missing"},
        {"a slot beyond n", replaced("\"cov07\": null", "\"cov07\": 0.5"),
         "CAR.covariance.cov07 holds a value beyond the block's 7 coefficients"},
        {"a string", replaced("\"cov11\": 5.03668761017684e-16", "\"cov11\": \"5.0366876101x684e-16\""),
         "CAR.covariance.cov11 holds \"5.0366876101x684e-16\", not a number"},
        {"null within n", replaced("\"cov11\": 5.03668761017684e-16", "\"cov11\": null"),
         "CAR.covariance.cov11 is null"},
        {"wrong element", replaced("\"vx\",", "\"xdot\","),
         "CAR.coefficient_names gives \"xdot\" as element 4: a CAR block's six are x, y, z, vx, vy, vz"},
        {"negative variance", replaced("\"cov00\": 1.997477090137337e-14", "\"cov00\": -1.997477090137337e-14"),
         "CAR.covariance gives the variance of x as -1.997477090137337e-14, not above 0"},
        {"epoch as JD", replaced("\"timeform\": \"MJD\"", "\"timeform\": \"JD\""),
         "epoch_data.timeform is \"JD\": orbclone reads an epoch given as MJD"},
        {"equatorial", replaced("\"refsys\": \"Ecliptic\"", "\"refsys\": \"Equatorial\""),
         "system_data.refsys is \"Equatorial\": orbclone reads elements referred to the ecliptic"},
    };
    for (const auto& c : cases) {
        WriteBytes("broken.json", c.text);
        const Result<OrbitRead> read = ReadOrbitFile("broken.json");
        const std::string want = "Cannot read broken.json: " + c.reason;
        // Only the beginning is compared, so a reason may stop before the message does. substr
        // clamps its length, so a shorter or empty failure is a mismatch, not an exception.
        EXPECT_EQ(read.failure.substr(0, want.size()), want) << c.what << "\n" << read.failure;
    }
}

}  // namespace
