// orbclone --check through the real program: good files of every test
// orbit pass, Monte Carlo and sigma points; a file whose offsets were
// scaled by 1.05, a file checked against another orbit, one changed
// distance code and wrong weights fail; unreadable files and command
// lines are refused.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clonefile/block_writer.hpp"
#include "clonefile/clone_file.hpp"
#include "clonefile/clone_file_reader.hpp"
#include "clonefile/number_formatting.hpp"
#include "elements/equinoctial.hpp"
#include "orbitfile/orbit_file.hpp"
#include "stats/clone_offset.hpp"
#include "support/program_run_test.hpp"

namespace {

class CheckTest : public ProgramRunTest {};

// The table's line for a quantity, from its first words.
std::string RowOf(const std::string& table, const std::string& quantity) {
    for (std::size_t start = 0; start < table.size();) {
        const std::size_t end = table.find('\n', start);
        const std::string line = table.substr(start, end - start);
        if (line.starts_with(quantity)) return line;
        start = end == std::string::npos ? table.size() : end + 1;
    }
    return "";
}

bool Holds(const std::string& row) { return row.ends_with("holds"); }
bool Fails(const std::string& row) { return row.ends_with("FAILS"); }

// Monte Carlo files of 10^4 clones of every test orbit pass every row,
// the semidefinite one (five degrees of freedom left) included.
TEST_F(CheckTest, GoodMonteCarloFilesOfEveryOrbitPass) {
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
        for (const std::string a : {"--seed", "11", "orbit.eq", "mc", "10000"}) args.push_back(a);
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
    const double lambda = alpha * alpha * (n + kappa) - n;
    const double w0 = lambda / (n + lambda);
    const double wi = 1.0 / (2.0 * (n + lambda));
    std::string table = "ObjID,w_mean,w_cov\n";
    for (int k = 0; k <= 2 * n; ++k) {
        const double wm = k == 0 ? w0 : wi;
        const double wc = (k == 0 ? w0 + 1.0 - alpha * alpha + beta : wi) * covFactor;
        char row[128];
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
    const Result<OrbitRead> read = ReadOrbitFile(Path("433.eq0"));
    ASSERT_EQ(read.failure, "");
    const NominalOrbit& orbit = read.value.orbit;
    Result<CloneFileReader> opened = OpenCloneFile(Path("mc.KRN"));
    ASSERT_EQ(opened.failure, "");
    CloneFileReader& reader = opened.value;
    std::string scaled = EpochLineText(orbit.epoch);
    CloneRecordRead record;
    ParamVector d = MakeParamVector(6);
    Result<RecordRead> taken;
    for (std::int64_t k = 0; (taken = ReadCloneRecord(reader, 6, record)).value == RecordRead::kRecord; ++k) {
        const EquinoctialSet e = KeplerianToEquinoctial(
            {record.e.value, record.i.value, record.omega.value, record.node.value, record.a.value, record.M.value});
        d(1) = 1.05L * (e.a - orbit.a);
        d(2) = 1.05L * (e.h - orbit.h);
        d(3) = 1.05L * (e.k - orbit.k);
        d(4) = 1.05L * (e.p - orbit.p);
        d(5) = 1.05L * (e.q - orbit.q);
        d(6) = 1.05L * HalfTurnDegrees(e.lambda - orbit.lambda);
        const std::int32_t code = DistanceCode(6, QuadraticForm(6, read.value.normal, d));
        const KeplerianSet set = EquinoctialToKeplerian(orbit.a + d(1), orbit.h + d(2), orbit.k + d(3),
                                                        orbit.p + d(4), orbit.q + d(5), orbit.lambda + d(6));
        const RecordTexts texts = CloneRecordTexts("mc.KRN", orbit.H, 6, k, set, code, d);
        for (const std::string_view piece : PiecesOf(texts)) {
            scaled += piece;
        }
    }
    ASSERT_EQ(taken.failure, "");
    WriteFileBytes(Path("scaled.KRN"), scaled);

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

// Clones of one orbit against another, and one distance code changed.
TEST_F(CheckTest, AnotherOrbitAndAChangedCodeFail) {
    Copy("orbits/433.eq0", "433.eq0");
    Copy("orbits/219071.eq1", "219071.eq1");
    ASSERT_EQ(Run({"--seed", "8", "433.eq0", "mc", "10000"}).status, 0);
    const Outcome other = Run({"--check", "219071.eq1", "mc.KRN"});
    EXPECT_EQ(other.status, 1);
    EXPECT_TRUE(Fails(RowOf(other.out, "epoch, Julian Date"))) << other.out;
    EXPECT_TRUE(Fails(RowOf(other.out, "nominal record"))) << other.out;
    EXPECT_TRUE(Fails(RowOf(other.out, "mean a / sigma"))) << other.out;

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
        {{"--check", "433.eq0", "cr.KRN"}, 1,
         "Cannot read cr.KRN: line 1 ends in CR alone: the file's lines end in CR, not in CR LF\n"},
        {{"--check", "433.eq0", "crlong.KRN"}, 1,
         "Cannot read crlong.KRN: line 1 ends in CR alone: the file's lines end in CR, not in CR LF\n"},
        {{"--check", "433.eq0", "crlater.KRN"}, 1,
         "Cannot read crlater.KRN: line 2 ends in CR alone: the file's lines end in CR, not in CR LF\n"},
        {{"--check", "433.eq0"}, 2, "orbclone: expected ORBIT_FILE CLONE_FILE after --check, got 1 argument; usage:"},
        {{"--check", "--seed", "4", "433.eq0", "mc.KRN"}, 2, "orbclone: --check takes no other option; usage:"},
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
