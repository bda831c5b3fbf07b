// A lower-triangular 6 x 6 factor F with short dyadic entries, shared by
// the factorization and the statistical tests: every product in F F^T is
// exact, and F F^T is strongly correlated and far from F^T F.
#pragma once

#include "common/real.hpp"

inline constexpr Real kDyadicFactor[7][7] = {
    {0, 0, 0, 0, 0, 0, 0},
    {0, 2.0L, 0, 0, 0, 0, 0},
    {0, 1.0L, 1.0L, 0, 0, 0, 0},
    {0, -1.0L, 0.5L, 1.0L, 0, 0, 0},
    {0, 0.5L, -1.0L, 1.0L, 2.0L, 0, 0},
    {0, 1.0L, 1.0L, -1.0L, 0.5L, 1.0L, 0},
    {0, 0.0L, 0.5L, 1.0L, -1.0L, 1.0L, 0.5L},
};
