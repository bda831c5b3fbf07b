// Number to text.  Every digit that the system writes comes from
// DecimalDigits, which scales a value by a power of ten in extended
// precision and rounds it to an 18-digit integer; the general form and the
// exponent masks then round that digit string each in their own way.
#include "clonefile/number_formatting.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "clonefile/formatting_tables.hpp"
#include "common/powers_of_ten.hpp"
#include "common/real_bits.hpp"

namespace {

// The four classes of a Real for formatting.
enum class ValueClass { Zero, Finite, Infinity, NotANumber };

/*
 * ClassOf: the formatting class of an encoding.
 *
 * Returns:  Zero for an exponent field of 0 (both zeros and every
 *           subnormal); Infinity for an all-ones field whose top sixteen
 *           significand bits hold the leading bit alone; NotANumber for the
 *           rest of the all-ones field; Finite otherwise.
 * Notes:    an unnormal (non-zero field, leading bit clear) is never made
 *           by arithmetic, and the hardware rejects it as an operand with a
 *           NaN result; it is classed as NaN so that no digits are drawn
 *           from an encoding that cannot be scaled.
 */
ValueClass ClassOf(const RealEncoding& enc) {
    const std::uint16_t field = ExponentFieldOf(enc);
    if (field == 0) {
        return ValueClass::Zero;
    }
    if (field == kExponentFieldMask) {
        return (enc.significand >> kInfinityTestShift) == kInfinityTopBits ? ValueClass::Infinity
                                                                           : ValueClass::NotANumber;
    }
    if ((enc.significand & kLeadingBit) == 0) {
        return ValueClass::NotANumber;
    }
    return ValueClass::Finite;
}

// The sign position: "-" for a negative finite or infinite value only.
char SignPosition(const RealEncoding& enc, ValueClass cls) {
    const bool signedClass = cls == ValueClass::Finite || cls == ValueClass::Infinity;
    return SignOf(enc) && signedClass ? '-' : ' ';
}

// The 18-digit record's bounds as Reals (both exact).
constexpr Real kRecordLow = static_cast<Real>(kPowersOfTen[kRecordDigits - 1]);
constexpr Real kRecordHigh = static_cast<Real>(kPowersOfTen[kRecordDigits]);

// "00" to "99": the decimal digits of 0 to 99 in pairs.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes v < 10^8 as eight digits, leading zeros included, by pairs.
void WriteEightDigits(std::uint32_t v, char* out) {
    const std::uint32_t high = v / 10000;
    const std::uint32_t low = v % 10000;
    std::memcpy(out, kDigitPairs.data() + 2 * (high / 100), 2);
    std::memcpy(out + 2, kDigitPairs.data() + 2 * (high % 100), 2);
    std::memcpy(out + 4, kDigitPairs.data() + 2 * (low / 100), 2);
    std::memcpy(out + 6, kDigitPairs.data() + 2 * (low % 100), 2);
}

// Writes the lowest `count` decimal digits of v, leading zeros included,
// to out[0 .. count - 1]: eight at a time from the right, then by pairs,
// then the first alone when count is odd.
void WriteDigits(std::uint64_t v, int count, char* out) {
    constexpr std::uint64_t kEight = 100000000;
    while (count >= 8) {
        count -= 8;
        WriteEightDigits(static_cast<std::uint32_t>(v % kEight), out + count);
        v /= kEight;
    }
    auto rest = static_cast<std::uint32_t>(v % kEight);
    while (count >= 2) {
        count -= 2;
        std::memcpy(out + count, kDigitPairs.data() + 2 * (rest % 100), 2);
        rest /= 100;
    }
    if (count == 1) {
        out[0] = static_cast<char>('0' + rest % 10);
    }
}

// The number of decimal digits of v (1 for 0).
int DigitCount(std::uint64_t v) {
    int count = 1;
    while (v >= 10) {
        v /= 10;
        ++count;
    }
    return count;
}

// Writes |e| in decimal with at least minDigits digits; returns the count.
int WriteExponent(std::int32_t e, int minDigits, char* out) {
    const auto magnitude = static_cast<std::uint64_t>(e < 0 ? -static_cast<std::int64_t>(e) : e);
    // The usual cases: one digit, or two as one pair.
    if (minDigits <= 1 && magnitude < 10) {
        out[0] = static_cast<char>('0' + magnitude);
        return 1;
    }
    if (minDigits <= 2 && magnitude < 100) {
        std::memcpy(out, kDigitPairs.data() + 2 * magnitude, 2);
        return 2;
    }
    const int count = std::max(DigitCount(magnitude), minDigits);
    WriteDigits(magnitude, count, out);
    return count;
}

/*
 * ScaleByPowerOfTen: a times 10^p, as the digit step scales.
 *
 * Given:    a   a positive finite Real.
 *           p   the decimal exponent, any sign.
 * Returns:  the scaled value; every product and the final quotient are
 *           rounded to Real.
 * Notes:    10^|p| is built by PowerOfTenProduct, one rounded product per
 *           set bit of |p| div 8, the constant 10^4096 included when
 *           |p| = 4096; up to 10^27, where those products are exact, it
 *           is taken from the table of exact powers instead.
 */
Real ScaleByPowerOfTen(Real a, std::int32_t p) {
    // 1. Beyond 4096 the constant 10^4096 is applied on its own, once.
    if (p > kLargestTablePower) {
        a = a * kTenTo4096;
        p -= kLargestTablePower;
    } else if (p < -kLargestTablePower) {
        a = a / kTenTo4096;
        p += kLargestTablePower;
    }
    if (p == 0) {
        return a;
    }
    // 2. P = 10^|p| from the table, then one product or one quotient.
    const std::int32_t m = p > 0 ? p : -p;
    const Real power = m <= kLargestExactPower ? kExactPowersOfTen[static_cast<std::size_t>(m)] : PowerOfTenProduct(m);
    return p > 0 ? a * power : a / power;
}

/*
 * RecordOf: the 18-digit record of |x|, as DecimalDigits gives it.
 *
 * Given:    x    a finite Real outside the zero class, either sign; taken
 *                by reference, so that a value in memory is read where it
 *                lies rather than stored again to pass it
 *           enc  its encoding
 * Notes:    E is first estimated from the binary exponent with
 *           19728 / 65536 just below log10 2; the estimate is at most one
 *           too low, or (only below 10^-205) one too high, and steps 5 and
 *           6 correct it.
 */
DigitRecord RecordOf(const Real& x, const RealEncoding& enc) {
    // 1. The unbiased binary exponent: 2^b <= |x| < 2^(b+1).
    const Real a = std::fabs(x);
    const std::int32_t b = static_cast<std::int32_t>(ExponentFieldOf(enc)) - kExponentBias;

    // 2. Estimate E = floor(b * 19728 / 65536); the shift keeps the sign.
    std::int32_t E = (b * kLog10TwoTimes65536) >> kLog10TwoShift;

    for (;;) {
        // 3. V = a * 10^(17 - E).
        Real V = ScaleByPowerOfTen(a, kRecordDigits - 1 - E);
        // 4. Round to a whole number.
        V = std::rint(V);
        // 5. Estimate one too low: one digit fewer, rounded again.
        if (V >= kRecordHigh) {
            V = std::rint(V / 10);
            ++E;
        }
        // 6. Estimate one too high: scale again with E - 1.
        if (V < kRecordLow) {
            --E;
            continue;
        }
        return DigitRecord{static_cast<std::uint64_t>(V), E};
    }
}

// The fifteen digits of the general form: 10^14 <= digits < 10^15, with
// the decimal exponent of the first digit.
struct FifteenDigits {
    std::uint64_t digits = 0;
    std::int32_t E = 0;
};

/*
 * RoundToFifteen: the 18-digit record rounded to fifteen digits.
 *
 * Notes:  the rounding is decided by the sixteenth digit alone, ties to an
 *         even fifteenth digit; the seventeenth and eighteenth digits are
 *         never looked at.  A carry out of the first digit gives 10^14 and
 *         raises E by one.
 */
FifteenDigits RoundToFifteen(DigitRecord record) {
    const std::uint64_t sixteen = record.N / kPowersOfTen[kRecordDigits - kGeneralDigits - 1];
    FifteenDigits r{sixteen / 10, record.E};
    const std::uint64_t d16 = sixteen % 10;
    if (d16 > 5 || (d16 == 5 && (r.digits & 1) != 0)) {
        ++r.digits;
    }
    if (r.digits == kPowersOfTen[kGeneralDigits]) {
        r.digits = kPowersOfTen[kGeneralDigits - 1];
        ++r.E;
    }
    return r;
}


/*
 * WriteENotation: S in E notation at out; returns the count written.
 *
 * Notes:  the first digit, then "." and the other nd - 1 digits when
 *         nd > 1, then "E", the exponent's sign and |E| without leading
 *         zeros.
 */
std::size_t WriteENotation(const char* S, int nd, std::int32_t E, char* out) {
    std::size_t n = 0;
    out[n++] = S[0];
    if (nd > 1) {
        out[n++] = '.';
        std::memcpy(out + n, S + 1, static_cast<std::size_t>(nd - 1));
        n += static_cast<std::size_t>(nd - 1);
    }
    out[n++] = 'E';
    out[n++] = E >= 0 ? '+' : '-';
    n += static_cast<std::size_t>(WriteExponent(E, 1, out + n));
    return n;
}

}  // namespace

