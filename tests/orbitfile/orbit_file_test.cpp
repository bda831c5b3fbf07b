// The orbit file reader: fixed lines and columns, the echo, the scratch
// files' exact bytes, the matrices read from those bytes as upper
// triangles, and the failures of the scratch files.  Each test works in a
// temporary directory of its own, since the scratch files go to the
// current one.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "system/files.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/record_stream.hpp"
#include "support/real_bits.hpp"
#include "orbitfile/orbit_reading.hpp"
#include "orbitfile/well_formed_orbit.hpp"

namespace {

namespace fs = std::filesystem;


// The stream of numbers in the blocks above, in reading order.
std::vector<Real> CovarianceStream() {
    return {11, 12, 13, 14, 15, 16, 22, 23, 24, 25, 26, 33, 34, 35, 36, 44, 45, 46, 55, 56, 66};
}
std::vector<Real> NormalStream() {
    std::vector<Real> values;
    for (int i = 1; i <= 6; ++i) {
        for (int j = i; j <= 6; ++j) {
            values.push_back(-static_cast<Real>(100 * i + j) / 8.0L);
        }
    }
    return values;
}

// The echo of lines 7 to 11 and the closing empty line.
std::string EchoOf(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 6; i <= 10; ++i) {
        text += (i < lines.size() ? lines[i] : std::string()) + "\n";
    }
    return text + "\n";
}

// Expects the matrix whose upper triangle, in reading order, is values
// (missing values 0), mirrored below the diagonal; row and column 0 zero.
void ExpectUpperTriangle(const ParamMatrix& m, std::int32_t n, const std::vector<Real>& values,
                         const std::string& label) {
    ASSERT_EQ(m.n, n) << label;
    ASSERT_EQ(m.cells.size(), static_cast<std::size_t>((n + 1) * (n + 1))) << label;
    std::size_t next = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = i; j <= n; ++j, ++next) {
            const Real expected = next < values.size() ? values[next] : 0.0L;
            const std::string where = label + " (" + std::to_string(i) + "," + std::to_string(j) + ")";
            EXPECT_SAME_REAL(m(i, j), expected, where);
            EXPECT_SAME_REAL(m(j, i), expected, where + " mirrored");
        }
    }
    for (std::int32_t i = 0; i <= n; ++i) {
        EXPECT_SAME_REAL(m(0, i), 0.0L, label + " row 0");
        EXPECT_SAME_REAL(m(i, 0), 0.0L, label + " column 0");
    }
}

// The nominal orbit of WellFormedLines, each value built independently:
// M divided by an exact power of ten, one rounding.
NominalOrbit WellFormedOrbit() {
    NominalOrbit o;
    o.a = 14597513976025835.0L / 1e16L;
    o.h = 2858596840220607.0L / 1e16L;
    o.k = -(187526292392717.0L / 1e15L);
    o.p = -(1113623441851.0L / 1e15L);
    o.q = -(1969823345975.0L / 1e15L);
    o.lambda = 3494126299960620.0L / 1e14L;
    o.epoch = 2400000.5L + 572919581660820.0L / 1e10L;
    o.H = 22961.0L / 1000.0L;
    o.n = 6;
    return o;
}

// Each test runs in a fresh temporary directory.
class OrbitFileTest : public OrbitScratchTest {
protected:
    // Writes the lines with the line end to ORBIT.EQ0 and reads it.
    static Outcome ReadLines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
        WriteBytes("ORBIT.EQ0", Join(lines, end));
        return ReadOrbitOutcome("ORBIT.EQ0");
    }
};

