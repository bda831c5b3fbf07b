// Labelled orbit files: which files are read by their labels, the values
// the labels give (older format, seven and eight parameters, a triangle
// larger than n), the echo and the scratch files, every error with its
// message, and the limit on what is kept of a huge file.  Each test works
// in a temporary directory of its own, since the scratch files go to the
// current one.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "system/files.hpp"
#include "orbitfile/labelled_orbit_file.hpp"
#include "orbitfile/dynamical_parameters.hpp"
#include "orbitfile/layout_detection.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_file.hpp"
#include "support/real_bits.hpp"
#include "orbitfile/orbit_reading.hpp"

namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// Entry (i, j) of a test matrix.
using EntryText = std::function<std::string(int, int)>;
using EntryValue = std::function<Real(int, int)>;

// Covariance entries: the integer 10 i + j.
std::string CovarianceText(int i, int j) {
    return std::to_string(10 * i + j);
}
Real CovarianceValue(int i, int j) {
    return static_cast<Real>(10 * i + j);
}

// Normal entries: -(100 i + j) / 8, written exactly with three decimals.
std::string NormalText(int i, int j) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", -(100.0 * i + j) / 8.0);
    return text;
}
Real NormalValue(int i, int j) {
    return -static_cast<Real>(100 * i + j) / 8.0L;
}

// The upper triangle of an m x m matrix, row by row, as label lines of
// perLine numbers each (the last line takes what is left).
Lines Triangle(const std::string& label, int m, int perLine, const EntryText& text) {
    Lines lines;
    std::string line;
    int onLine = 0;
    for (int i = 1; i <= m; ++i) {
        for (int j = i; j <= m; ++j) {
            if (onLine == 0) {
                line = " " + label;
            }
            line += "  " + text(i, j);
            if (++onLine == perLine) {
                lines.push_back(line);
                onLine = 0;
            }
        }
    }
    if (onLine != 0) {
        lines.push_back(line);
    }
    return lines;
}

Lines Concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The header lines 1 to 6 of every fixture.
Lines Header() {
    return {
        "format  = 'OEF2.0'       ! file format",
        "rectype = 'ML'           ! record type (1L/ML)",
        "refsys  = ECLM J2000     ! default reference system",
        "END_OF_HEADER",
        "TESTOBJ",
        "! Equinoctial elements: a, e*sin(LP), e*cos(LP), tan(i/2)*sin(LN), tan(i/2)*cos(LN), mean long.",
    };
}

// Element, epoch and magnitude lines with exactly representable values.
const std::string kEqu = " EQU   2.5   0.125  -0.0625  0.03125  -0.015625  100.25";
const std::string kMjd = " MJD     59000.5 TDT";
const std::string kMag = " MAG  15.250  0.150";

NominalOrbit FixtureOrbit(std::int32_t n) {
    NominalOrbit o;
    o.a = 2.5L;
    o.h = 0.125L;
    o.k = -0.0625L;
    o.p = 0.03125L;
    o.q = -0.015625L;
    o.lambda = 100.25L;
    o.epoch = 2459001.0L;
    o.H = 15.25L;
    o.n = n;
    return o;
}

// The older format: no non-grav comment and no LSP line, so the RMS, EIG
// and WEA comments and both blocks stand two lines higher.
Lines OlderFormat() {
    return Concat({Header(),
                   {kEqu, kMjd, kMag, "! RMS    7.65469E-05   2.84554E-05",
                    "! EIG   2.03827E-08   2.27783E-08", "! WEA   0.82858   0.30801"},
                   Triangle("COV", 6, 3, CovarianceText), Triangle("NOR", 6, 3, NormalText)});
}

// A seven-parameter file with a Yarkovsky parameter: the NGR line and
// comment lines before the blocks, ten lines of three numbers per block,
// the last holding one (28 = 7 x 8 / 2).
Lines SevenParameters() {
    return Concat({Header(),
                   {kEqu, kMjd, kMag, "! Non-grav parameters: model used, actual number in use, dimension",
                    " LSP   1  1    7", " NGR   0.000000000E+00 -2.790000000E-04",
                    "! RMS    7.65469E-05   2.84554E-05   1.92945E-05",
                    "! EIG   2.03827E-08   2.27783E-08", "! WEA   0.82858   0.30801"},
                   {" COV   11 12 13", " COV   14 15 16", " COV   17 22 23", " COV   24 25 26",
                    " COV   27 33 34", " COV   35 36 37", " COV   44 45 46", " COV   47 55 56",
                    " COV   57 66 67", " COV   77"},
                   Triangle("NOR", 7, 3, NormalText)});
}

