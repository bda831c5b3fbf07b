// The powers of ten of the number texts, parsing and formatting alike.
#pragma once

#include <array>
#include <cstdint>

#include "common/real.hpp"

// 10^0 .. 10^19, exact: every power of ten a 64-bit unsigned integer holds.
inline constexpr std::uint64_t kPowersOfTen[20] = {
    1u,
    10u,
    100u,
    1000u,
    10000u,
    100000u,
    1000000u,
    10000000u,
    100000000u,
    1000000000u,
    10000000000u,
    100000000000u,
    1000000000000u,
    10000000000000u,
    100000000000000u,
    1000000000000000u,
    10000000000000000u,
    100000000000000000u,
    1000000000000000000u,
    10000000000000000000u};

// C0 .. C9: 10^(8 * 2^i) for i = 0 .. 9, each the Real nearest to the exact
// power (the compiler rounds these literals correctly; C0 and C1 are exact).
inline constexpr Real kBinaryPowersOfTen[10] = {
    1e8L, 1e16L, 1e32L, 1e64L, 1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};

// 10^0 .. 10^27 as Reals, all exact (5^27 < 2^63 fits the significand),
// each formed from the last by one exact product: what PowerOfTenProduct
// gives for m <= 27, without its products.
inline constexpr std::int32_t kLargestExactPower = 27;
inline constexpr std::array<Real, kLargestExactPower + 1> kExactPowersOfTen = [] {
    std::array<Real, kLargestExactPower + 1> powers{};
    Real power = 1.0L;
    for (Real& each : powers) {
        each = power;
        power = power * 10.0L;
    }
    return powers;
}();

// 10^4096, the largest table entry (C9).
inline constexpr std::int32_t kLargestTablePower = 4096;
inline constexpr Real kTenTo4096 = kBinaryPowersOfTen[9];
