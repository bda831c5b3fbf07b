// CholDec: factors worked out by hand, the order of the subtractions, and
// the failing passes with their status and untouched matrices.
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "stats/cholesky.hpp"
#include "stats/dyadic_factor.hpp"
#include "support/real_bits.hpp"

namespace {

// A symmetric matrix of size n from its upper triangle, row by row.
ParamMatrix Symmetric(std::int32_t n, std::initializer_list<Real> upper) {
    ParamMatrix m = MakeParamMatrix(n);
    auto it = upper.begin();
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t c = r; c <= n; ++c) {
            m(r, c) = *it;
            m(c, r) = *it;
            ++it;
        }
    }
    return m;
}

bool AllZero(const ParamMatrix& m) {
    for (const Real x : m.cells) {
        if (x != 0.0L) return false;
    }
    return true;
}

TEST(CholDec, IdentityGivesIdentityAndLeavesCUnchanged) {
    ParamMatrix C = MakeParamMatrix(6);
    for (std::int32_t i = 1; i <= 6; ++i) C(i, i) = 1.0L;
    const ParamMatrix loaded = C;
    ParamMatrix L = MakeParamMatrix(6);
    
    const std::int32_t status = CholDec(6, C, L);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(L.cells, loaded.cells);
    EXPECT_EQ(C.cells, loaded.cells);
}

TEST(CholDec, DiagonalGivesRootsOnTheDiagonal) {
    const Real diag[7] = {0.0L, 4.0L, 9.0L, 0.25L, 2.0L, 1e-8L, 16.0L};
    ParamMatrix C = MakeParamMatrix(6);
    for (std::int32_t i = 1; i <= 6; ++i) C(i, i) = diag[i];
    ParamMatrix L = MakeParamMatrix(6);
    
    const std::int32_t status = CholDec(6, C, L);

    ASSERT_EQ(status, 0);
    const Real roots[7] = {0.0L, 2.0L, 3.0L, 0.5L, std::sqrt(2.0L), std::sqrt(1e-8L), 4.0L};
    for (std::int32_t r = 0; r <= 6; ++r) {
        for (std::int32_t c = 0; c <= 6; ++c) {
            EXPECT_EQ(L(r, c), (r == c) ? roots[r] : 0.0L) << r << "," << c;
        }
    }
}

TEST(CholDec, TwoByTwo) {
    // [[4, 2], [2, 3]] = L L^T with L = [[2, 0], [1, sqrt 2]].
    ParamMatrix C = Symmetric(2, {4.0L, 2.0L, 3.0L});
    ParamMatrix L = MakeParamMatrix(2);
    
    const std::int32_t status = CholDec(2, C, L);

    ASSERT_EQ(status, 0);
    EXPECT_EQ(L(1, 1), 2.0L);
    EXPECT_EQ(L(1, 2), 0.0L);
    EXPECT_EQ(L(2, 1), 1.0L);
    EXPECT_EQ(L(2, 2), std::sqrt(2.0L));
    // The strict lower triangle of C now holds the factor; the rest is as loaded.
    EXPECT_EQ(C(2, 1), 1.0L);
    EXPECT_EQ(C(1, 2), 2.0L);
    EXPECT_EQ(C(1, 1), 4.0L);
    EXPECT_EQ(C(2, 2), 3.0L);
}

TEST(CholDec, SixBySixProductFactorsBackExactly) {
    // C = F F^T for a lower-triangular F with short dyadic entries: every
    // intermediate value is exact, so the factor must come back as F.
    const auto& F = kDyadicFactor;
    ParamMatrix C = MakeParamMatrix(6);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 6; ++c)
            for (int k = 1; k <= 6; ++k) C(r, c) += F[r][k] * F[c][k];
    ParamMatrix L = MakeParamMatrix(6);
    
    const std::int32_t status = CholDec(6, C, L);

    ASSERT_EQ(status, 0);
    for (int r = 0; r <= 6; ++r)
        for (int c = 0; c <= 6; ++c) EXPECT_EQ(L(r, c), F[r][c]) << r << "," << c;
}