// The scratch text of block lines: each from column 7 on, with CR LF.
std::string ScratchOf(const Lines& block) {
    std::string text;
    for (const std::string& line : block) {
        text += (line.size() > 6 ? line.substr(6) : std::string()) + "\r\n";
    }
    return text;
}

// count lines from index first on; a line the file lacks is empty.
Lines Range(const Lines& lines, std::size_t first, std::size_t count) {
    Lines range;
    for (std::size_t i = first; i < first + count; ++i) {
        range.push_back(i < lines.size() ? lines[i] : std::string());
    }
    return range;
}

// The lines of a fixture that carry label.
Lines WithLabel(const Lines& lines, const std::string& label) {
    Lines found;
    for (const std::string& line : lines) {
        if (line.rfind(" " + label, 0) == 0) {
            found.push_back(line);
        }
    }
    return found;
}

// The echo: the five lines from line index first on, then an empty line.
std::string EchoFrom(const Lines& lines, std::size_t first) {
    std::string text;
    for (std::size_t i = first; i < first + 5; ++i) {
        text += (i < lines.size() ? lines[i] : std::string()) + "\n";
    }
    return text + "\n";
}

// The lines of a file of tests/data/orbits-labelled; none when it is missing.
Lines LabelledDataFile(const std::string& name) {
    const fs::path path = fs::path(ORBCLONE_TEST_DATA_DIR) / "orbits-labelled" / name;
    std::istringstream in(ReadBytes(path.string()));
    Lines lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void ExpectMatrix(const ParamMatrix& m, std::int32_t n, const EntryValue& value,
                  const std::string& label) {
    ASSERT_EQ(m.n, n) << label;
    ASSERT_EQ(m.cells.size(), static_cast<std::size_t>((n + 1) * (n + 1))) << label;
    for (std::int32_t i = 0; i <= n; ++i) {
        for (std::int32_t j = 0; j <= n; ++j) {
            const Real expected =
                (i == 0 || j == 0) ? 0.0L : (i <= j ? value(i, j) : value(j, i));
            EXPECT_SAME_REAL(m(i, j), expected,
                             label + " (" + std::to_string(i) + "," + std::to_string(j) + ")");
        }
    }
}

class LabelledOrbitFileTest : public OrbitScratchTest {
protected:
    // Writes bytes to ORBIT.EQ0 and reads it, collecting what came of it.
    static Outcome ReadBytesAsOrbit(const std::string& bytes, const ReadLimits& limits = {}) {
        std::error_code ignored;
        fs::remove("COVAR.DAT", ignored);
        fs::remove("NORMAL.DAT", ignored);
        WriteBytes("ORBIT.EQ0", bytes);
        return ReadOrbitOutcome("ORBIT.EQ0", limits);
    }
    static Outcome Read(const Lines& lines, const std::string& end = "\n") {
        return ReadBytesAsOrbit(Join(lines, end));
    }
};

// ---------------------------------------------------------------------
// Which files are read by their labels.

TEST(LabelledLayoutTest, LabelLinesAndHeaderEnd) {
    EXPECT_TRUE(IsLabelLine(" COV   1 2 3", "COV"));
    EXPECT_TRUE(IsLabelLine(" COV", "COV"));
    EXPECT_TRUE(IsLabelLine(" COVX", "COV"));  // the label need not be followed by a blank
    EXPECT_FALSE(IsLabelLine("COV999  1 2", "COV"));
    EXPECT_FALSE(IsLabelLine("  COV 1", "COV"));
    EXPECT_FALSE(IsLabelLine(" CO", "COV"));
    EXPECT_FALSE(IsLabelLine(" cov 1", "COV"));
    EXPECT_FALSE(IsLabelLine("! COV", "COV"));

    EXPECT_TRUE(IsHeaderEnd("END_OF_HEADER"));
    EXPECT_TRUE(IsHeaderEnd("END_OF_HEADER  \t "));
    EXPECT_FALSE(IsHeaderEnd(" END_OF_HEADER"));
    EXPECT_FALSE(IsHeaderEnd("END_OF_HEADER x"));
    EXPECT_FALSE(IsHeaderEnd("END_OF_HEADE"));
    EXPECT_FALSE(IsHeaderEnd("end_of_header"));
}

TEST(LabelledLayoutTest, TheDesignationIsTheNearestNameLineAboveTheElements) {
    struct Case {
        Lines lines;  // the EQU line last
        std::string designation;
    };
    const std::vector<Case> cases = {
        {{"format = 'OEF2.0'", "END_OF_HEADER", "433", "! comment", " EQU 1"}, "433"},
        {{"END_OF_HEADER", "2015TF202_2=K15T02Z \t ", " MJD 1", " EQU 1"}, "2015TF202_2=K15T02Z"},
        {{"433", "END_OF_HEADER", "! no name", " EQU 1"}, ""},
        {{"! no header, no name", " EQU 1"}, ""},
        {{"a b", " EQU 1"}, "a b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RecordDesignation(c.lines, c.lines.size() - 1), c.designation);
    }
}

TEST(LabelledLayoutTest, FixedLayoutAndLabelledFile) {
    const Lines fixed = Concat({Header(), {kEqu, kMjd, kMag, "! NG", " LSP   0  0    6", "! RMS",
                                           "! EIG", "! WEA"},
                                Triangle("COV", 6, 3, CovarianceText), Triangle("NOR", 6, 3, NormalText)});
    ASSERT_EQ(fixed.size(), 28u);
    ASSERT_EQ(fixed[14].substr(0, 4), " COV");
    ASSERT_EQ(fixed[21].substr(0, 4), " NOR");

    struct Case {
        const char* what;
        Lines lines;
        bool fixedHolds;
        bool labelled;
        OrbitLayout layout;  // the reader DetectLayout picks
    };
    constexpr OrbitLayout kF = OrbitLayout::kFixed;
    constexpr OrbitLayout kL = OrbitLayout::kLabelled;
    Lines noHeaderEnd = OlderFormat();
    noHeaderEnd[3] = "! no header end";
    Lines headerEndAfterEqu = OlderFormat();
    std::swap(headerEndAfterEqu[3], headerEndAfterEqu[6]);
    Lines elementLineMoved = fixed;
    elementLineMoved.insert(elementLineMoved.begin() + 5, "! one more comment");
    elementLineMoved.erase(elementLineMoved.begin() + 12);  // keeps the blocks in place
    Lines covarianceStartsEarly = fixed;
    covarianceStartsEarly[13] = " COV   0";
    Lines spoiltCovarianceLine = fixed;
    spoiltCovarianceLine[16] = "COV999  1 2 3";
    Lines emptyNormalLine = fixed;
    emptyNormalLine[23] = "";
    Lines cutInsideFirstBlock(fixed.begin(), fixed.begin() + 18);
    Lines cutInHeader(fixed.begin(), fixed.begin() + 9);
    Lines noEqu = fixed;
    noEqu[6] = "";
    const Case cases[] = {
        {"fixed layout", fixed, true, true, kF},
        {"older format", OlderFormat(), false, true, kL},
        {"seven parameters", SevenParameters(), false, true, kL},
        {"no END_OF_HEADER", noHeaderEnd, false, false, kF},
        {"END_OF_HEADER after the first EQU line", headerEndAfterEqu, false, false, kF},
        {"element line not at line 7", elementLineMoved, false, true, kL},
        {"an extra COV line before line 15", covarianceStartsEarly, true, true, kF},
        {"a covariance line without its label", spoiltCovarianceLine, false, true, kL},
        {"an empty line in the normal block", emptyNormalLine, false, true, kL},
        {"file ends inside the first block", cutInsideFirstBlock, false, true, kL},
        {"file ends in the header", cutInHeader, false, true, kL},
        {"no EQU line", noEqu, false, false, kF},
        {"empty file", {}, false, false, kF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixedLayoutHolds(c.lines), c.fixedHolds) << c.what;
        EXPECT_EQ(IsLabelledOrbitFile(c.lines), c.labelled) << c.what;
        EXPECT_EQ(DetectLayout(c.lines), c.layout) << c.what;
    }
}

TEST(LabelledLayoutTest, RealOrbitFilesStandInTheFixedLayout) {
    const fs::path data = fs::path(ORBCLONE_TEST_DATA_DIR) / "orbits";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".eq0" && ext != ".eq1") {
            continue;
        }
        std::istringstream in(ReadBytes(entry.path().string()));
        Lines lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        EXPECT_TRUE(IsLabelledOrbitFile(lines)) << entry.path();
        EXPECT_TRUE(FixedLayoutHolds(lines)) << entry.path();
        ++seen;
    }
    EXPECT_GT(seen, 0) << "no orbit files in " << data;
}

