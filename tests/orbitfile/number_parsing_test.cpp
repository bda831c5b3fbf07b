// Text to number: Substring, NumericValue (decimal and radix forms),
// ReadNextNumber on texts, and the clone count.  Every value is
// compared bit for bit: the ten bytes of the 80-bit value, so that the
// sign of zero and the last significand bit count.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbitfile/number_parsing.hpp"
#include "support/real_bits.hpp"

namespace {


struct ValueCase {
    std::string text;
    Real expected;
};

// 2^127, the value of a decimal number whose exponent is too large.
constexpr Real kTwoTo127 = 0x1p127L;

TEST(Substring, CutsByOneBasedPosition) {
    EXPECT_EQ(Substring("ABCDEFGH", 3, 4), "CDEF");
    EXPECT_EQ(Substring("ABCDEFGH", 7, 4), "GH");
    EXPECT_EQ(Substring("ABCDEFGH", 8, 1), "H");
    EXPECT_EQ(Substring("ABCDEFGH", 9, 1), "");
    EXPECT_EQ(Substring("ABCDEFGH", 1, 2147483647), "ABCDEFGH");
    EXPECT_EQ(Substring("", 1, 5), "");
}

// The decimal table: expected values are exact integers, or quotients
// of two exact values (one correctly rounded division, the same as the
// parser's single division when the power is exact, k >= -27).
TEST(NumericValue, DecimalForms) {
    const ValueCase cases[] = {
        {"  1.5D-3", 15.0L / 10000.0L},
        {"-2.", -2.0L},
        {"abc", 0.0L},
        {"", 0.0L},
        {".", 0.0L},
        {"E5", 0.0L},
        {".E5", 0.0L},
        {".5", 0.5L},
        {"5.E2", 500.0L},
        {"1E3", 1000.0L},
        {"1d2", 100.0L},
        {"1D2", 100.0L},
        {"1e2", 100.0L},
        {"1.5e+2x", 150.0L},
        {"1 2", 1.0L},
        {"1,5", 1.0L},
        {"1.2.3", 12.0L / 10.0L},
        {"3-4", 3.0L},
        {"1..5", 1.0L},
        {"1E2.5", 100.0L},
        {"12E", 12.0L},
        {"1E+", 1.0L},
        {"+-5", 0.0L},
        {"+5", 5.0L},
        {"\t7", 7.0L},
        {"\n7", 7.0L},
        {" \t\n 7", 7.0L},
        {"\r7", 0.0L},
        {"0.0012", 12.0L / 10000.0L},
        {"-0.000123", -(123.0L / 1000000.0L)},
        {"00012.50", 1250.0L / 100.0L},
        {"1E-3", 1.0L / 1000.0L},
        {"2.5E-1", 25.0L / 100.0L},
        {"123456789012345678901", 123456789012345678000.0L},
        // Cut after 18 significant digits, not rounded: the exact value
        // would round to 2, the cut one is 199999999999999999 / 10^17.
        {"1.99999999999999999999", 199999999999999999.0L / 100000000000000000.0L},
        {"0.199999999999999999999E1", 199999999999999999.0L / 100000000000000000.0L},
        // 27 is the largest exact power: one rounding of the exact value.
        {"1E-27", 1.0L / 1000000000000000000000000000.0L},
        {"3E27", 3.0L * 1000000000000000000000000000.0L},
    };
    for (const ValueCase& c : cases) {
        EXPECT_SAME_REAL(NumericValue(c.text), c.expected, "\"" + c.text + "\"");
    }
}

TEST(NumericValue, ZeroKeepsTheSign) {
    for (const char* text : {"-", "--5", "-0", "-abc", "-0.000", "-.", "-E5", "-&H10", "-1E-5000"}) {
        EXPECT_SAME_REAL(NumericValue(text), -0.0L, text);
    }
    for (const char* text : {"0", "+0", "0.000", "0E5000", "1E-5000", "1E-4934"}) {
        EXPECT_SAME_REAL(NumericValue(text), 0.0L, text);
    }
}

TEST(NumericValue, ExponentSaturates) {
    const ValueCase cases[] = {
        {"1E4933", kTwoTo127},
        {"0.1E4933", kTwoTo127},
        {"1.5E4932", kTwoTo127},
        {"12E4931", kTwoTo127},
        {"-1E5000", -kTwoTo127},
        {"1E99999", kTwoTo127},
        {"1E99999999999999999999", kTwoTo127},
        {"1E-99999999999999999999", 0.0L},
        // E = P + X: leading zeros after the point lower P, so that
        // 0.001E4935 has E = 4933 and saturates.
        {"0.001E4935", kTwoTo127},
        {"-0.001E4935", -kTwoTo127},
    };
    for (const ValueCase& c : cases) {
        EXPECT_SAME_REAL(NumericValue(c.text), c.expected, c.text);
    }
    // E = 4932 is still scaled: 0.0001E4935 is 1 * 10^4931 (10^4931 =
    // 10^4096 * (10^3 * C3 * C5 * C6), worked out as in the next test).
    EXPECT_SAME_REAL(NumericValue("0.0001E4935"), 0xAC23C22116CBF8A4p+16317L, "0.0001E4935");
}

// Where the power is not exact, the value is M times or divided by the
// table's 10^m, rounded once more: not always the correctly rounded
// decimal.  Expected significands worked out with exact rationals
// (Python fractions): 10^m built step by step from the correctly rounded
// constants, each product rounded to 64 bits, then the one division or
// multiplication rounded.
TEST(NumericValue, OneOperationWithTheTablePower) {
    const ValueCase cases[] = {
        // 10^30 = 10^6 * C0 * C1 rounded once; 1 / that rounds to ...C31,
        // while the correctly rounded 1e-30 is ...C32.
        {"1E-30", 0xA2425FF75E14FC31p-163L},
        // 15 * 10^3999 (10^3999 from seven constants); correctly rounded
        // would end in ...49.
        {"1.5E4000", 0x9D4BE25AFEC0294Ap+13225L},
        {"1E300", 0xBF21E44003ACDD2Dp+933L},
        {"123456789012345678E-100", 0xBFDE58097BBABD6Bp-339L},
        {"7E-4000", 0x88B5C51585510508p-13348L},
        {"9E4931", 0xC1A83A6539A577B8p+16320L},
        {"1E-4931", 0xBE5B66ECBCE0B7B1p-16444L},
        {"1E40", 0xEB194F8E1AE525FDp+69L},
        {"3E-45", 0x89040A0F4C80569Dp-211L},
    };
    for (const ValueCase& c : cases) {
        EXPECT_SAME_REAL(NumericValue(c.text), c.expected, c.text);
    }
    // The difference from the correctly rounded literal is real.
    EXPECT_NE(RealBits(NumericValue("1E-30")), RealBits(1e-30L));
}

TEST(NumericValue, RadixForms) {
    const ValueCase cases[] = {
        {"&H1F", 31.0L},
        {"&h1f", 31.0L},
        {"&O17", 15.0L},
        {"&17", 15.0L},
        {"&Q7", 7.0L},
        {"&q7", 7.0L},
        {"&B101", 5.0L},
        {"&HFFFF", -1.0L},
        {"&H0FFFF", 65535.0L},
        {"&HFFFF&", 65535.0L},
        {"&HFFFF&&", 65535.0L},
        {"&HFFFF%", -1.0L},
        {"&H7FFF", 32767.0L},
        {"&H8000", -32768.0L},
        {"&H10000", 65536.0L},
        {"&HFFFFFFFF", -1.0L},
        {"&HFFFFFFFF&&", 4294967295.0L},
        {"&HFFFFFFFF?", 4294967295.0L},
        {"&HFFFFFFFF???", 4294967295.0L},
        {"&H7FFFFFFF", 2147483647.0L},
        {"&H80000000", -2147483648.0L},
        {"&H080000000", 2147483648.0L},
        {"&H123456789", 4886718345.0L},
        {"&HFFFFFFFFFFFFFFFF", -1.0L},
        {"&HFFFFFFFFFFFFFFFF?", 0.0L},
        {"&H7FFFFFFFFFFFFFFF?", 9223372036854775807.0L},
        {"&HFFFFFFFFFFFFFFFFF", 0.0L},
        {"&H8000000000000000", -9223372036854775808.0L},
        {"&H", 0.0L},
        {"&HG", 0.0L},
        {"&o8", 0.0L},
        {"&H1G", 1.0L},
        {"&B12", 1.0L},
        {"&", 0.0L},
        {"  &H10", 16.0L},
        {"&Z9", 0.0L},
    };
    for (const ValueCase& c : cases) {
        EXPECT_SAME_REAL(NumericValue(c.text), c.expected, c.text);
    }
}

// Whether a field holds a number at all, or names NaN or Inf: both read
// as 0, and only a number is a value of the file.
TEST(NumberIn, NumbersBlanksWordsAndNaN) {
    struct Case {
        std::string text;
        NumberPresence presence;
    };
    const Case cases[] = {
        {"  1.5E+00", NumberPresence::kNumber},  {"-.5", NumberPresence::kNumber},
        {"+0", NumberPresence::kNumber},         {"\t\n7x", NumberPresence::kNumber},
        {"&H1F", NumberPresence::kNumber},       {"", NumberPresence::kNone},
        {"      ", NumberPresence::kNone},       {".", NumberPresence::kNone},
        {"-", NumberPresence::kNone},            {"+-1", NumberPresence::kNone},
        {"E5", NumberPresence::kNone},           {"\x89PNG", NumberPresence::kNone},
        {"&", NumberPresence::kNone},            {" NaN", NumberPresence::kNotFinite},
        {"-nan", NumberPresence::kNotFinite},    {"Infinity", NumberPresence::kNotFinite},
        {"na", NumberPresence::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberIn(c.text), c.presence) << "\"" << c.text << "\"";
    }
}

TEST(CountValue, TypedAnswers) {
    constexpr std::int32_t kMax = 2147483647;
    constexpr std::int32_t kMin = -2147483647 - 1;
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"0", 0},
        {"-1", -1},
        {"abc", 0},
        {"", 0},
        {"2.5", 2},
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"0.5", 0},
        {"1.5", 2},
        {"2.6", 3},
        {"10", 10},
        // The ends of the signed 32-bit range, and the ties next to them:
        // 2147483646.5 rounds to the even 2147483646, 2147483647.5 to the
        // even 2147483648, one past the end; likewise below.
        {"2147483647", kMax},
        {"2147483646.5", 2147483646},
        {"2147483647.4", kMax},
        {"2147483647.5", kMax},
        {"2147483648", kMax},
        {"-2147483648", kMin},
        {"-2147483647.5", kMin},
        {"-2147483648.5", kMin},
        {"-2147483649", kMin},
        // Beyond the range the count saturates instead of wrapping modulo
        // 2^32: a large count stays large, a negative one negative.
        {"4294967295", kMax},
        {"4294967296", kMax},
        {"4294967301", kMax},
        {"3e9", kMax},
        {"1e10", kMax},
        {"-3e9", kMin},
        {"-1e10", kMin},
        {"1E30", kMax},
        {"-1E30", kMin},
        {"9223372036854775807", kMax},
        {"-9223372036854775809", kMin},
        // 2^127, the value of a decimal exponent out of range.
        {"1E5000", kMax},
        {"-1E5000", kMin},
        // Radix forms: &H8000000000000001 is a negative 64-bit value.
        {"&H8000000000000001", kMin},
        {"&H7FFFFFFF", kMax},
        {"&HFFFF", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountValue(c.text), c.expected) << "\"" << c.text << "\"";
    }
}