TEST(CholDec, SubtractionsRunWithKDescending) {
    // L(3,1) = 2^-33 and L(3,2) = 1 with C(3,3) = 1 + 2^-63.  With k
    // descending, (1 + 2^-63) - 1 = 2^-63 exactly, then - 2^-66 leaves
    // 7 * 2^-66 exactly, so L(3,3) = sqrt(7) * 2^-33.  Ascending, 1 + 2^-63
    // - 2^-66 rounds back to 1 + 2^-63 and L(3,3) would be sqrt(8) * 2^-33.
    const Real b = std::ldexp(1.0L, -33);
    ParamMatrix C = Symmetric(3, {1.0L, 0.0L, b, 1.0L, 1.0L, 1.0L + std::ldexp(1.0L, -63)});
    ParamMatrix L = MakeParamMatrix(3);
    
    const std::int32_t status = CholDec(3, C, L);

    ASSERT_EQ(status, 0);
    EXPECT_EQ(L(3, 1), b);
    EXPECT_EQ(L(3, 2), 1.0L);
    EXPECT_EQ(L(3, 3), std::sqrt(7.0L) * b);
}

TEST(CholDec, TinyDiagonalSumIsAccepted) {
    ParamMatrix C = MakeParamMatrix(6);
    for (std::int32_t i = 1; i <= 6; ++i) C(i, i) = 1.0L;
    C(4, 4) = 1e-300L;
    ParamMatrix L = MakeParamMatrix(6);
    
    const std::int32_t status = CholDec(6, C, L);

    ASSERT_EQ(status, 0);
    // 1e-300 is itself rounded, so its root is 1e-150 to within two units
    // in the last place of the 64-bit significand.
    EXPECT_REAL_NEAR(L(4, 4), 1e-150L, 1e-150L * std::ldexp(1.0L, -62));
}

TEST(CholDec, FailingPassesLeaveCAndLUntouched) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        const char* name;
        std::int32_t n;
        ParamMatrix C;
        std::int32_t failingPass;
    };
    Case cases[] = {
        // A parameter whose variance and covariances are all zero.
        {"zero parameter", 6, [] {
             ParamMatrix m = MakeParamMatrix(6);
             for (std::int32_t i = 1; i <= 6; ++i) m(i, i) = (i == 3) ? 0.0L : 1.0L;
             return m;
         }(), 3},
        // Indefinite: pass 2 sums 1 - 2 * 2 = -3.
        {"indefinite", 2, Symmetric(2, {1.0L, 2.0L, 1.0L}), 2},
        // Pass 1 fails; the NaN of pass 3 is never reached.
        {"negative first", 3, Symmetric(3, {-1.0L, 0.0L, 0.0L, 1.0L, 0.0L, nan}), 1},
        // A diagonal that is not a number.
        {"NaN diagonal", 2, Symmetric(2, {1.0L, 0.0L, nan}), 2},
    };
    for (Case& c : cases) {
        const ParamMatrix loaded = c.C;
        ParamMatrix L = MakeParamMatrix(c.n);
        
        const std::int32_t status = CholDec(c.n, c.C, L);

        EXPECT_EQ(status, -1) << c.name;
        EXPECT_TRUE(AllZero(L)) << c.name;
        // Bit for bit: a NaN compares unequal to itself.
        EXPECT_EQ(std::memcmp(c.C.cells.data(), loaded.cells.data(), loaded.cells.size() * sizeof(Real)), 0)
            << c.name;
    }
}

TEST(CholDec, FailureAtPassThreeLeavesTheColumnsBeforeItUnwritten) {
    // Pass 1: L(2,1) = 2/2 = 1, L(3,1) = 2/2 = 1.  Pass 2: sum 2 - 1 = 1,
    // L(3,2) = (3 - 1 * 1) / 1 = 2.  Pass 3: 5 - 2 * 2 - 1 * 1 = 0 fails,
    // and neither the columns of passes 1 and 2 nor anything else reaches
    // C or L.
    ParamMatrix C = Symmetric(3, {4.0L, 2.0L, 2.0L, 2.0L, 3.0L, 5.0L});
    const ParamMatrix loaded = C;
    ParamMatrix L = MakeParamMatrix(3);

    EXPECT_EQ(CholDec(3, C, L), -1);
    EXPECT_TRUE(AllZero(L));
    EXPECT_EQ(C.cells, loaded.cells);
}

}  // namespace
