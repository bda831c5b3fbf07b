// Text from a user or a file made safe to show on a terminal.
#include "common/escaped_text.hpp"

#include <cstddef>

#include "common/utf8.hpp"

namespace {

// The first code point after the C1 control characters.
constexpr char32_t kAfterC1 = 0xa0;

void AppendHex(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

}  // namespace

std::string EscapedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x20 && byte < 0x7f) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        const bool character = byte >= 0x80 && ReadUtf8(text.substr(at), length, c) == Utf8Start::kCharacter;
        if (character && c >= kAfterC1) {
            out.append(text.substr(at, length));
            at += length;
        } else if (character) {
            // A C1 control: each of its bytes.
            for (std::size_t i = 0; i < length; ++i) {
                AppendHex(out, static_cast<unsigned char>(text[at + i]));
            }
            at += length;
        } else {
            // A control byte, or a byte that starts no whole character.
            AppendHex(out, byte);
            ++at;
        }
    }
    return out;
}
