// Text to number: field cutting, the value of a text (decimal and radix
// forms), free-format reading of numbers from a text, and the clone count.
#include "orbitfile/number_parsing.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/control_bytes.hpp"
#include "common/powers_of_ten.hpp"

namespace {

// Bytes with a meaning of their own in number fields, besides the line
// ends and Ctrl+Z of every text file.
constexpr int kTab = 9;
constexpr int kSpace = 32;

// Significant digits that build the integer M; later ones are only counted.
constexpr std::int64_t kSignificantDigitsKept = 18;

// The exponent X is held within -9999 .. 9999.
constexpr std::int64_t kExponentLimit = 9999;

// Decimal exponents from which the value saturates: at or above the upper
// one the magnitude is 2^127, at or below the lower one it is zero.
constexpr std::int64_t kExponentOverflow = 4933;
constexpr std::int64_t kExponentUnderflow = -4933;

// 2^127, the magnitude of a decimal number whose exponent is too large.
constexpr Real kTwoTo127 = 170141183460469231731687303715884105728.0L;

// The ends of the clone count's signed 32-bit range.
constexpr Real kCountMaximum = 2147483647.0L;
constexpr Real kCountMinimum = -2147483648.0L;

// Longest field that ReadNextNumber collects.
constexpr std::size_t kFieldLimit = 255;

// The parts of a decimal number as it is read.
struct DecimalParts {
    bool negative = false;         // a "-" was read
    std::uint64_t m = 0;           // the first 18 significant digits, exact
    std::int64_t d = 0;            // significant digits read, all of them
    std::int64_t p = 0;            // point position (see ScanDecimal)
    std::int64_t x = 0;            // exponent, held within -9999 .. 9999
};

// The digits, suffix and flags of a radix number ("&H1F&" and the like).
struct RadixParts {
    std::uint64_t v = 0;           // value of the digits
    bool anyDigit = false;         // at least one digit was read
    bool firstDigitZero = false;   // the first digit is 0
    bool tooWide = false;          // the value needs more than 64 bits
    bool ampersand = false;        // suffix "&"
    bool doubleAmpersand = false;  // suffix "&&"
    bool question = false;         // suffix "?", "??" or "???"
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The byte at position i of text, or NUL past its end (NUL is neither a
// digit, a point, a sign, an exponent letter nor a suffix).
char At(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

// Worth of a radix digit: 0-9 and A-Z in either case (10 to 35); -1 for
// any other byte.
int DigitWorth(char c) {
    if (IsDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'Z') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 10;
    }
    return -1;
}

/*
 * ScanDecimal: the parts of a decimal number at the start of text.
 *
 * Given:   text   starting at the optional sign
 * Returns: the sign, M, D, P and X.  P is the number of significant
 *          digits before the point minus the zeros between the point and
 *          the first significant digit; without a point it equals D.
 * Notes:   whatever follows the number is left unread.
 */
DecimalParts ScanDecimal(std::string_view text) {
    DecimalParts parts;
    std::size_t i = 0;

    // 1. One optional sign; a second sign ends the number.
    if (At(text, i) == '+' || At(text, i) == '-') {
        parts.negative = At(text, i) == '-';
        ++i;
    }

    // 2. Mantissa: digits and at most one point.
    bool pointSeen = false;
    for (;; ++i) {
        const char c = At(text, i);
        if (c == '.' && !pointSeen) {
            pointSeen = true;
            continue;
        }
        if (!IsDigit(c)) {
            break;
        }
        if (parts.d == 0 && c == '0') {
            // A leading zero is not significant; after the point it moves
            // the first significant digit one place further right.
            if (pointSeen) {
                --parts.p;
            }
            continue;
        }
        // A significant digit: counted always, kept among the first 18.
        if (parts.d < kSignificantDigitsKept) {
            parts.m = 10u * parts.m + static_cast<std::uint64_t>(c - '0');
        }
        ++parts.d;
        if (!pointSeen) {
            ++parts.p;
        }
    }

    // 3. Exponent after E, e, D or d: optional sign, then digits.
    const char letter = At(text, i);
    if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
        ++i;
        bool negativeExponent = false;
        if (At(text, i) == '+' || At(text, i) == '-') {
            negativeExponent = At(text, i) == '-';
            ++i;
        }
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            parts.x = 10 * parts.x + (text[i] - '0');
            if (parts.x > kExponentLimit) {
                parts.x = kExponentLimit;
            }
        }
        if (negativeExponent) {
            parts.x = -parts.x;
        }
    }
    return parts;
}

/*
 * DecimalValue: the Real of a scanned decimal number.
 *
 * Given:   parts  sign, M, D, P and X
 * Returns: M times or divided by a power of ten, in one rounded operation,
 *          with the sign; 2^127 or zero (with the sign) when the decimal
 *          exponent E = P + X is out of range.
 */
Real DecimalValue(const DecimalParts& parts) {
    const Real zero = parts.negative ? -0.0L : 0.0L;

    // 1. No significant digit at all: zero with the sign.
    if (parts.d == 0) {
        return zero;
    }

    // 2. The decimal exponent decides saturation.
    const std::int64_t e = parts.p + parts.x;
    if (e >= kExponentOverflow) {
        return parts.negative ? -kTwoTo127 : kTwoTo127;
    }
    if (e <= kExponentUnderflow) {
        return zero;
    }

    // 3. Scale M by 10^k, k = E - min(D, 18): one rounded operation.
    const std::int64_t kept = parts.d < kSignificantDigitsKept ? parts.d : kSignificantDigitsKept;
    const std::int64_t k = e - kept;
    const Real m = static_cast<Real>(parts.m);
    Real magnitude = m;
    if (k > 0) {
        magnitude = m * PowerOfTen(static_cast<std::int32_t>(k));
    } else if (k < 0) {
        magnitude = m / PowerOfTen(static_cast<std::int32_t>(-k));
    }

    return parts.negative ? -magnitude : magnitude;
}

/*
 * ScanRadix: the parts of a radix number.
 *
 * Given:   text   starting at the "&"
 * Returns: the value of the digits, whether there were any, whether the
 *          first was 0, whether the value overflowed 64 bits, and the
 *          suffix read directly after the digits.
 */
RadixParts ScanRadix(std::string_view text) {
    RadixParts parts;
    std::size_t i = 1;  // past the "&"

    // 1. Base letter; any other byte means octal and is left in place.
    std::uint64_t base = 8;
    switch (At(text, i)) {
        case 'H': case 'h': base = 16; ++i; break;
        case 'O': case 'o': case 'Q': case 'q': base = 8; ++i; break;
        case 'B': case 'b': base = 2; ++i; break;
        default: break;
    }

    // 2. Digits below the base; the value is flagged once it needs more
    //    than 64 bits, and the remaining digits are still read.
    for (; i < text.size(); ++i) {
        const int worth = DigitWorth(text[i]);
        if (worth < 0 || static_cast<std::uint64_t>(worth) >= base) {
            break;
        }
        const auto digit = static_cast<std::uint64_t>(worth);
        if (!parts.anyDigit) {
            parts.anyDigit = true;
            parts.firstDigitZero = digit == 0;
        }
        if (parts.v > (UINT64_MAX - digit) / base) {
            parts.tooWide = true;
        }
        parts.v = parts.v * base + digit;  // wraps harmlessly once too wide
    }

    // 3. Suffix: "%", "&" or "&&", "?" up to "???".
    const char c = At(text, i);
    if (c == '&') {
        parts.ampersand = true;
        parts.doubleAmpersand = At(text, i + 1) == '&';
    } else if (c == '?') {
        parts.question = true;
    }
    return parts;
}

/*
 * RadixValue: the Real of a scanned radix number.
 *
 * Given:   parts  digits' value v, flags and suffix
 * Returns: 0 without digits or beyond 64 bits; otherwise v read by the
 *          first rule that applies:
 *            1. suffix "?": v when below 2^63, else 0;
 *            2. first digit 0, v >= 2^32 or suffix "&&": v as signed 64-bit;
 *            3. 65536 <= v < 2^32: v as signed 32-bit;
 *            4. v < 65536: v with suffix "&" or below 32768, else v - 65536.
 */
Real RadixValue(const RadixParts& parts) {
    const std::uint64_t v = parts.v;
    if (!parts.anyDigit || parts.tooWide) {
        return 0.0L;
    }
    // Rule 1.
    if (parts.question) {
        return v < (std::uint64_t{1} << 63) ? static_cast<Real>(v) : 0.0L;
    }
    // Rule 2 (the conversion to a signed type is modular).
    if (parts.firstDigitZero || v >= (std::uint64_t{1} << 32) || parts.doubleAmpersand) {
        return static_cast<Real>(static_cast<std::int64_t>(v));
    }
    // Rule 3.
    if (v >= 65536u) {
        const auto wide = static_cast<std::int64_t>(v);
        return static_cast<Real>(v >= (std::uint64_t{1} << 31) ? wide - (std::int64_t{1} << 32)
                                                              : wide);
    }
    // Rule 4.
    const auto narrow = static_cast<std::int64_t>(v);
    return static_cast<Real>(parts.ampersand || v < 32768u ? narrow : narrow - 65536);
}

// The value of a number that starts at the first byte of text, radix form
// after "&", decimal form otherwise; whatever follows it is ignored.
Real NumberValue(std::string_view text) {
    if (At(text, 0) == '&') {
        return RadixValue(ScanRadix(text));
    }
    return DecimalValue(ScanDecimal(text));
}

// The byte at the source's position (0 to 255), or -1 at the end.
int PeekByte(const ByteSource& source) {
    if (source.position >= source.text.size()) {
        return -1;
    }
    return static_cast<unsigned char>(source.text[source.position]);
}

// Consumes the byte that PeekByte gave (nothing at the end).
void SkipByte(ByteSource& source) {
    if (source.position < source.text.size()) {
        ++source.position;
    }
}

// Consumes the separator after a field, starting at the byte at which the
// field ended.  afterLimit: the field ended at the 255-byte limit, where a
// quote counts as a blank.
void SkipSeparator(ByteSource& source, bool afterLimit) {
    int b = PeekByte(source);
    // 1. A comma alone.
    if (b == ',') {
        SkipByte(source);
        return;
    }
    // 2. Blanks (spaces, TABs, LFs), then a comma or CR LF may follow.
    if (b == kSpace || b == kTab || b == kLineFeed || (afterLimit && b == '"')) {
        SkipByte(source);
        for (b = PeekByte(source); b == kSpace || b == kTab || b == kLineFeed; b = PeekByte(source)) {
            SkipByte(source);
        }
        if (b == ',') {
            SkipByte(source);
            return;
        }
    }
    // 3. A CR, with the LF directly after it.
    if (b == kCarriageReturn) {
        SkipByte(source);
        if (PeekByte(source) == kLineFeed) {
            SkipByte(source);
        }
    }
    // 4. Any other byte stays for the next read.
}

}  // namespace