TEST_F(OrbitFileTest, WellFormedSixParameters) {
    const std::vector<std::string> lines = WellFormedLines();
    const Outcome out = ReadLines(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    EXPECT_EQ(out.failure, "");
    ExpectOrbit(out.orbit, WellFormedOrbit(), "orbit");
    ExpectUpperTriangle(out.covariance, 6, CovarianceStream(), "covariance");
    ExpectUpperTriangle(out.normal, 6, NormalStream(), "normal");
    // The echo: lines 7 to 11 exactly as they stand, then an empty line.
    EXPECT_EQ(out.echo, lines[6] + "\n" + lines[7] + "\n" + lines[8] + "\n" + lines[9] + "\n" +
                            lines[10] + "\n\n");
    // The scratch files: seven CR LF lines each, the data from column 7.
    EXPECT_EQ(out.covarBytes,
              "11 12 13\r\n   14,15   16\r\n 22  23 \t24\r\n 25 ,26 33\r\n 34 35 36  \r\n"
              " 44 45 46\r\n 55 56 66\r\n");
    EXPECT_EQ(out.normalBytes, ScratchOf(lines, 21));
    // The orbit file and both scratch files are released.
    ExpectReaderFilesClosed();
}

TEST_F(OrbitFileTest, LineEndsReadAlike) {
    // CR LF, a lone LF and a lone CR all end a line.
    const std::vector<std::string> lines = WellFormedLines();
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const std::string label = end[0] == '\n' ? "LF" : (end[1] == '\n' ? "CR LF" : "CR");
        const Outcome out = ReadLines(lines, end);
        ASSERT_TRUE(out.ok) << label << ": " << out.failure;
        ExpectOrbit(out.orbit, WellFormedOrbit(), label);
        ExpectUpperTriangle(out.covariance, 6, CovarianceStream(), label + " covariance");
        ExpectUpperTriangle(out.normal, 6, NormalStream(), label + " normal");
        EXPECT_EQ(out.echo, EchoOf(lines)) << label;
        EXPECT_EQ(out.covarBytes, ScratchOf(lines, 14)) << label;
        EXPECT_EQ(out.normalBytes, ScratchOf(lines, 21)) << label;
    }
}

TEST_F(OrbitFileTest, SevenParametersFromTwentyOneNumbers) {
    // n = 7 reads 28 entries from the same seven lines: the 21 numbers
    // fill the first 21 entries in reading order, the rest are 0.
    std::vector<std::string> lines = WellFormedLines();
    lines[10] = " LSP   0  0   978";
    const Outcome out = ReadLines(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    EXPECT_EQ(out.orbit.n, 7);
    ExpectUpperTriangle(out.covariance, 7, CovarianceStream(), "covariance");
    ExpectUpperTriangle(out.normal, 7, NormalStream(), "normal");
    // The shift spelled out: (1,7) takes the seventh number, which n = 6
    // puts at (2,2); the last seven entries are 0.
    EXPECT_SAME_REAL(out.covariance(1, 7), 22.0L, "(1,7)");
    EXPECT_SAME_REAL(out.covariance(2, 2), 23.0L, "(2,2)");
    EXPECT_SAME_REAL(out.covariance(4, 6), 66.0L, "(4,6)");
    const std::pair<int, int> zeros[] = {{4, 7}, {5, 5}, {5, 6}, {5, 7}, {6, 6}, {6, 7}, {7, 7}};
    for (const auto& [i, j] : zeros) {
        EXPECT_SAME_REAL(out.covariance(i, j), 0.0L, "covariance zero");
        EXPECT_SAME_REAL(out.normal(i, j), 0.0L, "normal zero");
    }
    // The scratch files are the same seven lines whatever n is.
    EXPECT_EQ(out.covarBytes, ScratchOf(lines, 14));
    EXPECT_EQ(out.normalBytes, ScratchOf(lines, 21));
}

TEST_F(OrbitFileTest, ParameterCountColumn16) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {" LSP   0  0   9 8", 6},  // blank
        {" LSP   0  0   938", 6},  // below 6
        {" LSP   0  0   908", 6},
        {" LSP   0  0   9x8", 6},  // not a digit
        {" LSP   0  0   9-8", 6},
        {" LSP   0  0   9", 6},    // column 16 missing
        {"", 6},
        {" LSP   0  0   988", 8},
        {" LSP   0  0   998", 9},
    };
    for (const auto& [line, n] : cases) {
        std::vector<std::string> lines = WellFormedLines();
        lines[10] = line;
        const Outcome out = ReadLines(lines);
        EXPECT_EQ(out.orbit.n, n) << "\"" << line << "\"";
        EXPECT_EQ(out.covariance.n, n);
        EXPECT_EQ(out.normal.n, n);
        EXPECT_SAME_REAL(out.covariance(1, 1), 11.0L, line);
    }
}

