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
#include "orbitfile/label_blocks.hpp"
#include "orbitfile/label_numbers.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"

namespace {

// The echo is five lines.
constexpr std::size_t kEchoLines = 5;

// "Cannot read NAME: detail".
std::string Failure(std::string_view name, std::string_view detail) {
    return CannotText("read", name, detail);
}

// "no LABEL line".
std::string MissingLine(std::string_view name, std::string_view label) {
    return Failure(name, "no " + std::string(label) + " line");
}

}  // namespace

Result<LabelledOrbit> ReadByLabels(std::string_view name, std::span<const std::string> allLines) {
    Result<LabelledOrbit> read;
    LabelledOrbit& result = read.value;
    std::string& failure = read.failure;

    // 1. The elements: the first six numbers of the first EQU line of the
    //    first record.
    result.equLine = FirstLine(FirstRecordLines(allLines, kEquLabel), kEquLabel);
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

    // 3. n: the LSP dimension (label_blocks.hpp); above 9 there is no
    //    room for the extra parameters.
    Result<std::int32_t> count = ParameterCount(name, lines, kMaximumParameters);
    if (!count.failure.empty()) {
        failure = std::move(count.failure);
        return read;
    }
    const std::int32_t n = count.value;
    result.orbit.n = n;
    ReadDynamicalParameters(lines, result.orbit);

    // 4. The covariance from the first run of COV lines.
    result.covarianceRun = FirstRun(lines, kCovLabel);
    if (result.covarianceRun.count == 0) {
        failure = MissingLine(name, kCovLabel) + ": an orbit file without a covariance";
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
