// Named constants of number formatting: the fields of the 80-bit encoding,
// the exponent estimate, the digit thresholds and the digits of infinity.
// The powers of ten used for scaling live in common/powers_of_ten.hpp.
#pragma once

#include <cstdint>

#include "common/real.hpp"

// The 80-bit encoding: a 64-bit significand with an explicit leading bit,
// then a 16-bit word holding the sign bit and the 15-bit exponent field.
inline constexpr std::uint16_t kExponentFieldMask = 0x7FFF;
inline constexpr std::int32_t kExponentBias = 16383;
inline constexpr int kSignShift = 15;
inline constexpr std::uint64_t kLeadingBit = 0x8000000000000000u;

// An all-ones exponent field is infinity when the top sixteen bits of the
// significand hold the leading bit alone; everything else there is NaN.
inline constexpr int kInfinityTestShift = 48;
inline constexpr std::uint64_t kInfinityTopBits = 0x8000u;

// log10 2 from below as a fraction of 2^16: 19728 / 65536 = 0.301025390625.
inline constexpr std::int32_t kLog10TwoTimes65536 = 19728;
inline constexpr int kLog10TwoShift = 16;

// Exponent beyond which a scaling first applies 10^4096 on its own.
inline constexpr std::int32_t kLargestScalingStep = 4096;

// 10^17, exact: below it the exponent estimate was one too high.
inline constexpr Real kTenTo17 = 1e17L;

// The 18-digit record has 10^17 <= N < 10^18.
inline constexpr int kRecordDigits = 18;

// The general form keeps fifteen digits, rounded on the sixteenth.
inline constexpr int kGeneralDigits = 15;
inline constexpr std::uint64_t kTenTo14 = 100000000000000u;
inline constexpr std::uint64_t kTenTo15 = 1000000000000000u;

// Infinity is written from all nines with exponent 998: eighteen of them
// for the masks, fifteen (unrounded) for the general form.
inline constexpr std::uint64_t kInfinityRecordDigits = 999999999999999999u;
inline constexpr std::uint64_t kInfinityGeneralDigits = 999999999999999u;
inline constexpr std::int32_t kInfinityExponent = 998;

// The code mask "000000" pads to six digits.
inline constexpr int kCodeDigits = 6;