std::string Substring(std::string_view text, std::int32_t start, std::int32_t length) {
    // Positions count from 1; a start past the end gives empty text.
    if (start < 1 || length < 1 || static_cast<std::size_t>(start) > text.size()) {
        return std::string();
    }
    return std::string(text.substr(static_cast<std::size_t>(start) - 1,
                                   static_cast<std::size_t>(length)));
}

Real NumericValue(std::string_view text) {
    // 1. Skip leading spaces, TABs and LFs (not CRs).
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
        ++i;
    }
    // 2. Radix or decimal form.
    return NumberValue(text.substr(i));
}

NumberPresence NumberIn(std::string_view text) {
    // 1. Leading spaces, TABs and LFs, as NumericValue skips them.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
        ++i;
    }
    // 2. A radix form: & and a letter or digit.
    if (At(text, i) == '&') {
        return DigitWorth(At(text, i + 1)) >= 0 ? NumberPresence::kNumber : NumberPresence::kNone;
    }
    // 3. A sign, then a digit, or a point and a digit; or the words.
    if (At(text, i) == '+' || At(text, i) == '-') {
        ++i;
    }
    if (IsDigit(At(text, i)) || (At(text, i) == '.' && IsDigit(At(text, i + 1)))) {
        return NumberPresence::kNumber;
    }
    std::string word;
    for (std::size_t j = i; j < i + 3 && j < text.size(); ++j) {
        word.push_back(static_cast<char>(text[j] | 0x20));
    }
    return word == "nan" || word == "inf" ? NumberPresence::kNotFinite : NumberPresence::kNone;
}

