// Labelled orbit files: the reading by labels.  The lines are already in
// memory; nothing here touches a file or the console.
#include "orbitfile/labelled_orbit_file.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/failure_text.hpp"
#include "common/real.hpp"
#include "orbitfile/dynamical_parameters.hpp"
#include "orbitfile/label_numbers.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"

namespace {

// The echo is five lines.
constexpr std::size_t kEchoLines = 5;

// The value of number k (1-based) of the label line at index lineIndex,
// labelled; when it is no number, a fault is added for it.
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
        fault.absent = text.empty();
        faults.push_back(fault);
    }
    return NumericValue(text);
}

// The first run of consecutive lines with label; count 0 when none.
LineRun FirstRun(std::span<const std::string> lines, std::string_view label) {
    LineRun run;
    const std::size_t first = FirstLine(lines, label);
    if (first == kNoLine) {
        return run;
    }
    run.first = first;
    while (first + run.count < lines.size() && IsLabelLine(lines[first + run.count], label)) {
        ++run.count;
    }
    return run;
}

/*
 * EndOfRecord: where the record holding line `within` ends.
 *
 * Given:   lines   the file's lines
 *          within  a line of the record (its EQU line)
 * Returns: the index of the next record's name line after within, the
 *          first line that is not empty and starts with neither a blank
 *          (a label line) nor "!" (a comment); lines.size() when the file
 *          holds no further record.
 */
std::size_t EndOfRecord(std::span<const std::string> lines, std::size_t within) {
    for (std::size_t i = within + 1; i < lines.size(); ++i) {
        if (IsNameLine(lines[i])) {
            return i;
        }
    }
    return lines.size();
}

/*
 * FirstRecordLines: the lines up to where the first record ends when it
 * has no EQU line, as the record stream delimits records.
 *
 * Given:   lines  the file's lines, its header (up to END_OF_HEADER) first
 * Returns: lines up to a name line that follows the first record's own
 *          name line before any EQU line (the next record's, so that its
 *          EQU line is never taken for the first record's); all of lines
 *          when an EQU line comes first.
 */
std::span<const std::string> FirstRecordLines(std::span<const std::string> lines) {
    std::size_t i = 0;
    while (i < lines.size() && !IsHeaderEnd(lines[i])) {
        ++i;
    }
    bool named = false;
    for (++i; i < lines.size() && !IsLabelLine(lines[i], kEquLabel); ++i) {
        if (NamesRecord(lines[i])) {
            if (named) {
                return lines.first(i);
            }
            named = true;
        }
    }
    return lines;
}

// "Cannot read NAME: detail".
std::string Failure(std::string_view name, std::string_view detail) {
    return CannotText("read", name, detail);
}

// "no LABEL line".
std::string MissingLine(std::string_view name, std::string_view label) {
    return Failure(name, "no " + std::string(label) + " line");
}

/*
 * ReadTriangle: one matrix from a run of block lines.
 *
 * Given:   name       the orbit file's name, for the failure text
 *          lines      the file's lines
 *          run        the block's lines
 *          blockName  the block as the failure text names it
 *          n          the parameter count
 * Returns: size n, symmetric: the leading n x n block of the m x m matrix
 *          whose upper triangle the run lists; the message when the count
 *          is not m(m + 1)/2 with m >= n.
 */
Result<ParamMatrix> ReadTriangle(std::string_view name, std::span<const std::string> lines,
                                 LineRun run, std::string_view blockName, std::int32_t n) {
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
    while (m * (m + 1) / 2 < count) {
        ++m;
    }
    if (m * (m + 1) / 2 != count || m < static_cast<std::uint64_t>(n)) {
        read.failure = Failure(name, std::string(blockName) + " holds " + std::to_string(count) +
                                         " numbers, not the upper triangle of an n x n matrix with n >= " +
                                         std::to_string(n));
        return read;
    }

    // 3. Walk the triangle row by row: entry (i, j), j from i to m.  Keep
    //    the entries of rows and columns 1 to n and mirror each one off
    //    the diagonal; stop after row n.
    matrix = MakeParamMatrix(n);
    std::uint64_t i = 1;
    std::uint64_t j = 1;
    for (std::size_t r = run.first; r < run.first + run.count && i <= static_cast<std::uint64_t>(n);
         ++r) {
        const std::string_view numbers = NumbersOf(lines[r]);
        std::size_t at = 0;
        std::string_view field;
        while (i <= static_cast<std::uint64_t>(n) && NextField(numbers, at, field)) {
            if (j <= static_cast<std::uint64_t>(n)) {
                const auto row = static_cast<std::int32_t>(i);
                const auto column = static_cast<std::int32_t>(j);
                matrix(row, column) = NumericValue(field);
                matrix(column, row) = matrix(row, column);
            }
            // The next entry: along the row, then to the diagonal of the next.
            if (++j > m) {
                ++i;
                j = i;
            }
        }
    }
    return read;
}

}  // namespace

