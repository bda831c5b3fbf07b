// JPL SBDB answers: the real samples read into the cometary set, the
// covariance's own elements and epoch chosen over the orbit's, n = 10
// by labels, and broken answers each refused with its reason.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitfile/orbit_file.hpp"
#include "orbitfile/record_stream.hpp"
#include "orbitfile/orbit_reading.hpp"

namespace {

const std::string kDir = std::string(ORBCLONE_TEST_DATA_DIR) + "/orbits-services/";

using SbdbJsonTest = OrbitScratchTest;

// The largest |(N C - I)(r, c)| scaled by sigma_r / sigma_c: the
// residual of the inverse of the correlation matrix, which an inverse
// good to the last bits keeps near its condition number (6.8e8 for
// 54509, worked out with mpmath) times 1e-19.
Real InverseError(const ParamMatrix& normal, const ParamMatrix& covariance) {
    Real worst = 0.0L;
    for (std::int32_t r = 1; r <= covariance.n; ++r) {
        for (std::int32_t c = 1; c <= covariance.n; ++c) {
            Real sum = 0.0L;
            for (std::int32_t k = 1; k <= covariance.n; ++k) {
                sum += normal(r, k) * covariance(k, c);
            }
            sum *= std::sqrt(covariance(r, r) / covariance(c, c));
            worst = std::max(worst, std::fabs(sum - (r == c ? 1.0L : 0.0L)));
        }
    }
    return worst;
}

// 54509: the covariance is at JD 2452655.5 with its own elements, twenty
// years before orbit.epoch; SBDB's order e, q, tp, node, peri, i, A2 goes
// to q, e, i, node, omega, tp, A2.  Expected values are the file's texts.
TEST_F(SbdbJsonTest, ReadsTheCovariancesOwnElementsAndEpoch) {
    const Result<OrbitRead> read = ReadOrbitFile(kDir + "54509.json");
    ASSERT_EQ(read.failure, "");
    const OrbitRead& value = read.value;
    const NominalOrbit& orbit = value.orbit;
    EXPECT_EQ(orbit.set, ElementSet::kCometary);
    EXPECT_EQ(orbit.n, 7);
    EXPECT_EQ(orbit.fit[0], .77011696168592L);
    EXPECT_EQ(orbit.fit[1], .2299151720454501L);
    EXPECT_EQ(orbit.fit[2], 1.833143913787904L);
    EXPECT_EQ(orbit.fit[3], 281.8868873799125L);
    EXPECT_EQ(orbit.fit[4], 274.1048068048547L);
    // 2452765.042754640346 has 19 digits: the parser keeps the first 18.
    EXPECT_EQ(orbit.fit[5], 2452765.04275464034L);
    EXPECT_EQ(orbit.epoch, 2452655.5L);
    EXPECT_EQ(value.origin.orbitEpoch, 2460000.5L);
    EXPECT_EQ(value.origin.format, "SBDB JSON");
    EXPECT_EQ(value.origin.timeScale, "TDB");
    EXPECT_EQ(value.origin.note, "");
    EXPECT_EQ(orbit.extraName[7], "A2");
    EXPECT_EQ(orbit.extraPlace[7], 2);
    ExpectValue(orbit.extraNominal[7], -8.720499998186807E-14L, "A2");
    EXPECT_EQ(orbit.designation, "54509 YORP (2000 PH5)");
    EXPECT_EQ(orbit.H, 0.0L);

    const ParamMatrix& c = value.covariance;
    ASSERT_EQ(c.n, 7);
    ExpectValue(c(1, 1), 2.030041142655385E-14L, "q q");
    ExpectValue(c(2, 1), -2.029662261279699E-14L, "e q");
    EXPECT_EQ(c(1, 2), c(2, 1));
    ExpectValue(c(3, 3), 2.69389040821468E-11L, "i i");
    ExpectValue(c(1, 6), -1.778731881578632E-12L, "q tp");
    ExpectValue(c(6, 6), 1.569425067486685E-10L, "tp tp");
    ExpectValue(c(7, 3), -5.684877595415564E-20L, "A2 i");
    EXPECT_LT(InverseError(value.normal, c), 1e-9L);
    // No scratch files for a file that has no lines of matrices.
    EXPECT_FALSE(std::filesystem::exists("COVAR.DAT"));
}

// C/2024 A1: a hyperbola, the covariance at orbit.epoch without elements
// of its own, so orbit.elements are taken and the note says so.
TEST_F(SbdbJsonTest, ReadsAHyperbolaAboutOrbitElements) {
    const Result<OrbitRead> read = ReadOrbitFile(kDir + "C_2024_A1.json");
    ASSERT_EQ(read.failure, "");
    const NominalOrbit& orbit = read.value.orbit;
    EXPECT_EQ(orbit.n, 6);
    EXPECT_EQ(orbit.fit[0], 3.875284102147017L);
    EXPECT_EQ(orbit.fit[1], 1.002094963616055L);
    EXPECT_EQ(orbit.epoch, 2460792.5L);
    EXPECT_EQ(read.value.origin.orbitEpoch, 0.0L);
    EXPECT_NE(read.value.origin.note.find("orbit.elements"), std::string::npos);
    EXPECT_EQ(orbit.designation, "C/2024 A1 (ATLAS)");
    ExpectValue(read.value.covariance(6, 6), 7.216908788770187E-8L, "tp tp");
    EXPECT_LT(InverseError(read.value.normal, read.value.covariance), 1e-15L);
}

// n = 10: the extra parameters by their labels, in the file's order
// A2, DT, A1, A3, each with its place on the clone file's line; H from
// phys_par.
TEST_F(SbdbJsonTest, TenParametersByTheirLabels) {
    const Result<OrbitRead> read = ReadOrbitFile(kDir + "54509_n10.json");
    ASSERT_EQ(read.failure, "");
    const NominalOrbit& orbit = read.value.orbit;
    ASSERT_EQ(orbit.n, 10);
    EXPECT_EQ(orbit.H, 16.9L);
    const struct {
        const char* name;
        std::int32_t place;
        Real nominal;
        Real variance;
    } extras[] = {
        {"A2", 2, -8.720499998186807E-14L, 9.465287886037634E-28L},
        {"DT", 4, .25L, 1.0E-2L},
        {"A1", 1, 1.5E-12L, 4.0E-26L},
        {"A3", 3, -3.1E-14L, 9.0E-28L},
    };
    for (std::int32_t p = 7; p <= 10; ++p) {
        const auto& want = extras[p - 7];
        const auto at = static_cast<std::size_t>(p);
        EXPECT_EQ(orbit.extraName[at], want.name) << p;
        EXPECT_EQ(orbit.extraPlace[at], want.place) << p;
        ExpectValue(orbit.extraNominal[at], want.nominal, want.name);
        ExpectValue(read.value.covariance(p, p), want.variance, want.name);
    }
    ExpectValue(read.value.covariance(9, 10), 1.8E-27L, "A1 A3");
    EXPECT_LT(InverseError(read.value.normal, read.value.covariance), 1e-9L);
}

// --record: a JSON file is one record, named as its object.
TEST_F(SbdbJsonTest, ARecordIsNamedAsItsObject) {
    const std::string path = kDir + "54509.json";
    EXPECT_EQ(ReadNamedOrbitRecord(path, "54509 YORP (2000 PH5)", false).failure, "");
    EXPECT_EQ(ReadNamedOrbitRecord(path, "433", false).failure,
              "Cannot read " + path + ": no record 433; it holds 54509 YORP (2000 PH5)");
}

// Answers broken one way each, made from the real 54509.json; each is
// refused with its reason and the file's name.
TEST_F(SbdbJsonTest, BrokenAnswersSayWhy) {
    const std::string good = ReadBytes(kDir + "54509.json");
    ASSERT_FALSE(good.empty());
    const auto replaced = [&](const std::string& from, const std::string& to, bool all = false) {
        std::string text = good;
        std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        while (at != std::string::npos) {
            text.replace(at, from.size(), to);
            at = all ? text.find(from, at + to.size()) : std::string::npos;
        }
        return text;
    };
    const std::string labels = R"("labels":["e","q","tp","node","peri","i","A2"])";
    const struct {
        const char* what;
        std::string text;
        std::string reason;
    } cases[] = {
        {"no covariance", replaced("\"covariance\":", "\"covariancX\":"),
         "its SBDB answer holds no orbit.covariance: ask the API for one with cov=mat"},
        {"truncated", good.substr(0, 3000), "its JSON ends early, at line 1 (a truncated file?)"},
        {"non-numeric", replaced("\"2.029287491994132E-14\"", "\"2.02928749199x132E-14\""),
         "orbit.covariance.data row 1, column 1 holds \"2.02928749199x132E-14\", not a number"},
        {"NaN", replaced("\"9.465287886037634E-28\"", "\"NaN\""),
         "orbit.covariance.data row 7, column 7 holds \"NaN\", which is no finite number"},
        {"non-symmetric", replaced("\"-2.029662261279699E-14\"", "\"-2.029662261279699E-13\""),
         "orbit.covariance is not symmetric: (q, e) holds -2.029662261279699e-14 and (e, q) "
         "-2.029662261279699e-13"},
        {"not positive definite", replaced("\"-2.029662261279699E-14\"", "\"-3.029662261279699E-14\"", true),
         "orbit.covariance is not positive definite: it describes no spread of orbits"},
        {"negative variance", replaced("\"2.029287491994132E-14\"", "\"-2.029287491994132E-14\""),
         "orbit.covariance gives the variance of e as -2.029287491994132e-14, not above 0"},
        {"unknown label", replaced(labels, R"("labels":["e","q","tp","node","peri","i","A4"])"),
         "orbit.covariance.labels names \"A4\", which is none of q, e, i, node, peri, tp, A1, A2, A3, DT"},
        {"label twice", replaced(labels, R"("labels":["e","q","tp","node","peri","e","A2"])"),
         "orbit.covariance.labels names \"e\" twice"},
        {"matrix too small", replaced(labels, R"("labels":["e","q","tp","node","peri","i"])"),
         "orbit.covariance.data is no list of 6 rows"},
        {"no elements at the covariance's epoch", replaced("]],\"elements\":[", "]],\"elementz\":["),
         "its covariance is at orbit.covariance.epoch 2452655.5, orbit.epoch is 2460000.5, and it gives "
         "no orbit.covariance.elements at the covariance's epoch"},
        {"an element missing", replaced(R"("value":"2452765.042754640346","label":"tp")",
                                        R"("value":"2452765.042754640346","label":"tq")"),
         "orbit.covariance.elements tp is missing"},
    };
    for (const auto& c : cases) {
        WriteBytes("broken.json", c.text);
        const Result<OrbitRead> read = ReadOrbitFile("broken.json");
        EXPECT_EQ(read.failure, "Cannot read broken.json: " + c.reason) << c.what;
    }
}

}  // namespace
