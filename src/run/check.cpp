// orbclone --check: a clone file read back and compared with its orbit.
#include "run/check.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "clonefile/clone_file_reader.hpp"
#include "common/exit_status.hpp"
#include "common/failure_text.hpp"
#include "common/result.hpp"
#include "elements/equinoctial.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/record_stream.hpp"
#include "run/companion_table.hpp"
#include "run/messages.hpp"
#include "stats/clone_check.hpp"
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
[[nodiscard]] Result<OrbitRead> ReadFirstOrbit(const std::string& path) {
    Result<OrbitRecords> open = OpenOrbitRecords(path);
    if (!open.failure.empty()) {
        return {{}, open.failure};
    }
    std::vector<std::string> lines;
    bool tooLong = false;
    NextOrbitRecord(open.value, lines, tooLong);
    return RefusingFaultyFields(path, ReadOrbitRecord(path, lines, false));
}

// The offsets of a record from the nominal orbit; the reference holds the
// nominal orbit's angles.
void Offsets(const NominalOrbit& orbit, const EquinoctialReference& reference, const CloneRecordRead& record,
             ParamVector& d) {
    const KeplerianSet values = {record.e.value,    record.i.value, record.omega.value,
                                 record.node.value, record.a.value, record.M.value};
    const EquinoctialSet e = KeplerianToEquinoctialNear(values, reference);
    OffsetsFromNominal(e, orbit, d);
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
        // "-" for a row that compares nothing; a row that fails on a value
        // that is not a number shows it.
        const auto shown = [&](Real x, int places) {
            return row.verdict != Verdict::kNotApplicable && std::isnan(x) ? std::string("nan") : Number(x, places);
        };
        const std::string found =
            row.range ? shown(row.foundLow, d) + " to " + shown(row.foundHigh, d) : shown(row.found, d);
        const char* verdict = row.verdict == Verdict::kHolds   ? "holds"
                              : row.verdict == Verdict::kFails ? "FAILS"
                                                               : "not applicable";
        cells.push_back({row.quantity, Number(row.expected, d), found, shown(row.bound, 3), verdict});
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

[[nodiscard]] Result<CheckFound> Stopped(std::string text) {
    return {{}, std::move(text)};
}

// The first value of a record, as read, that is not finite: its name, or
// empty when every one is.
std::string NotFiniteValue(const CloneRecordRead& record) {
    const std::pair<const char*, const ReadNumber*> values[] = {{"e", &record.e},       {"i", &record.i},
                                                                {"omega", &record.omega}, {"node", &record.node},
                                                                {"a", &record.a},       {"M", &record.M}};
    for (const auto& [name, number] : values) {
        if (!std::isfinite(number->value)) {
            return name;
        }
    }
    for (std::int32_t j = 0; j < record.extraCount; ++j) {
        if (!std::isfinite(record.extra[j].value)) {
            return "parameter " + std::to_string(7 + j);
        }
    }
    return "";
}

// The first of n values (1..n) that is not finite, as its name in names;
// empty when every one is.
std::string NotFiniteEntry(const ParamVector& v, const std::vector<std::string>& names) {
    for (std::int32_t i = 1; i <= v.n; ++i) {
        if (!std::isfinite(v(i))) {
            return names[static_cast<std::size_t>(i)];
        }
    }
    return "";
}

// Record k of a clone file, for messages.
std::string RecordName(std::int64_t k, const CloneFileReader& reader) {
    return (k == 0 ? std::string("its nominal record") : "record " + std::to_string(k)) + " (lines " +
           std::to_string(reader.line - 3) + " to " + std::to_string(reader.line) + ")";
}

// The sums of the check begun from the orbit's covariance; the failure
// says why there is no covariance to check against.
[[nodiscard]] Result<> StartCheck(const std::string& orbitFileName, const OrbitRead& read, CloneCheck& check) {
    switch (CloneCheckStart(read.orbit.n, read.covariance, read.normal, check)) {
        case CovarianceFit::kFits:
            break;
        case CovarianceFit::kNotFinite:
            return {{}, "orbclone: the covariance of " + orbitFileName +
                            " holds a value that is not a finite number: no covariance to check against"};
        case CovarianceFit::kNoSpread:
            return {{}, "orbclone: the covariance of " + orbitFileName +
                            " has no eigenvalue above 0: no covariance to check against"};
        case CovarianceFit::kNotSemidefinite:
            return {{}, "orbclone: the covariance of " + orbitFileName +
                            " has an eigenvalue below -n eps lambda_max: no covariance to check against"};
    }
    return {};
}

// Every record of the clone file, streamed into the check: offsets,
// margins, code, sums.  A value that is not finite, as read or carried to
// the offsets, stops the check: no statistic of it could mean anything.
// The value is the records read; the failure the reason the check stops.
[[nodiscard]] Result<std::int64_t> CheckRecords(CloneFileReader& reader, const std::string& cloneFileName,
                                                const std::string& notDrawn, const NominalOrbit& orbit,
                                                const std::vector<std::string>& names, const Companion& companion,
                                                CloneCheck& check) {
    const std::int32_t n = orbit.n;
    const bool weighted = companion.kind == CompanionKind::kSigmaPoints;
    const std::vector<Real>& wMean = companion.mean;
    const std::vector<Real>& wCov = companion.cov;
    const auto stopped = [](std::string text) { return Result<std::int64_t>{0, std::move(text)}; };
    ParamVector d = MakeParamVector(n);
    ParamVector margins = MakeParamVector(n);
    const EquinoctialReference reference = ReferenceOf(
        EquinoctialToKeplerian(orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda));
    CloneRecordRead record;
    std::int64_t k = 0;
    for (;; ++k) {
        const Result<RecordRead> taken = ReadCloneRecord(reader, n, record);
        if (!taken.failure.empty()) {
            return stopped(taken.failure);
        }
        if (taken.value == RecordRead::kEnd) {
            break;
        }
        if (const std::string value = NotFiniteValue(record); !value.empty()) {
            return stopped("orbclone: " + cloneFileName + ": " + RecordName(k, reader) + " holds " + value +
                           " as a value that is not a finite number");
        }
        // The margins are worked out only where they are needed: a code
        // that differs as read, the nominal record, weighted points.
        Offsets(orbit, reference, record, d);
        if (const std::string offset = NotFiniteEntry(d, names); !offset.empty()) {
            return stopped("orbclone: " + cloneFileName + ": " + RecordName(k, reader) +
                           " gives an offset of " + offset + " from the orbit that is not a finite number");
        }
        const bool codeAtOnce = CloneCheckCodeAtOnce(check, d, record.code);
        if (!codeAtOnce || k == 0 || weighted) {
            Margins(orbit, record, d, margins);
            if (const std::string margin = NotFiniteEntry(margins, names); !margin.empty()) {
                return stopped("orbclone: " + cloneFileName + ": " + RecordName(k, reader) +
                               " gives a rounding margin of " + margin + " that is not a finite number");
            }
        }
        if (!codeAtOnce) {
            CloneCheckCode(check, k, d, margins, record.code);
        }
        if (k == 0) {
            CloneCheckNominal(check, d, margins);
            if (check.nominal.verdict == Verdict::kFails) {
                return stopped(notDrawn + "its nominal record is not the orbit's nominal (" +
                               names[static_cast<std::size_t>(check.nominalParameter)] + " off by " +
                               Number(check.nominal.found) + " sigma, where the texts' rounding allows " +
                               Number(check.nominal.bound, 3) + ")");
            }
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

    return {k, {}};
}

// The check's table: the epoch, the records against the weights, the
// rest; the status 1 when a row fails.
CheckFound CheckTable(const CheckRow& epochRow, std::int64_t k, const Companion& companion,
                      const std::string& companionName, const CloneCheck& check,
                      const std::vector<std::string>& names) {
    const bool weighted = companion.kind == CompanionKind::kSigmaPoints;
    const std::vector<Real>& wMean = companion.mean;
    std::vector<CheckRow> rows = {epochRow};
    std::vector<int> digits = {15};
    if (weighted) {
        CheckRow count;
        count.quantity = "records, one per row of " + companionName;
        count.expected = static_cast<Real>(wMean.size());
        count.found = static_cast<Real>(k);
        count.bound = 0.0L;
        count.verdict = k == static_cast<std::int64_t>(wMean.size()) ? Verdict::kHolds : Verdict::kFails;
        rows.push_back(count);
        digits.push_back(12);
    }
    for (const CheckRow& row : CloneCheckRows(check, names)) {
        rows.push_back(row);
        digits.push_back(4);
    }
    CheckFound outcome;
    outcome.table = Table(rows, digits);
    for (const CheckRow& row : rows) {
        if (row.verdict == Verdict::kFails) {
            outcome.status = kExitNoCloneFile;
        }
    }
    return outcome;
}

}  // namespace

Result<CheckFound> CheckCloneFile(const std::string& orbitFileName, const std::string& cloneFileName) {
    // 1. The orbit (its header fields refused as every mode refuses
    //    them), and the sums to check against it.
    const Result<OrbitRead> read = ReadFirstOrbit(orbitFileName);
    if (!read.failure.empty()) {
        return Stopped(read.failure);
    }
    const NominalOrbit& orbit = read.value.orbit;
    const std::vector<std::string> names = ParameterNames(orbit.n);
    CloneCheck check;
    if (Result<> started = StartCheck(orbitFileName, read.value, check); !started.failure.empty()) {
        return Stopped(std::move(started.failure));
    }

    // 2. The clone file, its epoch against the orbit's, and its companion
    //    table.
    Result<CloneFileReader> opened = OpenCloneFile(cloneFileName);
    if (!opened.failure.empty()) {
        return Stopped(opened.failure);
    }
    CloneFileReader& reader = opened.value;
    const std::string notDrawn = "orbclone: " + cloneFileName + " was not drawn from " + orbitFileName + ": ";
    const ReadNumber epoch = reader.epoch;
    CheckRow epochRow;
    epochRow.quantity = "epoch, Julian Date";
    epochRow.expected = orbit.epoch;
    epochRow.found = -epoch.value;
    epochRow.bound = HalfUnit(epoch) + 8.0L * kEps * std::fabs(orbit.epoch);
    epochRow.verdict = std::isfinite(epochRow.found) && std::fabs(epochRow.found - epochRow.expected) <= epochRow.bound
                           ? Verdict::kHolds
                           : Verdict::kFails;
    if (epochRow.verdict == Verdict::kFails) {
        return Stopped(notDrawn + "the clone file's epoch, JD " + Number(epochRow.found, 15) +
                       ", is not the orbit's, JD " + Number(orbit.epoch, 15));
    }
    const std::string companionName = CompanionName(cloneFileName);
    const Result<Companion> companion = ReadCompanion(companionName);
    if (!companion.failure.empty()) {
        return Stopped(companion.failure);
    }

    // 3. Every record, streamed.
    const Result<std::int64_t> records =
        CheckRecords(reader, cloneFileName, notDrawn, orbit, names, companion.value, check);
    if (!records.failure.empty()) {
        return Stopped(records.failure);
    }

    // A file of its epoch line alone holds not even the nominal record:
    // nothing in it can be checked, and a table of rows that do not apply
    // would pass it.
    if (records.value == 0) {
        return Stopped(CannotText("read", cloneFileName, "it holds its epoch line and no record"));
    }

    // 4. The table: the epoch, the records against the weights, the rest.
    return {CheckTable(epochRow, records.value, companion.value, companionName, check, names), {}};
}

int RunCheck(const Arguments& arguments) {
    const Result<CheckFound> outcome = CheckCloneFile(arguments.orbitFileName, arguments.name);
    if (!outcome.failure.empty()) {
        StandardErrorMessage(outcome.failure + "\n");
        return kExitNoCloneFile;
    }
    StandardOutputWrite(outcome.value.table);
    return outcome.value.status;
}
