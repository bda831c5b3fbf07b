// NumericValue and CountValue on arbitrary text.
//
// What must hold for every text:
//   1. The value is a number: never NaN, never infinite.
//   2. Leading spaces, TABs and LFs change nothing, and neither does a
//      comma after the text (it ends a number as the end of the text does).
//   3. A plain decimal number (sign, digits, one point, an exponent of at
//      most four digits after E, e, D or d) whose value lies well inside
//      the normal range agrees with the C library's correctly rounded
//      strtold to 1.2e-17 relative: the first 18 significant digits are
//      cut, not rounded, and the power of ten carries a few roundings.
//      Zero keeps its sign.
//   4. CountValue is the value rounded to nearest (ties to even), held
//      within the signed 32-bit range: a value beyond one end of it gives
//      that end.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "orbitfile/number_parsing.hpp"

namespace {

// The ends of the signed 32-bit range.
constexpr Real kCountMaximum = 2147483647.0L;
constexpr Real kCountMinimum = -2147483648.0L;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/*
 * PlainDecimal: the text in the C library's spelling when it is a plain
 * decimal number and nothing else (the exponent letter made "e");
 * empty text otherwise.  Exponents of five digits or more are left out,
 * since the parser holds them at 9999.
 */
std::string PlainDecimal(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        out.push_back(text[i++]);
    }
    int digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            ++digits;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
        out.push_back(text[i]);
    }
    if (digits == 0) {
        return {};
    }
    if (i < text.size()) {
        const char letter = text[i];
        if (letter != 'e' && letter != 'E' && letter != 'd' && letter != 'D') {
            return {};
        }
        out.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            out.push_back(text[i++]);
        }
        int exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) {
            out.push_back(text[i]);
        }
        if (exponentDigits == 0 || exponentDigits > 4 || i != text.size()) {
            return {};
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Real value = NumericValue(text);

    // 1. Always a number.
    FUZZ_CHECK(std::isfinite(value), Printable(text) + " -> " + Describe(value));

    // 2. Blanks before, a comma after.
    FUZZ_CHECK(SameBits(NumericValue(" \t\n " + text), value), Printable(text));
    FUZZ_CHECK(SameBits(NumericValue(text + ","), value), Printable(text));

    // 3. Plain decimal numbers against strtold.
    const std::string plain = PlainDecimal(text);
    if (!plain.empty()) {
        const Real expected = std::strtold(plain.c_str(), nullptr);
        const Real magnitude = std::fabs(expected);
        if (expected == 0) {
            FUZZ_CHECK(SameBits(value, expected), Printable(text) + " -> " + Describe(value));
        } else if (magnitude > 1e-4900L && magnitude < 1e4900L) {
            FUZZ_CHECK(std::fabs(value - expected) <= 1.2e-17L * magnitude,
                       Printable(text) + " -> " + Describe(value) + ", strtold " + Describe(expected));
        }
    }

    // 4. The clone count.
    const std::int32_t count = CountValue(text);
    const Real rounded = std::nearbyint(value);
    if (rounded > kCountMaximum) {
        FUZZ_CHECK(count == INT32_MAX, Printable(text) + " -> " + std::to_string(count));
    } else if (rounded < kCountMinimum) {
        FUZZ_CHECK(count == INT32_MIN, Printable(text) + " -> " + std::to_string(count));
    } else {
        FUZZ_CHECK(static_cast<Real>(count) == rounded,
                   Printable(text) + " -> " + std::to_string(count));
    }
    return 0;
}
