// Orbit files read record by record: where records begin and end, their
// designations, each read as a file of that one record would be, and a
// record picked by its designation.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "orbitfile/orbit_file.hpp"
#include "orbitfile/record_stream.hpp"
#include "support/scratch_test.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kData = ORBCLONE_TEST_DATA_DIR;

using RecordStreamTest = ScratchDirectoryTest;

// One record as the stream gives it, read without scratch files.
struct Record {
    std::string designation;
    bool ok = false;
    std::string failure;
    NominalOrbit orbit;
    ParamMatrix covariance;
    ParamMatrix normal;
};

std::vector<Record> ReadAll(const std::string& path) {
    std::vector<Record> all;
    Result<OrbitRecords> open = OpenOrbitRecords(path);
    EXPECT_EQ(open.failure, "");
    OrbitRecords& records = open.value;
    std::vector<std::string> lines;
    bool tooLong = false;
    while (NextOrbitRecord(records, lines, tooLong)) {
        EXPECT_FALSE(tooLong);
        Record r;
        r.designation = RecordLinesDesignation(lines);
        Result<OrbitRead> read = ReadOrbitRecord(path, lines, false);
        r.ok = read.failure.empty();
        r.failure = read.failure;
        r.orbit = read.value.orbit;
        r.covariance = read.value.covariance;
        r.normal = read.value.normal;
        all.push_back(std::move(r));
    }
    return all;
}

// The lines of a file, without their line ends.
std::vector<std::string> LinesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        lines.push_back(bytes.substr(start, end - start));
        start = end == std::string::npos ? bytes.size() : end + 1;
    }
    return lines;
}

TEST_F(RecordStreamTest, ALabelledFileOfThreeRecordsGivesEachInTurn) {
    const std::vector<Record> all = ReadAll(kData + "/orbits-labelled/three-records.oel");
    ASSERT_EQ(all.size(), 3u);
    const std::vector<std::string> names = {"2015TF202", "2015TF202_2=K15T02Z", "2015TF202_3=K15T02Z"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(all[i].ok) << all[i].failure;
        EXPECT_EQ(all[i].designation, names[i]);
        EXPECT_EQ(all[i].orbit.designation, names[i]);
        // Epochs 57300, 57400, 57500; variance of a: s = 1e-16, 4e-16, 9e-16.
        EXPECT_EQ(all[i].orbit.epoch, 2400000.5L + 57300.0L + 100.0L * static_cast<Real>(i));
        const Real s = static_cast<Real>((i + 1) * (i + 1)) * 1e-16L;
        EXPECT_NEAR(static_cast<double>(all[i].covariance(1, 1) / s), 1.0, 1e-15);
        EXPECT_NEAR(static_cast<double>(all[i].covariance(6, 6) / (6 * s)), 1.0, 1e-15);
    }
    // No scratch file was written.
    EXPECT_FALSE(fs::exists("COVAR.DAT"));
    EXPECT_FALSE(fs::exists("NORMAL.DAT"));
}

TEST_F(RecordStreamTest, FixedLayoutRecordsOneAfterAnotherReadAsTheFileAlone) {
    // 433.eq0's header, then its record three times under other names: each
    // record reads as the file itself, but for its designation.
    const std::vector<std::string> lines = LinesOf(ReadFileBytes(kData + "/orbits/433.eq0"));
    ASSERT_EQ(lines.size(), 28u);
    std::string bytes;
    for (std::size_t i = 0; i < 4; ++i) bytes += lines[i] + "\n";
    for (const std::string name : {"433", "433 b", "433c"}) {
        bytes += name + "\r\n";
        for (std::size_t i = 5; i < 28; ++i) bytes += lines[i] + "\r\n";
    }
    WriteFileBytes("several.eq0", bytes);

    const Result<OrbitRead> read = ReadOrbitFile(kData + "/orbits/433.eq0");
    ASSERT_EQ(read.failure, "");
    const NominalOrbit& alone = read.value.orbit;
    const ParamMatrix& covariance = read.value.covariance;
    const ParamMatrix& normal = read.value.normal;

    const std::vector<Record> all = ReadAll("several.eq0");
    ASSERT_EQ(all.size(), 3u);
    const std::vector<std::string> names = {"433", "433 b", "433c"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(all[i].ok) << all[i].failure;
        EXPECT_EQ(all[i].designation, names[i]);
        EXPECT_EQ(all[i].orbit.a, alone.a);
        EXPECT_EQ(all[i].orbit.lambda, alone.lambda);
        EXPECT_EQ(all[i].orbit.epoch, alone.epoch);
        EXPECT_EQ(all[i].orbit.H, alone.H);
        EXPECT_EQ(all[i].covariance.cells, covariance.cells);
        EXPECT_EQ(all[i].normal.cells, normal.cells);
    }
}

