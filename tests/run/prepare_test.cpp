// PrepareOrbit, the step every mode's records go through between the
// reader and the clone loop: which check refuses which record, and what a
// prepared record holds.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "orbitfile/orbit_file.hpp"
#include "run/prepare.hpp"

namespace {

// A record of n = 6 as a reader gives it: a covariance with off-diagonal
// terms, the listing's values in both triangles.
Result<OrbitRead> Record(const ParamMatrix& covariance) {
    Result<OrbitRead> read;
    read.value.orbit.a = 1.458L;
    read.value.orbit.h = 0.1L;
    read.value.orbit.k = 0.2L;
    read.value.orbit.epoch = 2453788.0L;
    read.value.orbit.designation = "433";
    read.value.covariance = covariance;
    read.value.normal = MakeParamMatrix(6);
    return read;
}

// 4 on the diagonal, 1 beside it: positive definite.
ParamMatrix Definite() {
    ParamMatrix c = MakeParamMatrix(6);
    for (std::int32_t i = 1; i <= 6; ++i) {
        c(i, i) = 4.0e-16L;
        if (i > 1) {
            c(i, i - 1) = 1.0e-16L;
            c(i - 1, i) = 1.0e-16L;
        }
    }
    return c;
}

// The same with the last parameter held fixed: semidefinite, which
// Cholesky refuses and the eigendecomposition samples.
ParamMatrix Semidefinite() {
    ParamMatrix c = Definite();
    c(6, 6) = 0.0L;
    c(6, 5) = 0.0L;
    c(5, 6) = 0.0L;
    return c;
}

PrepareRules Rules(Factor factor, Method method, SigmaParameters sigma, bool commandLine) {
    PrepareRules rules;
    rules.sampling.factor = factor;
    rules.sampling.method = method;
    rules.sampling.sigma = sigma;
    rules.count = 10;
    rules.commandLine = commandLine;
    return rules;
}

RoomPlan Room() {
    RoomPlan room;
    room.kind = RoomKind::kCloneFile;
    room.name = ::testing::TempDir() + "/prepare_test.KRN";
    return room;
}

TEST(PrepareOrbit, EachCheckRefusesItsRecords) {
    const SigmaParameters plain{};
    const SigmaParameters noSpread{1.0L, 0.0L, -6.0L};  // n + lambda = 0
    struct Case {
        const char* what;
        ParamMatrix covariance;
        Factor factor;
        Method method;
        SigmaParameters sigma;
        bool commandLine;
        PrepareStep refused;
        std::int32_t count;   // when prepared
        bool hint;            // a hint is given
    } cases[] = {
        {"definite, Cholesky", Definite(), Factor::kCholesky, Method::kMonteCarlo, plain, true, PrepareStep::kNone,
         10, false},
        {"semidefinite, Cholesky", Semidefinite(), Factor::kCholesky, Method::kMonteCarlo, plain, true,
         PrepareStep::kCholesky, 0, true},
        {"semidefinite, Cholesky, the dialog", Semidefinite(), Factor::kCholesky, Method::kMonteCarlo, plain, false,
         PrepareStep::kCholesky, 0, false},
        {"semidefinite, eigen", Semidefinite(), Factor::kEigen, Method::kMonteCarlo, plain, true,
         PrepareStep::kNone, 10, false},
        {"zeros, eigen", MakeParamMatrix(6), Factor::kEigen, Method::kMonteCarlo, plain, true, PrepareStep::kEigen, 0,
         false},
        {"sigma points", Definite(), Factor::kCholesky, Method::kSigma, plain, true, PrepareStep::kNone, 12, false},
        {"sigma points without spread", Definite(), Factor::kCholesky, Method::kSigma, noSpread, true,
         PrepareStep::kSigmaSpread, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result<PreparedOrbit> prepared = PrepareOrbit(
            "orbit.eq0", Record(c.covariance), Rules(c.factor, c.method, c.sigma, c.commandLine), Room());
        EXPECT_EQ(prepared.value.refused, c.refused);
        EXPECT_EQ(prepared.failure.empty(), c.refused == PrepareStep::kNone) << prepared.failure;
        EXPECT_EQ(!prepared.value.hint.empty(), c.hint) << prepared.value.hint;
        if (c.refused == PrepareStep::kNone) {
            EXPECT_EQ(prepared.value.count, c.count);
        }
        // The covariance stays as read whatever the factorization did to
        // the matrix it worked in: the listing shows it.
        for (std::int32_t i = 1; i <= 6; ++i) {
            for (std::int32_t j = 1; j <= 6; ++j) {
                EXPECT_EQ(prepared.value.covariance(i, j), c.covariance(i, j)) << i << "," << j;
            }
        }
    }
}

TEST(PrepareOrbit, TheFactorIsASquareRootOfTheCovariance) {
    const ParamMatrix c = Definite();
    const Result<PreparedOrbit> prepared =
        PrepareOrbit("orbit.eq0", Record(c), Rules(Factor::kCholesky, Method::kMonteCarlo, {}, true), Room());
    ASSERT_TRUE(prepared.failure.empty()) << prepared.failure;
    const ParamMatrix& l = prepared.value.factor;
    for (std::int32_t i = 1; i <= 6; ++i) {
        for (std::int32_t j = 1; j <= 6; ++j) {
            Real sum = 0.0L;
            for (std::int32_t m = 1; m <= 6; ++m) {
                sum += l(i, m) * l(j, m);
            }
            EXPECT_NEAR(static_cast<double>(sum / 1.0e-16L), static_cast<double>(c(i, j) / 1.0e-16L), 1e-12);
        }
    }
}

TEST(PrepareOrbit, TheReadersFailureAndTheHeaderFieldsComeFirst) {
    // The reader's own failure is passed on as it is.
    Result<OrbitRead> unread = Record(Definite());
    unread.failure = "Cannot read orbit.eq0: no MJD line";
    const Result<PreparedOrbit> notRead =
        PrepareOrbit("orbit.eq0", unread, Rules(Factor::kCholesky, Method::kMonteCarlo, {}, true), Room());
    EXPECT_EQ(notRead.value.refused, PrepareStep::kRead);
    EXPECT_EQ(notRead.failure, "Cannot read orbit.eq0: no MJD line");

    // A semi-major axis that holds no number refuses the record from the
    // command line, before the factorization; the dialog reads it as 0.
    Result<OrbitRead> faulty = Record(Semidefinite());
    FieldFault fault;
    fault.line = 7;
    fault.column = 7;
    fault.width = 24;
    fault.name = "a";
    faulty.value.faults.push_back(fault);
    const Result<PreparedOrbit> refused =
        PrepareOrbit("orbit.eq0", faulty, Rules(Factor::kCholesky, Method::kMonteCarlo, {}, true), Room());
    EXPECT_EQ(refused.value.refused, PrepareStep::kFields);
    EXPECT_NE(refused.failure.find("orbit.eq0"), std::string::npos) << refused.failure;
    const Result<PreparedOrbit> dialog =
        PrepareOrbit("orbit.eq0", faulty, Rules(Factor::kCholesky, Method::kMonteCarlo, {}, false), Room());
    EXPECT_EQ(dialog.value.refused, PrepareStep::kCholesky);
}

}  // namespace