Result<LabelledOrbit> ReadByLabels(std::string_view name, std::span<const std::string> allLines) {
    Result<LabelledOrbit> read;
    LabelledOrbit& result = read.value;
    std::string& failure = read.failure;

    // 1. The elements: the first six numbers of the first EQU line of the
    //    first record.
    result.equLine = FirstLine(FirstRecordLines(allLines), kEquLabel);
    if (result.equLine == kNoLine) {
        failure = MissingLine(name, kEquLabel);
        return read;
    }
    // Everything else is looked for in the first record alone, up to the
    // name line of the next.
    const std::span<const std::string> lines =
        allLines.first(EndOfRecord(allLines, result.equLine));
    const std::size_t equ = result.equLine;
    std::vector<FieldFault>& faults = result.faults;
    result.orbit.designation = RecordDesignation(lines, equ);
    result.orbit.a = CheckedNumberOf(lines, equ, kEquLabel, 1, "a", faults);
    result.orbit.h = CheckedNumberOf(lines, equ, kEquLabel, 2, "h", faults);
    result.orbit.k = CheckedNumberOf(lines, equ, kEquLabel, 3, "k", faults);
    result.orbit.p = CheckedNumberOf(lines, equ, kEquLabel, 4, "p", faults);
    result.orbit.q = CheckedNumberOf(lines, equ, kEquLabel, 5, "q", faults);
    result.orbit.lambda = CheckedNumberOf(lines, equ, kEquLabel, 6, "mean longitude", faults);

    // 2. The epoch from the first MJD line, H from the first MAG line.
    const std::size_t epochLine = FirstLine(lines, kMjdLabel);
    if (epochLine == kNoLine) {
        failure = MissingLine(name, kMjdLabel);
        return read;
    }
    result.orbit.epoch = kMjdZero + CheckedNumberOf(lines, epochLine, kMjdLabel, 1, "epoch", faults);
    //    A record without a MAG line (as orbit determinations write them
    //    for objects without a magnitude) has H = 0, as a fixed-layout
    //    field that holds no number.
    const std::size_t magnitudeLine = FirstLine(lines, kMagLabel);
    result.orbit.H = magnitudeLine == kNoLine
                         ? 0.0L
                         : CheckedNumberOf(lines, magnitudeLine, kMagLabel, 1, "H", faults);

    // 3. n: the LSP dimension rounded to an integer (ties to even), 6
    //    without an LSP line, raised to 6; above 9 there is no room for
    //    the extra parameters.  A value that is not a number counts as 6.
    std::int32_t n = kMinimumParameters;
    if (const std::size_t countLine = FirstLine(lines, kLspLabel); countLine != kNoLine) {
        const std::string_view text = FieldText(lines[countLine], kDimensionNumber);
        const Real dimension = std::nearbyint(NumericValue(text));
        if (dimension > static_cast<Real>(kMaximumParameters)) {
            failure = Failure(name, "LSP dimension " + std::string(text) + " is above " +
                                        std::to_string(kMaximumParameters));
            return read;
        }
        if (dimension >= static_cast<Real>(kMinimumParameters)) {
            n = static_cast<std::int32_t>(dimension);
        }
    }
    result.orbit.n = n;
    ReadDynamicalParameters(lines, result.orbit);

    // 4. The covariance from the first run of COV lines.
    result.covarianceRun = FirstRun(lines, kCovLabel);
    if (result.covarianceRun.count == 0) {
        failure = MissingLine(name, kCovLabel);
        return read;
    }
    Result<ParamMatrix> covariance =
        ReadTriangle(name, lines, result.covarianceRun, "covariance block (COV)", n);
    if (!covariance.failure.empty()) {
        failure = std::move(covariance.failure);
        return read;
    }
    result.covariance = std::move(covariance.value);

    // 5. The normal matrix from the first run of NOR lines.
    result.normalRun = FirstRun(lines, kNorLabel);
    if (result.normalRun.count == 0) {
        failure = MissingLine(name, kNorLabel);
        return read;
    }
    Result<ParamMatrix> normal =
        ReadTriangle(name, lines, result.normalRun, "normal-matrix block (NOR)", n);
    failure = std::move(normal.failure);
    result.normal = std::move(normal.value);
    return read;
}

Result<OrbitRead> ReadLabelledLayout(std::string_view path, std::span<const std::string> lines,
                                     MatrixBlocks& blocks) {
    // 1. Read by the labels.
    Result<LabelledOrbit> labelled = ReadByLabels(path, lines);
    LabelledOrbit& found = labelled.value;
    Result<OrbitRead> read;

    // 2. The echo: the five lines from the first EQU line on, even when a
    //    later step of the reading failed.
    if (found.equLine != kNoLine) {
        for (std::size_t i = found.equLine; i < found.equLine + kEchoLines; ++i) {
            read.value.echo.push_back(i < lines.size() ? lines[i] : std::string());
        }
    }
    if (!labelled.failure.empty()) {
        read.failure = std::move(labelled.failure);
        return read;
    }

    // 3. The block lines read, then the results.
    blocks.covariance = lines.subspan(found.covarianceRun.first, found.covarianceRun.count);
    blocks.normal = lines.subspan(found.normalRun.first, found.normalRun.count);
    read.value.orbit = found.orbit;
    read.value.faults = std::move(found.faults);
    read.value.covariance = std::move(found.covariance);
    read.value.normal = std::move(found.normal);
    return read;
}
