// Labelled orbit files through the whole program: a seven-parameter file
// (a Yarkovsky parameter, ten lines a block) gives clones whose
// extra-parameter line carries the offset of parameter 7 in its second
// place, with the variance and the correlation with a that the covariance
// gives; a file the labels cannot describe ends the run with its reason
// and exit status 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clonefile/number_formatting.hpp"
#include "common/real.hpp"
#include "support/orbit_fixture.hpp"
#include "support/real_bits.hpp"
#include "support/run_process.hpp"

namespace {

const std::string kFixedClockExe = ORBCLONE_FIXED_CLOCK_EXE;

constexpr int kClones = 4000;

// A correlated 7 x 7 covariance C = A * A^T with A lower triangular;
// standard deviations about 1e-6 in a, 1e-5 in h, k, p, q, 1e-3 deg in
// lambda and 3e-15 in the Yarkovsky parameter.
ParamMatrix TestCovariance() {
    const Real scale[8] = {0, 1e-6L, 1e-5L, 1e-5L, 1e-5L, 1e-5L, 1e-3L, 3e-15L};
    ParamMatrix A = MakeParamMatrix(7);
    for (int i = 1; i <= 7; ++i) {
        A(i, i) = scale[i];
        for (int j = 1; j < i; ++j) {
            A(i, j) = scale[i] * 0.4L * ((i + j) % 3 == 0 ? -1.0L : 1.0L);
        }
    }
    ParamMatrix C = MakeParamMatrix(7);
    for (int i = 1; i <= 7; ++i) {
        for (int j = 1; j <= 7; ++j) {
            for (int m = 1; m <= 7; ++m) {
                C(i, j) += A(i, m) * A(j, m);
            }
        }
    }
    return C;
}

// The upper triangle of m as label lines of three numbers (the last line
// of a 7 x 7 triangle holds one).
std::vector<std::string> Block(const std::string& label, const ParamMatrix& m) {
    std::vector<std::string> lines;
    std::string line;
    int onLine = 0;
    for (int i = 1; i <= m.n; ++i) {
        for (int j = i; j <= m.n; ++j) {
            char number[64];
            std::snprintf(number, sizeof number, "%.18Le", m(i, j));
            line += (onLine == 0 ? " " + label + "  " : std::string("  ")) + number;
            if (++onLine == 3) {
                lines.push_back(line);
                line.clear();
                onLine = 0;
            }
        }
    }
    if (onLine != 0) {
        lines.push_back(line);
    }
    return lines;
}

// A labelled seven-parameter orbit file with LF line ends.
std::string SevenParameterFile(const ParamMatrix& covariance, const std::string& lspLine) {
    std::vector<std::string> lines = {
        "format  = 'OEF2.0'       ! file format",
        "rectype = 'ML'           ! record type (1L/ML)",
        "refsys  = ECLM J2000     ! default reference system",
        "END_OF_HEADER",
        "YARKO1",
        "! Equinoctial elements: a, e*sin(LP), e*cos(LP), tan(i/2)*sin(LN), tan(i/2)*cos(LN), mean long.",
        " EQU   2.5   0.1   0.05   0.02   0.03   100.0",
        " MJD     59000.0 TDT",
        " MAG  15.300  0.150",
        "! Non-grav parameters: model used, actual number in use, dimension",
        lspLine,
        " NGR   0.000000000E+00  3.000000000E-15",
        "! RMS    1.00000E-06   1.00000E-05",
        "! EIG    1.00000E-06   1.00000E-05",
        "! WEA    0.50000   0.50000",
    };
    const std::vector<std::string> cov = Block("COV", covariance);
    const std::vector<std::string> nor = Block("NOR", InverseOf(covariance));
    lines.insert(lines.end(), cov.begin(), cov.end());
    lines.insert(lines.end(), nor.begin(), nor.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

struct LabelledRunTest : ::testing::Test {
    std::string dir;
    void SetUp() override { dir = MakeTempDirectory(); }
    void TearDown() override { RemoveTree(dir); }

    ProcessResult Run(const std::string& orbitText, const std::string& input) {
        WriteFileBytes(dir + "/ORBIT.EQ0", orbitText);
        ProcessOptions options;
        options.directory = dir;
        options.input = input;
        ProcessResult result = RunWithoutTerminal(kFixedClockExe, options);
        result.output = FoldLineEnds(result.output);
        return result;
    }
};

TEST_F(LabelledRunTest, SevenParametersGiveTheYarkovskyOffsets) {
    const ParamMatrix C = TestCovariance();
    const ProcessResult run = Run(SevenParameterFile(C, " LSP   1  1    7"),
                                  "ORBIT.EQ0\nout\n" + std::to_string(kClones) + "\n");
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    // The echo: the five lines from the EQU line, then an empty line.
    EXPECT_NE(run.output.find(" EQU   2.5   0.1   0.05   0.02   0.03   100.0\n"
                              " MJD     59000.0 TDT\n"
                              " MAG  15.300  0.150\n"
                              "! Non-grav parameters: model used, actual number in use, dimension\n"
                              " LSP   1  1    7\n\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("CholDec"), std::string::npos) << run.output;
    // The scratch files hold the ten lines of each block.
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir + "/COVAR.DAT")).size(), 10u);
    EXPECT_EQ(CrLfLines(ReadFileBytes(dir + "/NORMAL.DAT")).size(), 10u);

    const std::vector<std::string> lines = CrLfLines(ReadFileBytes(dir + "/out.KRN"));
    ASSERT_EQ(lines.size(), 1u + 4u * (kClones + 1));
    // Clone 0: four zeros.
    EXPECT_EQ(lines[4], " 0  0  0  0 ");

    // Clones 1 to N: " 0 ", NumberText of d7, " 0  0 ".  d1 is the clone's
    // a less the nominal 2.5.
    std::vector<Real> d1;
    std::vector<Real> d7;
    for (int k = 1; k <= kClones; ++k) {
        const std::string& extra = lines[static_cast<std::size_t>(4 + 4 * k)];
        ASSERT_GT(extra.size(), 9u) << extra;
        ASSERT_EQ(extra.substr(0, 3), " 0 ") << extra;
        ASSERT_EQ(extra.substr(extra.size() - 6), " 0  0 ") << extra;
        const std::string middle = extra.substr(3, extra.size() - 9);
        char* end = nullptr;
        const Real value = std::strtold(middle.c_str(), &end);
        ASSERT_EQ(std::string(end), " ") << extra;
        ASSERT_EQ(NumberText(value), middle) << extra;
        d7.push_back(value);

        const std::string& second = lines[static_cast<std::size_t>(3 + 4 * k)];
        std::strtold(second.c_str(), &end);  // the node, then a
        d1.push_back(std::strtold(end, nullptr) - 2.5L);
    }

    // Sample moments against the covariance, each within five standard
    // errors: the mean of d7 (sqrt(C77 / N)), its variance
    // (C77 sqrt(2 / (N - 1))) and its covariance with a
    // (sqrt((C11 C77 + C17^2) / N)).
    const Real N = kClones;
    Real mean1 = 0.0L;
    Real mean7 = 0.0L;
    for (int k = 0; k < kClones; ++k) {
        mean1 += d1[static_cast<std::size_t>(k)];
        mean7 += d7[static_cast<std::size_t>(k)];
    }
    mean1 /= N;
    mean7 /= N;
    Real var7 = 0.0L;
    Real cov17 = 0.0L;
    for (int k = 0; k < kClones; ++k) {
        const Real x1 = d1[static_cast<std::size_t>(k)] - mean1;
        const Real x7 = d7[static_cast<std::size_t>(k)] - mean7;
        var7 += x7 * x7;
        cov17 += x1 * x7;
    }
    var7 /= N - 1.0L;
    cov17 /= N - 1.0L;
    EXPECT_LT(std::fabs(mean7), 5.0L * std::sqrt(C(7, 7) / N)) << RealText(mean7);
    EXPECT_LT(std::fabs(var7 - C(7, 7)), 5.0L * C(7, 7) * std::sqrt(2.0L / (N - 1.0L)))
        << RealText(var7) << " against " << RealText(C(7, 7));
    EXPECT_LT(std::fabs(cov17 - C(1, 7)),
              5.0L * std::sqrt((C(1, 1) * C(7, 7) + C(1, 7) * C(1, 7)) / N))
        << RealText(cov17) << " against " << RealText(C(1, 7));
    // The correlation is strong enough for the check to see it.
    EXPECT_GT(C(1, 7), 10.0L * std::sqrt((C(1, 1) * C(7, 7)) / N));
}

TEST_F(LabelledRunTest, DimensionAboveNineEndsTheRun) {
    const ProcessResult run =
        Run(SevenParameterFile(TestCovariance(), " LSP   1  1   12"), "ORBIT.EQ0\nout\n3\n");
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot read ORBIT.EQ0: LSP dimension 12 is above 9\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Press a key"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.KRN"));
}

TEST_F(LabelledRunTest, BlockThatIsNoTriangleEndsTheRun) {
    // The last COV line dropped: 27 numbers.
    std::string text = SevenParameterFile(TestCovariance(), " LSP   1  1    7");
    const std::size_t firstNor = text.find("\n NOR");
    const std::size_t lastCov = text.rfind("\n COV", firstNor - 1);
    text.erase(lastCov, firstNor - lastCov);
    const ProcessResult run = Run(text, "ORBIT.EQ0\nout\n3\n");
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_NE(run.output.find("Cannot read ORBIT.EQ0: covariance block (COV) holds 27 numbers, not "
                              "the upper triangle of an n x n matrix with n >= 7\n"),
              std::string::npos)
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.KRN"));
}

}  // namespace
