// orbclone --check: a clone file read back and compared with its orbit.
#include "run/check.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "clonefile/clone_file_reader.hpp"
#include "common/exit_status.hpp"
#include "common/result.hpp"
#include "elements/equinoctial.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/record_stream.hpp"
#include "run/messages.hpp"
#include "stats/clone_check.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

namespace {

constexpr Real kEps = std::numeric_limits<Real>::epsilon();

// The names of the parameters in the table, 1 to n.
std::vector<std::string> ParameterNames(std::int32_t n) {
    std::vector<std::string> names = {"", "a", "h", "k", "p", "q", "lambda"};
    for (std::int32_t i = 7; i <= n; ++i) {
        names.push_back("parameter " + std::to_string(i));
    }
    return names;
}

// The orbit file's first record, read without scratch files.
Result<OrbitRead> ReadFirstOrbit(const std::string& path) {
    Result<OrbitRecords> open = OpenOrbitRecords(path);
    if (!open.failure.empty()) {
        return {{}, open.failure};
    }
    std::vector<std::string> lines;
    bool tooLong = false;
    NextOrbitRecord(open.value, lines, tooLong);
    return RefusingFaultyFields(path, ReadOrbitRecord(path, lines, false));
}

// The companion table of a clone file: NAME.clones.csv for NAME.KRN.
std::string CompanionName(const std::string& cloneFile) {
    const std::string stem = cloneFile.ends_with(".KRN") ? cloneFile.substr(0, cloneFile.size() - 4) : cloneFile;
    return stem + ".clones.csv";
}

// The weights of the sigma points in a companion table: a pair a row.
struct CompanionWeights {
    bool present = false;  // the table is there and names w_mean and w_cov
    std::vector<Real> mean;
    std::vector<Real> cov;
};

// The weights of the companion table at path; not present without a
// table, or one that cannot be opened, or one without the two columns.
// A failure for a table that names them but whose rows cannot be read.
Result<CompanionWeights> ReadWeights(const std::string& path) {
    Result<CompanionWeights> weights;
    if (!FileExists(path)) {
        return weights;
    }
    OpenResult opened = OpenForReading(path);
    if (opened.error != 0) {
        return weights;
    }
    std::string line;
    std::size_t mean = 0;
    std::size_t cov = 0;
    if (ReadLine(opened.file, line) != 0 || !WeightColumns(line, mean, cov)) {
        return weights;
    }
    // A table of weights is one row per sigma point: a few dozen at most.
    constexpr std::size_t kMostRows = 1000;
    std::vector<Real>& wMean = weights.value.mean;
    for (std::int64_t row = 2; ReadLine(opened.file, line) == 0; ++row) {
        Real m = 0.0L;
        Real c = 0.0L;
        if (wMean.size() == kMostRows || !RowWeights(line, mean, cov, m, c)) {
            weights.failure = "Cannot read " + path + ": line " + std::to_string(row) +
                              (wMean.size() == kMostRows ? " is beyond the weights of any sigma points"
                                                         : " has no two numbers as w_mean and w_cov");
            return weights;
        }
        wMean.push_back(m);
        weights.value.cov.push_back(c);
    }
    weights.value.present = true;
    return weights;
}

// The offsets of a record from the nominal orbit; the reference holds the
// nominal orbit's angles.
void Offsets(const NominalOrbit& orbit, const EquinoctialReference& reference, const CloneRecordRead& record,
             ParamVector& d) {
    const KeplerianSet values = {record.e.value,    record.i.value, record.omega.value,
                                 record.node.value, record.a.value, record.M.value};
    const EquinoctialSet e = KeplerianToEquinoctialNear(values, reference);
    d(1) = e.a - orbit.a;
    d(2) = e.h - orbit.h;
    d(3) = e.k - orbit.k;
    d(4) = e.p - orbit.p;
    d(5) = e.q - orbit.q;
    // The mean longitude is compared modulo a turn.
    d(6) = HalfTurnDegrees(e.lambda - orbit.lambda);
    for (std::int32_t j = 0; j < record.extraCount; ++j) {
        d(7 + j) = record.extra[j].value;
    }
}

// How far the offsets of a record may be off: its texts' half units
// carried through the conversion.
void Margins(const NominalOrbit& orbit, const CloneRecordRead& record, const ParamVector& d,
             ParamVector& margins) {
    const KeplerianSet values = {record.e.value,    record.i.value, record.omega.value,
                                 record.node.value, record.a.value, record.M.value};
    const KeplerianSet halfUnits = {HalfUnit(record.e),    HalfUnit(record.i), HalfUnit(record.omega),
                                    HalfUnit(record.node), HalfUnit(record.a), HalfUnit(record.M)};
    EquinoctialSet converted;
    converted.p = orbit.p + d(4);
    converted.q = orbit.q + d(5);
    const EquinoctialSet m = EquinoctialUncertainty(values, halfUnits, converted);
    margins(1) = m.a;
    margins(2) = m.h;
    margins(3) = m.k;
    margins(4) = m.p;
    margins(5) = m.q;
    margins(6) = m.lambda + 8.0L * kEps * std::fabs(orbit.lambda);
    for (std::int32_t j = 0; j < record.extraCount; ++j) {
        margins(7 + j) = HalfUnit(record.extra[j]);
    }
}

// A number for the table: up to digits significant digits.
std::string Number(Real x, int digits = 4) {
    if (std::isnan(x)) {
        return "-";
    }
    char text[48];
    const auto result =
        std::to_chars(text, text + sizeof text, static_cast<double>(x), std::chars_format::general, digits);
    return std::string(text, result.ptr);
}

std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

// The table: one line a row, columns padded to their widest text.
std::string Table(const std::vector<CheckRow>& rows, const std::vector<int>& digits) {
    std::vector<std::vector<std::string>> cells = {{"quantity", "expected", "found", "bound", "verdict"}};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const CheckRow& row = rows[r];
        const int d = digits[r];
        const std::string found =
            row.range ? Number(row.foundLow, d) + " to " + Number(row.foundHigh, d) : Number(row.found, d);
        const char* verdict = row.verdict == Verdict::kHolds   ? "holds"
                              : row.verdict == Verdict::kFails ? "FAILS"
                                                               : "not applicable";
        cells.push_back({row.quantity, Number(row.expected, d), found, Number(row.bound, 3), verdict});
    }
    std::vector<std::size_t> widths(5, 0);
    for (const auto& line : cells) {
        for (std::size_t c = 0; c < 5; ++c) {
            widths[c] = std::max(widths[c], line[c].size());
        }
    }
    std::string text;
    for (const auto& line : cells) {
        std::string out;
        for (std::size_t c = 0; c < 5; ++c) {
            out += c + 1 < 5 ? Padded(line[c], widths[c] + 2) : line[c];
        }
        text += out + "\n";
    }
    return text;
}

