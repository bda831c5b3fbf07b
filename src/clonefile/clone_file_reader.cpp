// The clone file read back, one record at a time.
#include "clonefile/clone_file_reader.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>

#include "common/failure_text.hpp"
#include "common/powers_of_ten.hpp"

namespace {

// Bytes read at a time; also the longest line accepted.
constexpr std::size_t kBufferSize = std::size_t{1} << 16;

// The extra-parameter line of a six-parameter record.
constexpr std::string_view kSixParameterLine = "0  0  0  0.111262";

// 10^0 to 10^27, each exact in Real.
struct ExactPowers {
    Real value[28];
    constexpr ExactPowers() : value() {
        Real p = 1.0L;
        for (int i = 0; i < 28; ++i) {
            value[i] = p;
            p *= 10.0L;
        }
    }
};
constexpr ExactPowers kExactPowers;

// m times 10^e, for m a whole number below 2^64.  An exponent beyond
// the powers of ten that PowerOfTen builds gives what its end gives: 0
// for m = 0, otherwise infinity or 0.
Real Scaled(Real m, std::int32_t e) {
    constexpr std::int32_t kLargest = 2 * kLargestTablePower;
    if (m == 0.0L) {
        return m;
    }
    e = std::clamp(e, -kLargest, kLargest);
    if (e >= 0) {
        return e <= 27 ? m * kExactPowers.value[e] : m * PowerOfTen(e);
    }
    return -e <= 27 ? m / kExactPowers.value[-e] : m / PowerOfTen(-e);
}

/*
 * EightDigits: eight characters read as one decimal number.
 *
 * Given:    text   at least eight characters
 * Returned: value  their value, when all eight are digits
 * Returns:  whether all eight are digits.
 * Notes:    the characters are taken as one 64-bit word and combined in
 *           pairs, fours and eights, three multiplications instead of a
 *           chain of eight; a machine whose words are not little-endian
 *           returns false and leaves the digits to be read one by one.
 */
bool EightDigits(const char* text, std::uint64_t& value) {
    if constexpr (std::endian::native != std::endian::little) {
        return false;
    } else {
        std::uint64_t word = 0;
        std::memcpy(&word, text, 8);
        // Each byte is 0x30 to 0x39: its high half is 3, and adding 6 to it
        // leaves the high half 3.
        if (((word & 0xF0F0F0F0F0F0F0F0u) | (((word + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4)) !=
            0x3333333333333333u) {
            return false;
        }
        word -= 0x3030303030303030u;
        word = word * 10 + (word >> 8);  // pairs in the low byte of each 16 bits
        word = (((word & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32))) +
                (((word >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32)))) >>
               32;
        value = word & 0xFFFFFFFFu;
        return true;
    }
}

std::string Failure(const CloneFileReader& reader, const std::string& reason) {
    return CannotText("read", reader.name, reason);
}

std::string LineFailure(const CloneFileReader& reader, std::string_view what) {
    return Failure(reader, "line " + std::to_string(reader.line) + " is not " + std::string(what));
}

// The faults of a line that NextLine gives in place of an error number
// (those are above 0).
constexpr int kLineTooLong = -1;
constexpr int kCarriageReturnAlone = -2;

/*
 * NextLine: the next line, without its line end, as a view into the
 * buffer that stays valid until the next call.  False at the end of the
 * file (error 0), on a failed read (error set), for a line longer than
 * the buffer (kLineTooLong) and for a CR that no LF follows
 * (kCarriageReturnAlone: a file whose lines end in CR alone).
 */
bool NextLine(CloneFileReader& r, std::string_view& line, int& error) {
    error = 0;
    for (;;) {
        const char* start = r.buffer.data() + r.begin;
        const auto* stop = static_cast<const char*>(std::memchr(start, '\n', r.end - r.begin));
        if (stop != nullptr || (r.atEnd && r.end > r.begin)) {
            const std::size_t length = stop != nullptr ? static_cast<std::size_t>(stop - start) : r.end - r.begin;
            line = std::string_view(start, length);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            if (line.find('\r') != std::string_view::npos) {
                error = kCarriageReturnAlone;
                return false;
            }
            r.begin += stop != nullptr ? length + 1 : length;
            ++r.line;
            return true;
        }
        if (r.atEnd) {
            return false;
        }
        // Keep the unfinished line and read more behind it.
        std::memmove(r.buffer.data(), start, r.end - r.begin);
        r.end -= r.begin;
        r.begin = 0;
        if (r.end == r.buffer.size()) {
            error = std::memchr(r.buffer.data(), '\r', r.end) != nullptr ? kCarriageReturnAlone : kLineTooLong;
            return false;
        }
        std::size_t got = 0;
        error = ReadBytes(r.file, r.buffer.data() + r.end, r.buffer.size() - r.end, got);
        if (error != 0) {
            return false;
        }
        r.end += got;
        r.atEnd = got == 0;
    }
}

// The failure of a line that NextLine could not give (error not 0): the
// line, the one after the last it gave, and what is wrong with it.
std::string NextLineFailure(const CloneFileReader& reader, int error) {
    const std::string line = "line " + std::to_string(reader.line + 1);
    if (error == kLineTooLong) {
        return Failure(reader, line + " is too long");
    }
    if (error == kCarriageReturnAlone) {
        return Failure(reader, line + " ends in CR alone: the file's lines end in CR, not in CR LF");
    }
    return Failure(reader, ErrorText(error));
}

// Blanks at the front of text removed.
std::string_view SkipBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

// The next number of text; text moves past it.
bool TakeNumber(std::string_view& text, ReadNumber& number) {
    text = SkipBlanks(text);
    std::size_t used = 0;
    if (!ParseNumberText(text, number, used) || (used < text.size() && text[used] != ' ')) {
        return false;
    }
    text.remove_prefix(used);
    return true;
}

// Numbers into the places given, then (after blanks) exactly tail and
// blanks.  Each is parsed into its place: a copy made right after the
// parse would wait on the store of its 80-bit value.
bool TakeNumbers(std::string_view text, std::initializer_list<ReadNumber*> numbers, std::string_view tail) {
    for (ReadNumber* number : numbers) {
        if (!TakeNumber(text, *number)) {
            return false;
        }
    }
    text = SkipBlanks(text);
    if (!text.starts_with(tail)) {
        return false;
    }
    return SkipBlanks(text.substr(tail.size())).empty();
}

// The designation line: "0  0  ", then the code after six blanks at its end.
bool TakeCode(std::string_view line, std::int32_t& code) {
    if (line.size() < 18 || !line.starts_with("0  0  ") || line.substr(line.size() - 12, 6) != "      ") {
        return false;
    }
    code = 0;
    for (const char c : line.substr(line.size() - 6)) {
        if (c < '0' || c > '9') {
            return false;
        }
        code = code * 10 + (c - '0');
    }
    return true;
}

// The extra-parameter line: fixed for six parameters; otherwise four
// numbers, the offsets at (0, d7, 0, 0) for seven, (d7, ..., dn, 0) for
// more.  With placed, the four numbers are the offsets of A1, A2, A3 and
// DT, and the fixed line stands for none.
bool TakeExtra(std::string_view line, std::int32_t n, bool placed, CloneRecordRead& record) {
    record.extraCount = n - 6;
    if (placed) {
        if (line == kSixParameterLine) {
            std::fill(std::begin(record.placed), std::end(record.placed), ReadNumber{});
            return true;
        }
        return TakeNumbers(line, {&record.placed[0], &record.placed[1], &record.placed[2], &record.placed[3]}, "");
    }
    if (n <= 6) {
        return line == kSixParameterLine;
    }
    ReadNumber values[4];
    const bool ok = TakeNumbers(line, {&values[0], &values[1], &values[2], &values[3]}, "");
    for (std::int32_t j = 0; j < n - 6; ++j) {
        record.extra[j] = values[n == 7 ? 1 : j];
    }
    return ok;
}

/*
 * TakeRecordLine: line part (0 to 3) of a record taken into it.
 *
 * Returns: empty when the line is as its place asks; otherwise what it
 *          should have been, for the message.
 */
std::string_view TakeRecordLine(int part, std::int32_t n, bool placed, std::string_view line,
                                CloneRecordRead& record) {
    switch (part) {
        case 0:
            return TakeCode(line, record.code) ? "" : "a designation line ending in six blanks and a six-digit code";
        case 1:
            return TakeNumbers(line, {&record.e, &record.i, &record.omega}, "")
                       ? ""
                       : "an element line of three numbers";
        case 2:
            return TakeNumbers(line, {&record.node, &record.a, &record.M}, "0  0")
                       ? ""
                       : "an element line of three numbers and \"0  0\"";
        default:
            if (TakeExtra(line, n, placed, record)) {
                return "";
            }
            return n <= 6 && !placed ? "the extra-parameter line \"0  0  0  0.111262\""
                          : "an extra-parameter line of four numbers";
    }
}

}  // namespace

bool ParseNumberText(std::string_view text, ReadNumber& number, std::size_t& used) {
    std::size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) {
        ++i;
    }
    // 1. The digits, up to 19 significant ones kept; e10 is the power of
    //    ten of the last digit kept.
    //    Past the first digit that is not 0, while eight more fit in the
    //    19, eight digits are taken at once.
    std::uint64_t digits = 0;
    int kept = 0;
    int seen = 0;
    std::int32_t e10 = 0;
    bool point = false;
    std::uint64_t eight = 0;
    while (i < text.size()) {
        if (digits != 0 && kept <= 11 && text.size() - i >= 8 && EightDigits(text.data() + i, eight)) {
            digits = digits * 100000000u + eight;
            kept += 8;
            seen += 8;
            if (point) {
                e10 -= 8;
            }
            i += 8;
            continue;
        }
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            ++i;
            continue;
        }
        if (c < '0' || c > '9') {
            break;
        }
        ++seen;
        if (kept < 19) {
            if (digits != 0 || c != '0') {
                ++kept;
            }
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            if (point) {
                --e10;
            }
        } else if (!point) {
            ++e10;
        }
        ++i;
    }
    if (seen == 0) {
        return false;
    }
    // 2. The exponent.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        const bool down = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            ++i;
        }
        std::int32_t exponent = 0;
        int exponentDigits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && exponentDigits < 5; ++i, ++exponentDigits) {
            exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponentDigits == 0) {
            return false;
        }
        e10 += down ? -exponent : exponent;
    }
    const Real magnitude = Scaled(static_cast<Real>(digits), e10);
    number.value = negative ? -magnitude : magnitude;
    number.lastDigit = e10;
    number.zero = digits == 0;
    used = i;
    return true;
}

