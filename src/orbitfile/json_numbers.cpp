// JSON read through nlohmann-json's SAX parser into a document whose
// numbers stay text, and those texts read by the 80-bit parser.
#include "orbitfile/json_numbers.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/escaped_text.hpp"
#include "orbitfile/number_parsing.hpp"

using nlohmann::json;

namespace {

// The UTF-8 byte-order mark a file may open with.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The most bytes of a file's text a reason quotes.
constexpr std::size_t kQuotedBytes = 40;

// Real holds numbers below about 1.19e4932: a text whose decimal exponent
// passes this one is refused, as NumericValue would saturate it.
constexpr long kLargestExponent = 4931;

// Builds the document from the parser's events; a number's value is
// dropped and its text kept.
class KeptNumbersBuilder {
  public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    bool null() { return Put(json(nullptr)); }
    bool boolean(bool value) { return Put(json(value)); }
    // An integer's value is exact in 64 bits: its decimal text is the
    // file's text but for a sign or leading zeros JSON does not allow.
    bool number_integer(number_integer_t value) { return Put(json(std::to_string(value))); }
    bool number_unsigned(number_unsigned_t value) { return Put(json(std::to_string(value))); }
    bool number_float(number_float_t /*value*/, const string_t& text) { return Put(json(text)); }
    bool string(string_t& value) { return Put(json(std::move(value))); }
    bool binary(binary_t& value) { return Put(json::binary(std::move(value))); }

    bool start_object(std::size_t /*size*/) { return Open(json::object()); }
    bool key(string_t& name) {
        json& object = *open_.back();
        if (object.contains(name)) {
            failure_ = "its JSON names " + Quoted(name) + " twice in one object";
            return false;
        }
        pendingKey_ = std::move(name);
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t /*size*/) { return Open(json::array()); }
    bool end_array() { return Close(); }

    bool parse_error(std::size_t position, const std::string& /*token*/,
                     const nlohmann::detail::exception& error) {
        errorPosition_ = position;
        errorWhat_ = error.what();
        parseFailed_ = true;
        return false;
    }

    json& Root() { return root_; }
    const std::string& Failure() const { return failure_; }
    bool ParseFailed() const { return parseFailed_; }
    std::size_t ErrorPosition() const { return errorPosition_; }
    const std::string& ErrorWhat() const { return errorWhat_; }

    static std::string Quoted(std::string_view text) {
        std::string cut(text.substr(0, kQuotedBytes));
        if (text.size() > kQuotedBytes) {
            cut += "...";
        }
        // Appended in turn: "\"" + text + "\"" draws a false -Wrestrict
        // from the mingw-w64 g++ 12.
        std::string quoted = "\"";
        quoted += EscapedText(cut);
        quoted += '"';
        return quoted;
    }

  private:
    // The value's place: the root, the next element of an array, or the
    // member of the key just read.
    json* Place(json&& value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        json& member = container[pendingKey_];
        member = std::move(value);
        return &member;
    }
    bool Put(json&& value) {
        Place(std::move(value));
        return true;
    }
    bool Open(json&& container) {
        open_.push_back(Place(std::move(container)));
        return true;
    }
    bool Close() {
        open_.pop_back();
        return true;
    }

    json root_;
    std::vector<json*> open_;  // the objects and arrays not yet closed
    std::string pendingKey_;
    std::string failure_;
    bool parseFailed_ = false;
    std::size_t errorPosition_ = 0;
    std::string errorWhat_;
};

// Line and column (1-based) of the byte at position (counted from 1 as
// the parser counts) in text.
std::pair<std::size_t, std::size_t> LineAndColumn(std::string_view text, std::size_t position) {
    std::size_t line = 1;
    std::size_t column = 1;
    const std::size_t end = position == 0 ? 0 : std::min(position - 1, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

// What nlohmann's message says after its "parse error at ...: " prefix.
std::string ParserWords(const std::string& what) {
    const std::size_t colon = what.find(": ");
    std::string words = colon == std::string::npos ? what : what.substr(colon + 2);
    return EscapedText(words);
}

// The decimal exponent of a number text that IsNumberText accepts: the
// power of ten of its first significant digit (0 for a zero), the
// exponent held below 100000 in magnitude.
long DecimalExponent(std::string_view text) {
    long exponent = 0;
    long leading = 0;       // significant digits before the point
    long zerosAfter = 0;    // zeros between the point and the first significant digit
    bool significant = false;
    bool point = false;
    std::size_t i = text[0] == '+' || text[0] == '-' ? 1 : 0;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.') {
            point = true;
        } else if (text[i] != '0' || significant) {
            significant = true;
            leading += point ? 0 : 1;
        } else if (point) {
            ++zerosAfter;
        }
    }
    if (!significant) {
        return 0;
    }
    if (i < text.size()) {
        ++i;
        const bool negative = text[i] == '-';
        if (text[i] == '+' || text[i] == '-') {
            ++i;
        }
        for (; i < text.size(); ++i) {
            exponent = std::min(10 * exponent + (text[i] - '0'), 99999L);
        }
        exponent = negative ? -exponent : exponent;
    }
    return exponent + (leading > 0 ? leading - 1 : -zerosAfter - 1);
}

}  // namespace

