// Every real orbit file, run end to end through the program with the
// clock fixed: the clone file parses back record by record, its elements
// lie in their ranges, its distance codes are codes the band table can
// produce, and clone 0 is the nominal orbit, converted independently here.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/real.hpp"
#include "support/real_bits.hpp"
#include "support/run_process.hpp"

namespace {

constexpr long kClones = 200;
const std::string kTestData = ORBCLONE_TEST_DATA_DIR;
// The typed clone file name; its first three characters are the prefix.
const std::string kTypedName = "clones";
const std::string kPrefix = "clo";
constexpr Real kPi = 3.14159265358979323846264338327950288L;
constexpr Real kDegree = kPi / 180.0L;

// The real orbit files of the test data, each path relative to the data
// folder: the three in the fixed layout and the labelled one.
const std::vector<std::string> kOrbitFiles = {
    "orbits/2015RN35.eq0",
    "orbits/219071.eq1",
    "orbits/433.eq0",
    "orbits-labelled/99942.eq1",
};

// Splits at LF (the orbit files) with any CR dropped.
std::vector<std::string> TextLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : bytes) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(c);
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The whole of text as one number; false when anything is left over.
bool WholeNumber(const std::string& text, Real& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtold(text.c_str(), &end);
    return *end == '\0';
}

// The nominal solution as the orbit file states it: the equinoctial
// elements of line 7 (whitespace-separated after "EQU"), the MJD of line 8,
// H of line 9 and the parameter count in column 16 of line 11.
struct FileOrbit {
    Real a = 0, h = 0, k = 0, p = 0, q = 0, lambda = 0;
    Real mjd = 0;
    Real H = 0;
    int n = 0;
};

bool ReadFileOrbit(const std::string& bytes, FileOrbit& orbit) {
    const std::vector<std::string> lines = TextLines(bytes);
    if (lines.size() < 11 || lines[6].find("EQU") == std::string::npos) {
        return false;
    }
    const char* at = lines[6].c_str() + lines[6].find("EQU") + 3;
    char* next = nullptr;
    Real* fields[6] = {&orbit.a, &orbit.h, &orbit.k, &orbit.p, &orbit.q, &orbit.lambda};
    for (Real* field : fields) {
        *field = std::strtold(at, &next);
        if (next == at) {
            return false;
        }
        at = next;
    }
    orbit.mjd = std::strtold(lines[7].substr(8, 16).c_str(), nullptr);
    orbit.H = std::strtold(lines[8].substr(6, 6).c_str(), nullptr);
    orbit.n = lines[10].size() >= 16 ? lines[10][15] - '0' : 0;
    return true;
}

// One value under the long mask at column at of line: sign position, a
// digit, the point, sixteen digits, "E", the exponent's sign and two
// digits, a blank; 24 characters in all.
bool LongMaskPiece(const std::string& line, std::size_t at, Real& value) {
    if (line.size() < at + 24) {
        return false;
    }
    const std::string piece = line.substr(at, 24);
    const auto digit = [&](std::size_t i) { return piece[i] >= '0' && piece[i] <= '9'; };
    bool ok = (piece[0] == ' ' || piece[0] == '-') && digit(1) && piece[2] == '.' &&
              piece[19] == 'E' && (piece[20] == '+' || piece[20] == '-') && digit(21) &&
              digit(22) && piece[23] == ' ';
    for (std::size_t i = 3; i < 19; ++i) {
        ok = ok && digit(i);
    }
    return ok && WholeNumber(piece.substr(0, 23), value);
}

// One number in the general form at position at of line: sign position,
// digits without blanks, one blank.  Moves at past it.
bool GeneralPiece(const std::string& line, std::size_t& at, std::string& text, Real& value) {
    if (at >= line.size() || (line[at] != ' ' && line[at] != '-')) {
        return false;
    }
    const std::size_t blank = line.find(' ', at + 1);
    if (blank == std::string::npos || blank == at + 1) {
        return false;
    }
    text = line.substr(at, blank + 1 - at);
    at = blank + 1;
    return WholeNumber(text.substr(text[0] == '-' ? 0 : 1, text.size() - (text[0] == '-' ? 1 : 2)),
                       value);
}