Real HalfUnit(const ReadNumber& number) {
    // A zero is written as "0" only for an exact zero (or a value below
    // the smallest normal Real), so it carries no rounding.
    return number.zero ? 0.0L : Scaled(0.5L, number.lastDigit);
}

Result<CloneFileReader> OpenCloneFile(std::string_view path) {
    Result<CloneFileReader> opened;
    CloneFileReader& reader = opened.value;
    reader.name = std::string(path);
    OpenResult file = OpenForReading(path);
    if (file.error != 0) {
        opened.failure = Failure(reader, ErrorText(file.error));
        return opened;
    }
    reader.file = std::move(file.file);
    reader.buffer.assign(kBufferSize, '\0');
    std::string_view line;
    int error = 0;
    if (!NextLine(reader, line, error)) {
        opened.failure = error != 0 ? NextLineFailure(reader, error) : Failure(reader, "the file is empty");
    } else if (!TakeNumbers(line, {&reader.epoch}, "")) {
        opened.failure = LineFailure(reader, "an epoch line");
    }
    return opened;
}

Result<RecordRead> ReadCloneRecord(CloneFileReader& reader, std::int32_t n, CloneRecordRead& record) {
    std::string_view line;
    int error = 0;
    // The four lines; the end of the file is only allowed before the first.
    for (int part = 0; part < 4; ++part) {
        if (!NextLine(reader, line, error)) {
            if (error != 0) {
                return {RecordRead::kEnd, NextLineFailure(reader, error)};
            }
            if (part == 0) {
                return {RecordRead::kEnd, {}};
            }
            return {RecordRead::kEnd,
                    Failure(reader, "the last record is cut short after line " + std::to_string(reader.line))};
        }
        if (const std::string_view wanted = TakeRecordLine(part, n, reader.placedExtras, line, record); !wanted.empty()) {
            return {RecordRead::kEnd, LineFailure(reader, wanted)};
        }
    }
    return {RecordRead::kRecord, {}};
}
