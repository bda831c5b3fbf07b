// e^x in the extended real from the processor's own F2XM1, so that both
// builds give the same bits (the C libraries' expl differ in the last bit
// between glibc and the Windows runtime).
#pragma once

#include <cmath>

#include "common/real.hpp"

/*
 * ExtendedExp: e^x.
 *
 * Notes: x = k ln 2 + r with ln 2 in two parts (k ln2High is exact for
 *        |k| < 2^31), then 2^(r / ln 2) by F2XM1, whose argument stays
 *        within [-1, 1], scaled by 2^k.  A few units of the last bit.
 */
inline Real ExtendedExp(Real x) {
    constexpr Real kLog2E = 0xb8aa3b295c17f0bcp-63L;
    constexpr Real kLn2High = 0x1.62e42fecp-1L;
    constexpr Real kLn2Low = 0xe8e7bcd5e4f1d9ccp-95L;
    if (!(x > -20000.0L)) {
        return x != x ? x : 0.0L;  // NaN stays NaN; far below the least Real
    }
    if (x > 20000.0L) {
        return HUGE_VALL;
    }
    const Real k = floorl(x * kLog2E + 0.5L);
    const Real r = (x - k * kLn2High) - k * kLn2Low;
    Real t = r * kLog2E;  // |t| <= 1/2 + a few eps
    __asm__("f2xm1" : "+t"(t));
    return ldexpl(t + 1.0L, static_cast<int>(k));
}
