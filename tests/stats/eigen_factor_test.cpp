// EigenFactor: a lower-triangular square root of a covariance, eigenvalues
// within rounding of zero set to 0, and a covariance with a clearly
// negative eigenvalue refused.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "stats/dyadic_factor.hpp"
#include "stats/eigen_factor.hpp"
#include "support/real_bits.hpp"

namespace {

// F F^T of a lower-triangular F given row by row (n = 6), with an
// optional change of the last diagonal entry.
ParamMatrix ProductOf(const Real (&f)[7][7], Real lastDiagonalChange = 0.0L) {
    ParamMatrix C = MakeParamMatrix(6);
    for (std::int32_t r = 1; r <= 6; ++r)
        for (std::int32_t c = 1; c <= 6; ++c)
            for (std::int32_t k = 1; k <= 6; ++k) C(r, c) += f[r][k] * f[c][k];
    C(6, 6) += lastDiagonalChange;
    return C;
}

// The largest |L L^T - C| against the largest |C|, and whether L is
// lower-triangular.
Real ProductError(const ParamMatrix& L, const ParamMatrix& C, bool& lower) {
    Real worst = 0.0L;
    Real size = 0.0L;
    lower = true;
    for (std::int32_t r = 1; r <= C.n; ++r) {
        for (std::int32_t c = 1; c <= C.n; ++c) {
            if (c > r && L(r, c) != 0.0L) lower = false;
            Real s = 0.0L;
            for (std::int32_t k = 1; k <= C.n; ++k) s += L(r, k) * L(c, k);
            worst = std::max(worst, std::fabs(s - C(r, c)));
            size = std::max(size, std::fabs(C(r, c)));
        }
    }
    return worst / size;
}

// The covariance of the semidefinite test orbit: F F^T with F(6, 6) = 0
// (an exactly singular product of short dyadic numbers), its last
// diagonal entry then lowered by 2^-55.  Its smallest eigenvalue is about
// -1.2e-18 against a largest of 56.1, and Cholesky's last pivot is -2^-55.
constexpr Real kSingularFactor[7][7] = {
    {0, 0, 0, 0, 0, 0, 0},
    {0, 1.0L, 0, 0, 0, 0, 0},
    {0, 0.5L, 2.0L, 0, 0, 0, 0},
    {0, -0.5L, 1.0L, 2.0L, 0, 0, 0},
    {0, 0.25L, -1.0L, 0.5L, 1.0L, 0, 0},
    {0, 0.5L, 1.0L, -1.0L, 0.5L, 1.0L, 0},
    {0, 2.5L, -3.5L, 5.0L, 2.5L, -1.5L, 0},
};

TEST(EigenFactor, PositiveDefiniteCovarianceGivesALowerTriangularRoot) {
    const ParamMatrix C = ProductOf(kDyadicFactor);
    const ParamMatrix loaded = C;
    ParamMatrix L = MakeParamMatrix(6);
    const EigenFactorReport report = EigenFactor(6, C, L);
    ASSERT_TRUE(report.factored);
    EXPECT_EQ(report.zeroed, 0);
    EXPECT_GT(report.smallest, 0.0L);
    EXPECT_EQ(C.cells, loaded.cells);
    bool lower = false;
    EXPECT_LE(ProductError(L, C, lower), 1e-17L);
    EXPECT_TRUE(lower);
}

TEST(EigenFactor, EigenvaluesWithinRoundingOfZeroAreSetToZero) {
    const ParamMatrix C = ProductOf(kSingularFactor, -std::ldexp(1.0L, -55));
    ParamMatrix L = MakeParamMatrix(6);
    const EigenFactorReport report = EigenFactor(6, C, L);
    ASSERT_TRUE(report.factored);
    EXPECT_REAL_NEAR(report.largest, 56.0873316145L, 1e-9L);
    EXPECT_REAL_NEAR(report.threshold, 6.0L * std::ldexp(1.0L, -63) * report.largest, 1e-30L);
    // The solver finds the tiny eigenvalue to within its own rounding.
    EXPECT_LE(std::fabs(report.smallest), report.threshold);
    EXPECT_LE(report.zeroed, 1);
    bool lower = false;
    EXPECT_LE(ProductError(L, C, lower), 1e-17L);
    EXPECT_TRUE(lower);
    // The rank-5 root: its last diagonal entry is 0 but for rounding.
    EXPECT_LE(std::fabs(L(6, 6)), 1e-8L);
}

TEST(EigenFactor, ClearlyNegativeEigenvalueIsRefusedAndLeavesTheFactorAlone) {
    for (const Real change : {-1e-10L, -0.01L}) {
        const ParamMatrix C = ProductOf(kSingularFactor, change);
        ParamMatrix L = MakeParamMatrix(6);
        const EigenFactorReport report = EigenFactor(6, C, L);
        EXPECT_FALSE(report.factored) << static_cast<double>(change);
        EXPECT_LT(report.smallest, -report.threshold);
        EXPECT_TRUE(std::all_of(L.cells.begin(), L.cells.end(), [](Real x) { return x == 0.0L; }));
    }
    // Not a number anywhere is refused too.
    ParamMatrix C = ProductOf(kDyadicFactor);
    C(2, 3) = C(3, 2) = std::numeric_limits<Real>::quiet_NaN();
    ParamMatrix L = MakeParamMatrix(6);
    EXPECT_FALSE(EigenFactor(6, C, L).factored);
}

}  // namespace