// A six-digit code that the distance-code bands can give: c3 c2 c1 with
// (0, 99, 0..99), (0, 0..99, 99), (1..99, 0, 99) or (99, 0, 0..99).
bool ValidDistanceCode(const std::string& text) {
    if (text.size() != 6 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int c3 = std::stoi(text.substr(0, 2));
    const int c2 = std::stoi(text.substr(2, 2));
    const int c1 = std::stoi(text.substr(4, 2));
    return (c3 == 0 && c2 == 99) || (c3 == 0 && c1 == 99) || (c3 >= 1 && c2 == 0 && c1 == 99) ||
           (c3 == 99 && c2 == 0);
}

// The difference of two angles in degrees, brought into (-180, 180].
Real AngleDifference(Real x, Real y) {
    Real d = std::fmod(x - y, 360.0L);
    if (d > 180.0L) d -= 360.0L;
    if (d <= -180.0L) d += 360.0L;
    return d;
}

struct Record {
    std::string hText;
    std::string code;
    Real e = 0, i = 0, omega = 0, node = 0, a = 0, M = 0;
};

// Checks one four-line record of clone k; fills rec from it.
void CheckRecord(const std::vector<std::string>& lines, std::size_t first, long k, int n,
                 Record& rec) {
    SCOPED_TRACE("clone " + std::to_string(k));
    // 1. Designation: "0  0  ", H, "0  ", prefix, index, six blanks, code.
    const std::string& designation = lines[first];
    ASSERT_EQ(designation.rfind("0  0  ", 0), 0u) << designation;
    std::size_t at = 6;
    Real H = 0;
    ASSERT_TRUE(GeneralPiece(designation, at, rec.hText, H)) << designation;
    const std::string rest = kPrefix + std::to_string(k) + "      ";
    ASSERT_EQ(designation.substr(at, 3 + rest.size()), "0  " + rest) << designation;
    rec.code = designation.substr(at + 3 + rest.size());
    EXPECT_TRUE(ValidDistanceCode(rec.code)) << designation;

    // 2. First element line: e, i, omega.
    const std::string& firstLine = lines[first + 1];
    ASSERT_EQ(firstLine.size(), 72u) << firstLine;
    ASSERT_TRUE(LongMaskPiece(firstLine, 0, rec.e)) << firstLine;
    ASSERT_TRUE(LongMaskPiece(firstLine, 24, rec.i)) << firstLine;
    ASSERT_TRUE(LongMaskPiece(firstLine, 48, rec.omega)) << firstLine;

    // 3. Second element line: node, a, M, then "0  0".
    const std::string& secondLine = lines[first + 2];
    ASSERT_EQ(secondLine.size(), 76u) << secondLine;
    ASSERT_TRUE(LongMaskPiece(secondLine, 0, rec.node)) << secondLine;
    ASSERT_TRUE(LongMaskPiece(secondLine, 24, rec.a)) << secondLine;
    ASSERT_TRUE(LongMaskPiece(secondLine, 48, rec.M)) << secondLine;
    EXPECT_EQ(secondLine.substr(72), "0  0");

    // 4. Extra-parameter line: the literal for six parameters, else four
    //    general-form numbers whose last is 0 (and all four for clone 0).
    const std::string& extra = lines[first + 3];
    if (n == 6) {
        EXPECT_EQ(extra, "0  0  0  0.111262");
    } else {
        std::size_t pos = 0;
        std::string text;
        Real value = 0;
        for (int place = 1; place <= 4; ++place) {
            ASSERT_TRUE(GeneralPiece(extra, pos, text, value)) << extra;
            if (place == 4 || k == 0 || (n == 7 && place != 2) || (n == 8 && place == 3)) {
                EXPECT_EQ(text, " 0 ") << extra;
            }
        }
        EXPECT_EQ(pos, extra.size()) << extra;
    }

    // 5. Ranges.
    EXPECT_GE(rec.e, 0.0L);
    EXPECT_LT(rec.e, 1.0L);
    EXPECT_GE(rec.i, 0.0L);
    EXPECT_LE(rec.i, 180.0L);
    EXPECT_GE(rec.node, 0.0L);
    EXPECT_LE(rec.node, 360.0L);
    EXPECT_GT(rec.omega, -360.0L);
    EXPECT_LT(rec.omega, 720.0L);
    EXPECT_GT(rec.M, -360.0L);
    EXPECT_LT(rec.M, 720.0L);
}

// The case name: the file name, with every other byte than a letter or a
// digit turned into "_".
std::string CaseName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = std::filesystem::path(info.param).filename().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

struct RealOrbitFile : ::testing::TestWithParam<std::string> {
    std::string dir;
    void SetUp() override { dir = MakeTempDirectory(); }
    void TearDown() override { RemoveTree(dir); }
};

TEST_P(RealOrbitFile, EveryRecordParsesBackWithinRange) {
    const std::string name = std::filesystem::path(GetParam()).filename().string();
    const std::string orbitBytes = ReadFileBytes(kTestData + "/" + GetParam());
    ASSERT_FALSE(orbitBytes.empty()) << "missing test data " << GetParam();
    FileOrbit orbit;
    ASSERT_TRUE(ReadFileOrbit(orbitBytes, orbit));
    ASSERT_GE(orbit.n, 6);
    ASSERT_LE(orbit.n, 9);
    WriteFileBytes(dir + "/" + name, orbitBytes);

    // 1. The run.
    ProcessOptions options;
    options.directory = dir;
    options.input = name + "\n" + kTypedName + "\n" + std::to_string(kClones) + "\n";
    const ProcessResult run = RunWithoutTerminal(ORBCLONE_FIXED_CLOCK_EXE, options);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::string bytes = ReadFileBytes(dir + "/" + kTypedName + ".KRN");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const std::vector<std::string> lines = CrLfLines(bytes);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + 4 * (kClones + 1)));

    // 2. The epoch line: the negated Julian Date in the general form.
    std::size_t at = 0;
    std::string text;
    Real epoch = 0;
    ASSERT_TRUE(GeneralPiece(lines[0], at, text, epoch)) << lines[0];
    EXPECT_EQ(at, lines[0].size());
    EXPECT_EQ(lines[0][0], '-');
    EXPECT_REAL_NEAR(epoch, -(orbit.mjd + 2400000.5L), 1e-8L);

    // 3. Every record; one broken record is enough to show.
    std::vector<Record> records(static_cast<std::size_t>(kClones + 1));
    for (long k = 0; k <= kClones && !HasFailure(); ++k) {
        CheckRecord(lines, static_cast<std::size_t>(1 + 4 * k), k, orbit.n,
                    records[static_cast<std::size_t>(k)]);
    }
    if (HasFailure()) return;

    // 4. H is written the same in every record, and a stays near the
    //    nominal value.
    Real H = 0;
    ASSERT_TRUE(WholeNumber(records[0].hText.substr(1, records[0].hText.size() - 2), H));
    EXPECT_REAL_NEAR(H, orbit.H, 1e-12L);
    for (const Record& rec : records) {
        EXPECT_EQ(rec.hText, records[0].hText);
        EXPECT_REAL_NEAR(rec.a, orbit.a, 1e-2L * orbit.a);
    }

    // 5. Clone 0 is the nominal orbit: code 009900 and the elements of
    //    line 7 converted here with the two-argument arctangent.
    const Record& nominal = records[0];
    EXPECT_EQ(nominal.code, "009900");
    const Real e = std::hypot(orbit.h, orbit.k);
    const Real inclination = 2.0L * std::atan(std::hypot(orbit.p, orbit.q)) / kDegree;
    const Real perihelion = std::atan2(orbit.h, orbit.k) / kDegree;
    const Real node = std::atan2(orbit.p, orbit.q) / kDegree;
    EXPECT_REAL_NEAR(nominal.e, e, 1e-15L);
    EXPECT_REAL_NEAR(nominal.i, inclination, 1e-11L);
    EXPECT_REAL_NEAR(AngleDifference(nominal.node, node), 0.0L, 1e-11L);
    EXPECT_REAL_NEAR(AngleDifference(nominal.omega, perihelion - node), 0.0L, 1e-11L);
    EXPECT_REAL_NEAR(AngleDifference(nominal.M, orbit.lambda - perihelion), 0.0L, 1e-11L);
    EXPECT_REAL_NEAR(nominal.a, orbit.a, 1e-15L * orbit.a);

    // 6. The clones differ from the nominal orbit.
    EXPECT_NE(records[1].M, nominal.M);
}

INSTANTIATE_TEST_SUITE_P(TestData, RealOrbitFile, ::testing::ValuesIn(kOrbitFiles), CaseName);

}  // namespace
