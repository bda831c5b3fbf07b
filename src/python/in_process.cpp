// The pipeline run inside another program: read, prepare, seed and clone
// as a run from the command line, into the caller's memory.
#include "python/in_process.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>
#include <utility>

#include "clonefile/clone_file.hpp"
#include "common/escaped_text.hpp"
#include "common/failure_text.hpp"
#include "common/x87_control.hpp"
#include "elements/cartesian.hpp"
#include "elements/element_sets.hpp"
#include "orbitfile/orbit_file.hpp"
#include "orbitfile/orbit_layout.hpp"
#include "orbitfile/record_stream.hpp"
#include "run/clone_loop.hpp"
#include "run/clone_step.hpp"
#include "run/tables.hpp"
#include "stats/sigma_points.hpp"
#include "system/files.hpp"

namespace {

void Put(unsigned char* row, std::size_t offset, Real value) {
    const double rounded = static_cast<double>(value);
    std::memcpy(row + offset, &rounded, sizeof rounded);
}

// The six values of a clone in the form asked, as the tables compute
// them: an equinoctial fit's as they always have been, any other fit's
// from its own elements.
SixElements FormValues(CloneForm form, const NominalOrbit& orbit, Real epochMjd, const CloneValues& clone) {
    const bool equinoctial = orbit.set == ElementSet::kEquinoctial;
    switch (form) {
        case CloneForm::kKeplerian: {
            const KeplerianSet& e = clone.elements;
            return {e.a, e.e, e.i, Degrees0To360(e.node), Degrees0To360(e.omega), Degrees0To360(e.M)};
        }
        case CloneForm::kCartesian: {
            const StateVector s = equinoctial ? EquinoctialToState(clone.equinoctial, kSunGM)
                                              : StateOfElements(orbit.set, clone.fit, orbit.epoch, kSunGM);
            return {s.x, s.y, s.z, s.xdot, s.ydot, s.zdot};
        }
        case CloneForm::kCometary: {
            CometarySet c;
            if (equinoctial) {
                c = KeplerianToCometary(clone.elements, epochMjd, kSunGM);
            } else {
                c = CometaryOf(orbit.set, clone.fit, orbit.epoch, kSunGM);
                c.tPeri -= kMjdZero;
            }
            return {c.q, c.e, c.i, c.node, c.argPeri, c.tPeri};
        }
        case CloneForm::kFit: break;
    }
    if (!equinoctial) {
        return clone.fit;
    }
    const EquinoctialSet& q = clone.equinoctial;
    return {q.a, q.h, q.k, q.p, q.q, q.lambda};
}

// The ObjID of row k: the prefix and k's digits, zero-filled to the width.
void PutObjectId(unsigned char* field, std::size_t width, const std::u32string& prefix, std::int64_t k) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, k).ptr;
    char32_t id[kLongestObjectId] = {};
    std::size_t used = 0;
    for (const char32_t c : prefix) {
        id[used++] = c;
    }
    for (const char* c = digits; c != end; ++c) {
        id[used++] = static_cast<char32_t>(*c);
    }
    std::memcpy(field, id, width * sizeof(char32_t));
}

}  // namespace

Result<OrbitRead> ReadInProcess(const std::string& path, const std::string& record) {
    return record.empty() ? ReadOrbitFile(path, false) : ReadNamedOrbitRecord(path, record, false);
}

