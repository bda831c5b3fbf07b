// Runs with --method sigma and --factor eigen through the real program:
// the sigma points' file, the covariances the eigendecomposition factors
// or refuses, and the usage errors of the new options.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run_test.hpp"

namespace {

namespace fs = std::filesystem;

class SamplingTest : public ProgramRunTest {
protected:
    std::string File(const std::string& name) { return ReadFileBytes((scratch_.dir / name).string()); }
    bool Exists(const std::string& name) { return fs::exists(scratch_.dir / name); }
};

// The distance codes of a clone file's records, in order.
std::vector<std::string> Codes(const std::string& bytes) {
    const std::vector<std::string> lines = CrLfLines(bytes);
    std::vector<std::string> codes;
    for (std::size_t i = 1; i < lines.size(); i += 4) codes.push_back(lines[i].substr(lines[i].size() - 6));
    return codes;
}

// Every real orbit: 2n + 1 records, the same file from any run, and every
// point but the nominal one at squared distance n + lambda = n under the
// normal matrix (the inverse covariance), so v = 100 and the code 009999.
TEST_F(SamplingTest, SigmaPointsOfEveryRealOrbit) {
    const struct {
        std::string file;
        std::size_t n;
    } orbits[] = {{"orbits/433.eq0", 6}, {"orbits/219071.eq1", 6}, {"orbits/2015RN35.eq0", 6},
                  {"orbits-labelled/99942.eq1", 7}};
    for (const auto& orbit : orbits) {
        SCOPED_TRACE(orbit.file);
        Copy(orbit.file, "orbit.eq");
        const Outcome first = Run({"--method", "sigma", "orbit.eq", "pts1"});
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(first.err, "");
        const std::string points = std::to_string(2 * orbit.n);
        EXPECT_TRUE(first.out.ends_with("\nthe nominal orbit and its " + points +
                                        " sigma points written; they draw nothing at random\n"))
            << first.out;
        const std::vector<std::string> codes = Codes(File("pts1.KRN"));
        ASSERT_EQ(codes.size(), 2 * orbit.n + 1);
        EXPECT_EQ(codes[0], "009900");
        for (std::size_t k = 1; k < codes.size(); ++k) EXPECT_EQ(codes[k], "009999") << k;
        // Nothing random: a second run writes the same bytes.
        ASSERT_EQ(Run({"orbit.eq", "pts2", "--method=sigma"}).status, 0);
        EXPECT_TRUE(File("pts1.KRN") == File("pts2.KRN"));
    }
    // Other alpha and kappa move the points: n + lambda = 0.25 (6 + 2) = 2
    // puts them at v = 100 * 2 / 6 = 33 (code 009933).
    Copy("orbits/433.eq0", "433.eq0");
    ASSERT_EQ(Run({"--method", "sigma", "--sigma", "0.5,2,2", "433.eq0", "near"}).status, 0);
    const std::vector<std::string> codes = Codes(File("near.KRN"));
    ASSERT_EQ(codes.size(), 13u);
    EXPECT_EQ(codes[5], "009933");
}

// The semidefinite test orbit (smallest eigenvalue about -1.2e-18, largest
// 56.1) fails Cholesky with a hint, and --factor eigen writes its clones
// with a note; the indefinite one is refused by both, without the hint.
TEST_F(SamplingTest, EigenFactorsWhatRoundingMadeIndefiniteAndRefusesTheRest) {
    Copy("orbits-unfactorable/semidefinite.eq0", "semi.eq0");
    Copy("orbits-unfactorable/indefinite.eq0", "indef.eq0");
    const std::string cholesky = "CholDec Failes!\nSomething wrong in the input file! Program terminated.\n";

    const Outcome refused = Run({"semi.eq0", "semi", "100"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with(cholesky + "orbclone: the covariance is not positive definite by rounding "
                                                   "only (its lowest eigenvalue -"))
        << refused.err;
    EXPECT_FALSE(Exists("semi.KRN"));

    const Outcome eigen = Run({"--factor", "eigen", "--seed", "5", "semi.eq0", "semi", "100"});
    EXPECT_EQ(eigen.status, 0) << eigen.err;
    // The solver finds the tiny eigenvalue as a negative one or not: a
    // note only in the first case, and then naming it.
    if (!eigen.err.empty()) {
        EXPECT_TRUE(eigen.err.starts_with("orbclone: --factor eigen: 1 eigenvalue set to 0, the lowest -"))
            << eigen.err;
        EXPECT_NE(eigen.err.find("lambda_max 5.61e+01"), std::string::npos) << eigen.err;
    }
    EXPECT_EQ(CrLfLines(File("semi.KRN")).size(), 1u + 4u * 101u);
    const Outcome sigma = Run({"--factor", "eigen", "--method", "sigma", "semi.eq0", "sigma"});
    EXPECT_EQ(sigma.status, 0) << sigma.err;
    EXPECT_EQ(CrLfLines(File("sigma.KRN")).size(), 1u + 4u * 13u);

    EXPECT_EQ(Run({"indef.eq0", "indef", "100"}).err, cholesky);
    const Outcome indefinite = Run({"--factor=eigen", "indef.eq0", "indef", "100"});
    EXPECT_EQ(indefinite.status, 1);
    EXPECT_TRUE(indefinite.err.starts_with("orbclone: --factor eigen: the covariance has the eigenvalue -4.40e-04, "
                                           "below -n eps lambda_max = -3.65e-17 (lambda_max 5.61e+01)"))
        << indefinite.err;
    EXPECT_FALSE(Exists("indef.KRN"));
}

TEST_F(SamplingTest, UsageErrorsOfTheSamplingOptions) {
    Copy("orbits/433.eq0", "433.eq0");
    const struct {
        std::vector<std::string> args;
        std::string error;  // the text between "orbclone: " and "; usage:"
    } cases[] = {
        {{"--method", "sigma", "433.eq0", "out", "1000"},
         "--method sigma takes no COUNT, it writes the 2n sigma points: 1000"},
        {{"--method", "sigma", "433.eq0"}, "expected ORBIT_FILE NAME, got 1 argument"},
        {{"--method", "mc", "433.eq0", "out"}, "expected ORBIT_FILE NAME COUNT, got 2 arguments"},
        {{"--method", "unscented", "433.eq0", "out"}, "--method needs mc, sigma or lov, not unscented"},
        {{"--method", "sigma", "--method", "sigma", "433.eq0", "out"}, "--method given twice"},
        {{"--sigma", "1,2,0", "433.eq0", "out", "5"}, "--sigma needs --method sigma"},
        {{"--method", "sigma", "--seed", "5", "433.eq0", "out"},
         "--method sigma draws nothing at random, so it takes no --seed"},
        {{"--method", "sigma", "--sigma", "1,2", "433.eq0", "out"},
         "--sigma needs ALPHA,BETA,KAPPA, three decimal numbers with ALPHA above 0, not 1,2"},
        {{"--method", "sigma", "--sigma", "0,2,0", "433.eq0", "out"},
         "--sigma needs ALPHA,BETA,KAPPA, three decimal numbers with ALPHA above 0, not 0,2,0"},
        {{"--method", "sigma", "--sigma", "1,2,nan", "433.eq0", "out"},
         "--sigma needs ALPHA,BETA,KAPPA, three decimal numbers with ALPHA above 0, not 1,2,nan"},
        {{"--factor", "svd", "433.eq0", "out", "5"}, "--factor needs cholesky or eigen, not svd"},
        {{"--factor", "eigen"}, "--factor needs ORBIT_FILE and NAME: the dialog takes no --factor"},
        {{"--lov-sigma", "3", "433.eq0", "out", "5"}, "--lov-sigma needs --method lov"},
        {{"--method", "lov", "--lov-sigma", "0", "433.eq0", "out", "5"},
         "--lov-sigma needs a decimal number above 0 and at most 8, not 0"},
        {{"--method", "lov", "--lov-sigma", "8.5", "433.eq0", "out", "5"},
         "--lov-sigma needs a decimal number above 0 and at most 8, not 8.5"},
        {{"--method", "lov", "--seed", "5", "433.eq0", "out", "5"},
         "--method lov draws nothing at random, so it takes no --seed"},
        {{"--widen", "0.5", "433.eq0", "out", "5"}, "--widen needs a decimal number from 1 to 100, not 0.5"},
        {{"--method", "lov", "--widen", "2", "433.eq0", "out", "5"},
         "--widen needs --method mc: it widens the Monte Carlo cloud"},
        // Known only once n is read: n + kappa = 6 - 7 is below 0.
        {{"--method", "sigma", "--sigma", "1,0,-7", "433.eq0", "out"},
         "--sigma gives n + lambda = ALPHA^2 (n + KAPPA) not above 0 for n = 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Outcome run = Run(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with("orbclone: " + c.error + "; usage: orbclone ")) << run.err;
        EXPECT_FALSE(Exists("out.KRN"));
    }
}

// Catalogue mode: the sigma points of each record are the file a run of
// its own writes, and --factor eigen samples the semidefinite record,
// naming the eigenvalue set to 0, while the indefinite one fails alone.
TEST_F(SamplingTest, CatalogueModeTakesTheSamplersToo) {
    Copy("orbits/433.eq0", "433.eq0");
    Copy("orbits-unfactorable/semidefinite.eq0", "semidefinite.eq0");
    Copy("orbits-unfactorable/indefinite.eq0", "indefinite.eq0");
    fs::create_directory(scratch_.dir / "one");
    ASSERT_EQ(Run({"--method", "sigma", "--factor", "eigen", "433.eq0", "one/433"}).status, 0);
    const Outcome sigma = Run({"--catalogue", "--method", "sigma", "--factor", "eigen", "433.eq0", "semidefinite.eq0",
                               "points"});
    EXPECT_EQ(sigma.status, 0) << sigma.err;
    EXPECT_TRUE(sigma.out.ends_with("2 records written to points (shard 1 of 1); sigma points draw nothing at random\n"))
        << sigma.out;
    EXPECT_TRUE(File("points/433.KRN") == File("one/433.KRN"));
    EXPECT_EQ(CrLfLines(File("points/semidefinite.KRN")).size(), 1u + 4u * 13u);

    const Outcome eigen =
        Run({"--catalogue", "--seed", "4", "--factor", "eigen", "semidefinite.eq0", "indefinite.eq0", "mc", "20"});
    EXPECT_EQ(eigen.status, 1);
    EXPECT_TRUE(Exists("mc/semidefinite.KRN"));
    EXPECT_FALSE(Exists("mc/indefinite.KRN"));
    EXPECT_NE(eigen.err.find("indefinite.eq0: record 2 (indefinite): --factor eigen: the covariance has the "
                             "eigenvalue -4.40e-04"),
              std::string::npos)
        << eigen.err;

    const Outcome count = Run({"--catalogue", "--method", "sigma", "433.eq0", "points", "100"});
    EXPECT_EQ(count.status, 2);
    EXPECT_TRUE(count.err.starts_with("orbclone: --method sigma takes no COUNT, it writes the 2n sigma points: 100"))
        << count.err;
}

}  // namespace
