// The clone-file reader on arbitrary file bytes, through the real file
// layer, and ParseNumberText on the bytes' first line.
//
// What must hold:
//   1. OpenCloneFile and ReadCloneRecord fail only with "Cannot read
//      PATH: reason"; the records end (kEnd) within the lines the bytes
//      hold, for every parameter count 6 to 9.
//   2. Each record read has its code within six digits, n - 6 extra
//      values, and half units that are not negative; after the last whole
//      record the reader has taken 1 + 4 records lines.
//   3. ParseNumberText takes no more than its text, and a number it reads
//      with 19 significant digits or fewer and its last digit's power of
//      ten within 27 of 0 is the nearest Real to the text, as strtold
//      reads it, to the bit (sign of a zero included).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "clonefile/clone_file_reader.hpp"
#include "fuzz_support.hpp"

namespace {

// The significant digits of a number's text (leading zeros not counted,
// the exponent not either).
int SignificantDigits(std::string_view text) {
    int count = 0;
    bool leading = true;
    for (const char c : text) {
        if (c == 'E' || c == 'e') {
            break;
        }
        if (c < '0' || c > '9') {
            continue;
        }
        if (leading && c == '0') {
            continue;
        }
        leading = false;
        ++count;
    }
    return count;
}

void CheckNumberText(std::string_view text) {
    ReadNumber number;
    std::size_t used = 0;
    if (!ParseNumberText(text, number, used)) {
        return;
    }
    const std::string input = Printable(text);
    FUZZ_CHECK(used >= 1 && used <= text.size(), input + ": used " + std::to_string(used));
    FUZZ_CHECK(!(HalfUnit(number) < 0.0L), input);
    const std::string taken(text.substr(0, used));
    if (SignificantDigits(taken) <= 19 && number.lastDigit >= -27 && number.lastDigit <= 27) {
        char* end = nullptr;
        const Real expected = std::strtold(taken.c_str(), &end);
        FUZZ_CHECK(end == taken.c_str() + taken.size(), input + ": strtold stops early");
        FUZZ_CHECK(SameBits(number.value, expected),
                   input + ": " + Describe(number.value) + " against " + Describe(expected));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = FuzzScratchDirectory() + "/clones.KRN";
    FuzzWriteFile(path, data, size);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string input = Printable(bytes.substr(0, 200));
    const std::string failureStart = "Cannot read " + path + ": ";

    // 1 and 2, for each layout of the extra-parameter line.
    for (std::int32_t n = 6; n <= 9; ++n) {
        Result<CloneFileReader> opened = OpenCloneFile(path);
        if (!opened.failure.empty()) {
            FUZZ_CHECK(opened.failure.starts_with(failureStart), input + " -> " + Printable(opened.failure));
            break;  // the same for every n
        }
        CloneFileReader& reader = opened.value;
        FUZZ_CHECK(!(HalfUnit(reader.epoch) < 0.0L), input);
        CloneRecordRead record;
        std::int64_t records = 0;
        Result<RecordRead> taken;
        while ((taken = ReadCloneRecord(reader, n, record)).value == RecordRead::kRecord) {
            ++records;
            // A record takes four lines, its designation line 18 bytes or more.
            FUZZ_CHECK(records * 21 <= static_cast<std::int64_t>(size), input + ": more records than bytes");
            FUZZ_CHECK(record.code >= 0 && record.code <= 999999, input + ": code " + std::to_string(record.code));
            FUZZ_CHECK(record.extraCount == n - 6, input);
            for (const ReadNumber* x : {&record.e, &record.i, &record.omega, &record.node, &record.a, &record.M}) {
                FUZZ_CHECK(!(HalfUnit(*x) < 0.0L), input);
            }
        }
        if (taken.failure.empty()) {
            FUZZ_CHECK(reader.line == 1 + 4 * records,
                       input + ": " + std::to_string(reader.line) + " lines for " + std::to_string(records));
        } else {
            FUZZ_CHECK(taken.failure.starts_with(failureStart), input + " -> " + Printable(taken.failure));
        }
    }

    // 3. The first line's text, and the text after its first blank.
    const std::string_view first = bytes.substr(0, std::min(bytes.find('\n'), std::size_t{80}));
    CheckNumberText(first);
    if (const std::size_t blank = first.find(' '); blank != std::string_view::npos) {
        CheckNumberText(first.substr(blank + 1));
    }
    return 0;
}