/*
 * WriteNumberText, how: the sign position, the body and one blank.  Zero
 * class and NaN give " 0 "; infinity is written from fifteen nines with
 * E = 998 and no rounding.
 */
std::size_t WriteNumberText(const Real& x, char* out) {
    const RealEncoding enc = EncodingOf(x);
    const ValueClass cls = ClassOf(enc);
    std::size_t n = 0;

    out[n++] = SignPosition(enc, cls);

    if (cls == ValueClass::Zero || cls == ValueClass::NotANumber) {
        out[n++] = '0';
        out[n++] = ' ';
        return n;
    }

    FifteenDigits fifteen{kInfinityGeneralDigits, kInfinityExponent};
    if (cls == ValueClass::Finite) {
        fifteen = RoundToFifteen(RecordOf(x, enc));
    }
    char S[kGeneralDigits];
    WriteDigits(fifteen.digits, kGeneralDigits, S);
    const std::int32_t E = fifteen.E;

    // Trailing zeros dropped: S has nd digits, the first non-zero.
    int nd = kGeneralDigits;
    while (nd > 1 && S[nd - 1] == '0') {
        --nd;
    }
    const std::int32_t f = nd - 1 - E;

    // The body, by the first case that applies.
    if (E >= kGeneralDigits) {
        // large: E notation.
        n += WriteENotation(S, nd, E, out + n);
    } else if (E >= nd - 1) {
        // whole: S and E + 1 - nd zeros.
        std::memcpy(out + n, S, static_cast<std::size_t>(nd));
        n += static_cast<std::size_t>(nd);
        const std::size_t zeros = static_cast<std::size_t>(E + 1 - nd);
        std::memset(out + n, '0', zeros);
        n += zeros;
    } else if (E >= 0) {
        // mixed: E + 1 digits, ".", the rest.
        const std::size_t before = static_cast<std::size_t>(E + 1);
        std::memcpy(out + n, S, before);
        n += before;
        out[n++] = '.';
        std::memcpy(out + n, S + before, static_cast<std::size_t>(nd) - before);
        n += static_cast<std::size_t>(nd) - before;
    } else if (f <= kGeneralDigits) {
        // small: ".", -E - 1 zeros, S.
        out[n++] = '.';
        const std::size_t zeros = static_cast<std::size_t>(-E - 1);
        std::memset(out + n, '0', zeros);
        n += zeros;
        std::memcpy(out + n, S, static_cast<std::size_t>(nd));
        n += static_cast<std::size_t>(nd);
    } else {
        // tiny: E notation.
        n += WriteENotation(S, nd, E, out + n);
    }

    out[n++] = ' ';
    return n;
}

