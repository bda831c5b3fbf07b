// One reader per layout: the layout told once from the lines, each reader
// handing back the same orbit for the same numbers, whether the lines come
// from a file or from a record of the record stream, and the scratch files
// written as the one step after the reader.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitfile/layout_detection.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/orbit_readers.hpp"
#include "orbitfile/record_stream.hpp"
#include "orbitfile/scratch_files.hpp"
#include "orbitfile/orbit_reading.hpp"

namespace {

using Lines = std::vector<std::string>;

// text right-aligned so that it ends in column last (1-based) of line,
// which is padded with blanks up to there.
void PutAt(std::string& line, std::size_t last, const std::string& text) {
    if (line.size() < last) {
        line.resize(last, ' ');
    }
    line.replace(last - text.size(), text.size(), text);
}

// A labelled file whose lines stand at the fixed positions, each header
// field inside its fixed columns and apart from the next by a blank, so
// that the fixed layout and the labels read the same numbers:
// a = 2.5, h = 0.125, k = -0.0625, p = 0.03125, q = -0.015625,
// lambda = 100.25, MJD 59000.5, H = 15.25, n = 6; covariance entry (i, j)
// is 10 i + j, normal entry -(100 i + j).
Lines BothLayouts() {
    std::string equ = " EQU";
    PutAt(equ, 29, "2.5");
    PutAt(equ, 49, "0.125");
    PutAt(equ, 69, "-0.0625");
    PutAt(equ, 90, "0.03125");
    PutAt(equ, 111, "-0.015625");
    PutAt(equ, 129, "100.25");
    std::string mjd = " MJD";
    PutAt(mjd, 24, "59000.5");
    mjd += " TDT";
    std::string mag = " MAG";
    PutAt(mag, 12, "15.25");
    mag += " 0.150";
    Lines lines = {"format  = 'OEF2.0'", "rectype = 'ML'", "refsys  = ECLM J2000",
                   "END_OF_HEADER", "TESTOBJ", "! elements", equ, mjd, mag, "! non-grav",
                   " LSP   0  0    6", "! RMS", "! EIG", "! WEA"};
    // The upper triangles, three entries a line: seven lines each.
    for (const bool covariance : {true, false}) {
        std::string line;
        int onLine = 0;
        for (int i = 1; i <= 6; ++i) {
            for (int j = i; j <= 6; ++j) {
                line += onLine == 0 ? (covariance ? " COV" : " NOR") : "";
                line += "  " + std::to_string(covariance ? 10 * i + j : -(100 * i + j));
                if (++onLine == 3) {
                    lines.push_back(line);
                    line.clear();
                    onLine = 0;
                }
            }
        }
    }
    return lines;
}

// The same lines with one more comment line before the elements: no
// longer at the fixed positions, so read by the labels.
Lines Shifted() {
    Lines lines = BothLayouts();
    lines.insert(lines.begin() + 5, "! one more comment");
    return lines;
}

// The orbit and matrices every reader must give for these lines.
void ExpectTheOrbit(const Result<OrbitRead>& read, const std::string& what) {
    ASSERT_EQ(read.failure, "") << what;
    NominalOrbit want;
    want.a = 2.5L;
    want.h = 0.125L;
    want.k = -0.0625L;
    want.p = 0.03125L;
    want.q = -0.015625L;
    want.lambda = 100.25L;
    want.epoch = 2459001.0L;
    want.H = 15.25L;
    want.n = 6;
    ExpectOrbit(read.value.orbit, want, what);
    EXPECT_EQ(read.value.orbit.designation, "TESTOBJ") << what;
    EXPECT_TRUE(read.value.faults.empty()) << what;
    ASSERT_EQ(read.value.covariance.n, 6) << what;
    ASSERT_EQ(read.value.normal.n, 6) << what;
    for (std::int32_t i = 1; i <= 6; ++i) {
        for (std::int32_t j = 1; j <= 6; ++j) {
            const int r = i < j ? i : j;
            const int c = i < j ? j : i;
            EXPECT_SAME_REAL(read.value.covariance(i, j), static_cast<Real>(10 * r + c), what);
            EXPECT_SAME_REAL(read.value.normal(i, j), -static_cast<Real>(100 * r + c), what);
        }
    }
    const Lines lines = BothLayouts();
    const Lines echo(lines.begin() + 6, lines.begin() + 11);
    EXPECT_EQ(read.value.echo, echo) << what;
}

TEST(OrbitReadersTest, TheLayoutIsToldOnceAndEachReaderGivesTheSameOrbit) {
    const Lines fixed = BothLayouts();
    const Lines shifted = Shifted();
    ASSERT_EQ(fixed.size(), 28u);
    EXPECT_EQ(DetectLayout(fixed), OrbitLayout::kFixed);
    EXPECT_EQ(DetectLayout(shifted), OrbitLayout::kLabelled);

    // Each reader on its own layout, and on the other's where it applies:
    // the labelled reader reads the fixed-position lines alike.
    struct Case {
        const char* what;
        OrbitLayout layout;
        const Lines* lines;
    };
    const Case cases[] = {
        {"fixed reader, fixed positions", OrbitLayout::kFixed, &fixed},
        {"labelled reader, fixed positions", OrbitLayout::kLabelled, &fixed},
        {"labelled reader, shifted", OrbitLayout::kLabelled, &shifted},
    };
    for (const Case& c : cases) {
        MatrixBlocks blocks;
        ExpectTheOrbit(ReaderOf(c.layout)(c.what, *c.lines, blocks), c.what);
        // The blocks for the scratch files are the COV and NOR lines.
        ASSERT_EQ(blocks.covariance.size(), 7u) << c.what;
        ASSERT_EQ(blocks.normal.size(), 7u) << c.what;
        EXPECT_EQ(blocks.covariance.front().substr(0, 4), " COV") << c.what;
        EXPECT_EQ(blocks.normal.back().substr(0, 4), " NOR") << c.what;
    }
}

TEST_F(OrbitScratchTest, FilesAndRecordsGoThroughTheSameReaders) {
    // Each layout read as a whole file and as the one record of the
    // record stream: the same orbit, and the scratch files hold the same
    // bytes, each block line from column 7 on with CR LF.
    std::string covar;
    std::string normal;
    for (const Lines& lines : {BothLayouts(), Shifted()}) {
        const std::string what = lines.size() == 28 ? "fixed positions" : "shifted";
        WriteBytes("orbit.eq0", Join(lines, "\n"));
        ExpectTheOrbit(ReadOrbitFile("orbit.eq0"), what + ", file");
        covar = ReadBytes("COVAR.DAT");
        normal = ReadBytes("NORMAL.DAT");
        std::filesystem::remove("COVAR.DAT");
        std::filesystem::remove("NORMAL.DAT");

        Result<OrbitRecords> open = OpenOrbitRecords("orbit.eq0");
        ASSERT_EQ(open.failure, "");
        Lines record;
        bool tooLong = false;
        ASSERT_TRUE(NextOrbitRecord(open.value, record, tooLong));
        ExpectTheOrbit(ReadOrbitRecord("orbit.eq0", record, true), what + ", record");
        EXPECT_EQ(ReadBytes("COVAR.DAT"), covar) << what;
        EXPECT_EQ(ReadBytes("NORMAL.DAT"), normal) << what;
    }
    EXPECT_EQ(covar.substr(0, 16), "11  12  13\r\n14  ");
    EXPECT_EQ(normal.substr(0, 16), "-101  -102  -103");
}

TEST_F(OrbitScratchTest, TheScratchFilesAreTheStepAfterTheReader) {
    // A reader touches no file; ReadLayout writes what the reader read,
    // and nothing when the reader fails or scratch is off.
    const Lines fixed = BothLayouts();
    MatrixBlocks blocks;
    const Result<OrbitRead> read = ReaderOf(OrbitLayout::kFixed)("orbit.eq0", fixed, blocks);
    ASSERT_EQ(read.failure, "");
    EXPECT_FALSE(std::filesystem::exists("COVAR.DAT"));
    EXPECT_FALSE(std::filesystem::exists("NORMAL.DAT"));

    ExpectTheOrbit(ReadLayout("orbit.eq0", OrbitLayout::kFixed, fixed, false), "no scratch");
    EXPECT_FALSE(std::filesystem::exists("COVAR.DAT"));

    Lines noMjd = Shifted();
    noMjd.erase(noMjd.begin() + 8);
    const Result<OrbitRead> failed = ReadLayout("orbit.eq0", OrbitLayout::kLabelled, noMjd, true);
    EXPECT_EQ(failed.failure, "Cannot read orbit.eq0: no MJD line");
    EXPECT_EQ(failed.value.echo.size(), 5u);
    EXPECT_FALSE(std::filesystem::exists("COVAR.DAT"));

    ExpectTheOrbit(ReadLayout("orbit.eq0", OrbitLayout::kFixed, fixed, true), "scratch");
    EXPECT_EQ(ReadBytes("COVAR.DAT"), ScratchBytes(blocks.covariance));
    EXPECT_EQ(ReadBytes("NORMAL.DAT"), ScratchBytes(blocks.normal));
}

}  // namespace