int Failed(const std::string& text) {
    StandardErrorMessage(text + "\n");
    return kExitNoCloneFile;
}

// Hands each comma-separated cell of text, with its column (from 0), to
// take, in order, until take returns false; returns false then.
template <typename Take>
bool ForEachCell(std::string_view text, Take take) {
    for (std::size_t start = 0, column = 0;; ++column) {
        const std::size_t comma = text.find(',', start);
        if (!take(column, text.substr(start, comma == std::string_view::npos ? comma : comma - start))) {
            return false;
        }
        if (comma == std::string_view::npos) {
            return true;
        }
        start = comma + 1;
    }
}

}  // namespace

bool WeightColumns(std::string_view header, std::size_t& mean, std::size_t& cov) {
    bool haveMean = false;
    bool haveCov = false;
    ForEachCell(header, [&](std::size_t column, std::string_view cell) {
        if (cell == "w_mean") {
            mean = column;
            haveMean = true;
        } else if (cell == "w_cov") {
            cov = column;
            haveCov = true;
        }
        return true;
    });
    return haveMean && haveCov;
}

bool RowWeights(std::string_view row, std::size_t mean, std::size_t cov, Real& wMean, Real& wCov) {
    bool haveMean = false;
    bool haveCov = false;
    const bool formed = ForEachCell(row, [&](std::size_t column, std::string_view cell) {
        if (column != mean && column != cov) {
            return true;
        }
        Real value = 0.0L;
        const char* end = cell.data() + cell.size();
        const auto [stop, error] = std::from_chars(cell.data(), end, value);
        if (cell.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) {
            return false;
        }
        (column == mean ? wMean : wCov) = value;
        (column == mean ? haveMean : haveCov) = true;
        return true;
    });
    return formed && haveMean && haveCov;
}