struct ReadCase {
    std::string bytes;
    std::vector<Real> values;  // successful reads, then one failing read
};

// Reads the case's values one by one, then expects the failing read at
// the end of the data to give 0.
void ExpectReads(const ReadCase& c, const std::string& label) {
    ByteSource source{c.bytes};
    for (std::size_t i = 0; i < c.values.size(); ++i) {
        Real value = 99.0L;
        EXPECT_TRUE(ReadNextNumber(source, value)) << label << " read " << i + 1;
        EXPECT_SAME_REAL(value, c.values[i], label + " read " + std::to_string(i + 1));
    }
    Real value = 99.0L;
    EXPECT_FALSE(ReadNextNumber(source, value)) << label << " after the data";
    EXPECT_SAME_REAL(value, 0.0L, label + " after the data");
}

TEST(ReadNextNumber, FieldsAndSeparators) {
    const ReadCase cases[] = {
        {"1 2,3\r\n4\r\n", {1, 2, 3, 4}},
        {"1,,2", {1, 0, 2}},
        {"5\r\n\r\n6\r\n", {5, 0, 6}},
        {"7,\r\n8\r\n", {7, 0, 8}},
        {"1 2   \r\n3", {1, 2, 3}},
        {"1 ,,2", {1, 0, 2}},
        {"1.5\t2.5", {152.0L / 100.0L}},
        {"1\n2", {12}},
        {"1 \n 2", {1, 2}},
        {"\"5\"", {0}},
        {"1;2", {1}},
        {"&H10 12", {16, 12}},
        {"", {}},
        {"   ", {}},
        // A lone CR ends the field like CR LF.
        {"1\r2\r", {1, 2}},
        // Blanks then a comma: one separator, no empty field.
        {"1 \t ,2", {1, 2}},
        // Leading spaces before a field are skipped, then the comma ends
        // an empty one.
        {"   ,4", {0, 4}},
        {"-1.5E-3,2.5D2", {-(15.0L / 10000.0L), 250}},
        // A CR not followed by LF leaves the next byte for the next field.
        {"9\r\r\n3", {9, 0, 3}},
    };
    int index = 0;
    for (const ReadCase& c : cases) {
        ExpectReads(c, "case " + std::to_string(++index));
    }
}