bool ReadNextNumber(ByteSource& source, Real& value) {
    value = 0.0L;

    // 1. Skip spaces; the end of the text or a Ctrl+Z leaves no field.
    int b = PeekByte(source);
    while (b == kSpace) {
        SkipByte(source);
        b = PeekByte(source);
    }
    if (b < 0 || b == kEndOfText) {
        return false;
    }

    // 2. Collect the field up to a comma, space or CR (left in place), the
    //    end of the text or a Ctrl+Z, or the 255-byte limit; TABs and LFs
    //    inside are dropped.
    std::string field;
    field.reserve(kFieldLimit);
    while (field.size() < kFieldLimit) {
        b = PeekByte(source);
        if (b < 0 || b == kEndOfText) {
            break;
        }
        if (b == ',' || b == kSpace || b == kCarriageReturn) {
            break;
        }
        SkipByte(source);
        if (b != kTab && b != kLineFeed) {
            field.push_back(static_cast<char>(b));
        }
    }
    // 3. Consume the separator (at the end of the text or a Ctrl+Z there is
    //    none, and SkipSeparator consumes nothing).
    SkipSeparator(source, field.size() == kFieldLimit);

    // 4. The field's value; an empty field is 0.
    value = NumberValue(field);
    return true;
}

std::int32_t CountValue(std::string_view text) {
    // 1. The value, rounded to an integer, ties to even.
    const Real rounded = std::nearbyint(NumericValue(text));

    // 2. The signed 32-bit range, saturated: a count above it is the
    //    largest count, one below it the most negative (the epoch line
    //    only); NaN counts as 0.
    if (std::isnan(rounded)) {
        return 0;
    }
    if (rounded > kCountMaximum) {
        return INT32_MAX;
    }
    if (rounded < kCountMinimum) {
        return INT32_MIN;
    }

    // 3. Within the range the value is exact.
    return static_cast<std::int32_t>(rounded);
}

Real TextRounding(std::string_view text) {
    std::int32_t digits = 0;
    for (const char c : text) {
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
            break;
        }
        if (c >= '0' && c <= '9' && (digits > 0 || c != '0')) {
            ++digits;
        }
    }
    // Past 40 digits the rounding is below anything a Real holds of it.
    return digits == 0 ? 0.0L : 5.0L / PowerOfTen(digits < 40 ? digits : 40);
}