Result<InProcessOrbit> PrepareInProcess(const InProcessRequest& request) {
    InProcessOrbit orbit;
    Result<OrbitRead> read = ReadInProcess(request.path, request.record);
    orbit.origin = read.value.origin;
    OutputFormats formats;
    formats.krn = request.krn;
    const PrepareRules rules{.sampling = request.sampling, .count = request.count, .commandLine = true};
    // Arrays hold any orbit, hyperbolas too; the clone file's check of
    // ellipses is asked for write_krn alone (request.krn), in the
    // program's words, and WriteCloneFileInProcess checks again.
    const RoomPlan room{.kind = RoomKind::kNothing, .name = {}, .formats = formats, .designation = {},
                        .tables = nullptr};
    Result<PreparedOrbit> prepared = PrepareOrbit(request.path, std::move(read), rules, room);
    orbit.prepared = std::move(prepared.value);
    std::string failure = std::move(prepared.failure);
    // The reader's failures and the orbit's name the file; the checks
    // after them are named after the file, as catalogue mode names them
    // after the record.
    const PrepareStep refused = orbit.prepared.refused;
    if (!failure.empty() && refused != PrepareStep::kRead && refused != PrepareStep::kFields &&
        refused != PrepareStep::kOrbit && refused != PrepareStep::kEllipse) {
        failure = EscapedText(request.path) + ": " + failure;
        if (!orbit.prepared.hint.empty()) {
            failure += "; " + orbit.prepared.hint;
        }
    }
    // Every clone an orbit (and an ellipse for the clone file), as a run
    // from the command line checks before it writes.
    if (failure.empty()) {
        Generator generator{};
        ClockReading reading;
        const Seeding seeding{.kind = SeedKind::kNumber, .reading = {}, .number = request.seed};
        SeedGenerator(generator, seeding, orbit.prepared.orbit.designation,
                      request.sampling.method != Method::kSigma && orbit.prepared.count > 0, reading);
        if (const std::string refusal = ClonesRefusal(orbit.prepared, request.sampling, generator, request.krn);
            !refusal.empty()) {
            failure = EscapedText(request.path) + ": " + refusal;
        }
    }
    return {std::move(orbit), std::move(failure)};
}

namespace {

// Rows [first, end) of SampleInto, from g at clone first.
void SampleRows(const InProcessOrbit& orbit, const InProcessRequest& request, CloneForm form,
                const std::u32string& idPrefix, const RowLayout& layout, std::int64_t first, std::int64_t end,
                Generator g) {
    const PreparedOrbit& prepared = orbit.prepared;
    const NominalOrbit& nominal = prepared.orbit;
    const std::int32_t n = nominal.n;
    const bool sigma = request.sampling.method == Method::kSigma;
    const SigmaWeights weights = sigma ? SigmaPointWeights(n, request.sampling.sigma) : SigmaWeights{};
    const Real epochMjd = nominal.epoch - kMjdZero;
    const ElementForms forms =
        form == CloneForm::kKeplerian || form == CloneForm::kCometary ? ElementForms::kWithKeplerian
                                                                      : ElementForms::kEquinoctial;
    ParamVector z = MakeParamVector(n);
    ParamVector d = MakeParamVector(n);
    for (std::int64_t k = first; k < end; ++k) {
        const CloneValues clone = sigma ? SigmaStep(k, nominal, prepared.factor, weights.scale, prepared.normal, forms, d)
                                        : CloneStep(g, k, nominal, prepared.factor, prepared.normal, forms, z, d);
        unsigned char* const row = layout.base + static_cast<std::size_t>(k) * layout.stride;
        if (layout.idWidth > 0) {
            PutObjectId(row + layout.idOffset, layout.idWidth, idPrefix, k);
        }
        const SixElements values = FormValues(form, nominal, epochMjd, clone);
        for (std::size_t i = 0; i < 6; ++i) {
            Put(row, layout.elements[i], values[i]);
        }
        Put(row, layout.H, nominal.H);
        Put(row, layout.d2, clone.d2);
        std::memcpy(row + layout.code, &clone.code, sizeof clone.code);
        for (std::int32_t p = 7; p <= n; ++p) {
            Put(row, layout.extras[static_cast<std::size_t>(p - 7)],
                nominal.extraNominal[static_cast<std::size_t>(p)] + d(p));
        }
        if (sigma) {
            Put(row, layout.weights[0], k == 0 ? weights.meanCentre : weights.other);
            Put(row, layout.weights[1], k == 0 ? weights.covCentre : weights.other);
        }
    }
}

// Below this many rows a thread of its own costs more than it saves.
constexpr std::int64_t kRowsPerThread = 4096;

}  // namespace