TEST(ReadNextNumber, CtrlZStopsEveryLaterRead) {
    const std::string bytes("3\x1A" "4", 3);
    ByteSource source{bytes};
    Real value = 99.0L;
    EXPECT_TRUE(ReadNextNumber(source, value));
    EXPECT_SAME_REAL(value, 3.0L, "first read");
    for (int i = 0; i < 3; ++i) {
        value = 99.0L;
        EXPECT_FALSE(ReadNextNumber(source, value));
        EXPECT_SAME_REAL(value, 0.0L, "after Ctrl+Z");
    }
    // The Ctrl+Z is still in place: the next byte is it.
    EXPECT_EQ(source.position, 1u);
}

TEST(ReadNextNumber, FieldLimitOf255Bytes) {
    // 300 ones, a space, 7: the first 255 ones, the other 45, then 7.
    const std::string bytes = std::string(300, '1') + " 7";
    ByteSource source{bytes};
    Real value = 0.0L;
    ASSERT_TRUE(ReadNextNumber(source, value));
    // 255 ones: M = 18 ones, k = 237; 10^237 = 10^5 * C0 * C2 * C3 * C4,
    // each product rounded, then one product with M.
    const Real power237 = (((1e5L * 1e8L) * 1e32L) * 1e64L) * 1e128L;
    EXPECT_SAME_REAL(value, 111111111111111111.0L * power237, "first 255 digits");
    EXPECT_SAME_REAL(value, 0xF27B9F43B8DAD60Ep+780L, "first 255 digits, exact rationals");
    ASSERT_TRUE(ReadNextNumber(source, value));
    // 45 ones: M = 18 ones, k = 27, an exact power, one rounding.
    EXPECT_SAME_REAL(value, 111111111111111111e27L, "other 45 digits");
    ASSERT_TRUE(ReadNextNumber(source, value));
    EXPECT_SAME_REAL(value, 7.0L, "after the long field");
    EXPECT_FALSE(ReadNextNumber(source, value));
}