TEST_F(OrbitFileTest, ShortElementLine) {
    // A field that runs past the end of line 7 is cut there; one that
    // starts beyond it is empty and gives 0.
    const NominalOrbit full = WellFormedOrbit();
    const std::string line7 = WellFormedLines()[6];
    NominalOrbit cutLambda = full;  // columns 113 to 120: "34.94126"
    cutLambda.lambda = 3494126.0L / 100000.0L;
    NominalOrbit oneDigitLambda = full;  // column 113 alone: "3"
    oneDigitLambda.lambda = 3.0L;
    NominalOrbit noLambda = full;
    noLambda.lambda = 0.0L;
    NominalOrbit none = full;
    none.a = none.h = none.k = none.p = none.q = none.lambda = 0.0L;
    NominalOrbit cutA = none;  // columns 8 to 15: "1.459751"
    cutA.a = 1459751.0L / 1000000.0L;
    NominalOrbit oneDigitA = none;  // column 8 alone: "1"
    oneDigitA.a = 1.0L;
    const std::pair<std::size_t, NominalOrbit> cases[] = {
        {129, full},   {120, cutLambda}, {113, oneDigitLambda}, {112, noLambda},
        {15, cutA},    {8, oneDigitA},   {7, none},             {0, none},
    };
    for (const auto& [length, expected] : cases) {
        std::vector<std::string> lines = WellFormedLines();
        lines[6] = line7.substr(0, length);
        const Outcome out = ReadLines(lines);
        const std::string label = "length " + std::to_string(length);
        ExpectOrbit(out.orbit, expected, label);
        EXPECT_EQ(out.echo, EchoOf(lines)) << label;
    }
}

