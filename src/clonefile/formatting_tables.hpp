// Named constants of number formatting: the infinity test, the exponent
// estimate, the digit counts and the digits of infinity.  The fields of the
// 80-bit encoding live in common/real_bits.hpp, the powers of ten in
// common/powers_of_ten_table.hpp.
#pragma once

#include <cstdint>

// An all-ones exponent field is infinity when the top sixteen bits of the
// significand hold the leading bit alone; everything else there is NaN.
inline constexpr int kInfinityTestShift = 48;
inline constexpr std::uint64_t kInfinityTopBits = 0x8000u;

// log10 2 from below as a fraction of 2^16: 19728 / 65536 = 0.301025390625.
inline constexpr std::int32_t kLog10TwoTimes65536 = 19728;
inline constexpr int kLog10TwoShift = 16;

// The 18-digit record has 10^17 <= N < 10^18.
inline constexpr int kRecordDigits = 18;

// The general form keeps fifteen digits, rounded on the sixteenth.
inline constexpr int kGeneralDigits = 15;

// Infinity is written from all nines with exponent 998: eighteen of them
// for the masks, fifteen (unrounded) for the general form.
inline constexpr std::uint64_t kInfinityRecordDigits = 999999999999999999u;
inline constexpr std::uint64_t kInfinityGeneralDigits = 999999999999999u;
inline constexpr std::int32_t kInfinityExponent = 998;

// The code mask "000000" pads to six digits.
inline constexpr int kCodeDigits = 6;

// Places after the point an exponent mask may have: k = D + 1 significant
// digits come from the 18-digit record.
inline constexpr int kMaskMaxFractionDigits = kRecordDigits - 1;