TEST(LabelledLayoutTest, RealLabelledFileIsReadByItsLabels) {
    // Apophis with seven parameters: ten COV and ten NOR lines, the first
    // COV line at line 18 instead of 15.
    const Lines lines = LabelledDataFile("99942.eq1");
    ASSERT_FALSE(lines.empty()) << "missing test data 99942.eq1";
    EXPECT_TRUE(IsLabelledOrbitFile(lines));
    EXPECT_FALSE(FixedLayoutHolds(lines));
}

TEST_F(LabelledOrbitFileTest, NotLabelledFilesKeepTheFixedLayout) {
    // Without END_OF_HEADER before the first EQU line the shifted blocks
    // are read at the fixed lines, as always: COVAR.DAT gets lines 15 to
    // 21, NORMAL.DAT lines 22 to 28, whatever they hold.
    Lines noHeaderEnd = OlderFormat();
    noHeaderEnd[3] = "! no header end";
    Lines headerEndAfterEqu = OlderFormat();
    headerEndAfterEqu.insert(headerEndAfterEqu.begin() + 8, "END_OF_HEADER");
    headerEndAfterEqu[3] = "! moved";
    for (const Lines& lines : {noHeaderEnd, headerEndAfterEqu}) {
        const Outcome out = Read(lines);
        ASSERT_TRUE(out.ok) << out.failure;
        EXPECT_EQ(out.echo, EchoFrom(lines, 6));
        EXPECT_EQ(out.covarBytes, ScratchOf(Range(lines, 14, 7)));
        EXPECT_EQ(out.normalBytes, ScratchOf(Range(lines, 21, 7)));
    }
}

