// NEOCC's Keplerian orbit files: told by their content, read by their
// labels with the "!" lines passed over, their COR block checked against
// their COV block, and read alike whole or as a record of the stream.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitfile/orbit_file.hpp"
#include "orbitfile/record_stream.hpp"
#include "support/scratch_test.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kServices = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits-services/";

using NeoccOrbitFileTest = ScratchDirectoryTest;

// text with its one occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    EXPECT_EQ(text.find(from, at + 1), std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// |got / want - 1|.
Real RelativeOff(Real got, Real want) {
    return std::fabs(got / want - 1.0L);
}

// Both samples, copied under a name that says nothing of their format:
// every number the reader takes, as the files give them.
TEST_F(NeoccOrbitFileTest, TheSamplesAreReadAsKeplerianOrbits) {
    struct Case {
        std::string file;
        std::string designation;
        SixElements fit;
        Real H;
        std::int32_t n;
        Real c11, c66, c16;  // covariance entries of a, M and (a, M)
    };
    const Case cases[] = {
        {"99942.ke1", "99942",
         {9.2238031994461067E-01L, 1.9116633443039491E-01L, 3.3409585628721L, 203.8996389609976L,
          126.6728440132719L, 3.1280546650423054E+02L},
         18.893L, 7, 1.872450948593285E-20L, 8.768289754108334E-13L, 8.886083073964168E-17L},
        {"2023BU.ke1", "2023BU",
         {1.1065377598995945E+00L, 1.1033785949922163E-01L, 3.7319281364199L, 125.1107532823364L,
          356.0855117128673L, 1.5555475576291448E+02L},
         29.699L, 6, 6.243715410885363E-15L, 9.562852490400386E-09L, -7.647098955581235E-12L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFileBytes("orbit.txt", ReadFileBytes(kServices + c.file));
        const Result<OrbitRead> read = ReadOrbitFile("orbit.txt", false);
        ASSERT_EQ(read.failure, "");
        const OrbitRead& got = read.value;
        EXPECT_EQ(got.origin.format, "NEOCC");
        EXPECT_EQ(got.origin.timeScale, "TDT");
        EXPECT_EQ(got.orbit.designation, c.designation);
        EXPECT_EQ(got.orbit.set, ElementSet::kKeplerian);
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(got.orbit.fit[k], c.fit[k]) << k;
        }
        EXPECT_EQ(got.orbit.epoch, 2461000.5L);
        EXPECT_EQ(got.orbit.H, c.H);
        EXPECT_EQ(got.orbit.n, c.n);
        EXPECT_TRUE(got.faults.empty());
        ASSERT_EQ(got.covariance.n, c.n);
        // The number parser rounds 10^-20 and its like a few units of
        // the last place off the nearest.
        EXPECT_LE(RelativeOff(got.covariance(1, 1), c.c11), 1e-18L);
        EXPECT_LE(RelativeOff(got.covariance(6, 6), c.c66), 1e-18L);
        EXPECT_LE(RelativeOff(got.covariance(1, 6), c.c16), 1e-18L);
        EXPECT_EQ(got.covariance(6, 1), got.covariance(1, 6));
        EXPECT_EQ(got.normal.n, c.n);  // the covariance's inverse: the file holds none
        // The KEP line and the four after it.
        ASSERT_EQ(got.echo.size(), 5u);
        EXPECT_TRUE(got.echo[0].starts_with(" KEP   "));
    }
}

// 99942 fits A2: parameter 7 is named by its number in the LSP list
// ("LSP 1 2 7 2": the second dynamical parameter) and placed by it, with
// the NGR line's value; a file that lists 4 names DT.
TEST_F(NeoccOrbitFileTest, FittedDynamicalParametersAreNamedByTheirNumber) {
    const std::string apophis = ReadFileBytes(kServices + "99942.ke1");
    struct Case {
        std::string lsp;  // the LSP line
        std::string name;
        std::int32_t place;
        Real nominal;
    };
    const Case cases[] = {
        {" LSP   1  2    7    2", "A2", 2, -2.90010329254113E-04L},
        {" LSP   1  2    7    1", "A1", 1, 0.0L},
        {" LSP   1  2    7    4", "DT", 4, 0.0L},
        {" LSP   1  2    7    5", "param7", 0, 0.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lsp);
        WriteFileBytes("apophis", Replaced(apophis, " LSP   1  2    7    2", c.lsp));
        const Result<OrbitRead> read = ReadOrbitFile("apophis", false);
        ASSERT_EQ(read.failure, "");
        EXPECT_EQ(read.value.orbit.extraName[7], c.name);
        EXPECT_EQ(read.value.orbit.extraPlace[7], c.place);
        EXPECT_EQ(read.value.orbit.extraNominal[7], c.nominal);
        EXPECT_LE(RelativeOff(read.value.covariance(7, 7), 5.397303230031555E-12L), 1e-18L);
    }
}

