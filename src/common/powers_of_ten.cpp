#include "common/powers_of_ten.hpp"

#include <cassert>

Real PowerOfTenProduct(std::int32_t m) {
    assert(m >= 0 && m <= kLargestTablePower);
    // 1. The exact small power 10^(m mod 8).
    Real p = static_cast<Real>(kPowersOfTen[m % 8]);
    // 2. One rounded product per set bit of m div 8, lowest bit first.
    std::int32_t bits = m / 8;
    for (int i = 0; bits != 0 && i < 10; ++i, bits >>= 1) {
        if ((bits & 1) != 0) {
            p = p * kBinaryPowersOfTen[i];
        }
    }
    return p;
}

Real PowerOfTen(std::int32_t m) {
    assert(m >= 1 && m <= 2 * kLargestTablePower);
    // 10^4096 is set aside and applied last.
    if (m > kLargestTablePower) {
        const Real rest = PowerOfTenProduct(m - kLargestTablePower);
        return kTenTo4096 * rest;
    }
    return PowerOfTenProduct(m);
}