// ---------------------------------------------------------------------
// Reading by the labels.

TEST_F(LabelledOrbitFileTest, OlderFormatWithoutLspLine) {
    const Lines lines = OlderFormat();
    for (const char* end : {"\n", "\r\n"}) {
        const Outcome out = Read(lines, end);
        ASSERT_TRUE(out.ok) << out.failure;
        ExpectOrbit(out.orbit, FixtureOrbit(6), "orbit");
        ExpectMatrix(out.covariance, 6, CovarianceValue, "covariance");
        ExpectMatrix(out.normal, 6, NormalValue, "normal");
        // EQU, MJD, MAG and the RMS and EIG comments, then an empty line.
        EXPECT_EQ(out.echo, EchoFrom(lines, 6));
        EXPECT_EQ(out.covarBytes, ScratchOf(WithLabel(lines, "COV")));
        EXPECT_EQ(out.normalBytes, ScratchOf(WithLabel(lines, "NOR")));
        ExpectReaderFilesClosed();
    }
}

TEST_F(LabelledOrbitFileTest, SevenParametersWithNgrAndComments) {
    const Lines lines = SevenParameters();
    const Outcome out = Read(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    ExpectOrbit(out.orbit, FixtureOrbit(7), "orbit");
    ExpectMatrix(out.covariance, 7, CovarianceValue, "covariance");
    ExpectMatrix(out.normal, 7, NormalValue, "normal");
    EXPECT_EQ(out.echo, EchoFrom(lines, 6));
    // Ten lines each, the last COV line's data just "77".
    const std::string covar = ScratchOf(WithLabel(lines, "COV"));
    EXPECT_EQ(out.covarBytes, covar);
    EXPECT_EQ(covar.substr(covar.size() - 16), " 57 66 67\r\n 77\r\n");
    EXPECT_EQ(out.normalBytes, ScratchOf(WithLabel(lines, "NOR")));
    EXPECT_EQ(WithLabel(lines, "NOR").size(), 10u);
}

TEST_F(LabelledOrbitFileTest, EightParameters) {
    // 36 numbers a block, in twelve lines of three; exponent forms.
    const Lines lines = Concat(
        {Header(),
         {kEqu, kMjd, kMag, "! Non-grav parameters", " LSP   2  2    8",
          " NGR   1.000000000E-12  2.000000000E-14", "! RMS", "! EIG", "! WEA"},
         Triangle("COV", 8, 3, [](int i, int j) { return std::to_string(10 * i + j) + "E-3"; }),
         Triangle("NOR", 8, 3, [](int i, int j) { return std::to_string(10 * i + j) + "D2"; })});
    ASSERT_EQ(WithLabel(lines, "COV").size(), 12u);
    const Outcome out = Read(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    ExpectOrbit(out.orbit, FixtureOrbit(8), "orbit");
    ExpectMatrix(out.covariance, 8,
                 [](int i, int j) { return static_cast<Real>(10 * i + j) / 1000.0L; }, "covariance");
    ExpectMatrix(out.normal, 8, [](int i, int j) { return static_cast<Real>((10 * i + j) * 100); },
                 "normal");
    EXPECT_EQ(out.covarBytes, ScratchOf(WithLabel(lines, "COV")));
    EXPECT_EQ(out.normalBytes, ScratchOf(WithLabel(lines, "NOR")));
}

TEST_F(LabelledOrbitFileTest, LargerTriangleGivesItsLeadingBlock) {
    // A 7 x 7 covariance (the magnitude appended as row and column 7) and
    // an 8 x 8 normal matrix with n = 6: the leading 6 x 6 blocks, each
    // entry at its place in the larger triangle, so (2,2) is 22, not the
    // seventh number (17).
    const Lines lines = Concat(
        {Header(),
         {kEqu, kMjd, kMag, "! Non-grav parameters", " LSP   0  0    6", "! RMS", "! EIG", "! WEA"},
         Triangle("COV", 7, 3, CovarianceText), Triangle("NOR", 8, 4, NormalText)});
    const Outcome out = Read(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    EXPECT_EQ(out.orbit.n, 6);
    ExpectMatrix(out.covariance, 6, CovarianceValue, "covariance");
    ExpectMatrix(out.normal, 6, NormalValue, "normal");
    // The scratch files hold every line of the blocks read.
    EXPECT_EQ(out.covarBytes, ScratchOf(WithLabel(lines, "COV")));
    EXPECT_EQ(out.normalBytes, ScratchOf(WithLabel(lines, "NOR")));
}

TEST_F(LabelledOrbitFileTest, ParameterCountFromTheLspLine) {
    // Blocks of a 9 x 9 triangle serve every n; the matrices are their
    // leading n x n blocks.
    struct Case {
        std::string lsp;  // empty: no LSP line
        std::int32_t n;
    };
    const Case cases[] = {
        {"", 6},                       // the older format
        {" LSP   0  0    3", 6},       // raised to 6
        {" LSP   0  0   -7", 6},
        {" LSP   0  0", 6},            // no third number
        {" LSP   0  0    x", 6},       // not a number
        {" LSP   1  1    7", 7},
        {" LSP\t1\t1\t8", 8},          // TABs separate fields too
        {" LSP   1  1    9", 9},
        {" LSP   1  1    7.0", 7},
        {" LSP   1  1    8.5", 8},     // to nearest, ties to even
        {" LSP   1  1    6.5", 6},
        {" LSP   1  1    &H9", 9},
    };
    for (const Case& c : cases) {
        Lines middle = {kEqu, kMjd, kMag, "! Non-grav parameters"};
        if (!c.lsp.empty()) {
            middle.push_back(c.lsp);
        }
        middle.push_back(" NGR   0.0  1.0");
        const Lines lines = Concat({Header(), middle, Triangle("COV", 9, 3, CovarianceText),
                                    Triangle("NOR", 9, 3, NormalText)});
        const Outcome out = Read(lines);
        ASSERT_TRUE(out.ok) << c.lsp << ": " << out.failure;
        EXPECT_EQ(out.orbit.n, c.n) << c.lsp;
        ExpectMatrix(out.covariance, c.n, CovarianceValue, c.lsp + " covariance");
        ExpectMatrix(out.normal, c.n, NormalValue, c.lsp + " normal");
    }
}

TEST_F(LabelledOrbitFileTest, FirstLabelLinesAndFirstRunsCount) {
    // A second EQU, MJD and MAG line and a second run of each block are
    // passed over; a comment ends a run.  The numbers are the fields from
    // column 5 on, so text glued to the label ("COV5") is no number.
    Lines lines = OlderFormat();
    lines.push_back(" EQU   9 9 9 9 9 9");
    lines.push_back(" MJD   1");
    lines.push_back(" MAG   1");
    lines.push_back(" COV   1 2 3");
    lines.push_back(" NOR   1 2 3");
    // A comment splitting the NOR run: its second part is not read.
    Lines split = lines;
    const std::size_t firstNor = 19;
    ASSERT_EQ(split[firstNor].substr(0, 4), " NOR");
    // The first run becomes three lines of three numbers and one of one:
    // ten numbers, a triangle of order 4, too small for n = 6.
    split.insert(split.begin() + firstNor + 3, "! a comment inside the block");
    split.insert(split.begin() + firstNor + 3, " NOR   0");
    const Outcome whole = Read(lines);
    ASSERT_TRUE(whole.ok) << whole.failure;
    ExpectOrbit(whole.orbit, FixtureOrbit(6), "orbit");
    ExpectMatrix(whole.covariance, 6, CovarianceValue, "covariance");
    ExpectMatrix(whole.normal, 6, NormalValue, "normal");
    const Outcome cut = Read(split);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.failure,
              "Cannot read ORBIT.EQ0: normal-matrix block (NOR) holds 10 numbers, not the upper "
              "triangle of an n x n matrix with n >= 6");
}

// ---------------------------------------------------------------------
// Errors.

TEST_F(LabelledOrbitFileTest, ErrorsNameTheFileAndTheCause) {
    const std::string file = "Cannot read ORBIT.EQ0: ";
    struct Case {
        const char* what;
        Lines lines;
        std::string failure;
        bool echoed;  // the EQU line was found and echoed
    };
    const Lines seven = SevenParameters();
    const auto without = [](Lines lines, const std::string& label) {
        std::erase_if(lines, [&label](const std::string& l) { return l.rfind(" " + label, 0) == 0; });
        return lines;
    };
    const auto replaced = [](Lines lines, const std::string& from, const std::string& to) {
        for (std::string& l : lines) {
            if (l == from) {
                l = to;
            }
        }
        return lines;
    };
    Lines twentyNumbers = without(seven, "COV");
    twentyNumbers.insert(twentyNumbers.begin() + 15,
                         {" COV 1 2 3 4 5 6 7 8 9 10", " COV 11 12 13 14 15 16 17 18 19 20"});
    Lines sixBySix = Concat({Header(), {kEqu, kMjd, kMag, "! NG", " LSP   1  1    7", " NGR   0 1"},
                             Triangle("COV", 6, 3, CovarianceText), Triangle("NOR", 7, 3, NormalText)});
    Lines normalShort = without(seven, "NOR");
    const Lines nor = Triangle("NOR", 7, 3, NormalText);
    normalShort.insert(normalShort.end(), nor.begin(), nor.end() - 1);  // 27 numbers
    Lines noCovNumbers = without(seven, "COV");
    noCovNumbers.insert(noCovNumbers.begin() + 15, {" COV", " COV   "});
    const Case cases[] = {
        {"dimension 12", replaced(seven, " LSP   1  1    7", " LSP   1  1   12"),
         file + "LSP dimension 12 is above 9", true},
        {"dimension 9.6", replaced(seven, " LSP   1  1    7", " LSP   1  1    9.6"),
         file + "LSP dimension 9.6 is above 9", true},
        {"dimension huge", replaced(seven, " LSP   1  1    7", " LSP   1  1    1E5000"),
         file + "LSP dimension 1E5000 is above 9", true},
        {"20 numbers", twentyNumbers,
         file + "covariance block (COV) holds 20 numbers, not the upper triangle of an n x n "
                "matrix with n >= 7",
         true},
        {"a 6 x 6 triangle for n = 7", sixBySix,
         file + "covariance block (COV) holds 21 numbers, not the upper triangle of an n x n "
                "matrix with n >= 7",
         true},
        {"COV lines without numbers", noCovNumbers,
         file + "covariance block (COV) holds 0 numbers, not the upper triangle of an n x n "
                "matrix with n >= 7",
         true},
        {"27 normal numbers", normalShort,
         file + "normal-matrix block (NOR) holds 27 numbers, not the upper triangle of an n x n "
                "matrix with n >= 7",
         true},
        {"no MJD", without(seven, "MJD"), file + "no MJD line", true},
        {"no COV", without(seven, "COV"), file + "no COV line: an orbit file without a covariance", true},
        {"no NOR", without(seven, "NOR"), file + "no NOR line", true},
    };
    for (const Case& c : cases) {
        const Outcome out = Read(c.lines);
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_EQ(out.failure, c.failure) << c.what;
        // The echo comes before the error; no scratch file is written.
        EXPECT_EQ(out.echo, c.echoed ? EchoFrom(c.lines, 6) : std::string()) << c.what;
        EXPECT_FALSE(out.covarExists) << c.what;
        ExpectReaderFilesClosed();
    }
}

TEST_F(LabelledOrbitFileTest, SeveralRecordsWithoutMagLinesGiveTheFirstWithHZero) {
    // Three records of one object, as an orbit determination writes them:
    // a comment before the header, each record opened by its name line,
    // no MAG lines.  The first record is read; H is 0, as a fixed-layout
    // field holding no number.  A MAG line in a later record is not the
    // first record's.
    const Lines lines = LabelledDataFile("three-records.oel");
    ASSERT_EQ(lines.size(), 65u) << "missing or changed test data three-records.oel";
    Lines laterMag = lines;
    ASSERT_EQ(laterMag[28].substr(0, 4), " MJD");  // the second record's
    laterMag.insert(laterMag.begin() + 29, " MAG  17.500  0.150");
    for (const Lines& file : {lines, laterMag}) {
        const Outcome out = Read(file);
        ASSERT_TRUE(out.ok) << out.failure;
        NominalOrbit first;
        first.a = NumericValue("1.7012345678901234E+00");
        first.h = NumericValue("0.301234567890123");
        first.k = NumericValue("-0.102345678901234");
        first.p = NumericValue("0.012345678901234");
        first.q = NumericValue("0.023456789012345");
        first.lambda = NumericValue("123.456789012345");
        first.epoch = 2400000.5L + 57300.0L;
        first.H = 0.0L;
        first.n = 6;
        ExpectOrbit(out.orbit, first, "first record");
        // Its blocks: the variances i * 1e-16 and their inverses.
        EXPECT_EQ(out.echo, EchoFrom(file, 7));
        for (std::int32_t i = 1; i <= 6; ++i) {
            for (std::int32_t j = 1; j <= 6; ++j) {
                EXPECT_EQ(out.covariance(i, j) != 0.0L, i == j) << i << "," << j;
            }
        }
        EXPECT_EQ(out.covariance(1, 1), NumericValue("1.000000000000000E-16"));
        EXPECT_EQ(out.covariance(6, 6), NumericValue("6.000000000000000E-16"));
        EXPECT_EQ(out.normal(3, 3), NumericValue("3.333333333333334E+15"));
    }
}

TEST(LabelledReadTest, MissingEquLine) {
    // A file without an EQU line is never taken for a labelled one; the
    // reading by labels still names the missing label.
    Lines lines = SevenParameters();
    lines[6] = "! no elements";
    const Result<LabelledOrbit> read = ReadByLabels("orbit.eq0", lines);
    EXPECT_EQ(read.failure, "Cannot read orbit.eq0: no EQU line");
    EXPECT_EQ(read.value.equLine, kNoLine);
}

TEST_F(LabelledOrbitFileTest, ScratchFileThatCannotBeWritten) {
    for (const char* name : {"COVAR.DAT", "NORMAL.DAT"}) {
        std::error_code ignored;
        fs::remove_all("COVAR.DAT", ignored);
        fs::remove_all("NORMAL.DAT", ignored);
        WriteBytes("ORBIT.EQ0", Join(SevenParameters(), "\n"));
        ASSERT_TRUE(fs::create_directory(name));
        const int refused = OpenForWriting(name).error;
        ASSERT_NE(refused, 0);
        EXPECT_EQ(ReadOrbitFile("ORBIT.EQ0").failure,
                  std::string("Cannot write ") + name + ": " + ErrorText(refused));
        ExpectReaderFilesClosed();
        fs::remove_all(name, ignored);
    }
}

// ---------------------------------------------------------------------
// Whole files and their limits.

TEST_F(LabelledOrbitFileTest, RealFilesInTheOlderFormatReadAlike) {
    // Each real file with its LSP line and the comment before it taken
    // out (the older format) gives, by its labels, the very values that
    // the fixed layout gives for the original.
    const fs::path data = fs::path(ORBCLONE_TEST_DATA_DIR) / "orbits";
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(data)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".eq0" && ext != ".eq1") {
            continue;
        }
        ++seen;
        const std::string label = entry.path().filename().string();
        const std::string bytes = ReadBytes(entry.path().string());
        const Outcome fixed = ReadBytesAsOrbit(bytes);
        ASSERT_TRUE(fixed.ok) << label << ": " << fixed.failure;

        std::istringstream in(bytes);
        Lines lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        ASSERT_EQ(lines[10].substr(0, 4), " LSP") << label;
        lines.erase(lines.begin() + 9, lines.begin() + 11);
        const Outcome older = Read(lines);
        ASSERT_TRUE(older.ok) << label << ": " << older.failure;
        ExpectOrbit(older.orbit, fixed.orbit, label);
        ExpectMatrix(older.covariance, 6, [&fixed](int i, int j) { return fixed.covariance(i, j); },
                     label + " covariance");
        ExpectMatrix(older.normal, 6, [&fixed](int i, int j) { return fixed.normal(i, j); },
                     label + " normal");
        EXPECT_EQ(older.covarBytes, fixed.covarBytes) << label;
        EXPECT_EQ(older.normalBytes, fixed.normalBytes) << label;
    }
    EXPECT_GT(seen, 0) << "no orbit files in " << data;
}