// Files the reader refuses, each with its reason: a COR block that says
// something else than the COV block (one correlation changed in its
// sixth digit, a sign flipped), a COR block of the wrong size, no COV
// block at all (what a .ke0 without covariance would be), no MJD line.
TEST_F(NeoccOrbitFileTest, AFileWhoseBlocksDisagreeOrLackIsRefused) {
    const std::string apophis = ReadFileBytes(kServices + "99942.ke1");
    std::string noCovariance;
    for (const std::string& line : [&] {
             std::vector<std::string> lines;
             std::size_t at = 0;
             while (at < apophis.size()) {
                 const std::size_t end = apophis.find('\n', at);
                 lines.push_back(apophis.substr(at, end - at + 1));
                 at = end + 1;
             }
             return lines;
         }()) {
        if (!line.starts_with(" COV") && !line.starts_with(" COR")) {
            noCovariance += line;
        }
    }
    struct Case {
        std::string what;
        std::string bytes;
        std::string reason;  // after "Cannot read apophis: "
    };
    const Case cases[] = {
        {"a correlation off in its sixth digit",
         Replaced(apophis, "-6.045099799267188E-01", "-6.045109799267188E-01"),
         "its COR block disagrees with its COV block: the correlation of a and i is -0.6045109799267188, "
         "the COV block gives -0.604509979926719"},
        {"a correlation's sign flipped", Replaced(apophis, " 5.842652965846804E-01", "-5.842652965846804E-01"),
         "its COR block disagrees with its COV block: the correlation of M and A2 is -0.5842652965846804"},
        {"a COR block one number short", Replaced(apophis, " COR   9.999999999999998E-01\n", ""),
         "correlation block (COR) holds 27 numbers, not the upper triangle of an n x n matrix with n >= 7"},
        {"no COV block", noCovariance, "no COV line: an orbit file without a covariance"},
        {"no MJD line", Replaced(apophis, " MJD     61000.000000000 TDT\n", ""), "no MJD line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes("apophis", c.bytes);
        const Result<OrbitRead> read = ReadOrbitFile("apophis", true);
        EXPECT_TRUE(read.failure.starts_with("Cannot read apophis: " + c.reason)) << read.failure;
        EXPECT_FALSE(fs::exists("COVAR.DAT"));
    }
}

// In catalogue mode a Keplerian file is a record like any other: its KEP
// line is its element line, so the stream gives one record, named by its
// name line, and reads it as the whole file is read.
TEST_F(NeoccOrbitFileTest, AKeplerianFileIsOneRecordOfTheStream) {
    const std::string path = kServices + "2023BU.ke1";
    Result<OrbitRecords> open = OpenOrbitRecords(path);
    ASSERT_EQ(open.failure, "");
    std::vector<std::string> lines;
    bool tooLong = false;
    ASSERT_TRUE(NextOrbitRecord(open.value, lines, tooLong));
    EXPECT_FALSE(tooLong);
    EXPECT_EQ(RecordLinesDesignation(lines), "2023BU");
    const Result<OrbitRead> record = ReadOrbitRecord(path, lines, false);
    const Result<OrbitRead> whole = ReadOrbitFile(path, false);
    ASSERT_EQ(record.failure, "");
    EXPECT_EQ(record.value.orbit.set, ElementSet::kKeplerian);
    EXPECT_EQ(record.value.orbit.fit, whole.value.orbit.fit);
    EXPECT_EQ(record.value.covariance.cells, whole.value.covariance.cells);
    EXPECT_FALSE(NextOrbitRecord(open.value, lines, tooLong));
    EXPECT_EQ(ReadNamedOrbitRecord(path, "2023BU", false).failure, "");
}

}  // namespace
