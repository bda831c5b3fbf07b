// ReadNextNumber on arbitrary bytes.
//
// Numbers are read from the bytes until a read fails.  What must hold:
//   1. Every successful read consumes at least one byte, so the reads end
//      within size + 1 calls.
//   2. Every value is a number (never NaN or infinite); a failed read
//      gives 0.
//   3. Once a read has failed, every later read fails too (the end of the
//      bytes and a Ctrl+Z stay where they are).
//   4. Reading stops only at the end of the bytes or at a Ctrl+Z.
//   5. Bytes of digits and spaces alone, no run longer than 18 digits,
//      give exactly their runs of digits as whole numbers, in order.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "orbitfile/number_parsing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ByteSource source{bytes};

    // 1 and 2. Read until the first failure, within size + 1 reads.
    std::vector<Real> values;
    Real value = 1.0L;
    while (ReadNextNumber(source, value)) {
        FUZZ_CHECK(std::isfinite(value), Printable(bytes) + " -> " + Describe(value));
        values.push_back(value);
        FUZZ_CHECK(values.size() <= size, Printable(bytes) + ": more reads than bytes");
        value = 1.0L;
    }
    FUZZ_CHECK(value == 0 && !std::signbit(value), "failed read left " + Describe(value));

    // 3. The failure stays.
    for (int again = 0; again < 3; ++again) {
        value = 1.0L;
        FUZZ_CHECK(!ReadNextNumber(source, value), Printable(bytes) + ": a read after the end succeeded");
        FUZZ_CHECK(value == 0, "failed read left " + Describe(value));
    }

    // 4. Reading stopped only at the end of the bytes or at a Ctrl+Z.
    const int next = source.position < size ? data[source.position] : -1;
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
    return 0;
}