TEST_F(LabelledOrbitFileTest, LongHeaderBeforeTheElements) {
    // END_OF_HEADER and the EQU line both past line 28.
    Lines lines;
    for (int i = 0; i < 40; ++i) {
        lines.push_back("comment " + std::to_string(i));
    }
    const Lines rest = SevenParameters();
    lines.insert(lines.end(), rest.begin(), rest.end());
    const Outcome out = Read(lines);
    ASSERT_TRUE(out.ok) << out.failure;
    ExpectOrbit(out.orbit, FixtureOrbit(7), "orbit");
    ExpectMatrix(out.covariance, 7, CovarianceValue, "covariance");
    EXPECT_EQ(out.echo, EchoFrom(lines, 46));
}

TEST_F(LabelledOrbitFileTest, WhatLiesBeyondTheLimitsIsAbsent) {
    // The NOR block after the line limit, or after a line that takes the
    // kept text past the byte limit, is not seen; the same block before
    // the limit is.  The limits are small here; the program's are 100000
    // lines and 64 MiB.
    const ReadLimits limits{200, 16384};
    const Lines seven = SevenParameters();
    Lines head = seven;
    std::erase_if(head, [](const std::string& l) { return l.rfind(" NOR", 0) == 0; });
    const Lines nor = WithLabel(seven, "NOR");

    const std::string headText = Join(head, "\n");
    const std::string norText = Join(nor, "\n");
    std::string manyLines;
    for (std::size_t i = head.size() + nor.size(); i < limits.lines; ++i) {
        manyLines += "!\n";
    }
    // Just within the line limit: the last NOR line is the last line kept.
    const Outcome within = ReadBytesAsOrbit(headText + manyLines + norText, limits);
    ASSERT_TRUE(within.ok) << within.failure;
    ExpectMatrix(within.normal, 7, NormalValue, "normal");
    // One line more and the last NOR line is beyond it: 27 numbers.
    const Outcome beyond = ReadBytesAsOrbit(headText + manyLines + "!\n" + norText, limits);
    EXPECT_FALSE(beyond.ok);
    EXPECT_EQ(beyond.failure,
              "Cannot read ORBIT.EQ0: normal-matrix block (NOR) holds 27 numbers, not the upper "
              "triangle of an n x n matrix with n >= 7");

    // A comment line past line 28 as long as the byte limit: it and what
    // follows are absent.
    const std::string huge = "!" + std::string(limits.bytes, 'x') + "\n";
    ASSERT_EQ(head.size(), 25u);
    const Outcome hugeLine = ReadBytesAsOrbit(headText + "!\n!\n!\n!\n!\n" + huge + norText, limits);
    EXPECT_FALSE(hugeLine.ok);
    EXPECT_EQ(hugeLine.failure, "Cannot read ORBIT.EQ0: no NOR line");
}

}  // namespace

