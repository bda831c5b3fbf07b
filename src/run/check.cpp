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
#include "elements/cartesian.hpp"
#include "elements/element_sets.hpp"
#include "elements/equinoctial.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/record_stream.hpp"
#include "run/block_choice.hpp"
#include "run/companion_table.hpp"
#include "run/messages.hpp"
#include "run/prepare.hpp"
#include "run/table_rows.hpp"
#include "stats/clone_check.hpp"
#include "stats/line_of_variations.hpp"
#include "system/files.hpp"
#include "system/platform.hpp"

namespace {

constexpr Real kEps = std::numeric_limits<Real>::epsilon();

// The fit's six nominal elements, in its set's order.
SixElements NominalFit(const NominalOrbit& orbit) {
    if (orbit.set == ElementSet::kEquinoctial) {
        return {orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda};
    }
    return orbit.fit;
}

// Whether element r (from 0) of a set is an angle, whose offsets are taken
// modulo a turn: lambda; i, the node, omega and, of an ellipse, M.
bool IsTurnAngle(ElementSet set, std::size_t r, const SixElements& nominal) {
    switch (set) {
        case ElementSet::kEquinoctial: return r == 5;
        case ElementSet::kKeplerian: return (r >= 2 && r <= 4) || (r == 5 && nominal[0] > 0.0L);
        case ElementSet::kCometary: return r >= 2 && r <= 4;
        case ElementSet::kCartesian: return false;
    }
    return false;
}

// Where --check finds the offset of a parameter after the six: on the
// clone file's extra-parameter line by its place in the positional
// layout of the equinoctial files, or at the place of its name; in the
// companion table's column; or nowhere (it is then left out of the check).
enum class ExtraFrom { kRecord, kPlace, kCompanion, kNowhere };

// What is read back and how: the input (the clone file, or a table), the
// set of its rows, where each extra parameter comes from, and the
// parameters checked.
struct CheckPlan {
    TableKind table = TableKind::kNone;          // kNone: the clone file
    ElementSet rowSet = ElementSet::kKeplerian;  // the set of the input's rows
    ExtraFrom extraFrom[11] = {};                // by parameter, 7 to n
    bool companionRows = false;                  // the companion read row by row beside the input
    std::vector<std::int32_t> kept = {0};        // from index 1: the orbit's parameter checked there
    bool codes = true;                           // every parameter kept: the distance codes checked
};

/*
 * PlanOf: how an input is read back against an orbit.
 *
 * Given:   orbit      the orbit
 *          table      the input's kind (kNone for the clone file)
 *          companion  whether the companion table is there
 * Returns: the plan.  The clone file holds an equinoctial orbit's extra
 *          offsets in its positional layout and a named one's at their
 *          places, those of no place (0) in the companion; a table holds
 *          none: its extra parameters and its codes are the companion's.
 *          A parameter found nowhere is left out, the check then made on
 *          the marginal covariance of the rest and without the codes.
 */
CheckPlan PlanOf(const NominalOrbit& orbit, TableKind table, bool companion) {
    CheckPlan plan;
    plan.table = table;
    plan.rowSet = table == TableKind::kNone ? ElementSet::kKeplerian : TableSet(table);
    for (std::int32_t i = 1; i <= 6; ++i) {
        plan.kept.push_back(i);
    }
    for (std::int32_t p = 7; p <= orbit.n; ++p) {
        const auto at = static_cast<std::size_t>(p);
        ExtraFrom& from = plan.extraFrom[at];
        if (table == TableKind::kNone && orbit.set == ElementSet::kEquinoctial) {
            from = ExtraFrom::kRecord;
        } else if (table == TableKind::kNone && orbit.extraPlace[at] >= 1 && orbit.extraPlace[at] <= 4) {
            from = ExtraFrom::kPlace;
        } else {
            from = companion ? ExtraFrom::kCompanion : ExtraFrom::kNowhere;
        }
        plan.companionRows = plan.companionRows || from == ExtraFrom::kCompanion;
        if (from != ExtraFrom::kNowhere) {
            plan.kept.push_back(p);
        }
    }
    plan.companionRows = plan.companionRows || (table != TableKind::kNone && companion);
    plan.codes = static_cast<std::int32_t>(plan.kept.size()) == orbit.n + 1 &&
                 (table == TableKind::kNone || companion);
    return plan;
}

// The names of the parameters checked, from index 1.
std::vector<std::string> ParameterNames(const NominalOrbit& orbit, const CheckPlan& plan) {
    static const std::vector<std::string> kNames[] = {{"a", "h", "k", "p", "q", "lambda"},
                                                      {"a", "e", "i", "node", "omega", "M"},
                                                      {"q", "e", "i", "node", "omega", "tp"},
                                                      {"x", "y", "z", "vx", "vy", "vz"}};
    const std::vector<std::string>& six = kNames[static_cast<std::size_t>(orbit.set)];
    std::vector<std::string> names = {""};
    names.insert(names.end(), six.begin(), six.end());
    for (std::size_t j = 7; j < plan.kept.size(); ++j) {
        const auto p = static_cast<std::size_t>(plan.kept[j]);
        names.push_back(orbit.extraName[p].empty() ? "parameter " + std::to_string(p) : orbit.extraName[p]);
    }
    return names;
}

// The rows and columns of m that the plan keeps.
ParamMatrix Kept(const ParamMatrix& m, const CheckPlan& plan) {
    const auto size = static_cast<std::int32_t>(plan.kept.size()) - 1;
    if (size == m.n) {
        return m;
    }
    ParamMatrix kept = MakeParamMatrix(size);
    for (std::int32_t r = 1; r <= size; ++r) {
        for (std::int32_t c = 1; c <= size; ++c) {
            kept(r, c) = m(plan.kept[static_cast<std::size_t>(r)], plan.kept[static_cast<std::size_t>(c)]);
        }
    }
    return kept;
}

// The orbit file's first record (or the record of the designation given),
// read without scratch files; of a file of several blocks, the block given
// or chosen.
[[nodiscard]] Result<OrbitRead> ReadFirstOrbit(const std::string& path, std::string_view block,
                                               std::string_view designation) {
    if (!designation.empty()) {
        return RefusingFaultyFields(path, ChooseBlock(path, ReadNamedOrbitRecord(path, designation, false), block));
    }
    Result<OrbitRecords> open = OpenOrbitRecords(path);
    if (!open.failure.empty()) {
        return {{}, open.failure};
    }
    std::vector<std::string> lines;
    bool tooLong = false;
    NextOrbitRecord(open.value, lines, tooLong);
    return RefusingFaultyFields(path, ChooseBlock(path, ReadOrbitRecord(path, lines, false), block));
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
std::string NotFiniteValue(const CloneRecordRead& record, bool placed) {
    const std::pair<const char*, const ReadNumber*> values[] = {{"e", &record.e},       {"i", &record.i},
                                                                {"omega", &record.omega}, {"node", &record.node},
                                                                {"a", &record.a},       {"M", &record.M}};
    for (const auto& [name, number] : values) {
        if (!std::isfinite(number->value)) {
            return name;
        }
    }
    for (std::int32_t j = 0; j < (placed ? 4 : record.extraCount); ++j) {
        if (!std::isfinite((placed ? record.placed : record.extra)[j].value)) {
            return placed ? "the extra parameter in place " + std::to_string(j + 1)
                          : "parameter " + std::to_string(7 + j);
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

// What --check reads back: the clone file or a table, and the companion
// table's rows beside it when the plan asks for them.
struct CheckInput {
    CheckPlan plan;
    std::string name;
    bool equinoctialRecords = false;  // an equinoctial orbit's clone file, read back as it always was
    CloneFileReader clone;   // the clone file, when plan.table is kNone
    TableRows table;         // else the table
    CompanionRows companion;
};

// One row read back: the clone file's record or the table's row, the
// companion's row, and the six values of the row's set as read (a
// cometary t_p as a Julian Date), the half units of their texts and the
// distance code.
struct RowIn {
    CloneRecordRead record;
    TableRow tableRow;
    CompanionRowRead companionRow;
    SixElements values = {};
    SixElements halfUnits = {};
    std::int32_t code = 0;
};

// Row k of the input, for messages.
std::string RowName(std::int64_t k, const CheckInput& input) {
    if (input.plan.table == TableKind::kNone) {
        return (k == 0 ? std::string("its nominal record") : "record " + std::to_string(k)) + " (lines " +
               std::to_string(input.clone.line - 3) + " to " + std::to_string(input.clone.line) + ")";
    }
    return (k == 0 ? std::string("its nominal row") : "the row of clone " + std::to_string(k)) + " (line " +
           std::to_string(input.table.line) + ")";
}

/*
 * NextRow: row k of the input, and of the companion beside it.
 *
 * Returns: true for a row, false at the end; the failure for a row that
 *          cannot be read, a companion that ends before the input or goes
 *          on after it, or an ObjID that is not the clone's (NAME_k) or not
 *          the input's.
 */
[[nodiscard]] Result<bool> NextRow(CheckInput& input, std::int32_t n, std::int64_t k, RowIn& row) {
    bool more = false;
    std::string objId;
    if (input.plan.table == TableKind::kNone) {
        const Result<RecordRead> taken = ReadCloneRecord(input.clone, n, row.record);
        if (!taken.failure.empty()) {
            return {false, taken.failure};
        }
        more = taken.value == RecordRead::kRecord;
        const CloneRecordRead& r = row.record;
        row.code = r.code;
        if (!input.equinoctialRecords) {
            row.values = {r.a.value, r.e.value, r.i.value, r.node.value, r.omega.value, r.M.value};
            row.halfUnits = {HalfUnit(r.a), HalfUnit(r.e),     HalfUnit(r.i),
                             HalfUnit(r.node), HalfUnit(r.omega), HalfUnit(r.M)};
        }
        if (!input.plan.companionRows) {
            return {more, {}};
        }
    } else {
        Result<bool> taken = NextTableRow(input.table, row.tableRow);
        if (!taken.failure.empty()) {
            return taken;
        }
        more = taken.value;
        row.values = row.tableRow.values;
        for (std::size_t c = 0; c < 6; ++c) {
            row.halfUnits[c] = TableTextMargin(row.values[c]);
        }
        if (input.plan.table == TableKind::kCom) {
            row.values[5] += kMjdZero;
        }
        objId = row.tableRow.objId;
    }
    const std::string clone = "_" + std::to_string(k);
    if (more && input.plan.table != TableKind::kNone && !objId.ends_with(clone)) {
        return {false, "orbclone: " + input.name + ": line " + std::to_string(input.table.line) + " is the row of " +
                           objId + ", where the row of clone " + std::to_string(k) + " (ObjID NAME" + clone +
                           ") stands"};
    }
    if (!input.plan.companionRows) {
        return {more, {}};
    }
    Result<bool> beside = NextCompanionRow(input.companion, row.companionRow);
    if (!beside.failure.empty()) {
        return beside;
    }
    if (beside.value != more) {
        return {false, CannotText("read", input.companion.name,
                                  more ? "it ends before " + input.name + " does, at its clone " + std::to_string(k)
                                       : "it goes on after the last clone of " + input.name)};
    }
    const std::string& besideId = row.companionRow.objId;
    if (more && (objId.empty() ? !besideId.ends_with(clone) : besideId != objId)) {
        return {false, "orbclone: " + input.companion.name + ": line " + std::to_string(input.companion.line) +
                           " is the row of " + besideId + ", where the row of clone " + std::to_string(k) +
                           (objId.empty() ? "" : " (" + objId + ")") + " stands"};
    }
    // A table's codes are the companion's; a clone file holds its own.
    if (input.plan.table != TableKind::kNone) {
        row.code = row.companionRow.code;
    }
    return {more, {}};
}

// The first value of a row, as read, that is not finite: its name, or
// empty when every one is.
std::string NotFiniteRowValue(const CheckInput& input, const NominalOrbit& orbit, const RowIn& row) {
    if (input.plan.table == TableKind::kNone) {
        if (std::string value = NotFiniteValue(row.record, orbit.set != ElementSet::kEquinoctial); !value.empty()) {
            return value;
        }
    } else {
        static const char* const kColumns[2][6] = {{"x", "y", "z", "xdot", "ydot", "zdot"},
                                                   {"q", "e", "inc", "node", "argPeri", "t_p"}};
        for (std::size_t c = 0; c < 6; ++c) {
            if (!std::isfinite(row.values[c])) {
                return kColumns[input.plan.table == TableKind::kCart ? 0 : 1][c];
            }
        }
        if (!std::isfinite(row.tableRow.epochMjd)) {
            return "the epoch";
        }
    }
    for (std::int32_t p = 7; input.plan.companionRows && p <= orbit.n; ++p) {
        if (!std::isfinite(row.companionRow.extra[p - 7])) {
            return "parameter " + std::to_string(p) + " of the companion table";
        }
    }
    return "";
}

// The six elements of a row in the fit's set: the row's own when the sets
// are one, else through the state.
SixElements FittedOf(const NominalOrbit& orbit, const CheckPlan& plan, const SixElements& values) {
    if (plan.rowSet == orbit.set) {
        return values;
    }
    return ElementsOfState(orbit.set, StateOfElements(plan.rowSet, values, orbit.epoch, kSunGM), orbit.epoch,
                           kSunGM);
}

// The offset of each extra parameter checked (places 7 on of the plan).
void ExtraOffsets(const NominalOrbit& orbit, const CheckPlan& plan, const RowIn& row, ParamVector& d) {
    for (std::size_t j = 7; j < plan.kept.size(); ++j) {
        const auto p = static_cast<std::size_t>(plan.kept[j]);
        const auto at = static_cast<std::int32_t>(j);
        switch (plan.extraFrom[p]) {
            case ExtraFrom::kRecord: d(at) = row.record.extra[p - 7].value; break;
            case ExtraFrom::kPlace: d(at) = row.record.placed[orbit.extraPlace[p] - 1].value; break;
            case ExtraFrom::kCompanion: d(at) = row.companionRow.extra[p - 7] - orbit.extraNominal[p]; break;
            case ExtraFrom::kNowhere: break;
        }
    }
}

// How far each extra parameter's offset may be off.
void ExtraMargins(const NominalOrbit& orbit, const CheckPlan& plan, const RowIn& row, ParamVector& margins) {
    for (std::size_t j = 7; j < plan.kept.size(); ++j) {
        const auto p = static_cast<std::size_t>(plan.kept[j]);
        const auto at = static_cast<std::int32_t>(j);
        switch (plan.extraFrom[p]) {
            case ExtraFrom::kRecord: margins(at) = HalfUnit(row.record.extra[p - 7]); break;
            case ExtraFrom::kPlace: margins(at) = HalfUnit(row.record.placed[orbit.extraPlace[p] - 1]); break;
            case ExtraFrom::kCompanion:
                margins(at) = TableTextMargin(row.companionRow.extra[p - 7]) +
                              8.0L * kEps * std::fabs(orbit.extraNominal[p]);
                break;
            case ExtraFrom::kNowhere: break;
        }
    }
}

// The offsets of a row from the nominal orbit in the fit's set: the
// equinoctial orbit's clone file as it has always been read, every other
// pairing through FittedOf.
void RowOffsets(const NominalOrbit& orbit, const CheckPlan& plan, const EquinoctialReference& reference,
                const RowIn& row, ParamVector& d) {
    if (orbit.set == ElementSet::kEquinoctial && plan.table == TableKind::kNone) {
        Offsets(orbit, reference, row.record, d);
        return;
    }
    const SixElements nominal = NominalFit(orbit);
    const SixElements fitted = FittedOf(orbit, plan, row.values);
    for (std::size_t r = 0; r < 6; ++r) {
        const Real offset = fitted[r] - nominal[r];
        d(static_cast<std::int32_t>(r + 1)) = IsTurnAngle(orbit.set, r, nominal) ? HalfTurnDegrees(offset) : offset;
    }
    ExtraOffsets(orbit, plan, row, d);
}

/*
 * RowMargins: how far the offsets of a row may be off.
 *
 * Notes:  the texts' half units carried through the conversion to first
 *         order, |J| h with J = ElementJacobian from the row's set to the
 *         fit's (the identity when they are one), and 64 eps of each
 *         element's size (and of a turn for an angle) for the roundings
 *         of the conversions; the equinoctial orbit's clone file by
 *         EquinoctialUncertainty, as it has always been.
 */
void RowMargins(const NominalOrbit& orbit, const CheckPlan& plan, const RowIn& row, const ParamVector& d,
                ParamVector& margins) {
    if (orbit.set == ElementSet::kEquinoctial && plan.table == TableKind::kNone) {
        Margins(orbit, row.record, d, margins);
        return;
    }
    const SixElements nominal = NominalFit(orbit);
    const bool same = plan.rowSet == orbit.set;
    const SixBySix J = same ? SixBySix{} : ElementJacobian(plan.rowSet, orbit.set, row.values, orbit.epoch, kSunGM);
    for (std::size_t r = 0; r < 6; ++r) {
        Real margin = 0.0L;
        if (same) {
            margin = row.halfUnits[r];
        } else {
            for (std::size_t c = 0; c < 6; ++c) {
                margin += std::fabs(J[r][c]) * row.halfUnits[c];
            }
        }
        const Real size = std::fabs(nominal[r]) + std::fabs(nominal[r] + d(static_cast<std::int32_t>(r + 1)));
        margin += 64.0L * kEps * (size + (IsTurnAngle(orbit.set, r, nominal) ? 360.0L : 0.0L));
        margins(static_cast<std::int32_t>(r + 1)) = margin;
    }
    ExtraMargins(orbit, plan, row, margins);
}

// The sums of the check begun from the orbit's covariance (the plan's
// parameters of it); the failure says why there is no covariance to check
// against.
[[nodiscard]] Result<> StartCheck(const std::string& orbitFileName, const OrbitRead& read, const CheckPlan& plan,
                                  CloneCheck& check) {
    const ParamMatrix covariance = Kept(read.covariance, plan);
    switch (CloneCheckStart(covariance.n, covariance, Kept(read.normal, plan), check)) {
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

// The epoch row of a table: row k's epoch, an MJD, against the orbit's.
CheckRow TableEpochRow(const NominalOrbit& orbit, Real epochMjd) {
    CheckRow row;
    row.quantity = "epoch, Julian Date";
    row.expected = orbit.epoch;
    row.found = epochMjd + kMjdZero;
    row.bound = TableTextMargin(epochMjd) + 8.0L * kEps * std::fabs(orbit.epoch);
    row.verdict = std::isfinite(row.found) && std::fabs(row.found - row.expected) <= row.bound ? Verdict::kHolds
                                                                                               : Verdict::kFails;
    return row;
}

// What the check of the line of variations and of a widened cloud sums
// besides the clone check's own sums.
struct LineSums {
    std::int32_t n = 0;            // the orbit's parameters (the weights are of all of them)
    const LovLine* lov = nullptr;  // the line's points: the line they lie on
    ParamVector line;              // one sigma along it, of the parameters checked
    CloneCheck* wide = nullptr;    // a widened cloud: the check against K^2 C
    Real widen = 0.0L;
    Real worstOffLine = 0.0L;      // the largest offset off the line, in margins
    Real worstWeight = 0.0L;       // the largest weight off its formula, in its text's rounding
    std::int64_t worstRecord = -1;
    std::int64_t clones = 0;       // records 1..N summed
    Real weights = 0.0L;           // sum of w
    ParamVector mean;              // sum of w d
    ParamMatrix products;          // sum of w d d^T
};

// Record k >= 1 of the line or of a widened cloud into sums.
void SumLineRecord(LineSums& sums, const Companion& companion, std::int64_t k, const ParamVector& d,
                   const ParamVector& margins) {
    const std::int32_t m = d.n;
    if (static_cast<std::size_t>(k) >= companion.weight.size()) {
        return;  // the count's row tells
    }
    const auto at = static_cast<std::size_t>(k);
    const Real w = companion.weight[at];
    if (sums.lov != nullptr) {
        // On the line at its sigma, within the texts' rounding: twice the
        // clone file's margins (they carry the texts' half units to first
        // order; the conversions back add a few eps), and sigma's 17-digit
        // text.  A point off the line is off by a good part of a sigma.
        const Real sigma = companion.sigmaLov[at];
        for (std::int32_t i = 1; i <= m; ++i) {
            const Real onLine = sigma * sums.line(i);
            const Real allowed = 2.0L * margins(i) + 0x1p-50L * std::fabs(onLine) + 1e-300L;
            const Real off = std::fabs(d(i) - onLine) / allowed;
            if (!(off <= sums.worstOffLine)) {
                sums.worstOffLine = off;
                sums.worstRecord = k;
            }
        }
    } else {
        CloneCheckSample(*sums.wide, d);
        // The weight from d2's 17-digit text: d2's rounding, 2^-53 of it,
        // moves the weight by d2 (1 - 1/K^2) / 2 of that, relative.
        const Real d2 = companion.d2[at], K = sums.widen;
        const Real expected = WidenedWeight(sums.n, d2, K);
        const Real reach = 0x1p-50L * (1.0L + 0.5L * d2 * (1.0L - 1.0L / (K * K)));
        const Real off = std::fabs(w - expected) / (reach * std::fmax(w, expected) + 1e-300L);
        sums.worstWeight = std::fmax(sums.worstWeight, std::isnan(off) ? INFINITY : off);
        for (std::int32_t i = 1; i <= m; ++i) {
            sums.mean(i) += w * d(i);
            for (std::int32_t j = 1; j <= m; ++j) {
                sums.products(i, j) += w * d(i) * d(j);
            }
        }
    }
    sums.weights += w;
    ++sums.clones;
}

// Every row of the input, streamed into the check: offsets, margins,
// code, sums.  A value that is not finite, as read or carried to the
// offsets, stops the check: no statistic of it could mean anything; so
// does a table's row whose epoch is not the orbit's.  The value is the
// rows read; the failure the reason the check stops.
[[nodiscard]] Result<std::int64_t> CheckRecords(CheckInput& input, const std::string& notDrawn,
                                                const NominalOrbit& orbit, const std::vector<std::string>& names,
                                                const Companion& companion, CloneCheck& check, LineSums& sums) {
    const CheckPlan& plan = input.plan;
    const std::int32_t m = check.n;
    const bool weighted = companion.kind == CompanionKind::kSigmaPoints;
    const bool line = companion.kind == CompanionKind::kLov || companion.kind == CompanionKind::kWidened;
    const std::vector<Real>& wMean = companion.mean;
    const std::vector<Real>& wCov = companion.cov;
    const auto stopped = [](std::string text) { return Result<std::int64_t>{0, std::move(text)}; };
    const std::string at = "orbclone: " + input.name + ": ";
    ParamVector d = MakeParamVector(m);
    ParamVector margins = MakeParamVector(m);
    const EquinoctialReference reference =
        orbit.set == ElementSet::kEquinoctial
            ? ReferenceOf(EquinoctialToKeplerian(orbit.a, orbit.h, orbit.k, orbit.p, orbit.q, orbit.lambda))
            : EquinoctialReference{};
    RowIn row;
    std::int64_t k = 0;
    for (;; ++k) {
        const Result<bool> taken = NextRow(input, orbit.n, k, row);
        if (!taken.failure.empty()) {
            return stopped(taken.failure);
        }
        if (!taken.value) {
            break;
        }
        if (const std::string value = NotFiniteRowValue(input, orbit, row); !value.empty()) {
            return stopped(at + RowName(k, input) + " holds " + value + " as a value that is not a finite number");
        }
        if (plan.table != TableKind::kNone) {
            if (const CheckRow epoch = TableEpochRow(orbit, row.tableRow.epochMjd); epoch.verdict == Verdict::kFails) {
                return stopped(notDrawn + RowName(k, input) + " has the epoch JD " + Number(epoch.found, 15) +
                               ", not the orbit's, JD " + Number(orbit.epoch, 15));
            }
        }
        // The margins are worked out only where they are needed: a code
        // that differs as read, the nominal record, weighted points.
        RowOffsets(orbit, plan, reference, row, d);
        if (const std::string offset = NotFiniteEntry(d, names); !offset.empty()) {
            return stopped(at + RowName(k, input) + " gives an offset of " + offset +
                           " from the orbit that is not a finite number");
        }
        const bool codeAtOnce = !plan.codes || CloneCheckCodeAtOnce(check, d, row.code);
        if (!codeAtOnce || k == 0 || weighted || line) {
            RowMargins(orbit, plan, row, d, margins);
            if (const std::string margin = NotFiniteEntry(margins, names); !margin.empty()) {
                return stopped(at + RowName(k, input) + " gives a rounding margin of " + margin +
                               " that is not a finite number");
            }
        }
        if (!codeAtOnce) {
            CloneCheckCode(check, k, d, margins, row.code);
        }
        if (k == 0) {
            CloneCheckNominal(check, d, margins);
            if (check.nominal.verdict == Verdict::kFails) {
                const std::string what = plan.table == TableKind::kNone ? "record" : "row";
                return stopped(notDrawn + "its nominal " + what + " is not the orbit's nominal (" +
                               names[static_cast<std::size_t>(check.nominalParameter)] + " off by " +
                               Number(check.nominal.found) + " sigma, where the texts' rounding allows " +
                               Number(check.nominal.bound, 3) + ")");
            }
        }
        if (line) {
            if (k > 0) {
                SumLineRecord(sums, companion, k, d, margins);
            }
        } else if (weighted) {
            if (static_cast<std::size_t>(k) < wMean.size()) {
                const auto place = static_cast<std::size_t>(k);
                CloneCheckWeighted(check, d, margins, wMean[place], wCov[place]);
            }
        } else if (k > 0) {
            CloneCheckSample(check, d);
        }
    }

    return {k, {}};
}

CheckRow LineRow(std::string quantity, Real expected, Real found, Real bound) {
    CheckRow row;
    row.quantity = std::move(quantity);
    row.expected = expected;
    row.found = found;
    row.bound = bound;
    row.verdict = std::isfinite(found) && std::isfinite(bound) && std::fabs(found - expected) <= bound
                      ? Verdict::kHolds
                      : Verdict::kFails;
    return row;
}

// The rows of the line of variations: its points on the line, their
// sigmas of equal probability, their weights.
void LovRows(const LineSums& sums, const Companion& companion, std::vector<CheckRow>& rows) {
    rows.push_back(LineRow("LOV points off the line at their sigma_lov, in twice the rounding margins" +
                               (sums.worstRecord > 0 ? " (the worst: record " + std::to_string(sums.worstRecord) + ")"
                                                     : std::string()),
                           0.0L, sums.worstOffLine, 1.0L));
    // Phi of consecutive sigmas differ by one share, each text's rounding
    // moving Phi by phi(sigma) 2^-52 |sigma| at most.
    const std::vector<Real>& sigma = companion.sigmaLov;
    Real worst = 0.0L;
    if (sigma.size() > 2) {
        const Real share = (NormalCdf(sigma.back()) - NormalCdf(sigma[1])) / static_cast<Real>(sigma.size() - 2);
        for (std::size_t j = 2; j < sigma.size(); ++j) {
            worst = std::fmax(worst, std::fabs(NormalCdf(sigma[j]) - NormalCdf(sigma[j - 1]) - share));
        }
    }
    rows.push_back(LineRow("LOV Phi(sigma_lov) steps, largest departure from equal", 0.0L, worst, 1e-15L));
    rows.push_back(LineRow("LOV sum of the weights", 1.0L, sums.weights,
                           static_cast<Real>(sums.clones + 1) * 0x1p-51L));
}

// The rows of a widened cloud against C: the mean weight, the weighted
// mean and covariance within 5 of their standard errors, the weights
// against their formula.
void WidenedRows(const LineSums& sums, const CloneCheck& check, std::vector<CheckRow>& rows) {
    const std::int32_t n = sums.n;
    const Real N = static_cast<Real>(sums.clones);
    const Real K = sums.widen;
    rows.push_back(LineRow("widened: weights against K^n exp(-d2 (1 - 1/K^2) / 2), in their texts' rounding", 0.0L,
                           sums.worstWeight, 1.0L));
    if (sums.clones < 2) {
        return;
    }
    rows.push_back(LineRow("widened: mean weight", 1.0L, sums.weights / N, 5.0L * std::sqrt(WidenedWeightSpread(n, K) / N)));
    Real mean = 0.0L, cov = 0.0L;
    for (std::int32_t i = 1; i <= check.n; ++i) {
        const Real m = sums.mean(i) / sums.weights;
        mean = std::fmax(mean, std::fabs(m) / std::sqrt(WidenedMeanSpread(n, K, check.covariance(i, i)) / N));
        for (std::int32_t j = 1; j <= i; ++j) {
            const Real c = sums.products(i, j) / sums.weights;
            const Real spread = WidenedCovarianceSpread(n, K, check.covariance(i, i), check.covariance(j, j),
                                                        check.covariance(i, j));
            cov = std::fmax(cov, std::fabs(c - check.covariance(i, j)) / std::sqrt(spread / N));
        }
    }
    rows.push_back(LineRow("widened: weighted mean against the orbit's, largest |mean| in standard errors", 0.0L, mean,
                           5.0L));
    rows.push_back(LineRow("widened: weighted covariance against C, largest |found - C| in standard errors", 0.0L, cov,
                           5.0L));
}

// The check's table: the epoch, the records against the weights, the
// rest; the status 1 when a row fails.
CheckFound CheckTable(const CheckRow& epochRow, std::int64_t k, const Companion& companion,
                      const std::string& companionName, const CloneCheck& check,
                      const std::vector<std::string>& names, bool codes, const LineSums& sums) {
    const bool weighted = companion.kind == CompanionKind::kSigmaPoints;
    const bool lov = companion.kind == CompanionKind::kLov;
    const bool widened = companion.kind == CompanionKind::kWidened;
    const std::size_t rowsRead = weighted ? companion.mean.size() : companion.weight.size();
    std::vector<CheckRow> rows = {epochRow};
    std::vector<int> digits = {15};
    if (weighted || lov || widened) {
        CheckRow count;
        count.quantity = "records, one per row of " + companionName;
        count.expected = static_cast<Real>(rowsRead);
        count.found = static_cast<Real>(k);
        count.bound = 0.0L;
        count.verdict = k == static_cast<std::int64_t>(rowsRead) ? Verdict::kHolds : Verdict::kFails;
        rows.push_back(count);
        digits.push_back(12);
    }
    std::vector<CheckRow> checked = CloneCheckRows(check, names);
    for (CheckRow& row : checked) {
        if (!codes && row.quantity.starts_with("distance codes")) {
            // The codes are d^T N d of every parameter: without them all
            // there is nothing to compare.
            row.quantity = "distance codes (not held without every parameter)";
            row.expected = row.found = row.bound = std::numeric_limits<Real>::quiet_NaN();
            row.verdict = Verdict::kNotApplicable;
        }
    }
    std::vector<CheckRow> own;
    if (lov) {
        // The nominal record, the line's rows, the codes: no Monte Carlo law.
        own = {checked.front()};
        LovRows(sums, companion, own);
        own.push_back(checked.back());
    } else if (widened) {
        // The Monte Carlo rows against K^2 C, then the weighted ones
        // against C.
        own = {checked.front()};
        const std::vector<CheckRow> wide = CloneCheckRows(*sums.wide, names);
        for (std::size_t r = 1; r + 1 < wide.size(); ++r) {
            own.push_back(wide[r]);
            own.back().quantity += " (K^2 C)";
        }
        WidenedRows(sums, check, own);
        own.push_back(checked.back());
    } else {
        own = checked;
    }
    for (const CheckRow& row : own) {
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

Result<CheckFound> CheckCloneFile(const std::string& orbitFileName, const std::string& cloneFileName,
                                  std::string_view block, std::string_view designation) {
    // The orbit, its header fields refused as every mode refuses them.
    const Result<OrbitRead> read = ReadFirstOrbit(orbitFileName, block, designation);
    if (!read.failure.empty()) {
        return Stopped(read.failure);
    }
    return CheckAgainstOrbit(read.value, orbitFileName, cloneFileName);
}

Result<CheckFound> CheckAgainstOrbit(const OrbitRead& read, const std::string& orbitFileName,
                                     const std::string& cloneFileName) {
    // 1. What the input is: a table by its header, else a clone file; the
    //    sums to check it against the orbit.
    const NominalOrbit& orbit = read.orbit;
    Result<TableRows> table = OpenTableRows(cloneFileName);
    if (!table.failure.empty()) {
        return Stopped(table.failure);
    }
    const TableKind kind = table.value.kind;
    if (kind == TableKind::kNone && orbit.set != ElementSet::kEquinoctial && !IsEllipse(orbit.set, orbit.fit)) {
        return Stopped("orbclone: the orbit of " + orbitFileName +
                       " is not an ellipse: no clone file holds its clones (--format com,cart writes the tables "
                       "that do; check those)");
    }
    const std::string companionName = CompanionName(cloneFileName);
    CheckInput input;
    input.name = cloneFileName;
    input.plan = PlanOf(orbit, kind, FileExists(companionName));
    input.equinoctialRecords = kind == TableKind::kNone && orbit.set == ElementSet::kEquinoctial;
    const std::vector<std::string> names = ParameterNames(orbit, input.plan);
    CloneCheck check;
    if (Result<> started = StartCheck(orbitFileName, read, input.plan, check); !started.failure.empty()) {
        return Stopped(std::move(started.failure));
    }

    // 2. The input, the clone file's epoch against the orbit's (a table's
    //    with each row), and the companion table.
    const std::string notDrawn = "orbclone: " + cloneFileName + " was not drawn from " + orbitFileName + ": ";
    CheckRow epochRow;
    if (kind == TableKind::kNone) {
        Result<CloneFileReader> opened = OpenCloneFile(cloneFileName);
        if (!opened.failure.empty()) {
            return Stopped(opened.failure);
        }
        input.clone = std::move(opened.value);
        input.clone.placedExtras = orbit.set != ElementSet::kEquinoctial;
        const ReadNumber epoch = input.clone.epoch;
        epochRow.quantity = "epoch, Julian Date";
        epochRow.expected = orbit.epoch;
        epochRow.found = -epoch.value;
        epochRow.bound = HalfUnit(epoch) + 8.0L * kEps * std::fabs(orbit.epoch);
        epochRow.verdict =
            std::isfinite(epochRow.found) && std::fabs(epochRow.found - epochRow.expected) <= epochRow.bound
                ? Verdict::kHolds
                : Verdict::kFails;
        if (epochRow.verdict == Verdict::kFails) {
            return Stopped(notDrawn + "the clone file's epoch, JD " + Number(epochRow.found, 15) +
                           ", is not the orbit's, JD " + Number(orbit.epoch, 15));
        }
    } else {
        input.table = std::move(table.value);
    }
    const Result<Companion> companion = ReadCompanion(companionName);
    if (!companion.failure.empty()) {
        return Stopped(companion.failure);
    }
    if (input.plan.companionRows) {
        Result<CompanionRows> rows = OpenCompanionRows(companionName, orbit.n - 6);
        if (!rows.failure.empty()) {
            return Stopped(rows.failure);
        }
        input.companion = std::move(rows.value);
    }

    // The line of variations the points should lie on (of the parameters
    // checked), or the check of a widened cloud against K^2 C (its normal
    // matrix N / K^2).
    LineSums sums;
    sums.n = orbit.n;
    sums.mean = MakeParamVector(check.n);
    sums.products = MakeParamMatrix(check.n);
    sums.line = MakeParamVector(check.n);
    LovLine lov;
    CloneCheck wide;
    if (companion.value.kind == CompanionKind::kLov) {
        lov = LineOfVariations(orbit.n, read.covariance, LovScaling(orbit.set, FitElements(orbit), orbit.n, kGaussK));
        if (!lov.found) {
            return Stopped("orbclone: the covariance of " + orbitFileName +
                           " has no line of variations to check the points against");
        }
        for (std::int32_t i = 1; i <= check.n; ++i) {
            sums.line(i) = lov.direction(input.plan.kept[static_cast<std::size_t>(i)]);
        }
        sums.lov = &lov;
    } else if (companion.value.kind == CompanionKind::kWidened) {
        const Real K = companion.value.widen;
        ParamMatrix covariance = check.covariance;
        ParamMatrix normal = check.normal;
        for (std::int32_t r = 1; r <= check.n; ++r) {
            for (std::int32_t c = 1; c <= check.n; ++c) {
                covariance(r, c) *= K * K;
                normal(r, c) /= K * K;
            }
        }
        if (!(K >= 1.0L) || CloneCheckStart(check.n, covariance, normal, wide) != CovarianceFit::kFits) {
            return Stopped(CannotText("read", companionName, "its widen column holds no K of 1 or more"));
        }
        sums.wide = &wide;
        sums.widen = K;
    }

    // 3. Every record, streamed.
    const Result<std::int64_t> records = CheckRecords(input, notDrawn, orbit, names, companion.value, check, sums);
    if (!records.failure.empty()) {
        return Stopped(records.failure);
    }

    // A file of its epoch line (or header) alone holds not even the
    // nominal record: nothing in it can be checked, and a table of rows
    // that do not apply would pass it.
    if (records.value == 0) {
        return Stopped(CannotText("read", cloneFileName,
                                  kind == TableKind::kNone ? "it holds its epoch line and no record"
                                                           : "it holds its header line and no row"));
    }
    if (kind != TableKind::kNone) {
        // Every row's epoch held (CheckRecords stops at one that does
        // not); the row shows the orbit's.
        epochRow = TableEpochRow(orbit, orbit.epoch - kMjdZero);
    }

    // 4. The table: the epoch, the records against the weights, the rest.
    return {CheckTable(epochRow, records.value, companion.value, companionName, check, names, input.plan.codes, sums),
            {}};
}

int RunCheck(const Arguments& arguments) {
    const Result<CheckFound> outcome =
        CheckCloneFile(arguments.orbitFileName, arguments.name, arguments.block, arguments.record);
    if (!outcome.failure.empty()) {
        StandardErrorMessage(outcome.failure + "\n");
        return kExitNoCloneFile;
    }
    StandardOutputWrite(outcome.value.table);
    return outcome.value.status;
}