namespace {

// The largest |A B - T| of two n x n matrices against a target T.
Real ProductOff(const ParamMatrix& A, const ParamMatrix& B, const ParamMatrix& T) {
    Real worst = 0.0L;
    for (std::int32_t r = 1; r <= A.n; ++r) {
        for (std::int32_t c = 1; c <= A.n; ++c) {
            Real s = 0.0L;
            for (std::int32_t k = 1; k <= A.n; ++k) s += A(r, k) * B(k, c);
            worst = std::max(worst, std::fabs(s - T(r, c)));
        }
    }
    return worst;
}

// The normal matrix of a file that holds none: C^-1 for a definite C
// (N C = I), the pseudo-inverse for a singular one (C N C = C, N C N = N,
// symmetric), nothing for one that is not finite.
TEST(InverseOfCovariance, InverseOrPseudoInverse) {
    Real f[7][7];
    std::copy(&kSingularFactor[0][0], &kSingularFactor[0][0] + 49, &f[0][0]);
    f[6][6] = 1.0L;
    const ParamMatrix definite = ProductOf(f);
    ParamMatrix N;
    InverseOfCovariance(6, definite, N);
    ParamMatrix identity = MakeParamMatrix(6);
    for (std::int32_t i = 1; i <= 6; ++i) identity(i, i) = 1.0L;
    EXPECT_LT(ProductOff(N, definite, identity), 1e-12L);

    f[6][6] = 0.0L;  // rank 5, exactly
    const ParamMatrix singular = ProductOf(f);
    InverseOfCovariance(6, singular, N);
    ParamMatrix cn = MakeParamMatrix(6), nc = MakeParamMatrix(6);
    for (std::int32_t r = 1; r <= 6; ++r)
        for (std::int32_t c = 1; c <= 6; ++c)
            for (std::int32_t k = 1; k <= 6; ++k) cn(r, c) += singular(r, k) * N(k, c);
    for (std::int32_t r = 1; r <= 6; ++r)
        for (std::int32_t c = 1; c <= 6; ++c) EXPECT_EQ(N(r, c), N(c, r));
    EXPECT_LT(ProductOff(cn, singular, singular), 1e-12L * 56.0L);
    for (std::int32_t r = 1; r <= 6; ++r)
        for (std::int32_t c = 1; c <= 6; ++c)
            for (std::int32_t k = 1; k <= 6; ++k) nc(r, c) += N(r, k) * singular(k, c);
    EXPECT_LT(ProductOff(nc, N, N), 1e-9L);

    ParamMatrix broken = definite;
    broken(2, 3) = std::numeric_limits<Real>::quiet_NaN();
    InverseOfCovariance(6, broken, N);
    for (const Real x : N.cells) EXPECT_EQ(x, 0.0L);
}

}  // namespace