namespace {

/*
 * WriteMaskField: one value under a mask with D places after the point.
 *
 * Returns:  the count of characters written to out (the literal tail is
 *           not included).
 * Notes:    k = D + 1 significant digits are kept from the 18-digit record
 *           with an exact tie test on its remaining digits; a carry to
 *           10^k raises E.  The exponent has two digits, or three or four
 *           when it needs them.
 */
std::size_t WriteMaskField(const Real& x, int D, std::uint64_t divisor, char* out) {
    const RealEncoding enc = EncodingOf(x);
    const ValueClass cls = ClassOf(enc);
    const int k = D + 1;
    std::size_t n = 0;

    // The sign position takes the first place before the point.
    out[n++] = SignPosition(enc, cls);

    std::uint64_t q = 0;
    std::int32_t E = 0;
    if (cls == ValueClass::Finite || cls == ValueClass::Infinity) {
        DigitRecord record{kInfinityRecordDigits, kInfinityExponent};
        if (cls == ValueClass::Finite) {
            record = RecordOf(x, enc);
        }
        // The long mask drops one digit: a constant divisor, which the
        // compiler turns into a product.
        q = divisor == 10 ? record.N / 10 : record.N / divisor;
        const std::uint64_t r = record.N - q * divisor;
        E = record.E;
        // Round half to even, exactly on the dropped digits.
        if (2 * r > divisor || (2 * r == divisor && (q & 1) != 0)) {
            ++q;
        }
        if (q == kPowersOfTen[k]) {
            q = kPowersOfTen[k - 1];
            ++E;
        }
    }

    // The mantissa: first digit, ".", D digits (all zeros for q = 0); the
    // long mask's divisor 10^16 a constant, as above.
    const std::uint64_t scale = kPowersOfTen[D];
    const std::uint64_t first = D == 16 ? q / kPowersOfTen[16] : q / scale;
    out[n++] = static_cast<char>('0' + first);
    out[n++] = '.';
    WriteDigits(q - first * scale, D, out + n);
    n += static_cast<std::size_t>(D);

    out[n++] = 'E';
    out[n++] = E >= 0 ? '+' : '-';
    n += static_cast<std::size_t>(WriteExponent(E, 2, out + n));
    return n;
}

}  // namespace