void SampleInto(const InProcessOrbit& orbit, const InProcessRequest& request, CloneForm form,
                const std::u32string& idPrefix, const RowLayout& layout, int threads) {
    const PreparedOrbit& prepared = orbit.prepared;
    const bool draws = request.sampling.method != Method::kSigma && prepared.count > 0;
    Generator generator{};
    ClockReading reading;
    const Seeding seeding{.kind = SeedKind::kNumber, .reading = {}, .number = request.seed};
    SeedGenerator(generator, seeding, prepared.orbit.designation, draws, reading);
    const std::int64_t rows = static_cast<std::int64_t>(prepared.count) + 1;
    const std::int64_t parts = std::clamp<std::int64_t>(rows / kRowsPerThread, 1, std::max(threads, 1));
    if (parts == 1) {
        SampleRows(orbit, request, form, idPrefix, layout, 0, rows, generator);
        return;
    }
    // Each part starts from the generator as the clones before it leave
    // it (SkipCloneDraws), so the rows are those of one thread; each
    // thread rounds as the caller's does (its x87 control word).
    const std::uint16_t controlWord = X87ControlWord();
    std::vector<std::jthread> workers;
    std::int64_t first = 0;
    for (std::int64_t part = 0; part < parts; ++part) {
        const std::int64_t end = rows * (part + 1) / parts;
        workers.emplace_back([&, first, end, start = generator] {
            SetX87ControlWord(controlWord);
            SampleRows(orbit, request, form, idPrefix, layout, first, end, start);
        });
        if (draws) {
            SkipCloneDraws(generator, first, end, prepared.orbit.n);
        }
        first = end;
    }
}

Result<> WriteCloneFileInProcess(const InProcessOrbit& orbit, const InProcessRequest& request,
                                 const std::string& name) {
    const PreparedOrbit& prepared = orbit.prepared;
    Generator generator{};
    ClockReading reading;
    const Seeding seeding{.kind = SeedKind::kNumber, .reading = {}, .number = request.seed};
    SeedGenerator(generator, seeding, prepared.orbit.designation,
                  request.sampling.method != Method::kSigma && prepared.count > 0, reading);
    // A clone file holds ellipses only: a fit in another set than the
    // equinoctial one whose nominal or any clone is none is refused
    // before the file is opened, as the command line refuses it.
    const NominalOrbit& nominal = prepared.orbit;
    if (nominal.set != ElementSet::kEquinoctial && !IsEllipse(nominal.set, nominal.fit)) {
        return {{}, EscapedText(request.path) + ": its " + std::string(ElementSetLabel(nominal.set)) +
                        " orbit is not an ellipse; a clone file holds ellipses only: use the cometary or "
                        "Cartesian elements"};
    }
    if (const std::string refusal = ClonesRefusal(prepared, request.sampling, generator, true); !refusal.empty()) {
        return {{}, EscapedText(request.path) + ": " + refusal};
    }
    OutputFile output;
    if (const int error = OpenOutput(name, output); error != 0) {
        return {{}, CannotText("write", name, ErrorText(error))};
    }
    CloneSink sink;
    sink.path = WritePath::kBlocks;
    sink.cloneFile = &output.file;
    sink.cloneName = name;
    const LoopEnd end = CloneLoop(sink, prepared, request.sampling, ElementForms::kWithKeplerian, generator);
    if (end.fault != LoopFault::kNone) {
        DiscardOutput(output);
        return {{}, end.failure};
    }
    if (const int error = CommitOutput(output); error != 0) {
        DiscardOutput(output);
        return {{}, CannotText("write", name, ErrorText(error))};
    }
    return {};
}

std::vector<std::string> FormColumnNames(CloneForm form, ElementSet set) {
    switch (form) {
        case CloneForm::kKeplerian: return {"a", "e", "inc", "node", "argPeri", "ma"};
        case CloneForm::kCartesian: return {"x", "y", "z", "xdot", "ydot", "zdot"};
        case CloneForm::kCometary: return {"q", "e", "inc", "node", "argPeri", "t_p_MJD_TDB"};
        case CloneForm::kFit: break;
    }
    switch (set) {
        case ElementSet::kEquinoctial: return {"a", "h", "k", "p", "q", "lambda"};
        case ElementSet::kKeplerian: return {"a", "e", "i", "node", "omega", "M"};
        case ElementSet::kCometary: return {"q", "e", "i", "node", "omega", "tp"};
        case ElementSet::kCartesian: return {"x", "y", "z", "vx", "vy", "vz"};
    }
    return {};
}

std::vector<std::string> ExtraColumnNames(const NominalOrbit& orbit) {
    // The companion table's header: ObjID, H, d2, code, then the extras.
    const std::string header = CompanionHeader(orbit);
    std::vector<std::string> names;
    std::size_t field = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= header.size(); ++i) {
        if (i == header.size() || header[i] == ',') {
            if (field >= 4) {
                names.push_back(header.substr(start, i - start));
            }
            ++field;
            start = i + 1;
        }
    }
    return names;
}