int RunCheck(const Arguments& arguments) {
    // 1. The orbit, and the sums to check against it.
    const Result<OrbitRead> read = ReadFirstOrbit(arguments.orbitFileName);
    if (!read.failure.empty()) {
        return Failed(read.failure);
    }
    const NominalOrbit& orbit = read.value.orbit;
    const std::int32_t n = orbit.n;
    CloneCheck check;
    if (!CloneCheckStart(n, read.value.covariance, read.value.normal, check)) {
        return Failed("orbclone: the covariance of " + arguments.orbitFileName +
                      " has an eigenvalue below -n eps lambda_max: no covariance to check against");
    }

    // 2. The clone file, and the weights of its companion table.
    Result<CloneFileReader> opened = OpenCloneFile(arguments.name);
    if (!opened.failure.empty()) {
        return Failed(opened.failure);
    }
    CloneFileReader& reader = opened.value;
    const ReadNumber epoch = reader.epoch;
    const std::string companion = CompanionName(arguments.name);
    const Result<CompanionWeights> weights = ReadWeights(companion);
    if (!weights.failure.empty()) {
        return Failed(weights.failure);
    }
    const bool weighted = weights.value.present;
    const std::vector<Real>& wMean = weights.value.mean;
    const std::vector<Real>& wCov = weights.value.cov;

    // 3. Every record, streamed: offsets, margins, code, sums.
    ParamVector d = MakeParamVector(n);
    ParamVector margins = MakeParamVector(n);
    const EquinoctialReference reference = ReferenceOf(
        EquinoctialToKeplerian(orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda));
    CloneRecordRead record;
    std::int64_t k = 0;
    for (;; ++k) {
        const Result<RecordRead> taken = ReadCloneRecord(reader, n, record);
        if (!taken.failure.empty()) {
            return Failed(taken.failure);
        }
        if (taken.value == RecordRead::kEnd) {
            break;
        }
        // The margins are worked out only where they are needed: a code
        // that differs as read, the nominal record, weighted points.
        Offsets(orbit, reference, record, d);
        const bool codeAtOnce = CloneCheckCodeAtOnce(check, d, record.code);
        if (!codeAtOnce || k == 0 || weighted) {
            Margins(orbit, record, d, margins);
        }
        if (!codeAtOnce) {
            CloneCheckCode(check, k, d, margins, record.code);
        }
        if (k == 0) {
            CloneCheckNominal(check, d, margins);
        }
        if (weighted) {
            if (static_cast<std::size_t>(k) < wMean.size()) {
                const auto at = static_cast<std::size_t>(k);
                CloneCheckWeighted(check, d, margins, wMean[at], wCov[at]);
            }
        } else if (k > 0) {
            CloneCheckSample(check, d);
        }
    }

    // 4. The table: the epoch, the records against the weights, the rest.
    std::vector<CheckRow> rows;
    std::vector<int> digits;
    CheckRow epochRow;
    epochRow.quantity = "epoch, Julian Date";
    epochRow.expected = orbit.epoch;
    epochRow.found = -epoch.value;
    epochRow.bound = HalfUnit(epoch) + 8.0L * kEps * std::fabs(orbit.epoch);
    epochRow.verdict = std::fabs(epochRow.found - epochRow.expected) <= epochRow.bound ? Verdict::kHolds
                                                                                      : Verdict::kFails;
    rows.push_back(epochRow);
    digits.push_back(15);
    if (weighted) {
        CheckRow count;
        count.quantity = "records, one per row of " + companion;
        count.expected = static_cast<Real>(wMean.size());
        count.found = static_cast<Real>(k);
        count.bound = 0.0L;
        count.verdict = k == static_cast<std::int64_t>(wMean.size()) ? Verdict::kHolds : Verdict::kFails;
        rows.push_back(count);
        digits.push_back(12);
    }
    for (const CheckRow& row : CloneCheckRows(check, ParameterNames(n))) {
        rows.push_back(row);
        digits.push_back(4);
    }
    StandardOutputWrite(Table(rows, digits));
    for (const CheckRow& row : rows) {
        if (row.verdict == Verdict::kFails) {
            return kExitNoCloneFile;
        }
    }
    return 0;
}
