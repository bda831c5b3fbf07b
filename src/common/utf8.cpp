// UTF-8: where a character's bytes start and end.
#include "common/utf8.hpp"

namespace {

// The well-formed UTF-8 sequences by their first byte: the sequence's
// length and the range of its second byte (every later byte is 80 to BF).
// Overlong forms, surrogates and values above U+10FFFF are left out.
struct Utf8Lead {
    unsigned char first;       // first byte, from
    unsigned char last;        // first byte, to
    std::size_t length;        // bytes in the sequence
    unsigned char secondLow;   // second byte, from
    unsigned char secondHigh;  // second byte, to
};

constexpr Utf8Lead kUtf8Leads[] = {
    {0x00, 0x7f, 1, 0x00, 0x00},
    {0xc2, 0xdf, 2, 0x80, 0xbf},
    {0xe0, 0xe0, 3, 0xa0, 0xbf},
    {0xe1, 0xec, 3, 0x80, 0xbf},
    {0xed, 0xed, 3, 0x80, 0x9f},
    {0xee, 0xef, 3, 0x80, 0xbf},
    {0xf0, 0xf0, 4, 0x90, 0xbf},
    {0xf1, 0xf3, 4, 0x80, 0xbf},
    {0xf4, 0xf4, 4, 0x80, 0x8f},
};

// The value bits of the first byte of a sequence of each length (1 to 4).
constexpr unsigned char kUtf8LeadBits[] = {0x00, 0x7f, 0x1f, 0x0f, 0x07};

// Continuation bytes carry six value bits.
constexpr unsigned char kContinuationBits = 0x3f;

}  // namespace

Utf8Start ReadUtf8(std::string_view text, std::size_t& length, char32_t& c) {
    // 1. The first byte gives the length and the second byte's range.
    const auto first = static_cast<unsigned char>(text[0]);
    const Utf8Lead* lead = nullptr;
    for (const Utf8Lead& entry : kUtf8Leads) {
        if (first >= entry.first && first <= entry.last) {
            lead = &entry;
            break;
        }
    }
    if (lead == nullptr) {
        return Utf8Start::kInvalid;
    }
    // 2. Each later byte in its range, its six bits added to the value.
    c = first & kUtf8LeadBits[lead->length];
    for (std::size_t i = 1; i < lead->length; ++i) {
        if (i >= text.size()) {
            return Utf8Start::kIncomplete;
        }
        const auto byte = static_cast<unsigned char>(text[i]);
        const unsigned char low = i == 1 ? lead->secondLow : kContinuationLow;
        const unsigned char high = i == 1 ? lead->secondHigh : kContinuationHigh;
        if (byte < low || byte > high) {
            return Utf8Start::kInvalid;
        }
        c = (c << 6) | (byte & kContinuationBits);
    }
    length = lead->length;
    return Utf8Start::kCharacter;
}

std::string WholeUtf8Prefix(std::string_view text, std::size_t bytes) {
    std::string prefix(text.substr(0, bytes));
    // Walk the characters from the start: the one that runs over the cut
    // is blanked; a byte that starts no valid sequence is one of its own.
    for (std::size_t i = 0; i < prefix.size();) {
        std::size_t length = 1;
        char32_t c = 0;
        if (ReadUtf8(text.substr(i), length, c) != Utf8Start::kCharacter) {
            length = 1;
        }
        if (i + length > prefix.size()) {
            prefix.replace(i, prefix.size() - i, prefix.size() - i, ' ');
        }
        i += length;
    }
    return prefix;
}
