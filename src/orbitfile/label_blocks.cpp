// The shared pieces of the labelled readers.  The lines are already in
// memory; nothing here touches a file.
#include "orbitfile/label_blocks.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/failure_text.hpp"
#include "common/real.hpp"
#include "orbitfile/label_numbers.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"

// The fault does not stop the read: the value is returned either way, so a caller learns of a bad
// number only from faults. lineIndex is used unchecked and must lie within lines.
Real CheckedNumberOf(std::span<const std::string> lines, std::size_t lineIndex, std::string_view label,
                     std::size_t k, std::string_view name, std::vector<FieldFault>& faults) {
    const std::string_view text = FieldText(lines[lineIndex], k);
    if (const NumberPresence presence = NumberIn(text); presence != NumberPresence::kNumber) {
        FieldFault fault;
        fault.line = static_cast<std::int32_t>(lineIndex + 1);
        fault.name = name;
        fault.notFinite = presence == NumberPresence::kNotFinite;
        fault.label = label;
        fault.number = static_cast<std::int32_t>(k);
        // Tells a number with no text at all from one whose text is there but does not read as a
        // number.
        fault.absent = text.empty();
        faults.push_back(fault);
    }
    return NumericValue(text);
}

// With no such line the run stays {0, 0}, so count, not first, tells whether a block was found. A
// later run with the same label is not looked at.
LineRun FirstRun(std::span<const std::string> lines, std::string_view label) {
    LineRun run;
    const std::size_t first = FirstLine(lines, label);
    if (first == kNoLine) {
        return run;
    }
    run.first = first;
    // The bound is tested before the line is indexed, so a block may end at the last line.
    while (first + run.count < lines.size() && IsLabelLine(lines[first + run.count], label)) {
        ++run.count;
    }
    return run;
}

// The search starts one line past within, and the result is an exclusive end.
std::size_t EndOfRecord(std::span<const std::string> lines, std::size_t within) {
    for (std::size_t i = within + 1; i < lines.size(); ++i) {
        if (IsNameLine(lines[i])) {
            return i;
        }
    }
    return lines.size();
}

std::span<const std::string> FirstRecordLines(std::span<const std::string> lines,
                                              std::string_view elementLabel) {
    std::size_t i = 0;
    while (i < lines.size() && !IsHeaderEnd(lines[i])) {
        ++i;
    }
    bool named = false;
    // The increment steps past the header's end line. With no such line i is already lines.size(),
    // the loop does not run and all the lines are returned.
    for (++i; i < lines.size() && !IsLabelLine(lines[i], elementLabel); ++i) {
        if (NamesRecord(lines[i])) {
            if (named) {
                // The second name line itself is left out of the span.
                return lines.first(i);
            }
            named = true;
        }
    }
    return lines;
}

Result<std::int32_t> ParameterCount(std::string_view name, std::span<const std::string> lines,
                                    std::int32_t maximum) {
    Result<std::int32_t> count;
    count.value = kMinimumParameters;
    if (const std::size_t countLine = FirstLine(lines, kLspLabel); countLine != kNoLine) {
        const std::string_view text = FieldText(lines[countLine], kDimensionNumber);
        const Real dimension = std::nearbyint(NumericValue(text));
        // The bound is checked while the value is still a Real, so a dimension too large for
        // int32_t never reaches the cast below.
        if (dimension > static_cast<Real>(maximum)) {
            count.failure = CannotText("read", name, "LSP dimension " + std::string(text) + " is above " +
                                                         std::to_string(maximum));
            return count;
        }
        if (dimension >= static_cast<Real>(kMinimumParameters)) {
            count.value = static_cast<std::int32_t>(dimension);
        }
    }
    return count;
}

Result<ParamMatrix> ReadTriangle(std::string_view name, std::span<const std::string> lines, LineRun run,
                                 std::string_view blockName, std::int32_t n) {
    Result<ParamMatrix> read;
    ParamMatrix& matrix = read.value;
    // 1. Count the numbers of the run.
    std::uint64_t count = 0;
    for (std::size_t r = run.first; r < run.first + run.count; ++r) {
        const std::string_view numbers = NumbersOf(lines[r]);
        std::size_t at = 0;
        std::string_view field;
        while (NextField(numbers, at, field)) {
            ++count;
        }
    }

    // 2. The order m of the triangle: m(m + 1)/2 = count, and m >= n.
    std::uint64_t m = 0;
    // Finds the smallest m whose triangle holds at least count numbers. 28 numbers give m = 7; 22
    // also stop at m = 7, but 28 != 22, so the block is refused. An empty run gives m = 0, which
    // fails for any n of 1 or more.
    while (m * (m + 1) / 2 < count) {
        ++m;
    }
    if (m * (m + 1) / 2 != count || m < static_cast<std::uint64_t>(n)) {
        read.failure = CannotText("read", name,
                                  std::string(blockName) + " holds " + std::to_string(count) +
                                      " numbers, not the upper triangle of an n x n matrix with n >= " +
                                      std::to_string(n));
        return read;
    }

    // 3. Walk the triangle row by row: entry (i, j), j from i to m.  Keep
    //    the entries of rows and columns 1 to n and mirror each one off
    //    the diagonal; stop after row n.
    matrix = MakeParamMatrix(n);
    // i and j carry over from line to line, so a matrix row may be split across lines anywhere.
    std::uint64_t i = 1;
    std::uint64_t j = 1;
    for (std::size_t r = run.first; r < run.first + run.count && i <= static_cast<std::uint64_t>(n);
         ++r) {
        const std::string_view numbers = NumbersOf(lines[r]);
        std::size_t at = 0;
        std::string_view field;
        // i is tested before a field is taken, so the walk ends as soon as row n is complete.
        while (i <= static_cast<std::uint64_t>(n) && NextField(numbers, at, field)) {
            // Entries past column n are still consumed, which keeps the walk in step. With n = 2
            // and m = 3 the numbers are (1,1), (1,2), (1,3), (2,2), (2,3), (3,3): the third and
            // fifth are dropped, and the walk stops before the sixth.
            if (j <= static_cast<std::uint64_t>(n)) {
                const auto row = static_cast<std::int32_t>(i);
                const auto column = static_cast<std::int32_t>(j);
                matrix(row, column) = NumericValue(field);
                matrix(column, row) = matrix(row, column);
            }
            // The next entry: along the row, then to the diagonal of the next.
            if (++j > m) {
                // A row ends at m, the order of the listed matrix, not at n; wrapping at n would
                // shift each later entry whenever m > n.
                ++i;
                j = i;
            }
        }
    }
    return read;
}
