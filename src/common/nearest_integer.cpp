// The range is tested on the rounded Real before any conversion, so no
// conversion overflows; NaN fails every comparison and lands on 0.
#include "common/nearest_integer.hpp"

#include <cmath>
#include <cstdint>

namespace {

// 2^63, the first magnitude outside the signed 64-bit range.
constexpr Real kTwoTo63 = 9223372036854775808.0L;

}  // namespace

std::int32_t LowWordOfNearest(Real x) {
    // 1. Nearest integer, ties to even; still a Real.  rint rounds as
    //    nearbyint does (in the default mode) but leaves the environment
    //    alone, one instruction where nearbyint saves and restores it.
    const Real rounded = std::rint(x);
    // 2. Outside the signed 64-bit range, NaN and infinity included: 0.
    if (!(rounded >= -kTwoTo63 && rounded < kTwoTo63)) {
        return 0;
    }
    // 3. Exact conversion, then the low 32 bits as a signed value.  llrint
    //    of a whole number is that number, and unlike a cast it leaves the
    //    rounding mode as it is.
    const auto wide = static_cast<std::uint64_t>(std::llrint(rounded));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(wide & 0xffffffffu));
}