TEST_F(RecordStreamTest, FilesWithoutRecordsStillGiveOne) {
    // An empty file and a file without any EQU line: one record each,
    // read by the fixed layout as a whole file is, named by its first
    // name line when it has one.
    for (const auto& [bytes, name] : {std::pair{std::string(), std::string()},
                                      std::pair{std::string("433\n  no labels\n\n x\n"), std::string("433")}}) {
        WriteFileBytes("plain.eq0", bytes);
        const std::vector<Record> all = ReadAll("plain.eq0");
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].designation, name);
        EXPECT_EQ(all[0].orbit.n, 6);
    }
}

// The designations of a file's records, in order.
std::vector<std::string> Designations(const std::string& path) {
    std::vector<std::string> names;
    Result<OrbitRecords> open = OpenOrbitRecords(path);
    EXPECT_EQ(open.failure, "");
    std::vector<std::string> lines;
    bool tooLong = false;
    while (NextOrbitRecord(open.value, lines, tooLong)) {
        names.push_back(RecordLinesDesignation(lines));
    }
    return names;
}

TEST_F(RecordStreamTest, BrokenRecordsEndAtTheNextNameAndCtrlZEndsNothing) {
    // Records of 433.eq0 under other names: one without its EQU line ends
    // at the next record's name line; a Ctrl+Z between records, alone on
    // its line or before a name, ends nothing; files put end to end, each
    // with its header, give each record once.
    const std::string file = ReadFileBytes(kData + "/orbits/433.eq0");
    const std::size_t at = file.find("END_OF_HEADER\n") + 14;
    const std::string header = file.substr(0, at);
    auto record = [&](const std::string& name) { return name + file.substr(file.find("\n", at)); };
    struct Case {
        std::string bytes;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {header + record("a") + "b\n! its EQU line lost\n" + record("c"), {"a", "b", "c"}},
        {header + "b\n" + record("c"), {"b", "c"}},
        {header + record("a") + "\x1a\n" + record("c") + "\x1a", {"a", "c"}},
        {header + record("a") + "\x1a" + record("c"), {"a", "\x1a" "c"}},
        {header + record("a") + header + record("c") + header + record("d"), {"a", "c", "d"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        WriteFileBytes("records.eq0", cases[i].bytes);
        EXPECT_EQ(Designations("records.eq0"), cases[i].names);
    }
}

TEST_F(RecordStreamTest, ARecordIsPickedByItsDesignationAndAnUnknownOneNamesThoseHeld) {
    const std::string path = kData + "/orbits-labelled/three-records.oel";
    const Result<OrbitRead> named = ReadNamedOrbitRecord(path, "2015TF202_3=K15T02Z");
    ASSERT_EQ(named.failure, "");
    const std::vector<std::string>& echo = named.value.echo;
    EXPECT_EQ(named.value.orbit.epoch, 2400000.5L + 57500.0L);
    ASSERT_EQ(echo.size(), 5u);
    EXPECT_TRUE(echo[1].starts_with(" MJD     57500")) << echo[1];
    // The scratch files hold that record's blocks.
    EXPECT_TRUE(ReadFileBytes("COVAR.DAT").starts_with("9.000000000000000E-16")) << ReadFileBytes("COVAR.DAT");

    EXPECT_EQ(ReadNamedOrbitRecord(path, "2015TF20").failure, "Cannot read " + path +
                           ": no record 2015TF20; it holds 2015TF202, 2015TF202_2=K15T02Z, 2015TF202_3=K15T02Z");
}

}  // namespace
