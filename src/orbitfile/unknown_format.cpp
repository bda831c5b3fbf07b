// What a file of no known format looks like.
#include "orbitfile/unknown_format.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/escaped_text.hpp"
#include "common/failure_text.hpp"
#include "orbitfile/json_numbers.hpp"
#include "orbitfile/orbit_lines.hpp"

namespace {

// The most members of a JSON object the description names.
constexpr std::size_t kMembersNamed = 6;

// The file's first bytes that are not white space, up to a few lines.
std::string Opening(std::span<const std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += '\n';
        if (text.size() > 512) {
            break;
        }
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first);
}

// text, its ASCII letters lowered.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

// Whether the file's opening holds a byte no text has: NUL, or another
// control byte but TAB, CR, LF, FF and Ctrl+Z.
bool HoldsBinary(std::string_view opening) {
    for (const char c : opening) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' && byte != '\f' && byte != 0x1a) {
            return true;
        }
    }
    return false;
}

// The kind of binary data its first bytes name, or empty.
std::string_view BinaryKind(std::string_view opening) {
    if (opening.starts_with("\x89PNG")) {
        return " (a PNG image)";
    }
    if (opening.starts_with("%PDF")) {
        return " (a PDF document)";
    }
    if (opening.starts_with("\x1f\x8b")) {
        return " (a gzip archive)";
    }
    if (opening.starts_with("PK\x03\x04")) {
        return " (a ZIP archive)";
    }
    return "";
}

// What JSON of no known kind holds: its top object's members, or why it
// does not parse.
std::string JsonDescription(std::span<const std::string> lines) {
    const Result<nlohmann::json> parsed = ParseJsonLines(lines);
    std::string text = "it looks like JSON of no known kind";
    if (!parsed.failure.empty()) {
        return text + ", and " + parsed.failure;
    }
    if (!parsed.value.is_object()) {
        return text + " (not an object)";
    }
    if (parsed.value.empty()) {
        return text + " (an empty object)";
    }
    text += " (its members: ";
    std::size_t named = 0;
    for (auto member = parsed.value.begin(); member != parsed.value.end(); ++member) {
        if (named == kMembersNamed) {
            text += ", ...";
            break;
        }
        text += (named++ == 0 ? "" : ", ") + EscapedText(member.key());
    }
    return text + ")";
}

}  // namespace

std::string LooksLike(std::span<const std::string> lines) {
    const std::string opening = Opening(lines);
    if (opening.empty()) {
        return "it is empty";
    }
    if (HoldsBinary(opening) || !BinaryKind(opening).empty()) {
        return "it looks like binary data" + std::string(BinaryKind(opening));
    }
    const std::string lowered = Lowered(opening.substr(0, 256));
    if (lowered.starts_with("<!doctype html") || lowered.find("<html") != std::string::npos) {
        return "it looks like an HTML page (a web page saved in place of the file?)";
    }
    if (lowered.starts_with("<?xml")) {
        return "it looks like an XML document";
    }
    if (opening.front() == '{' || opening.front() == '[') {
        return JsonDescription(lines);
    }
    if (const std::string first = opening.substr(0, opening.find('\n'));
        std::count(first.begin(), first.end(), ',') >= 2 && first.find(' ') == std::string::npos) {
        constexpr std::size_t kHeaderShown = 60;
        return "it looks like a CSV table (its first line: " +
               EscapedText(first.size() > kHeaderShown ? first.substr(0, kHeaderShown) + "..." : first) + ")";
    }
    for (const std::string& line : lines) {
        if (IsHeaderEnd(line)) {
            return "it looks like an OEF file without elements orbclone reads (no EQU or KEP line)";
        }
    }
    return "it looks like text of no known orbit format";
}

std::string UnknownFormatText(std::string_view path, std::span<const std::string> lines) {
    return CannotText("read", path, LooksLike(lines) + ", not an orbit file; " + std::string(kFormatsRead));
}