TEST_F(OrbitFileTest, ShortBlockLineCountsAsOneZero) {
    // Line 17 holds only its first six characters: its scratch line is
    // empty and yields one 0; its three numbers are gone and the later
    // numbers move one entry on.  Line 23 is shorter still.
    std::vector<std::string> lines = WellFormedLines();
    lines[16] = " COV  ";
    lines[22] = " NOR";
    const Outcome out = ReadLines(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    std::vector<Real> covariance = CovarianceStream();
    covariance.erase(covariance.begin() + 6, covariance.begin() + 9);
    covariance.insert(covariance.begin() + 6, 0.0L);
    ExpectUpperTriangle(out.covariance, 6, covariance, "covariance");
    std::vector<Real> normal = NormalStream();
    normal.erase(normal.begin() + 3, normal.begin() + 6);
    normal.insert(normal.begin() + 3, 0.0L);
    ExpectUpperTriangle(out.normal, 6, normal, "normal");
    EXPECT_EQ(out.covarBytes, ScratchOf(lines, 14));
    EXPECT_NE(out.covarBytes.find("\r\n\r\n"), std::string::npos);
    EXPECT_EQ(out.normalBytes, ScratchOf(lines, 21));
    EXPECT_EQ(out.normalBytes.substr(0, 32), "-12.625 -12.75 -12.875\r\n\r\n-25.25");
}

TEST_F(OrbitFileTest, CtrlZEndsTheFile) {
    // A Ctrl+Z after the first number of line 18: every later line reads
    // as empty text.
    std::vector<std::string> lines = WellFormedLines();
    lines[17] = std::string(" COV   25\x1A ,26 33");
    const Outcome out = ReadLines(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    EXPECT_EQ(out.covarBytes,
              "11 12 13\r\n   14,15   16\r\n 22  23 \t24\r\n 25\r\n\r\n\r\n\r\n");
    EXPECT_EQ(out.normalBytes, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    // Ten numbers, then three empty lines and the end of the file: zeros.
    const std::vector<Real> stream = CovarianceStream();
    ExpectUpperTriangle(out.covariance, 6, std::vector<Real>(stream.begin(), stream.begin() + 10),
                        "covariance");
    ExpectUpperTriangle(out.normal, 6, {}, "normal");
    ExpectOrbit(out.orbit, WellFormedOrbit(), "header before the Ctrl+Z");
}

TEST_F(OrbitFileTest, CtrlZInTheHeader) {
    // A Ctrl+Z in line 9: H is cut there, lines 10 on are empty.
    std::vector<std::string> lines = WellFormedLines();
    lines[8] = std::string(" MAG 922.\x1A" "9615 0.150");
    const Outcome out = ReadLines(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    EXPECT_EQ(out.echo, lines[6] + "\n" + lines[7] + "\n MAG 922.\n\n\n\n");
    EXPECT_SAME_REAL(out.orbit.H, 22.0L, "H");
    EXPECT_EQ(out.orbit.n, 6);
    ExpectUpperTriangle(out.covariance, 6, {}, "covariance");
    EXPECT_EQ(out.covarBytes, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(OrbitFileTest, OrbitFileThatCannotBeReadIsAFailure) {
    // A missing file and a directory: the reason (for the missing file the
    // system's words for that open's failure), nothing echoed, no scratch
    // file, no file left open.
    ASSERT_TRUE(fs::create_directory("sub"));
    const int missing = OpenForReading("NO_SUCH_FILE.EQ0").error;
    ASSERT_NE(missing, 0);
    struct Case {
        const char* path;
        std::string failure;
    };
    const Case cases[] = {
        {"NO_SUCH_FILE.EQ0", "Cannot read NO_SUCH_FILE.EQ0: " + ErrorText(missing)},
        {"sub", "Cannot read sub: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome out = ReadOrbitOutcome(c.path);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.failure, c.failure);
        EXPECT_EQ(out.echo, "");
        EXPECT_FALSE(out.covarExists);
        EXPECT_FALSE(fs::exists("NORMAL.DAT"));
        ExpectReaderFilesClosed();
    }
}

TEST_F(OrbitFileTest, ScratchFilesOverwriteEarlierOnes) {
    WriteBytes("COVAR.DAT", std::string(1000, 'x'));
    WriteBytes("NORMAL.DAT", std::string(1000, 'y'));
    const std::vector<std::string> lines = WellFormedLines();
    const Outcome out = ReadLines(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    EXPECT_EQ(out.covarBytes, ScratchOf(lines, 14));
    EXPECT_EQ(out.normalBytes, ScratchOf(lines, 21));
}

TEST_F(OrbitFileTest, ScratchFileThatCannotBeWritten) {
    // A directory in the scratch file's place cannot be opened for writing
    // (root included); the reader stops with the reason the system gives
    // for that open and leaves no file open.
    for (const char* name : {"COVAR.DAT", "NORMAL.DAT"}) {
        std::error_code ignored;
        fs::remove_all("COVAR.DAT", ignored);
        fs::remove_all("NORMAL.DAT", ignored);
        ASSERT_TRUE(fs::create_directory(name));
        const int refused = OpenForWriting(name).error;
        ASSERT_NE(refused, 0);
        const Outcome out = ReadLines(WellFormedLines());
        EXPECT_FALSE(out.ok) << name;
        EXPECT_EQ(out.failure, std::string("Cannot write ") + name + ": " + ErrorText(refused));
        // The header was still read and echoed.
        EXPECT_EQ(out.echo, EchoOf(WellFormedLines()));
        ExpectReaderFilesClosed();
    }
}

// The real orbit files of the test data: each loads with n from its line 11,
// symmetric matrices, a positive covariance diagonal, and every value the
// number of its own text (fields cut here by plain string positions, the
// block numbers split at blanks).
TEST_F(OrbitFileTest, RealOrbitFiles) {
    const fs::path data = fs::path(ORBCLONE_TEST_DATA_DIR) / "orbits";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".eq0" || ext == ".eq1") {
            files.push_back(entry.path());
        }
    }
    ASSERT_FALSE(files.empty()) << "no orbit files in " << data;
    for (const fs::path& file : files) {
        const std::string label = file.filename().string();
        const std::string bytes = ReadBytes(file.string());
        WriteBytes("REAL.EQ0", bytes);
        // The lines, split at LF (these files have LF line ends).
        std::vector<std::string> lines;
        std::istringstream in(bytes);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        ASSERT_GE(lines.size(), 28u) << label;
        const Outcome out = ReadOrbitOutcome("REAL.EQ0");
        ASSERT_TRUE(out.ok) << label << ": " << out.failure;

        // n from column 16 of line 11.
        ASSERT_EQ(lines[10].substr(15, 1), "6") << label;
        EXPECT_EQ(out.orbit.n, 6) << label;

        // Header fields.
        const std::string& l7 = lines[6];
        EXPECT_SAME_REAL(out.orbit.a, NumericValue(l7.substr(7, 22)), label + " a");
        EXPECT_SAME_REAL(out.orbit.h, NumericValue(l7.substr(31, 18)), label + " h");
        EXPECT_SAME_REAL(out.orbit.k, NumericValue(l7.substr(51, 18)), label + " k");
        EXPECT_SAME_REAL(out.orbit.p, NumericValue(l7.substr(72, 18)), label + " p");
        EXPECT_SAME_REAL(out.orbit.q, NumericValue(l7.substr(93, 18)), label + " q");
        EXPECT_SAME_REAL(out.orbit.lambda, NumericValue(l7.substr(112, 17)), label + " lambda");
        EXPECT_SAME_REAL(out.orbit.epoch, 2400000.5L + NumericValue(lines[7].substr(8, 16)),
                         label + " epoch");
        EXPECT_SAME_REAL(out.orbit.H, NumericValue(lines[8].substr(6, 6)), label + " H");
        EXPECT_GT(out.orbit.a, 0.5L) << label;
        EXPECT_GT(out.orbit.epoch, 2400000.5L + 50000.0L) << label;

        // The echo.
        EXPECT_EQ(out.echo, EchoOf(lines)) << label;

        // The block numbers, split at blanks from column 7.
        for (std::size_t block = 0; block < 2; ++block) {
            std::vector<Real> values;
            for (std::size_t i = 14 + 7 * block; i < 21 + 7 * block; ++i) {
                std::istringstream words(lines[i].substr(6));
                for (std::string word; words >> word;) {
                    values.push_back(NumericValue(word));
                }
            }
            ASSERT_EQ(values.size(), 21u) << label;
            const ParamMatrix& m = block == 0 ? out.covariance : out.normal;
            ExpectUpperTriangle(m, 6, values, label + (block == 0 ? " covariance" : " normal"));
        }
        for (std::int32_t i = 1; i <= 6; ++i) {
            EXPECT_GT(out.covariance(i, i), 0.0L) << label << " diagonal " << i;
            for (std::int32_t j = 1; j <= 6; ++j) {
                EXPECT_EQ(RealBits(out.covariance(i, j)), RealBits(out.covariance(j, i))) << label;
                EXPECT_EQ(RealBits(out.normal(i, j)), RealBits(out.normal(j, i))) << label;
            }
        }
        EXPECT_EQ(out.covarBytes, ScratchOf(lines, 14)) << label;
        EXPECT_EQ(out.normalBytes, ScratchOf(lines, 21)) << label;
    }
}


// The header fields a run from the command line refuses a record for, in
// both layouts: an element or the epoch that holds no number, a short
// EQU line, NaN or Inf anywhere; a blank H (as a record without a MAG
// line has) is no refusal.
TEST(HeaderFieldRefusal, RefusesWhatWouldReadAsZeroButABlankH) {
    const std::vector<std::string> fixed = WellFormedLines();
    // A labelled record: END_OF_HEADER, a name line, EQU, MJD, MAG, LSP,
    // one COV and one NOR line of 21 numbers each.
    std::string ones;
    for (int i = 0; i < 21; ++i) {
        ones += " 1.0";
    }
    const std::vector<std::string> labelled = {
        "END_OF_HEADER", "obj", " EQU   1.5 0.1 0.2 0.01 0.02 123.4", " MJD     57300.0 TDT",
        " MAG  17.000  0.150", " LSP   0  0    6", " COV " + ones, " NOR " + ones};
    struct Case {
        std::string label;
        bool isLabelled;
        std::size_t line;       // 0-based line to replace
        std::string text;       // its text
        std::string refusal;    // after "PATH: "; empty: none
    };
    const std::string equ7 = fixed[6];
    const std::vector<Case> cases = {
        {"fixed as it is", false, 6, equ7, ""},
        {"fixed NaN epoch", false, 7, " MJD     NaN             TDT", "line 8, columns 9 to 24 (epoch) holds NaN or Inf, not a number"},
        {"fixed Inf H", false, 8, " MAG  -inf    0.150", "line 9, columns 7 to 12 (H) holds NaN or Inf, not a number"},
        {"fixed blank H", false, 8, " MAG          0.150", ""},
        {"fixed short EQU", false, 6, equ7.substr(0, 50), "line 7, columns 52 to 69 (k) holds no number"},
        {"fixed bare EQU", false, 6, " EQU", "line 7, columns 8 to 29 (a) holds no number"},
        {"fixed word for the epoch", false, 7, " MJD     soon", "line 8, columns 9 to 24 (epoch) holds no number"},
        {"labelled as it is", true, 2, labelled[2], ""},
        {"labelled five numbers", true, 2, " EQU   1.5 0.1 0.2 0.01 0.02", "number 6 of the EQU line (mean longitude) is missing"},
        {"labelled bare EQU", true, 2, " EQU", "number 1 of the EQU line (a) is missing"},
        {"labelled NaN p", true, 2, " EQU   1.5 0.1 0.2 nan 0.02 123.4", "number 4 of the EQU line (p) holds NaN or Inf, not a number"},
        {"labelled NaN epoch", true, 3, " MJD     NaN TDT", "number 1 of the MJD line (epoch) holds NaN or Inf, not a number"},
        {"labelled bare MJD", true, 3, " MJD ", "number 1 of the MJD line (epoch) is missing"},
        {"labelled Inf H", true, 4, " MAG  Inf 0.15", "number 1 of the MAG line (H) holds NaN or Inf, not a number"},
        {"labelled blank H", true, 4, " MAG ", ""},
        {"labelled without MAG", true, 4, "! no magnitude", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> lines = c.isLabelled ? labelled : fixed;
        lines[c.line] = c.text;
        const Result<OrbitRead> read = ReadOrbitRecord("f.eq0", lines, false);
        ASSERT_EQ(read.failure, "");
        EXPECT_EQ(HeaderFieldRefusal("f.eq0", read.value.faults), c.refusal.empty() ? "" : "f.eq0: " + c.refusal);
        const Result<OrbitRead> refused = RefusingFaultyFields("f.eq0", ReadOrbitRecord("f.eq0", lines, false));
        EXPECT_EQ(refused.failure, c.refusal.empty() ? "" : "f.eq0: " + c.refusal);
    }
}

// Every record of every real file under tests/data reads without a field
// that refuses it, and without any fault at all (no field is blank in
// them; three-records.oel has no MAG lines, which is no fault).
TEST(HeaderFieldRefusal, NoRealRecordIsRefused) {
    std::size_t records = 0;
    for (const char* folder : {"orbits", "orbits-labelled", "orbits-unfactorable"}) {
        for (const auto& entry : fs::directory_iterator(fs::path(ORBCLONE_TEST_DATA_DIR) / folder)) {
            const std::string path = entry.path().string();
            Result<OrbitRecords> open = OpenOrbitRecords(path);
            ASSERT_EQ(open.failure, "") << path;
            std::vector<std::string> lines;
            bool tooLong = false;
            while (NextOrbitRecord(open.value, lines, tooLong)) {
                ++records;
                const Result<OrbitRead> read = ReadOrbitRecord(path, lines, false);
                ASSERT_EQ(read.failure, "") << path;
                EXPECT_TRUE(read.value.faults.empty())
                    << path << ": " << FieldFaultText(path, read.value.faults.front());
            }
        }
    }
    EXPECT_GE(records, 10u);
}

}  // namespace
