// The checks between reading an orbit record and drawing its clones, in
// every mode of the command line: header fields that would read as 0, a
// covariance that spreads nothing, and the hint of --factor eigen.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_directory_test.hpp"
#include "support/run_process.hpp"
#include "support/whole_file.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kTestData = ORBCLONE_TEST_DATA_DIR;

struct FieldChecksTest : ProgramDirectoryTest {};

// text with the first occurrence of from replaced by to.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Every covariance number of a fixed-layout file (lines 15 to 21) as 0.
std::string ZeroCovariance(const std::string& bytes) {
    std::string out;
    std::size_t line = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        end = end == std::string::npos ? bytes.size() : end + 1;
        std::string text = bytes.substr(at, end - at);
        if (++line >= 15 && line <= 21) {
            text = " COV   0.0 0.0 0.0\n";
        }
        out += text;
        at = end;
    }
    return out;
}

// A record that would read as 0 somewhere is refused with the reason in
// every mode: argument mode under either factor, catalogue mode (where a
// NaN epoch, a NaN H, a short EQU wrote a clone file of a = 0 or at
// epoch 0 with status 0), and --check's orbit.  So is a covariance of
// zeros under --factor eigen (an empty or text file wrote a "good" clone
// file so).
TEST_F(FieldChecksTest, RecordsThatWouldReadAsZeroAreRefusedInEveryMode) {
    const std::string eros = ReadFileBytes(kTestData + "/orbits/433.eq0");
    const std::string equ = " EQU   1.4580835432521406E+00   0.186731548622843  -0.121477866041295   "
                            "-0.078216343748682    0.053535288884293  356.226834917799";
    const std::string three = ReadFileBytes(kTestData + "/orbits-labelled/three-records.oel");
    struct Case {
        std::string name;
        std::string bytes;
        std::string reason;  // after "NAME: "; the eigendecomposition's, for a zero covariance
        std::string designation;  // of the refused record in catalogue mode
        bool cannotRead = false;  // the message is "Cannot read NAME: reason"
    };
    const std::string kNoOrbitFile =
        ", not an orbit file; orbclone reads OEF orbit files with a covariance (EQU or KEP elements: "
        "NEODyS, AstDyS, NEOCC), JPL SBDB JSON (asked with cov=mat), the MPC's mpc_orb.json and Find_Orb's "
        "covar.json";
    const std::vector<Case> cases = {
        // No EQU line: what the file looks like (the message names the
        // file first, as "Cannot read NAME: ...").
        {"empty.eq0", "", "it is empty" + kNoOrbitFile, "", true},
        {"text.eq0", "notes on Eros\nnot an orbit at all\n",
         "it looks like text of no known orbit format" + kNoOrbitFile, "", true},
        {"nanepoch.eq0", Replaced(eros, " MJD     53787.596517922", " MJD     NaN            "),
         "line 8, columns 9 to 24 (epoch) holds NaN or Inf, not a number", "433"},
        {"nanh.eq0", Replaced(eros, " MAG  10.853", " MAG  NaN   "),
         "line 9, columns 7 to 12 (H) holds NaN or Inf, not a number", "433"},
        {"shortequ.eq0", Replaced(eros, equ, " EQU   1.4580835432521406E+00   0.186731548622843"),
         "line 7, columns 52 to 69 (k) holds no number", "433"},
        {"labelled.oel", Replaced(three, " MJD     57300.000000000", " MJD     inf"),
         "number 1 of the MJD line (epoch) holds NaN or Inf, not a number", "2015TF202"},
        {"labelledequ.oel",
         Replaced(three, " EQU   1.7012345678901234E+00", " EQU   1.7012345678901234E+00   0.3\n!"),
         "number 3 of the EQU line (k) is missing", "2015TF202"},
        {"zero.eq0", ZeroCovariance(eros), "", "433"},
        // Numbers that hold no ellipse: a of 0 or below, e = sqrt(h^2 + k^2)
        // of 1 or more (0.9^2 + 0.9^2 = 1.62).
        {"zeroa.eq0", Replaced(eros, " EQU   1.4580835432521406E+00", " EQU   0.0000000000000000E+00"),
         "its EQU line gives a = 0, not above 0: it holds no elliptic orbit", "433"},
        {"negativea.eq0", Replaced(eros, " EQU   1.4580835432521406E+00", " EQU   -1.500000000000000E+00"),
         "its EQU line gives a = -1.5, not above 0: it holds no elliptic orbit", "433"},
        {"hyperbola.eq0", Replaced(eros, "0.186731548622843  -0.121477866041295", "0.900000000000000  -0.900000000000000"),
         "its EQU line gives h^2 + k^2 = 1.62, not below 1: it holds no elliptic orbit", "433"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(Path(c.name), c.bytes);
        const std::string field = (c.cannotRead ? "Cannot read " : "") + c.name + ": " + c.reason + "\n";
        const std::string zero = "orbclone: --factor eigen: the covariance's largest eigenvalue is 0.00e+00, "
                                 "not above 0: it spreads no clone, not a covariance; no clone file written\n";
        for (const char* factor : {"cholesky", "eigen"}) {
            SCOPED_TRACE(factor);
            const ProcessResult run = Run({"--factor", factor, "--seed", "3", c.name, "out", "2"});
            EXPECT_EQ(run.exitStatus, 1);
            if (!c.reason.empty()) {
                EXPECT_EQ(run.error, field);
            } else if (std::string(factor) == "eigen") {
                EXPECT_EQ(run.error, zero);
            } else {
                EXPECT_TRUE(run.error.starts_with("CholDec Failes!\n")) << run.error;
            }
            EXPECT_FALSE(fs::exists(Path("out.KRN")));
        }
        const ProcessResult catalogue = Run({"--catalogue", "--factor", "eigen", "--seed", "3", c.name, "cat", "2"});
        EXPECT_EQ(catalogue.exitStatus, 1);
        // (A file without a name line is refused there before it is read.)
        const std::string record = c.name + ": record 1 (" + c.designation + "): ";
        const std::string why = c.reason.empty() ? zero.substr(std::string("orbclone: ").size()) : field;
        if (!c.designation.empty()) {
            EXPECT_NE(catalogue.error.find(record + why), std::string::npos) << catalogue.error;
            EXPECT_FALSE(fs::exists(Path("cat/" + c.designation + ".KRN")));
        }
        if (!c.reason.empty()) {
            const ProcessResult check = Run({"--check", c.name, "any.KRN"});
            EXPECT_EQ(check.exitStatus, 1);
            EXPECT_EQ(check.error, field);
        }
        fs::remove_all(Path("cat"));
    }
}

// The hint of --factor eigen comes only where that would sample the
// covariance: one negative eigenvalue within rounding of 0
// (semidefinite.eq0), not an eigenvalue far below (indefinite.eq0, a
// negative variance), in argument and catalogue mode.
TEST_F(FieldChecksTest, TheEigenHintOnlyWhereRoundingMadeTheCovarianceIndefinite) {
    const std::string cholesky = "CholDec Failes!\nSomething wrong in the input file! Program terminated.\n";
    const std::string factored = "the covariance cannot be factored (it is not positive definite)";
    const struct {
        std::string file;
        bool hint;
    } cases[] = {{"semidefinite.eq0", true}, {"indefinite.eq0", false}, {"433-negative-variance.eq0", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        fs::copy_file(kTestData + "/orbits-unfactorable/" + c.file, Path(c.file));
        const ProcessResult run = Run({"--seed", "3", c.file, "out", "2"});
        EXPECT_EQ(run.exitStatus, 1);
        ASSERT_TRUE(run.error.starts_with(cholesky)) << run.error;
        const std::string rest = run.error.substr(cholesky.size());
        const ProcessResult catalogue = Run({"--catalogue", "--seed", "3", c.file, "cat", "2"});
        EXPECT_EQ(catalogue.exitStatus, 1);
        if (c.hint) {
            // The lowest eigenvalue is about -1.2e-18, the bound
            // 6 * 2^-63 * 56.1 = 3.65e-17.
            EXPECT_TRUE(rest.starts_with("orbclone: the covariance is not positive definite by rounding only "
                                         "(its lowest eigenvalue -"))
                << rest;
            EXPECT_TRUE(rest.ends_with(" is not below -n eps lambda_max = -3.65e-17): --factor eigen can "
                                       "sample it\n"))
                << rest;
            EXPECT_NE(catalogue.error.find(factored + "; the covariance is not positive definite by rounding only"),
                      std::string::npos)
                << catalogue.error;
        } else {
            EXPECT_EQ(rest, "");
            EXPECT_NE(catalogue.error.find(factored + "\n"), std::string::npos) << catalogue.error;
        }
    }
}


// The row of --check's table that starts with quantity.
std::string RowOf(const std::string& table, const std::string& quantity) {
    const std::size_t at = table.find("\n" + quantity);
    if (at == std::string::npos) {
        return std::string();
    }
    return table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

// Sigma points closer together than the clone file's 17-digit texts can
// tell apart are refused: a small ALPHA puts the points of a
// well-determined orbit (433, 99942) within a few units of the texts'
// last digit of the nominal one while the centre's weight grows to
// -n / (n + lambda) = -10^10 at ALPHA 1e-5.  The run names an ALPHA whose
// points the texts carry; a run there passes, and --check (an
// independent reading of the written files) finds their weighted mean and
// covariance within its bounds.  ALPHA 1e-3 (the scaled points doc/sampling.md
// gives) passes for every real orbit, and 1e-5 for 2015 RN35, whose
// points stand far apart (sigma_a 7.7e-5).  Catalogue mode refuses such
// a record too.
TEST_F(FieldChecksTest, SigmaPointsTheTextsCannotCarryAreRefused) {
    fs::copy_file(kTestData + "/orbits/433.eq0", Path("433.eq0"));
    fs::copy_file(kTestData + "/orbits-labelled/99942.eq1", Path("99942.eq1"));
    fs::copy_file(kTestData + "/orbits/2015RN35.eq0", Path("rn35.eq0"));
    const struct {
        std::string orbit;
        std::string sigma;
    } refused[] = {{"433.eq0", "1e-5,2,0"}, {"433.eq0", "1e-4,2,0"}, {"99942.eq1", "1e-4,0,1"}};
    for (const auto& c : refused) {
        SCOPED_TRACE(c.orbit + " " + c.sigma);
        const ProcessResult run = Run({"--method", "sigma", "--sigma", c.sigma, c.orbit, "s"});
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_FALSE(fs::exists(Path("s.KRN")));
        EXPECT_FALSE(fs::exists(Path("s.clones.csv")));
        EXPECT_TRUE(run.error.starts_with("orbclone: --sigma: at ALPHA ")) << run.error;
        EXPECT_NE(run.error.find(" the sigma points lie too close together for the clone file's 17-digit texts: "),
                  std::string::npos)
            << run.error;
        const std::string from = "; ALPHA ";
        const std::size_t at = run.error.find(from);
        ASSERT_NE(at, std::string::npos) << run.error;
        EXPECT_TRUE(run.error.ends_with(" and every one tried above it (20 a decade, up to 1) give points they "
                                        "carry for this orbit; no clone file written\n"))
            << run.error;
        const std::string alpha = run.error.substr(at + from.size(), 8);
        EXPECT_LT(std::stod(alpha), 1e-3);
        // A run at the ALPHA named passes, and --check finds the points good.
        const std::string rest = c.sigma.substr(c.sigma.find(','));
        ASSERT_EQ(Run({"--method", "sigma", "--sigma", alpha + rest, c.orbit, "s"}).exitStatus, 0);
        const ProcessResult check = Run({"--check", c.orbit, "s.KRN"});
        for (const char* row : {"weighted mean", "weighted covariance"}) {
            EXPECT_TRUE(RowOf(check.output, row).ends_with("holds")) << check.output;
        }
        fs::remove(Path("s.KRN"));
        fs::remove(Path("s.clones.csv"));
    }
    for (const std::string orbit : {"433.eq0", "99942.eq1", "rn35.eq0"}) {
        EXPECT_EQ(Run({"--method", "sigma", "--sigma", "1e-3,2,0", orbit, "s"}).exitStatus, 0) << orbit;
    }
    EXPECT_EQ(Run({"--method", "sigma", "--sigma", "1e-5,2,0", "rn35.eq0", "r"}).exitStatus, 0);
    const ProcessResult catalogue = Run({"--catalogue", "--method", "sigma", "--sigma", "1e-5,2,0", "433.eq0", "cat"});
    EXPECT_EQ(catalogue.exitStatus, 1);
    EXPECT_NE(catalogue.error.find("433.eq0: record 1 (433): --sigma: at ALPHA 1.00e-05 the sigma points lie too "
                                   "close together"),
              std::string::npos)
        << catalogue.error;
    EXPECT_FALSE(fs::exists(Path("cat/433.KRN")));
}

}  // namespace
