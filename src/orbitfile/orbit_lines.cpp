// The kinds of line of an orbit file, and a record's designation.
#include "orbitfile/orbit_lines.hpp"

#include <cctype>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "orbitfile/orbit_layout.hpp"

namespace {

// True for a line of a header: a keyword, blanks and "=", or END_OF_HEADER.
bool IsHeaderLine(std::string_view line) {
    if (IsHeaderEnd(line)) {
        return true;
    }
    std::size_t at = 0;
    // The cast keeps std::isalnum defined for bytes above 127, which a signed char would pass as
    // negative values.
    while (at < line.size() && (std::isalnum(static_cast<unsigned char>(line[at])) != 0 || line[at] == '_')) {
        ++at;
    }
    // At least one blank must follow the keyword: "format  = 'OEF2.0'" goes on to the "=" test,
    // "format=" is refused here. The size test comes before line[at] is read.
    if (at == 0 || at == line.size() || line[at] != ' ') {
        return false;
    }
    while (at < line.size() && line[at] == ' ') {
        ++at;
    }
    return at < line.size() && line[at] == '=';
}

}  // namespace

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool IsLabelLine(std::string_view line, std::string_view label) {
    // The strict size test makes room for the blank and the whole label. What follows the label is
    // not looked at.
    return line.size() > label.size() && line[0] == ' ' &&
           line.substr(1, label.size()) == label;
}

bool IsElementLine(std::string_view line) {
    return IsLabelLine(line, kEquLabel) || IsLabelLine(line, kKepLabel);
}

bool IsHeaderEnd(std::string_view line) {
    std::size_t end = line.size();
    while (end > 0 && IsBlank(line[end - 1])) {
        --end;
    }
    return line.substr(0, end) == kHeaderEnd;
}

bool IsNameLine(std::string_view line) {
    return !line.empty() && line[0] != ' ' && line[0] != '!';
}

bool NamesRecord(std::string_view line) {
    return IsNameLine(line) && !IsHeaderLine(line);
}

std::size_t FirstLine(std::span<const std::string> lines, std::string_view label) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsLabelLine(lines[i], label)) {
            return i;
        }
    }
    return kNoLine;
}

std::string RecordDesignation(std::span<const std::string> lines, std::size_t equLine) {
    // The index is tested before it is decremented, so the search runs from equLine - 1 down to 0,
    // and equLine 0 gives empty text. An equLine equal to lines.size() is valid; kNoLine fails the
    // size test at once.
    for (std::size_t i = equLine; i-- > 0 && i < lines.size();) {
        // This test must come before IsNameLine, which also accepts END_OF_HEADER and would return
        // it as the designation.
        if (IsHeaderEnd(lines[i])) {
            return std::string();
        }
        if (IsNameLine(lines[i])) {
            std::string_view name = lines[i];
            while (!name.empty() && IsBlank(name.back())) {
                name.remove_suffix(1);
            }
            return std::string(name);
        }
    }
    return std::string();
}
