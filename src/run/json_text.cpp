// The JSON text of the manifests.
#include "run/json_text.hpp"

#include <cstddef>

#include "common/utf8.hpp"

namespace {

// Turns arbitrary bytes into JSON text and hexadecimal digits back into bytes, keeping no state
// between calls. IsUtf8 and JsonString step through a text with the same ReadUtf8 calls, so a text
// in which JsonString has to put a replacement character is one that IsUtf8 refuses. JsonMember
// relies on that agreement to add the hexadecimal copy exactly when something was lost, and
// BytesOfHex undoes that copy.
constexpr char kHex[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned char byte) {
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

bool IsUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < kFirstNonAscii) {
            ++at;
            continue;
        }
        std::size_t length = 0;
        char32_t c = 0;
        if (ReadUtf8(text.substr(at), length, c) != Utf8Start::kCharacter) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\u00";
            AppendHexByte(out, byte);
        } else if (byte < kFirstNonAscii) {
            out += static_cast<char>(byte);
        } else {
            std::size_t length = 0;
            char32_t c = 0;
            if (ReadUtf8(text.substr(at), length, c) == Utf8Start::kCharacter) {
                out.append(text.substr(at, length));
                // The whole character is passed over here, so continue must skip the single-byte
                // step below.
                at += length;
                continue;
            }
            // Gives up one byte only, so that a valid character right after a broken sequence is
            // still read from its own start.
            out += "\\ufffd";
        }
        ++at;
    }
    return out + "\"";
}

std::string JsonMember(std::string_view key, std::string_view text) {
    std::string out = "\"";
    out += key;
    out += "\": ";
    out += JsonString(text);
    if (!IsUtf8(text)) {
        out += ", \"";
        out += key;
        out += kExactBytesSuffix;
        out += "\": \"";
        for (const char c : text) {
            AppendHexByte(out, static_cast<unsigned char>(c));
        }
        out += '"';
    }
    return out;
}

std::optional<std::string> BytesOfHex(std::string_view hex) {
    // An even length also keeps hex[i + 1] below in range; empty text passes and gives empty
    // bytes, not a refusal.
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // For "41", high is 4 and low is 1, giving 65, the letter A.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}
