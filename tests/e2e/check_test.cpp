// orbclone --check through the real program: good files of every test
// orbit pass, Monte Carlo and sigma points; a file whose offsets were
// scaled by 1.05 or shifted along the weakest direction, one changed
// distance code and wrong weights fail; a file not drawn from the orbit,
// values that are not finite, unusable companion tables, unreadable
// files and command lines stop the check at once.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include "clonefile/block_writer.hpp"
#include "clonefile/clone_file.hpp"
#include "clonefile/clone_file_reader.hpp"
#include "clonefile/number_formatting.hpp"
#include "elements/equinoctial.hpp"
#include "orbitfile/orbit_file.hpp"
#include "stats/clone_offset.hpp"
#include "support/check_table.hpp"
#include "support/program_run_test.hpp"

namespace {

class CheckTest : public ProgramRunTest {
protected:
    // A run that must end within seconds (a check that hangs is killed,
    // status -1).
    Outcome RunWithin(const std::vector<std::string>& args, int seconds) {
        std::vector<std::string> argv = {ORBCLONE_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.directory = scratch_.dir.string();
        options.captureError = true;
        options.timeoutSeconds = seconds;
        const ProcessResult run = RunCommandWithoutTerminal(argv, options);
        return {run.signal == 0 ? run.exitStatus : -1, run.output, run.error};
    }

    // The clone file of path with every clone's offsets from the orbit's
    // nominal changed by change (d in place) and the codes worked out
    // anew, the nominal record as it was.
    template <typename Change>
    std::string Rewritten(const std::string& orbit, const std::string& path, Change change) {
        const Result<OrbitRead> read = ReadOrbitFile(Path(orbit));
        EXPECT_EQ(read.failure, "");
        const NominalOrbit& o = read.value.orbit;
        Result<CloneFileReader> opened = OpenCloneFile(Path(path));
        EXPECT_EQ(opened.failure, "");
        std::string bytes = EpochLineText(o.epoch);
        CloneRecordRead record;
        ParamVector d = MakeParamVector(6);
        Result<RecordRead> taken;
        for (std::int64_t k = 0; (taken = ReadCloneRecord(opened.value, 6, record)).value == RecordRead::kRecord;
             ++k) {
            const EquinoctialSet e = KeplerianToEquinoctial({record.e.value, record.i.value, record.omega.value,
                                                             record.node.value, record.a.value, record.M.value});
            OffsetsFromNominal(e, o, d);
            if (k > 0) change(d);
            const std::int32_t code = DistanceCode(6, QuadraticForm(6, read.value.normal, d));
            const KeplerianSet set =
                EquinoctialToKeplerian(o.a + d(1), o.h + d(2), o.k + d(3), o.p + d(4), o.q + d(5), o.lambda + d(6));
            const RecordTexts texts = CloneRecordTexts(path, o.H, 6, k, set, code, d);
            for (const std::string_view piece : PiecesOf(texts)) bytes += piece;
        }
        EXPECT_EQ(taken.failure, "");
        return bytes;
    }
};

// bytes with number place (1 to 3) of line (from 1) made text.
std::string WithNumber(std::string bytes, int line, int place, const std::string& text) {
    std::size_t at = 0;
    for (int l = 1; l < line; ++l) at = bytes.find("\r\n", at) + 2;
    for (int p = 0; p < place; ++p) {
        at = bytes.find_first_not_of(' ', at);
        if (p + 1 < place) at = bytes.find(' ', at);
    }
    const std::size_t end = bytes.find(' ', at);
    bytes.replace(at, end - at, text);
    return bytes;
}

bool Holds(const std::string& row) { return row.ends_with("holds"); }
bool Fails(const std::string& row) { return row.ends_with("FAILS"); }

// Monte Carlo files of 10^4 clones of every test orbit pass every row,
// the semidefinite one (five degrees of freedom left) included.
TEST_F(CheckTest, GoodMonteCarloFilesOfEveryOrbitPass) {
    // The degrees of freedom are part of the row's label, so a wrong count shows up as a row that
    // is not found.
    const struct {
        std::string file;
        std::vector<std::string> options;
        std::string dof;
    } orbits[] = {{"orbits/433.eq0", {}, "6 degrees"},
                  {"orbits/219071.eq1", {}, "6 degrees"},
                  {"orbits/2015RN35.eq0", {}, "6 degrees"},
                  {"orbits-labelled/99942.eq1", {}, "7 degrees"},
                  {"orbits-unfactorable/semidefinite.eq0", {"--factor", "eigen"}, "5 degrees"}};
    for (const auto& orbit : orbits) {
        SCOPED_TRACE(orbit.file);
        Copy(orbit.file, "orbit.eq");
        std::vector<std::string> args = orbit.options;
        // The fixed seed keeps the draw the same on every run, so the statistical rows cannot pass
        // one time and fail another.
        for (const std::string a : {"--seed", "11", "orbit.eq", "mc", "10000"}) args.push_back(a);
        // The file names are reused by each orbit. Going on after a failed run could check clones
        // left by the previous one.
        ASSERT_EQ(Run(args).status, 0);
        const Outcome check = Run({"--check", "orbit.eq", "mc.KRN"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_EQ(check.err, "");
        EXPECT_EQ(check.out.find("FAILS"), std::string::npos) << check.out;
        EXPECT_TRUE(Holds(RowOf(check.out, "Kolmogorov-Smirnov distance, chi-square " + orbit.dof))) << check.out;
        EXPECT_TRUE(Holds(RowOf(check.out, "distance codes differing"))) << check.out;
    }
}

// The weights of the scaled unscented transform, worked out here from
// their definition, as a companion table.
std::string WeightTable(int n, double alpha, double beta, double kappa, double covFactor = 1.0) {
    // For n = 7, alpha = 0.5, beta = 2, kappa = 1: lambda = 0.25 * 8 - 7 = -5, w0 = -5 / 2 = -2.5
    // and wi = 1 / 4. The mean weights sum to -2.5 + 14 * 0.25 = 1. alpha and n + kappa must not
    // be zero, or n + lambda is zero and the divisions break down.
    const double lambda = alpha * alpha * (n + kappa) - n;
    const double w0 = lambda / (n + lambda);
    const double wi = 1.0 / (2.0 * (n + lambda));
    std::string table = "ObjID,w_mean,w_cov\n";
    for (int k = 0; k <= 2 * n; ++k) {
        const double wm = k == 0 ? w0 : wi;
        // Only the central point's covariance weight differs from its mean weight; in the example
        // it is -2.5 + 1 - 0.25 + 2 = 0.25. covFactor leaves the mean weights alone.
        const double wc = (k == 0 ? w0 + 1.0 - alpha * alpha + beta : wi) * covFactor;
        char row[128];
        // Seventeen significant digits bring back the same double when the table is read.
        std::snprintf(row, sizeof row, "pts_%d,%.17g,%.17g\n", k, wm, wc);
        table += row;
    }
    return table;
}

// Sigma points with their weights pass; weights of the covariance 1 %
// too large fail.
TEST_F(CheckTest, SigmaPointsPassWithTheirWeights) {
    const struct {
        std::string file;
        int n;
        double alpha, beta, kappa;
    } cases[] = {{"orbits/433.eq0", 6, 1.0, 0.0, 0.0},
                 {"orbits/2015RN35.eq0", 6, 1e-3, 2.0, 0.0},
                 {"orbits-labelled/99942.eq1", 7, 0.5, 2.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Copy(c.file, "orbit.eq");
        char sigma[64];
        // %g keeps six significant digits, enough for these values. A longer one would be rounded
        // here but not in WeightTable, and the two sets of weights would differ.
        std::snprintf(sigma, sizeof sigma, "%g,%g,%g", c.alpha, c.beta, c.kappa);
        ASSERT_EQ(Run({"--method", "sigma", "--sigma", sigma, "orbit.eq", "pts"}).status, 0);
        // The weights the run wrote in its companion table.
        const Outcome written = Run({"--check", "orbit.eq", "pts.KRN"});
        EXPECT_EQ(written.status, 0) << written.out << written.err;
        EXPECT_TRUE(Holds(RowOf(written.out, "weighted covariance"))) << written.out;
        // The same with weights worked out here.
        WriteFileBytes(Path("pts.clones.csv"), WeightTable(c.n, c.alpha, c.beta, c.kappa));
        const Outcome good = Run({"--check", "orbit.eq", "pts.KRN"});
        EXPECT_EQ(good.status, 0) << good.out << good.err;
        EXPECT_TRUE(Holds(RowOf(good.out, "weighted covariance"))) << good.out;
        EXPECT_TRUE(Holds(RowOf(good.out, "records, one per row"))) << good.out;
        // Sigma points are not a random sample, and their table has no such row.
        EXPECT_EQ(RowOf(good.out, "Kolmogorov"), "");

        WriteFileBytes(Path("pts.clones.csv"), WeightTable(c.n, c.alpha, c.beta, c.kappa, 1.01));
        const Outcome wrong = Run({"--check", "orbit.eq", "pts.KRN"});
        EXPECT_EQ(wrong.status, 1) << wrong.out;
        EXPECT_TRUE(Fails(RowOf(wrong.out, "weighted covariance"))) << wrong.out;
    }
}

// Every clone's offsets from the nominal orbit scaled by 1.05, its code
// worked out anew: the variances (1.1025 against 1 +- 0.018) fail, the
// codes hold.
TEST_F(CheckTest, OffsetsScaledBy105Fail) {
    Copy("orbits/433.eq0", "433.eq0");
    ASSERT_EQ(Run({"--seed", "3", "433.eq0", "mc", "100000"}).status, 0);
    WriteFileBytes(Path("scaled.KRN"), Rewritten("433.eq0", "mc.KRN", [](ParamVector& d) {
                       for (int i = 1; i <= 6; ++i) d(i) *= 1.05L;
                   }));

    const Outcome check = Run({"--check", "433.eq0", "scaled.KRN"});
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_EQ(check.err, "");
    for (const std::string name : {"a", "h", "k", "p", "q", "lambda"}) {
        EXPECT_TRUE(Fails(RowOf(check.out, "variance " + name + " / C"))) << check.out;
    }
    EXPECT_TRUE(Fails(RowOf(check.out, "eigenvalues of the whitened covariance"))) << check.out;
    EXPECT_TRUE(Fails(RowOf(check.out, "Kolmogorov-Smirnov"))) << check.out;
    EXPECT_TRUE(Holds(RowOf(check.out, "distance codes differing"))) << check.out;
    EXPECT_TRUE(Holds(RowOf(check.out, "nominal record"))) << check.out;
    // The file as written passes.
    EXPECT_EQ(Run({"--check", "433.eq0", "mc.KRN"}).status, 0);
}

// A clone file that was not drawn from the orbit ends the check at once,
// status 1, with the reason and no table: another orbit's epoch, another
// nominal record (one element of it moved, or an orbit whose a is 0),
// an orbit whose a is NaN.  These checks used to run for ever.
TEST_F(CheckTest, AFileNotDrawnFromTheOrbitStopsAtOnce) {
    Copy("orbits/433.eq0", "433.eq0");
    Copy("orbits/219071.eq1", "219071.eq1");
    ASSERT_EQ(Run({"--seed", "1", "219071.eq1", "other", "2"}).status, 0);
    ASSERT_EQ(Run({"--seed", "8", "433.eq0", "mc", "100"}).status, 0);
    const std::string orbit = ReadFileBytes(Path("433.eq0"));
    const std::string a = "1.4580835432521406E+00";
    WriteFileBytes(Path("zero.eq0"), std::string(orbit).replace(orbit.find(a), a.size(), "0.0000000000000000E+00"));
    WriteFileBytes(Path("nan.eq0"), std::string(orbit).replace(orbit.find(a), a.size(), "NaN                   "));
    // The nominal record's a (line 4, second number) made 2.458.
    WriteFileBytes(Path("moved.KRN"), WithNumber(ReadFileBytes(Path("mc.KRN")), 4, 2, "2.4580835432521406E+00"));
    const struct {
        std::vector<std::string> args;
        std::string err;  // the start of standard error
    } cases[] = {
        {{"433.eq0", "other.KRN"},
         "orbclone: other.KRN was not drawn from 433.eq0: the clone file's epoch, JD 2457400.5, is not the orbit's, "
         "JD 2453788.09651792\n"},
        {{"219071.eq1", "mc.KRN"},
         "orbclone: mc.KRN was not drawn from 219071.eq1: the clone file's epoch, JD 2453788.09651792, is not the "
         "orbit's, JD 2457400.5\n"},
        {{"433.eq0", "moved.KRN"},
         "orbclone: moved.KRN was not drawn from 433.eq0: its nominal record is not the orbit's nominal (a off by "},
        {{"zero.eq0", "mc.KRN"}, "zero.eq0: its EQU line gives a = 0, not above 0: it holds no elliptic orbit"},
        {{"nan.eq0", "mc.KRN"}, "nan.eq0: line 7, columns 8 to 29 (a) holds NaN or Inf, not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        std::vector<std::string> args = {"--check"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = RunWithin(args, 30);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// One clone 10^9 standard deviations off (its a 2.458 for 1.458): the
// check ends at once, its mean, variance and code failing.
TEST_F(CheckTest, ACloneFarOffFailsAtOnce) {
    Copy("orbits/433.eq0", "433.eq0");
    ASSERT_EQ(Run({"--seed", "8", "433.eq0", "mc", "100"}).status, 0);
    const std::string bytes = ReadFileBytes(Path("mc.KRN"));
    // Record 2's a: line 4 + 4 * 2, second number, 1.458... as written.
    std::string far = WithNumber(bytes, 12, 2, "2.4580835432521406E+00");
    WriteFileBytes(Path("far.KRN"), far);
    const Outcome check = RunWithin({"--check", "433.eq0", "far.KRN"}, 30);
    EXPECT_EQ(check.status, 1) << check.out << check.err;
    EXPECT_TRUE(Fails(RowOf(check.out, "mean a / sigma"))) << check.out;
    EXPECT_TRUE(Fails(RowOf(check.out, "variance a / C"))) << check.out;
    EXPECT_TRUE(Fails(RowOf(check.out, "distance codes differing (the first: record 2)"))) << check.out;
}

// A value that is not finite, as read (an exponent beyond the Real's
// range) in the nominal record or a clone, stops the check with the
// record and the element named; e or a infinite in the nominal record
// passed before.
TEST_F(CheckTest, AValueThatIsNotFiniteFails) {
    Copy("orbits/433.eq0", "433.eq0");
    ASSERT_EQ(Run({"--seed", "8", "433.eq0", "mc", "100"}).status, 0);
    const std::string bytes = ReadFileBytes(Path("mc.KRN"));
    const struct {
        int line, place;
        std::string text, err;
    } cases[] = {
        {3, 1, "1E+99999", "orbclone: bad.KRN: its nominal record (lines 2 to 5) holds e as a value that is not a "
                           "finite number\n"},
        {4, 2, "1E+99999", "orbclone: bad.KRN: its nominal record (lines 2 to 5) holds a as a value that is not a "
                           "finite number\n"},
        {4, 2, "-1E+99999", "orbclone: bad.KRN: its nominal record (lines 2 to 5) holds a as a value that is not a "
                            "finite number\n"},
        {16, 3, "1E+99999", "orbclone: bad.KRN: record 3 (lines 14 to 17) holds M as a value that is not a finite "
                            "number\n"},
        {15, 2, "1E+99999", "orbclone: bad.KRN: record 3 (lines 14 to 17) holds i as a value that is not a finite "
                            "number\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        WriteFileBytes(Path("bad.KRN"), WithNumber(bytes, c.line, c.place, c.text));
        const Outcome run = RunWithin({"--check", "433.eq0", "bad.KRN"}, 30);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// Clones shifted by 10 / sqrt(N) whitened units along the covariance's
// weakest direction, N = 10^4: each per-parameter mean holds (the shift
// is a small share of every marginal standard deviation for these two
// orbits; (433) Eros's weakest direction is nearly a itself), the
// whitened mean fails.
TEST_F(CheckTest, AShiftAlongTheWeakestDirectionFails) {
    for (const std::string orbit : {"219071.eq1", "2015RN35.eq0"}) {
        SCOPED_TRACE(orbit);
        Copy("orbits/" + orbit, orbit);
        ASSERT_EQ(Run({"--seed", "5", orbit, "mc", "10000"}).status, 0);
        const Result<OrbitRead> read = ReadOrbitFile(Path(orbit));
        ASSERT_EQ(read.failure, "");
        Eigen::Matrix<Real, 6, 6> c;
        for (int i = 1; i <= 6; ++i)
            for (int j = 1; j <= 6; ++j) c(i - 1, j - 1) = read.value.covariance(i, j);
        const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<Real, 6, 6>> solver(c);
        const Real step = 10.0L / 100.0L * std::sqrt(solver.eigenvalues()(0));
        WriteFileBytes(Path("shifted.KRN"), Rewritten(orbit, "mc.KRN", [&](ParamVector& d) {
                           for (int i = 1; i <= 6; ++i) d(i) += step * solver.eigenvectors()(i - 1, 0);
                       }));
        const Outcome good = Run({"--check", orbit, "mc.KRN"});
        EXPECT_EQ(good.status, 0) << good.out;
        EXPECT_TRUE(Holds(RowOf(good.out, "whitened mean, largest component"))) << good.out;
        const Outcome shifted = Run({"--check", orbit, "shifted.KRN"});
        EXPECT_EQ(shifted.status, 1) << shifted.out << shifted.err;
        EXPECT_TRUE(Fails(RowOf(shifted.out, "whitened mean, largest component"))) << shifted.out;
        EXPECT_EQ(shifted.out.find("FAILS"), shifted.out.rfind("FAILS")) << shifted.out;
    }
}

// What marks sigma points is the companion table: one that a run with
// --method sigma writes checks them as such; one of a Monte Carlo run
// (no weight columns) checks Monte Carlo clones; one that names one
// weight column only, is empty, is junk or holds no rows stops the
// check, named (each used to let the sigma points pass as Monte Carlo
// clones).
TEST_F(CheckTest, TheCompanionTableDecidesOrFails) {
    Copy("orbits/433.eq0", "433.eq0");
    ASSERT_EQ(Run({"--method", "sigma", "433.eq0", "pts"}).status, 0);
    ASSERT_EQ(Run({"--seed", "2", "--format", "krn,cart", "433.eq0", "mc", "1000"}).status, 0);
    const std::string written = ReadFileBytes(Path("pts.clones.csv"));
    const std::string header = "ObjID,H,d2,code,w_mean,w_cov\n";
    ASSERT_TRUE(written.starts_with(header));
    std::string noCov;  // the w_cov column taken away
    for (std::size_t at = 0; at < written.size();) {
        const std::size_t end = written.find('\n', at);
        const std::string line = written.substr(at, end - at);
        noCov += line.substr(0, line.rfind(',')) + "\n";
        at = end + 1;
    }
    const struct {
        std::string companion;
        std::string err;  // empty: the check passes as sigma points
    } cases[] = {
        {written, ""},
        {noCov, "Cannot read pts.clones.csv: its header has w_mean but no w_cov column\n"},
        {"", "Cannot read pts.clones.csv: the file is empty\n"},
        {"hello\n",
         "Cannot read pts.clones.csv: line 1 is neither a header from ObjID,H,d2,code on nor one with the columns "
         "w_mean and w_cov\n"},
        {header, "Cannot read pts.clones.csv: it holds no row of weights\n"},
        {header + "pts_0,10.853,0,009900,x,0\n",
         "Cannot read pts.clones.csv: line 2 has no two numbers as w_mean and w_cov\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.companion.substr(0, 40));
        WriteFileBytes(Path("pts.clones.csv"), c.companion);
        const Outcome run = Run({"--check", "433.eq0", "pts.KRN"});
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.status, c.err.empty() ? 0 : 1) << run.out;
        if (c.err.empty()) {
            EXPECT_TRUE(Holds(RowOf(run.out, "weighted covariance"))) << run.out;
        } else {
            EXPECT_EQ(run.out, "");
        }
    }
    const Outcome mc = Run({"--check", "433.eq0", "mc.KRN"});
    EXPECT_EQ(mc.status, 0) << mc.out << mc.err;
    EXPECT_TRUE(Holds(RowOf(mc.out, "Kolmogorov-Smirnov"))) << mc.out;
}

// Sigma points of a small ALPHA: weights near 1/ALPHA^2 whose texts miss
// them by up to 2^-52 each; the files the program writes (those whose
// points its texts carry: it refuses the others) pass.
TEST_F(CheckTest, SigmaPointsOfASmallAlphaPass) {
    const struct {
        std::string orbit, alpha;
    } cases[] = {{"219071.eq1", "1e-4"}, {"2015RN35.eq0", "1e-4"}, {"2015RN35.eq0", "1e-5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orbit + " " + c.alpha);
        Copy("orbits/" + c.orbit, c.orbit);
        ASSERT_EQ(Run({"--method", "sigma", "--sigma", c.alpha + ",2,0", c.orbit, "pts"}).status, 0);
        const Outcome check = Run({"--check", c.orbit, "pts.KRN"});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        EXPECT_TRUE(Holds(RowOf(check.out, "sum of the mean weights"))) << check.out;
    }
}

// One distance code changed.
TEST_F(CheckTest, AChangedCodeFails) {
    Copy("orbits/433.eq0", "433.eq0");
    ASSERT_EQ(Run({"--seed", "8", "433.eq0", "mc", "10000"}).status, 0);

    // Record 17's code, on line 1 + 4 * 17 + 1, made 990000 (or 009900
    // when it was 990000).
    std::string bytes = ReadFileBytes(Path("mc.KRN"));
    std::size_t at = 0;
    for (int line = 1; line < 1 + 4 * 17 + 1; ++line) at = bytes.find("\r\n", at) + 2;
    const std::size_t codeAt = bytes.find("\r\n", at) - 6;
    const std::string code = bytes.substr(codeAt, 6);
    bytes.replace(codeAt, 6, code == "990000" ? "009900" : "990000");
    WriteFileBytes(Path("changed.KRN"), bytes);
    const Outcome changed = Run({"--check", "433.eq0", "changed.KRN"});
    EXPECT_EQ(changed.status, 1);
    EXPECT_TRUE(Fails(RowOf(changed.out, "distance codes differing (the first: record 17)"))) << changed.out;
    EXPECT_EQ(changed.out.find("FAILS"), changed.out.rfind("FAILS")) << changed.out;
}

TEST_F(CheckTest, UnreadableFilesAndCommandLinesAreRefused) {
    Copy("orbits/433.eq0", "433.eq0");
    ASSERT_EQ(Run({"--seed", "8", "433.eq0", "mc", "3"}).status, 0);
    const std::string bytes = ReadFileBytes(Path("mc.KRN"));
    WriteFileBytes(Path("cut.KRN"), bytes.substr(0, bytes.size() - 10));
    WriteFileBytes(Path("bad.KRN"), bytes.substr(0, bytes.find("\r\n") + 2) + "hello\r\n");
    WriteFileBytes(Path("epoch.KRN"), bytes.substr(0, bytes.find("\r\n") + 2));
    // Lines that end in CR alone: a short file (one line, CRs inside), one
    // longer than a read (no LF in the first 64 KiB), one whose first line
    // ends in CR LF.
    ASSERT_EQ(Run({"--seed", "8", "433.eq0", "long", "1000"}).status, 0);
    const auto crAlone = [](std::string text) {
        std::erase(text, '\n');
        return text;
    };
    WriteFileBytes(Path("cr.KRN"), crAlone(bytes));
    WriteFileBytes(Path("crlong.KRN"), crAlone(ReadFileBytes(Path("long.KRN"))));
    const std::size_t firstEnd = bytes.find("\r\n") + 2;
    WriteFileBytes(Path("crlater.KRN"), bytes.substr(0, firstEnd) + crAlone(bytes.substr(firstEnd)));
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // the start of standard error
    } cases[] = {
        {{"--check", "433.eq0", "none.KRN"}, 1, "Cannot read none.KRN: "},
        {{"--check", "none.eq0", "mc.KRN"}, 1, "Cannot read none.eq0: "},
        {{"--check", "433.eq0", "cut.KRN"}, 1, "Cannot read cut.KRN: line 17 is not the extra-parameter line"},
        {{"--check", "433.eq0", "bad.KRN"}, 1,
         "Cannot read bad.KRN: line 2 is not a designation line ending in six blanks and a six-digit code"},
        {{"--check", "433.eq0", "epoch.KRN"}, 1, "Cannot read epoch.KRN: it holds its epoch line and no record\n"},
        {{"--check", "433.eq0", "cr.KRN"}, 1,
         "Cannot read cr.KRN: line 1 ends in CR alone: the file's lines end in CR, not in CR LF\n"},
        {{"--check", "433.eq0", "crlong.KRN"}, 1,
         "Cannot read crlong.KRN: line 1 ends in CR alone: the file's lines end in CR, not in CR LF\n"},
        {{"--check", "433.eq0", "crlater.KRN"}, 1,
         "Cannot read crlater.KRN: line 2 ends in CR alone: the file's lines end in CR, not in CR LF\n"},
        {{"--check", "433.eq0"}, 2, "orbclone: expected ORBIT_FILE CLONE_FILE after --check, got 1 argument; usage:"},
        {{"--check", "--seed", "4", "433.eq0", "mc.KRN"}, 2, "orbclone: --check takes no other option but --block and --record; usage:"},
        {{"--check=yes", "433.eq0", "mc.KRN"}, 2, "orbclone: --check takes no value; usage:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome run = Run(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
