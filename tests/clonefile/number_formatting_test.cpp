// Number formatting: exact texts for exactly stated inputs, and the 18-digit
// record checked against an integer model of the scaling.
//
// Inputs that sit on a rounding decision are written as hexadecimal
// literals: 0xMMMMMMMMMMMMMMMMpEL is the 64-bit significand M times 2^E,
// which is the Real itself.  A decimal literal such as 123.456L stands for
// the Real nearest to that decimal.
#include "clonefile/number_formatting.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/real_bits.hpp"
#include "support/soft_extended.hpp"

namespace {

const Real kInf = std::numeric_limits<Real>::infinity();
const Real kNaN = std::numeric_limits<Real>::quiet_NaN();

struct TextCase {
    Real x;
    const char* text;
};

// ---------------------------------------------------------------------------
// NumberText

TEST(NumberText, WorkedExamples) {
    const TextCase cases[] = {
        {0.0L, " 0 "},
        {1.0L, " 1 "},
        {-1.0L, "-1 "},
        {0.5L, " .5 "},
        {-0.25L, "-.25 "},
        {15.3L, " 15.3 "},
        {123.456L, " 123.456 "},
        {100.0L, " 100 "},
        {0.0000001L, " .0000001 "},
        {0.012345L, " .012345 "},
        {0.00000000015L, " .00000000015 "},
        {0.000000000123456789L, " 1.23456789E-10 "},
        {0.0123456789012345L, " 1.23456789012345E-2 "},
        {0.123456789012345L, " .123456789012345 "},
        {1e14L, " 100000000000000 "},
        {1e15L, " 1E+15 "},
        {123456789012345678.0L, " 1.23456789012346E+17 "},
        {-2459000.5L, "-2459000.5 "},
        {3.14159265358979323846L, " 3.14159265358979 "},
        {1e300L, " 1E+300 "},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(NumberText(c.x), c.text) << "value " << RealText(c.x);
    }
}

// Fifteen integer digits stay plain; a sixteenth switches to E notation,
// also when it only appears through rounding.
TEST(NumberText, FifteenIntegerDigitsStayPlain) {
    EXPECT_EQ(NumberText(999999999999999.0L), " 999999999999999 ");
    EXPECT_EQ(NumberText(-123456789012345.0L), "-123456789012345 ");
    // 999999999999999.5 exactly: 16th digit 5 after an odd 15th, carries.
    EXPECT_EQ(NumberText(0xE35FA9319FFFE000p-14L), " 1E+15 ");
    EXPECT_EQ(NumberText(1234567890123456.0L), " 1.23456789012346E+15 ");
    // Digits behind the sixteenth are not seen: 1000000000000002.
    EXPECT_EQ(NumberText(1000000000000002.0L), " 1E+15 ");
    EXPECT_EQ(NumberText(1e15L + 20.0L), " 1.00000000000002E+15 ");
}

// The rounding looks at the sixteenth digit alone; N's last two digits are
// never seen.
TEST(NumberText, SixteenthDigitAloneDecides) {
    // Nearest to 1.23456789012342501: N = 123456789012342501, 16th digit 5
    // after an even 15th digit, so the 01 behind it is ignored.
    EXPECT_EQ(NumberText(0x9E06521462CB6298p-63L), " 1.23456789012342 ");
    // Nearest to 1.23456789012343501: tie after an odd 15th digit.
    EXPECT_EQ(NumberText(0x9E06521462CCCAE1p-63L), " 1.23456789012344 ");
    // Nearest to 1.23456789012343499: 16th digit 4, nothing rounds it up.
    EXPECT_EQ(NumberText(0x9E06521462CCCA29p-63L), " 1.23456789012343 ");
    // Nearest to 1.23456789012342599: a tie on the 16th digit, 99 unseen.
    EXPECT_EQ(NumberText(0x9E06521462CB85E6p-63L), " 1.23456789012342 ");
    // Nearest to 1.234565 (N = 123456500000000000): 16th digit 0.
    EXPECT_EQ(NumberText(0x9E0639D5E4A38327p-63L), " 1.234565 ");
}

TEST(NumberText, CarryThroughAllFifteenDigits) {
    // Nearest to 9.99999999999999951: every digit carries, E grows to 1.
    EXPECT_EQ(NumberText(0x9FFFFFFFFFFFFDCBp-60L), " 10 ");
    // Nearest to 0.99999999999999951: the carry reaches the units.
    EXPECT_EQ(NumberText(0xFFFFFFFFFFFFDCB1p-64L), " 1 ");
    EXPECT_EQ(NumberText(-0xFFFFFFFFFFFFDCB1p-64L), "-1 ");
}

// The borders between the layout cases.
TEST(NumberText, LayoutBorders) {
    const TextCase cases[] = {
        {1e-15L, " .000000000000001 "},  // f = 15: still plain
        {1e-16L, " 1E-16 "},             // f = 16: E notation
        {1.5e-14L, " .000000000000015 "},
        {1.5e-15L, " 1.5E-15 "},
        {0.1L, " .1 "},
        {12345678901234.5L, " 12345678901234.5 "},  // mixed, fifteen digits
        {1.5e14L, " 150000000000000 "},
        {-1e-300L, "-1E-300 "},
        {1.2345678901234565e-300L, " 1.23456789012346E-300 "},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(NumberText(c.x), c.text) << "value " << RealText(c.x);
    }
}

// Zeros, subnormals, NaN and infinity are classed by their encoding.
TEST(NumberText, ValueClassesFromTheEncoding) {
    EXPECT_EQ(NumberText(-0.0L), " 0 ");
    EXPECT_EQ(NumberText(std::numeric_limits<Real>::denorm_min()), " 0 ");
    EXPECT_EQ(NumberText(-std::numeric_limits<Real>::denorm_min()), " 0 ");
    // Largest subnormal and a pseudo-subnormal (field 0, leading bit set).
    EXPECT_EQ(NumberText(RealFromBits(0x0000, 0x7FFFFFFFFFFFFFFFu)), " 0 ");
    EXPECT_EQ(NumberText(RealFromBits(0x8000, 0x8000000000000000u)), " 0 ");
    EXPECT_EQ(NumberText(kNaN), " 0 ");
    EXPECT_EQ(NumberText(-kNaN), " 0 ");
    EXPECT_EQ(NumberText(kInf), " 9.99999999999999E+998 ");
    EXPECT_EQ(NumberText(-kInf), "-9.99999999999999E+998 ");
    // Infinity is told by the top sixteen significand bits alone.
    EXPECT_EQ(NumberText(RealFromBits(0xFFFF, 0x8000000000000001u)), "-9.99999999999999E+998 ");
    EXPECT_EQ(NumberText(RealFromBits(0x7FFF, 0x8001000000000000u)), " 0 ");
    EXPECT_EQ(NumberText(RealFromBits(0x7FFF, 0x0000000000000000u)), " 0 ");
    // An unnormal (leading bit clear) cannot be scaled and reads as NaN.
    EXPECT_EQ(NumberText(RealFromBits(0xBFFF, 0x4000000000000000u)), " 0 ");
}

// The ends of the exponent range, and the region where the estimate of E
// is one too high.
TEST(NumberText, ExponentRange) {
    // The largest finite Real, 1.18973149535723176502e+4932.
    EXPECT_EQ(NumberText(std::numeric_limits<Real>::max()), " 1.18973149535723E+4932 ");
    // The smallest normal Real, 3.36210314311209350626e-4932.
    EXPECT_EQ(NumberText(std::numeric_limits<Real>::min()), " 3.36210314311209E-4932 ");
    EXPECT_EQ(NumberText(-std::numeric_limits<Real>::min()), "-3.36210314311209E-4932 ");
    // Nearest to 1.0001 * 2^-681 = 9.968191670592677...e-206: the first
    // estimate of E is -205 and is corrected to -206.
    EXPECT_EQ(NumberText(0x800346DC5D638866p-744L), " 9.96819167059268E-206 ");
}

// ---------------------------------------------------------------------------
// MaskFormat

struct MaskCase {
    Real x;
    const char* shortText;
    const char* longText;
};

TEST(MaskFormat, WorkedExamples) {
    const MaskCase cases[] = {
        {0.0L, " 0.00000E+00 ", " 0.0000000000000000E+00 "},
        {1.0L, " 1.00000E+00 ", " 1.0000000000000000E+00 "},
        {-1.0L, "-1.00000E+00 ", "-1.0000000000000000E+00 "},
        {0.5L, " 5.00000E-01 ", " 5.0000000000000000E-01 "},
        {123.456L, " 1.23456E+02 ", " 1.2345600000000000E+02 "},
        {0.0000001L, " 1.00000E-07 ", " 1.0000000000000000E-07 "},
        {-0.000123456L, "-1.23456E-04 ", "-1.2345600000000000E-04 "},
        // Nearest to 0.0000012345678901234567: N = 123456789012345670.
        {0xA5B36E00F637D68Dp-83L, " 1.23457E-06 ", " 1.2345678901234567E-06 "},
        // Nearest to 9.999995: N = 999999500000000000.
        {0x9FFFFAC1D29DC726p-60L, " 1.00000E+01 ", " 9.9999950000000000E+00 "},
    };
    for (const MaskCase& c : cases) {
        EXPECT_EQ(MaskFormat(kShortMask, {c.x}), c.shortText) << "value " << RealText(c.x);
        EXPECT_EQ(MaskFormat(kLongMask, {c.x}), c.longText) << "value " << RealText(c.x);
    }
}

TEST(MaskFormat, SeveralValuesAreJoinedPieceByPiece) {
    const std::string line = MaskFormat(kLongMask, {0.1L, 12.5L, -359.999L});
    EXPECT_EQ(line,
              " 1.0000000000000000E-01  1.2500000000000000E+01 -3.5999900000000000E+02 ");
    EXPECT_EQ(line.size(), 72u);
    // A wide exponent lengthens only its own piece.
    EXPECT_EQ(MaskFormat(kLongMask, {1e-100L, 2.5L, -1e1000L}),
              " 1.0000000000000000E-100  2.5000000000000000E+00 -1.0000000000000000E+1000 ");
    EXPECT_EQ(MaskFormat(kShortMask, {kNaN, -0.0L, -kInf}), " 0.00000E+00  0.00000E+00 -1.00000E+999 ");
}

// The short mask's tie test looks at N's last twelve digits exactly.
TEST(MaskFormat, ShortMaskTies) {
    // Nearest to 1.234565 (N = 123456500000000000): even digit kept.
    EXPECT_EQ(MaskFormat(kShortMask, {0x9E0639D5E4A38327p-63L}), " 1.23456E+00 ");
    // Nearest to 1.234575 (N = 123457500000000000): odd digit raised.
    EXPECT_EQ(MaskFormat(kShortMask, {0x9E068DB8BAC710CBp-63L}), " 1.23458E+00 ");
    // One unit of N above the tie rounds up whatever the digit.
    EXPECT_EQ(MaskFormat(kShortMask, {1.2345650000000001L}), " 1.23457E+00 ");
}

// The long mask's tie test looks at N's eighteenth digit alone.
TEST(MaskFormat, LongMaskTies) {
    // Nearest to 1.00000000000000005 (N = 100000000000000005): even kept.
    EXPECT_EQ(MaskFormat(kLongMask, {0x80000000000001CDp-63L}), " 1.0000000000000000E+00 ");
    // Nearest to 1.00000000000000015 (N = 100000000000000015): odd raised.
    EXPECT_EQ(MaskFormat(kLongMask, {0x8000000000000568p-63L}), " 1.0000000000000002E+00 ");
    // Nearest to 1.000000000000000051: N is 100000000000000005 again; the
    // digits after the eighteenth do not exist for the rule.
    EXPECT_EQ(MaskFormat(kLongMask, {0x80000000000001D6p-63L}), " 1.0000000000000000E+00 ");
}

TEST(MaskFormat, CarryRaisesTheExponent) {
    // Nearest to 9.99999999999999995 (N = 999999999999999995): the tie
    // raises an odd digit and carries through all seventeen.
    EXPECT_EQ(MaskFormat(kLongMask, {0x9FFFFFFFFFFFFFC6p-60L}), " 1.0000000000000000E+01 ");
    // Nearest to 9.9999951e99: the carry widens the exponent to 100.
    EXPECT_EQ(MaskFormat(kShortMask, {0x924D6479EBC450A1p269L}), " 1.00000E+100 ");
    EXPECT_EQ(MaskFormat(kShortMask, {-0x924D6479EBC450A1p269L}), "-1.00000E+100 ");
}

TEST(MaskFormat, WideExponents) {
    const std::string small = MaskFormat(kShortMask, {1e-100L});
    EXPECT_EQ(small, " 1.00000E-100 ");
    EXPECT_EQ(small.size(), 14u);
    EXPECT_EQ(MaskFormat(kShortMask, {1e1000L}), " 1.00000E+1000 ");
    EXPECT_EQ(MaskFormat(kShortMask, {std::numeric_limits<Real>::max()}), " 1.18973E+4932 ");
    EXPECT_EQ(MaskFormat(kLongMask, {std::numeric_limits<Real>::min()}),
              " 3.3621031431120935E-4932 ");
    EXPECT_EQ(MaskFormat(kShortMask, {1e-9L}), " 1.00000E-09 ");
}

TEST(MaskFormat, ValueClassesFromTheEncoding) {
    for (const Real x : {0.0L, -0.0L, kNaN, -kNaN, -std::numeric_limits<Real>::denorm_min()}) {
        EXPECT_EQ(MaskFormat(kShortMask, {x}), " 0.00000E+00 ");
        EXPECT_EQ(MaskFormat(kLongMask, {x}), " 0.0000000000000000E+00 ");
    }
    // Infinity: eighteen nines with E = 998 round up into E = 999.
    EXPECT_EQ(MaskFormat(kShortMask, {kInf}), " 1.00000E+999 ");
    EXPECT_EQ(MaskFormat(kLongMask, {kInf}), " 1.0000000000000000E+999 ");
    EXPECT_EQ(MaskFormat(kShortMask, {-kInf}), "-1.00000E+999 ");
    EXPECT_EQ(MaskFormat(kLongMask, {-kInf}), "-1.0000000000000000E+999 ");
}

// ---------------------------------------------------------------------------
// CodeText and IndexText

TEST(CodeText, SixDigitsAndLonger) {
    const TextCase cases[] = {
        {0.0L, "000000"},     {99.0L, "000099"},       {9900.0L, "009900"},
        {990000.0L, "990000"}, {999999.0L, "999999"},  {1000000.0L, "1000000"},
        {-5.0L, "-000005"},    {4294967295.0L, "4294967295"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(CodeText(c.x), c.text) << "value " << RealText(c.x);
        // The clone file's codes, written from the integer.
        if (c.x >= 0 && c.x < 2147483648.0L) {
            char text[20];
            EXPECT_EQ(std::string(text, WriteCodeText(static_cast<std::int32_t>(c.x), text)), c.text);
        }
    }
}

TEST(IndexText, PlainDigits) {
    EXPECT_EQ(IndexText(0.0L), "0");
    EXPECT_EQ(IndexText(10.0L), "10");
    EXPECT_EQ(IndexText(1000.0L), "1000");
    EXPECT_EQ(IndexText(2147483647.0L), "2147483647");
}

// The clone file's indices are written from the integer below 10^15 and
// by the general form from there on: both give IndexText's texts.
TEST(IndexText, WrittenFromTheIntegerAsFromTheRealValue) {
    const struct {
        std::int64_t k;
        const char* text;
    } cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {2147483647, "2147483647"},
        {999999999999999, "999999999999999"}, {1000000000000000, "1E+15"},
        {1234567890123456789, "1.23456789012346E+18"},
    };
    for (const auto& c : cases) {
        char text[kNumberTextCapacity];
        EXPECT_EQ(std::string(text, WriteIndexText(c.k, text)), c.text);
        EXPECT_EQ(IndexText(static_cast<Real>(c.k)), c.text);
    }
}

// ---------------------------------------------------------------------------
// DecimalDigits against an integer model
//
// The model repeats the scaling steps on integers: each table constant is
// derived here from the exact power of ten, and every product and quotient
// is rounded by the integer arithmetic of support/soft_extended.hpp.

// The whole number nearest to v, ties to even (v < 2^64).
std::uint64_t WholeOf(Binary v) {
    if (v.e >= 0) {
        return v.m << v.e;
    }
    const int shift = -v.e;
    if (shift > 64) {
        return 0;
    }
    const Wide w = v.m;
    Wide whole = w >> shift;
    const Wide rest = w & ((Wide(1) << shift) - 1);
    const Wide half = Wide(1) << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) {
        ++whole;
    }
    return static_cast<std::uint64_t>(whole);
}