TEST(ReadNextNumber, SeparatorAfterAFullField) {
    // A full field ends before the next byte whatever it is: a comma, a
    // quote or blanks then CR LF are consumed as its separator; a letter
    // starts the next field.
    const std::string full(255, '2');
    const Real fullValue = NumericValue(full);
    const ReadCase cases[] = {
        {full + ",5", {fullValue, 5}},
        {full + ",,5", {fullValue, 0, 5}},
        {full + "\"  \r\n5", {fullValue, 5}},
        {full + "\t\n,5", {fullValue, 5}},
        {full + "\r\n\r\n5", {fullValue, 0, 5}},
        {full + "9 5", {fullValue, 9, 5}},
        {full + "\"5", {fullValue, 5}},
    };
    int index = 0;
    for (const ReadCase& c : cases) {
        ExpectReads(c, "full field case " + std::to_string(++index));
    }
}

}  // namespace

// A text's rounding is half a unit of its last digit at most, relative:
// 5 * 10^-d for d significant digits, whatever its exponent and however
// it is written; leading zeros are no digits of it.
TEST(TextRounding, FiveUnitsPastTheSignificantDigits) {
    const struct {
        const char* text;
        Real rounding;
    } cases[] = {
        {"1.872450948593285E-20", 5e-16L}, {"-6.045099799267188E-01", 5e-16L}, {"2.37923429685e-07", 5e-12L},
        {"0.00123", 5e-3L},                {"120", 5e-3L},                      {"7", 5e-1L},
        {"0.000", 0.0L},                   {"", 0.0L},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextRounding(c.text), c.rounding) << c.text;
    }
    EXPECT_EQ(TextRounding(std::string(100, '9')), 5e-40L);
}