namespace {

// The dynamical parameters 7 to n: their numbers from the list after the
// LSP dimension, nominal values from the NGR line.
TEST(DynamicalParametersTest, NumbersAndNominalValues) {
    struct Case {
        const char* what;
        Lines lines;
        std::int32_t n;
        std::int32_t numbers[3];  // extraNumber of 7, 8, 9
        Real nominal[3];          // extraNominal of 7, 8, 9
    };
    const Case cases[] = {
        {"three fitted, all listed",
         {"h = 1", "END_OF_HEADER", "2015AB  ", "! comment", " LSP   1  3    9    1  2  3",
          " NGR   1.5E-12 -2.0E-14  3.0E-01", " EQU   1 0 0 0 0 0"},
         9, {1, 2, 3}, {1.5e-12L, -2.0e-14L, 3.0e-01L}},
        {"one fitted, the second parameter", {"99942", " LSP   1  2    7    2", " NGR   0.0 -2.9E-04", " EQU   1"},
         7, {2, 0, 0}, {-2.9e-04L, 0.0L, 0.0L}},
        {"no list, no NGR line", {"X", " LSP   0  0    8", " EQU   1"}, 8, {0, 0, 0}, {0.0L, 0.0L, 0.0L}},
        {"listed, no NGR line", {"Y", " LSP   1  1    7    3", " EQU   1"}, 7, {3, 0, 0}, {0.0L, 0.0L, 0.0L}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NominalOrbit orbit;
        orbit.n = c.n;
        ReadDynamicalParameters(c.lines, orbit);
        for (std::int32_t p = 7; p <= c.n; ++p) {
            EXPECT_EQ(orbit.extraNumber[p], c.numbers[p - 7]) << "parameter " << p;
            EXPECT_EQ(orbit.extraNominal[p], c.nominal[p - 7]) << "parameter " << p;
        }
    }
}

}  // namespace
