// NEOCC's Keplerian orbit files, read by their labels.  The lines are
// already in memory; nothing here touches a file.
#include "orbitfile/neocc_orbit_file.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/failure_text.hpp"
#include "common/real.hpp"
#include "orbitfile/covariance_checks.hpp"
#include "orbitfile/dynamical_parameters.hpp"
#include "orbitfile/label_numbers.hpp"
#include "orbitfile/number_parsing.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/orbit_lines.hpp"

namespace {

// The echo is five lines, as for the equinoctial files.
constexpr std::size_t kEchoLines = 5;

// The Keplerian elements, in the order of the KEP line.
constexpr std::string_view kElementNames[6] = {"a", "e", "i", "node", "omega", "M"};

// The dynamical parameters by their number in the LSP list: 1 A1, 2 A2,
// 3 A3, 4 DT, each placed on the clone file's line by that number.
constexpr std::string_view kParameterNames[5] = {"", "A1", "A2", "A3", "DT"};

// The largest relative rounding of the texts of a block (TextRounding).
Real BlockRounding(std::span<const std::string> lines, LineRun run) {
    Real largest = 0.0L;
    for (std::size_t r = run.first; r < run.first + run.count; ++r) {
        const std::string_view numbers = NumbersOf(lines[r]);
        std::size_t at = 0;
        std::string_view field;
        while (NextField(numbers, at, field)) {
            largest = std::fmax(largest, TextRounding(field));
        }
    }
    return largest;
}

// The name of parameter p (1-based) of a Keplerian orbit.
std::string ParameterName(const NominalOrbit& orbit, std::int32_t p) {
    return p <= 6 ? std::string(kElementNames[p - 1]) : orbit.extraName[static_cast<std::size_t>(p)];
}

// The shortest text of the double nearest: for messages only.
std::string Shown(Real value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<double>(value)).ptr;
    return std::string(digits, end);
}

}  // namespace

std::string CorrelationDisagreement(std::string_view name, std::span<const std::string> lines,
                                    LineRun correlation, const ParamMatrix& covariance,
                                    const NominalOrbit& orbit) {
    const std::int32_t n = covariance.n;
    Result<ParamMatrix> read = ReadTriangle(name, lines, correlation, "correlation block (COR)", n);
    if (!read.failure.empty()) {
        return std::move(read.failure);
    }
    const ParamMatrix& given = read.value;
    // One entry's bound: the COV texts' relative rounding carried through
    // C(i, j) / sqrt(C(i, i) C(j, j)) (its own and half of each diagonal's),
    // the COR text's, and the service's double arithmetic.
    const Real covRounding = BlockRounding(lines, FirstRun(lines, kCovLabel));
    const Real corRounding = BlockRounding(lines, correlation);
    constexpr Real kServiceArithmetic = 8.0L / 9007199254740992.0L;  // 8 * 2^-53
    for (std::int32_t i = 1; i <= n; ++i) {
        for (std::int32_t j = i; j <= n; ++j) {
            const Real implied = covariance(i, j) / std::sqrt(covariance(i, i) * covariance(j, j));
            const Real off = std::fabs(given(i, j) - implied);
            const Real bound = std::fabs(implied) * (2.0L * covRounding + kServiceArithmetic) +
                               std::fabs(given(i, j)) * corRounding;
            if (!(off <= bound)) {
                return CannotText("read", name,
                                  "its COR block disagrees with its COV block: the correlation of " +
                                      ParameterName(orbit, i) + " and " + ParameterName(orbit, j) +
                                      " is " + Shown(given(i, j)) + ", the COV block gives " +
                                      Shown(implied) + " (off by " + Shown(off) +
                                      ", beyond the texts' rounding, " + Shown(bound) + ")");
            }
        }
    }
    return std::string();
}

