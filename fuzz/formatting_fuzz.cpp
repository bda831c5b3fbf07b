// The formatting rules on arbitrary Real values built from raw bits.
//
// The first ten input bytes are the 80-bit encoding of x (significand
// first, then the sign and exponent word, as in memory), the next ten
// that of y; missing bytes are zero.  Every encoding is used as it is:
// zeros, subnormals, pseudo-denormals, unnormals, infinities, NaNs of
// every kind.  What must hold:
//   NumberText   the sign position (" " or "-", "-" only for a negative
//                finite or infinite value), a body without blanks, one
//                blank; " 0 " for the zero class and NaN; the body a plain
//                number or E notation, at most fifteen significant digits,
//                no trailing zero after the point; a whole number below
//                10^15 written with all its digits; read back by
//                NumericValue it is within 0.6 of a unit of its fifteenth
//                digit (the rounding looks at the sixteenth digit alone,
//                so a tie drops up to 0.599 of a unit) plus the 2e-17
//                that the 18-digit record and the parser's power of ten
//                may add, and formats to the same text again.
//   MaskFormat   for both masks, each piece is the sign position, a digit,
//                ".", D digits, "E", the exponent's sign and two digits
//                (one more per extra exponent digit), then the blank: D + 8
//                characters with a two-digit exponent; two values give the
//                two pieces joined; read back the piece is within half a
//                unit of its last digit (plus 2e-17) and formats to
//                itself again.
//   CodeText     on the whole value nearest x (|x| < 2^63): the digits
//                padded with zeros to six, "-" ahead when negative.
//   IndexText    on a whole value k >= 0 below 10^15: its plain digits.
// Read-back checks are made where parsing can reach the value: the text's
// decimal exponent between -4900 and 4931 (beyond that the parser gives 0
// or saturates at 2^127 by its own rules).
#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "clonefile/number_formatting.hpp"
#include "fuzz_support.hpp"
#include "orbitfile/number_parsing.hpp"

