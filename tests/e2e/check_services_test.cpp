// orbclone --check on the runs of the services' orbit files
// (tests/data/orbits-services): the clone file and both tables of each
// sample pass, read back into the sample's own element set; the clone
// file of the hyperbolic comet, and an orbit file a run refuses, are
// refused by the check with the same reason.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/check_table.hpp"
#include "support/program_run_test.hpp"
#include "support/whole_file.hpp"

namespace {

class CheckServicesTest : public ProgramRunTest {};

TEST_F(CheckServicesTest, EverySamplesClonesPassTheirCheck) {
    // n: the parameters, each a degree of freedom of the whitened rows
    // (the non-gravitational ones too, whose variances lie 20 orders of
    // magnitude below the elements').
    const struct {
        std::string file;
        bool ellipse;  // the clone file can hold its clones
        int n;
    } samples[] = {{"54509.json", true, 7},         {"54509_n10.json", true, 10}, {"C_2024_A1.json", false, 6},
                   {"2012HN13_mpcorb_yarkovski.json", true, 7}, {"covar.json", true, 6}, {"99942.ke1", true, 7},
                   {"2023BU.ke1", true, 6}};
    for (const auto& s : samples) {
        SCOPED_TRACE(s.file);
        Copy("orbits-services/" + s.file, s.file);
        const Outcome run =
            Run({"--seed", "7", "--format", s.ellipse ? "krn,cart,com" : "cart,com", s.file, "out", "2000"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> outputs = {"out.cart.csv", "out.com.csv"};
        if (s.ellipse) outputs.push_back("out.KRN");
        for (const std::string& output : outputs) {
            SCOPED_TRACE(output);
            const Outcome check = Run({"--check", s.file, output});
            EXPECT_EQ(check.status, 0) << check.out << check.err;
            EXPECT_EQ(check.err, "");
            EXPECT_EQ(check.out.find("FAILS"), std::string::npos) << check.out;
            EXPECT_TRUE(RowOf(check.out, "distance codes differing").ends_with("holds")) << check.out;
            EXPECT_NE(RowOf(check.out, "Kolmogorov-Smirnov distance, chi-square " + std::to_string(s.n) + " degrees"),
                      "")
                << check.out;
        }
        if (!s.ellipse) {
            WriteFileBytes(Path("out.KRN"), "-2460792.5 \r\n");
            const Outcome krn = Run({"--check", s.file, "out.KRN"});
            EXPECT_EQ(krn.status, 1);
            EXPECT_EQ(krn.err, "orbclone: the orbit of " + s.file +
                                   " is not an ellipse: no clone file holds its clones (--format com,cart writes "
                                   "the tables that do; check those)\n");
        }
    }
}

// An SBDB answer without its covariance is refused by the check as by a
// run, with the reader's reason.
TEST_F(CheckServicesTest, AnOrbitARunRefusesIsRefusedByTheCheck) {
    std::string answer = ReadFileBytes(std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits-services/54509.json");
    const std::size_t at = answer.find("\"covariance\"");
    ASSERT_NE(at, std::string::npos);
    answer.replace(at, 12, "\"no_covariance\"");
    WriteFileBytes(Path("nocov.json"), answer);
    WriteFileBytes(Path("any.KRN"), "-2452655.5 \r\n");
    const Outcome run = Run({"nocov.json", "x", "3"});
    const Outcome check = Run({"--check", "nocov.json", "any.KRN"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(check.err, "Cannot read nocov.json: its SBDB answer holds no orbit.covariance: ask the API for one "
                         "with cov=mat\n");
    EXPECT_EQ(check.err, run.err);
}

}  // namespace