Result<json> ParseJsonKeepingNumbers(std::string_view text) {
    Result<json> parsed;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    KeptNumbersBuilder builder;
    if (json::sax_parse(text, &builder, json::input_format_t::json, true, false)) {
        parsed.value = std::move(builder.Root());
        return parsed;
    }
    if (!builder.ParseFailed()) {
        parsed.failure = builder.Failure();
        return parsed;
    }
    // The parser stopped: at the text's end, inside a value, a string or
    // a literal (but not after a whole value, where only the end may
    // come), the text ended early; else the syntax broke where it stopped.
    const std::size_t position = builder.ErrorPosition();
    const auto [line, column] = LineAndColumn(text, position);
    const std::string& what = builder.ErrorWhat();
    const std::size_t end = text.find_last_not_of(" \t\r\n") + 1;
    if (what.find("unexpected end of input") != std::string::npos ||
        (position >= end && what.find("; expected end of input") == std::string::npos)) {
        parsed.failure = "its JSON ends early, at line " + std::to_string(line) + " (a truncated file?)";
    } else {
        parsed.failure = "its JSON is broken at line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + ParserWords(builder.ErrorWhat());
    }
    return parsed;
}

std::string JoinedLines(std::span<const std::string> lines) {
    std::size_t count = lines.size();
    while (count > 0 && lines[count - 1].empty()) {
        --count;
    }
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += lines[i];
    }
    return text;
}

Result<json> ParseJsonLines(std::span<const std::string> lines) {
    return ParseJsonKeepingNumbers(JoinedLines(lines));
}

bool OpensJsonObject(std::span<const std::string> lines) {
    bool first = true;
    for (const std::string& line : lines) {
        std::string_view rest = line;
        if (first && rest.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
            rest.remove_prefix(kByteOrderMark.size());
        }
        first = false;
        const std::size_t at = rest.find_first_not_of(" \t\r\n");
        if (at != std::string_view::npos) {
            return rest[at] == '{';
        }
    }
    return false;
}

const json* JsonMember(const json& value, std::string_view key) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

const json* JsonObjectMember(const json& value, std::string_view key) {
    const json* member = JsonMember(value, key);
    return member != nullptr && member->is_object() ? member : nullptr;
}

bool IsNumberText(std::string_view text) {
    std::size_t i = 0;
    const auto digits = [&]() {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - from;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

Result<Real> JsonReal(const json* value, std::string_view name) {
    Result<Real> read;
    const std::string named(name);
    if (value == nullptr) {
        read.failure = named + " is missing";
        return read;
    }
    if (value->is_null()) {
        read.failure = named + " is null";
        return read;
    }
    if (!value->is_string()) {
        const std::string held = value->is_boolean() ? value->dump()
                                 : value->is_array() ? std::string("an array")
                                                     : std::string("an object");
        read.failure = named + " holds " + held + ", not a number";
        return read;
    }
    const std::string& text = value->get_ref<const std::string&>();
    if (NumberIn(text) == NumberPresence::kNotFinite) {
        read.failure = named + " holds " + KeptNumbersBuilder::Quoted(text) + ", which is no finite number";
        return read;
    }
    if (!IsNumberText(text)) {
        read.failure = named + " holds " + KeptNumbersBuilder::Quoted(text) + ", not a number";
        return read;
    }
    if (DecimalExponent(text) > kLargestExponent) {
        read.failure = named + " holds " + KeptNumbersBuilder::Quoted(text) + ", which is no finite number";
        return read;
    }
    read.value = NumericValue(text);
    return read;
}