// 10^n as little-endian 32-bit limbs, rounded to the nearest Binary.
Binary NearestToPowerOfTen(int n) {
    std::vector<std::uint32_t> limbs{1};
    for (int i = 0; i < n; ++i) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs) {
            const std::uint64_t t = std::uint64_t{limb} * 10 + carry;
            limb = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0) {
            limbs.push_back(static_cast<std::uint32_t>(carry));
        }
    }
    const auto bit = [&](long i) { return (limbs[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u; };
    const long length = static_cast<long>(limbs.size()) * 32 - std::countl_zero(limbs.back());
    if (length <= 64) {
        std::uint64_t v = 0;
        for (long i = length - 1; i >= 0; --i) {
            v = (v << 1) | bit(i);
        }
        return BinaryOf(v);
    }
    // The top 64 bits, a guard bit and a sticky bit.
    Wide top = 0;
    for (long i = length - 1; i >= length - 64; --i) {
        top = (top << 1) | bit(i);
    }
    const unsigned guard = bit(length - 65);
    unsigned sticky = 0;
    for (long i = length - 66; i >= 0 && sticky == 0; --i) {
        sticky = bit(i);
    }
    return RoundTo64Bits((top << 2) | (guard << 1) | sticky, static_cast<std::int32_t>(length - 66));
}

// The ten constants 10^(8 * 2^i), each the Binary nearest to the power.
const std::vector<Binary>& ModelConstants() {
    static const std::vector<Binary> constants = [] {
        std::vector<Binary> c;
        for (int i = 0; i < 10; ++i) {
            c.push_back(NearestToPowerOfTen(8 << i));
        }
        return c;
    }();
    return constants;
}

// 10^m, 0 <= m <= 4096: the exact 10^(m mod 8) and one rounded product per
// set bit of m div 8.
Binary ModelPower(int m) {
    std::uint64_t small = 1;
    for (int i = 0; i < m % 8; ++i) {
        small *= 10;
    }
    Binary p = BinaryOf(small);
    for (int i = 0; i < 10; ++i) {
        if (((m / 8) >> i) & 1) {
            p = Product(p, ModelConstants()[static_cast<std::size_t>(i)]);
        }
    }
    return p;
}

int FloorDiv(std::int64_t n, std::int64_t d) {
    return static_cast<int>(n >= 0 ? n / d : -((-n + d - 1) / d));
}

// The record of a positive normal value a, by the scaling steps.
DigitRecord ModelDigits(Binary a) {
    const std::int32_t b = a.e + 63;
    std::int32_t E = FloorDiv(std::int64_t{b} * 19728, 65536);
    const Binary c9 = ModelConstants()[9];
    const Binary ten = BinaryOf(10);
    for (int pass = 0; pass < 4; ++pass) {
        int p = 17 - E;
        Binary x = a;
        if (p > 4096) {
            x = Product(x, c9);
            p -= 4096;
        } else if (p < -4096) {
            x = Quotient(x, c9);
            p += 4096;
        }
        const Binary v = p == 0 ? x : p > 0 ? Product(x, ModelPower(p)) : Quotient(x, ModelPower(-p));
        std::uint64_t N = WholeOf(v);
        if (N >= 1000000000000000000u) {
            N = WholeOf(Quotient(BinaryOf(N), ten));
            ++E;
        }
        if (N < 100000000000000000u) {
            --E;
            continue;
        }
        return {N, E};
    }
    ADD_FAILURE() << "model did not settle";
    return {};
}

Binary BinaryOfEncoding(std::uint16_t field, std::uint64_t significand) {
    return {significand, static_cast<std::int32_t>(field) - 16383 - 63};
}

// |p| = 4096 takes the constant 10^4096 as bit 9 of |p| div 8.
TEST(DecimalDigits, ScalingByExactlyTenTo4096) {
    // Near 10^-4079, 1.82251720012913874509...e-4079: p = 4096.  Skipping
    // the constant would go round through 10^4097 and a division by ten
    // and end one unit lower, ...874.
    const Real nearMinus4079 = 0xD305065095A6BA2Dp-13613L;
    const DigitRecord low = DecimalDigits(nearMinus4079);
    EXPECT_EQ(low.N, 182251720012913875u);
    EXPECT_EQ(low.E, -4079);
    EXPECT_EQ(MaskFormat(kLongMask, {nearMinus4079}), " 1.8225172001291388E-4079 ");
    EXPECT_EQ(NumberText(nearMinus4079), " 1.82251720012914E-4079 ");

    // Near 10^4113, 9.10379189544454644984...e+4113: p = -4096.
    const Real near4113 = 0x9B106F8364269E2Dp13603L;
    const DigitRecord high = DecimalDigits(near4113);
    EXPECT_EQ(high.N, 910379189544454645u);
    EXPECT_EQ(high.E, 4113);
    EXPECT_EQ(MaskFormat(kLongMask, {near4113}), " 9.1037918954445464E+4113 ");
    EXPECT_EQ(NumberText(-near4113), "-9.10379189544455E+4113 ");
}

TEST(DecimalDigits, EstimateOneTooHighBelowTenToMinus205) {
    // Nearest to 1.0001 * 2^-681: b = -681 gives the estimate -205.
    const DigitRecord r = DecimalDigits(0x800346DC5D638866p-744L);
    EXPECT_EQ(r.E, -206);
    EXPECT_EQ(r.N / 1000, 996819167059267u);
}

TEST(DecimalDigits, RecordMatchesIntegerModel) {
    std::mt19937_64 random(20240611u);
    std::vector<std::pair<std::uint16_t, std::uint64_t>> inputs;
    // Spread over the whole exponent range.
    for (int i = 0; i < 4000; ++i) {
        const auto field = static_cast<std::uint16_t>(1 + random() % 32766);
        inputs.emplace_back(field, random() | 0x8000000000000000u);
    }
    // Gathered where the scaling meets 10^4096 (E near -4079 and 4113) and
    // at both ends of the range.
    for (const int centre : {16383 - 13550, 16383 + 13663, 1 + 8, 32766 - 8}) {
        for (int i = 0; i < 250; ++i) {
            const auto field = static_cast<std::uint16_t>(centre - 8 + static_cast<int>(random() % 17));
            inputs.emplace_back(field, random() | 0x8000000000000000u);
        }
    }
    // Significands at their ends: powers of two and all ones.
    for (std::uint16_t field = 1; field < 32767; field += 97) {
        inputs.emplace_back(field, 0x8000000000000000u);
        inputs.emplace_back(field, 0xFFFFFFFFFFFFFFFFu);
    }

    int mismatches = 0;
    for (const auto& [field, significand] : inputs) {
        const DigitRecord expected = ModelDigits(BinaryOfEncoding(field, significand));
        const DigitRecord actual = DecimalDigits(RealFromBits(field, significand));
        if (actual.N != expected.N || actual.E != expected.E) {
            if (++mismatches <= 5) {
                ADD_FAILURE() << std::hex << "field 0x" << field << " significand 0x" << significand
                              << std::dec << ": got " << actual.N << " E " << actual.E << ", model "
                              << expected.N << " E " << expected.E;
            }
        }
        EXPECT_GE(actual.N, 100000000000000000u);
        EXPECT_LT(actual.N, 1000000000000000000u);
    }
    EXPECT_EQ(mismatches, 0) << "of " << inputs.size() << " values";
}

}  // namespace