DigitRecord DecimalDigits(Real a) {
    const RealEncoding enc = EncodingOf(a);
    assert(!SignOf(enc) && ExponentFieldOf(enc) != 0 && ExponentFieldOf(enc) != kExponentFieldMask &&
           (enc.significand & kLeadingBit) != 0);
    return RecordOf(a, enc);
}

std::string NumberText(Real x) {
    char text[kNumberTextCapacity];
    return std::string(text, WriteNumberText(x, text));
}

std::size_t WriteMasked(const MaskShape& shape, const Real& x, char* out) {
    const std::size_t n = WriteMaskField(x, shape.fractionDigits, shape.divisor, out);
    std::memcpy(out + n, shape.tail.data(), shape.tail.size());
    return n + shape.tail.size();
}

std::string MaskFormat(std::string_view mask, std::initializer_list<Real> values) {
    const MaskShape shape = ShapeOfMask(mask);
    // Room for every piece, the widest exponents included.
    std::string text(values.size() * MaskedCapacity(shape), ' ');
    std::size_t used = 0;
    for (const Real x : values) {
        used += WriteMasked(shape, x, text.data() + used);
    }
    text.resize(used);
    return text;
}

std::string CodeText(Real v) {
    const Real whole = std::rint(v);  // ties to even
    assert(std::fabs(whole) < 0x1p64L);
    const bool negative = whole < 0;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(negative ? -whole : whole);

    // "-" (filled in already), then the digits padded to six.
    const int count = std::max(DigitCount(magnitude), kCodeDigits);
    std::string text(static_cast<std::size_t>(count) + (negative ? 1 : 0), '-');
    WriteDigits(magnitude, count, text.data() + (negative ? 1 : 0));
    return text;
}

std::size_t WriteCodeText(std::int32_t code, char* out) {
    assert(code >= 0);
    const auto magnitude = static_cast<std::uint64_t>(code);
    const int count = std::max(DigitCount(magnitude), kCodeDigits);
    WriteDigits(magnitude, count, out);
    return static_cast<std::size_t>(count);
}

std::string IndexText(Real k) {
    assert(k >= 0 && k == std::rint(k));
    char text[kNumberTextCapacity];
    const std::size_t length = WriteNumberText(k, text);
    return std::string(text + 1, length - 2);
}

/*
 * WriteIndexText, how: below 10^15 the general form of a whole k is its
 * plain digits (no point, no exponent, the trailing zeros put back), so
 * they are written from the integer; from 10^15 on the general form's
 * body, which rounds to fifteen digits.
 */
std::size_t WriteIndexText(std::int64_t k, char* out) {
    assert(k >= 0);
    const auto magnitude = static_cast<std::uint64_t>(k);
    if (magnitude < kPowersOfTen[kGeneralDigits]) {
        const int count = DigitCount(magnitude);
        WriteDigits(magnitude, count, out);
        return static_cast<std::size_t>(count);
    }
    char text[kNumberTextCapacity];
    const std::size_t length = WriteNumberText(static_cast<Real>(k), text);
    std::memcpy(out, text + 1, length - 2);
    return length - 2;
}