Result<OrbitRead> ReadNeoccLayout(std::string_view path, std::span<const std::string> allLines,
                                  MatrixBlocks& blocks) {
    Result<OrbitRead> read;
    OrbitRead& result = read.value;
    NominalOrbit& orbit = result.orbit;
    result.origin.format = "NEOCC";

    // 1. The elements: the first six numbers of the first KEP line of the
    //    first record; the rest is looked for in that record alone.
    const std::size_t kep = FirstLine(FirstRecordLines(allLines, kKepLabel), kKepLabel);
    if (kep == kNoLine) {
        read.failure = CannotText("read", path, "no KEP line");
        return read;
    }
    const std::span<const std::string> lines = allLines.first(EndOfRecord(allLines, kep));
    for (std::size_t i = kep; i < kep + kEchoLines; ++i) {
        result.echo.push_back(i < lines.size() ? lines[i] : std::string());
    }
    orbit.designation = RecordDesignation(lines, kep);
    orbit.set = ElementSet::kKeplerian;
    for (std::size_t k = 1; k <= 6; ++k) {
        orbit.fit[k - 1] = CheckedNumberOf(lines, kep, kKepLabel, k, kElementNames[k - 1], result.faults);
    }

    // 2. The epoch and its scale from the first MJD line, H from the
    //    first MAG line (0 without one).
    const std::size_t epochLine = FirstLine(lines, kMjdLabel);
    if (epochLine == kNoLine) {
        read.failure = CannotText("read", path, "no MJD line");
        return read;
    }
    orbit.epoch = kMjdZero + CheckedNumberOf(lines, epochLine, kMjdLabel, 1, "epoch", result.faults);
    result.origin.timeScale = std::string(FieldText(lines[epochLine], 2));
    if (const std::size_t magnitudeLine = FirstLine(lines, kMagLabel); magnitudeLine != kNoLine) {
        orbit.H = CheckedNumberOf(lines, magnitudeLine, kMagLabel, 1, "H", result.faults);
    }

    // 3. n from the LSP line; parameters 7 to n named by their number in
    //    its list, with the NGR line's values.
    Result<std::int32_t> count = ParameterCount(path, lines, kNeoccMaximumParameters);
    if (!count.failure.empty()) {
        read.failure = std::move(count.failure);
        return read;
    }
    orbit.n = count.value;
    ReadDynamicalParameters(lines, orbit);
    for (std::int32_t p = kMinimumParameters + 1; p <= orbit.n; ++p) {
        const auto at = static_cast<std::size_t>(p);
        const std::int32_t number = orbit.extraNumber[at];
        const bool known = number >= 1 && number <= 4;
        orbit.extraName[at] = known ? std::string(kParameterNames[number]) : "param" + std::to_string(p);
        orbit.extraPlace[at] = known ? number : 0;
    }

    // 4. The covariance from the first run of COV lines.
    const LineRun covarianceRun = FirstRun(lines, kCovLabel);
    if (covarianceRun.count == 0) {
        read.failure = CannotText("read", path, "no COV line: an orbit file without a covariance");
        return read;
    }
    Result<ParamMatrix> covariance = ReadTriangle(path, lines, covarianceRun, "covariance block (COV)", orbit.n);
    if (!covariance.failure.empty()) {
        read.failure = std::move(covariance.failure);
        return read;
    }
    result.covariance = std::move(covariance.value);

    // 5. The correlations, when the file gives them, must say the same.
    if (const LineRun correlationRun = FirstRun(lines, kCorLabel); correlationRun.count > 0) {
        read.failure = CorrelationDisagreement(path, lines, correlationRun, result.covariance, orbit);
        if (!read.failure.empty()) {
            return read;
        }
    }
    // 6. The covariance checked, and its inverse as the normal matrix.
    std::array<std::string, 11> names;
    for (std::int32_t p = 1; p <= orbit.n; ++p) {
        names[static_cast<std::size_t>(p)] = ParameterName(orbit, p);
    }
    Result<ParamMatrix> normal = NormalOfCovariance(
        "its COV block", std::span<const std::string>(names).first(static_cast<std::size_t>(orbit.n) + 1),
        result.covariance);
    if (!normal.failure.empty()) {
        read.failure = CannotText("read", path, normal.failure);
        return read;
    }
    result.normal = std::move(normal.value);
    blocks.covariance = lines.subspan(covarianceRun.first, covarianceRun.count);
    return read;
}
