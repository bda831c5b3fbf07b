// A label line's numbers, field by field.
#include "orbitfile/label_numbers.hpp"

#include <cstddef>
#include <string_view>

#include "common/real.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_lines.hpp"

namespace {

// The numbers of a label line start at this 0-based offset (column 5).
constexpr std::size_t kNumbersOffset = 4;

}  // namespace

bool NextField(std::string_view text, std::size_t& at, std::string_view& field) {
    // 1. Pass over the blanks.
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    if (at >= text.size()) {
        return false;
    }
    // 2. The field runs to the next blank or the end.
    const std::size_t start = at;
    while (at < text.size() && !IsBlank(text[at])) {
        ++at;
    }
    field = text.substr(start, at - start);
    return true;
}

std::string_view NumbersOf(std::string_view line) {
    return line.size() > kNumbersOffset ? line.substr(kNumbersOffset) : std::string_view();
}

std::string_view FieldText(std::string_view line, std::size_t k) {
    const std::string_view numbers = NumbersOf(line);
    std::size_t at = 0;
    std::string_view field;
    for (std::size_t i = 1; i <= k; ++i) {
        if (!NextField(numbers, at, field)) {
            return std::string_view();
        }
    }
    return field;
}

Real NumberOf(std::string_view line, std::size_t k) {
    return NumericValue(FieldText(line, k));
}
