// ReadNextNumber on arbitrary file bytes, through the real file layer.
//
// The bytes become a file in a scratch directory, opened with
// OpenForReading; numbers are read until a read fails.  What must hold:
//   1. Every successful read consumes at least one byte, so the reads end
//      within size + 1 calls.
//   2. Every value is a number (never NaN or infinite); a failed read
//      gives 0.
//   3. Once a read has failed, every later read fails too (the end of the
//      file and a Ctrl+Z stay where they are).
//   4. Reading stops only at the end of the file or at a Ctrl+Z.
//   5. A file of digits and spaces alone, no run longer than 18 digits,
//      gives exactly its runs of digits as whole numbers, in order.
//   6. The file closes cleanly and its number is free again.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "system/files.hpp"
#include "fuzz_support.hpp"
#include "orbitfile/number_parsing.hpp"

namespace {

constexpr int kFile = 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = FuzzScratchDirectory() + "/numbers.dat";
    FuzzWriteFile(path, data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    FUZZ_CHECK(OpenForReading(path, kFile) == 0, "open failed");

    // 1 and 2. Read until the first failure, within size + 1 reads.
    std::vector<Real> values;
    Real value = 1.0L;
    while (ReadNextNumber(kFile, value)) {
        FUZZ_CHECK(std::isfinite(value), Printable(bytes) + " -> " + Describe(value));
        values.push_back(value);
        FUZZ_CHECK(values.size() <= size, Printable(bytes) + ": more reads than bytes");
        value = 1.0L;
    }
    FUZZ_CHECK(value == 0 && !std::signbit(value), "failed read left " + Describe(value));

    // 3. The failure stays.
    for (int again = 0; again < 3; ++again) {
        value = 1.0L;
        FUZZ_CHECK(!ReadNextNumber(kFile, value), Printable(bytes) + ": a read after the end succeeded");
        FUZZ_CHECK(value == 0, "failed read left " + Describe(value));
    }

    // 4. Reading stopped only at the end of the file or at a Ctrl+Z.
    const int next = PeekByte(kFile);
    FUZZ_CHECK(next == -1 || next == 26, Printable(bytes) + ": stopped before byte " + std::to_string(next));

    // 5. Digits and spaces: the runs of digits, nothing else.
    if (bytes.find_first_not_of("0123456789 ") == std::string::npos) {
        std::vector<Real> runs;
        std::size_t at = bytes.find_first_not_of(' ');
        bool plain = true;
        while (at != std::string::npos && plain) {
            const std::size_t end = std::min(bytes.find(' ', at), bytes.size());
            plain = end - at <= 18;
            runs.push_back(static_cast<Real>(std::stoull(bytes.substr(at, std::min<std::size_t>(end - at, 18)))));
            at = bytes.find_first_not_of(' ', end);
        }
        if (plain) {
            FUZZ_CHECK(values == runs, Printable(bytes) + ": " + std::to_string(values.size()) +
                                           " values for " + std::to_string(runs.size()) + " runs");
        }
    }

    // 6. Closed, and the number free again.
    CloseFile(kFile);
    FUZZ_CHECK(!IsOpenForReading(kFile), "file number still open");
    value = 1.0L;
    FUZZ_CHECK(!ReadNextNumber(kFile, value) && value == 0, "read from a closed file");
    return 0;
}