namespace {

enum class Kind { Zero, Finite, Infinity, NotANumber };

// The class of an encoding, from its bits: exponent field 0 is the zero
// class; all ones is infinity when the top sixteen significand bits are
// 0x8000, else NaN; an unnormal (leading bit clear) cannot be scaled and
// formats as NaN; the rest is finite.
Kind KindOf(Real x) {
    const RealEncoding enc = EncodingOf(x);
    const unsigned field = ExponentFieldOf(enc);
    if (field == 0) {
        return Kind::Zero;
    }
    if (field == 0x7fff) {
        return (enc.significand >> 48) == 0x8000 ? Kind::Infinity : Kind::NotANumber;
    }
    return (enc.significand >> 63) != 0 ? Kind::Finite : Kind::NotANumber;
}

bool SignBit(Real x) { return SignOf(EncodingOf(x)); }

// Up to ten bytes in memory order: the significand's eight, then the sign
// and exponent word's two.
Real FromBytes(const std::uint8_t* data, std::size_t size) {
    std::uint8_t bytes[kEncodingBytes] = {};
    std::memcpy(bytes, data, size < kEncodingBytes ? size : kEncodingBytes);
    RealEncoding enc;
    for (int i = 7; i >= 0; --i) {
        enc.significand = (enc.significand << 8) | bytes[i];
    }
    enc.signAndExponent = static_cast<std::uint16_t>(bytes[8] | (bytes[9] << 8));
    return RealOf(enc);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exponent after "E" in text, or 0 without one.
long ExponentOf(const std::string& text) {
    const std::size_t e = text.find('E');
    return e == std::string::npos ? 0 : std::strtol(text.c_str() + e + 1, nullptr, 10);
}

// The decimal exponent of x's leading digit (x finite, non-zero).
long LeadingExponent(Real x) {
    return static_cast<long>(std::floor(std::log10(std::fabs(x))));
}

/*
 * CheckGeneralBody: the body of a NumberText text (between the sign
 * position and the blank) is "0", plain digits with at most one point, or
 * E notation; at most fifteen significant digits; no trailing zero after
 * a point; no point without digits after it.
 */
void CheckGeneralBody(const std::string& body, const std::string& context) {
    FUZZ_CHECK(!body.empty(), context);
    const std::size_t e = body.find('E');
    const std::string mantissa = body.substr(0, e);
    // 1. The exponent: "E", a sign, one to four digits, the first not 0.
    if (e != std::string::npos) {
        const std::string exponent = body.substr(e + 1);
        FUZZ_CHECK(exponent.size() >= 2 && exponent.size() <= 5 && (exponent[0] == '+' || exponent[0] == '-') &&
                       exponent[1] != '0' && exponent.find_first_not_of("0123456789", 1) == std::string::npos,
                   context);
        FUZZ_CHECK(IsDigit(mantissa[0]) && mantissa[0] != '0' && (mantissa.size() == 1 || mantissa[1] == '.'),
                   context);
    }
    // 2. The mantissa: digits and at most one point, not at the end.
    FUZZ_CHECK(mantissa.find_first_not_of("0123456789.") == std::string::npos, context);
    const std::size_t point = mantissa.find('.');
    FUZZ_CHECK(point == std::string::npos || (mantissa.find('.', point + 1) == std::string::npos &&
                                              point + 1 < mantissa.size() && mantissa.back() != '0'),
               context);
    // 3. No leading zero, except the zero itself; fifteen significant digits at most.
    FUZZ_CHECK(mantissa == "0" || mantissa[0] != '0', context);
    std::string digits;
    for (const char c : mantissa) {
        if (IsDigit(c)) {
            digits.push_back(c);
        }
    }
    const std::size_t first = digits.find_first_not_of('0');
    const std::size_t last = digits.find_last_not_of('0');
    FUZZ_CHECK(first == std::string::npos || last - first + 1 <= 15, context);
}

void CheckNumberText(Real x) {
    const std::string text = NumberText(x);
    const std::string context = Describe(x) + " -> \"" + Printable(text) + "\"";
    const Kind kind = KindOf(x);

    // 1. Sign position, body, one blank.
    FUZZ_CHECK(text.size() >= 3 && text.size() <= 24, context);
    FUZZ_CHECK(text[0] == (SignBit(x) && (kind == Kind::Finite || kind == Kind::Infinity) ? '-' : ' '), context);
    FUZZ_CHECK(text.back() == ' ' && text.find(' ', 1) == text.size() - 1, context);
    CheckGeneralBody(text.substr(1, text.size() - 2), context);

    // 2. The fixed texts.
    if (kind == Kind::Zero || kind == Kind::NotANumber) {
        FUZZ_CHECK(text == " 0 ", context);
        return;
    }
    if (kind == Kind::Infinity) {
        FUZZ_CHECK(text.substr(1) == "9.99999999999999E+998 ", context);
        return;
    }

    // 3. Whole numbers below 10^15: every digit.
    const Real magnitude = std::fabs(x);
    if (magnitude < 1e15L && std::nearbyint(x) == x) {
        FUZZ_CHECK(text.substr(1) == std::to_string(static_cast<std::uint64_t>(magnitude)) + " ", context);
    }

    // 4. Read back where the parser reaches.
    const long exponent = LeadingExponent(x);
    if (exponent >= -4900 && exponent <= 4931) {
        const Real back = NumericValue(text);
        FUZZ_CHECK(std::fabs(back - x) <= (6e-15L + 2e-17L) * 1.00001L * magnitude, context + " read back " + Describe(back));
        FUZZ_CHECK(NumberText(back) == text, context + " read back " + Describe(back));
    }
}

void CheckMaskPiece(Real x, std::string_view mask, int D) {
    const std::string piece = MaskFormat(mask, {x});
    const std::string context = Describe(x) + " -> \"" + Printable(piece) + "\"";
    const Kind kind = KindOf(x);
    const auto d = static_cast<std::size_t>(D);

    // 1. Shape: sign, digit, ".", D digits, "E", sign, exponent digits, blank.
    FUZZ_CHECK(piece.size() >= d + 8 && piece.size() <= d + 10, context);
    FUZZ_CHECK(piece[0] == (SignBit(x) && (kind == Kind::Finite || kind == Kind::Infinity) ? '-' : ' '), context);
    FUZZ_CHECK(IsDigit(piece[1]) && piece[2] == '.', context);
    for (std::size_t i = 3; i < 3 + d; ++i) {
        FUZZ_CHECK(IsDigit(piece[i]), context);
    }
    FUZZ_CHECK(piece[3 + d] == 'E' && (piece[4 + d] == '+' || piece[4 + d] == '-'), context);
    const std::string exponent = piece.substr(5 + d, piece.size() - 6 - d);
    FUZZ_CHECK(exponent.find_first_not_of("0123456789") == std::string::npos, context);
    FUZZ_CHECK(piece.back() == ' ', context);
    // Two exponent digits, more only when needed (no leading zero then).
    FUZZ_CHECK(exponent.size() == 2 || exponent[0] != '0', context);

    // 2. The fixed pieces.
    if (kind == Kind::Zero || kind == Kind::NotANumber) {
        FUZZ_CHECK(piece == " 0." + std::string(d, '0') + "E+00 ", context);
        return;
    }
    if (kind == Kind::Infinity) {
        FUZZ_CHECK(piece.substr(1) == "1." + std::string(d, '0') + "E+999 ", context);
        return;
    }
    FUZZ_CHECK(piece[1] != '0', context);

    // 3. Read back where the parser reaches.
    const long e = ExponentOf(piece);
    if (e >= -4900 && e <= 4931) {
        const Real back = NumericValue(piece);
        const Real unit = std::pow(10.0L, static_cast<Real>(-D));
        FUZZ_CHECK(std::fabs(back - x) <= (0.5L * unit + 2e-17L) * 1.00001L * std::fabs(x), context + " read back " + Describe(back));
        FUZZ_CHECK(MaskFormat(mask, {back}) == piece, context + " read back " + Describe(back));
    }
}

void CheckWholeTexts(Real x) {
    if (KindOf(x) != Kind::Finite) {
        return;
    }
    const Real whole = std::nearbyint(x);
    const Real magnitude = std::fabs(whole);
    // 1. CodeText on whole values within 64 bits.
    if (magnitude < 9223372036854775808.0L) {
        const auto digits = static_cast<std::uint64_t>(magnitude);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%s%06" PRIu64, whole < 0 ? "-" : "", digits);
        FUZZ_CHECK(CodeText(whole) == expected, Describe(whole) + " -> " + CodeText(whole));
    }
    // 2. IndexText on whole values k >= 0: plain digits below 10^15, and
    //    always text without blanks.
    const std::string index = IndexText(magnitude);
    FUZZ_CHECK(!index.empty() && index.find(' ') == std::string::npos, Describe(magnitude) + " -> " + index);
    if (magnitude < 1e15L) {
        FUZZ_CHECK(index == std::to_string(static_cast<std::uint64_t>(magnitude)),
                   Describe(magnitude) + " -> " + index);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Real x = FromBytes(data, size);
    const Real y = size > 10 ? FromBytes(data + 10, size - 10) : 0.0L;

    CheckNumberText(x);
    CheckMaskPiece(x, kShortMask, 5);
    CheckMaskPiece(x, kLongMask, 16);
    CheckWholeTexts(x);

    // Two values in one call: the two pieces, joined.
    for (const std::string_view mask : {kShortMask, kLongMask}) {
        FUZZ_CHECK(MaskFormat(mask, {x, y}) == MaskFormat(mask, {x}) + MaskFormat(mask, {y}),
                   Describe(x) + ", " + Describe(y));
    }
    return 0;
}
