// The clones in a written clone file, read back and converted to
// equinoctial elements, have the mean and covariance of the orbit file,
// and their distance codes fall into their bands at the chi-square rates.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/real.hpp"
#include "support/orbit_fixture.hpp"
#include "support/run_process.hpp"

namespace {

constexpr int kClones = 20000;
constexpr Real kDegree = 3.14159265358979323846264338327950288L / 180.0L;

// A correlated 6 x 6 covariance C = A * A^T with A lower triangular;
// standard deviations about 1e-6 in a, 1e-5 in h, k, p, q, 1e-3 deg in lambda.
ParamMatrix TestCovariance() {
    const Real scale[7] = {0, 1e-6L, 1e-5L, 1e-5L, 1e-5L, 1e-5L, 1e-3L};
    ParamMatrix A = MakeParamMatrix(6);
    for (int i = 1; i <= 6; ++i) {
        A(i, i) = scale[i];
        for (int j = 1; j < i; ++j) {
            A(i, j) = scale[i] * 0.4L * ((i + j) % 3 == 0 ? -1.0L : 1.0L);
        }
    }
    ParamMatrix C = MakeParamMatrix(6);
    for (int i = 1; i <= 6; ++i) {
        for (int j = 1; j <= 6; ++j) {
            for (int m = 1; m <= 6; ++m) {
                C(i, j) += A(i, m) * A(j, m);
            }
        }
    }
    return C;
}

// Chi-square distribution function with 6 degrees of freedom.
Real ChiSquare6(Real x) {
    const Real h = x / 2.0L;
    return 1.0L - std::exp(-h) * (1.0L + h + h * h / 2.0L);
}

struct Clone {
    Real el[7];  // a, h, k, p, q, lambda at index 1 to 6
    int code;
};

// Reads the clones k >= 1 of a clone file back into equinoctial elements.
std::vector<Clone> ReadClones(const std::string& bytes, Real nominalLambda) {
    const std::vector<std::string> lines = CrLfLines(bytes);
    std::vector<Clone> clones;
    for (std::size_t r = 5; r + 3 < lines.size(); r += 4) {
        const std::string& designation = lines[r];
        const char* first = lines[r + 1].c_str();
        const char* second = lines[r + 2].c_str();
        char* next = nullptr;
        const Real e = std::strtold(first, &next);
        const Real i = std::strtold(next, &next);
        const Real omega = std::strtold(next, &next);
        const Real node = std::strtold(second, &next);
        const Real a = std::strtold(next, &next);
        const Real M = std::strtold(next, &next);
        const Real perihelion = (omega + node) * kDegree;
        const Real t = std::tan(i * kDegree / 2.0L);
        Clone c{};
        c.el[1] = a;
        c.el[2] = e * std::sin(perihelion);
        c.el[3] = e * std::cos(perihelion);
        c.el[4] = t * std::sin(node * kDegree);
        c.el[5] = t * std::cos(node * kDegree);
        Real lambda = std::fmod(M + omega + node, 360.0L);
        while (lambda - nominalLambda > 180.0L) lambda -= 360.0L;
        while (lambda - nominalLambda < -180.0L) lambda += 360.0L;
        c.el[6] = lambda;
        c.code = std::atoi(designation.substr(designation.size() - 6).c_str());
        clones.push_back(c);
    }
    return clones;
}

TEST(CloneStatistics, ClonesFollowTheCovarianceAndTheChiSquareLaw) {
    const std::string dir = MakeTempDirectory();
    OrbitFixture orbit;
    orbit.covariance = TestCovariance();
    orbit.normal = InverseOf(orbit.covariance);
    WriteFileBytes(dir + "/fixture.eq0", FixedLayoutOrbitFile(orbit));

    ProcessOptions options;
    options.directory = dir;
    options.input = "fixture.eq0\nstat\n" + std::to_string(kClones) + "\n";
    const ProcessResult run = RunWithoutTerminal(ORBCLONE_FIXED_CLOCK_EXE, options);
    ASSERT_EQ(run.exitStatus, 0) << run.output;
    const std::vector<Clone> clones = ReadClones(ReadFileBytes(dir + "/stat.KRN"), orbit.lambda);
    RemoveTree(dir);
    ASSERT_EQ(clones.size(), static_cast<std::size_t>(kClones));

    const Real nominal[7] = {0, orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda};
    const ParamMatrix& C = orbit.covariance;
    const Real count = kClones;

    // Mean offset: within 5 standard errors sqrt(C_ii / N) of zero.
    Real mean[7] = {};
    for (const Clone& c : clones) {
        for (int i = 1; i <= 6; ++i) mean[i] += (c.el[i] - nominal[i]) / count;
    }
    for (int i = 1; i <= 6; ++i) {
        EXPECT_LT(std::fabs(mean[i]), 5.0L * std::sqrt(C(i, i) / count)) << "parameter " << i;
    }
    // Sample covariance: the standard error of a sample covariance of normal
    // variables is sqrt((C_ii C_jj + C_ij^2) / N); allow 5 of them.
    for (int i = 1; i <= 6; ++i) {
        for (int j = i; j <= 6; ++j) {
            Real s = 0.0L;
            for (const Clone& c : clones) {
                s += (c.el[i] - nominal[i] - mean[i]) * (c.el[j] - nominal[j] - mean[j]);
            }
            s /= count - 1.0L;
            const Real se = std::sqrt((C(i, i) * C(j, j) + C(i, j) * C(i, j)) / count);
            EXPECT_LT(std::fabs(s - C(i, j)), 5.0L * se) << "entry " << i << "," << j;
        }
    }

    // Distance codes: with the normal matrix the inverse of the covariance,
    // t follows chi-square with 6 degrees of freedom and v = round(100 t / 6).
    // Classes by code: v <= 100 (c3 = 0, c2 = 99), 101..199 (c3 = 0, c2 < 99),
    // 200..297 (c3 = 1..98), 298 and above (c3 = 99).
    int classCount[4] = {};
    for (const Clone& c : clones) {
        const int c3 = c.code / 10000;
        const int c2 = (c.code / 100) % 100;
        classCount[c3 == 0 ? (c2 == 99 ? 0 : 1) : (c3 < 99 ? 2 : 3)]++;
    }
    const Real edges[3] = {100.5L * 6.0L / 100.0L, 199.5L * 6.0L / 100.0L, 297.5L * 6.0L / 100.0L};
    Real expected[4];
    expected[0] = ChiSquare6(edges[0]);
    expected[1] = ChiSquare6(edges[1]) - ChiSquare6(edges[0]);
    expected[2] = ChiSquare6(edges[2]) - ChiSquare6(edges[1]);
    expected[3] = 1.0L - ChiSquare6(edges[2]);
    for (int b = 0; b < 4; ++b) {
        const Real share = classCount[b] / count;
        const Real se = std::sqrt(expected[b] * (1.0L - expected[b]) / count);
        EXPECT_LT(std::fabs(share - expected[b]), 5.0L * se) << "band " << b;
    }
}

}  // namespace
